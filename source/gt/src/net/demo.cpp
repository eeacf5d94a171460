// Demos: the file to play first and profiling runs, recording, playback with its seeking, and the games' old
// ".dmo" demos.
#include "demo.h"

#include "consolecmds.h"
#include "conscript.h"
#include "funckeys.h"
#include "game.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "levelstate.h"
#include "mainloop.h"
#include "menuinput.h"
#include "menus.h"
#include "netcontrol.h"
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "screentext.h"
#include "snapshot.h"
#include "sounddevice.h"
#include "sounds.h"
#include "view.h"

#include "mixer.h"

#include "baselayer.h"
#include "blockstream.h"
#include "cache1d.h"
#include "frame.h"
#include "osd.h"
#include "palette.h"
#include "rotatesprite.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

// Records the game's input tic by tic into a demo file and plays such files back by feeding the
// records to the game again. Recording gathers one record per player and tic into blocks, with
// optional state diffs between them, and patches the tic count in at the end. G_PlaybackDemo walks
// the numbered demos, opens one and runs Demo_PlayTic, which reads a new block once the last is
// used up. A seek back returns to the last diff or the start and replays from there.
// g_settings.demoMode is 1 while recording and 2 while playing, and closing playback leaves a
// running recording alone.
DemoPlayback g_demoPlayback = {};

char g_demoFileName[256] = "";
// The sign carries the state: negative is a requested run that no demo has taken yet, positive a
// running one with that many frames per tic, and 0 no profiling. A request for 8 is kept as -8 and
// becomes 8 in profileBegin.
int32_t g_demoProfileCount = 0;
int32_t g_demoProfileExit = 0;
// -1 while no demo is open; Demo_ClosePlayback puts it back to that, so closing twice does no
// harm.
int32_t g_demoPlaybackHandle = -1;
uint8_t g_demoLegacyFormat = 0;
// Runs from 1 to 999 and wraps to 1. It already names the following demo while one plays, so
// messages use play.number instead.
int32_t g_demoNextNumber = 1;

