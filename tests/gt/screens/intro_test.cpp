// The sequences around a game: the intro of each game kind with its keys and title timeline, the new-game
// set-up with the fourth episode's briefings and the weapon reset, and the episode endings.
#include "sequencefixture.h"

#include "anmwriter.h"
#include "concompile.h"
#include "gamestate.h"
#include "mainloop.h"
#include "mirror.h"
#include "view.h"

namespace
{
// Runs whole sequences and then checks the traces they leave: the frames of cutscenes, the tiles
// drawn, the sound log and the clock. A test acts during a sequence through onPump, which is
// called while the sequence waits, as the sequence itself does not return until it is over.
struct Around : seqtest::Sequence
{
    // Read when the fixture is constructed, before a test body can change the version, and put
    // back in TearDown() so that the next test does not inherit it.
    int32_t savedVersion = g_scriptVersion;
    void TearDown() override
    {
        g_scriptVersion = savedVersion;
        Sequence::TearDown();
    }
    // A short animation: n records, all shown but the last.
    void writeAnm(const char *name, int32_t records = 3)
    {
        // The records go into a single page, each with a run in its own colour, k + 1. As the last
        // one is not shown, the default of 3 gives 2 frames, the figure behind the frame counts in
        // the tests below.
        datawriter::AnmImage a;
        a.pages.resize(1);
        for (int32_t k = 0; k < records; k++)
        {
            datawriter::AnmRecord r;
            r.runs.fill(10, (uint8_t)(k + 1)).end();
            a.pages[0].push_back(r);
        }
        writeFile(name, datawriter::anmFileBytes(a));
    }
    // A key whenever no cutscene plays, every 40 pumps: the waits for a key end, the cutscenes run whole.
    void keysBetweenCutscenes(void)
    {
        onPump = [](Sequence &s)
        {
            // The cutscene tile has pixels only while a cutscene is playing, so a null pointer
            // here means that the sequence is waiting for something else.
            if (!tilePixels[TILE_CUTSCENE_FRAME] && s.pumps % 40 == 0)
                typeKey();
        };
    }
    // Compares whole entries, so "play 4" does not count "play 47".
    size_t count(const std::string &entry) const { return std::count(soundLog.begin(), soundLog.end(), entry); }
    static std::string play(int32_t sound) { return "play " + std::to_string(sound); }
};
} // namespace

TEST_F(Around, IntroWithoutLogoEndsWithTheNightVisionSound)
{
    g_noLogo = 1;
    Screen_PlayIntroSequence();
    // Comparing the complete list also proves that no logo or title sound was played before this
    // one.
    EXPECT_EQ((std::vector<std::string>{play(NITEVISION_ONOFF)}), plays());
    EXPECT_FALSE(tilesDrawn.count(BETASCREEN));
    EXPECT_EQ(0, player().viewPalette);
    EXPECT_EQ(0, g_ticsEnabled);
}

// The cases differ in script version and in whether a key cuts the logo short. Version 13 lacks
// the FLY_BY and the third explosion that version 14 plays in the title, and the key costs the
// publisher's picture but none of the title's sounds.
TEST_F(Around, IntroOfTheFirstGame)
{
    struct Case
    {
        const char *what;
        int32_t version;
        bool keyInLogo;
        std::vector<int32_t> sounds; // after the logo's
        bool publisher;
    } cases[] = {
        {"the later edition", 14, false, {PIPEBOMB_EXPLODE, PIPEBOMB_EXPLODE, FLY_BY, PIPEBOMB_EXPLODE}, true},
        {"the first edition", 13, false, {PIPEBOMB_EXPLODE, PIPEBOMB_EXPLODE}, true},
        {"a key in the logo skips the publisher",
         14,
         true,
         {PIPEBOMB_EXPLODE, PIPEBOMB_EXPLODE, FLY_BY, PIPEBOMB_EXPLODE},
         false},
    };
    writeFile("logo.anm", datawriter::anmFileBytes(datawriter::sampleLogoAnm()));
    for (const Case &c : cases)
    {
        g_scriptVersion = c.version;
        // The cases share one fixture, so the logs and the key hook of the case before must go
        // first.
        soundLog.clear();
        tilesDrawn.clear();
        frames.clear();
        onPump = nullptr;
        if (c.keyInLogo)
            onPump = [](Sequence &s)
            {
                // Typed once two logo frames are recorded and only while the cutscene tile is set,
                // so the key cannot reach the title that follows.
                if (s.frames.size() == 2 && tilePixels[TILE_CUTSCENE_FRAME])
                    typeKey();
            };
        Screen_PlayIntroSequence();
        std::vector<std::string> expected = {play(FLY_BY), "music 448"};
        for (int32_t sound : c.sounds)
            expected.push_back(play(sound));
        expected.push_back(play(NITEVISION_ONOFF));
        std::vector<std::string> got;
        // The log holds other kinds of entry too. Filtering it, rather than using plays(), keeps
        // the music in its place among the sounds, so their order is checked as well.
        for (const std::string &e : soundLog)
            if (e.rfind("play ", 0) == 0 || e.rfind("music ", 0) == 0)
                got.push_back(e);
        EXPECT_EQ(expected, got) << c.what;
        EXPECT_EQ(c.keyInLogo ? 2u : 5u, frames.size()) << c.what;
        EXPECT_EQ(c.publisher, tilesDrawn.count(DBASTION) == 1) << c.what;
        EXPECT_TRUE(tilesDrawn.count(BETASCREEN)) << c.what << ": the title is never skipped by the logo's key";
        // The figure is the same for the case that cuts the logo short, so the title's timeline
        // does not depend on how long the logo ran.
        EXPECT_EQ(980, totalclock.ticks) << c.what << ": without input the title ends once the clock passes 979";
    }
}

