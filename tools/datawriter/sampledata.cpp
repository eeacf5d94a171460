// The sample data sets, one per game kind: a group file of the kind's scripts, colours, tiles and maps with the
// .grpinfo that identifies it, written from the same tables for every kind.
#include "anmwriter.h"
#include "modelwriter.h"
#include "voxelwriter.h"
#include "samplelabels.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <sys/stat.h>

// The engine's built-in 8 x 8 font (rows of 8 bits, bit 7 the left pixel): the console font's glyphs.
extern const uint8_t fontTable8x8[2048];

namespace datawriter
{

namespace
{

// The brightest grey of the sample palette: the font's colour.
constexpr uint8_t FONT_COLOUR = 29;

struct KindSymbol
{
    GameKind kind;
    const char *symbol;
    const char *title;
};
const KindSymbol kindSymbols[] = {
    {GameKind::Brax, "GAMEFLAG_BRAX", "Brax Ferro 3D"},
    {GameKind::Tez, "GAMEFLAG_TEZ", "Tez"},
    {GameKind::Cindra, "GAMEFLAG_CINDRA", "Cindra"},
    {GameKind::Gt, "GAMEFLAG_GT", "GT"},
    {GameKind::Ht, "GAMEFLAG_GTHT", "HT"},
};

const KindSymbol &symbolOf(GameKind kind)
{
    for (const KindSymbol &k : kindSymbols)
        if (k.kind == kind)
            return k;
    return kindSymbols[0];
}

const GameKindInfo &infoOf(GameKind kind)
{
    for (int i = 0; i < gameKindCount; i++)
        if (gameKinds[i].kind == kind)
            return gameKinds[i];
    return gameKinds[0];
}

// The surfaces: a wall, a floor, a ceiling and a door, each a power-of-two square.
ArtFile surfaceArt(void)
{
    ArtFile art;
    art.first = SAMPLE_SURFACE_FIRST_TILE;
    art.tiles.push_back(patternTile(64, 64, 16));
    art.tiles.push_back(patternTile(64, 64, 40));
    art.tiles.push_back(patternTile(64, 64, 96));
    art.tiles.push_back(patternTile(32, 32, 150));
    return art;
}

// The console's cursor and characters: each glyph's top 7 rows of the 8 x 8 font, colour 255 around it.
ArtFile fontArt(void)
{
    ArtFile art;
    art.first = SAMPLE_FONT_CURSOR_TILE;
    ArtTile cursor;
    cursor.width = 8;
    cursor.height = 7;
    cursor.pixels.assign(8 * 7, FONT_COLOUR);
    art.tiles.push_back(cursor);
    for (int c = 33; c <= 33 + (SAMPLE_FONT_LAST_TILE - SAMPLE_FONT_FIRST_TILE); c++)
    {
        ArtTile t;
        t.width = 8;
        t.height = 7;
        for (int x = 0; x < 8; x++)
            for (int y = 0; y < 7; y++)
                t.pixels.push_back((fontTable8x8[c * 8 + y] & (0x80 >> x)) ? FONT_COLOUR : 255);
        art.tiles.push_back(t);
    }
    return art;
}

int32_t surface(int index)
{
    return SAMPLE_SURFACE_FIRST_TILE + index;
}

// A map's walls, floors and ceilings in the sample surfaces: tile 0 is removed in the GT games, so no map of
// the sample draws with it.
void retexture(MapImage &m)
{
    for (MapWallRecord &w : m.walls)
        w.picnum = (int16_t)surface(0);
    for (MapSectorRecord &s : m.sectors)
    {
        s.floorpicnum = (int16_t)surface(1);
        s.ceilingpicnum = (int16_t)surface(2);
    }
}

} // namespace

MapImage samplePlayerMap(GameKind kind)
{
    MapImage m;
    m.version = 7;
    const int start = m.addRoom(0, 0, 4096, 2048, -32768, 0);
    const int passage = m.addRoom(4096, 0, 6144, 2048, -14336, 0);
    const int slope = m.addRoom(6144, 0, 8192, 2048, -32768, 0);
    const int slime = m.addRoom(8192, 0, 10240, 2048, -32768, 0);
    const int pool = m.addRoom(10240, 0, 12288, 2048, -32768, 1024);
    const int shaft = m.addRoom(12288, 0, 14336, 2048, -32768, 600000);
    const int deep = m.addRoom(0, 4096, 4096, 8192, -32768, 0);
    m.sectors[slope].floorflags = 0x2;
    m.sectors[slope].floorslope = 256;
    m.sectors[slime].floorpicnum = (int16_t)labelTile(kind, "FLOORSLIME");
    m.sectors[pool].lotag = 1;
    m.sectors[deep].lotag = 2;
    (void)passage;
    (void)shaft;
    m.linkWalls();
    m.startX = 1024;
    m.startY = 1024;
    m.startZ = -10240;
    m.startSector = (int16_t)start;
    const int16_t player = (int16_t)labelTile(kind, "APLAYER");
    m.addSprite(start, 1024, 1024, 0, player);
    m.addSprite(start, 1024, 1536, 0, player);
    return m;
}

MapImage sampleDoorMap(GameKind kind)
{
    MapImage m;
    m.version = 7;
    struct Cell
    {
        int32_t ceilingz, floorz;
        int16_t lotag, hitag;
    };
    const Cell cells[] = {
        {-16384, 0, 0, 0},       // the start
        {0, 0, 20, 0},           // ceiling door, closed
        {-16384, 0, 0, 0},       //
        {-16384, -4096, 16, 0},  // lift
        {-16384, 0, 0, 0},       //
        {-20480, -8192, 18, 0},  // elevator
        {-16384, 0, 0, 0},       //
        {-8192, -8192, 22, 0},   // splitting door, closed
        {-16384, 0, 0, 0},       //
        {-16384, -16384, 21, 0}, // floor door, closed
        {-16384, 0, 32767, 0},   // secret
        {-16384, 0, 10071, 0},   // sound sector: ELEVATOR_ON
        {-16384, 0, -1, 0},      // the exit
    };
    std::vector<int> sectors;
    for (size_t k = 0; k < sizeof(cells) / sizeof(cells[0]); k++)
    {
        const int32_t x = (int32_t)k * 2048;
        const int s = m.addRoom(x, 0, x + 2048, 2048, cells[k].ceilingz, cells[k].floorz);
        m.sectors[s].lotag = cells[k].lotag;
        m.sectors[s].hitag = cells[k].hitag;
        m.sectors[s].extra = 256;
        sectors.push_back(s);
    }
    const int lonely = m.addRoom(0, 8192, 2048, 10240, -8192, -8192);
    m.sectors[lonely].lotag = 22;
    m.linkWalls();
    retexture(m);
    const int16_t sfx = (int16_t)labelTile(kind, "MUSICANDSFX");
    for (int door : {sectors[1], sectors[3], sectors[5], sectors[7], sectors[9], lonely})
    {
        const MapWallRecord &corner = m.walls[m.sectors[door].firstwall];
        const int q = m.addSprite(door, corner.x + 1024, corner.y + 1024, 0, sfx);
        m.sprites[q].lotag = 71; // ELEVATOR_ON
        m.sprites[q].hitag = 73; // ELEVATOR_OFF
        m.sprites[q].cstat = (int16_t)0x8000;
    }
    m.startX = 1024;
    m.startY = 1024;
    m.startZ = -10240;
    m.startSector = (int16_t)sectors[0];
    m.addSprite(sectors[0], 1024, 1024, 0, (int16_t)labelTile(kind, "APLAYER"));
    const int screen = m.addSprite(sectors[0], 200, 1024, -8192, (int16_t)labelTile(kind, "VIEWSCREEN"));
    m.sprites[screen].hitag = 1;
    m.sprites[screen].cstat = 0x10;
    const int camera = m.addSprite(sectors[0], 1800, 200, -12000, (int16_t)labelTile(kind, "CAMERA1"));
    m.sprites[camera].lotag = 1;
    return m;
}

MapImage sampleSwitchMap(GameKind kind)
{
    MapImage m;
    m.version = 7;
    struct Cell
    {
        int32_t ceilingz, floorz;
        int16_t lotag;
    };
    const Cell cells[] = {
        {-16384, 0, 0}, // the start, with the switches and two props
        {0, 0, 20},     // a ceiling door, closed, opened by the dip combination's activator
        {-16384, 0, 0}, //
        {0, 0, 20},     // a ceiling door, closed, opened by the access switch's activator
        {-16384, 0, 0}, // a pulsing light, turned on by the four-frame switch
        {-16384, 0, 0}, // behind a force field
        {-16384, 0, 0}, // behind a window
    };
    std::vector<int> sectors;
    for (size_t k = 0; k < sizeof(cells) / sizeof(cells[0]); k++)
    {
        const int32_t x = (int32_t)k * 2048;
        const int s = m.addRoom(x, 0, x + 2048, 2048, cells[k].ceilingz, cells[k].floorz);
        m.sectors[s].lotag = cells[k].lotag;
        m.sectors[s].extra = 256;
        sectors.push_back(s);
    }
    m.linkWalls();
    retexture(m);
    auto wallInto = [&](int from, int to) -> MapWallRecord &
    {
        const MapSectorRecord &s = m.sectors[sectors[from]];
        for (int w = s.firstwall; w < s.firstwall + s.wallcount; w++)
            if (m.walls[w].backsector == sectors[to])
                return m.walls[w];
        return m.walls[s.firstwall];
    };
    const bool gt = kind == GameKind::Gt || kind == GameKind::Ht;
    // The force field between rooms 4 and 5, up, on both sides (GT's kind of field is BIGFORCE).
    for (MapWallRecord *w : {&wallInto(4, 5), &wallInto(5, 4)})
    {
        w->maskpicnum = (int16_t)labelTile(kind, gt ? "BIGFORCE" : "W_FORCEFIELD");
        w->cstat = gt ? 85 : 0x10;
        w->lotag = 12;
    }
    // The window between rooms 5 and 6, and a wall light beside it.
    MapWallRecord &window = wallInto(5, 6);
    window.maskpicnum = (int16_t)labelTile(kind, "GLASS");
    window.cstat = 0x10;
    MapWallRecord &light = wallInto(6, 5);
    light.picnum = (int16_t)labelTile(kind, "WALLLIGHT1");
    light.lotag = 5;

    auto place = [&](int cell, int32_t x, int32_t y, int32_t z, const char *label, int16_t lotag, int16_t hitag)
    {
        const int s = m.addSprite(sectors[cell], x, y, z, (int16_t)labelTile(kind, label));
        m.sprites[s].lotag = lotag;
        m.sprites[s].hitag = hitag;
        return s;
    };
    // Three dip switches on the east wall of the start: right when the first and the last are on.
    for (int k = 0; k < 3; k++)
    {
        const int d = place(0, 2040, 400 + 600 * k, -6144, "DIPSWITCH", 10, (int16_t)(k == 1 ? 0 : 1));
        m.sprites[d].cstat = 0x50;
    }
    const int access = place(0, 8, 400, -6144, "ACCESSSWITCH", 11, 0);
    m.sprites[access].palnum = 21;
    m.sprites[access].cstat = 0x50;
    const int field = place(0, 8, 1000, -6144, "LIGHTSWITCH", 12, 0);
    m.sprites[field].cstat = 0x50;
    const int multi = place(0, 8, 1600, -6144, "MULTISWITCH", 30, 0);
    m.sprites[multi].cstat = 0x50;
    place(1, 3072, 1024, 0, "ACTIVATOR", 10, 0);
    place(3, 7168, 1024, 0, "ACTIVATOR", 11, 0);
    // The light of room 4 pulses from shade 0 to the floor's 24 once tag 30 turns it on.
    m.sectors[sectors[4]].floorshade = 24;
    place(4, 9216, 1024, 0, "CYCLER", 0, 30);
    const int bottle = place(0, 1024, 600, 0, "BOTTLE1", 0, 0);
    m.sprites[bottle].cstat = 0x101;
    const int chair = place(0, 1024, 1400, 0, "CHAIR1", 0, 0);
    m.sprites[chair].cstat = 0x101;
    m.startX = 1024;
    m.startY = 1024;
    m.startZ = -10240;
    m.startSector = (int16_t)sectors[0];
    m.addSprite(sectors[0], 1024, 1024, 0, (int16_t)labelTile(kind, "APLAYER"));
    return m;
}

uint32_t crc32Of(const Bytes &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data)
    {
        crc ^= b;
        for (int i = 0; i < 8; i++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string sampleSetGroupName(GameKind kind)
{
    return std::string(infoOf(kind).name) + ".grp";
}

const char *sampleSetFlagSymbol(GameKind kind)
{
    return symbolOf(kind).symbol;
}

MapImage sampleLevelMap(GameKind kind)
{
    // The rooms of the version-7 sample: the door keeps its own ceiling, the ramp its floor; the player start
    // is the kind's APLAYER, the item a teddy bear, the floor decal blood; the wall sprite shows a surface.
    MapImage m = sampleMapVersion7();
    retexture(m);
    for (MapSectorRecord &s : m.sectors)
    {
        if (s.lotag == 20)
            s.ceilingpicnum = (int16_t)surface(3);
        if (s.floorflags & 0x2)
            s.floorpicnum = (int16_t)surface(3);
    }
    std::vector<MapSpriteRecord> kept;
    for (MapSpriteRecord s : m.sprites)
    {
        if (s.statnum == 3)
            continue; // the door works by its sector type; no effector is placed
        if (s.picnum == 1405)
            s.picnum = (int16_t)labelTile(kind, "APLAYER");
        else if (s.cstat & 0x20)
            s.picnum = (int16_t)labelTile(kind, "BLOOD");
        else if (s.cstat & 0x10)
            s.picnum = (int16_t)surface(3);
        else
            s.picnum = (int16_t)labelTile(kind, "TEDDYBEAR");
        s.statnum = 0;
        kept.push_back(s);
    }
    m.sprites = kept;

    // Rooms apart from the rest (nothing links them to it), each with a moving or lit sector and its effector:
    // a sliding door, a floor that rises and falls, a rotating sector with its pivot, a transporter pair, a
    // flickering light; beside them a sound emitter and a respawner.
    const int16_t effector = (int16_t)labelTile(kind, "SECTOREFFECTOR");
    auto placeEffector = [&](int sector, int32_t x, int32_t y, int32_t z, int16_t type, int16_t tag)
    {
        int e = m.addSprite(sector, x, y, z, effector);
        m.sprites[e].lotag = type;
        m.sprites[e].hitag = tag;
        m.sprites[e].cstat = 0x8000;
        return e;
    };
    const int slide = m.addRoom(20480, 0, 22528, 2048, -16384, 0);
    m.sectors[slide].lotag = 25;
    placeEffector(slide, 21504, 1024, 0, 15, 1);
    const int rising = m.addRoom(24576, 0, 26624, 2048, -16384, 0);
    m.sectors[rising].lotag = 31;
    const int riser = placeEffector(rising, 25600, 1024, -1024, 31, 2);
    m.sprites[riser].ang = 1536; // starts where the map has its floor
    const int turning = m.addRoom(28672, 0, 30720, 2048, -16384, 0);
    placeEffector(turning, 29696, 1024, 0, 0, 3);
    placeEffector(turning, 29696, 1024, 0, 1, 3);
    const int here = m.addRoom(20480, 4096, 22528, 6144, -16384, 0);
    const int there = m.addRoom(24576, 4096, 26624, 6144, -16384, 0);
    placeEffector(here, 21504, 5120, 0, 7, 4);
    placeEffector(there, 25600, 5120, 0, 7, 4);
    const int lit = m.addRoom(28672, 4096, 30720, 6144, -16384, 0);
    m.sectors[lit].floorshade = 8;
    placeEffector(lit, 29696, 5120, 0, 4, 5);
    int sound = m.addSprite(lit, 29000, 4500, 0, (int16_t)labelTile(kind, "MUSICANDSFX"));
    m.sprites[sound].lotag = 3;
    m.sprites[sound].hitag = 1000;
    m.sprites[sound].cstat = 0x8000;
    int respawn = m.addSprite(lit, 30000, 5500, 0, (int16_t)labelTile(kind, "RESPAWN"));
    m.sprites[respawn].hitag = (int16_t)labelTile(kind, "TEDDYBEAR");
    m.sprites[respawn].lotag = 6;
    m.sprites[respawn].cstat = 0x8000;

    // A room of the objects the actor mover moves by their tiles: a pipe bomb, a reactor, a sweeping camera and
    // a respawn marker.
    const int machines = m.addRoom(20480, 8192, 22528, 10240, -16384, 0);
    int bomb = m.addSprite(machines, 20992, 8704, 0, (int16_t)labelTile(kind, "HEAVYHBOMB"));
    m.sprites[bomb].cstat = 0x101;
    m.addSprite(machines, 22016, 8704, 0, (int16_t)labelTile(kind, "REACTOR"));
    int camera = m.addSprite(machines, 20992, 9728, -8192, (int16_t)labelTile(kind, "CAMERA1"));
    m.sprites[camera].hitag = 32;
    m.addSprite(machines, 22016, 9728, 0, (int16_t)labelTile(kind, "RESPAWNMARKERRED"));
    return m;
}

MapImage sampleWorldMap(GameKind kind)
{
    // A hall with the player start, sleeping enemies, loose debris, a hanging sign and an emitter with a
    // respawner; a room east of it reached by a floor teleporter; a pool whose surface leads under water.
    MapImage m;
    m.version = 7;
    const int hall = m.addRoom(0, 0, 4096, 4096, -16384, 0);
    const int east = m.addRoom(8192, 0, 12288, 4096, -16384, 1024);
    const int pool = m.addRoom(0, 8192, 4096, 12288, -16384, 0);
    const int under = m.addRoom(8192, 8192, 12288, 12288, 0, 16384);
    m.linkWalls();
    retexture(m);
    m.sectors[pool].lotag = 1;
    m.sectors[under].lotag = 2;
    m.startX = 1024;
    m.startY = 2048;
    m.startZ = -4096;
    m.startSector = (int16_t)hall;

    auto place = [&](int sector, int32_t x, int32_t y, int32_t z, const char *label, int16_t status)
    {
        const int32_t tile = labelTile(kind, label);
        if (tile <= 0)
            return -1;
        const int s = m.addSprite(sector, x, y, z, (int16_t)tile, status);
        m.sprites[s].cstat = 0x101;
        return s;
    };
    place(hall, 1024, 2048, 0, "APLAYER", 10);
    const char *const sleepers[] = {"DRONE", "DRONE", "TEDDYBEAR"};
    for (int k = 0; k < 3; k++)
        if (int s = place(hall, 3000 + 300 * k, 600 + 1200 * k, 0, sleepers[k], 2); s >= 0)
            m.sprites[s].ang = 1024;
    const char *const debris[] = {"MONEY", "JIBS1", "BLOODSPLAT1", "SCRAP2", "GLASSPIECES", "SHELL"};
    for (int k = 0; k < 6; k++)
        if (int s = place(hall, 600 + 500 * k, 3600, -6000 - 400 * k, debris[k], 5); s >= 0)
        {
            m.sprites[s].cstat = 0;
            m.sprites[s].xsize = m.sprites[s].ysize = 24;
            m.sprites[s].velx = (int16_t)(40 + 8 * k);
            m.sprites[s].ang = (int16_t)(300 * k);
        }
    // The sign hangs on the hall's west wall until a blast brings it down.
    const int sign = m.addSprite(hall, 16, 2048, -8192, (int16_t)surface(3));
    m.sprites[sign].cstat = 0x10;
    m.sprites[sign].hitag = 4;
    if (int s = place(hall, 2048, 1024, 0, "MUSICANDSFX", 11); s >= 0)
    {
        m.sprites[s].cstat = 0;
        m.sprites[s].lotag = 1001; // a reverb zone
        m.sprites[s].hitag = 3000;
    }
    if (int s = place(hall, 2048, 3072, 0, "RESPAWN", 11); s >= 0)
    {
        m.sprites[s].cstat = 0;
        m.sprites[s].hitag = (int16_t)labelTile(kind, "TEDDYBEAR");
        m.sprites[s].extra = 58;
    }
    // Two pairs of transporters, each pair of one hitag.
    const struct
    {
        int sector;
        int32_t x, y, z;
        int16_t hitag;
    } ends[] = {
        {hall, 3584, 3584, 0, 1}, {east, 10240, 2048, 1024, 1}, {pool, 2048, 10240, 0, 2}, {under, 10240, 10240, 0, 2}};
    for (const auto &e : ends)
        if (int s = place(e.sector, e.x, e.y, e.z, "SECTOREFFECTOR", 9); s >= 0)
        {
            m.sprites[s].cstat = 0;
            m.sprites[s].lotag = 7;
            m.sprites[s].hitag = e.hitag;
        }
    return m;
}

MapImage sampleGlDataMap(GameKind kind)
{
    // One room that shows thornvel-gl's own pictures from the player's start, looking east along y = 4096: the far
    // wall and the north wall (on the left) in the walls' replacement, the south wall (on the right) in palette 2,
    // which the tint colours, a parallax ceiling of the skybox's tile, the bear model's item on the left and the
    // reactor's voxel on the right, with the first weapon's HUD model below them.
    MapImage m;
    m.version = 7;
    const int room = m.addRoom(0, 0, 8192, 8192, -24576, 0);
    retexture(m);
    m.sectors[room].ceilingflags = 0x1;
    MapWallRecord &south = m.walls[m.sectors[room].firstwall + 2];
    south.palnum = 2;
    m.startX = 1024;
    m.startY = 4096;
    m.startZ = -10240;
    m.startSector = (int16_t)room;
    m.addSprite(room, 1024, 4096, 0, (int16_t)labelTile(kind, "APLAYER"));
    const int bear = m.addSprite(room, 3072, 3456, 0, (int16_t)labelTile(kind, "TEDDYBEAR"));
    m.sprites[bear].ang = 1024;
    // Four times its size, left of the weapon's HUD model, out of the reach of its radiation (4096) and hung at eye
    // height in front of the far wall, above the level's title; its side faces the player.
    const int reactor = m.addSprite(room, 5888, 4352, -10240, (int16_t)labelTile(kind, "REACTOR"));
    m.sprites[reactor].ang = 512;
    m.sprites[reactor].xsize = m.sprites[reactor].ysize = 255;
    return m;
}

std::vector<ArtFile> sampleSetArt(GameKind kind)
{
    std::vector<ArtFile> files = {surfaceArt(), fontArt()};
    for (ArtFile &a : sampleActorArt(kind))
        files.push_back(a);
    for (ArtFile &a : sampleHudArt(kind, files))
        files.push_back(a);
    for (ArtFile &a : sampleWeaponArt(kind, files))
        files.push_back(a);
    for (ArtFile &a : sampleOverlayArt(kind, files))
        files.push_back(a);
    for (ArtFile &a : sampleSequenceArt(kind, files))
        files.push_back(a);
    for (ArtFile &a : sampleMenuArt(kind, files))
        files.push_back(a);
    for (ArtFile &a : sampleEpisodeArt(kind, files))
        files.push_back(a);
    // Both programs read the set: thornvel-gl knows no signature.
    for (ArtFile &a : files)
        a.signature = false;
    return files;
}

std::vector<NamedFile> sampleGlPictureFiles(void)
{
    std::vector<NamedFile> files;
    // The walls' replacement: broad diagonal bands of warm colours, unlike the ART tile's ramps, at twice the
    // tile's size (a picture no larger than its tile counts as of ART quality, which the cache leaves out).
    std::vector<uint8_t> wall(128 * 128 * 4);
    for (int32_t y = 0; y < 128; y++)
        for (int32_t x = 0; x < 128; x++)
        {
            static const uint8_t bands[4][3] = {{200, 60, 40}, {230, 170, 50}, {120, 40, 30}, {250, 230, 200}};
            const uint8_t *c = bands[((x + y) / 32) % 4];
            uint8_t *t = &wall[((size_t)y * 128 + x) * 4];
            t[0] = c[0];
            t[1] = c[1];
            t[2] = c[2];
            t[3] = 255;
        }
    files.push_back({"glwall.png", pngFileBytes(128, 128, wall, false)});
    // The skybox: one flat colour per face with a light frame, so that each face tells itself apart.
    static const struct
    {
        const char *name;
        uint8_t colour[3];
    } faces[6] = {{"skyft.png", {40, 90, 200}},  {"skyrt.png", {60, 160, 220}},  {"skybk.png", {30, 60, 140}},
                  {"skylf.png", {90, 120, 230}}, {"skyup.png", {200, 220, 250}}, {"skydn.png", {20, 30, 60}}};
    for (const auto &f : faces)
    {
        std::vector<uint8_t> face(32 * 32 * 4);
        for (int32_t y = 0; y < 32; y++)
            for (int32_t x = 0; x < 32; x++)
            {
                const bool frame = x < 2 || y < 2 || x > 29 || y > 29;
                uint8_t *t = &face[((size_t)y * 32 + x) * 4];
                for (int c = 0; c < 3; c++)
                    t[c] = frame ? 255 : f.colour[c];
                t[3] = 255;
            }
        files.push_back({f.name, pngFileBytes(32, 32, face, false)});
    }
    return files;
}

std::string sampleGlPictureDef(int32_t wallTile, int32_t skyTile)
{
    const std::string wall = std::to_string(wallTile), sky = std::to_string(skyTile);
    return "// The sample's OpenGL pictures: the walls' replacement, a skybox and a tint of palette 2.\n"
           "texture " +
           wall +
           " {\n"
           "    pal 0 { file \"glwall.png\" }\n"
           "}\n"
           "skybox {\n"
           "    tile " +
           sky +
           " pal 0\n"
           "    front \"skyft.png\" right \"skyrt.png\" back \"skybk.png\" left \"skylf.png\" top \"skyup.png\" "
           "bottom \"skydn.png\"\n"
           "}\n"
           "tint { pal 2 red 255 green 200 blue 160 flags 0 }\n";
}

std::vector<NamedFile> sampleSetFiles(GameKind kind)
{
    std::vector<NamedFile> files;
    for (NamedFile &f : sampleScriptFiles())
    {
        if (f.name == "DEFS.CON")
            f.data = bytesOf(defsConText(kind));
        files.push_back(f);
    }
    files.push_back({"palette.dat", paletteDatBytes(samplePaletteDat())});
    files.push_back({"lookup.dat", lookupDatBytes(sampleLookupDat())});
    const std::vector<ArtFile> art = sampleSetArt(kind);
    for (size_t i = 0; i < art.size(); i++)
    {
        char name[16];
        snprintf(name, sizeof(name), "tiles%03d.art", (int)i);
        files.push_back({name, artFileBytes(art[i])});
    }
    // The models of the item and the first weapon, with their skins, in the set's definitions.
    for (NamedFile &f : sampleModelFiles())
        files.push_back(f);
    // The voxel shapes in every format; the L stands for the world map's reactor.
    for (NamedFile &f : sampleVoxelFiles())
        files.push_back(f);
    for (NamedFile &f : sampleGlPictureFiles())
        files.push_back(f);
    const std::string models =
        sampleModelDef(labelTile(kind, "TEDDYBEAR"), labelTile(kind, "FIRSTGUN"), labelTile(kind, "BOTTLE1")) +
        sampleVoxelDef(labelTile(kind, "REACTOR")) + sampleGlPictureDef(surface(0), surface(2));
    // The first game's logo cutscene with its definition; no publisher cutscene, so the publisher picture shows.
    if (!isGtKind(kind))
    {
        files.push_back({"logo.anm", anmFileBytes(sampleLogoAnm())});
        files.push_back({"brax3d.def", bytesOf("// The sample's cutscene: its frame rate and sound cues.\n"
                                               "cutscene \"logo.anm\"\n{\n    delay 9\n"
                                               "    sounds { 1 244 3 14 }\n}\n" +
                                               models)});
    }
    else
        files.push_back({kind == GameKind::Ht ? "gtht.def" : "gt.def", bytesOf(models)});
    MapImage actors = sampleActorMap(kind);
    retexture(actors);
    files.push_back({"sample7.map", mapFileBytes(sampleLevelMap(kind))});
    files.push_back({"actors.map", mapFileBytes(actors)});
    files.push_back({"world.map", mapFileBytes(sampleWorldMap(kind))});
    files.push_back({"player.map", mapFileBytes(samplePlayerMap(kind))});
    files.push_back({"switches.map", mapFileBytes(sampleSwitchMap(kind))});
    files.push_back({"gldata.map", mapFileBytes(sampleGlDataMap(kind))});
    for (NamedFile &f : sampleEpisodeFiles(kind))
        files.push_back(f);
    return files;
}

std::string sampleGrpinfoText(GameKind kind, const Bytes &group)
{
    // The CRC goes as a signed number: the .grpinfo reader clamps larger integers at 2^31 - 1.
    const int32_t crc = (int32_t)crc32Of(group);
    char text[512];
    snprintf(text, sizeof(text),
             "// The Thornvel sample data set of the %s kind.\n"
             "grpinfo\n"
             "{\n"
             "    name \"Thornvel sample %s\"\n"
             "    crc %d\n"
             "    size %d\n"
             "    flags %s\n"
             "    dependency 0\n"
             "    scriptname \"GAME.CON\"\n"
             "}\n",
             symbolOf(kind).title, symbolOf(kind).title, (int)crc, (int)group.size(), symbolOf(kind).symbol);
    return text;
}

bool writeSampleSets(const std::string &directory)
{
    for (int k = 0; k < gameKindCount; k++)
    {
        const GameKindInfo &info = gameKinds[k];
        // No two ART files may hold one tile: the later one would replace it.
        std::map<int32_t, int> owner;
        const std::vector<ArtFile> art = sampleSetArt(info.kind);
        for (size_t i = 0; i < art.size(); i++)
            for (size_t t = 0; t < art[i].tiles.size(); t++)
                if (!owner.emplace(art[i].first + (int32_t)t, (int)i).second)
                {
                    fprintf(stderr, "%s: tile %d is in two ART files\n", info.name, art[i].first + (int)t);
                    return false;
                }
        const std::string dir = directory + "/" + info.name;
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        const Bytes group = groupFileBytes(sampleSetFiles(info.kind));
        const std::string base = dir + "/" + info.name;
        if (!writeFile(base + ".grp", group) ||
            !writeFile(base + ".grpinfo", bytesOf(sampleGrpinfoText(info.kind, group))) ||
            !writeSampleSetMusic(dir, info.kind) || !writeSampleUserMaps(dir, info.kind))
            return false;
        // The player's own configuration stays; a new one opens a window rather than taking the screen.
        struct stat st;
        const std::string config = dir + "/thornvel.cfg";
        if (stat(config.c_str(), &st) != 0 &&
            !writeFile(config, bytesOf("[Screen Setup]\nScreenMode = 0\nScreenWidth = 1024\nScreenHeight = 768\n")))
            return false;
    }
    return true;
}

} // namespace datawriter
