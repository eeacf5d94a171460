// Savegames: header, save and load of the running game, the save list and the rebuild after a load.
#include "savegame.h"

#include "changecount.h"
#include "concompile.h"
#include "config.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "levelsetup.h"
#include "view.h"
#include "actordata.h"
#include "conscript.h"
#include "funckeys.h"
#include "gamestate.h"
#include "interp.h"
#include "levelentry.h"
#include "levels.h"
#include "levelstate.h"
#include "mainloop.h"
#include "maphack.h"
#include "maprecords.h"
#include "mixer.h"
#include "network.h"
#include "osd.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "screenshot.h"
#include "screentext.h"
#include "sectors.h"
#include "tilelabels.h"
#include "snapshot.h"
#include "sounddevice.h"
#include "tiles.h"
#include "util.h"

#include "baselayer.h"
#include "blockstream.h"
#include "cache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes the running game to a file, brings it back and keeps the list of save files. A save
// passes through G_SaveEntryUnlessMultiplayer to G_SavePlayer, which halts the tics while
// sv_saveandmakesnapshot writes header, picture offset, picture and player blocks. A load passes
// through G_LoadUnlessMultiplayer to G_RestoreSavedGame, which checks the header, keeps an image
// of the running state and puts it back when sv_loadsnapshot fails. The two sv_ routines also
// serve demos, chosen by a negative spot. Menu indexes refer to the lists that G_CollectSaveList
// last built.
SaveEntry g_lastUserSave = {}, g_quickLoadEntry = {};
int32_t g_quickSaveRequest = 0;
SaveList g_saveList = {};

