// Map files: the reader checks a whole file before it replaces the world; the writer reports every failure.
#include "mapfile.h"

#include "baselayer.h"
#include "cache1d.h"
#include "changecount.h"
#include "hooks.h"
#include "osd.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tiles.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// Loads map files into the world arrays and writes the world back out. A load first stages
// pointers into the file's bytes and checks version, counts, lengths and indices without touching
// the world; only then are the records copied, the sprites validated, the stacked groups rebuilt
// and the sprites linked. That order matters, since validation needs the new sectors and linking
// needs valid sector and status numbers. Saving merges the stacked groups and links into copies of
// the records and picks the version from what the world holds. The globals below carry the map's
// version, digest and marks to the rest of the engine.
int32_t mapVersion = 7;
uint8_t mapMd4[16];
int32_t clipMapLoading = 0;
uint8_t automapSectorSeen[MAX_SECTORS / 8];
int32_t rotatespriteUniqueId = 0;

namespace
{

// 4 + 3 * 4 + 3 * 2 = 22, which puts the sector count at offset 20 and the first sector record
// right behind it.
constexpr int32_t kHeaderSize = 22; // version, start x, y, z, angle, sector, sector count

struct Limits
{
    int32_t sectors, walls, sprites;
};

// Versions 8 and 9 may fill the engine's maxima, while version 7 has its own fixed limits. The
// reader compares the counts with these before it copies records into the world arrays.
Limits limitsOf(int32_t version)
{
    if (version == 7)
        return {1024, 8192, 4096};
    return {MAX_SECTORS, MAX_WALLS, MAX_SPRITES};
}

// The console's error prefix ("^10^S0" once the game sets it) leads every map error.
const char *errorPrefix(void)
{
    const char *p = osdErrorPrefix();
    return p ? p : "";
}

// ---- the checks of a staged map ----

struct Staged
{
    int32_t version;
    const uint8_t *header;
    int32_t sectors, walls, sprites;
    // Borrowed pointers into the caller's buffer, which has to stay alive and unchanged until the
    // records have been copied.
    const uint8_t *sectorBytes, *wallBytes, *spriteBytes;
};

// Copies the record out because the blocks start at whatever offset the file gives them, which
// need not suit the struct's alignment. The struct's size is also the stride in the file.
Sector stagedSector(const Staged &m, int32_t i)
{
    Sector s;
    memcpy(&s, m.sectorBytes + (size_t)i * sizeof(Sector), sizeof(Sector));
    return s;
}

Wall stagedWall(const Staged &m, int32_t i)
{
    Wall w;
    memcpy(&w, m.wallBytes + (size_t)i * sizeof(Wall), sizeof(Wall));
    return w;
}

// The indices the rest of the engine follows without checking: 0 when all are in range, else -1 after
// printing what is wrong.
int checkIndices(const Staged &m, const char *name)
{
    // Doubles as the error flag: the loops stop once it holds text, so the message names the first
    // problem found.
    char why[160] = "";
    for (int32_t i = 0; i < m.sectors && !*why; i++)
    {
        Sector s = stagedSector(m, i);
        // A sector needs at least one wall, and its whole run must lie in the wall block:
        // firstwall 10 with wallcount 4 needs at least 14 walls.
        if (s.wallcount < 1 || s.firstwall < 0 || (int32_t)s.firstwall + s.wallcount > m.walls)
            snprintf(why, sizeof(why), "sector %d has walls %d..%d of %d", i, s.firstwall,
                     s.firstwall + s.wallcount - 1, m.walls);
        // Entered only when the range test above passed, since stagedWall itself does not check
        // its index.
        for (int32_t w = s.firstwall; w < s.firstwall + s.wallcount && !*why && m.version == 9; w++)
        {
            // The stacked-sector links that the rebuild will take from lotag and extra.
            Wall wall = stagedWall(m, w);
            // The fields count as links only when both the sector and the wall carry the stacking
            // bits. Otherwise they hold ordinary values, and testing those would refuse good maps.
            bool ceiling = (s.ceilingflags & SECTOR_STACKED) && (wall.cstat & WALL_STACK_CEILING);
            bool floor = (s.floorflags & SECTOR_STACKED) && (wall.cstat & WALL_STACK_FLOOR);
            if ((ceiling && (wall.lotag < -1 || wall.lotag >= m.walls)) ||
                (floor && (wall.extra < -1 || wall.extra >= m.walls)))
                snprintf(why, sizeof(why), "wall %d has a stacked-sector link outside the walls", w);
        }
    }
    for (int32_t i = 0; i < m.walls && !*why; i++)
    {
        Wall w = stagedWall(m, i);
        // A next point is mandatory, whereas -1 is accepted for the back wall and the back sector.
        if (w.nextpoint < 0 || w.nextpoint >= m.walls)
            snprintf(why, sizeof(why), "wall %d has next point %d of %d", i, w.nextpoint, m.walls);
        else if (w.backwall < -1 || w.backwall >= m.walls)
            snprintf(why, sizeof(why), "wall %d has back wall %d of %d", i, w.backwall, m.walls);
        else if (w.backsector < -1 || w.backsector >= m.sectors)
            snprintf(why, sizeof(why), "wall %d has back sector %d of %d", i, w.backsector, m.sectors);
    }
    if (!*why)
        return 0;
    osdWriteFormatted("%sMap error: \"%s\" is damaged: %s; not loaded.\n", errorPrefix(), name, why);
    return -1;
}

void clearMarks(void)
{
    memset(automapSectorSeen, 0, sizeof(automapSectorSeen));
}

// "name.map" gives "name.cfg"; a name without '.' gets ".cfg" appended. False when it would not fit.
bool scriptNameOf(const char *name, char out[256])
{
    // Cuts at the last dot, so "a.b.map" becomes "a.b.cfg". The longest stem that fits is 251
    // characters: with the extension and the terminator it fills the 256 bytes.
    const char *dot = strrchr(name, '.');
    size_t stem = dot ? (size_t)(dot - name) : strlen(name);
    if (stem + 4 >= 256)
        return false;
    memcpy(out, name, stem);
    memcpy(out + stem, ".cfg", 5);
    return true;
}

} // namespace

