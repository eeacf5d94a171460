// The level set-up scan and the level precache.
#include "levelsetup.h"

#include "concompile.h"

#include "game.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "music.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectors.h"
#include "spritesound.h"

#include "actordata.h"
#include "conscript.h"
#include "gametiles.h"
#include "network.h"
#include "sequences.h"
#include "soundvoices.h"
#include "spawn.h"
#include "view.h"

#include "baselayer.h"
#include "glrenderer.h"
#include "maprecords.h"
#include "mirror.h"
#include "osd.h"
#include "palette.h"
#include "sectorquery.h"
#include "tiles.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Turns a freshly loaded map into running level state, then seats the players and loads the tiles
// the level needs. Game_EnterLevel clears the tile bitmaps and calls Game_ScanLevel, then
// Game_PlacePlayers, then Game_PrecacheTiles (not during demo playback). The scan reads marker
// tiles and tags out of sectors, sprites and walls into fixed-size tables, and most of the markers
// are deleted once read. All stages share the global map arrays and sprite lists. Marked tiles
// collect in tileDrawnBits and g_precacheBits until the precache loads them. Most full tables end
// the game with a message through Game_Exit.
CyclerRecord g_cyclers[MAX_CYCLERS];
int32_t g_cyclerCount = 0;
// The tag records how the wall was recognised: 0 for fans, force fields and the W_TECHWALL1 run,
// -1 for SCREENBREAK6 to SCREENBREAK8, and otherwise the wall's own tile number.
AnimatedWall g_animatedWalls[MAX_ANIMATED_WALLS];
int32_t g_animatedWallCount = 0;
MirrorRecord g_mirrors[MAX_MIRRORS];
int32_t g_mirrorCount = 0;
SpawnPoint g_spawnPoints[MAX_SPAWN_POINTS];
int32_t g_spawnPointCount = 0;
// One bit per tile in two rows: row 0 for tiles marked by walls, floors and ceilings, row 1 for
// sprites and screen art. A tile may be set in both. Row 1 decides the sprite argument when
// textures are preloaded.
uint8_t g_precacheBits[2][30720 / 8];
int32_t g_precacheCount = 0;
int32_t g_ambientEffectCount = 0;
// Indexed by sector number; 0 unless a GTTILE34 marker stood in the sector, whose lotag
// removeGtMarkers stores here.
uint8_t g_sectorLocks[MAX_SECTORS];
int16_t g_cloudySkySectors[MAX_CLOUDY_SKY_SECTORS];
int32_t g_cloudySkyCount = 0;
// Set when a GT level has a ceiling with the GTTILE2577 label. Game_EnterLevel then leaves the
// palette and visibility alone.
int32_t g_levelThunder = 0;
int32_t g_levelNukeButton = 0;