namespace
{

constexpr int32_t kQuoteDemo = 122;
constexpr int32_t kRecordSize = (int32_t)sizeof(InputRecord);
// 30 bytes of settings followed by 16 player names of 32 bytes: 30 + 16 * 32 = 542.
constexpr int32_t kLegacyHeaderSize = 542;
constexpr int32_t kLegacyRecordSize = 10;
constexpr uint8_t kLegacyFormatGt = 108, kLegacyFormatFirst = 117;
// Flush once more than this many records are pending, so that one more tic of 16 players still fits.
constexpr int32_t kFlushAbove = DEMO_BLOCK_RECORDS - MAX_PLAYERS;

// Lives from G_BeginDemoWrite to G_CloseDemoWrite.
struct DemoRecorder
{
    FILE *file = nullptr;
    int32_t number = 0;   // the demo number of the file
    int32_t tic = 0;      // the tic counter, patched into the header at the end
    int32_t pending = 0;  // records waiting for the next block
    uint8_t seeds = 0;    // recorded with seed bytes
    uint8_t diffs = 0;    // recorded with diffs
    uint8_t compress = 0; // input blocks compressed
    // Tics between two diffs. Kept apart from demorec_difftics so that a changed setting takes
    // effect right after a diff, not between a flush and the diff that belongs to it.
    int32_t interval = 60;
    InputRecord records[DEMO_BLOCK_RECORDS] = {};
    uint8_t seedBytes[DEMO_BLOCK_RECORDS] = {};
} rec;

// Lives while a demo plays; reset by Demo_OpenForPlayback.
struct DemoPlayer
{
    int32_t number = 0;      // the demo being played
    int32_t recordsLeft = 0; // records left in the current block (old format: in the whole demo)
    int32_t blockAt = 0;     // the next record of the block buffer
    int32_t blockCount = 0;  // records in the block buffer
    uint8_t diffs = 0, seeds = 0, compress = 0;
    int32_t players = 1;  // records per tic
    int32_t startPos = 0; // the file position after the start snapshot (old format: the first record block)
    // The file position just behind the last diff, where its "sYnC" tag starts, so that a seek
    // back goes on with the input block and does not read the diff again.
    int32_t lastDiffPos = 0;
    int32_t lastDiffTic = 0;        // 0 before the first diff
    int32_t legacyRecords = 0;      // the old header's record count
    uint8_t *legacyImage = nullptr; // the state after the old demo's level entry, for seeking back
    uint8_t restorePending = 0;     // a diff state waits for the recorder's step of the next tic
    int32_t restoreResult = 0;      // the last restore's result at that step
    InputRecord records[DEMO_BLOCK_RECORDS] = {};
    uint8_t seedBytes[DEMO_BLOCK_RECORDS] = {};
    uint8_t legacyBytes[DEMO_BLOCK_RECORDS * kLegacyRecordSize] = {};
} play;

// Lives for the process: the sound setting kept while seeking or profiling, and the profile of the last run.
struct DemoProfile
{
    // Set while soundSetting holds the user's value; a second mute must not overwrite that value
    // with the 0 of the first.
    uint8_t soundKept = 0;
    int32_t soundSetting = 0;
    int32_t tics = 0;
    double ticMs = 0;
    int32_t frames = 0;
    double roomsMs = 0, restMs = 0;
    long double startMs = 0;
    int32_t lastPercent = -1;
} prof;

PlayerState *localPlayer(void)
{
    return g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

void showQuoteText(const char *text)
{
    // The quote's buffer must exist before the text is written; longer texts are cut to
    // MAXQUOTELEN - 1 characters.
    Con_EnsureQuoteBuffer(kQuoteDemo);
    snprintf(g_quotes[kQuoteDemo], MAXQUOTELEN, "%s", text);
    if (PlayerState *ps = localPlayer())
        Text_ShowQuote(kQuoteDemo, ps);
}

uint8_t localMode(void)
{
    const PlayerState *ps = localPlayer();
    return ps ? ps->modeFlags : 0;
}

bool localMenuOpen(void)
{
    const PlayerState *ps = localPlayer();
    return ps && (ps->modeFlags & PLAYERMODE_MENU);
}

// Dead means that the local player is in a game and the extra of his sprite is 0 or less. Outside
// a game, or without a usable sprite, the answer is false, so the index into spriteArray stays in
// range.
bool localDead(void)
{
    const PlayerState *ps = localPlayer();
    if (!ps || !(ps->modeFlags & PLAYERMODE_GAME) || !spriteArray || ps->spriteIndex < 0 ||
        ps->spriteIndex >= MAX_SPRITES)
        return false;
    return spriteArray[ps->spriteIndex].extra <= 0;
}

void stopVoices(void)
{
    if (MV_StopAllVoices() != 0)
        g_soundErrorCode = 2;
}

// The clocks go to zero together because the playback loop compares totalclock with
// g_lastTicClock; resetting one alone would hold tics back or release a burst of them.
void zeroClocks(void)
{
    memset(&totalclock, 0, sizeof(totalclock));
    memset(&g_lastTicClock, 0, sizeof(g_lastTicClock));
    memset(&g_lockClock, 0, sizeof(g_lockClock));
}

bool endsWithDmo(const char *name)
{
    const size_t n = strlen(name);
    // The length test comes first: with fewer than four characters, name + n - 4 would point in
    // front of the string.
    return n > 3 && !strcasecmp(name + n - 4, ".dmo");
}

// ---- recording ----

void stopRecording(void)
{
    if (rec.file)
        fclose(rec.file);
    rec.file = nullptr;
    rec.pending = 0;
    g_settings.demoMode = 0;
    g_settings.menuDemoMode = 0;
    sv_freebuffers();
}

// A write that failed ends the recording: what was written stays, the reason goes to the console.
bool recordingWritten(const char *what)
{
    if (!rec.file)
        return false;
    if (!ferror(rec.file))
        return true;
    // A stream can carry its error flag while errno is 0; EIO then stands in, so that the message
    // does not report success.
    osdWriteFormatted("%s: writing demo %d failed: %s\n", what, rec.number, strerror(errno ? errno : EIO));
    stopRecording();
    showQuoteText("DEMO RECORDING STOPPED");
    return false;
}

// The chain of players from player 0, bounded by the table.
template <typename F> void forEachPlayer(F f)
{
    // The count n bounds the walk as well as the index, so a chain that loops back on itself ends
    // after MAX_PLAYERS steps. Player 0 is visited in any case.
    for (int32_t p = 0, n = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p], n++)
        f(p);
}

// At least 1, because the walk starts at player 0 without a condition. The playback divides by
// this number.
int32_t chainLength(void)
{
    int32_t n = 0;
    forEachPlayer([&](int32_t) { n++; });
    return n;
}

// ---- reading ----

bool readExact(void *buffer, int32_t length)
{
    // A short read counts as a failure, the same as a read error; callers turn it into their own
    // code.
    return kread(g_demoPlaybackHandle, buffer, length) == length;
}

// One old record as the game's own record.
InputRecord legacyToRecord(const uint8_t *b)
{
    InputRecord r = {};
    const int8_t turn = (int8_t)b[0];
    const int8_t look = (int8_t)b[1];
    r.velocityX = (int16_t)readLE16(b + 2);
    r.velocityY = (int16_t)readLE16(b + 4);
    r.bits = readLE32(b + 6);
    r.turning = (int32_t)turn * 2 * 65536;
    r.horizon = (int32_t)(look >> 1) * 65536;
    r.movement = 0;
    return r;
}

// The next old block: min(records left, 2520) / players tics.
int32_t loadLegacyBlock(void)
{
    const int32_t players = play.players;
    // Whole tics only: for 16 players a full block is 2520 / 16 = 157 tics, or 2512 records. The
    // rounding down keeps a tic from being split over two blocks.
    const int32_t tics = (play.recordsLeft < DEMO_BLOCK_RECORDS ? play.recordsLeft : DEMO_BLOCK_RECORDS) / players;
    if (tics <= 0)
        return 1;
    // One element is a whole tic of all players, so the count returned is in tics and a truncated
    // block shows as a smaller number.
    if (fileReadLzw(play.legacyBytes, players * kLegacyRecordSize, tics, g_demoPlaybackHandle) != tics)
        return 3;
    for (int32_t i = 0; i < tics * players; i++)
        play.records[i] = legacyToRecord(play.legacyBytes + (size_t)i * kLegacyRecordSize);
    play.blockAt = 0;
    play.blockCount = tics * players;
    return 0;
}

// Records of the current block left to play, new format.
int32_t ticsLeftInBlock(void)
{
    return play.recordsLeft / play.players;
}

// The block after a tag; 0, DEMO_TIC_END, or a code.
int32_t readNextBlock(void)
{
    char tag[4];
    // The codes returned from here on tell the place of the failure in endDemo's message: 2 for no
    // tag, 3 to 5 for a plain input block, 6 to 8 around a diff, 9 to 11 for the block behind a
    // diff, 12 for an unknown tag.
    if (!readExact(tag, 4))
        return 2;
    if (!memcmp(tag, "sYnC", 4))
        return Demo_LoadInputBlock(3);
    // A diff tag in a demo whose header announces no diffs falls through to code 12.
    if (!memcmp(tag, "dIfF", 4) && play.diffs)
    {
        const int32_t r = sv_readdiff(g_demoPlaybackHandle);
        if (r)
        {
            osdWriteFormatted("sv_readdiff() returned %d.\n", r);
            return 6;
        }
        // Position and tic are noted together, before the block is read, because Demo_SeekBack
        // returns to exactly this pair. currentTic has not been advanced yet: it is the tic that
        // the next record will play.
        play.lastDiffPos = groupFileTell(g_demoPlaybackHandle);
        play.lastDiffTic = g_demoPlayback.currentTic;
        if (!readExact(tag, 4))
            return 7;
        // Input must follow a diff directly. The recorder keeps to this by writing the diff at the
        // start of a tic, whose records then open a new block.
        if (memcmp(tag, "sYnC", 4))
            return 8;
        const int32_t code = Demo_LoadInputBlock(9);
        if (code)
            return code;
        const DemoPlayback &d = g_demoPlayback;
        // True when the goal lies within this block. At tic 301 with 60 tics in the block, goals
        // 301 to 361 count; a later goal is left to a later diff, which spares this restore.
        const bool goalHere =
            d.goalTic > 0 && d.goalTic >= d.currentTic && d.goalTic <= d.currentTic + ticsLeftInBlock();
        // Without a seek, demoplay_diffs decides whether the recorded state replaces the played
        // one at each diff. The restore is only marked here and carried out inside the tic, at the
        // step where the recorder wrote the diff.
        if (goalHere || (d.goalTic == 0 && demoplay_diffs))
            play.restorePending = 1;
        return 0;
    }
    if (!memcmp(tag, "EnD!", 4))
        return DEMO_TIC_END;
    return 12;
}

// Harmless when nothing was kept, so the several places that end a seek, a demo or a profile can
// all call it.
void restoreSoundSetting(void)
{
    if (prof.soundKept)
    {
        g_settings.snd_enabled = prof.soundSetting;
        prof.soundKept = 0;
    }
}

// A seek whose goal is reached ends: the goal is cleared and the sound setting comes back.
void finishSeekIfThere(void)
{
    DemoPlayback &d = g_demoPlayback;
    if (d.goalTic && d.currentTic >= d.goalTic)
    {
        // A goal of 0 means that no seek is running; frames are drawn again from here on.
        d.goalTic = 0;
        restoreSoundSetting();
    }
}

// The old demo's header into the settings and the players; false (after a message) when any value is unusable.
bool readLegacyHeader(void)
{
    uint8_t h[kLegacyHeaderSize];
    if (!readExact(h, kLegacyHeaderSize))
        return false;
    // The counts are checked before the settings or players are touched, and so are the map name
    // and the aim bytes further down. A refused header therefore leaves the game's settings as
    // they were.
    const int32_t records = (int32_t)readLE32(h);
    const uint8_t format = h[4];
    const int32_t players = (int16_t)readLE16(h + 10);
    // The format byte names the data the demo was made with.
    if (format != (Game_IsGt() ? kLegacyFormatGt : kLegacyFormatFirst))
        return false;
    // The player count sizes the name and player slots and divides the records: only 1 to 16 players.
    if (players < 1 || players > MAX_PLAYERS)
    {
        osdWriteFormatted("Demo %d: %d players.\n", play.number, players);
        return false;
    }
    // Records come one per player and tic, so the total must divide evenly: 100 records for 3
    // players are refused.
    if (records < 0 || records % players)
    {
        osdWriteFormatted("Demo %d: %d records for %d players.\n", play.number, records, players);
        return false;
    }
    const int32_t episode = h[5], level = h[6], skill = h[7], gameType = h[8];
    if (episode > 7 || level >= MAXLEVELS || skill >= MAXSKILLS || gameType >= GAME_TYPE_COUNT)
    {
        osdWriteFormatted("Demo %d: no level %d of episode %d, skill %d, game type %d.\n", play.number, level + 1,
                          episode + 1, skill, gameType);
        return false;
    }
    char mapName[129] = {};
    if (format == kLegacyFormatFirst)
    {
        // This format adds four bytes, which are read and not used, and a map name of 128 bytes.
        // The name must have its terminator within those 128 bytes, or it is refused.
        uint8_t extra[4 + 128];
        if (!readExact(extra, sizeof(extra)))
            return false;
        if (!memchr(extra + 4, 0, 128))
        {
            osdWriteFormatted("Demo %d: the map name is not terminated.\n", play.number);
            return false;
        }
        memcpy(mapName, extra + 4, 128);
        if (mapName[0] && (!Net_UserMapNameAllowed(mapName) || pathNormalize(mapName, 0) != 0))
        {
            osdWriteFormatted("Demo %d: map \"%s\" refused.\n", play.number, mapName);
            return false;
        }
    }
    // Without a map name the demo plays a built-in level, which must exist in the level table
    // under episode * MAXLEVELS + level.
    if (!mapName[0])
    {
        const LevelRecord &l = g_levels[episode * MAXLEVELS + level];
        if (!l.name && !l.fileName)
        {
            osdWriteFormatted("Demo %d: no level %d of episode %d.\n", play.number, level + 1, episode + 1);
            return false;
        }
    }
    // One aim byte per player closes the header. The file position after it is where the record
    // blocks start, which Demo_OpenForPlayback keeps as startPos.
    uint8_t aim[MAX_PLAYERS];
    if (!readExact(aim, players))
        return false;

    GameSettings &s = g_settings;
    s.menuEpisode = s.episode = episode;
    s.menuLevel = s.level = level;
    s.menuSkill = s.skill = skill;
    s.menuGameType = s.gameType = gameType;
    s.menuFriendlyFire = s.friendlyFire = h[9];
    s.menuMonstersOff = (int16_t)readLE16(h + 12);
    s.menuRespawnMonsters = (int32_t)readLE32(h + 14);
    s.menuRespawnItems = (int32_t)readLE32(h + 18);
    s.menuRespawnInventory = (int32_t)readLE32(h + 22);
    g_numPlayers = players;
    // Each name slot is 32 bytes, of which 31 are copied and the last is set to 0, whatever the
    // file holds. The chain becomes 0, 1, 2 and so on up to the last player, then -1;
    // forEachPlayer hands out the records in this order.
    for (int32_t p = 0; p < players; p++)
    {
        Player_Allocate(p);
        memcpy(g_player[p].name, h + 30 + 32 * p, 31);
        g_player[p].name[31] = 0;
        g_playerState[p]->aimMode = aim[p];
        g_playerState[p]->autoAim = 1;
        g_playerListNext[p] = p + 1 < players ? p + 1 : -1;
    }
    for (int32_t p = players; p < MAX_PLAYERS; p++)
        g_playerListNext[p] = -1;
    snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", mapName);
    // A demo on a named map runs in the slot of level 7, episode 0, instead of the level in its
    // header. This comes after the settings above because it overrides them.
    if (mapName[0])
    {
        s.menuLevel = s.level = 7;
        s.menuEpisode = s.episode = 0;
    }
    play.players = players;
    play.legacyRecords = records;
    return true;
}

// Turns the armed negative count into a running one, silences the sound and starts the clock. It
// is called once the demo is open and its level entered, so loading is not part of the measured
// time.
void profileBegin(void)
{
    g_demoProfileCount = -g_demoProfileCount;
    prof.soundSetting = g_settings.snd_enabled;
    prof.soundKept = 1;
    g_settings.snd_enabled = 0;
    prof.tics = prof.frames = 0;
    prof.ticMs = prof.roomsMs = prof.restMs = 0;
    prof.lastPercent = -1;
    prof.startMs = timerMillisecondsPrecise();
}

void fadeScreen(int32_t from, int32_t to)
{
    // The loop ends only on an exact hit, so the two values must lie a multiple of 28 apart. From
    // 0 to 252 that makes ten presented frames: 0, 28, 56 and so on to 252.
    const int32_t step = from < to ? 28 : -28;
    for (int32_t i = from;; i += step)
    {
        paletteSetFade(0, 0, 0, i);
        renderPresentFrame();
        if (i == to)
            break;
    }
}

// The timer texts of the playback: elapsed at (18, 16), remaining at (194, 16).
void drawTimer(void)
{
    char elapsed[16], remaining[32];
    Demo_TimerTexts(elapsed, remaining);
    Text_DrawGameText(18 << 16, 16 << 16, elapsed, 0, 0, 2 + 8 + 16, 0, 0);
    Text_DrawGameText(194 << 16, 16 << 16, remaining, 0, 0, 2 + 8 + 16, 0, 0);
}

void drawPlaybackFrame(void)
{
    const DemoPlayback &d = g_demoPlayback;
    if (Demo_ProfilingActive())
    {
        const int32_t count = g_demoProfileCount;
        for (int32_t i = 0; i < count; i++)
        {
            const long double t0 = timerMillisecondsPrecise();
            // Spreads the frames evenly over one tic: with a count of 4 the fractions are 0,
            // 16384, 32768 and 49152. The product is taken in 64 bits so that a large count cannot
            // overflow it.
            g_viewFraction = (int32_t)((int64_t)i * 65536 / count);
            Screen_DrawPlayerView(g_viewPlayer);
            const long double t1 = timerMillisecondsPrecise();
            Screen_DrawFrameOverlays(g_viewFraction);
            prof.roomsMs += (double)(t1 - t0);
            prof.restMs += (double)(timerMillisecondsPrecise() - t1);
            prof.frames++;
        }
        const int32_t percent = d.totalTics > 0 ? (int32_t)((int64_t)d.currentTic * 100 / d.totalTics) : 100;
        // The progress text is drawn and presented only when the percentage changes, and outside
        // the two timed spans, so it does not add to the room or overlay times.
        if (percent != prof.lastPercent)
        {
            prof.lastPercent = percent;
            char text[80];
            snprintf(text, sizeof(text), "timing... %d/%d game tics (%d %%)", d.currentTic, d.totalTics, percent);
            renderClearViewArea(0);
            Text_DrawGameText(160 << 16, 100 << 16, text, 0, 0, 2 + 8 + 16, 0, TXF_ANCHOR_HCENTRE);
            renderPresentFrame();
        }
        return;
    }
    int32_t fraction = Game_InterpolationFraction();
    // Clamped to one tic, 0 to 65536, before it may be mirrored below, so the mirrored value stays
    // in the same range.
    fraction = fraction < 0 ? 0 : fraction > 65536 ? 65536 : fraction;
    // In a paused rewind the view moves from the newer state to the older one: a fraction of 16384
    // becomes 49152.
    if (d.paused && d.rewind)
        fraction = 65536 - fraction;
    Screen_DrawPlayerView(g_viewPlayer);
    Screen_DrawFrameOverlays(fraction);
    if (demoplay_showsync && d.outOfSync)
        Text_DrawGameText(160 << 16, 100 << 16, "OUT OF SYNC", 0, 0, 2 + 8 + 16, 0, TXF_ANCHOR_HCENTRE);
    if (d.showStatistics)
        drawTimer();
    if (g_voteInitiator >= 0 && g_voteInitiator != g_myPlayer)
        Text_DrawGameText(160 << 16, 60 << 16, "Press F1 to Accept, F2 to Decline", 0, 2, 2 + 8 + 16, 0,
                          TXF_ANCHOR_HCENTRE);
    renderPresentFrame();
}

// Ends the demo being played as step 5 of the cycle says; code 0 for its "EnD!".
void endDemo(int32_t code)
{
    if (code)
        osdWriteFormatted("^10^S0Demo %d is corrupt (code %d).\n", play.number, code);
    // The menu comes up first, then the file is closed and the seek dropped. The sound is restored
    // here because a demo can end in the middle of a seek, before finishSeekIfThere gets to do it.
    Menu_ShowForPlayer(g_myPlayer);
    play.recordsLeft = 0;
    Demo_ClosePlayback();
    g_demoPlayback.goalTic = 0;
    restoreSoundSetting();
    Demo_ReportProfile();
}

} // namespace

