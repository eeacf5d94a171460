// A player's death: the death view and its draws, the body, and the credit, texts and frags of a multiplayer kill.
#include "lifeworld.h"

#include "playerdeath.h"

namespace
{

// Runs deaths in one tall hall, with the victim's health at 0 or fatal damage pending.
// Player_ProcessDeath is called directly where a single step is examined, and through tic where it
// matters that it runs once. The seed is saved just before the call, so the expected roll and text
// can be recomputed from the same draws. The multiplayer tests set the number of players and link
// them before adding them.
struct PlayerDeath : LifeWorld
{
    int hall = -1;

    void SetUp() override
    {
        LifeWorld::SetUp();
        hall = room(-32768, 0);
    }

    // The text with each "%s" replaced by the next name.
    static std::string fill(std::string text, const std::vector<std::string> &names)
    {
        size_t from = 0;
        for (const std::string &name : names)
        {
            // The search resumes behind the inserted name, so a "%s" inside a name is not filled
            // in turn. Names left over when no "%s" remains are ignored.
            const size_t at = text.find("%s", from);
            if (at == std::string::npos)
                break;
            text.replace(at, 2, name);
            from = at + name.size();
        }
        return text;
    }
};

TEST_F(PlayerDeath, TheDeathViewRisesAndRollsFromTwoDraws)
{
    PlayerState &ps = player(0, hall, 0, 0, 0);
    Sprite &s = spriteArray[ps.spriteIndex];
    const int32_t spriteZ = s.z;
    // Both fields start away from their resting values so that the reset is visible below.
    ps.jetpackOn = 5;
    ps.decoySprite = 7;
    const uint32_t seed = g_randomSeed;
    Player_ProcessDeath(0);
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 2);
    // The second draw adds only 0 or 1024, since the shift leaves just its lowest bit inside 2047.
    // Draws of 5 and 3 give 5 - 3072 = -3067, which wraps to 1029.
    const int32_t expected = ((drawValue(seed, 1) & 255) - (drawValue(seed, 2) << 10)) & 2047;
    // A roll of 0 is stored as 1, because 0 in this counter means that no death view has begun.
    // The unary plus hands the macro a promoted copy instead of a reference to the field.
    EXPECT_EQ(+ps.deadCounter, expected == 0 ? 1 : expected);
    EXPECT_EQ(std::vector<int>(ps.flash, ps.flash + 4), (std::vector<int>{63, 0, 0, 63}));
    EXPECT_EQ(+ps.position[2], -10240 - 4096);
    EXPECT_EQ(s.z, spriteZ - 4096);
    EXPECT_EQ(s.cstat, 0) << "the body shows in the death view";
    EXPECT_EQ(+ps.jetpackOn, 0);
    EXPECT_EQ(+ps.decoySprite, -1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"stop 50 @" + std::to_string(ps.spriteIndex)}))
        << "the jetpack's idle sound stops outside GT";
    EXPECT_STREQ(g_userQuotes[0], "") << "a one-player game credits nothing";
}

TEST_F(PlayerDeath, AFrozenPlayerHasNoRollFlashOrLift)
{
    PlayerState &ps = player(0, hall, 0, 0, 0);
    Sprite &s = spriteArray[ps.spriteIndex];
    // Palette 1 marks the body as frozen, which skips the two roll draws, the flash and the lift,
    // and leaves cstat as it was.
    s.palnum = 1;
    const int32_t spriteZ = s.z;
    const uint32_t seed = g_randomSeed;
    Player_ProcessDeath(0);
    EXPECT_EQ(g_randomSeed, seed);
    EXPECT_EQ(+ps.deadCounter, 0);
    EXPECT_EQ(+ps.flash[3], 0);
    EXPECT_EQ(+ps.position[2], -10240);
    EXPECT_EQ(s.z, spriteZ);
    EXPECT_EQ(s.cstat, 257);
}