namespace
{
// Static storage, so a message composed here stays valid after the function that wrote it has
// gone.
char scratch[128];

// Compares the tile's label id, not its number, so a test holds wherever the running game places
// that tile.
bool idIs(int32_t tile, int16_t id)
{
    return GameTiles_IdOf(tile) == id;
}

// SCREENBREAK10 to SCREENBREAK19 by their labels: their tile numbers are not one run.
bool isLateScreen(int32_t tile)
{
    for (int16_t id :
         {TILEID_SCREENBREAK10, TILEID_SCREENBREAK11, TILEID_SCREENBREAK12, TILEID_SCREENBREAK13, TILEID_SCREENBREAK14,
          TILEID_SCREENBREAK15, TILEID_SCREENBREAK16, TILEID_SCREENBREAK17, TILEID_SCREENBREAK18, TILEID_SCREENBREAK19})
        if (idIs(tile, id))
            return true;
    return false;
}

// A wall can be entered twice, once for its overlay tile and once for its picture, and both
// records count against the limit.
void addAnimatedWall(int32_t wall, int32_t tag)
{
    if (g_animatedWallCount >= MAX_ANIMATED_WALLS)
    {
        snprintf(scratch, sizeof(scratch), "\nToo many 'anim' walls (%d max).", MAX_ANIMATED_WALLS);
        Game_Exit(scratch);
    }
    g_animatedWalls[g_animatedWallCount].wall = (int16_t)wall;
    g_animatedWalls[g_animatedWallCount].tag = (int16_t)tag;
    g_animatedWallCount++;
}

// Both ends are included, and each tile brings its own animation frames along through
// Game_MarkTilePrecache. Nothing is marked when last is below first.
void markRange(int32_t first, int32_t last, int32_t kind)
{
    for (int32_t t = first; t <= last; t++)
        Game_MarkTilePrecache(t, kind);
}

bool isSwitchTile(int32_t tile)
{
    static const int16_t ids[] = {TILEID_SLOTDOOR,         TILEID_LIGHTSWITCH,        TILEID_SPACEDOORSWITCH,
                                  TILEID_SPACELIGHTSWITCH, TILEID_FRANKENSTINESWITCH, TILEID_DIPSWITCH,
                                  TILEID_DIPSWITCH2,       TILEID_LIGHTSWITCH2,       TILEID_POWERSWITCH1,
                                  TILEID_LOCKSWITCH1,      TILEID_POWERSWITCH2,       TILEID_HANDSWITCH,
                                  TILEID_PULLSWITCH,       TILEID_GTTILE8464};
    // An id of 0 is turned away before the search, so it can never equal an entry of the table.
    const int16_t id = GameTiles_IdOf(tile);
    if (id == 0)
        return false;
    for (int16_t s : ids)
        if (s == id)
            return true;
    return false;
}

// The first sprite of the tile in the sector, or -1.
int32_t findInSector(int32_t sector, int16_t id)
{
    // Follows the sector's own sprite chain until a negative index. The first match in list order
    // wins, so a second marker of the same kind in the sector is neither read nor deleted by the
    // callers.
    for (int32_t i = spriteLists.sectorHead[sector]; i >= 0; i = spriteLists.sectorNext[i])
        if (idIs(spriteArray[i].picnum, id))
            return i;
    return -1;
}

// GT lotag 41: the door's marker and sound give every other sector of the same hitag a jail door.
void addJailDoors(int32_t s)
{
    // Without a marker these stay 0, and the doors are still recorded with zero distance, speed or
    // sound.
    int32_t distance = 0, speed = 0, sound = 0;
    const int32_t marker = findInSector(s, TILEID_GTTILE11);
    if (marker >= 0)
    {
        // The lotag counts in steps of 16 map units: a lotag of 64 gives a distance of 1024. The
        // values are taken before the marker is deleted.
        distance = spriteArray[marker].lotag * 16;
        speed = spriteArray[marker].hitag;
        A_DeleteSprite(marker);
    }
    const int32_t soundMarker = findInSector(s, TILEID_GTTILE38);
    if (soundMarker >= 0)
    {
        sound = spriteArray[soundMarker].lotag;
        A_DeleteSprite(soundMarker);
    }
    const int16_t hitag = sectorArray[s].hitag;
    for (int32_t o = 0; o < sectorCount; o++)
    {
        // The sector with lotag 41 only describes the doors and gets no record itself. Each sector
        // sharing its hitag becomes one.
        if (o == s || sectorArray[o].hitag != hitag)
            continue;
        if (g_jailDoorCount >= MAX_JAIL_DOORS)
            Game_Exit("\nToo many jaildoor sectors");
        // The arrays of g_jailDoors run in parallel, so every field of one door must be written at
        // the same index k.
        const int32_t k = g_jailDoorCount++;
        g_jailDoors.distance[k] = distance;
        g_jailDoors.speed[k] = speed;
        g_jailDoors.tag[k] = hitag;
        g_jailDoors.sector[k] = o;
        g_jailDoors.remaining[k] = 0;
        g_jailDoors.state[k] = 0;
        g_jailDoors.direction[k] = sectorArray[o].lotag;
        g_jailDoors.sound[k] = sound;
    }
}

// GT lotag 42: the cart's marker, the partner markers that name this sector and the sound marker.
void addMinecart(int32_t s)
{
    int32_t distance = 0, speed = 0, sound = 0, inner = -1;
    const int32_t marker = findInSector(s, TILEID_GTTILE64);
    if (marker >= 0)
    {
        distance = spriteArray[marker].lotag * 16;
        speed = spriteArray[marker].hitag;
        A_DeleteSprite(marker);
    }
    // A partner marker stands in another sector and names the cart by sector number in its lotag,
    // so the whole sprite table is searched. Free slots have statnum MAX_STATUS and are passed
    // over. With several partners the last one sets the inner sector; with none it stays -1.
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum < MAX_STATUS && idIs(spriteArray[i].picnum, TILEID_GTTILE65) &&
            spriteArray[i].lotag == s)
        {
            inner = spriteArray[i].sectnum;
            A_DeleteSprite(i);
        }
    const int32_t soundMarker = findInSector(s, TILEID_GTTILE66);
    if (soundMarker >= 0)
    {
        sound = spriteArray[soundMarker].lotag;
        A_DeleteSprite(soundMarker);
    }
    if (g_minecartCount >= MAX_MINECARTS)
        Game_Exit("\nToo many minecart sectors");
    const int32_t k = g_minecartCount++;
    g_minecarts.distance[k] = distance;
    g_minecarts.speed[k] = speed;
    g_minecarts.sector[k] = s;
    g_minecarts.direction[k] = sectorArray[s].hitag;
    // A cart starts with its full distance remaining and state 1, unlike a jail door, which starts
    // with 0 in both.
    g_minecarts.remaining[k] = distance;
    g_minecarts.state[k] = 1;
    g_minecarts.sound[k] = sound;
    g_minecarts.innerSector[k] = inner;
}