TEST_F(Around, TitleTimelineZooms)
{
    g_noLogo = 0;
    g_sequence.screenFade = 0;
    Screen_PlayIntroSequence();
    std::vector<int32_t> brax, three;
    // The zooms are collected in drawing order, so front() is the first size drawn and back() the
    // one at which the picture comes to rest.
    for (const auto &c : hudtest::calls())
    {
        if (c.tile == BRAXFERRO)
            brax.push_back(c.zoom);
        if (c.tile == THREEDEE)
            three.push_back(c.zoom);
    }
    ASSERT_FALSE(brax.empty());
    ASSERT_FALSE(three.empty());
    // The first values are one step each, 1024 and 2048. The common end of 61440 is 60 steps of
    // the first picture and 30 of the second, which grows twice as fast.
    EXPECT_EQ(1024, brax.front()) << "from tick 121";
    EXPECT_EQ(61440, brax.back());
    EXPECT_EQ(2048, three.front()) << "from tick 221";
    EXPECT_EQ(61440, three.back());
    // Only the zoom may change while the picture grows: its height on the screen and its flags, 2
    // | 8, stay the same in each call.
    for (const auto &c : hudtest::callsOf(BRAXFERRO))
    {
        EXPECT_EQ(104 << 16, c.y);
        EXPECT_EQ(10, c.orientation);
    }
}

TEST_F(Around, TitleEndsOnAKey)
{
    // Waiting for the tile puts the key inside the title. The tile first appears at tick 121, so
    // the title ends one tick later, at 122.
    onPump = [](Sequence &s)
    {
        if (s.tilesDrawn.count(BRAXFERRO))
            typeKey();
    };
    Screen_PlayIntroSequence();
    EXPECT_EQ(122, totalclock.ticks) << "the key after the first logo frame ends the title";
}

// A network client whose server starts the game during the title is in that game: the title ends at once
// rather than hold every machine's tics for its whole length.
TEST_F(Around, TitleEndsWhenTheServersGameIsEntered)
{
    // Plays the server's part: entering the game shows in the player's mode flags, with no key
    // typed.
    onPump = [](Sequence &s)
    {
        if (s.tilesDrawn.count(BRAXFERRO))
            s.player().modeFlags = PLAYERMODE_GAME;
    };
    // The flags must start without PLAYERMODE_GAME, or the title would find the player in a game
    // from the start. The old value is put back at the end.
    const uint8_t mode = player().modeFlags;
    player().modeFlags = 0;
    g_netClientConnected = 1;
    Screen_PlayIntroSequence();
    g_netClientConnected = 0;
    EXPECT_EQ(122, totalclock.ticks) << "the entry after the first logo frame ends the title";
    player().modeFlags = mode;
}