TEST_F(PlayerDeath, TheFirstDeadTicRunsItOnce)
{
    selectGame(0x40);
    PlayerState &ps = player(0, hall, 0, 0, 0);
    tic(input(0));
    const int16_t counter = ps.deadCounter;
    EXPECT_NE(counter, 0);
    EXPECT_TRUE(takeSounds().empty()) << "GT has no jetpack sound to stop";
    // The seed is read again after the first dead tic, so one more draw in the second would show
    // here.
    const uint32_t seed = g_randomSeed;
    tic(input(0));
    EXPECT_EQ(+ps.deadCounter, counter);
    EXPECT_EQ(g_randomSeed, seed) << "the death view's draws are taken once";
}

TEST_F(PlayerDeath, KillsAreCreditedByTheirCause)
{
    // OTHER and SELF are told apart by the attacking player's number, MONSTER by the attacking
    // sprite, and the last two by the tile in hitTile.
    enum Cause
    {
        OTHER,
        SELF,
        MONSTER,
        BUTTON,
        TEAM_SWITCH,
    };
    // Victim 0 is also the viewed player, which decides who gets the personal message.
    struct Case
    {
        const char *what;
        int victim;
        Cause cause;
        bool teamGame;
        bool sameTeam;
        bool obituaries;
        bool frozenInvisible;
    };
    const Case cases[] = {
        {"killed by another player", 1, OTHER, false, false, true, false},
        {"the viewed player killed", 0, OTHER, false, false, true, false},
        {"a team kill", 1, OTHER, true, true, true, false},
        {"another team's kill", 1, OTHER, true, false, true, false},
        {"obituaries off", 1, OTHER, false, false, false, false},
        {"a suicide", 1, SELF, false, false, true, false},
        {"a suicide with obituaries off", 1, SELF, false, false, false, false},
        {"a monster", 1, MONSTER, false, false, true, false},
        {"the level-end button", 1, BUTTON, false, false, true, false},
        {"a team switch", 1, TEAM_SWITCH, false, false, true, false},
        {"frozen and shattered", 1, OTHER, false, false, true, true},
    };
    for (const Case &c : cases)
    {
        // Each case needs a fresh world: frags, quotes and the players' sprites would otherwise
        // carry over from the case before.
        SetUp();
        g_numPlayers = 2;
        linkPlayersInOrder({0, 1});
        g_settings.gameType = c.teamGame ? 3 : 0;
        g_settings.cl_obituaries = c.obituaries;
        PlayerState &p0 = player(0, hall, -1024, 0);
        PlayerState &p1 = player(1, hall, 1024, 0);
        p0.team = 0;
        p1.team = c.sameTeam ? 0 : 1;
        PlayerState &victim = c.victim == 0 ? p0 : p1;
        const int killer = 1 - c.victim;
        Sprite &body = spriteArray[victim.spriteIndex];
        body.extra = 0;
        // Except for OTHER, the victim is entered as its own attacker, so the remaining causes
        // must be recognised from the sprite or tile set below.
        victim.lastAttackerPlayer = (uint8_t)(c.cause == OTHER ? killer : c.victim);
        if (c.cause == MONSTER)
        {
            const int m = spriteInsert(hall, 1);
            spriteArray[m].picnum = (int16_t)LIZTROOP;
            g_tile[LIZTROOP].flags |= TILEFLAG_ENEMY_TYPE;
            victim.lastAttacker = (int16_t)m;
        }
        g_actor[victim.spriteIndex].hitTile = (int16_t)(c.cause == BUTTON        ? NUKEBUTTON
                                                        : c.cause == TEAM_SWITCH ? APLAYERTOP
                                                                                 : 0);
        // A frozen body is credited only once it is invisible, so bit 0x8000 is needed for this
        // case to reach the frags and the text.
        if (c.frozenInvisible)
        {
            body.palnum = 1;
            body.cstat = 0x8000;
        }
        const uint32_t seed = g_randomSeed;
        Player_ProcessDeath(c.victim);

        const int rollDraws = c.frozenInvisible ? 0 : 2;
        // The text draw does not depend on the obituaries setting: with them off the line stays
        // empty but the random sequence advances just the same.
        const bool textDraw = c.cause == OTHER || c.cause == SELF || c.cause == MONSTER;
        EXPECT_EQ(drawsBetween(seed, g_randomSeed), rollDraws + (textDraw ? 1 : 0)) << c.what;
        // The text is chosen by the draw right after the roll, the third as a rule and the first
        // for a frozen body. With no text draw the value goes unused.
        const int32_t r = drawValue(seed, rollDraws + 1);
        const std::string victimName = c.victim == 0 ? "Ann" : "Bob", killerName = killer == 0 ? "Ann" : "Bob";
        std::string message;
        // There are 48 kill texts from quote 16256 and 6 suicide texts from 16352, so a draw of
        // 100 picks 16260 or 16356. The killer's name goes in first. Monster kills share the kill
        // texts.
        if (c.cause == OTHER)
            message = fill(g_quotes[16256 + r % 48], {killerName, victimName});
        else if (c.cause == SELF)
            message = fill(g_quotes[16352 + r % 6], {victimName});
        else if (c.cause == MONSTER)
            message = fill(g_quotes[16256 + r % 48], {"A monster", victimName});
        else if (c.cause == BUTTON)
            message = "^02Bob^02 tried to leave";
        else
            message = "^02Bob^02 switched to team 2";
        EXPECT_EQ(std::string(g_userQuotes[0]), c.obituaries ? message : "") << c.what;

        PlayerState &k = *g_playerState[killer];
        if (c.cause == OTHER)
        {
            // A team kill costs the killer a self-frag and enters nothing in the frag table, not
            // even the victim's death.
            const bool teamKill = c.teamGame && c.sameTeam;
            EXPECT_EQ(+k.selfFrags, teamKill ? 1 : 0) << c.what;
            EXPECT_EQ(+k.frags, teamKill ? 0 : 1) << c.what;
            EXPECT_EQ(g_player[killer].frags[c.victim], teamKill ? 0 : 1) << c.what;
            EXPECT_EQ(g_player[c.victim].frags[c.victim], teamKill ? 0 : 1) << c.what << ": the victim's deaths";
            // The viewed victim is told who killed it; otherwise the killer is told whom it killed.
            if (c.victim == g_viewPlayer)
            {
                EXPECT_STREQ(g_quotes[115], "Killed by Bob") << c.what;
                EXPECT_EQ(+victim.quoteId, 115) << c.what;
            }
            else
            {
                EXPECT_STREQ(g_quotes[116], "Killed Bob") << c.what;
                EXPECT_EQ(+k.quoteId, 116) << c.what;
            }
            EXPECT_EQ(+victim.selfFrags, 0) << c.what;
        }
        else
        {
            // Changing teams is the one cause here without a killer that is not held against the
            // victim.
            EXPECT_EQ(+victim.selfFrags, c.cause == TEAM_SWITCH ? 0 : 1) << c.what;
            EXPECT_EQ(+k.frags, 0) << c.what;
        }
        // The attacker is reset to the victim itself, so a later death is not credited to the old
        // killer.
        EXPECT_EQ(+victim.lastAttackerPlayer, c.victim) << c.what;
        EXPECT_EQ(body.cstat, c.frozenInvisible ? 0x8000 : 0) << c.what;
    }
}