void Demo_TimerTexts(char elapsed[16], char remaining[32])
{
    const DemoPlayback &d = g_demoPlayback;
    // A minute is 1800 tics at 30 a second. Tic 2745 gives 2745 / 1800 = 1 minute and (2745 / 30)
    // % 60 = 31 seconds, shown as "01:31". The remaining time is held at 0 once the total is
    // reached.
    const int32_t now = d.currentTic > 0 ? d.currentTic : 0;
    const int32_t left = d.totalTics > now ? d.totalTics - now : 0;
    snprintf(elapsed, 16, "%02d:%02d", now / 1800, (now / 30) % 60);
    snprintf(remaining, 32, "-%02d:%02d%s", left / 1800, (left / 30) % 60, d.paused ? "   ^15PAUSED" : "");
}

void Demo_SelectFile(const char *text)
{
    if (!text)
        return;
    char *stop;
    long n = strtol(text, &stop, 10);
    size_t len = strlen(text);
    // Plain numbers from 0 to 999 select a numbered demo, so "7" becomes "qdemo007.qdm". A sign,
    // trailing characters or a larger number such as "1000" makes the text a file name: ".dmo"
    // names are kept as they are, others get the ".qdm" suffix.
    if (*text && !*stop && text[0] != '-' && text[0] != '+' && n >= 0 && n <= 999)
        snprintf(g_demoFileName, sizeof(g_demoFileName), "qdemo%03ld.qdm", n);
    else if (len >= 4 && !strcasecmp(text + len - 4, ".dmo"))
        snprintf(g_demoFileName, sizeof(g_demoFileName), "%s", text);
    else
        fileNameAddSuffix(g_demoFileName, sizeof(g_demoFileName), text, ".qdm");
}