namespace
{

// Both magics are 11 characters long, the length that is compared and copied without the
// terminator. New files get this one; the old one is only accepted on reading.
constexpr char kMagic[] = "QLNSAVEGAME";
constexpr char kOldMagic[] = "QuillonSAVE";
constexpr uint8_t kMajor = 1, kMinor = 7, kPointerSize = 4;
constexpr int32_t kQuoteSaved = 122, kQuoteBadSave = 114, kQuotePlayerCount = 124;

// The game clocks in the order saving records them: the engine clock, the lock clock, the clock of the last tic
// and the sky clock.
TickClock *const kClocks[4] = {&totalclock, &g_lockClock, &g_lastTicClock, &g_skyClock};

// Lives for the process: the clocks recorded when saving began, the user version and the kept running state.
struct SavegameState
{
    TickClock recorded[4] = {};
    uint32_t userVersion = 0; // a value of the settings that nothing changes from 0
    int16_t previewLock = 0;
    uint8_t *previewPixels = nullptr;
} sg;

bool networkGame(void)
{
    return Game_IsNetworkGame() || g_netClientConnected;
}

PlayerState *localPlayer(void)
{
    // Gives null for a player index outside the table, so callers test the result before using it.
    return g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

void showQuote(int32_t number)
{
    if (PlayerState *ps = localPlayer())
        Text_ShowQuote(number, ps);
}

void showQuoteText(int32_t number, const char *text)
{
    // The buffer has to exist before the text is copied into it. The new text stays in that quote
    // number afterwards.
    Con_EnsureQuoteBuffer(number);
    snprintf(g_quotes[number], MAXQUOTELEN, "%s", text);
    showQuote(number);
}

// The third clock takes the first; its fraction's low 16 bits cleared.
void copyFirstClockToThird(void)
{
    *kClocks[2] = *kClocks[0];
    kClocks[2]->fixed &= ~(int64_t)0xFFFF;
}

// The save directory path of a name; false when it is longer than SAVE_PATH_MAX.
bool savePath(char *out, size_t size, const char *name)
{
    int n =
        !strcmp(modDirectory, "/") ? snprintf(out, size, "%s", name) : snprintf(out, size, "%s/%s", modDirectory, name);
    // snprintf returns the length the whole path would need, so a path that was cut short is
    // refused here instead of naming another file.
    return n >= 0 && (size_t)n <= SAVE_PATH_MAX && (size_t)n < size;
}

// The 11 magic bytes as printable text (non-printing bytes escaped).
void printableMagic(const char *magic, char out[48])
{
    // The worst case is 11 escaped bytes of 4 characters each, 44 plus the terminator, which fits
    // the 48. The backslash is escaped too, so that an escape can't be mistaken for plain text.
    size_t o = 0;
    for (int i = 0; i < 11; i++)
    {
        uint8_t c = (uint8_t)magic[i];
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out[o++] = (char)c;
        else
            o += (size_t)snprintf(out + o, 48 - o, "\\x%02x", c);
    }
    out[o] = 0;
}

void printVersionMismatch(const SaveHeader &h)
{
    osdWriteFormatted("Incompatible file version. Expected %d.%d.%d.%d.%0x, found %d.%d.%d.%d.%0x\n", kMajor, kMinor,
                      G_SaveByteVersion(), sg.userVersion, g_scriptTextCrc, h.majorVersion, h.minorVersion,
                      h.byteVersion, h.userVersion, h.scriptCrc);
}

// A map name from a file: terminated within its 256 bytes and without a ".." component. Leading slashes name
// the root of the game's files (the file system drops them), never the host's.
bool safeMapName(const char *name, char out[256])
{
    // Without a terminator in the 256 bytes the loops below would run past the array, so such a
    // name is refused before it is copied.
    if (!memchr(name, 0, 256))
        return false;
    memcpy(out, name, 256);
    char folded[256];
    memcpy(folded, out, 256);
    // Only the folded copy gets its backslashes turned, so that one test covers both separators;
    // the caller receives the name as it was in the file.
    for (char *p = folded; *p; p++)
        if (*p == '\\')
            *p = '/';
    // The two dots count only as a whole component: "maps/../x" and "..\x" are refused, while
    // "a..b.map" passes because a letter stands before the dots.
    for (const char *p = folded; *p; p++)
        if (p[0] == '.' && p[1] == '.' && (p == folded || p[-1] == '/') && (p[2] == 0 || p[2] == '/'))
            return false;
    return true;
}

int32_t readInt32(GroupHandle h, int32_t *value)
{
    // The number is stored with its low byte first whatever the host's order. A short read gives
    // -1 and leaves the value untouched.
    uint8_t b[4];
    if (kread(h, b, 4) != 4)
        return -1;
    *value = (int32_t)readLE32(b);
    return 0;
}

// The largest snapshot the tables can make, every count at its capacity.
int32_t largestSnapshot(void)
{
    // A field with a variable count adds its capacity, not its present count: capacity 100 and
    // size 4 add 400 even while 3 are in use. The sum runs in 64 bits so that the products can't
    // overflow on the way.
    int64_t total = 0;
    for (const SaveFieldSpec *t : svTables)
        for (const SaveFieldSpec *sp = t; sp->flags != SV_END; sp++)
            if (!(sp->flags & SV_SKIPMASK))
                total += (int64_t)((sp->flags & SV_COUNTMASK) ? sp->capacity : sp->count) * sp->size;
    return (int32_t)total;
}

int32_t snapshotSizeNow(void)
{
    // This is the size with the counts as they stand now, so it holds only until one of them
    // changes. The demo path compares it with what was really written.
    int32_t total = 0;
    for (const SaveFieldSpec *t : svTables)
        total += sv_blocksize(t);
    return total;
}

// Removes a file that this routine created and could not complete.
void removePartial(const char *path)
{
    if (unlink(path) != 0 && errno != ENOENT)
        osdWriteFormatted("G_SavePlayer: could not remove \"%s\": %s\n", path, strerror(errno));
}

// Creates a file that no other name points to: a stale one of ours is removed first, an existing one refused.
FILE *createExclusive(const char *path)
{
    unlink(path);
    // O_EXCL makes the open fail when anything, even a symbolic link, has taken the name since the
    // unlink, so nothing is written through an existing file.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "wb");
    // The descriptor passes to the stream only when fdopen succeeds; otherwise it still has to be
    // closed here.
    if (!f)
        close(fd);
    return f;
}

// Closes the file; false when anything written was lost.
bool finishFile(FILE *f)
{
    bool ok = fflush(f) == 0 && !ferror(f);
    // fclose stands first in the condition so that the file is closed even when the flush has
    // failed. Errors that only show at closing count as well.
    return fclose(f) == 0 && ok;
}

} // namespace

uint16_t G_SaveByteVersion(void)
{
    // The running script's version picks the number, so a save made under script version 13
    // carries 336 and is reported as a mismatch, result 1, when version 14 expects 337.
    return g_scriptVersion >= 14 ? 337 : 336;
}

// ---- header ----

int32_t sv_checkheader(GroupHandle handle, int32_t spot, SaveHeader *header)
{
    // The spot's sign tells a savegame from a demo, and only demos get the version and pointer
    // size mismatches printed. A result of 0 is a full match, 1 a readable header from another
    // byte version, user version or script, and a negative one a header that can't be used.
    const char *kind = spot >= 0 ? "Savegame" : "Demo";
    const int32_t number = spot >= 0 ? spot : -spot;
    SaveHeader &h = *header;
    memset(&h, 0, sizeof(h));
    if (kread(handle, &h, SAVE_HEADER_SIZE) != SAVE_HEADER_SIZE)
    {
        osdWriteFormatted("%s %d header corrupt.\n", kind, number);
        // Each negative result leaves the magic zeroed, so the header can't pass for a valid one
        // afterwards. Result 1 keeps it.
        memset(h.magic, 0, sizeof(h.magic));
        return -1;
    }
    if (memcmp(h.magic, kMagic, 11) && memcmp(h.magic, kOldMagic, 11))
    {
        char text[48];
        printableMagic(h.magic, text);
        osdWriteFormatted("%s %d header reads \"%s\", expected \"QLNSAVEGAME\".\n", kind, number, text);
        memset(h.magic, 0, sizeof(h.magic));
        return -2;
    }
    if (h.majorVersion != kMajor || h.minorVersion != kMinor)
    {
        if (spot < 0)
            printVersionMismatch(h);
        memset(h.magic, 0, sizeof(h.magic));
        return -3;
    }
    // The script checksum is compared only while a script is loaded, since there is nothing to
    // compare it with before that.
    if (h.byteVersion != G_SaveByteVersion() || h.userVersion != sg.userVersion ||
        (g_script && g_scriptSize > 0 && h.scriptCrc != g_scriptTextCrc))
    {
        if (spot < 0)
            printVersionMismatch(h);
        return 1;
    }
    // The top bit of this byte marks an automatic save and is masked off first: 0x84 is pointer
    // size 4 with the mark set.
    if ((h.pointerSize & 0x7F) != kPointerSize)
    {
        if (spot < 0)
            osdWriteFormatted("File incompatible. Expected pointer size %d, found %d\n", kPointerSize,
                              h.pointerSize & 0x7F);
        memset(h.magic, 0, sizeof(h.magic));
        return -4;
    }
    return 0;
}

int32_t sv_saveandmakesnapshot(FILE *file, const char *title, int32_t spot, int32_t diffs, int32_t diffCompress,
                               int32_t inputFlags, int32_t automatic)
{
    svplainmax = 8;
    svdiffpacked = (uint8_t)diffCompress;
    // The size has to be known before the header is filled, because the header records it, and
    // before sv_allocbuffers runs for a demo.
    svsnapsiz = snapshotSizeNow();

    // Starting from zeros keeps stray memory out of the file wherever a field or the tail of a
    // text isn't filled.
    SaveHeader h = {};
    memcpy(h.magic, kMagic, 11);
    h.majorVersion = kMajor;
    h.minorVersion = kMinor;
    h.pointerSize = (uint8_t)(kPointerSize | (automatic ? 0x80 : 0));
    h.byteVersion = G_SaveByteVersion();
    h.userVersion = sg.userVersion;
    h.scriptCrc = g_scriptTextCrc;
    h.plainMax = 8;
    h.recordDiffs = (uint8_t)diffs;
    h.diffCompress = (uint8_t)diffCompress;
    h.inputFlags = (uint8_t)inputFlags;
    h.ticCount = 0;
    h.snapshotSize = svsnapsiz;
    h.numPlayers = (uint8_t)g_numPlayers;
    h.episode = (uint8_t)g_settings.episode;
    h.level = (uint8_t)g_settings.level;
    h.skill = (uint8_t)g_settings.skill;
    memcpy(h.mapName, g_levelState.mapFileName, sizeof(h.mapName));
    // The copy takes the field's full width and may bring no terminator; safeMapName refuses a
    // name without one on loading.
    h.mapName[sizeof(h.mapName) - 1] = 0;
    const uint8_t noOffset[4] = {};

    if (spot >= 0)
    {
        // The copy has a fixed length, so the title must point to at least that many readable
        // bytes, not just to a short terminated string.
        if (title)
            memcpy(h.title, title, sizeof(h.title));
        h.title[sizeof(h.title) - 1] = 0;
        fwrite(&h, 1, sizeof(h), file);
        // The four zero bytes reserve the place of the picture offset. They stay zero when there
        // is no picture, which the readers take as "none".
        fwrite(noOffset, 1, 4, file);
        if (tilePixels[SAVE_SCREENSHOT_TILE])
        {
            fileWriteCompressed(tilePixels[SAVE_SCREENSHOT_TILE], SAVE_PICTURE_ROWS, SAVE_PICTURE_COLUMNS, file);
            // The end of the picture is known only after packing, so the offset is filled in
            // afterwards and the file position put back for the player blocks. A picture that
            // packs to 5000 bytes gives SAVE_HEADER_SIZE + 4 + 5000, the place where those blocks
            // start.
            const long at = ftell(file);
            uint8_t offset[4];
            writeLE32(offset, (uint32_t)at);
            fseek(file, SAVE_HEADER_SIZE, SEEK_SET);
            fwrite(offset, 1, 4, file);
            fseek(file, at, SEEK_SET);
        }
        sv_writeplayerblocks(file, nullptr);
        return 0;
    }

    // This title stands when the local time can't be had.
    snprintf(h.title, sizeof(h.title), "Quillon demo");
    const time_t now = time(nullptr);
    struct tm local;
    if (now != (time_t)-1 && localtime_r(&now, &local))
    {
        memset(h.title, 0, sizeof(h.title));
        // tm_year counts from 1900 and tm_mon from 0, so 124 becomes 2024 and 0 becomes 01. The
        // remainders bound the digits, which keeps the title at 18 characters.
        snprintf(h.title, sizeof(h.title), "Demo %04u%02u%02u %s", (unsigned)(local.tm_year + 1900) % 10000u,
                 (unsigned)(local.tm_mon + 1) % 100u, (unsigned)local.tm_mday % 100u, "r(?)");
    }
    fwrite(&h, 1, sizeof(h), file);
    fwrite(noOffset, 1, 4, file);
    sv_allocbuffers(false);
    uint8_t *end = sv_writeplayerblocks(file, svsnapshot);
    // The writer returns the place behind its last byte. If that isn't the end computed
    // beforehand, the size in the header doesn't describe the data, and the caller gets 1.
    if (end != svsnapshot + svsnapsiz)
    {
        osdWriteFormatted("sv_saveandmakesnapshot: ptr-(snapshot end)=%d!\n",
                          (int32_t)(end - (svsnapshot + svsnapsiz)));
        return 1;
    }
    return 0;
}

int32_t sv_loadsnapshot(GroupHandle handle, int32_t spot, SaveHeader *header)
{
    // For a savegame the caller has already read and checked the header, and the file must stand
    // right behind it. A demo's header is read here, and any result but 0 ends the load, even the
    // 1 that a savegame may pass with.
    if (spot < 0)
    {
        const int32_t r = sv_checkheader(handle, spot, header);
        if (r)
            return r;
        if (header->numPlayers != g_numPlayers)
            return 9;
    }
    int32_t offset = 0;
    if (readInt32(handle, &offset))
    {
        osdWriteFormatted("sv_snapshot: couldn't read 4 bytes after header.\n");
        return 7;
    }
    // The offset comes from the file: only "no picture" or a place past the picture's start inside the file.
    if (offset != 0)
    {
        // A negative length means that it isn't known, and then only the seek itself can show that
        // the offset lies too far. With offset 0 nothing is skipped, as the player blocks follow
        // at once.
        const int32_t length = groupFileLength(handle);
        if (offset < SAVE_PICTURE_OFFSET || (length >= 0 && offset > length) || klseek(handle, offset, 0) != offset)
        {
            osdWriteFormatted("sv_snapshot: failed skipping over the screenshot.\n");
            return 8;
        }
    }
    // The reader has to use the limit the file was written with, so it comes from the header and
    // is set before any block is read.
    svplainmax = header->plainMax;
    if (spot >= 0)
    {
        const int32_t r = doloadplayer2(handle, nullptr);
        if (r)
        {
            osdWriteFormatted("sv_loadsnapshot: doloadplayer2() returned %d.\n", r);
            return 5;
        }
        G_RestoreAfterLoad(true);
        return 0;
    }
    svdiffpacked = header->diffCompress;
    // The size comes from the file: a size the tables can never make is refused before anything is allocated.
    if (header->snapshotSize <= 0 || header->snapshotSize > largestSnapshot())
    {
        osdWriteFormatted("sv_loadsnapshot: internal error: p-(snapshot end)=%d!\n", header->snapshotSize);
        return 6;
    }
    // sv_allocbuffers works without a size argument, so the size from the file is put in place
    // before the call.
    svsnapsiz = header->snapshotSize;
    sv_allocbuffers(true);
    uint8_t *p = svsnapshot;
    const int32_t r = doloadplayer2(handle, &p);
    if (r)
    {
        osdWriteFormatted("sv_loadsnapshot: doloadplayer2() returned %d.\n", r);
        sv_freebuffers();
        return 5;
    }
    // doloadplayer2 moves p along as it fills the snapshot. Stopping short of the end or past it
    // means that the file and the tables disagree, so the buffers are given up.
    if (p != svsnapshot + svsnapsiz)
    {
        osdWriteFormatted("sv_loadsnapshot: internal error: p-(snapshot end)=%d!\n",
                          (int32_t)(p - (svsnapshot + svsnapsiz)));
        sv_freebuffers();
        return 6;
    }
    // The start snapshot keeps the state as it came from the file, while svsnapshot is free to
    // change later.
    memcpy(svstartsnapshot, svsnapshot, (size_t)svsnapsiz);
    G_RestoreAfterLoad(false);
    return 0;
}

// ---- saving ----

void G_RestoreClocksAfterSave(void)
{
    // The time spent on writing doesn't count for the game. The whole tics go into the upper 32
    // bits of the fixed value and the fraction is dropped, so 100 tics become 100 << 32.
    for (int i = 0; i < 4; i++)
    {
        kClocks[i]->ticks = sg.recorded[i].ticks;
        kClocks[i]->fixed = (int64_t)sg.recorded[i].ticks << 32;
    }
}

int32_t G_SavePlayer(SaveEntry *entry, uint8_t automatic)
{
    // The clocks are recorded before the first wait, so that neither the waiting nor the writing
    // shows in them afterwards. An entry with a file name overwrites that save; an empty name asks
    // for the next free number and receives the name chosen.
    for (int i = 0; i < 4; i++)
        sg.recorded[i] = *kClocks[i];
    Net_WaitForPlayers();
    g_ticsEnabled = 0;
    // Clearing errno keeps an older error out of the messages below. If it is still 0 when a write
    // fails, EIO is reported instead.
    errno = 0;

    int32_t result = -1;
    char path[512] = "", part[520] = "";
    FILE *file = nullptr;
    bool named = entry->fileName[0] != 0;
    if (named)
    {
        if (!savePath(path, sizeof(path), entry->fileName))
            osdWriteFormatted("G_SavePlayer: file name \"%s\" too long\n", entry->fileName);
        else
        {
            // A named save is written beside its old file and replaces it only once complete.
            snprintf(part, sizeof(part), "%s.part", path);
            file = createExclusive(part);
            if (!file)
                osdWriteFormatted("G_SavePlayer: failed opening \"%s\" for writing: %s\n", part, strerror(errno));
        }
    }
    else if (!savePath(path, sizeof(path), "save0000.qsv"))
        osdWriteFormatted("G_SavePlayer: could not form automatic save path\n");
    else
    {
        // The last 8 characters are "0000.qsv", so this points at the first digit and digits - 4
        // at "save". With the digits set to 0007 the entry's name becomes "save0007.qsv", 12
        // characters.
        char *digits = path + strlen(path) - 8;
        file = fileOpenNumbered(&g_saveList.nextAutoNumber, path, digits);
        if (!file)
            osdWriteFormatted("G_SavePlayer: failed opening \"%s\" for writing: %s\n", path, strerror(errno));
        else
        {
            // The counter moves on only after a successful open, so that the next automatic save
            // doesn't begin with the number just used.
            g_saveList.nextAutoNumber++;
            snprintf(entry->fileName, sizeof(entry->fileName), "%.12s", digits - 4);
        }
    }

    if (file)
    {
        // The flag is brought up to date before the state is written. It is 1 only for level 7 of
        // episode 0 with a boot map name set.
        g_levelState.userMapFlag = (g_bootMapName[0] && g_settings.level == 7 && g_settings.episode == 0) ? 1 : 0;
        sv_saveandmakesnapshot(file, entry->name, 0, 0, 0, 0, automatic);
        const char *written = named ? part : path;
        // finishFile closes the file whatever it returns, so removing or renaming it below works
        // on a closed file. The old save stays in place until the rename.
        if (!finishFile(file))
        {
            osdWriteFormatted("G_SavePlayer: failed writing \"%s\": %s\n", written, strerror(errno ? errno : EIO));
            removePartial(written);
        }
        else if (named && rename(part, path) != 0)
        {
            osdWriteFormatted("G_SavePlayer: failed replacing \"%s\": %s\n", path, strerror(errno));
            removePartial(part);
        }
        else
        {
            result = 0;
            if (!networkGame() && g_numPlayers <= 1)
                showQuoteText(kQuoteSaved, "Game Saved");
        }
        // The entry got its name when the numbered file was opened. After a failure that file is
        // removed, so the name is cleared and the next try picks a number again.
        if (result != 0 && !named)
            entry->fileName[0] = 0;
    }

    g_ticsEnabled = 1;
    Net_WaitForPlayers();
    // The clocks are put back after the last wait, or the wait would count as game time. The third
    // clock then takes the restored first one rather than its own recorded value.
    G_RestoreClocksAfterSave();
    copyFirstClockToThird();
    return result;
}

int32_t G_SaveEntryUnlessMultiplayer(SaveEntry *entry, uint8_t automatic)
{
    // The settings are written first, even when the save is then refused because of a network
    // game.
    Config_Save(2);
    if (networkGame())
    {
        showQuoteText(kQuoteSaved, "Multiplayer Saving Not Yet Supported");
        return -1;
    }
    return G_SavePlayer(entry, automatic);
}

int32_t G_SaveUnlessMultiplayer(int32_t entry, int32_t flag)
{
    SaveEntry fresh = {};
    // An index outside the menu, such as -1, uses an empty entry, whose missing file name makes
    // G_SavePlayer choose an automatic number. The entry is copied to g_lastUserSave only after
    // success, when it holds the final name.
    SaveEntry *e = entry >= 0 && entry < g_saveList.menuCount ? &g_saveList.menu[entry] : &fresh;
    const int32_t r = G_SaveEntryUnlessMultiplayer(e, (uint8_t)flag);
    if (r == 0)
        g_lastUserSave = *e;
    return r;
}

const char *G_SaveEntryName(int32_t entry)
{
    // The pointer leads into the menu list and is good only until the list is rebuilt. An index
    // out of range gives the name of the last save instead.
    if (entry >= 0 && entry < g_saveList.menuCount)
        return g_saveList.menu[entry].name;
    return g_lastUserSave.name;
}

// ---- loading ----

int32_t G_RestoreSavedGame(const SaveEntry *entry)
{
    // Returns 0 when the game was loaded, -1 when the file can't be opened and 1 when it was
    // refused or failed. In the last case the state kept below is put back if it had been touched.
    GroupHandle h = groupFileOpenModDirFirst(entry->fileName, 0);
    if (h < 0)
        return -1;
    g_ticsEnabled = 0;
    SaveHeader header;
    const int32_t check = sv_checkheader(h, 0, &header);
    char mapName[256];
    // Result 1, a different script or byte version, doesn't stop the load here; the player blocks
    // then have to read without an error.
    const bool headerOk = (check == 0 || check == 1) && header.numPlayers == g_numPlayers;
    // What the file says of the level is checked before anything changes.
    const bool fieldsOk = headerOk && safeMapName(header.mapName, mapName) && header.episode < MAXVOLUMES &&
                          header.level < MAXLEVELS && header.skill < MAXSKILLS;
    if (!fieldsOk)
    {
        if (!headerOk && (check == -4 || check == -3 || check == 1))
            showQuote(kQuoteBadSave);
        else if (!headerOk && header.numPlayers != g_numPlayers)
            showQuote(kQuotePlayerCount);
        else if (headerOk)
            showQuote(kQuoteBadSave);
        groupFileClose(h);
        copyFirstClockToThird();
        g_ticsEnabled = 1;
        return 1;
    }

    Net_WaitForPlayers();
    if (MV_StopAllVoices() != 0)
        g_soundError = 2;

    // The running game is kept until the save has read and checked whole.
    const int32_t imageSize = sv_imagesize();
    uint8_t *kept = (uint8_t *)memoryAlloc((size_t)imageSize);
    sv_captureimage(kept);
    // The boot map name and the settings are overwritten before the snapshot is read, so they get
    // copies of their own beside the image.
    char keptBootMap[sizeof(g_bootMapName)];
    memcpy(keptBootMap, g_bootMapName, sizeof(keptBootMap));
    const GameSettings keptSettings = g_settings;

    g_settings.menuEpisode = header.episode;
    g_settings.menuLevel = header.level;
    g_settings.menuSkill = header.skill;
    // The header names the level's own map for a level of the table; only another name is a user map.
    const int32_t slot = header.episode * MAXLEVELS + header.level;
    // The episode and level were checked against their limits, which keeps the slot inside the
    // table. A slot may have no map name, and the tests below allow for null.
    const char *levelMap = g_levels[slot].fileName;
    if (levelMap && !strcasecmp(levelMap, mapName))
        g_bootMapName[0] = 0;
    else
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", mapName);
    // A user map comes first, then the table's own map. With neither, the string is empty and no
    // map art or map hack is loaded.
    const char *current = g_bootMapName[0] ? g_bootMapName : levelMap ? levelMap : "";
    if (current[0])
    {
        tileLoadMapArt(current);
        char hack[256];
        mhkLoadForMap(hack, sizeof(hack), current);
    }

    // The override is set only around the read and cleared before the result is looked at, so a
    // failed load doesn't leave it on.
    svLocalAimOverride = 1;
    const int32_t r = sv_loadsnapshot(h, 0, &header);
    svLocalAimOverride = 0;
    groupFileClose(h);
    if (r != 0)
    {
        osdWriteFormatted("Loading save game file \"%s\" failed (code %d); the game goes on.\n", entry->fileName, r);
        // The image goes back first, then the boot map name and settings from their own copies.
        // The tics are enabled again only once the old state is complete.
        sv_restoreimage(kept);
        free(kept);
        memcpy(g_bootMapName, keptBootMap, sizeof(g_bootMapName));
        g_settings = keptSettings;
        showQuote(kQuoteBadSave);
        copyFirstClockToThird();
        g_ticsEnabled = 1;
        return 1;
    }
    free(kept);
    GameSettings &s = g_settings;
    // The menu's choices take the values now in force, so that the menu agrees with the loaded
    // game.
    s.menuLevel = s.level;
    s.menuEpisode = s.episode;
    s.menuSkill = s.skill;
    s.menuRespawnMonsters = s.respawnMonsters;
    s.menuRespawnItems = s.respawnItems;
    s.menuRespawnInventory = s.respawnInventory;
    s.menuMonstersOff = s.monstersOff;
    s.menuGameType = s.gameType;
    s.menuMarkers = s.markers;
    return 0;
}

int32_t G_LoadUnlessMultiplayer(const SaveEntry *entry)
{
    if (networkGame())
    {
        showQuoteText(kQuoteSaved, "Multiplayer Loading Not Yet Supported");
        // 127 sets the refusal in a network game apart from the -1 and 1 of a load that was tried.
        return 127;
    }
    const int32_t r = G_RestoreSavedGame(entry);
    if (r == 0)
        if (PlayerState *ps = localPlayer())
            ps->modeFlags = PLAYERMODE_GAME;
    return r;
}

int32_t G_LoadSaveHeaderNew(const char *fileName, SaveHeader *header)
{
    GroupHandle h = groupFileOpenModDirFirst(fileName, 0);
    if (h < 0)
        return -1;
    int32_t offset = 0;
    // Only negative results are refused, so a save from another script still shows its picture.
    // The offset has to be read even though just its being 0 matters, because the picture starts
    // right behind it.
    if (sv_checkheader(h, 0, header) < 0 || readInt32(h, &offset))
    {
        groupFileClose(h);
        return 1;
    }
    tileLocks[SAVE_PREVIEW_TILE] = 255;
    // The tile's memory is allocated only when it has none, so going through the list of saves
    // reuses one block.
    if (!tilePixels[SAVE_PREVIEW_TILE])
        allocateBlock((void **)&tilePixels[SAVE_PREVIEW_TILE], SAVE_PICTURE_COLUMNS * SAVE_PICTURE_ROWS,
                      &tileLocks[SAVE_PREVIEW_TILE]);
    tileSizes[SAVE_PREVIEW_TILE].x = SAVE_PICTURE_COLUMNS;
    tileSizes[SAVE_PREVIEW_TILE].y = SAVE_PICTURE_ROWS;
    // Without a picture the tile is cleared, or the preview of the save looked at before would
    // remain on show.
    if (offset == 0)
        memset(tilePixels[SAVE_PREVIEW_TILE], 0, SAVE_PICTURE_COLUMNS * SAVE_PICTURE_ROWS);
    else if (fileReadCompressed(tilePixels[SAVE_PREVIEW_TILE], SAVE_PICTURE_ROWS, SAVE_PICTURE_COLUMNS, h) !=
             SAVE_PICTURE_COLUMNS)
    {
        osdWriteFormatted("G_LoadSaveHeaderNew(): failed reading screenshot in \"%s\"\n", fileName);
        groupFileClose(h);
        return 1;
    }
    groupFileClose(h);
    return 0;
}

// ---- the save list ----

namespace
{

void freeLists(void)
{
    free(g_saveList.entries);
    free(g_saveList.menu);
    // The pointers are cleared so that a further call only frees null, which does nothing, and the
    // counts so that no index passes as valid.
    g_saveList.entries = g_saveList.menu = nullptr;
    g_saveList.count = g_saveList.menuCount = 0;
}

bool isDigits(const char *p, int n)
{
    for (int i = 0; i < n; i++)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// A regular file of the save directory by that name (a listed name may come from an archive or a group file).
bool regularSaveFile(const char *name)
{
    char path[512];
    struct stat st;
    // lstat looks at the name itself and doesn't follow a symbolic link, so a link to a regular
    // file doesn't count as one.
    return savePath(path, sizeof(path), name) && lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void G_CollectSaveList(void)
{
    FileListEntry *files = fileListMatching("/", "*.qsv", 1);
    int32_t n = 0;
    for (FileListEntry *f = files; f; f = f->next)
        n++;
    // The counts are kept in 16 bits, so the list stops at 65535 files rather than wrapping.
    if (n > 65535)
        n = 65535;
    freeLists();
    // At least one entry is requested so that an empty directory doesn't lead to an allocation of
    // size zero. The entries start zeroed, which leaves a name empty until a title is read.
    g_saveList.entries = (SaveEntry *)memoryCalloc((size_t)(n ? n : 1), sizeof(SaveEntry));
    int32_t count = 0;
    for (FileListEntry *f = files; f && count < n; f = f->next)
    {
        GroupHandle h = groupFileOpenModDirFirst(f->name, 0);
        // A file that can't be opened takes no slot, because the count moves on only at the end of
        // the pass.
        if (h < 0)
            continue;
        SaveEntry &e = g_saveList.entries[count];
        SaveHeader header;
        const int32_t r = sv_checkheader(h, 0, &header);
        // Result 1 makes a save obsolete but still usable, so it stays in the menu. A negative
        // result sets both marks.
        e.obsolete = r != 0;
        e.unusable = r < 0;
        e.automatic = (header.pointerSize & 0x80) ? 1 : 0;
        snprintf(e.fileName, sizeof(e.fileName), "%s", f->name);
        e.onDisk =
            f->source != FILELIST_SOURCE_GROUP && f->source != FILELIST_SOURCE_ARCHIVE && regularSaveFile(f->name);
        if (r >= 0)
        {
            if (header.title[0])
            {
                // At most 31 characters: the title in the file may lack its terminator.
                memcpy(e.name, header.title, SAVE_NAME_SIZE - 1);
                e.name[SAVE_NAME_SIZE - 1] = 0;
            }
            else
                e.unusable = 1;
        }
        // The mark for an automatic save comes from the header and means nothing once the header
        // has failed its check.
        if (r < 0)
            e.automatic = 0;
        count++;
        groupFileClose(h);
    }
    fileListFreeEntries(files);
    g_saveList.count = (uint16_t)count;
    g_saveList.menu = (SaveEntry *)memoryCalloc((size_t)(count ? count : 1), sizeof(SaveEntry));
    int32_t m = 0;
    // The menu holds copies of the usable entries in reverse order: entries A, B and C with B
    // unusable give C, A.
    for (int32_t i = count - 1; i >= 0; i--)
        if (!g_saveList.entries[i].unusable)
            g_saveList.menu[m++] = g_saveList.entries[i];
    g_saveList.menuCount = (uint16_t)m;
    // The search for the next automatic number goes from the end and stops at the first matching
    // name, so it relies on the highest number standing last in the file list. A name ending in
    // "save0041.qsv" gives 42, and the counter is only ever raised here.
    for (int32_t i = count - 1; i >= 0; i--)
    {
        const char *name = g_saveList.entries[i].fileName;
        const size_t len = strlen(name);
        if (len < 12)
            continue;
        const char *tail = name + len - 12;
        if (!strncmp(tail, "save", 4) && isDigits(tail + 4, 4))
        {
            const int32_t number = atoi(std::string(tail + 4, 4).c_str()) + 1;
            if (number > g_saveList.nextAutoNumber)
                g_saveList.nextAutoNumber = (uint16_t)number;
            break;
        }
    }
}

void G_RefreshSaveList(void)
{
    G_CollectSaveList();
    // G_PruneAutoSaves rebuilds the list through G_CollectSaveList and not through this routine,
    // which would call it again without end.
    if (g_settings.cl_autosavedeletion)
        G_PruneAutoSaves();
}

int32_t G_NumObsoleteSaves(void)
{
    G_RefreshSaveList();
    int32_t n = 0;
    for (int32_t i = 0; i < g_saveList.count; i++)
        n += g_saveList.entries[i].obsolete || g_saveList.entries[i].unusable;
    return n;
}

void G_PurgeObsoleteSaves(void)
{
    // The list is refreshed first so that the marks fit the files now present. The entries of
    // removed files stay in the list until the next refresh.
    G_RefreshSaveList();
    for (int32_t i = 0; i < g_saveList.count; i++)
        if (g_saveList.entries[i].obsolete || g_saveList.entries[i].unusable)
            G_RemoveSaveFile(&g_saveList.entries[i]);
}

void G_PruneAutoSaves(void)
{
    if (!g_saveList.menuCount)
        return;
    // The number to keep is held between 1 and 100: a setting of 0 keeps one automatic save and
    // 250 keeps a hundred.
    const int32_t keep = g_settings.cl_maxautosaves < 1     ? 1
                         : g_settings.cl_maxautosaves > 100 ? 100
                                                            : g_settings.cl_maxautosaves;
    int32_t seen = 0;
    bool deleted = false;
    for (int32_t i = 0; i < g_saveList.menuCount; i++)
    {
        const SaveEntry &e = g_saveList.menu[i];
        if (!e.automatic)
            continue;
        // Automatic saves are counted in menu order and the first ones stay: with keep at 3 and
        // five of them, the fourth and fifth go. Other saves aren't counted.
        if (++seen > keep)
        {
            G_RemoveSaveFile(&e);
            deleted = true;
        }
    }
    // The list is rebuilt only after the loop, since rebuilding frees the entries that the loop is
    // still reading.
    if (deleted)
        G_CollectSaveList();
}

void G_RemoveSaveFile(const SaveEntry *entry)
{
    // With an empty name the path would be that of the directory itself.
    if (!entry->fileName[0])
        return;
    char path[512];
    if (!savePath(path, sizeof(path), entry->fileName))
    {
        osdWriteFormatted("G_SavePlayer: file name \"%s\" too long\n", entry->fileName);
        return;
    }
    // Only what the scan found as a regular file of the save directory is ever deleted.
    if (!entry->onDisk || !regularSaveFile(entry->fileName))
        return;
    unlink(path);
}

// ---- after a load ----

void Interp_RebuildAfterLoad(void)
{
    InterpolationList &l = InterpList;
    // The list holds pointers to heights and wall positions, so it starts empty and is filled
    // again from the loaded sprites and animations.
    l.count = 0;
    // The step limit ends the walk even when the links of a loaded list form a loop.
    for (int32_t i = spriteLists.statusHead[3], steps = 0; i >= 0 && steps < MAX_SPRITES;
         i = spriteLists.statusNext[i], steps++)
    {
        const Sprite &s = spriteArray[i];
        if (s.sectnum < 0 || s.sectnum >= sectorCount)
            continue;
        Sector &sec = sectorArray[s.sectnum];
        // The effect sprite's lotag tells what moves in its sector: the ceiling for 32, the floor
        // for 31, both for 17 and 25, and the walls for the group below. Other values add nothing.
        switch (s.lotag)
        {
        case 32:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.ceilingz);
            break;
        case 17:
        case 25:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.floorz);
            Interp_Add(&sec.ceilingz);
            break;
        case 31:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.floorz);
            break;
        case 0:
        case 5:
        case 6:
        case 11:
        case 14:
        case 15:
        case 16:
        case 26:
        case 30:
            Interp_SetSectorWalls(s.sectnum, 1);
            break;
        default:
            break;
        }
    }
    // Old and current values start out equal, so the first frame after the load doesn't blend from
    // a position of the game before.
    for (int32_t k = l.count - 1; k >= 0; k--)
        l.oldValues[k] = *l.values[k];
    // An animation stores a reference that has to be resolved to an address first. One that
    // resolves to null is left out.
    for (int32_t k = g_animations.count - 1; k >= 0; k--)
        if (int32_t *value = Sector_AnimationValue(g_animations.value[k]))
            Interp_Add(value);
}

namespace
{

// With the parental lock on, the pin-ups of a save made without it are hidden as the level's set-up hides them:
// the first picture becomes a blank screen, the other two a broken one.
void hideLockedPictures(void)
{
    if (!g_settings.parentalLock)
        return;
    // Both limits apply because the count may come from a save, and a count above the table's size
    // would read past it.
    for (int32_t i = 0; i < g_animatedWallCount && i < MAX_ANIMATED_WALLS; i++)
    {
        const int32_t w = g_animatedWalls[i].wall;
        if (w < 0 || w >= wallCount)
            continue;
        Wall &wall = wallArray[w];
        // A picture number outside the tile range gets id 0 instead of being used as an index.
        const int32_t id = wall.picnum >= 0 && wall.picnum < MAX_TILES ? TileIdMap[wall.picnum] : 0;
        if (id == TILEID_FEMPIC1)
            wallTrackedSet(wall.picnum, BLANKSCREEN);
        else if (id == TILEID_FEMPIC2 || id == TILEID_FEMPIC3)
            wallTrackedSet(wall.picnum, SCREENBREAK6);
    }
}

} // namespace

void G_RestoreAfterLoad(bool afterSavegame)
{
    // Called with true after a savegame and with false after a demo's snapshot, which needs only
    // the palette, the interpolations and the clocks renewed.
    PlayerState *ps = localPlayer();
    g_viewPlayer = g_myPlayer;
    if (afterSavegame)
    {
        Game_PrecacheIfNotPlayback();
        if (ps)
            ps->modeFlags = PLAYERMODE_GAME;
        g_settings.demoMode = 0;
        if (ps)
            Player_UpdateViewPalette(ps);
        g_restorePalette = -1;
        // Ambient sound emitters start their sound again when the sound effects are on.
        for (int32_t i = spriteLists.statusHead[11], steps = 0; i >= 0 && steps < MAX_SPRITES;
             i = spriteLists.statusNext[i], steps++)
            if (spriteArray[i].picnum == MUSICANDSFX)
            {
                // Both words are set for each emitter, so the state saved with it doesn't decide
                // whether it sounds; the present sound setting does.
                g_actor[i].scriptWord[0] = 0;
                g_actor[i].scriptWord[1] = g_settings.snd_enabled;
            }
        Screen_UpdateViewWindow();
        MV_SetEchoLevel(0);
        hideLockedPictures();
        Interp_RebuildAfterLoad();
        g_moveThingsCount = 0;
    }
    else
    {
        if (ps)
            Player_UpdateViewPalette(ps);
        g_restorePalette = -1;
        Interp_RebuildAfterLoad();
    }
    if (afterSavegame)
    {
        // G_RestoreSavedGame turned the tics off and on success relies on this line to turn them
        // on again.
        g_ticsEnabled = 1;
        Game_ClearLevelState();
        Net_WaitForPlayers();
    }
    // The clocks are reset after the wait, so that the time spent loading isn't made up for in
    // game tics.
    Game_ResetClocks(1);
    if (Game_IsHt())
        Sector_SetupSkyRecords();
}

// ---- hooks ----

namespace
{

int32_t saveFromKeys(SaveEntry *entry)
{
    // The 0 marks a save from the keys as not automatic, so pruning leaves it alone.
    return G_SaveEntryUnlessMultiplayer(entry, 0);
}

int32_t loadFromKeys(const SaveEntry *entry)
{
    return G_LoadUnlessMultiplayer(entry);
}

int cmdPurgeSaves(const OsdArgs *)
{
    G_PurgeObsoleteSaves();
    return 0;
}

} // namespace

void G_InstallSaveHooks(void)
{
    // The function keys reach saving and loading only through these two pointers, so they have no
    // effect on saves until this has run.
    g_functionKeyHooks.saveGame = saveFromKeys;
    g_functionKeyHooks.loadGame = loadFromKeys;
    osdAddCommand("purgesaves", "purgesaves: deletes obsolete and unreadable save files", cmdPurgeSaves);
}