TEST_F(PlayerDeath, AFrozenVisibleBodyCreditsNothing)
{
    g_numPlayers = 2;
    linkPlayersInOrder({0, 1});
    player(0, hall, -1024, 0);
    PlayerState &victim = player(1, hall, 1024, 0, 0);
    spriteArray[victim.spriteIndex].palnum = 1;
    victim.lastAttackerPlayer = 0;
    Player_ProcessDeath(1);
    EXPECT_EQ(+g_playerState[0]->frags, 0);
    // The killer's number is still there, unlike after a credited death, where it is replaced by
    // the victim's own.
    EXPECT_EQ(+victim.lastAttackerPlayer, 0);
}

TEST_F(PlayerDeath, AKillerOutsideTheGameCountsAsSuicide)
{
    g_numPlayers = 2;
    linkPlayersInOrder({0, 1});
    player(0, hall, -1024, 0);
    PlayerState &victim = player(1, hall, 1024, 0, 0);
    // Only players 0 and 1 exist, so 200 must be replaced before it is used as an index; the
    // victim takes its place and bears the self-frag.
    victim.lastAttackerPlayer = 200;
    Player_ProcessDeath(1);
    EXPECT_EQ(+victim.selfFrags, 1);
    EXPECT_EQ(+victim.lastAttackerPlayer, 1);
}