void Demo_RequestProfiling(int32_t framesPerTic, int32_t exitAfter)
{
    // Stored negated as a request. The next demo that opens takes it, and a later pass of the
    // playback cycle leaves the game when exitAfter was set.
    g_demoProfileCount = -framesPerTic;
    g_demoProfileExit = exitAfter ? 1 : 0;
}

int32_t Demo_ProfilingActive(void)
{
    return g_demoProfileCount > 0;
}

// ---- recording ----

void G_BeginDemoWrite(void)
{
    // Playback and recording both use the snapshot buffers, so a playing demo is closed before the
    // recording makes its own snapshot.
    if (g_settings.demoMode == 2)
        Demo_ClosePlayback();
    if (localDead())
    {
        showQuoteText("CANNOT START DEMO RECORDING WHEN DEAD!");
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        return;
    }
    FILE *file = nullptr;
    int32_t number = 0;
    char path[512] = "";
    // Takes the lowest free number from 1 to 999. With "qdemo001.qdm" and "qdemo002.qdm" present,
    // the recording becomes demo 3.
    for (int32_t i = 1; i <= 999 && !file; i++)
    {
        char name[32];
        snprintf(name, sizeof(name), "qdemo%03d.qdm", i);
        const int n = !strcmp(modDirectory, "/") ? snprintf(path, sizeof(path), "%s", name)
                                                 : snprintf(path, sizeof(path), "%s/%s", modDirectory, name);
        if (n < 0 || n > 254)
        {
            osdWriteString("Couldn't start demo writing: INTERNAL ERROR: file name too long\n");
            goto failed;
        }
        if (access(path, F_OK) == 0)
            continue;
        // Created exclusively: a file that appeared since the probe is not overwritten.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
        {
            // A name taken since the probe only moves the search on to the next number. Other
            // errors, such as a directory without write permission, end it.
            if (errno == EEXIST)
                continue;
            break;
        }
        file = fdopen(fd, "wb");
        if (!file)
        {
            // fdopen leaves the descriptor open when it fails, so it is closed here, and the empty
            // file just created is removed with it.
            close(fd);
            unlink(path);
            break;
        }
        number = i;
    }
    if (!file)
    {
        // No file: nothing records and nothing is shown; a level entry that asked for a recording has none.
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        return;
    }
    rec.file = file;
    rec.number = number;
    // The start snapshot must come first in the file, since playback loads it before any block.
    // The flags argument holds seeds in bit 1 and compression in bit 0, so both together give 3;
    // playback tests the same two bits in the header's inputFlags.
    if (sv_saveandmakesnapshot(file, nullptr, -1, demorec_diffs, demorec_diffcompress,
                               demorec_seeds * 2 | demorec_synccompress, 0) ||
        fflush(file) != 0 || ferror(file))
    {
        // The start could not be written whole: no part of it stays behind.
        fclose(file);
        unlink(path);
        rec.file = nullptr;
        sv_freebuffers();
        goto failed;
    }
    // The options are fixed for the whole file here. The header states them once, so a setting
    // changed during the recording must not alter the layout of later blocks.
    rec.seeds = (uint8_t)(demorec_seeds != 0);
    rec.diffs = (uint8_t)(demorec_diffs != 0);
    rec.compress = (uint8_t)(demorec_synccompress != 0);
    // At least 2, because t % 1 is never 1 and no diff would ever be written. With 2, a flush
    // falls on each even tic and a diff on each odd one.
    rec.interval = demorec_difftics < 2 ? 2 : demorec_difftics;
    {
        char text[64];
        snprintf(text, sizeof(text), "DEMO %d RECORDING STARTED", number);
        showQuoteText(text);
    }
    rec.pending = 0;
    g_settings.demoMode = 1;
    g_settings.menuDemoMode = 1;
    // Starts at 1, as currentTic does in playback. After N recorded tics the header holds N + 1,
    // and the playback loop, which runs while currentTic is below that, plays exactly N tics.
    rec.tic = 1;
    return;

failed:
    showQuoteText("FAILED STARTING DEMO RECORDING. SEE OSD FOR DETAILS.");
    g_settings.demoMode = g_settings.menuDemoMode = 0;
}