void mapReadHeader(const uint8_t *header, WorldPosition *start, int16_t *angle, int16_t *sector)
{
    spriteListsInit();
    clearMarks();
#if THORNVEL_GL
    // Every cached drawing refers to the map that goes now.
    changeCountersClear();
    changeSweepForget();
    if (glRenderer.glpoly_resetSpriteCache)
        glRenderer.glpoly_resetSpriteCache();
#endif
    // Offsets 4 to 19 hold the start. The sector is passed on as stored; mapFixupSprites searches
    // again from the position once the world is in place.
    start->x = (int32_t)readLE32(header + 4);
    start->y = (int32_t)readLE32(header + 8);
    start->z = (int32_t)readLE32(header + 12);
    *angle = (int16_t)(readLE16(header + 16) & 2047);
    *sector = (int16_t)readLE16(header + 18);
}

// The first failing test decides. A bad status or picture number removes the sprite, but a bad
// sector can often be repaired, because the position tells which sector the sprite is in.
void mapValidateSprite(int32_t i)
{
    Sprite &s = spriteArray[i];
    // Unsigned tests: negative values are illegal too.
    if ((uint16_t)s.statnum >= (uint16_t)MAX_STATUS)
    {
        osdWriteFormatted("%sMap error: sprite #%d (%d,%d) with illegal statnum (%d) REMOVED.\n", errorPrefix(), i, s.x,
                          s.y, s.statnum);
        spriteClearRecord(i);
    }
    else if ((uint16_t)s.picnum >= (uint16_t)MAX_TILES)
    {
        osdWriteFormatted("%sMap error: sprite #%d (%d,%d) with illegal picnum (%d) REMOVED.\n", errorPrefix(), i, s.x,
                          s.y, s.picnum);
        spriteClearRecord(i);
    }
    else if ((uint16_t)s.sectnum >= (uint16_t)sectorCount)
    {
        // The old sector and position are kept for the message, because the record is changed
        // before it is printed.
        int16_t old = s.sectnum;
        int16_t found = -1;
        sectorFindForPoint(s.x, s.y, &found);
        int32_t x = s.x, y = s.y;
        if (found < 0)
            spriteClearRecord(i);
        else
            spriteTrackedSet(s.sectnum, found);
        if (found < 0)
            osdWriteFormatted("%sMap error: sprite #%d (%d,%d) with illegal sector (%d) REMOVED.\n", errorPrefix(), i,
                              x, y, old);
        else
            osdWriteFormatted("%sMap error: sprite #%d (%d,%d) with illegal sector (%d) changed to sector %d.\n",
                              errorPrefix(), i, x, y, old, found);
    }
}

