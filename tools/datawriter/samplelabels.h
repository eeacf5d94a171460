// The game's tile label table as the sample data sees it: tile numbers per game kind, the table's checker, the
// label defines of each kind and the sample actors (their CON text, tiles and map).
#pragma once

#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"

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

} // namespace datawriter