void Demo_FlushInputBlock(void)
{
    if (!rec.file)
        return;
    uint8_t head[6] = {'s', 'Y', 'n', 'C'};
    // The record count is stored little-endian in two bytes: 300 pending records give 44 and 1,
    // since 1 * 256 + 44 = 300. Demo_LoadInputBlock reads it back before the seeds and the
    // records, so this order is part of the format.
    head[4] = (uint8_t)(rec.pending & 0xFF);
    head[5] = (uint8_t)(rec.pending >> 8);
    fwrite(head, 1, 6, rec.file);
    if (rec.seeds)
        fwrite(rec.seedBytes, 1, (size_t)rec.pending, rec.file);
    if (rec.compress)
        fileWriteCompressed(rec.records, kRecordSize, rec.pending, rec.file);
    else
        fwrite(rec.records, (size_t)kRecordSize, (size_t)rec.pending, rec.file);
    rec.pending = 0;
    recordingWritten("Demo_FlushInputBlock");
}

void Demo_RecordTic(void)
{
    if (!rec.file)
        return;
    const int32_t t = ++rec.tic;
    // With an interval of 60, the block is flushed at tic 60 and the diff written at tic 61,
    // before that tic's input. No records are pending at that point, so the diff stands between
    // two complete blocks.
    if (rec.diffs && t % rec.interval == 1)
    {
        sv_writediff(rec.file);
        if (!recordingWritten("Demo_RecordTic"))
            return;
        rec.interval = demorec_difftics < 2 ? 2 : demorec_difftics;
    }
    // One seed byte belongs to a tic and is stored at the index of its first record; the other
    // players' places are not compared in playback. It must be taken before the records below move
    // rec.pending on.
    if (rec.seeds)
        rec.seedBytes[rec.pending] = (uint8_t)(g_randomSeed >> 24);
    forEachPlayer(
        [](int32_t p)
        {
            // A player without an input still gets an empty record. Leaving one out would shift
            // the records of the players after him and break the rule that a block holds whole
            // tics.
            if (rec.pending < DEMO_BLOCK_RECORDS)
                rec.records[rec.pending++] = g_player[p].input ? *g_player[p].input : InputRecord{};
        });
    if (rec.pending > kFlushAbove || (rec.diffs && t % rec.interval == 0))
        Demo_FlushInputBlock();
}

void G_CloseDemoWrite(void)
{
    // Makes the call harmless when no recording is running, and keeps it from disturbing a
    // playback, which uses mode 2.
    if (g_settings.demoMode != 1)
        return;
    if (rec.file)
    {
        if (rec.pending > 0)
            Demo_FlushInputBlock();
    }
    // Tested a second time because the flush above may have failed and closed the file already.
    if (rec.file)
    {
        fwrite("EnD!", 1, 4, rec.file);
        // The tic count is known only now. It overwrites the four bytes at offset 28 of the
        // header, the place where the start snapshot left it; if the seek fails, the old value
        // stays.
        if (fseek(rec.file, 28, SEEK_SET) != 0)
            osdWriteFormatted("G_CloseDemoWrite: final fseek: %s\n", strerror(errno));
        else
        {
            uint8_t count[4];
            writeLE32(count, (uint32_t)rec.tic);
            fwrite(count, 1, 4, rec.file);
        }
        if (fflush(rec.file) != 0 || ferror(rec.file))
            osdWriteFormatted("G_CloseDemoWrite: writing demo %d failed: %s\n", rec.number, strerror(errno));
    }
    stopRecording();
    showQuoteText("DEMO RECORDING STOPPED");
}

// ---- playback ----

void Demo_ClosePlayback(void)
{
    if (g_demoPlaybackHandle >= 0)
        groupFileClose(g_demoPlaybackHandle);
    g_demoPlaybackHandle = -1;
    free(play.legacyImage);
    play.legacyImage = nullptr;
    play.restorePending = 0;
    // A game started from the menu during playback may be recording already: its buffers stay.
    if (g_settings.demoMode != 1)
        sv_freebuffers();
    if (g_settings.demoMode == 2)
        g_settings.demoMode = 0;
}

