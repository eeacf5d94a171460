// The game's tile label table as the sample data sees it: tile numbers per game kind, the table's checker, the
// label defines of each kind and the sample actors (their CON text, tiles and map).
#pragma once

#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datawriter
{

// The five game kinds of the sample data, each with its own tile numbers.
enum class GameKind
{
    Brax,
    Tez,
    Cindra,
    Gt,
    Ht,
};

struct GameKindInfo
{
    GameKind kind;
    const char *name; // folder of the kind's files
    int32_t gameFlags;
};
extern const GameKindInfo gameKinds[];
extern const int gameKindCount;
bool isGtKind(GameKind kind);

// One row of the game's tile label table.
struct LabelRow
{
    const char *label;
    int32_t firstNumber; // 0: a GT-only label
    int32_t gtNumber;    // 0: no GT tile
};
extern const LabelRow labelRows[];
extern const int labelRowCount;
// The row of a label, or null.
const LabelRow *findLabelRow(const std::string &label);
// A row's tile number in a game kind (HT moves UFO1), 0 when the kind has no such tile.
int32_t labelTile(GameKind kind, const LabelRow &row);
// The same by name; -1 for an unknown label.
int32_t labelTile(GameKind kind, const std::string &label);
// A weapon label's number in a game kind; -1 for an unknown label.
int32_t weaponNumber(GameKind kind, const std::string &label);

// DEFS.CON of a game kind: a define per tile and weapon label that the kind has.
std::string defsConText(GameKind kind);

// The table's rules checked for the numbering of a game kind; one text per problem, none when it holds.
std::vector<std::string> checkTileLabels(GameKind kind);
// The same over other rows (the checker's own tests change one row).
std::vector<std::string> checkTileLabelRows(GameKind kind, const std::vector<LabelRow> &rows);

// ---- the sample actors --------------------------------------------------------------------------------------

// An action of the sample script, in the words of its definition.
struct SampleAction
{
    const char *name;
    const char *label; // the tile whose frames it shows
    int start, frames, views, step, delay;
};
extern const SampleAction sampleActions[];
extern const int sampleActionCount;
// Every tile label the sample actors use, with the highest frame offset they draw of it.
struct SampleTileUse
{
    const char *label;
    int lastFrame;
};
std::vector<SampleTileUse> sampleTileUses(void);

// GAME.CON's actor part: the same text for every kind, tiles named only by label.
std::string sampleActorScript(void);
// The tiles of the labels the sample uses, with their frames: one ART file per run of adjacent tiles.
std::vector<ArtFile> sampleActorArt(GameKind kind);
// A map with the player start, sleeping enemies and props, numbered for the kind.
MapImage sampleActorMap(GameKind kind);
// Writes each kind's DEFS.CON, ACTORS.CON, actor tiles and actors.map into <directory>/<kind name>/.
bool writeSampleActors(const std::string &directory);

// ---- the HUD ----------------------------------------------------------------------------------------------------

// The glyphs of the three text styles and the digit sets, and the pictures of the status bar and the reduced
// HUDs, at the kind's label numbers; tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleHudArt(GameKind kind, const std::vector<ArtFile> &taken);

// ---- the HUD ----------------------------------------------------------------------------------------------------

// The glyphs of the three text styles and the digit sets, and the pictures of the status bar and the reduced
// HUDs, at the kind's label numbers; tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleHudArt(GameKind kind, const std::vector<ArtFile> &taken);

// ---- a part's tiles ------------------------------------------------------------------------------------------------

// A picture of w x h texels, stored column by column as ART tiles are.
ArtTile pictureTile(int w, int h, const std::function<uint8_t(int x, int y)> &texel);

// The tiles one part of a set adds at a kind's label numbers: the first picture put on a number wins, and the
// tiles that the taken files hold are left to them; files() gives one ART file per run of adjacent tiles.
class SampleTiles
{
  public:
    SampleTiles(GameKind kind, const std::vector<ArtFile> &taken);
    // A label's tile plus an offset; -1 when the kind has no such tile, so that nothing is put there.
    int32_t at(const char *label, int32_t offset = 0) const;
    void put(int32_t tile, ArtTile t);
    std::vector<ArtFile> files();

  private:
    GameKind kind;
    std::set<int32_t> used;
    std::map<int32_t, ArtTile> tiles;
};

// ---- the held weapon ----------------------------------------------------------------------------------------

// Every piece the weapon display draws (guns, hands, the scuba mask, HT's handle bars and bow), each tile a size
// of its own, at the kind's label numbers; tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleWeaponArt(GameKind kind, const std::vector<ArtFile> &taken);

// ---- the frame overlays ----------------------------------------------------------------------------------------

// The help and story pages, camera static, the players' top views, the laser line and the cloudy sky at the
// kind's label numbers; tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleOverlayArt(GameKind kind, const std::vector<ArtFile> &taken);

// ---- the full-screen pictures -------------------------------------------------------------------------------------

// The loading, title, publisher, bonus, ending and level-end screens, their animation pieces and the loading bar
// (tile 929), at the kind's label numbers; tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleSequenceArt(GameKind kind, const std::vector<ArtFile> &taken);

// ---- the menus ---------------------------------------------------------------------------------------------------

// The savegame preview's frame (WINDOWBORDER1, WINDOWBORDER2), the first game's colour reference 3290, the standing
// player's views of the player set-up (1426 to 1441, GT 3846 to 3881, every fifth) and GT's 8-track player
// (CDPLAYER to CDPLAYER + 3); tiles that the taken files hold are left to them.
std::vector<ArtFile> sampleMenuArt(GameKind kind, const std::vector<ArtFile> &taken);
// The map browser's folder tree beside a set: usermaps/courtyard.map, usermaps/training/hall.map and yard.map, an
// empty folder usermaps/training/empty and a readme.txt the browser does not list.
bool writeSampleUserMaps(const std::string &setDirectory, GameKind kind);

// ---- the sample data sets ---------------------------------------------------------------------------------------

// The folder and group file of a kind's set under the output directory: <name>/<name>.grp with <name>.grpinfo.
std::string sampleSetGroupName(GameKind kind);
// The .grpinfo symbol of a kind's GameFlags ("GAMEFLAG_GT", ...).
const char *sampleSetFlagSymbol(GameKind kind);
// thornvel-gl's own pictures in every set: a PNG replacement for a wall tile, the six PNG faces of a skybox, and
// the .def text that binds them and tints palette 2.
std::vector<NamedFile> sampleGlPictureFiles(void);
std::string sampleGlPictureDef(int32_t wallTile, int32_t skyTile);
// Every file of a kind's group: GAME.CON and its includes with the kind's label numbers, sounds and music,
// palette.dat and lookup.dat, the surface, console-font and actor tiles, and the maps sample7.map, actors.map,
// world.map, player.map, switches.map and gldata.map, and the episode's e2l1.map to e2l3.map.
std::vector<NamedFile> sampleSetFiles(GameKind kind);
// The kind's level map: rooms, a door and a ramp, with the player start and props numbered for the kind.
MapImage sampleLevelMap(GameKind kind);
// The kind's world-update map: sleeping enemies, loose debris, a hanging sign, an emitter and a respawner, a floor
// teleporter pair and a water surface over an underwater room.
MapImage sampleWorldMap(GameKind kind);
// The kind's course for the player rules, from west to east along y = 1024: a room with two player starts, a
// passage exactly 14336 high, a sloped room, a slime floor, a wading pool (lotag 1) and a shaft 600,000 deep; apart
// from them, a room under water (lotag 2).
MapImage samplePlayerMap(GameKind kind);
// The kind's doors and lifts, from west to east along y = 1024, each between two halls: a ceiling door (20) with
// its sound sprite, a floor lift (16), an elevator (18), a splitting door (22) and a floor door (21), then a secret
// sector, a sound sector and the level exit (lotag -1); the player starts in the first hall beside a camera screen
// and its camera. Apart from them, a splitting door with no neighbour at all.
MapImage sampleDoorMap(GameKind kind);
// The kind's switches, from west to east along y = 1024: a start room with three dip switches (tag 10, right
// when the first and last are on), a pal-21 access switch (11), a light switch (12), a four-frame switch (30), a
// bottle and a chair; then a ceiling door for each of tags 10 and 11 with its activator, a room whose light tag 30
// turns on, a force field of tag 12, and a window with a wall light of lotag 5 behind it.
MapImage sampleSwitchMap(GameKind kind);
// The kind's room of thornvel-gl's own pictures, all in the view from the start: walls of the replaced tile, one of
// them in the tinted palette 2, a parallax ceiling of the skybox's tile, the bear model's item and the voxel's
// reactor.
MapImage sampleGlDataMap(GameKind kind);
// The set's ART files: surfaces, the console font and cursor, the actors' frames; no two cover one tile.
std::vector<ArtFile> sampleSetArt(GameKind kind);
// The .grpinfo text describing the group bytes.
std::string sampleGrpinfoText(GameKind kind, const Bytes &group);
// The standard CRC-32 of the bytes.
uint32_t crc32Of(const Bytes &data);
// The loose music and taunt files beside a kind's group in its folder: the kind's default taunt bank (eleven
// tones); in GT and HT the CD tracks track02.ogg to track10.ogg; in the first game a user map maps/e1.map with
// maps/e1.ogg beside it, a replacement music/title.ogg of the title song and kick_wav.flac of the kick sound.
// The Ogg and FLAC files are encoded by oggenc and flac.
bool writeSampleSetMusic(const std::string &setDirectory, GameKind kind);
// Writes every kind's set into <directory>/<kind>/, with a windowed 1024 x 768 thornvel.cfg where none is.
bool writeSampleSets(const std::string &directory);

// ---- the sample episode ------------------------------------------------------------------------------------------

// EPISODE.CON: the episode's volume and levels, its guard and the items its levels hold; the same for every kind.
std::string sampleEpisodeScript(void);
// Level 0, 1 or 2 of the episode (e2l1.map to e2l3.map), numbered for the kind.
MapImage sampleEpisodeLevel(GameKind kind, int level);
// The three maps as group entries.
std::vector<NamedFile> sampleEpisodeFiles(GameKind kind);
// The guard's first frame, on a number no kind labels.
int32_t sampleEpisodeGuardTile(void);
// The episode's pictures: the guard's frames, its surfaces, and the items, switches, screen and camera where the
// taken files leave their label numbers free.
std::vector<ArtFile> sampleEpisodeArt(GameKind kind, const std::vector<ArtFile> &taken);

// The episode's own tiles (the guard, then its surfaces); no kind gives these numbers a label.
constexpr int32_t SAMPLE_EPISODE_FIRST_TILE = 6000;

// The console font's tiles: the overwrite cursor, then the characters "!" to "~" (8 x 7 each).
constexpr int32_t SAMPLE_FONT_CURSOR_TILE = 2821;
constexpr int32_t SAMPLE_FONT_FIRST_TILE = 2822;
constexpr int32_t SAMPLE_FONT_LAST_TILE = 2915;
// The surface tiles of the sample maps; no kind gives these numbers a label.
constexpr int32_t SAMPLE_SURFACE_FIRST_TILE = 256;
constexpr int32_t SAMPLE_SURFACE_TILES = 4;

} // namespace datawriter