// Must run before scanMarkers, which overwrites two things set here: a sector's extra and the exit
// position.
void scanSectors(PlayerState *p0)
{
    const bool gt = Game_IsGt();
    int32_t unhandledClouds = 0;
    for (int32_t s = 0; s < sectorCount; s++)
    {
        Sector &sec = sectorArray[s];
        if (gt && idIs(sec.ceilingpicnum, TILEID_GTTILE2577))
            g_levelThunder = 1;
        // The default, which a GPSPEED sprite in the sector replaces with its lotag in
        // scanMarkers.
        sec.extra = 256;
        if (sec.lotag == 20 || sec.lotag == 22)
        {
            // Heights grow downward, so this holds when the sector is open. The unsigned cast
            // keeps the lower bits intact: lotag 20 becomes 0x8014, which reads as -32748 in the
            // signed field.
            if (sec.ceilingz < sec.floorz)
                sec.lotag = (int16_t)((uint16_t)sec.lotag | 0x8000);
            // Sectors of lotag 20 and 22 skip the sky handling below, so they never enter the
            // cloudy list or become the player's parallax sector.
            continue;
        }
        if (gt && sec.lotag == 41)
            addJailDoors(s);
        else if (gt && sec.lotag == 42)
            addMinecart(s);
        if (sec.ceilingflags & 1)
        {
            // Marks this sky tile and the four after it, but only while its pixels are not in
            // memory.
            if (idIs(sec.ceilingpicnum, TILEID_LA) && !tilePixels[sec.ceilingpicnum])
                markRange(sec.ceilingpicnum, sec.ceilingpicnum + 4, 0);
            if (!gt && idIs(sec.ceilingpicnum, TILEID_CLOUDYSKIES))
            {
                // A full list does not end the game. The surplus sectors are counted and reported
                // in one warning after the loop.
                if (g_cloudySkyCount < MAX_CLOUDY_SKY_SECTORS)
                    g_cloudySkySectors[g_cloudySkyCount++] = (int16_t)s;
                else
                    unhandledClouds++;
            }
            // Keeps the lowest-numbered parallaxed sector that gets this far; Game_EnterLevel sets
            // the field to -1 before the scan.
            if (p0->parallaxSector < 0)
                p0->parallaxSector = (int16_t)s;
        }
        if (sec.lotag == 32767)
            p0->secretsTotal++;
        else if (sec.lotag == -1)
        {
            // The exit is taken to be at the sector's first wall point. A later sector with lotag
            // -1 overrides it, and so does an exit sprite in scanMarkers.
            p0->exitX = wallArray[sec.firstwall].x;
            p0->exitY = wallArray[sec.firstwall].y;
        }
    }
    if (unhandledClouds)
        osdWriteFormatted("^21Map warning: have %d unhandled CLOUDYSKIES ceilings.\n", unhandledClouds);
}

void scanMarkers(PlayerState *p0)
{
    for (int32_t i = spriteLists.statusHead[0]; i >= 0;)
    {
        // The successor is read first because the branches below may delete this sprite, which
        // takes it out of the list being walked.
        const int32_t next = spriteLists.statusNext[i];
        Sprite &sp = spriteArray[i];
        if (sp.lotag == -1 && (sp.cstat & 0x10))
        {
            p0->exitX = sp.x;
            p0->exitY = sp.y;
        }
        else if (idIs(sp.picnum, TILEID_CYCLER))
        {
            if (g_cyclerCount >= MAX_CYCLERS)
            {
                snprintf(scratch, sizeof(scratch), "\nToo many cycling sectors (%d max).", MAX_CYCLERS);
                Game_Exit(scratch);
            }
            // The cycler's two shades are the sprite's own and the floor's as the map has it. It
            // starts switched on only if the sprite faces 1536, which is 270 degrees at 2048 units
            // to the circle.
            CyclerRecord &c = g_cyclers[g_cyclerCount++];
            c.sector = sp.sectnum;
            c.phase = sp.lotag;
            c.shadeA = sp.shade;
            c.shadeB = sectorArray[sp.sectnum].floorshade;
            c.tag = sp.hitag;
            c.on = sp.ang == 1536;
            A_DeleteSprite(i);
        }
        else if (idIs(sp.picnum, TILEID_GPSPEED))
        {
            sectorArray[sp.sectnum].extra = sp.lotag;
            A_DeleteSprite(i);
        }
        else if (idIs(sp.picnum, TILEID_NUKEBUTTON))
        {
            // The button sprite stays in the map; only its presence is noted, and only for GT.
            if (Game_IsGt())
                g_levelNukeButton = 1;
        }
        else if (Game_IsGt() && idIs(sp.picnum, TILEID_SOUNDFX))
        {
            if (g_ambientEffectCount >= MAX_AMBIENT_EFFECTS)
                Game_Exit("\nToo many ambient effects");
            // The sprite remains as the sound's place, and its angle becomes the index into both
            // ambient arrays. The first effect gets angle 0, the second 1. Its tags are cleared
            // once they are copied, so the values live only in the arrays.
            g_ambientSoundDistances[g_ambientEffectCount] = sp.hitag;
            g_ambientSoundNumbers[g_ambientEffectCount] = sp.lotag;
            sp.ang = (int16_t)g_ambientEffectCount++;
            sp.lotag = sp.hitag = 0;
        }
        else if (idIs(sp.picnum, TILEID_GTTILE68))
        {
            g_sectorShadeMark[sp.sectnum] = 1;
            A_DeleteSprite(i);
        }
        else if (idIs(sp.picnum, TILEID_GTTILE67))
            sp.cstat |= 0x8000;
        else if (idIs(sp.picnum, TILEID_GTTILE35))
        {
            // Each record remembers the floor shade the sector had when the map was loaded.
            if (g_lightningCount >= MAX_LIGHTNINGS)
                Game_Exit("\nToo many lightnin effects");
            g_lightnings.sector[g_lightningCount] = sp.sectnum;
            g_lightnings.shade[g_lightningCount] = sectorArray[sp.sectnum].floorshade;
            g_lightningCount++;
            A_DeleteSprite(i);
        }
        else if (Game_IsGt() && idIs(sp.picnum, TILEID_GTTILE18))
        {
            if (g_torchCount >= MAX_TORCHES)
                Game_Exit("\nToo many torch effects");
            g_torches.sector[g_torchCount] = sp.sectnum;
            g_torches.shade[g_torchCount] = sectorArray[sp.sectnum].floorshade;
            g_torches.type[g_torchCount] = sp.lotag;
            g_torchCount++;
            A_DeleteSprite(i);
        }
        i = next;
    }
}

