// Tile and weapon numbers of each game kind, read from the game's own label table, and each kind's DEFS.CON.
#include "samplelabels.h"

#include "tilelabels.h"

#include <cstring>

namespace datawriter
{

// Turns two macro-built tables into numbers for one game kind. Each row pairs a label with one
// number for GT and HT and another for the remaining kinds, and isGtKind picks between them.
// Single lookups go through labelTile and weaponNumber, while defsConText walks both tables and
// writes them out as define lines.
const GameKindInfo gameKinds[] = {
    {GameKind::Brax, "brax", 0x01}, {GameKind::Tez, "tez", 0x02}, {GameKind::Cindra, "cindra", 0x06},
    {GameKind::Gt, "gt", 0x40},     {GameKind::Ht, "ht", 0xC0},
};
const int gameKindCount = sizeof(gameKinds) / sizeof(gameKinds[0]);

bool isGtKind(GameKind kind)
{
    return kind == GameKind::Gt || kind == GameKind::Ht;
}

// The # operator makes the string from the label itself, which is the exact, case-sensitive text
// findLabelRow compares.
#define LABEL_ROW(label, first, gt) {#label, first, gt},
const LabelRow labelRows[] = {GAME_TILE_LABELS(LABEL_ROW)};
#undef LABEL_ROW
const int labelRowCount = sizeof(labelRows) / sizeof(labelRows[0]);

namespace
{

struct WeaponRow
{
    const char *label;
    int32_t id, gtNumber;
};
#define WEAPON_ROW(label, id, gt) {#label, id, gt},
const WeaponRow weaponRows[] = {GAME_WEAPON_LABELS(WEAPON_ROW)};
#undef WEAPON_ROW

const char *kindTitle(GameKind kind)
{
    switch (kind)
    {
    case GameKind::Brax:
        return "Brax Ferro 3D";
    case GameKind::Tez:
        return "Tez";
    case GameKind::Cindra:
        return "Cindra";
    case GameKind::Gt:
        return "GT";
    case GameKind::Ht:
        return "HT";
    }
    return "";
}

} // namespace

const LabelRow *findLabelRow(const std::string &label)
{
    for (int i = 0; i < labelRowCount; i++)
        if (label == labelRows[i].label)
            return &labelRows[i];
    return nullptr;
}

// The HT exception goes by number, not by label: a row with gtNumber 5270 gives 5260 for HT and
// 5270 for GT.
int32_t labelTile(GameKind kind, const LabelRow &row)
{
    if (!isGtKind(kind))
        return row.firstNumber;
    // HT keeps its UFO1 ten tiles below GT's.
    if (kind == GameKind::Ht && row.gtNumber == 5270)
        return 5260;
    return row.gtNumber;
}

// An unknown label gives -1, which differs from the 0 that a known row may hold.
int32_t labelTile(GameKind kind, const std::string &label)
{
    const LabelRow *row = findLabelRow(label);
    return row ? labelTile(kind, *row) : -1;
}

int32_t weaponNumber(GameKind kind, const std::string &label)
{
    for (const WeaponRow &w : weaponRows)
        if (label == w.label)
            return isGtKind(kind) ? w.gtNumber : w.id;
    return -1;
}

std::string defsConText(GameKind kind)
{
    std::string text = std::string("// Tile and weapon numbers of the ") + kindTitle(kind) + " sample set.\n";
    // Beside the longest int32_t, 95 characters leave room for a label of 75; snprintf would cut a
    // longer line and lose its newline.
    char line[96];
    for (int i = 0; i < labelRowCount; i++)
    {
        // A tile number of 0 writes no define, whereas the weapon loop below also writes zeros.
        int32_t tile = labelTile(kind, labelRows[i]);
        if (tile == 0)
            continue;
        snprintf(line, sizeof(line), "define %s %d\n", labelRows[i].label, tile);
        text += line;
    }
    for (const WeaponRow &w : weaponRows)
    {
        snprintf(line, sizeof(line), "define %s %d\n", w.label, isGtKind(kind) ? w.gtNumber : w.id);
        text += line;
    }
    return text;
}

} // namespace datawriter