TEST_F(Around, IntroOfGtAndHt)
{
    useGame(0x40);
    for (const char *name : {"gt_intro.anm", "gulcher.anm", "quologo.anm"})
        writeAnm(name);
    Screen_PlayIntroSequence();
    // Three animations of two frames each.
    EXPECT_EQ(6u, frames.size());
    EXPECT_EQ((std::vector<std::string>{"play 29", "play 478", "play 479", play(NITEVISION_ONOFF)}), plays());

    soundLog.clear();
    frames.clear();
    onPump = [](Sequence &s)
    {
        // The key comes at the first frame of the first animation, which leaves 1 frame and that
        // animation's sound out of the three.
        if (s.frames.size() == 1 && tilePixels[TILE_CUTSCENE_FRAME])
            typeKey();
    };
    Screen_PlayIntroSequence();
    EXPECT_EQ(1u, frames.size()) << "a key in the first cutscene skips the others";
    EXPECT_EQ((std::vector<std::string>{"play 29", play(NITEVISION_ONOFF)}), plays());

    // The animations written above still exist, so the empty frame list shows that this kind plays
    // none of them, not that they could not be found.
    useGame(0xC0);
    soundLog.clear();
    frames.clear();
    Screen_PlayIntroSequence();
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ((std::vector<std::string>{play(NITEVISION_ONOFF)}), plays());
}

// The briefings need five things together: the first game, volume 3, level 0, no parental lock and
// a single player. After the two cases that play, each case breaks one of these and expects no
// frame.
TEST_F(Around, NewGameBriefings)
{
    for (const char *name : {"vol41a.anm", "vol42a.anm", "vol43a.anm"})
        writeAnm(name);
    struct Case
    {
        const char *what;
        // Volume and level count from zero, so volume 3 is the fourth episode and level 0 its
        // first level.
        int32_t game, volume, level, lock, players;
        bool keyInFirst;
        size_t frames;
    } cases[] = {
        {"episode 4, level 1", 0x01, 3, 0, 0, 1, false, 6}, {"a key in the first", 0x01, 3, 0, 0, 1, true, 1},
        {"parental lock", 0x01, 3, 0, 1, 1, false, 0},      {"level 2", 0x01, 3, 1, 0, 1, false, 0},
        {"episode 1", 0x01, 0, 0, 0, 1, false, 0},          {"GT", 0x40, 3, 0, 0, 1, false, 0},
        {"two players", 0x01, 3, 0, 0, 2, false, 0},
    };
    for (const Case &c : cases)
    {
        useGame(c.game);
        frames.clear();
        soundLog.clear();
        g_settings.parentalLock = c.lock;
        g_settings.playerCount = c.players;
        g_settings.lastLevel = -1;
        onPump = nullptr;
        if (c.keyInFirst)
            onPump = [](Sequence &s)
            {
                if (s.frames.size() == 1 && tilePixels[TILE_CUTSCENE_FRAME])
                    typeKey();
            };
        Game_BeginNewGame(c.volume, c.level, 2);
        EXPECT_EQ(c.frames, frames.size()) << c.what;
        // The music starts once for the three briefings together, and it has started even when a
        // key stops the first one.
        EXPECT_EQ(c.frames ? 1u : 0u, count("music 449")) << c.what;
        // The new game takes its episode, level and skill whether or not a briefing was shown.
        EXPECT_EQ(c.volume, g_settings.episode) << c.what;
        EXPECT_EQ(c.level, g_settings.level) << c.what;
        EXPECT_EQ(2, g_settings.skill) << c.what;
    }
    // The last case leaves two players in the setting.
    g_settings.playerCount = 1;
}