// HT: the geometry links of the GTTILE19 sprites and the network-only and status-118 palettes.
void scanSequelMarkers(void)
{
    // A GTTILE19 sprite with hitag 0 opens a link. Those with the same lotag and hitag 1 or 2 fill
    // its view slots 0 and 1. The sprites stay until removeGtMarkers, because every link has to
    // search them all.
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        const Sprite &sp = spriteArray[i];
        if (sp.statnum >= MAX_STATUS || !idIs(sp.picnum, TILEID_GTTILE19) || sp.hitag != 0)
            continue;
        if (g_view.geometryCount >= MAX_GEOMETRY_SECTORS)
            Game_Exit("\nToo many geometry effects");
        GeometrySector &link = g_view.geometry[g_view.geometryCount++];
        // A slot for which no partner is found keeps sector -1 and a zero offset.
        link = {sp.sectnum, {-1, -1}, {0, 0}, {0, 0}};
        for (int32_t j = 0; j < MAX_SPRITES; j++)
        {
            const Sprite &o = spriteArray[j];
            if (j == i || o.statnum >= MAX_STATUS || !idIs(o.picnum, TILEID_GTTILE19) || o.lotag != sp.lotag)
                continue;
            if (o.hitag == 1 || o.hitag == 2)
            {
                const int32_t k = o.hitag - 1;
                link.viewSector[k] = o.sectnum;
                // The offset leads from the partner to the link's own sprite: with x 5000 here and
                // 1000 at the partner it is 4000.
                link.offsetX[k] = sp.x - o.x;
                link.offsetY[k] = sp.y - o.y;
            }
        }
    }
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        Sprite &sp = spriteArray[i];
        if (sp.statnum >= MAX_STATUS)
            continue;
        // Despite the wording above, palette 100 marks sprites that a network game removes.
        // Otherwise they stay and take the normal palette 0.
        if (sp.palnum == 100)
        {
            if (Game_IsNetworkGame())
                A_DeleteSprite(i);
            else
                sp.palnum = 0;
        }
        else if (sp.palnum == 101)
        {
            // Done before spawnSprites, so these sprites are already in status 118 with palette 0
            // when they are set up.
            sp.hitag = 1;
            sp.palnum = 0;
            spriteChangeStatus((int16_t)i, 118);
        }
    }
}

// GT after the sprites' set-up: the link markers go, the lock markers give their sectors' lock numbers.
void removeGtMarkers(void)
{
    // In HT the GTTILE19 sprites have by now been turned into links by scanSequelMarkers, so
    // nothing needs them any more.
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        const Sprite &sp = spriteArray[i];
        if (sp.statnum >= MAX_STATUS)
            continue;
        if (idIs(sp.picnum, TILEID_GTTILE19))
            A_DeleteSprite(i);
        else if (idIs(sp.picnum, TILEID_GTTILE34))
        {
            g_sectorLocks[sp.sectnum] = (uint8_t)sp.lotag;
            A_DeleteSprite(i);
        }
    }
}

// Sector effectors with lotag 14 are held back to the second pass, so that they are set up after
// the sprites of the first. Both passes compare the same test with the pass number, so a sprite
// qualifies for just one of them while its tile and lotag stand.
void spawnSprites(void)
{
    const int32_t effector = SECTOREFFECTOR;
    for (int32_t pass = 0; pass < 2; pass++)
        for (int32_t i = 0; i < MAX_SPRITES; i++)
        {
            const Sprite &sp = spriteArray[i];
            if (sp.statnum >= MAX_STATUS)
                continue;
            const bool late = sp.picnum == effector && sp.lotag == 14;
            if (late == (pass == 1))
                Spawn_Sprite(-1, i);
        }
}

// Needs g_switchTagBits, which Game_EnterLevel allocates or clears before the scan. It uses the
// status lists as spawnSprites leaves them, so it must come after it.
void scanSwitches(void)
{
    for (int32_t i = spriteLists.statusHead[0]; i >= 0; i = spriteLists.statusNext[i])
        if (isSwitchTile(spriteArray[i].picnum))
        {
            // The unsigned cast makes every lotag a valid bit number in the 8192 bytes. Lotag 300
            // is byte 37, bit 4; lotag -1 becomes 65535, which is byte 8191, bit 7.
            const uint16_t bit = (uint16_t)spriteArray[i].lotag;
            g_switchTagBits[bit >> 3] |= (uint8_t)(1 << (bit & 7));
        }
    for (int32_t i = spriteLists.statusHead[3]; i >= 0; i = spriteLists.statusNext[i])
    {
        const Sprite &sp = spriteArray[i];
        const uint16_t bit = (uint16_t)sp.hitag;
        // A status 3 sprite with lotag 12 gets its first script word set to 1 if some switch
        // carries its hitag as a lotag. All the switches must therefore be collected first.
        if (sp.lotag == 12 && (g_switchTagBits[bit >> 3] & (1 << (bit & 7))))
            g_actor[i].scriptWord[0] = 1;
    }
}