int32_t Demo_OpenForPlayback(int32_t number)
{
    Demo_ClosePlayback();
    char name[256];
    bool legacy = false;
    // The file chosen by Demo_SelectFile takes the place of demo 1 only. When the first name does
    // not open, "demo1.dmo" and so on are tried as the old format.
    if (number == 1 && g_demoFileName[0])
    {
        snprintf(name, sizeof(name), "%s", g_demoFileName);
        legacy = endsWithDmo(name);
    }
    else
        snprintf(name, sizeof(name), "qdemo%03d.qdm", number);
    GroupHandle h = groupFileOpen(name, 0);
    if (h < 0)
    {
        snprintf(name, sizeof(name), "demo%d.dmo", number);
        legacy = true;
        h = groupFileOpen(name, 0);
        if (h < 0)
            return 0;
    }
    g_demoPlaybackHandle = h;
    play.number = number;
    // No block is loaded yet. With recordsLeft at 0, the first Demo_PlayTic of a new demo reads
    // its first tag.
    play.recordsLeft = play.blockAt = play.blockCount = 0;
    play.lastDiffPos = play.lastDiffTic = 0;
    play.restorePending = 0;
    play.restoreResult = 0;
    g_demoLegacyFormat = legacy ? 1 : 0;
    int32_t tics = 0;
    if (legacy)
    {
        if (!readLegacyHeader())
        {
            Demo_ClosePlayback();
            return 0;
        }
        play.diffs = play.seeds = play.compress = 0;
        play.startPos = groupFileTell(h);
        // The counter starts at 1: one more than the recorded tics, so that the last record plays too.
        tics = play.legacyRecords / play.players + 1;
    }
    else
    {
        // Everything below fills the running game's tables, which is why the image is captured
        // before the snapshot is read.
        SaveHeader header;
        // The tables are read into the running game: a demo refused halfway puts the game back as it was.
        uint8_t *kept = (uint8_t *)malloc((size_t)sv_imagesize());
        if (kept)
            sv_captureimage(kept);
        int32_t r = sv_loadsnapshot(h, -number, &header);
        // The tables' player chain must be the header's players, from player 0.
        if (!r && chainLength() != header.numPlayers)
            r = 9;
        if (r)
        {
            osdWriteFormatted("^10^S0There were errors opening demo %d (code: %d).\n", number, r);
            if (kept)
                sv_restoreimage(kept);
            free(kept);
            Demo_ClosePlayback();
            return 0;
        }
        free(kept);
        play.diffs = header.recordDiffs ? 1 : 0;
        play.seeds = (header.inputFlags & 2) ? 1 : 0;
        play.compress = (header.inputFlags & 1) ? 1 : 0;
        play.players = chainLength();
        play.startPos = groupFileTell(h);
        tics = header.ticCount;
    }
    const int32_t shown = legacy ? tics - 1 : tics;
    osdWriteFormatted("demo %d duration: %d min %d sec\n", number, shown / 1800, (shown / 30) % 60);
    DemoPlayback &d = g_demoPlayback;
    d.totalTics = tics;
    d.currentTic = 1;
    d.goalTic = 0;
    d.paused = d.rewind = 0;
    d.outOfSync = 0;
    GameSettings &s = g_settings;
    // Cheats and pause left over from an earlier game would change how the recorded input plays
    // out.
    s.godMode = s.moneySpray = s.endOfGame = s.fullMap = s.noClip = 0;
    s.pause = 0;
    zeroClocks();
    if (legacy)
    {
        // Entering the level itself is left to Demo_EnterLegacyLevel, which G_PlaybackDemo calls
        // after it has set the playback mode. For this format recordsLeft counts the whole demo,
        // not one block.
        Game_BeginNewGame(s.menuEpisode, s.menuLevel, s.menuSkill);
        play.recordsLeft = play.legacyRecords;
    }
    else
        play.recordsLeft = 0;
    return 1;
}

int32_t Demo_EnterLegacyLevel(void)
{
    if (Game_EnterLevel(PLAYERMODE_DEMO))
        return -1;
    free(play.legacyImage);
    // The image is taken right after the level entry, before a tic has run, because Demo_SeekBack
    // treats it as tic 1. Without memory for it the demo still plays.
    play.legacyImage = (uint8_t *)malloc((size_t)sv_imagesize());
    if (play.legacyImage)
        sv_captureimage(play.legacyImage);
    return 0;
}

// The failure codes are relative to base: base for a missing count or seeds, base + 1 for a short
// compressed block, base + 2 for an unusable count or short plain records. With base 9 they are 9,
// 10 and 11.
int32_t Demo_LoadInputBlock(int32_t base)
{
    uint8_t c[2];
    if (!readExact(c, 2))
        return base;
    const int32_t count = readLE16(c);
    // The count sizes reads into the record and seed buffers and must be whole tics.
    if (count < 1 || count > DEMO_BLOCK_RECORDS || count % play.players)
        return base + 2;
    if (play.seeds && !readExact(play.seedBytes, count))
        return base;
    if (play.compress)
    {
        if (fileReadCompressed(play.records, kRecordSize, count, g_demoPlaybackHandle) != count)
            return base + 1;
    }
    else if (!readExact(play.records, kRecordSize * count))
        return base + 2;
    play.recordsLeft = count;
    play.blockAt = 0;
    play.blockCount = count;
    return 0;
}

void Demo_SetPlaybackFlags(bool menuOpen)
{
    if (menuOpen)
        Menu_ShowForPlayer(g_myPlayer);
    else
        Menu_HideForPlayer(g_myPlayer);
    // The GAME flag must go: G_PlaybackDemo takes modeFlags equal to PLAYERMODE_GAME as a game
    // started during the demo and stops playing.
    if (PlayerState *ps = localPlayer())
    {
        ps->modeFlags &= (uint8_t)~PLAYERMODE_GAME;
        ps->modeFlags |= PLAYERMODE_DEMO;
    }
}

int32_t Demo_ApplyStateDiff(bool fromStart)
{
    // Read before the restore, which can replace the player's flags, so that a menu open over the
    // demo is still open afterwards.
    const bool menu = localMenuOpen();
    const int32_t r = sv_updatestate(fromStart);
    if (r)
    {
        osdWriteFormatted("sv_updatestate() returned %d.\n", r);
        // The checked start goes back in, so that nothing draws a half-restored world.
        if (!fromStart)
            sv_updatestate(true);
    }
    Demo_SetPlaybackFlags(menu);
    return r;
}

void Demo_RestoreAtRecordStep(void)
{
    if (!play.restorePending)
        return;
    // Cleared before the restore, so one diff is applied once. The result is kept for
    // Demo_PlayTic, which looks at it after the tic has run.
    play.restorePending = 0;
    play.restoreResult = Demo_ApplyStateDiff(false);
}