int mapFixupSprites(const WorldPosition *start, int16_t *sector, int32_t count)
{
    int freeInFile = 0;
    for (int32_t i = 0; i < count; i++)
    {
        Sprite &s = spriteArray[i];
        // A sprite with all the alignment bits set is changed to have none of them.
        if ((s.cstat & SPRITE_ALIGN_MASK) == SPRITE_ALIGN_MASK)
            spriteTrackedSet(s.cstat, s.cstat & ~SPRITE_ALIGN_MASK);
        if (s.statnum == SPRITE_FREE)
        {
            // Inserted like the others so that every sprite keeps its index, freed below.
            spriteTrackedSet(s.sectnum, 0);
            spriteTrackedSet(s.statnum, 0);
            spriteInsert(0, 0);
            // Marks the record for the second pass, although it is linked under status 0 for now.
            spriteTrackedSet(s.statnum, SPRITE_FREE);
            freeInFile++;
        }
        else
            spriteInsert(s.sectnum, s.statnum);
    }
    // Deleting waits until the last insertion, so that a freed index cannot be handed to a later
    // sprite of the file.
    if (freeInFile)
        for (int32_t i = 0; i < count; i++)
            if (spriteArray[i].statnum == SPRITE_FREE)
            {
                // Puts back the status the sprite was linked under, so that the record agrees with
                // its list when it is deleted.
                spriteTrackedSet(spriteArray[i].statnum, 0);
                spriteDelete(i);
            }
    sectorFindForPoint(start->x, start->y, sector);
    // While clip maps load, the sprite extensions and wall blending already set up are left alone.
    if (!clipMapLoading)
    {
        memset(spriteExtArray, 0, sizeof(SpriteExt) * MAX_SPRITES);
        memset(wallBlend, 0, MAX_WALLS);
    }
    rotatespriteUniqueId = 0;
    return freeInFile;
}