void scanWalls(void)
{
    const bool gt = Game_IsGt();
    for (int32_t w = 0; w < wallCount; w++)
    {
        Wall &wall = wallArray[w];
        // A one-sided wall has no sector behind it to hold the mirror.
        if (wall.maskpicnum == MIRROR && (wall.cstat & 0x20) && wall.backsector >= 0 &&
            sectorArray[wall.backsector].ceilingpicnum != MIRROR)
        {
            if (g_mirrorCount >= MAX_MIRRORS)
                Game_Exit("\nToo many mirrors (64 max.)");
            // The tile also marks the sector as taken: a second mirror wall backed by it fails the
            // test above and gets no record of its own.
            sectorArray[wall.backsector].ceilingpicnum = (int16_t)MIRROR;
            sectorArray[wall.backsector].floorpicnum = (int16_t)MIRROR;
            g_mirrors[g_mirrorCount].wall = (int16_t)w;
            g_mirrors[g_mirrorCount].sector = wall.backsector;
            g_mirrorCount++;
            continue;
        }
        int32_t over = wall.maskpicnum;
        // The second and third force field tiles count as the first, so a wall saved with one of
        // them is still recognised.
        if (over == W_FORCEFIELD + 1 || over == W_FORCEFIELD + 2)
            over = W_FORCEFIELD;
        if (idIs(over, TILEID_FANSPRITE) || (!gt && idIs(over, TILEID_FANSHADOW)))
        {
            wall.cstat |= 0x41;
            addAnimatedWall(w, 0);
        }
        else if (!gt && idIs(over, TILEID_W_FORCEFIELD))
        {
            markRange(W_FORCEFIELD, W_FORCEFIELD + 2, 0);
            // The shade chooses the wall's starting state: below 32 the field's flags are added to
            // those it has, while at 32 or more all its flags are cleared.
            if (wall.shade < 32)
                wall.cstat |= 0x155;
            else
                wall.cstat = 0;
            if (wall.lotag && wall.nextpoint >= 0)
                wallArray[wall.nextpoint].lotag = wall.lotag;
            addAnimatedWall(w, 0);
        }
        else if (idIs(over, TILEID_BIGFORCE))
            addAnimatedWall(w, 0);

        // The default for each non-mirror wall. The FEMPIC branch below replaces it, so it has to
        // be written before the picture is examined.
        wall.extra = -1;
        const int32_t pic = wall.picnum;
        if (idIs(pic, TILEID_TECHLIGHT2) || idIs(pic, TILEID_TECHLIGHT4))
            Game_MarkTilePrecache(pic, 0);
        else if (!gt && ((pic >= SCREENBREAK1 && pic <= SCREENBREAK5) || isLateScreen(pic)))
            addAnimatedWall(w, pic);
        else if (pic >= SCREENBREAK6 && pic <= SCREENBREAK8)
        {
            // Any one of the three pictures marks the whole run up to the tile before
            // SCREENBREAK9.
            markRange(SCREENBREAK6, SCREENBREAK9 - 1, 0);
            addAnimatedWall(w, -1);
        }
        else if (!gt && pic >= W_TECHWALL1 && pic <= W_TECHWALL1 + 3)
            addAnimatedWall(w, 0);
        else if (idIs(pic, TILEID_WATERTILE2))
            markRange(pic, pic + 2, 0);
        else if (!gt && pic >= FEMPIC1 && pic <= FEMPIC3)
        {
            // Keeps the original picture, since the parental lock may replace picnum on the next
            // lines. The animation tag is then the picture actually shown: FEMPIC2 under the lock
            // gets SCREENBREAK6 as its tag.
            wall.extra = (int16_t)pic;
            if (g_settings.parentalLock)
                wall.picnum = (int16_t)(pic == FEMPIC1 ? BLANKSCREEN : SCREENBREAK6);
            addAnimatedWall(w, wall.picnum);
        }
    }
    // Waits until every wall has been classified. Painting a mirror sector earlier would hide the
    // own tiles of walls not yet visited, and their new overlay could pass for another mirror.
    for (int32_t m = 0; m < g_mirrorCount; m++)
    {
        const Sector &sec = sectorArray[g_mirrors[m].sector];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            wallArray[w].picnum = (int16_t)MIRROR;
            wallArray[w].maskpicnum = (int16_t)MIRROR;
        }
    }
}

