// The checker of the game's tile label table: the numbering rules that the game code relies on, for the first
// game, GT and HT.
#include "samplelabels.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace datawriter
{

namespace
{

// Checks a tile label table against fixed expectations and returns the problems as text; an empty
// list means that every rule held. checkRows tests the rows themselves: count, order, fixed
// numbers and ids. checkNumbering then maps each tile of one game to the label standing on it and
// looks for strangers inside frame blocks, ranges and reserved tiles. Both go on after a problem,
// so one run reports as much as it can. The tables below are the expectations, and a change to the
// label table may need a matching change here.
constexpr int FIRST_GAME_ROWS = 724; // rows with first-game numbers; the GT-only rows follow
// Checked as an exact count, so giving a first-game row a GT tile, or taking one away, means
// changing this too.
constexpr int GT_LESS_ROWS = 49;     // rows of the first game without a GT tile
constexpr int32_t ART_TILES = 30704; // ART files hold tiles below this; the rest belongs to the engine

// Rows whose numbers are fixed: first-game number and GT number, -1 for "any", 0 for "none".
struct Anchor
{
    const char *label;
    // Only a number above 0 pins the row in isPinned. FIRSTAID with 53 and -1 is thus pinned in
    // the first game but not in GT.
    int32_t first, gt;
};
const Anchor anchors[] = {
    {"SECTOREFFECTOR", 1, 1},
    {"ACTIVATOR", 2, 2},
    {"TOUCHPLATE", 3, 3},
    {"ACTIVATORLOCKED", 4, 4},
    {"MUSICANDSFX", 5, 5},
    {"LOCATORS", 6, 6},
    {"CYCLER", 7, 7},
    {"MASTERSWITCH", 8, 8},
    {"RESPAWN", 9, 9},
    {"GPSPEED", 10, 10},
    {"FOF", 13, 13},
    {"ARROW", 20, 20},
    {"CLOUDYOCEAN", 78, 0},
    {"ATOMICHEALTH", 100, 5595},
    {"APLAYER", 1405, 3845},
    {"UFO1", 0, 5270},
    {"MAMAJIBB", 0, 8895},
    // The inventory items, found by id.
    {"FIRSTAID", 53, -1},
    {"STEROIDS", 55, -1},
    {"AIRTANK", 56, -1},
    {"JETPACK", 57, -1},
    {"HEATSENSOR", 59, -1},
    {"BOOTS", 61, -1},
    {"HOLOBRAX", 1348, -1},
};

// Tile ids that the game code uses bare, and the row that carries each. A negative id is a GT-only row.
struct LiteralId
{
    // -36 means that the row must have GT tile 36 and no first-game number.
    int32_t id;
    const char *label;
    bool everyGame; // the rule holds in GT too, so the row needs a GT tile
};
// Each id may appear once; checkRows reports a repeated one.
const LiteralId literalIds[] = {
    {603, "NAKED1", true},
    {753, "STATUE", true},
    {4864, "WOMAN", true},
    {1294, "PODFEM1", false},
    {1312, "FEM1", false},
    {1317, "FEM2", false},
    {1321, "FEM3", false},
    {1323, "FEM5", false},
    {1325, "FEM4", false},
    {1334, "FEM6", false},
    {1336, "FEM8", false},
    {1395, "FEM7", false},
    {3450, "FEM10", false},
    {675, "WATERBUBBLEMAKER", false},
    {904, "WOODENHORSE", false},
    {1026, "CONE", false},
    {1062, "HORSEONSIDE", false},
    {1227, "NUKEBARREL", false},
    {1228, "NUKEBARRELDENTED", false},
    {1229, "NUKEBARRELLEAKED", false},
    {1232, "CANWITHSOMETHING", false},
    {1238, "EXPLODINGBARREL", false},
    {1240, "FIREBARREL", false},
    {2566, "TRIPBOMB", false},
    {-36, "DESTRUCTO", false},
    {-1930, "SOUNDFX", false},
    {-5376, "EXPLOSION3", false},
    {-4649, "BIKER", false},
    {-5890, "MINIONBOAT", false},
    {-5891, "HULKBOAT", false},
    {-6401, "CHEERBOAT", false},
    {-7192, "BIKERBV2", false},
    {-7206, "BIKERB", false},
    {-7199, "CHEERB", false},
    {-7233, "MAKEOUT", false},
};

// Shared labels that a GT or HT rule of the game code names: they need a GT tile.
const char *const gtNamed[] = {
    "RAT",
    "SHARK",
    "DRONE",
    "RECON",
    "EGG",
    "INNERJAW",
    "FECES",
    "GREENSLIME",
    "KNEE",
    "FIRSTGUNSPRITE",
    "SHOTGUNSPRITE",
    "CHAINGUNSPRITE",
    "RPGSPRITE",
    "HEAVYHBOMB",
    "SHRINKERSPRITE",
    "DEVISTATORSPRITE",
    "TRIPBOMBSPRITE",
    "FREEZEBLAST",
    "DEVISTATORAMMO",
    "RPGAMMO",
    "SHIELD",
    "FREEZESPRITE",
    "FREEZEAMMO",
    "NUKEBUTTON",
    "MULTISWITCH",
    "ACCESSSWITCH",
    "ACCESSSWITCH2",
    "CAMERA1",
    "BOLT1",
    "CRACK1",
    "CRACK4",
    "SCRAP1",
    "SCRAP6",
    "GLASSPIECES",
    "JIBS2",
};

// The tiles a label's code draws or switches to: offsets from the label's tile.
struct FrameBlock
{
    const char *label;
    // Both ends are included, and lo may be negative where frames lie before the label's tile.
    // APLAYER on 1405 with 0 to 394 covers 1405 to 1799.
    int lo, hi;
};
// A label without a tile in the game under test is passed over, so blocks of both games can share
// this list.
const FrameBlock frameBlocks[] = {
    {"FREEZEAMMO", 0, 1},
    {"LA", 0, 4},
    {"MOONSKY1", 0, 3},
    {"BIGORBIT1", 0, 4},
    {"NUKEBUTTON", 0, 3},
    {"MULTISWITCH", 0, 3},
    {"DIPSWITCH3", 0, 1},
    {"ALIENSWITCH", 0, 1},
    {"FLOORSLIME", 0, 2},
    {"WATERTILE2", 0, 2},
    {"W_SCREENBREAK", 0, 2},
    {"W_FORCEFIELD", 0, 2},
    {"WATERFOUNTAIN", 0, 3},
    {"CAMERA1", 0, 4},
    {"BOLT1", 0, 4},
    {"SIDEBOLT1", 0, 4},
    {"TOILETWATER", 0, 3},
    {"GLASSPIECES", 0, 2},
    {"CRANE", 0, 3},
    {"MONEY", 0, 1},
    {"MAIL", 0, 1},
    {"PAPER", 0, 1},
    {"SEENINEDEAD", 0, 1},
    {"INNERJAW", 0, 1},
    {"GREENSLIME", 0, 7},
    {"CAMCORNER", 0, 1},
    {"SLIDEBAR", 0, 1},
    {"CHAIR3", 0, 4},
    {"SCRAP6", 0, 24},
    {"SCRAP1", 0, 15},
    {"SCRAP3", 0, 3},
    {"SCRAP5", 0, 3},
    {"KNEE", 0, 7},
    {"FIRSTGUN", 0, 8},
    {"FIRSTGUNRELOAD", 0, 2},
    {"SHOTGUN", 0, 21},
    {"CHAINGUN", 0, 6},
    {"RPGGUN", 0, 7},
    {"SHRINKER", -2, 6},
    {"DEVISTATOR", 0, 1},
    {"HANDHOLDINGLASER", 0, 3},
    {"FREEZE", 0, 5},
    {"HANDREMOTE", 0, 2},
    {"HANDTHROW", 0, 5},
    {"SCUBAMASK", 0, 4},
    {"CRACKKNUCKLES", 0, 3},
    {"TIP", 0, 1},
    {"GROWSPARK", 0, 3},
    {"SHRINKSPARK", 0, 7},
    {"FIRELASER", 0, 5},
    {"SPIT", 0, 3},
    {"RPG", 0, 6},
    {"RECON", 0, 13},
    {"RAT", 0, 4},
    {"PLAYERONWATER", 0, 9},
    {"APLAYER", 0, 394},
    {"SHELL", 0, 1},
    {"WATERSPLASH2", 0, 4},
    {"BIGALPHANUM", -11, 81},
    {"THREEBYFIVE", 0, 11},
    {"MINIFONT", 0, 89},
    {"BONUSSCREEN", 0, 5},
    {"VIEWBORDER", 0, 1},
    {"VICTORY1", 0, 8},
    {"CDPLAYER", 0, 3},
    {"AMMO_ICON", 0, 10},
    {"LANEPICS", 0, 5},
    {"RPGGUN2", 0, 7},
    {"MOTOHIT", 0, 4},
    {"BOATHIT", 0, 8},
    {"MULTISWITCH2", 0, 3},
    {"BILLYRAY", 0, 9},
    {"HENSTAND", 0, 1},
    {"PIG", 0, 11},
    {"BIKER", 0, 88},
    {"CHEER", 0, 151},
    {"EMPTYBOAT", 0, 6},
    {"EMPTYBIKE", 0, 6},
    {"RPG2", 0, 6},
    {"CHEERBLADE", 0, 3},
    {"CHEERBOMB", 0, 3},
    {"SLINGBLADE", 0, 7},
    {"MUD", 0, 4},
    {"GTTILE409", 0, 7},
    {"GTTILE3440", 0, 1},
    {"GTTILE3643", 0, 2},
    {"GTTILE2944", 0, 4},
    {"GTTILE2034", 0, 1},
    {"GTTILE3500", 0, 5},
    {"GTTILE5090", 0, 3},
    {"GTTILE7274", 0, 4},
    {"GTTILE7184", 0, 6},
    {"GTTILE7213", 0, 6},
    {"GTTILE8624", -1, 0},
    // Switches: the tile after each is its "on" frame.
    {"SLOTDOOR", 0, 1},
    {"LIGHTSWITCH", 0, 1},
    {"SPACEDOORSWITCH", 0, 1},
    {"SPACELIGHTSWITCH", 0, 1},
    {"FRANKENSTINESWITCH", 0, 1},
    {"DIPSWITCH", 0, 1},
    {"DIPSWITCH2", 0, 1},
    {"TECHSWITCH", 0, 1},
    {"LIGHTSWITCH2", 0, 1},
    {"POWERSWITCH1", 0, 1},
    {"LOCKSWITCH1", 0, 1},
    {"POWERSWITCH2", 0, 1},
    {"HANDSWITCH", 0, 1},
    {"PULLSWITCH", 0, 1},
    {"HANDPRINTSWITCH", 0, 1},
    {"ACCESSSWITCH", 0, 1},
    {"ACCESSSWITCH2", 0, 1},
    {"GTTILE8464", 0, 1},
    // The sample script's actors (their action frames are checked as well).
    {"DRONE", 0, 12},
    {"SNAKEP", 0, 1},
};

// Labels that a block names, so they may stand inside it.
struct BlockInside
{
    const char *block;
    // Unused places are null, which readers must skip.
    const char *labels[8];
};
// The permission goes one way: SCRAP1 may stand inside SCRAP6's block, but SCRAP6 may not stand
// inside SCRAP1's.
const BlockInside blockInside[] = {
    {"SCRAP6", {"SCRAP1", "SCRAP2", "SCRAP3", "SCRAP4", "SCRAP5"}},
    {"SCRAP1", {"SCRAP2", "SCRAP3", "SCRAP4", "SCRAP5"}},
    {"MOONSKY1", {"MOONSKY2", "MOONSKY3", "MOONSKY4"}},
    {"BIGORBIT1", {"BIGORBIT2", "BIGORBIT3", "BIGORBIT4", "BIGORBIT5"}},
    {"BIGALPHANUM", {"BIGPERIOD", "BIGCOMMA", "BIGX", "BIGQ", "BIGSEMI", "BIGCOLIN"}},
};

// Tile ranges between two labels: they hold those labels and the rows between them in the table.
struct LabelRange
{
    const char *from, *to;
    // How many tiles past the tile of the closing label still belong to the range.
    int toExtra;
};
const LabelRange labelRanges[] = {
    {"SCRAP6", "SCRAP5", 3},
    {"STARTALPHANUM", "ENDALPHANUM", 0},
    {"CRACK1", "CRACK4", 0},
};

// GT tile ranges between two GT tiles: no label but the pinned GTTILE rows stands inside.
const int32_t gtRanges[][2] = {
    {280, 283},   {285, 293},   {1814, 1817}, {1939, 2004}, {1986, 1988}, {1988, 2005}, {2025, 2028}, {2123, 2126},
    {2156, 2161}, {2445, 2450}, {2636, 2637}, {2878, 2879}, {2898, 2899}, {2945, 2949}, {3122, 3124}, {3190, 3192},
    {3762, 3765}, {5038, 5041}, {5053, 5055}, {5056, 5059}, {5064, 5067}, {7696, 7697}, {7704, 7705}, {8162, 8168},
    {8215, 8218}, {8222, 8224}, {8370, 8373}, {8396, 8399}, {8567, 8571}, {8589, 8595}, {8596, 8598}, {8682, 8683},
};

// Literal tiles of the game code and the engine's reserved tiles: no label stands on them.
const int32_t offTiles[] = {0, 200, 562, 929, 2504, 2505, 2506, 3290, 3292, 3293};
constexpr int32_t FONT_FIRST = 2821, FONT_LAST = 2915; // the console font and its cursor
// checkNumbering passes the length of this list as a plain 3, so a new entry needs a change there
// as well.
const char *const fontLabels[] = {"SMALLFNTCURSOR", "STARTALPHANUM", "ENDALPHANUM"};

// Accepts "GTTILE" followed by digits alone and hands back their value, so GTTILE409 gives 409.
// The bare prefix or a letter among the digits fails, and *number is then left untouched.
bool isGtTileRow(const char *label, int32_t *number)
{
    if (strncmp(label, "GTTILE", 6) != 0 || !label[6])
        return false;
    int32_t n = 0;
    for (const char *p = label + 6; *p; p++)
    {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
    }
    *number = n;
    return true;
}

// Compares whole labels, case included, and skips null entries.
bool inList(const char *label, const char *const *list, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (list[i] && !strcmp(label, list[i]))
            return true;
    return false;
}

// Collects messages in the order they are found; nothing is printed here.
struct Problems
{
    std::vector<std::string> list;
    // The format is argument 2 for the compiler's check, because the hidden object pointer counts
    // as argument 1.
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        // A longer message is cut at 255 characters, still with its closing NUL.
        char text[256];
        va_list ap;
        va_start(ap, format);
        vsnprintf(text, sizeof(text), format, ap);
        va_end(ap);
        list.push_back(text);
    }
};

// The rows under test with their lookup by label.
struct Table
{
    // Only a reference, so the caller's rows must outlive the table and must not change while it
    // is used.
    const std::vector<LabelRow> &rows;
    std::map<std::string, int> index;
    explicit Table(const std::vector<LabelRow> &r) : rows(r)
    {
        // If a label occurs twice, the later row wins, and every lookup by name sees only that
        // one.
        for (size_t i = 0; i < rows.size(); i++)
            index[rows[i].label] = (int)i;
    }
    const LabelRow *find(const char *label) const
    {
        auto it = index.find(label);
        return it == index.end() ? nullptr : &rows[it->second];
    }
    int rowIndex(const char *label) const
    {
        auto it = index.find(label);
        return it == index.end() ? -1 : it->second;
    }
    // A missing label gives -1, while a row without a tile in this game gives 0. Callers test for
    // n <= 0 to cover both.
    int32_t tile(GameKind kind, const char *label) const
    {
        const LabelRow *r = find(label);
        return r ? labelTile(kind, *r) : -1;
    }
};

// Pinned rows may stand anywhere: the anchors and, in GT, the GTTILEnnnn rows.
bool isPinned(GameKind kind, const char *label)
{
    int32_t n;
    // Tested before the anchors, so in GT and HT each numbered GTTILE row is pinned without being
    // listed.
    if (isGtKind(kind) && isGtTileRow(label, &n))
        return true;
    // An anchor without a number in this game is not pinned: UFO1 has 0 for the first game, so it
    // gets no exemption there.
    for (const Anchor &a : anchors)
        if (!strcmp(a.label, label))
            return (isGtKind(kind) ? a.gt : a.first) > 0;
    return false;
}

void checkRows(const Table &tab, Problems &p)
{
    int count = (int)tab.rows.size();
    if (count != 1411)
        p.add("the table has %d rows, not 1411", count);
    // Starting at 0 also makes the first number at least 1.
    int32_t last = 0;
    int gtLess = 0;
    for (int i = 0; i < count; i++)
    {
        const LabelRow &r = tab.rows[i];
        if (i < FIRST_GAME_ROWS)
        {
            if (r.firstNumber <= last)
                p.add("row %d %s: first-game number %d does not follow %d", i + 1, r.label, r.firstNumber, last);
            // Moves on even after a problem, so the next row is measured against the wrong number:
            // in 5, 9, 7, 8 the 7 is reported, and 8 passes because it follows 7.
            last = r.firstNumber;
            if (r.gtNumber == 0)
            {
                gtLess++;
                // A row without a GT tile is allowed unless a GT rule needs it.
                if (inList(r.label, gtNamed, sizeof(gtNamed) / sizeof(gtNamed[0])))
                    p.add("%s has no GT tile but a GT rule names it", r.label);
            }
        }
        else
        {
            if (r.firstNumber != 0)
                p.add("GT-only row %s has a first-game number", r.label);
            if (r.gtNumber == 0)
                p.add("GT-only row %s has no GT tile", r.label);
        }
        int32_t n;
        // The digits in such a label are its GT tile, so the two must agree.
        if (isGtTileRow(r.label, &n) && r.gtNumber != n)
            p.add("%s has the GT tile %d", r.label, r.gtNumber);
    }
    if (gtLess != GT_LESS_ROWS)
        p.add("%d first-game rows have no GT tile, not %d", gtLess, GT_LESS_ROWS);
    // The count is tested first, so the row after the first-game rows is read only if there is
    // one.
    if (count <= FIRST_GAME_ROWS || strcmp(tab.rows[FIRST_GAME_ROWS].label, "GTTILE11") ||
        strcmp(tab.rows[count - 1].label, "MAMAJIBB"))
        p.add("the GT-only rows do not run from GTTILE11 to MAMAJIBB");

    for (const Anchor &a : anchors)
    {
        const LabelRow *r = tab.find(a.label);
        // A gt of 0 is a real demand: CLOUDYOCEAN must have no GT tile. Only -1 leaves that number
        // open.
        if (!r)
            p.add("anchor %s is missing", a.label);
        else if (r->firstNumber != a.first || (a.gt >= 0 && r->gtNumber != a.gt))
            p.add("anchor %s is %d / %d", a.label, r->firstNumber, r->gtNumber);
    }
    for (const LiteralId &l : literalIds)
    {
        const LabelRow *r = tab.find(l.label);
        int32_t n;
        // The order matters: a missing row has to be caught first, since the later tests read
        // through r.
        if (!r)
            p.add("the row %s of id %d is missing", l.label, l.id);
        else if ((l.id > 0 ? r->firstNumber != l.id : r->firstNumber != 0 || r->gtNumber != -l.id))
            p.add("id %d is not the row %s", l.id, l.label);
        else if (isGtTileRow(r->label, &n))
            p.add("id %d stands on a GTTILE row", l.id);
        else if (l.everyGame && r->gtNumber == 0)
            p.add("id %d acts in every game but %s has no GT tile", l.id, l.label);
        // Entries are told apart by address, so a repeated id is reported twice, once from each
        // side.
        for (const LiteralId &m : literalIds)
            if (&m != &l && m.id == l.id)
                p.add("id %d has two rows", l.id);
    }
}

void checkNumbering(const Table &tab, GameKind kind, Problems &p)
{
    // Which label stands on each tile of this game.
    std::map<int32_t, const char *> owner;
    for (const LabelRow &r : tab.rows)
    {
        int32_t t = labelTile(kind, r);
        // 0 means that the label has no tile in this game. Such labels never enter the map, so any
        // number of them may share it.
        if (t == 0)
            continue;
        // The tile still goes into the map after this report, so a clash on it is found too.
        if (t < 0 || t >= ART_TILES)
            p.add("%s: tile %d is outside the ART tiles", r.label, t);
        // The first row keeps a disputed tile. Later checks on that tile therefore see only the
        // first label.
        auto it = owner.find(t);
        if (it != owner.end())
            p.add("tile %d is both %s and %s", t, it->second, r.label);
        else
            owner[t] = r.label;
    }
    // The anchor holds UFO1 to 5270 in the table itself, so this tests that labelTile gives HT its
    // own number.
    if (kind == GameKind::Ht && tab.tile(kind, "UFO1") != 5260)
        p.add("HT's UFO1 is not on 5260");
    // count has to come before owner[5260]: indexing a std::map with a missing key would add a
    // null label, which strcmp cannot take. The checks below follow the same pattern.
    if (isGtKind(kind) && owner.count(5260) && strcmp(owner[5260], kind == GameKind::Ht ? "UFO1" : ""))
        p.add("%s stands on 5260, HT's UFO1", owner[5260]);

    for (int32_t t : offTiles)
        if (owner.count(t))
            p.add("%s stands on the literal tile %d", owner[t], t);
    if (owner.count(13) && strcmp(owner[13], "FOF"))
        p.add("%s stands on 13", owner[13]);
    // Both ends count, which makes 95 tiles. Pinned rows are let through, as their numbers cannot
    // be moved out of the way.
    for (int32_t t = FONT_FIRST; t <= FONT_LAST; t++)
        if (owner.count(t) && !inList(owner[t], fontLabels, 3) && !isPinned(kind, owner[t]))
            p.add("%s stands on the console font tile %d", owner[t], t);

    // A block holds its label, the labels it names and pinned rows.
    auto checkSpan = [&](const char *label, int32_t from, int32_t to, const std::set<std::string> &inside)
    {
        // The span includes both ends; if to is below from, nothing is checked.
        for (int32_t t = from; t <= to; t++)
        {
            // Tested for each tile whether or not a label stands on it, because a block must not
            // reach a literal tile even when it is free.
            for (int32_t off : offTiles)
                if (t == off)
                    p.add("the tiles of %s reach the literal tile %d", label, t);
            auto it = owner.find(t);
            // A tile passes if it is free, belongs to the label itself, is named in inside or is
            // held by a pinned row.
            if (it == owner.end() || !strcmp(it->second, label) || inside.count(it->second) ||
                isPinned(kind, it->second))
                continue;
            p.add("%s stands among the tiles of %s (%d)", it->second, label, t);
        }
    };
    for (const FrameBlock &b : frameBlocks)
    {
        int32_t n = tab.tile(kind, b.label);
        if (n <= 0)
            continue;
        std::set<std::string> inside;
        // Most blocks have no entry here, so their set stays empty and they admit no other labels
        // but pinned ones.
        for (const BlockInside &in : blockInside)
            if (!strcmp(in.block, b.label))
                for (const char *l : in.labels)
                    if (l)
                        inside.insert(l);
        checkSpan(b.label, n + b.lo, n + b.hi, inside);
    }
    for (const LabelRange &r : labelRanges)
    {
        int32_t a = tab.tile(kind, r.from), b = tab.tile(kind, r.to);
        // A range is checked only if both of its ends have a tile in this game.
        if (a <= 0 || b <= 0)
            continue;
        std::set<std::string> inside;
        // Goes by row order, not by tile number. If the closing label stood before the opening one
        // in the table, the set would stay empty and the labels in between would be reported.
        for (int i = tab.rowIndex(r.from); i >= 0 && i <= tab.rowIndex(r.to); i++)
            inside.insert(tab.rows[i].label);
        checkSpan(r.from, a, b + r.toExtra, inside);
    }
    // These ranges have no label of their own and allow none, so only pinned rows may stand
    // inside.
    if (isGtKind(kind))
        for (const auto &r : gtRanges)
            checkSpan("a GT tile range", r[0], r[1], {});
    for (const SampleTileUse &u : sampleTileUses())
    {
        int32_t n = tab.tile(kind, u.label);
        // Unlike a frame block, a label that the sample uses must exist in the game under test, so
        // a missing one is a problem and not a skip.
        if (n <= 0)
            p.add("the sample uses %s, which this game lacks", u.label);
        else
            checkSpan(u.label, n, n + u.lastFrame, {});
    }
}

} // namespace

// Takes the rows as an argument, so a table other than the built-in one can be checked as well.
// Problems of the rows come before those of the numbering.
std::vector<std::string> checkTileLabelRows(GameKind kind, const std::vector<LabelRow> &rows)
{
    Table tab(rows);
    Problems p;
    checkRows(tab, p);
    checkNumbering(tab, kind, p);
    return p.list;
}

// Copies the built-in rows into a temporary vector. It lasts until the call is over, which is long
// enough for the table that refers to it, and the returned messages are strings of their own.
std::vector<std::string> checkTileLabels(GameKind kind)
{
    return checkTileLabelRows(kind, std::vector<LabelRow>(labelRows, labelRows + labelRowCount));
}

} // namespace datawriter