// The first half only reads the data and can refuse it; the second half, from mapReadHeader on,
// changes the world and has no failure exit. A new check that can refuse a map belongs in the
// first half.
int mapLoadFromMemory(const uint8_t *data, int32_t length, const char *name, uint8_t flags, WorldPosition *start,
                      int16_t *angle, int16_t *sector)
{
    if (length < 4)
        return MAP_ERROR_VERSION;
    Staged m = {};
    m.version = (int32_t)readLE32(data);
    if (m.version < 7 || m.version > 9)
        return MAP_ERROR_VERSION;
    Limits limit = limitsOf(m.version);

    // Counts and record blocks; a short block refuses the map before anything changed.
    int64_t pos = kHeaderSize;
    // Reports which block is cut off. The version and limit errors return their code without a
    // message.
    auto shortFile = [&](const char *what)
    {
        osdWriteFormatted("%sMap error: \"%s\" is damaged: the %s end early; not loaded.\n", errorPrefix(), name, what);
        return MAP_ERROR_DAMAGED;
    };
    if (length < kHeaderSize)
        return shortFile("header and sector count");
    m.header = data;
    m.sectors = readLE16(data + 20); // as unsigned: a negative count is over the limit
    if (m.sectors > limit.sectors)
        return MAP_ERROR_LIMITS;
    // The extra 2 bytes cover the wall count that follows, so it can be read without another test.
    // With no sectors the file must hold at least 22 + 0 + 2 = 24 bytes.
    if (pos + (int64_t)m.sectors * (int64_t)sizeof(Sector) + 2 > length)
        return shortFile("sectors");
    m.sectorBytes = data + pos;
    pos += (int64_t)m.sectors * (int64_t)sizeof(Sector);
    m.walls = readLE16(data + pos);
    pos += 2;
    if (m.walls > limit.walls)
        return MAP_ERROR_LIMITS;
    if (pos + (int64_t)m.walls * (int64_t)sizeof(Wall) + 2 > length)
        return shortFile("walls");
    m.wallBytes = data + pos;
    pos += (int64_t)m.walls * (int64_t)sizeof(Wall);
    m.sprites = readLE16(data + pos);
    pos += 2;
    if (m.sprites > limit.sprites)
        return MAP_ERROR_LIMITS;
    // Nothing has to follow the sprites, hence no extra 2. Surplus bytes are accepted, but they do
    // enter the digest.
    if (pos + (int64_t)m.sprites * (int64_t)sizeof(Sprite) > length)
        return shortFile("sprites");
    m.spriteBytes = data + pos;
    if (checkIndices(m, name))
        return MAP_ERROR_DAMAGED;

    // From here the map replaces the world.
    mapReadHeader(data, start, angle, sector);
    memcpy(sectorArray, m.sectorBytes, (size_t)m.sectors * sizeof(Sector));
    memcpy(wallArray, m.wallBytes, (size_t)m.walls * sizeof(Wall));
    memcpy(spriteArray, m.spriteBytes, (size_t)m.sprites * sizeof(Sprite));
    // Set before the sprites are validated, because mapValidateSprite tests their sectors against
    // this count.
    sectorCount = (int16_t)m.sectors;
    wallCount = (int16_t)m.walls;
    mapVersion = m.version;
    md4Digest(data, (size_t)length, mapMd4);

    for (int32_t i = m.sprites - 1; i >= 0; i--)
        mapValidateSprite(i);
    // Only version 9 stores stacked-sector links in its records; for the others the argument is 1.
    stackRebuildGroups(m.version == 9 ? 0 : 1);

    if (!(flags & MAP_LOAD_NO_EXTRAS))
    {
        char script[256];
        // A missing script is no error.
        if (scriptNameOf(name, script))
            osdRunScriptFile(script);
        videoApplyVsyncSetting();
        tileLoadMapArt(name);
    }
    return mapFixupSprites(start, sector, m.sprites);
}

int mapLoadFile(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector)
{
    GroupHandle handle = groupFileOpen(name, flags & 3);
    if (handle < 0)
    {
        mapVersion = 7;
        return MAP_ERROR_OPEN;
    }
    // The whole file is read once: its digest is the map's identity and the checks need every record.
    std::vector<uint8_t> bytes;
    // Only a hint for the reservation. The loop reads until nothing more comes, so a missing
    // length costs no more than reallocation.
    int32_t expected = groupFileLength(handle);
    if (expected > 0)
        bytes.reserve((size_t)expected);
    uint8_t chunk[65536];
    for (;;)
    {
        int32_t got = kread(handle, chunk, (int32_t)sizeof(chunk));
        // A read error ends the loop like the end of the file; whatever was read still goes
        // through the checks.
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Larger than any map: the limits are checked on what was read.
        if (bytes.size() > (size_t)64 << 20)
            break;
    }
    // The size limit in the loop also keeps the byte count within the int32_t passed on below. An
    // empty file arrives as length 0 and is refused before its data pointer is read.
    groupFileClose(handle);
    return mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), name, flags, start, angle, sector);
}

int mapLoad(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector)
{
#if !THORNVEL_GL
    // The hook is tested here and not in mapLoadFile, so a hook can call mapLoadFile for the
    // standard loading without coming back to itself.
    if (engineHooks.hookLoadMap)
        return engineHooks.hookLoadMap(name, flags, start, angle, sector);
#endif
    return mapLoadFile(name, flags, start, angle, sector);
}

