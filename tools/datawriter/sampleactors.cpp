// The sample actors of every game kind: GAME.CON's actor part, the tiles it shows, a map that places them, and
// each kind's label defines. Tiles are named by label only; the kinds differ in the numbers of the label table.
#include "samplelabels.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace datawriter
{

// The actions of the script below; the views multiply the frames (a five-view action shows five tiles a frame).
const SampleAction sampleActions[] = {
    {"APLAYERSTAND", "APLAYER", 0, 1, 5, 1, 1}, {"APLAYERWALK", "APLAYER", 5, 4, 5, 1, 16},
    {"APLAYERDEAD", "APLAYER", 25, 1, 1, 1, 1}, {"ADRONEFLY", "DRONE", 0, 2, 5, 1, 12},
    {"ADRONEDIE", "DRONE", 10, 3, 1, 1, 8},     {"ADRONEDEAD", "DRONE", 12, 1, 1, 1, 1},
    {"ATEDDYSIT", "TEDDYBEAR", 0, 1, 1, 1, 1},  {"ASNAKEWAIT", "SNAKEP", 0, 2, 1, 1, 20},
};
const int sampleActionCount = sizeof(sampleActions) / sizeof(sampleActions[0]);

namespace
{

// Tiles the script spawns and the map places beside the actors' own frames.
const char *const extraTiles[] = {"BLOOD", "JIBS6", "CHAIR1"};
// The switches, breakables and their pieces that the switch map shows, each with its last frame.
const struct
{
    const char *label;
    int lastFrame;
} switchMapTiles[] = {
    {"DIPSWITCH", 1},   {"TECHSWITCH", 1},  {"ALIENSWITCH", 1},  {"ACCESSSWITCH", 1},   {"ACCESSSWITCH2", 1},
    {"LIGHTSWITCH", 1}, {"MULTISWITCH", 3}, {"W_FORCEFIELD", 2}, {"BIGFORCE", 0},       {"MIRROR", 0},
    {"GLASS", 0},       {"GLASS2", 0},      {"WALLLIGHT1", 0},   {"WALLLIGHTBUST1", 0}, {"BOTTLE1", 0},
    {"BROKENCHAIR", 0}, {"SCRAP1", 2},      {"SCRAP2", 2},       {"SCRAP3", 2},         {"SCRAP4", 2},
    {"SCRAP5", 2},      {"SCRAP6", 2},
};

// The script: actions of five values, ais and moves, states calling states, the player, a drone that hunts
// the player, and two user actors (a teddy bear that is no enemy and a snake that stays put).
const char *const actorScript =
    R"(// The sample actors: the player, a drone that hunts the player, a teddy bear and a snake.
define FACEPLAYER 1
define SEEKPLAYER 512
define DRONESTRENGTH 30
define SNAKESTRENGTH 40

definequote 120 THE DRONE IS DOWN
definequote 121 SOMETHING HISSES

action APLAYERSTAND 0 1 5 1 1
action APLAYERWALK 5 4 5 1 16
action APLAYERDEAD 25 1 1 1 1

actor APLAYER 100 APLAYERSTAND
  ifdead
  {
    ifaction APLAYERDEAD
      break
    action APLAYERDEAD
    break
  }
  ifcount 16
    resetcount
enda

action ADRONEFLY 0 2 5 1 12
action ADRONEDIE 10 3 1 1 8
action ADRONEDEAD 12 1 1 1 1
move DRONESTOP 0 0
move DRONESLOW 64 0
move DRONEFAST 160 24
ai AIDRONEWAIT ADRONEFLY DRONESTOP FACEPLAYER
ai AIDRONESEEK ADRONEFLY DRONEFAST FACEPLAYER SEEKPLAYER

state dronehurt
  sound DRON_RECOG
  spawn BLOOD
ends

state dronedie
  guts JIBS6 3
  sound SQUISHED
  quote 120
  killit
ends

state dronecheckhit
  ifhitweapon
  {
    ifdead
      state dronedie
    else
      state dronehurt
  }
ends

state dronethink
  state dronecheckhit
  ifpdistl 4096
  {
    ifcansee
      ai AIDRONESEEK
    else
      ai AIDRONEWAIT
  }
  else ifpdistg 16384
    ai AIDRONEWAIT
  else ifrnd 16
    move DRONESLOW FACEPLAYER SEEKPLAYER
ends

actor DRONE DRONESTRENGTH ADRONEFLY DRONESTOP FACEPLAYER
  state dronethink
  ifcount 64
  {
    strength DRONESTRENGTH
    resetcount
  }
enda

action ATEDDYSIT 0 1 1 1 1

useractor 0 TEDDYBEAR 10 ATEDDYSIT
  ifhitweapon
  {
    ifdead
    {
      spawn BLOOD
      killit
    }
  }
enda

action ASNAKEWAIT 0 2 1 1 20
move SNAKESTILL 0 0

useractor 2 SNAKEP SNAKESTRENGTH ASNAKEWAIT SNAKESTILL FACEPLAYER
  ifhitweapon
  {
    ifdead
    {
      guts JIBS6 2
      killit
    }
    else
      sound DRON_RECOG
  }
  else ifpdistl 2048
  {
    ifcount 90
    {
      quote 121
      resetcount
    }
  }
enda
)";

// A readable picture per frame: a border of the frame number's colour around a pattern of the tile.
ArtTile frameTile(int32_t tile, int frame)
{
    ArtTile t = patternTile(32, 32, (int)((tile * 13 + frame * 29) & 0xFF));
    for (int x = 0; x < 32; x++)
        for (int y = 0; y < 32; y++)
            if (x == 0 || y == 0 || x == 31 || y == 31)
                t.pixels[(size_t)x * 32 + y] = (uint8_t)(16 + frame);
    return t;
}

} // namespace