// Each field gets a value that differs from the expected result, so a field the reset misses is
// noticed. Game type 1 keeps the weapons and ammunition, while the map zoom, mode flags, level
// settings, saved state and mirror flag are reset there too.
TEST_F(Around, NewGameResetsPlayerZero)
{
    struct Case
    {
        int32_t game, gameType;
        uint32_t owned; // before: every weapon but these bits kept
        // The reset adds bits to those owned and removes none, so 0x10 survives in each case. The
        // first game adds bits 0, 1 and 10, which gives 1 + 2 + 1024 + 16 = 1043; kind 0x40 does
        // without bit 10, and 0xC0 has bit 15 instead.
        uint32_t expected;
        int16_t kneeAmmo;
    } cases[] = {
        {0x01, 0, 0x10, (1u << 0) | (1u << 1) | (1u << 10) | 0x10, 0},
        {0x40, 0, 0x10, (1u << 0) | (1u << 1) | 0x10, 0},
        {0xC0, 0, 0x10, (1u << 0) | (1u << 1) | (1u << 15) | 0x10, 1},
        {0x01, 1, 0x10, 0x10, 0}, // cooperative: kept as they were
    };
    static char saved[] = "x";
    for (const Case &c : cases)
    {
        useGame(c.game);
        PlayerState &p = player();
        p.ownedWeapons = c.owned;
        p.currentWeapon = 4;
        p.lastWeapon = 3;
        // Well above the 48 rounds expected below, so the maximum plays no part in the result.
        p.maxAmmo[PISTOL_WEAPON] = 200;
        p.ammo[PISTOL_WEAPON] = 7;
        p.ammo[KNEE_WEAPON] = 0;
        p.mapZoom = 1;
        p.modeFlags = PLAYERMODE_GAME;
        g_settings.menuGameType = c.gameType;
        g_settings.nextLevel = 5;
        g_settings.secretLevel = 3;
        // A real heap block, as a level's saved state is handed over to the new game here: the
        // test does not free it and checks that the pointer is cleared.
        g_levels[10].savedState = malloc(16);
        (void)saved;
        renderMirrorActive = 1;
        Game_BeginNewGame(0, 2, 1);
        EXPECT_EQ(c.expected, p.ownedWeapons) << c.game << "/" << c.gameType;
        EXPECT_EQ(c.gameType == 1 ? 4 : PISTOL_WEAPON, p.currentWeapon);
        EXPECT_EQ(c.gameType == 1 ? 7 : 48, p.ammo[PISTOL_WEAPON]);
        EXPECT_EQ(c.gameType == 1 ? 3 : -1, p.lastWeapon);
        EXPECT_EQ(c.kneeAmmo, p.ammo[KNEE_WEAPON]);
        EXPECT_EQ(768, p.mapZoom);
        EXPECT_EQ(0, p.modeFlags);
        EXPECT_EQ(0, g_settings.nextLevel);
        EXPECT_EQ(-1, g_settings.lastLevel);
        EXPECT_EQ(0, g_settings.secretLevel);
        EXPECT_EQ(nullptr, g_levels[10].savedState);
        EXPECT_EQ(0, renderMirrorActive);
    }
}

TEST_F(Around, NewGameWaitsForTheSkillVoiceBounded)
{
    g_settings.snd_enabled = 1;
    g_sequence.skillVoice = 5;
    g_screenSounds.voiceActive = [](int32_t) { return 1; }; // a voice that never ends
    Game_BeginNewGame(0, 0, 1);
    EXPECT_EQ(-1, g_sequence.skillVoice);
    // The clock runs at 120 ticks a second, so five seconds are 600 ticks. The upper bound leaves
    // two ticks for the loop to notice, and the lower one proves that the wait did not end early.
    EXPECT_LE(totalclock.ticks, 602) << "at most five seconds";
    EXPECT_GE(totalclock.ticks, 600);
}

TEST_F(Around, EndingsByGameAndVolume)
{
    for (const char *name : {"cineov2.anm", "turdmov.anm", "gt_outro.anm", "vol4e1.anm", "vol4e2.anm", "vol4e3.anm",
                             "BRAXTEAM.ANM", "cineov3.anm", "RADLOGO.ANM"})
        writeAnm(name);
    struct Case
    {
        const char *what;
        // A nextLevel other than 0 stands for the way to a secret level, and the ending is then
        // not played.
        int32_t game, volume, lock, nextLevel;
        // Two frames for each animation: 6 means three of them and 8 means four. With the lock on,
        // volume 4 still plays one.
        size_t frames;
        int32_t finalTile; // -1: none, -2: TENSCREEN of the game
        // Kind 0x40 changes the episode after its first two volumes, from 0 to 1 and from 1 back
        // to 0; in the other cases it stays.
        int32_t volumeAfter;
    } cases[] = {
        {"first game, volume 2", 0x01, 1, 0, 0, 2, 3293, 1},
        {"first game, volume 2, locked", 0x01, 1, 1, 0, 0, 3293, 1},
        {"first game, volume 3", 0x01, 2, 0, 0, 6, -1, 2},
        {"first game, volume 4", 0x01, 3, 0, 0, 8, -1, 3},
        {"first game, volume 4, locked", 0x01, 3, 1, 0, 2, -1, 3},
        {"a secret level", 0x01, 1, 0, 5, 0, -1, 1},
        {"GT, volume 1", 0x40, 0, 0, 0, 2, -2, 1},
        {"GT, volume 2", 0x40, 1, 0, 0, 2, -2, 0},
        {"GT, volume 3", 0x40, 2, 0, 0, 0, -1, 2},
        {"HT", 0xC0, 0, 0, 0, 0, -1, 0},
    };
    keysBetweenCutscenes();
    for (const Case &c : cases)
    {
        useGame(c.game);
        frames.clear();
        tilesDrawn.clear();
        g_settings.episode = c.volume;
        g_settings.parentalLock = c.lock;
        g_settings.nextLevel = (int16_t)c.nextLevel;
        // Set again for each case, since an ending changes such flags: the second GT volume clears
        // g_gtFinalLevel and sets gtSecondBonus.
        g_settings.endOfGame = 1;
        g_gtFinalLevel = 1;
        g_sequence.gtSecondBonus = 0;
        Screen_PlayEpisodeEnding();
        EXPECT_EQ(c.frames, frames.size()) << c.what;
        if (c.finalTile != -1)
        {
            // TENSCREEN is read here, after useGame(), and not in the table, which is filled in
            // before the first case chooses its game.
            EXPECT_TRUE(tilesDrawn.count(c.finalTile == -2 ? TENSCREEN : c.finalTile)) << c.what;
        }
        EXPECT_EQ(c.volumeAfter, g_settings.episode) << c.what;
        if (c.game == 0x40 && c.volume == 1)
        {
            EXPECT_EQ(0, g_gtFinalLevel);
            EXPECT_EQ(1, g_sequence.gtSecondBonus);
        }
    }
    g_settings.nextLevel = 0;
}