int32_t Demo_PlayTic(void)
{
    DemoPlayback &d = g_demoPlayback;
    if (g_demoPlaybackHandle < 0)
        return 1;
    if (g_demoLegacyFormat)
    {
        // No records left is the normal end of an old demo, which has no end tag; a negative count
        // is reported as an error.
        if (play.recordsLeft <= 0)
            return play.recordsLeft < 0 ? 1 : DEMO_TIC_END;
        if (play.blockAt >= play.blockCount)
        {
            const int32_t code = loadLegacyBlock();
            if (code)
                return code;
        }
    }
    else
    {
        if (play.recordsLeft < 0)
        {
            osdWriteString("G_PlaybackDemo: ud.reccnt<0!\n");
            return 1;
        }
        // The records are used up, so the next tag is read: a block, a diff with its block, or the
        // end of the demo.
        if (play.recordsLeft == 0)
        {
            const int32_t code = readNextBlock();
            if (code)
                return code;
        }
    }
    // Kept because the loop below moves blockAt on, while the tic's seed byte sits at the index of
    // its first record.
    const int32_t first = play.blockAt;
    forEachPlayer(
        [&](int32_t p)
        {
            // INPUT_FIFO_TICS serves as a mask, so it must be a power of two. The records go to
            // the slot that the game reads next, in the order in which the recorder walked the
            // players.
            if (play.blockAt < play.blockCount)
                g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][p] = play.records[play.blockAt++];
            play.recordsLeft--;
        });
    d.currentTic++;
    if (play.seeds && !g_demoLegacyFormat)
        d.outOfSync = play.seedBytes[first] != (uint8_t)(g_randomSeed >> 24);
    S_UpdatePositionalVoices();

    // A goal past this block's records: the next diff's state replaces whatever these tics would make.
    const bool skip =
        d.goalTic > d.currentTic && play.diffs && !g_demoLegacyFormat && ticsLeftInBlock() < d.goalTic - d.currentTic;
    int32_t result = 0;
    if (skip)
        play.restorePending = 0;
    else
    {
        const long double t0 = Demo_ProfilingActive() ? timerMillisecondsPrecise() : 0;
        // Reset before the tic, because Demo_RestoreAtRecordStep sets it again during the tic if a
        // restore fails.
        play.restoreResult = 0;
        Game_RunTic();
        if (Demo_ProfilingActive())
        {
            prof.ticMs += (double)(timerMillisecondsPrecise() - t0);
            prof.tics++;
        }
        if (play.restoreResult)
        {
            // The rest of the tic ran on the start put back at the failed step: the start goes in once more.
            sv_updatestate(true);
            Demo_SetPlaybackFlags(localMenuOpen());
            result = -1;
        }
        play.restorePending = 0;
    }
    // The clock moves on by one tic for skipped tics too, so the main loop does not try to catch
    // them up after a seek.
    Game_ClockAddTic(&g_lastTicClock);
    finishSeekIfThere();
    return result;
}

int32_t Demo_SeekBack(void)
{
    DemoPlayback &d = g_demoPlayback;
    // Only a goal before the current tic needs work here. A goal ahead is reached by the main
    // loop, which plays tics without waiting for the clock.
    if (!d.goalTic || d.goalTic >= d.currentTic || g_demoPlaybackHandle < 0)
        return 0;
    const bool menu = localMenuOpen();
    int32_t r = 0;
    if (g_demoLegacyFormat)
    {
        // The old demo has no snapshot: the state kept after its level entry goes back in.
        if (play.legacyImage)
        {
            sv_restoreimage(play.legacyImage);
            G_RestoreAfterLoad(false);
        }
        // Restarts the file at its first record block, with the tic, the record count and the
        // block buffer reset to match; a block kept from the old position would play the wrong
        // input.
        klseek(g_demoPlaybackHandle, play.startPos, 0);
        d.currentTic = 1;
        play.recordsLeft = play.legacyRecords;
        play.blockAt = play.blockCount = 0;
        zeroClocks();
        Demo_SetPlaybackFlags(menu);
        finishSeekIfThere();
        return 0;
    }
    // The diff must lie before the goal, not on it: its state goes in during the tic that is
    // played next, which already moves the counter past lastDiffTic. With the last diff at tic
    // 301, goal 320 uses it, while goal 301 starts over from the beginning.
    if (play.lastDiffTic > 0 && play.lastDiffTic < d.goalTic)
    {
        // The snapshot holds the last diff read: it is put in at the recorder's step of the diff's tic.
        klseek(g_demoPlaybackHandle, play.lastDiffPos, 0);
        d.currentTic = play.lastDiffTic;
        play.restorePending = 1;
    }
    else
    {
        r = Demo_ApplyStateDiff(true);
        klseek(g_demoPlaybackHandle, play.startPos, 0);
        d.currentTic = 1;
        // The diffs are forgotten, since the replay from the start reads them again and notes each
        // one anew.
        play.lastDiffTic = play.lastDiffPos = 0;
        zeroClocks();
    }
    // Forces Demo_PlayTic to read a tag at the new file position instead of using up the old
    // block.
    play.recordsLeft = 0;
    play.blockAt = play.blockCount = 0;
    Demo_SetPlaybackFlags(menu);
    finishSeekIfThere();
    return r ? -1 : 0;
}

void Demo_MuteForSeek(void)
{
    // A seek begun while another is running finds the sound already off; keeping the setting again
    // would store that 0 and leave the sound off for good.
    if (!prof.soundKept)
    {
        prof.soundSetting = g_settings.snd_enabled;
        prof.soundKept = 1;
    }
    g_settings.snd_enabled = 0;
    stopVoices();
}

void Demo_InstallHooks(void)
{
    g_functionKeyHooks.demoMuteForSeek = Demo_MuteForSeek;
}

void Demo_ReportProfile(void)
{
    // A request not yet taken is negative and passes through here untouched, so a demo that fails
    // to start leaves it to the next one.
    if (g_demoProfileCount <= 0)
        return;
    const int32_t d = play.number;
    if (prof.tics)
    {
        osdWriteFormatted("== demo %d: %d gametics\n", d, prof.tics);
        osdWriteFormatted("== demo %d game times: %.03f ms (%.03f us/gametic)\n", d, prof.ticMs,
                          prof.ticMs * 1000.0 / prof.tics);
    }
    if (prof.frames)
    {
        osdWriteFormatted("== demo %d: %d frames (%d frames/gametic)\n", d, prof.frames, g_demoProfileCount - 1);
        osdWriteFormatted("== demo %d drawrooms times: %.03f s (%.03f ms/frame)\n", d, prof.roomsMs / 1000.0,
                          prof.roomsMs / prof.frames);
        osdWriteFormatted("== demo %d drawrest times: %.03f s (%.03f ms/frame)\n", d, prof.restMs / 1000.0,
                          prof.restMs / prof.frames);
    }
    const double profiled = prof.ticMs + prof.roomsMs + prof.restMs;
    // Guards the division below when nothing was timed, for example when the demo ended before its
    // first tic.
    if (profiled != 0)
    {
        const double elapsed = (double)(timerMillisecondsPrecise() - prof.startMs);
        osdWriteFormatted("== demo %d: non-profiled time overhead: %.02f %%\n", d,
                          (elapsed - profiled) * 100.0 / profiled - 100.0);
    }
    restoreSoundSetting();
    g_demoProfileCount = 0;
}