// The colour a player's sprite takes.
int32_t playerColour(int32_t n, int32_t spritePal)
{
    static const int32_t teamColours[4] = {3, 10, 11, 12};
    const bool team = (Game_LiveTypeFlags() & 0x10000) != 0;
    // The cast sends negative team numbers out of range too, so they give 0 like those above 3.
    // Team 2 gives 11.
    const int32_t teamColour = (uint32_t)g_player[n].team < 4 ? teamColours[g_player[n].team] : 0;
    // A colour already chosen is kept, and a game without a network never searches for a free one;
    // in team play the team's colour still comes first.
    if (g_player[n].colour || !Game_IsNetworkGame())
        return team ? teamColour : g_player[n].colour;
    if (team)
        return teamColour;
    if (spritePal)
        return spritePal;
    // Tries 9 to 16 and takes the first colour no other slot holds: with 9 and 10 taken the player
    // gets 11. Colour 16 is returned even when in use, which ends the search however many players
    // there are.
    for (int32_t c = 9;; c = c >= 16 ? 9 : c + 1)
    {
        bool used = false;
        for (int32_t o = 0; o < MAX_PLAYERS; o++)
            if (o != n && g_player[o].colour == c)
                used = true;
        if (!used || c == 16)
            return c;
    }
}
} // namespace

// The order matters: sectors give defaults that markers override, markers are read before the
// sprites are spawned, and switches are matched afterwards. The caller must already have cleared
// the tile bitmaps and set the player's parallax sector to -1.
void Game_ScanLevel(void)
{
    Player_Allocate(0);
    PlayerState *p0 = g_playerState[0];
    // Only the counts restart. Old entries remain in the tables, so nothing may read at or past a
    // count.
    g_cyclerCount = g_animatedWallCount = g_mirrorCount = 0;
    g_spawnPointCount = 0;
    g_precacheCount = 0;
    g_torchCount = g_lightningCount = g_minecartCount = g_jailDoorCount = 0;
    g_ambientEffectCount = g_view.geometryCount = g_cloudySkyCount = 0;
    g_levelThunder = g_levelNukeButton = 0;
    memset(g_sectorShadeMark, 0, sizeof(g_sectorShadeMark));
    memset(g_sectorLocks, 0, sizeof(g_sectorLocks));
    p0->secretsTotal = 0;
    scanSectors(p0);
    scanMarkers(p0);
    if (Game_IsHt())
        scanSequelMarkers();
    spawnSprites();
    if (Game_IsGt())
        removeGtMarkers();
    scanSwitches();
    scanWalls();
}

void Sector_SetupSkyRecords(void)
{
    // The map's sectors only: the records above the count are stale.
    for (int32_t s = 0; s < sectorCount && s < MAX_SECTORS; s++)
    {
        const int32_t tile = sectorArray[s].ceilingpicnum;
        // These three skies keep the records they have.
        if (tile < 0 || tile >= MAX_TILES || tile == LA || tile == MOONSKY1 || tile == BIGORBIT1)
            continue;
        if (tileSizes[tile].x != 512 && tileSizes[tile].x != 1024)
            continue;
        ParallaxSky *sky = renderGetParallaxSky(tile);
        sky->horizfrac = 0x8000;
        // lognumtiles is a power of two, chosen so that either width covers 1024 pixels: two tiles
        // of 512 or one of 1024. Skies of other widths were skipped above.
        if (tileSizes[tile].x == 512)
        {
            sky->lognumtiles = 1;
            sky->tileOffsets[0] = 0;
        }
        else
            sky->lognumtiles = 0;
    }
}

namespace
{
// Player `n` on the start sprite `i` at level entry: its health, number, colour and place.
void placeOnStart(int32_t n, int32_t i, int32_t mode)
{
    Sprite &sp = spriteArray[i];
    Player_Allocate(n);
    PlayerState *ps = g_playerState[n];
    // Health is carried over only when the previous level was finished and a value was stored.
    // Otherwise the player starts at full health and the stored value and run speed are renewed.
    if ((mode & PLAYERMODE_EOL) && ps->lastHealth)
        sp.extra = ps->lastHealth;
    else
    {
        sp.extra = (int16_t)ps->maxHealth;
        ps->lastHealth = (int16_t)ps->maxHealth;
        ps->runSpeed = g_playerRunSpeed;
    }
    // A player's sprite carries its player number in vely.
    sp.vely = (int16_t)n;
    const int32_t colour = playerColour(n, sp.palnum);
    sp.palnum = (uint8_t)colour;
    ps->colorPalette = (uint8_t)colour;
    // Stored at once, because the free-colour search for the next player looks at the colours of
    // all slots.
    g_player[n].colour = colour;
    ps->spriteIndex = (int16_t)i;
    // Current and previous positions are made equal, here and in g_actor below, so that nothing
    // derived from their difference sees a jump from the old place to the start.
    ps->position[0] = ps->previousPosition[0] = ps->bobOrigin[0] = sp.x;
    ps->position[1] = ps->previousPosition[1] = ps->bobOrigin[1] = sp.y;
    ps->position[2] = ps->previousPosition[2] = sp.z;
    // The whole part of the 16.16 angle is the sprite's: 512 becomes 33554432.
    ps->angle = ps->previousAngle = (int32_t)sp.ang << 16;
    sectorFindForPoint(sp.x, sp.y, &ps->sector);
    g_actor[i].prevX = sp.x;
    g_actor[i].prevY = sp.y;
    g_actor[i].prevZ = sp.z;
}

// A start sprite made ready for a player: its own owner, a player's size, shown only when a player holds it.
void prepareStart(int32_t i, bool shown)
{
    Sprite &sp = spriteArray[i];
    sp.owner = (int16_t)i;
    sp.shade = 0;
    sp.xsize = Game_IsGt() ? 24 : 42;
    sp.ysize = Game_IsGt() ? 17 : 36;
    sp.clipdist = 64;
    sp.xoffset = 0;
    sp.cstat = shown ? 257 : 0x8000;
}
} // namespace

