// Every sprite the game creates or removes passes here; each sprite index owns an ActorData record.
#include "actordata.h"

#include "actorscript.h"
#include "changecount.h"
#include "game.h"
#include "grpinfo.h"
#include "mapfile.h"
#include "osd.h"
#include "playerstate.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "gamestate.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

ActorData g_actor[MAX_SPRITES] = {};
uint8_t g_spriteSpecialHit[MAX_SPRITES] = {};

namespace
{

// Saves the map under ACTOR_DUMP_MAP in the current folder. The name is fixed, so the file is created
// exclusively: an existing file or link of that name is left alone. The map is first written into a private
// folder, because the map writer opens its file by name.
void saveDumpMap(const WorldPosition *start, int16_t angle, int16_t sector)
{
    char dir[] = "./.spritedump-XXXXXX";
    if (!mkdtemp(dir))
    {
        osdWriteFormatted("Couldn't save \"%s\": %s\n", ACTOR_DUMP_MAP, strerror(errno));
        return;
    }
    std::string tmp = std::string(dir) + "/" + ACTOR_DUMP_MAP;
    std::vector<uint8_t> bytes;
    bool ok = mapSave(tmp.c_str(), start, angle, sector) == 0;
    if (ok)
    {
        FILE *f = fopen(tmp.c_str(), "rb");
        ok = f != nullptr;
        uint8_t buffer[65536];
        size_t n;
        while (f && (n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        if (f)
            fclose(f);
    }
    unlink(tmp.c_str());
    rmdir(dir);
    if (!ok)
        return;
    int fd = open(ACTOR_DUMP_MAP, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0)
    {
        osdWriteFormatted("Couldn't save \"%s\": %s\n", ACTOR_DUMP_MAP, strerror(errno));
        return;
    }
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += (size_t)w;
    }
    if (close(fd) != 0 || done < bytes.size())
        osdWriteFormatted("Couldn't write \"%s\"\n", ACTOR_DUMP_MAP);
}

// A 16.16 angle to the nearest whole unit, halves away from zero.
int16_t roundedAngle(int32_t angle)
{
    int64_t a = angle;
    return (int16_t)(a >= 0 ? (a + 0x8000) >> 16 : -((-a + 0x8000) >> 16));
}

} // namespace

int Spawn_NewSprite(int16_t sector, int32_t x, int32_t y, int32_t z, int16_t picnum, int8_t shade, uint8_t xrepeat,
                    uint8_t yrepeat, int16_t angle, int16_t xvel, int16_t zvel, int16_t owner, int16_t statnum)
{
    // Callers pass valid values; the script VM and the movers check what scripts and maps give them.
    assert(sector >= 0 && sector < sectorCount);
    assert(picnum >= 0 && picnum < MAX_TILES);
    assert(statnum >= 0 && statnum < MAX_STATUS);

    // GT spawns nothing for a negative owner. The caller is told with -1 (and writes no sprite 0).
    if ((GameFlags & GAMEFLAG_GT) && owner < 0)
        return -1;

    int i = -1;
#if THORNVEL_GL
    // Networked sprites come from the parked ones, so that their indexes agree on every machine.
    if (Net_IsNetworked() && statnum != NET_PARKED_STATUS && Net_IsReplicatedStatnum(statnum))
        i = Net_TakeParkedSprite(sector, statnum);
#endif
    if (i < 0)
        i = spriteInsert(sector, statnum);
    if (i < 0 || i >= MAX_SPRITES)
    {
        Actor_ListAllSprites();
        int ownerPic = owner >= 0 && owner < MAX_SPRITES ? spriteArray[owner].picnum : -1;
        osdWriteFormatted("Failed spawning pic %d spr from pic %d spr %d at x:%d,y:%d,z:%d,sect:%d\n", picnum, ownerPic,
                          owner, x, y, z, sector);
        Game_Exit("Too many sprites spawned.");
    }

    Sprite &s = spriteArray[i];
    // The whole record is written afresh.
    spriteChanged(i);
    s = Sprite{};
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = picnum;
    s.shade = shade;
    s.xsize = xrepeat;
    s.ysize = yrepeat;
    s.sectnum = sector;
    s.statnum = statnum;
    s.ang = angle;
    s.owner = owner;
    s.velx = xvel;
    s.velz = zvel;

    ActorData &a = g_actor[i];
    a = ActorData{};
    a.prevX = x;
    a.prevY = y;
    a.prevZ = z;
    if (owner >= 0 && owner < MAX_SPRITES)
    {
        a.hitTile = spriteArray[owner].picnum;
        a.floorZ = g_actor[owner].floorZ;
        a.ceilingZ = g_actor[owner].ceilingZ;
    }
    a.hitDamage = -1;
    a.stayPutSector = -1;
    a.hitOwner = owner;

    // A new sprite takes the move flags as its hitag whatever it held.
    Spawn_ApplyTileActorDefaults(i, picnum, 1);

    spriteExtArray[i] = SpriteExt{};
    spriteSmoothingArray[i] = SpriteSmoothing{};
    return i;
}

void A_DeleteSprite(int sprite)
{
    assert(sprite >= 0 && sprite < MAX_SPRITES);
    if (sprite < 0 || sprite >= MAX_SPRITES)
        return;
    const Sprite &s = spriteArray[sprite];
    if (s.picnum == MUSICANDSFX && g_actor[sprite].scriptWord[0] == 1)
        S_StopSpriteSound(s.lotag, sprite);
#if THORNVEL_GL
    if (Net_IsReplicatedSprite(sprite))
    {
        Net_ParkSprite(sprite);
        return;
    }
#endif
    // The ActorData keeps its contents; the next creation on this index clears it.
    spriteDelete(sprite);
}

void Actor_ListAllSprites(void)
{
    for (int status = 0; status < MAX_STATUS; status++)
    {
        // The walk is bounded: the dump runs when things have gone wrong.
        int steps = 0;
        for (int i = spriteLists.statusHead[status]; i >= 0 && i < MAX_SPRITES && steps < MAX_SPRITES;
             i = spriteLists.statusNext[i], steps++)
        {
            const Sprite &s = spriteArray[i];
            osdWriteFormatted("Sprite %d (%d,%d,%d) (picnum: %d)\n\n", i, s.x, s.y, s.z, s.picnum);
        }
    }
    WorldPosition start = {0, 0, 0};
    int16_t angle = 0, sector = 0;
    if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
    {
        const PlayerState &ps = *g_playerState[g_myPlayer];
        start = {ps.position[0], ps.position[1], ps.position[2]};
        angle = roundedAngle(ps.angle);
        sector = ps.sector;
    }
    saveDumpMap(&start, angle, sector);
}