int32_t G_PlaybackDemo(void)
{
    zeroClocks();
    // Running tics mean that a game is in progress, which a demo must not replace.
    if (g_ticsEnabled)
        return 0;
    if (g_demoProfileCount >= 0)
        g_demoProfileCount = 0;
    // The first demo of a run of failed ones: coming round to it again without a demo played leaves the cycle.
    int32_t firstFailed = 0;
    for (;;)
    {
        // If demo 2 fails first and the cycle wraps round to 2 with nothing played in between, the
        // menu is shown and the loop ends instead of going round forever.
        if (firstFailed && firstFailed == g_demoNextNumber)
        {
            Menu_ShowForPlayer(g_myPlayer);
            return 0;
        }
        if (g_demoProfileCount < 0)
        {
            // An armed run is taken by this demo.
        }
        else if (g_demoProfileExit)
            Game_Exit(" ");
        const bool menuWasOpen = localMenuOpen();
        g_redrawStatusBar = 1;
        g_redrawBorder = 1;
        renderClearPersistentTiles();
        // Opening a demo replaces the running game's state, so it is not tried in a network game,
        // with a connected client or with more than one player.
        const bool opened = !Game_IsNetworkGame() && !g_netClientConnected && g_numPlayers <= 1 &&
                            Demo_OpenForPlayback(g_demoNextNumber);
        if (opened)
        {
            g_settings.demoMode = 2;
            // Advanced before the demo plays, so that a failure goes on with the next number; 999
            // is followed by 1.
            g_demoNextNumber = g_demoNextNumber + 1 > 999 ? 1 : g_demoNextNumber + 1;
            if (PlayerState *ps = localPlayer())
            {
                ps->modeFlags &= (uint8_t)~PLAYERMODE_GAME;
                ps->modeFlags |= PLAYERMODE_DEMO;
            }
            if (g_demoLegacyFormat)
            {
                if (Demo_EnterLegacyLevel())
                {
                    if (!firstFailed)
                        firstFailed = play.number;
                    endDemo(-1);
                    continue;
                }
            }
            if (g_demoProfileCount < 0)
                profileBegin();
        }
        else
        {
            g_settings.demoMode = 0;
            // A number that does not open ends the round, and the cycle starts again from demo 1.
            // If demo 1 itself does not open, the screen fades over to the menu.
            if (g_demoNextNumber > 1)
            {
                g_demoNextNumber = 1;
                continue;
            }
            fadeScreen(0, 252);
            Menu_ShowForPlayer(g_myPlayer);
            Screen_DrawFrameOverlays(65536);
            fadeScreen(252, 0);
            play.recordsLeft = 0;
            // The menu's frame serves the network: a client that entered the server's game meanwhile keeps its
            // tics running, or every machine would wait for it.
            if (g_ticsEnabled)
                return 0;
        }
        // A key pressed while the demo was loading brings up the menu, and a menu that was open
        // stays open across the change of demo.
        if (menuWasOpen || inputKeyDownPending() || MenuInput_AnyPending() || g_numPlayers > 1)
        {
            stopVoices();
            Menu_ShowForPlayer(g_myPlayer);
        }
        g_ticsEnabled = 0;
        MenuInput_ClearAll();
        if (!opened)
            return 0;

        int32_t code = 0;
        DemoPlayback &d = g_demoPlayback;
        // The tic count from the header ends a demo normally, with code still 0; the end tag is
        // only met when the records run out sooner.
        while (d.currentTic < d.totalTics)
        {
            Game_HandleFunctionKeys();
            if (Demo_SeekBack())
            {
                code = -1;
                break;
            }
            // A seek runs tics back to back. Normal playback runs one for each 4 clock ticks
            // passed, so several after a slow frame: 12 ticks behind makes three. Profiling leaves
            // after a single tic, so that its frames are drawn between tics.
            while (code == 0 && d.currentTic < d.totalTics &&
                   (d.goalTic > d.currentTic || Demo_ProfilingActive() ||
                    (!d.paused && totalclock.ticks >= g_lastTicClock.ticks + 4)))
            {
                code = Demo_PlayTic();
                if (Demo_ProfilingActive() && code == 0)
                    break;
            }
            if (code)
                break;
            // While paused the tic clock follows the total clock, or the tics missed during the
            // pause would all run at once when it ends.
            if (d.goalTic == 0 && d.paused)
                g_lastTicClock = totalclock;
#if THORNVEL_GL
            const bool frameDue = timerFrameLimiter() != 0;
#else
            const bool frameDue = !(timerMaxFps != 0 && !timerFrameLimiter());
#endif
            // Nothing is drawn during a seek. Profiling ignores the frame limit, since waiting for
            // it would distort the measurement.
            if (d.goalTic == 0 && (frameDue || Demo_ProfilingActive()))
            {
                drawPlaybackFrame();
                // A key stops the profiling run. The code is still 0, so the demo ends as if
                // played through and its report is printed.
                if (Demo_ProfilingActive() && inputKeyDownPending())
                    break;
                if (keyStatus[0x01] && !localMenuOpen() && !(localMode() & PLAYERMODE_TYPE))
                {
                    // Cleared so that the press that opens the menu is not taken a second time by
                    // the menu.
                    keyStatus[0x01] = 0;
                    stopVoices();
                    Menu_ShowForPlayer(g_myPlayer);
                    Menu_Change(0);
                }
            }
            sysProcessEvents();
            Net_PollNetwork();
            const PlayerState *ps = localPlayer();
            // The flags equal PLAYERMODE_GAME alone once a game has been started from the menu.
            // The demo gives way to it and the cycle ends.
            if (ps && ps->modeFlags == PLAYERMODE_GAME)
            {
                Demo_ClosePlayback();
                return 0;
            }
        }
        if (code != 0)
        {
            // An end tag is an ordinary end, passed to endDemo as 0, so no message calls the demo
            // corrupt.
            const bool failed = code != DEMO_TIC_END;
            // A demo that ended before its first tic drew nothing: a cycle of only such demos would never draw.
            if ((failed || d.currentTic <= 1) && !firstFailed)
                firstFailed = play.number;
            else if (!failed && d.currentTic > 1)
                firstFailed = 0;
            endDemo(failed ? code : 0);
            continue;
        }
        firstFailed = 0;
        g_settings.playerCount = g_numPlayers;
        Demo_ClosePlayback();
        Demo_ReportProfile();
        // With the menu open the cycle goes on to the next demo behind it; otherwise the caller
        // gets 1 for a demo played to its end.
        if (!localMenuOpen())
            return 1;
    }
}