void Game_PlacePlayers(int32_t mode)
{
    g_spawnPointCount = 0;
    // Governs only which starts are shown. Who receives a start follows g_peakPlayerCount, which
    // the loop below raises to cover each listed slot and never lowers.
    const int32_t players = g_localPlayers > 1 ? g_settings.playerCount : g_numPlayers;
    // Every slot in the player list takes a start: the list is the same on every machine of a network game.
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        if (p + 1 > g_peakPlayerCount)
            g_peakPlayerCount = p + 1;
    int32_t n = 0;
    for (int32_t i = spriteLists.statusHead[10]; i >= 0;)
    {
        const int32_t next = spriteLists.statusNext[i];
        Sprite &sp = spriteArray[i];
        if (g_spawnPointCount >= MAX_SPAWN_POINTS)
            Game_Exit("\nToo many player sprites (max 16.)");
        // Every start is kept as a spawn point, whether or not a player takes it now.
        g_spawnPoints[g_spawnPointCount++] = {sp.x, sp.y, sp.z, sp.ang, sp.sectnum};
        // With 2 players, a peak count of 4 and 6 starts, the first two are shown and taken, the
        // next two are taken but hidden, and the last two serve only as spawn points.
        prepareStart(i, n < players);
        if (n < g_peakPlayerCount)
            placeOnStart(n, i, mode);
        n++;
        i = next;
    }
    // More players than the map has starts: each of the others gets a player sprite of its own at the first start
    // (the same one on every machine, all spawned here alike), never the index a new record names (map sprite 0).
    for (; g_spawnPointCount > 0 && n < g_peakPlayerCount; n++)
    {
        Player_Allocate(n);
        g_playerState[n]->spriteIndex = -1;
        Player_TakeOwnSprite(n);
        const int32_t i = g_playerState[n]->spriteIndex;
        // A player who received no valid sprite in status 10 is passed over, as the two calls
        // below write to the sprite by this index.
        if (i < 0 || i >= MAX_SPRITES || spriteArray[i].statnum != 10)
            continue;
        prepareStart(i, n < players);
        placeOnStart(n, i, mode);
    }
}

void Game_MarkTilePrecache(int32_t tile, int32_t kind)
{
    // A tile outside the range has no frames, and the clamping below then leaves an empty loop:
    // tile -1 gives first 0 and last -1.
    const int32_t frames = tile >= 0 && tile < MAX_TILES ? tileAnims[tile].frames : 0;
    const bool backward = tile >= 0 && tile < MAX_TILES && (tileAnims[tile].speedType & 0xC0) == TILE_ANIM_BACKWARD;
    // The frames of a backward animation lie before the tile: with 3 frames, tile 100 marks 97 to
    // 100, otherwise 100 to 103.
    int32_t first = backward ? tile - frames : tile;
    int32_t last = backward ? tile : tile + frames;
    // Frames and cache ranges may reach past the tile range: only real tiles are marked.
    if (first < 0)
        first = 0;
    if (last >= MAX_TILES)
        last = MAX_TILES - 1;
    for (int32_t t = first; t <= last; t++)
    {
        const uint8_t bit = (uint8_t)(1 << (t & 7));
        // Only a tile not marked before is counted, though it may still gain its bit in the other
        // row.
        if (!(tileDrawnBits[t >> 3] & bit))
            g_precacheCount++;
        tileDrawnBits[t >> 3] |= bit;
        g_precacheBits[kind & 1][t >> 3] |= bit;
    }
}

#if THORNVEL_GL
namespace
{
// The OpenGL renderer's textures of a marked tile: every palette that has a shade table from 0 on (at most 250),
// then the detail (255) and glow (254) maps, which the renderer makes only while their settings are on.
void preloadGlTextures(int32_t tile, int32_t sprite)
{
    if (renderMode < 3 || !glRenderer.glpoly_preloadTile)
        return;
    // Ends at the first palette without a shade table, even if later ones have theirs.
    for (int32_t palette = 0; palette <= 250 && shadeTables[palette]; palette++)
        glRenderer.glpoly_preloadTile(tile, palette, sprite);
    glRenderer.glpoly_preloadTile(tile, 255, sprite);
    glRenderer.glpoly_preloadTile(tile, 254, sprite);
}
} // namespace
#endif

namespace
{
// The effect tiles every level may show, with the tiles that follow each (its own frames come with it).
void markCommonEffects(void)
{
    // The table holds addresses because the tile numbers are variables, read when the function
    // runs.
    const struct
    {
        const int32_t *tile;
        int32_t following;
    } effects[] = {
        {&FOOTPRINTS, 3},    {&BURNING, 0},         {&FIRSTGUN, 4},   {&FIRSTGUNRELOAD, 7},
        {&EXPLOSION2, 0},    {&COOLEXPLOSION1, 0},  {&BULLETHOLE, 0}, {&BLOODPOOL, 3},
        {&SMALLSMOKE, 0},    {&SHOTSPARK1, 0},      {&BLOOD, 3},      {&JIBS1, 4},
        {&JIBS5, 0},         {&JIBS6, 0},           {&SCRAP1, 29},    {&BURNING2, 0},
        {&CRACKKNUCKLES, 3}, {&TRANSPORTERBEAM, 0}, {&FIRELASER, 0},  {&TRANSPORTERSTAR, 5},
        {&FORCERIPPLE, 9},   {&MENUSCREEN, 0},      {&BRAXCAR, 0},    {&RPG, 0},
        {&FREEZEBLAST, 0},   {&SHRINKSPARK, 0},     {&GROWSPARK, 0},  {&SHRINKEREXPLOSION, 0},
        {&MORTER, 0},
    };
    for (const auto &e : effects)
        if (*e.tile > 0) // 0: the game has no such tile
            markRange(*e.tile, *e.tile + e.following, 1);
}

} // namespace