TEST_F(PlayerDeath, NoTextsStillTakeTheDraw)
{
    g_numPlayers = 2;
    linkPlayersInOrder({0, 1});
    player(0, hall, -1024, 0);
    PlayerState &victim = player(1, hall, 1024, 0, 0);
    victim.lastAttackerPlayer = 1;
    g_numSelfObituaries = 0;
    const uint32_t seed = g_randomSeed;
    Player_ProcessDeath(1);
    // Two draws for the roll and one for the text, although there is no text to choose. The number
    // of loaded texts therefore does not shift later random results.
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 3);
    EXPECT_STREQ(g_userQuotes[0], "");
    EXPECT_EQ(+victim.selfFrags, 1);
}

TEST_F(PlayerDeath, AKillInATicIsCreditedOnceAndTheRespawnEndsIt)
{
    g_numPlayers = 2;
    linkPlayersInOrder({0, 1});
    player(0, hall, -1024, 0);
    PlayerState &victim = player(1, hall, 1024, 0);
    victim.lastAttackerPlayer = 0;
    // Pending damage has 8 fraction bits, so this is 120 points against a health of 100, and the
    // result is held at 0.
    victim.pendingDamage = 120 << 8; // the killer's last shot
    tic(input(0), 1);
    EXPECT_EQ(health(1), 0);
    EXPECT_NE(+victim.deadCounter, 0);
    EXPECT_EQ(+g_playerState[0]->frags, 1);
    EXPECT_EQ(+victim.lastAttackerPlayer, 1);
    for (int k = 0; k < 5; k++)
        tic(input(0), 1);
    EXPECT_EQ(+g_playerState[0]->frags, 1) << "credited once";
    Player_Respawn(1);
    EXPECT_EQ(+victim.deadCounter, 0);
    EXPECT_EQ(health(1), 100);
    // The credited kill reset the attacker, so it has to be named again for the second death.
    victim.lastAttackerPlayer = 0;
    spriteArray[victim.spriteIndex].extra = 0;
    tic(input(0), 1);
    EXPECT_EQ(+g_playerState[0]->frags, 2) << "the next death counts again";
    EXPECT_EQ(g_player[0].frags[1], 2);
    EXPECT_EQ(g_player[1].frags[1], 2);
}

TEST(PlayerDeathTexts, NamesFillTheTextWithoutFormatting)
{
    struct Case
    {
        const char *format;
        std::vector<const char *> names;
        size_t size;
        const char *expected;
    };
    // Only "%s" is replaced, and other percent signs pass through. A "%s" without a name becomes
    // empty, and a name is copied as it stands. Size 6 leaves five characters and the terminator:
    // "Ann i".
    const Case cases[] = {
        {"no names here", {"Ann"}, 64, "no names here"},
        {"^02%s^02 bled out", {"Ann"}, 64, "^02Ann^02 bled out"},
        {"%s met %s and %s", {"Ann", "Bob"}, 64, "Ann met Bob and "},
        {"%s %n %d 100%% %x%s", {"Ann", "Bob"}, 64, "Ann %n %d 100%% %xBob"},
        {"trailing %", {}, 64, "trailing %"},
        {"%s is long", {"Ann"}, 6, "Ann i"},
        {"%s", {"%s%n"}, 64, "%s%n"},
    };
    for (const Case &c : cases)
    {
        char out[64];
        // Filling with 'x' makes sure that a terminator found in the result was written by the
        // call.
        memset(out, 'x', sizeof(out));
        const size_t n = Player_FormatNames(out, c.size, c.format, c.names.data(), (int32_t)c.names.size());
        EXPECT_STREQ(out, c.expected) << c.format;
        // For a shortened text the return value is the length actually written, 5 in the size 6
        // case, not the length the full text would have had.
        EXPECT_EQ(n, strlen(c.expected)) << c.format;
    }
}

} // namespace