int mapSave(const char *name, const WorldPosition *start, int16_t angle, int16_t sector)
{
    if (engineHooks.hookSaveMap)
        return engineHooks.hookSaveMap(name, start, angle, sector);

    // Sprites with illegal numbers are reported and moved to status or sector 0, so they are still
    // saved.
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        Sprite &s = spriteArray[i];
        if ((uint16_t)s.statnum > (uint16_t)MAX_STATUS)
        {
            osdWriteFormatted("Map error: sprite #%d(%d,%d) with an illegal statnum(%d)\n", i, s.x, s.y, s.statnum);
            spriteLinkStatus(i, 0);
        }
        if ((uint16_t)s.sectnum > (uint16_t)MAX_SECTORS)
        {
            osdWriteFormatted("Map error: sprite #%d(%d,%d) with an illegal sectnum(%d)\n", i, s.x, s.y, s.sectnum);
            spriteLinkSector(i, 0);
        }
    }
    // Free records are not written, so sprites can be renumbered by a save and load: with only 0
    // and 2 in use, 2 comes back as 1.
    int32_t used = 0;
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        used += spriteArray[i].statnum != SPRITE_FREE;

    // Stacked groups need version 9 whatever the size of the map. Otherwise the version 7 limits
    // decide: 1024 sectors still fit version 7, 1025 need version 8.
    if (stackGroupCount > 0)
        mapVersion = 9;
    else if (sectorCount > 1024 || wallCount > 8192 || spriteCount >= 4097)
        mapVersion = 8;
    else
        mapVersion = 7;

    // The file image: the records with the stacked-sector groups and links merged back in.
    std::vector<uint8_t> out;
    // The image is completed in memory before the file is opened, as opening truncates the old
    // contents. The 4 covers the wall and sprite counts; the sector count is part of the header
    // size.
    out.reserve(kHeaderSize + 4 + (size_t)sectorCount * sizeof(Sector) + (size_t)wallCount * sizeof(Wall) +
                (size_t)used * sizeof(Sprite));
    auto put16 = [&](int32_t v)
    {
        uint8_t b[2];
        writeLE16(b, (uint16_t)v);
        out.insert(out.end(), b, b + 2);
    };
    auto put32 = [&](int32_t v)
    {
        uint8_t b[4];
        writeLE32(b, (uint32_t)v);
        out.insert(out.end(), b, b + 4);
    };
    auto putBytes = [&](const void *p, size_t n) { out.insert(out.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
    put32(mapVersion);
    put32(start->x);
    put32(start->y);
    put32(start->z);
    put16(angle);
    put16(sector);
    put16(sectorCount);
    for (int32_t s = 0; s < sectorCount; s++)
    {
        // Works on a copy, so the group numbers replace the panning only in the file and the live
        // sector keeps its own.
        Sector copy = sectorArray[s];
        int g = stackGetSectorGroup(s, 0);
        if (g >= 0)
            copy.ceilingxpan = (uint8_t)g;
        g = stackGetSectorGroup(s, 1);
        if (g >= 0)
            copy.floorxpan = (uint8_t)g;
        putBytes(&copy, sizeof(copy));
    }
    put16(wallCount);
    for (int32_t w = 0; w < wallCount; w++)
    {
        // Ceiling links go into lotag and floor links into extra, the fields checkIndices tests on
        // loading. A negative link leaves the wall's own value in place.
        Wall copy = wallArray[w];
        int link = stackGetNextWall(w, 0);
        if (link >= 0)
            copy.lotag = (int16_t)link;
        link = stackGetNextWall(w, 1);
        if (link >= 0)
            copy.extra = (int16_t)link;
        putBytes(&copy, sizeof(copy));
    }
    put16(used);
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE)
            putBytes(&spriteArray[i], sizeof(Sprite));

    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
    {
        osdWriteFormatted("Couldn't open \"%s\" for writing: %s\n", name, strerror(errno));
        return MAP_ERROR_OPEN;
    }
    size_t done = 0;
    // Cleared so that a write that returns 0 without setting an error is reported as EIO and not
    // with a stale code.
    errno = 0;
    while (done < out.size())
    {
        // A write may take only part of the data, so the loop continues from what was accepted and
        // repeats a call interrupted by a signal.
        ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    int writeError = done < out.size() ? (errno ? errno : EIO) : 0;
    // Closing can report a delayed write failure. An earlier write error takes precedence, being
    // the first cause.
    if (close(fd) != 0 && !writeError)
        writeError = errno;
    if (writeError)
    {
        osdWriteFormatted("Couldn't write \"%s\": %s\n", name, strerror(writeError));
        return MAP_ERROR_OPEN;
    }
    return 0;
}