void Game_PrecacheTiles(void)
{
    S_StartSpecialMusic(MUSIC_SLOT_LOADING);
    const uint64_t startMs = timerMilliseconds();
    S_LoadAllSounds();
    Game_MarkTilePrecache(BOTTOMSTATUSBAR, 1);
    if (g_netServerHost)
    {
        Game_MarkTilePrecache(FRAGBAR, 1);
        Game_MarkTilePrecache(VIEWSCREEN, 1);
    }
    markRange(STARTALPHANUM, ENDALPHANUM, 1);
    markRange(BIGALPHANUM - 11, BIGALPHANUM + 81, 1);
    markRange(MINIFONT, MINIFONT + 63, 1);
    markCommonEffects();
    for (int32_t w = 0; w < wallCount; w++)
    {
        Game_MarkTilePrecache(wallArray[w].picnum, 0);
        if (wallArray[w].maskpicnum >= 0)
            Game_MarkTilePrecache(wallArray[w].maskpicnum, 0);
    }
    for (int32_t s = 0; s < sectorCount; s++)
    {
        Game_MarkTilePrecache(sectorArray[s].floorpicnum, 0);
        Game_MarkTilePrecache(sectorArray[s].ceilingpicnum, 0);
        if (idIs(sectorArray[s].ceilingpicnum, TILEID_LA))
            markRange(sectorArray[s].ceilingpicnum + 1, sectorArray[s].ceilingpicnum + 2, 0);
        for (int32_t i = spriteLists.sectorHead[s]; i >= 0; i = spriteLists.sectorNext[i])
        {
            const Sprite &sp = spriteArray[i];
            // Sprites of zero size or with the hidden bit 0x8000 are not marked here; one that
            // appears later is not covered by this pass.
            if (!sp.xsize || !sp.ysize || (sp.cstat & 0x8000) || sp.picnum < 0 || sp.picnum >= MAX_TILES)
                continue;
            if (g_settings.monstersOff && (g_tile[sp.picnum].flags & 0x8000020))
                continue;
            Game_MarkTilePrecache(sp.picnum, 1);
        }
    }
    int32_t done = 0, marked = 0, shownPercent = 0, shownClock = totalclock.ticks;
    // Counted from the bitmap itself, because this function clears the bitmap at its end without
    // resetting g_precacheCount.
    for (int32_t byte = 0; byte < MAX_TILES / 8; byte++)
        for (int32_t bit = 0; bit < 8; bit++)
            marked += (tileDrawnBits[byte] >> bit) & 1;
    for (int32_t byte = 0; byte < MAX_TILES / 8; byte++)
    {
        if (!tileDrawnBits[byte])
            continue;
        for (int32_t bit = 0; bit < 8; bit++)
        {
            if (!(tileDrawnBits[byte] & (1 << bit)))
                continue;
            const int32_t tile = byte * 8 + bit;
            // Tiles already in memory are not loaded again but still count towards the progress.
            if (!tilePixels[tile])
                tileEnsureLoaded(tile);
#if THORNVEL_GL
            preloadGlTextures(tile, (g_precacheBits[1][byte] >> bit) & 1);
#endif
            // Every eighth tile lets events and the network be served, so that a long load does
            // not starve them.
            if ((++done & 7) == 0)
            {
                sysProcessEvents();
                Net_PollNetwork();
                // The progress picture only where a frame costs little next to the loading (above 8 bits).
                if (videoBpp > 8 && totalclock.ticks - shownClock > 30)
                {
                    // 50 of 200 tiles give 25. The cap covers bits set after the total was taken.
                    const int32_t percent = done * 100 / marked > 100 ? 100 : done * 100 / marked;
                    if (percent > shownPercent)
                    {
                        char text[64];
                        snprintf(text, sizeof(text), "Loaded %d%% (%d/%d textures)\n", percent, done, marked);
                        Screen_DrawLoadingScreen(text, percent);
                        shownPercent = percent;
                        // Read after the picture is drawn, so drawing time does not count towards
                        // the wait of more than 30 ticks before the next one.
                        shownClock = totalclock.ticks;
                    }
                }
            }
        }
    }
    // The load list is used up; marks made from now on start from an empty bitmap. g_precacheBits
    // is left as it is.
    memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
    osdWriteFormatted("Cache time: %dms\n", (int)(timerMilliseconds() - startMs));
}

// Demo mode 2 is playback, for which Game_EnterLevel skips the precache in the same way.
void Game_PrecacheIfNotPlayback(void)
{
    if (g_settings.demoMode != 2)
        Game_PrecacheTiles();
}