TEST_F(Around, TheThanksTextOfTheFourthEpisode)
{
    keysBetweenCutscenes();
    g_settings.episode = 3;
    g_settings.endOfGame = 1;
    framePerPump = false;
    Screen_PlayEpisodeEnding();
    // A set folds the many glyphs of a line into one row. The shift drops the fraction, and the 12
    // turns a glyph's position back into the row of its line: glyphs drawn at 48 belong to row 60.
    std::set<int32_t> rows;
    for (const auto &c : hudtest::calls())
        if (c.tile >= BIGALPHANUM - 11 && c.tile < BIGALPHANUM + 70)
            rows.insert((c.y >> 16) + 12);
    EXPECT_EQ((std::set<int32_t>{60, 76, 92, 118, 134}), rows);
    EXPECT_EQ(1u, count(play(ENDSEQVOL3SND4)));
}

TEST_F(Around, BossAnimationOfTheFirstEpisode)
{
    g_settings.episode = 0;
    g_settings.endOfGame = 1;
    g_sequence.screenFade = 0;
    onPump = [](Sequence &s)
    {
        // The key at tick 800 arrives with the animation on the screen, and later ones once the
        // final picture has been drawn. Tick 800 is late enough for the four sounds expected
        // below.
        if (s.tilesDrawn.count(3292) || (s.tilesDrawn.count(VICTORY1) && totalclock.ticks == 800))
            typeKey();
    };
    Screen_PlayEpisodeEnding();
    EXPECT_EQ(
        (std::vector<std::string>{play(BOSSTALKTOBRAX), play(SHOTGUN_FIRE), play(SQUISHED), play(BRAXTALKTOBOSS)}),
        plays());
    EXPECT_TRUE(tilesDrawn.count(VICTORY1 + 3));
    EXPECT_TRUE(tilesDrawn.count(VICTORY1 + 8));
    EXPECT_TRUE(tilesDrawn.count(3292)) << "the final picture";
}

// In volume 0 the levels 1 and 6 use the file of their own number, and levels 0 and 9 share lvl7.
// In volume 1 the number is the level plus 7: level 1 gives lvl8 and level 6 gives lvl13. Level 7
// there has no cutscene.
TEST_F(Around, LevelEndCutsceneOfTheSequel)
{
    const struct
    {
        int32_t volume, level;
        const char *name; // null: none
    } cases[] = {{0, 1, "lvl1.anm"}, {0, 6, "lvl6.anm"},  {0, 0, "lvl7.anm"}, {0, 9, "lvl7.anm"},
                 {1, 1, "lvl8.anm"}, {1, 6, "lvl13.anm"}, {1, 7, nullptr}};
    // Two records show one frame, so a count of 1 means that exactly one cutscene was played.
    for (const auto &c : cases)
        if (c.name)
            writeAnm(c.name, 2);
    for (const auto &c : cases)
    {
        frames.clear();
        g_settings.episode = c.volume;
        g_settings.level = c.level;
        Screen_PlayLevelEndCutscene();
        EXPECT_EQ(c.name ? 1u : 0u, frames.size()) << c.volume << "/" << c.level;
    }
}