std::vector<SampleTileUse> sampleTileUses(void)
{
    std::vector<SampleTileUse> uses;
    auto add = [&](const char *label, int last)
    {
        for (SampleTileUse &u : uses)
            if (std::string(u.label) == label)
            {
                u.lastFrame = last > u.lastFrame ? last : u.lastFrame;
                return;
            }
        uses.push_back({label, last});
    };
    for (const SampleAction &a : sampleActions)
        add(a.label, a.start + a.views * (a.frames - 1) * a.step + a.views - 1);
    for (const char *label : extraTiles)
        add(label, 0);
    for (const auto &t : switchMapTiles)
        add(t.label, t.lastFrame);
    return uses;
}

std::string sampleActorScript(void)
{
    return actorScript;
}

std::vector<ArtFile> sampleActorArt(GameKind kind)
{
    // Every used tile with the frame it shows, in tile order.
    std::vector<std::pair<int32_t, int>> tiles;
    for (const SampleTileUse &u : sampleTileUses())
    {
        int32_t base = labelTile(kind, u.label);
        for (int f = 0; f <= u.lastFrame; f++)
            tiles.push_back({base + f, f});
    }
    std::sort(tiles.begin(), tiles.end());
    // One file per run of adjacent tiles, so that no file covers tiles that other files hold.
    std::vector<ArtFile> files;
    for (size_t i = 0; i < tiles.size(); i++)
    {
        if (i == 0 || tiles[i].first != tiles[i - 1].first + 1)
        {
            files.push_back(ArtFile());
            files.back().signature = true;
            files.back().first = tiles[i].first;
        }
        files.back().tiles.push_back(frameTile(tiles[i].first, tiles[i].second));
    }
    return files;
}

MapImage sampleActorMap(GameKind kind)
{
    // Two rooms joined by an opening: the player starts in the first; the second holds sleeping drones, a
    // snake that keeps to its room, and a teddy bear among the props.
    MapImage m;
    m.version = 7;
    m.addSector({{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}}, -16384, 0);
    m.addSector({{4096, 1024}, {8192, 1024}, {8192, 3072}, {4096, 3072}}, -16384, 0);
    m.linkWalls();
    for (MapSectorRecord &s : m.sectors)
        s.ceilingpicnum = s.floorpicnum = 1;
    for (MapWallRecord &w : m.walls)
        w.picnum = 0;
    m.startX = 1024;
    m.startY = 2048;
    m.startZ = -4096;
    m.startAngle = 0;
    m.startSector = 0;

    auto place = [&](int sector, int32_t x, int32_t y, const char *label, int16_t angle)
    {
        int s = m.addSprite(sector, x, y, 0, (int16_t)labelTile(kind, label));
        m.sprites[s].ang = angle;
        m.sprites[s].cstat = 0x101;
        return s;
    };
    place(0, 1024, 2048, "APLAYER", 0);
    place(1, 6144, 1536, "DRONE", 1024);
    place(1, 7168, 2560, "DRONE", 1024);
    int hard = place(1, 6144, 2560, "DRONE", 1024);
    m.sprites[hard].lotag = 3; // appears at the hardest skill only
    place(1, 7680, 2048, "SNAKEP", 1024);
    place(0, 3072, 512, "TEDDYBEAR", 512);
    int pool = place(0, 2048, 3584, "BLOOD", 0);
    m.sprites[pool].cstat = 0x20; // a floor decal
    place(0, 512, 512, "CHAIR1", 256);
    return m;
}

bool writeSampleActors(const std::string &directory)
{
    for (int k = 0; k < gameKindCount; k++)
    {
        const GameKindInfo &info = gameKinds[k];
        std::string dir = directory + "/" + info.name;
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (!writeFile(dir + "/DEFS.CON", bytesOf(defsConText(info.kind))) ||
            !writeFile(dir + "/ACTORS.CON", bytesOf(sampleActorScript())) ||
            !writeFile(dir + "/actors.map", mapFileBytes(sampleActorMap(info.kind))))
            return false;
        // The actor tiles sit after the surface files tiles000 and tiles001.
        std::vector<ArtFile> art = sampleActorArt(info.kind);
        for (size_t i = 0; i < art.size(); i++)
        {
            char name[32];
            snprintf(name, sizeof(name), "/tiles%03d.art", (int)(20 + i));
            if (!writeFile(dir + name, artFileBytes(art[i])))
                return false;
        }
    }
    return true;
}

} // namespace datawriter
