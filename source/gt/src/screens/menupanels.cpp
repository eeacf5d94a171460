// What a menu screen shows besides its entries: the logo, hints, the colour references, the save preview, the
// network game summary, the questions and notices, the player preview and the credit and about pages.
#include "menus.h"

#include "baselayer.h"
#include "concompile.h"
#include "frame.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "levels.h"
#include "levelstate.h"
#include "palette.h"
#include "playerstate.h"
#include "savegame.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <cstdio>
#include <cstring>

namespace
{
// Screen positions are 16.16 fixed point: F(160) is 10485760. Whole units only fit up to 32767.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// The running save format's revision: the saves' user version, which nothing changes from 0.
constexpr uint32_t kSaveRevision = 0;

// Shared by the panels for formatted lines, so a line has to be drawn before the next one is
// formatted. A string that is itself an argument of such a format needs another buffer, as
// titleText has.
char text[1024];

// An unknown tile counts as zero wide, which drops it out of position arithmetic.
int32_t tileW(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

int32_t tileH(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

// Tiles outside the table are skipped. The clipping area is the whole screen, or 320 by 200 while
// no screen size is set.
void drawTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int32_t tile, int8_t shade, uint8_t pal,
              int32_t orientation)
{
    if (tile < 0 || tile >= TILE_COUNT)
        return;
    Screen_DrawTile(x, y, zoom, angle, (int16_t)tile, shade, pal, orientation, 0, 0, 0, 0, (xdim > 0 ? xdim : 320) - 1,
                    (ydim > 0 ? ydim : 200) - 1);
}

// Centred game text whose block's top stands at y.
void centred(int32_t originX, int32_t originY, int32_t y, const char *line)
{
    Menu_DrawCentredGameText(originX, originY + F(y), line, 0);
}

// A question or the clean-up message: over the darkened frame.
void question(int32_t originX, int32_t originY, int32_t y, const char *line)
{
    paletteDimScreen(1);
    centred(originX, originY, y, line);
}

// ---- the save preview ----

// A title of the save list as text: at most 31 characters, whatever byte 31 holds.
const char *titleText(const char *title)
{
    static char copy[SAVE_NAME_SIZE];
    // Cleared first because the copy below brings no terminator. The buffer is static, so a result
    // is good only until the next call.
    memset(copy, 0, sizeof(copy));
    memcpy(copy, title, strnlen(title, SAVE_NAME_SIZE - 1));
    return copy;
}

// Null for a row outside the list, including the -1 that the save screen's first row turns into.
// Both counts must allow the row before its entry is used.
const SaveEntry *saveRow(int32_t row)
{
    return row >= 0 && row < Menu_SaveCount() && row < g_saveList.menuCount ? &g_saveList.menu[row] : nullptr;
}

// Uses the same centre as picture, so the word stands where the preview image would otherwise be.
void pictureWord(int32_t originX, int32_t originY, const char *word)
{
    Text_DrawBigText(originX + F(101), originY + F(97), 0, word, 26, TXF_ANCHOR_HCENTRE | TXF_ANCHOR_VCENTRE);
}

void picture(int32_t originX, int32_t originY, int32_t tile)
{
    drawTile(originX + F(101), originY + F(97), 32768, 512, tile, -32, 0, 78);
}

// Episode and level count from 0, skill from 1. The map name may be null and is then left out.
struct GameLines
{
    int32_t players, episode, level, skill;
    const char *mapName;
};

// The lines under the picture; names out of range show "^10unnamed^0" or nothing.
void gameLines(int32_t originX, int32_t originY, const GameLines &g)
{
    // A game with one player gets no line for it.
    if (g.players > 1)
    {
        snprintf(text, sizeof(text), "Players: %-2d                      ", g.players);
        centred(originX, originY, 156, text);
    }
    const int32_t slot = g.episode * MAXLEVELS + g.level;
    // Checked part by part, since a level past its episode would still give a valid-looking slot
    // belonging to the next episode. The slot is used as an index only when this holds.
    const bool levelKnown = g.episode >= 0 && g.episode < MAXVOLUMES && g.level >= 0 && g.level < MAXLEVELS;
    const char *levelName = levelKnown && g_levels[slot].name && g_levels[slot].name[0] ? g_levels[slot].name : nullptr;
    // Skill 1 is the first name; 0 becomes -1 and leaves the name empty.
    const int32_t skill = g.skill - 1;
    const char *skillName = skill >= 0 && skill < MAXSKILLS ? g_skillNames[skill] : "";
    snprintf(text, sizeof(text), "%s / %s", levelName ? levelName : "^10unnamed^0", skillName);
    centred(originX, originY, 168, text);
    // The map name is shown only for episode 0, level 7, whose entry in the level table does not
    // tell which map is played.
    if (g.episode == 0 && g.level == 7 && g.mapName)
        centred(originX, originY, 180, g.mapName);
}

void olderVersion(int32_t originX, int32_t originY, const SaveHeader &h)
{
    pictureWord(originX, originY, "Previous\nVersion");
    // The low seven bits of the pointer size are bytes: 4 gives 32-bit and 8 gives 64-bit. The top
    // bit is masked off, so 0x84 also reads as 32-bit.
    snprintf(text, sizeof(text), "Saved: %d.%d.%d.%u %d-bit", h.majorVersion, h.minorVersion, h.byteVersion,
             h.userVersion, (h.pointerSize & 0x7F) * 8);
    Menu_DrawGameText(originX + F(31), originY + F(104), text);
    snprintf(text, sizeof(text), "Our: %d.%d.%d.%u %d-bit", 1, 7, G_SaveByteVersion(), kSaveRevision, 32);
    Menu_DrawGameText(originX + F(47), originY + F(114), text);
}

void savedGameLines(int32_t originX, int32_t originY)
{
    const SaveHeader &h = g_menuSavePreview.header;
    static char mapName[sizeof(h.mapName)];
    // Copied out so that a terminator can be forced; the name in the header may fill its whole
    // field.
    memcpy(mapName, h.mapName, sizeof(mapName));
    mapName[sizeof(mapName) - 1] = 0;
    gameLines(originX, originY, {h.numPlayers, h.episode, h.level, h.skill, mapName});
}

// Describes the game in progress from the settings in force, not from the pending choices of the
// menus.
void runningGameLines(int32_t originX, int32_t originY)
{
    gameLines(originX, originY,
              {g_numPlayers, g_settings.episode, g_settings.level, g_settings.skill, g_levelState.mapFileName});
}

// Draws the box and its frame, then fills them by screen and row. On the load screen (300) the
// lines describe the saved game; otherwise they describe the running game, except for an obsolete
// save, which shows its version instead.
void savePreview(int32_t id, int32_t originX, int32_t originY)
{
    Menu_DrawDarkBox(originX + F(198), originY + F(47), F(102), F(100), 33);
    // The frame is made of two tiles: WINDOWBORDER2 for the left and right sides and WINDOWBORDER1
    // for the top and bottom, each turned to suit its side. The columns are tile, x, y and angle.
    const int32_t borders[4][4] = {{WINDOWBORDER2, 22, 97, 0},
                                   {WINDOWBORDER2, 180, 97, 1024},
                                   {WINDOWBORDER1, 99, 50, 512},
                                   {WINDOWBORDER1, 103, 144, 1536}};
    for (const auto &b : borders)
        drawTile(originX + F(b[1]), originY + F(b[2]), 65536, (int16_t)b[3], b[0], 24, 0, 10);

    if (id == 300)
    {
        const int32_t s = menutree::loadGame.current;
        const SaveEntry *e = saveRow(s);
        if (!e)
        {
            pictureWord(originX, originY, "Empty");
            return;
        }
        // An entry without a file name has nothing to preview, so the frame stays empty.
        if (!e->fileName[0])
            return;
        picture(originX, originY, SAVE_PREVIEW_TILE);
        if (g_menuSavePreview.obsolete)
            olderVersion(originX, originY, g_menuSavePreview.header);
        else
            savedGameLines(originX, originY);
        return;
    }

    // A text field with an edit buffer is having its name typed. The picture is then the current
    // screenshot and not the old save's image. The type is tested before the cast, and empty list
    // places are skipped.
    const MenuItemList &list = menutree::saveGame;
    for (int32_t i = 0; i < list.count; i++)
        if (list.items[i] && list.items[i]->type == MENUITEM_TEXTFIELD &&
            ((const MenuTextField *)list.items[i]->object)->editBuffer)
        {
            picture(originX, originY, SAVE_SCREENSHOT_TILE);
            runningGameLines(originX, originY);
            return;
        }
    const int32_t s = list.current;
    // The save screen has one more row at the top than the list of saves, so row 3 is entry 2. Row
    // 0, or a row without an entry, is shown as "New".
    const SaveEntry *e = s > 0 ? saveRow(s - 1) : nullptr;
    if (!e)
    {
        pictureWord(originX, originY, "New");
        runningGameLines(originX, originY);
        return;
    }
    // For an existing save the picture is the old one while the lines below describe the running
    // game, which would replace it. An obsolete save shows both versions and stops there.
    if (e->fileName[0])
    {
        picture(originX, originY, SAVE_PREVIEW_TILE);
        if (g_menuSavePreview.obsolete)
        {
            olderVersion(originX, originY, g_menuSavePreview.header);
            return;
        }
    }
    runningGameLines(originX, originY);
}

// ---- the network game summary ----

const char *nameIn(const MenuChoiceSet &set, int32_t value)
{
    // Finds a name by value, not by position. Without a value table the position is the value, the
    // first match wins, and an unknown value gives an empty text.
    for (int32_t i = 0; i < set.count; i++)
        if ((set.values ? set.values[i] : i) == value)
            return set.names[i];
    return "";
}

// Shows the pending choices of the game being set up, not the settings of the game in progress.
void networkSummary(void)
{
    const GameSettings &s = g_settings;
    const int32_t labelPal = MiniTextStyle.palUnselected, valuePal = MiniTextStyle.palUnselectedRight;
    const int32_t episode = s.menuEpisode, level = s.menuLevel;
    const int32_t slot = episode * MAXLEVELS + level;
    // The range tests must stay in front of the table access, as the slot is computed from
    // unchecked settings.
    const char *levelName =
        episode >= 0 && episode < MAXVOLUMES && level >= 0 && level < MAXLEVELS && g_levels[slot].name
            ? g_levels[slot].name
            : "";
    // The last name of the set is its "None" entry, so a skill must lie below count - 1 to be
    // shown. Values outside give an empty text.
    const char *monsters = s.menuMonstersOff && s.menuSkill <= 0
                               ? "None"
                               : (s.menuSkill >= 0 && s.menuSkill < menutree::monsterChoices.count - 1
                                      ? menutree::monsterChoices.names[s.menuSkill]
                                      : "");
    // The fifth row depends on the game type: type 0 shows markers, type 1 friendly fire, and
    // others leave both label and value blank.
    const char *option = s.menuGameType == 0 ? "Markers" : s.menuGameType == 1 ? "Friendly Fire" : "";
    const int32_t optionValue = s.menuGameType == 0 ? s.menuMarkers : s.menuFriendlyFire;
    const char *rows[6][2] = {{"Game Type", nameIn(menutree::gameTypes, s.menuGameType)},
                              {"Episode", nameIn(menutree::episodeChoices, episode)},
                              {"Level", levelName},
                              {menutree::netMonsters.name, monsters},
                              {option, option[0] ? (optionValue ? "On" : "Off") : ""},
                              {"User Map", ""}};
    // Six lines, 8 units apart, from 90 down to 130, with labels at 90 and values at 150.
    for (int32_t r = 0; r < 6; r++)
    {
        minitext(F(90), F(90 + 8 * r), rows[r][0], 0, labelPal, 2074);
        minitext(F(150), F(90 + 8 * r), rows[r][1], 0, valuePal, 2074);
    }
}

// ---- the player preview ----

// The standing player turns a view every 16 clock units; the view number is taken modulo the views, never
// negative, so the frames stay inside the player's own pictures.
int32_t previewTile(void)
{
    const int32_t views = Game_IsGt() ? 8 : 4;
    // The negative step makes the view number run backwards. At 48 ticks the step is -3; with 8
    // views that gives view 5 and tile 3881 - 25 = 3856.
    const int32_t step = -(int32_t)(totalclock.ticks >> 4);
    // The remainder of a negative number is negative or zero in C++, so the views are added before
    // the second remainder.
    const int32_t view = ((step % views) + views) % views;
    return (Game_IsGt() ? 3881 : 1441) - 5 * view;
}

void playerPreview(const MenuItem *selected, int32_t originX, int32_t originY)
{
    static const uint8_t teamPals[4] = {3, 10, 11, 12};
    const int32_t tile = previewTile();
    // The offset comes from the fixed tile APLAYER and not from the frame being shown, so frames
    // of different height do not shift the figure. A height of 80 adds 20 in GT and 40 elsewhere.
    const int32_t y = F(24) + tileH(APLAYER) * (Game_IsGt() ? 16384 : 32768);
    // The team's palette replaces the player's colour only while the cursor is on the team entry
    // and the team is one of the four in the table.
    uint8_t pal = (uint8_t)g_settings.color;
    if (selected == &menutree::teamItem && g_settings.team >= 0 && g_settings.team < 4)
        pal = teamPals[g_settings.team];
    drawTile(originX + F(260), originY + y, Game_IsGt() ? 24576 : 49152, 0, tile, 0, pal, 10);
}

// ---- credit and about pages ----

// Our own credits: the roles of the Thornvel project and the texts of its distribution.
struct CreditBlock
{
    // Top of the block in screen units; the longer texts start higher so that they stay around the
    // middle of the screen.
    int32_t y;
    const char *lines;
};

// GT shows the first 22 blocks and the last, HT all of them.
const CreditBlock gtCredits[] = {
    {60, "THORNVEL\n\nA GAME PROGRAM OF OUR OWN\nON THE STRUX ENGINE"},
    {70, "GAME DESIGN\n\nTHE THORNVEL TEAM"},
    {60, "ENGINE PROGRAMMING\n\nTHE STRUX TEAM\nTHE THORNVEL TEAM"},
    {70, "GAME PROGRAMMING\n\nTHE THORNVEL TEAM"},
    {60, "SCRIPT LANGUAGE\n\nTHE COMPILER CREW\nTHE VIRTUAL MACHINE CREW"},
    {60, "RENDERING\n\nTHE SOFTWARE RENDERER CREW\nTHE OPENGL CREW"},
    {70, "SOUND AND MUSIC\n\nTHE MIXER CREW"},
    {60, "FM SYNTHESIS\n\nTHE OPL3 EMULATOR CREW\nTHE MIDI SEQUENCER CREW"},
    {70, "MENUS AND SCREENS\n\nTHE FRONT END CREW"},
    {70, "CUTSCENES\n\nTHE ANIMATION CREW"},
    {60, "SAVEGAMES AND DEMOS\n\nTHE SNAPSHOT CREW\nTHE DEMO CREW"},
    {70, "NETWORK GAME\n\nTHE LOCK STEP CREW"},
    {70, "PLATFORM LAYERS\n\nTHE WINDOW CREW"},
    {60, "SAMPLE DATA\n\nTHE DATA WRITERS\nTHE MAP BUILDERS"},
    {70, "LEVEL DESIGN\n\nTHE SAMPLE EPISODE CREW"},
    {70, "TESTS\n\nTHE TEST CREW"},
    {70, "BENCHMARKS\n\nTHE SPEED CREW"},
    {60, "FUZZING\n\nEVERY PARSER\nAND EVERY PACKET"},
    {70, "DOCUMENTATION\n\nTHE HACKING GUIDE WRITERS"},
    {60, "BUILD AND TOOLS\n\nTHE CMAKE CREW\nTHE CI CREW"},
    {40, "STRUX ENGINE\n\nTHE STRUX ENGINE TEAM\n\nUSED BY PERMISSION\nOF ITS TEAM"},
    {50, "SPECIAL THANKS TO\n\nEVERYONE WHO FILED AN ISSUE\nEVERYONE WHO READ THE CODE\nEVERYONE WHO PLAYED"},
    {70, "OPENGL MODELS\n\nTHE MODEL CREW"},
    {70, "TEXTURE CACHE\n\nTHE CACHE CREW"},
    {70, "VEHICLES\n\nTHE RIDING CREW"},
    {70, "SECTOR EFFECTS\n\nTHE LIGHTING CREW"},
    {70, "WEAPONS\n\nTHE FIRING CREW"},
    {70, "PLAYER LOGIC\n\nTHE MOVEMENT CREW"},
    {50, "MORE SPECIAL THANKS\n\nTHE REVIEWERS\nTHE COORDINATOR\nAND YOU"},
    {60, "THORNVEL IS A PROGRAM OF\nTHE THORNVEL PROJECT\n\nMADE FOR STUDY AND PLAY"},
};
// The table has 30 blocks, and the last index is used as the closing page. New blocks belong
// before the last one, and with fewer than 30 the HT page 989 would read past the end.
constexpr int32_t kGtCreditCount = (int32_t)(sizeof(gtCredits) / sizeof(gtCredits[0]));

void gtCreditPage(int32_t id, int32_t originX, int32_t originY)
{
    int32_t block;
    // HT maps page 961 to block 1 and so on up to 989 for block 29. Page 960 takes the other
    // branch of the choice and gets block 0.
    if (Game_IsHt())
        block = id >= 961 && id <= 989 ? id - 960 : 0;
    else
    {
        // 23 pages: the first 22 blocks, then the closing block.
        block = id >= 960 && id <= 982 ? id - 960 : 0;
        // Page 982 is the closing page: its block 22 is exchanged for the last one, 29.
        if (block == 22)
            block = kGtCreditCount - 1;
    }
    const CreditBlock &b = gtCredits[block];
    centred(originX, originY, b.y, b.lines);
}

// The credit columns of the older scripts: lines 7 pixels apart, an empty line the larger gap between groups.
const char *const firstCredits[2][2][12] = {{{"Game Design", "The Thornvel team", "", "Engine Programming",
                                              "The Strux team", "", "Game Programming", "The Thornvel team", nullptr},
                                             {"Script Language", "The compiler crew", "", "Rendering",
                                              "The renderer crew", "", "Sound And Music", "The mixer crew", nullptr}},
                                            {{"Menus And Screens", "The front end crew", "", "Savegames And Demos",
                                              "The snapshot crew", "", "Network Game", "The lock step crew", nullptr},
                                             {"Sample Data", "The data writers", "", "Tests", "The test crew", "",
                                              "Special Thanks To", "Everyone who played", nullptr}}};

void firstCreditPage(int32_t id, int32_t originX, int32_t originY)
{
    // Has to be handled before the table is used: it would be page 2, and the table holds only
    // pages 0 and 1.
    if (id == 962)
    {
        centred(originX, originY, 50, "Thornvel is a program of the Thornvel project\non the Strux engine.");
        centred(originX, originY, 115, "Thank you for playing!");
        return;
    }
    const int32_t page = id - 960;
    // Left edges of the two columns, one pair for each page.
    const int32_t columns[2][2] = {{20, 180}, {20, 160}};
    for (int32_t c = 0; c < 2; c++)
    {
        // Each text moves down 7 and an empty string 4 more: the first group stands at 33 and 40,
        // the next begins at 51. A null pointer ends the column, so every column needs one.
        int32_t y = 33;
        for (const char *const *line = firstCredits[page][c]; *line; line++)
        {
            if ((*line)[0])
            {
                Menu_DrawCreditEntry(originX + F(columns[page][c]), originY + F(y), *line);
                y += 7;
            }
            else
                y += 4;
        }
    }
}

// Takes whole screen units and converts them, so the pages below can give plain numbers relative
// to the origin.
void creditHeading(int32_t originX, int32_t originY, int32_t x, int32_t y, const char *line)
{
    Menu_DrawCreditHeading(originX + F(x), originY + F(y), line);
}

// Three fixed pages, 990 to 992. Positions are set by hand, so a line added to a page means moving
// those below it.
void aboutPage(int32_t id, int32_t originX, int32_t originY)
{
    switch (id)
    {
    case 990:
    {
        centred(originX, originY, 48, "Developer");
        creditHeading(originX, originY, 160, 63, "The Thornvel project");
        centred(originX, originY, 78, "Tester & support");
        creditHeading(originX, originY, 160, 93, "Our test suite");
        centred(originX, originY, 108, "Special thanks to");
        const char *const names[4] = {"Everyone who filed an issue", "Everyone who read the code",
                                      "The sample data writers", "Everyone who played"};
        // The four names stand at 123, 133, 143 and 153.
        for (int32_t i = 0; i < 4; i++)
            creditHeading(originX, originY, 160, 123 + 10 * i, names[i]);
        break;
    }
    case 991:
        centred(originX, originY, 43, "Developers");
        creditHeading(originX, originY, 160, 53, "The Thornvel team");
        creditHeading(originX, originY, 160, 60, "The Strux team");
        centred(originX, originY, 73, "Retired developers");
        creditHeading(originX, originY, 160, 83, "The earlier sessions");
        creditHeading(originX, originY, 160, 90, "The earlier branches");
        centred(originX, originY, 130, "Special thanks to");
        creditHeading(originX, originY, 160, 140, "Everyone who played");
        centred(originX, originY, 150, "Uses STRUX Engine technology by");
        creditHeading(originX, originY, 160, 160, "The Strux engine team");
        break;
    case 992:
    {
        centred(originX, originY, 31, "License and Other Contributors");
        const char *const notice[7] = {"Thornvel may be studied, changed and shared",
                                       "under the terms that come with its source;",
                                       "the source tree gives them in full.",
                                       "The Strux engine technology comes under the same terms.",
                                       "",
                                       "Thanks to everyone who contributed:",
                                       ""};
        // Empty strings draw nothing but keep their place, so the sixth text stands at 42 + 7 * 5
        // = 77.
        for (int32_t i = 0; i < 7; i++)
            if (notice[i][0])
                creditHeading(originX, originY, 160, 42 + 7 * i, notice[i]);
        const char *const names[30] = {
            "The engine crew",  "The file crew",     "The world crew",   "The collision crew", "The renderer crew",
            "The 2D crew",      "The OpenGL crew",   "The texture crew", "The model crew",     "The window crew",
            "The console crew", "The shell crew",    "The config crew",  "The input crew",     "The script crew",
            "The actor crew",   "The player crew",   "The weapon crew",  "The sector crew",    "The HUD crew",
            "The menu crew",    "The cutscene crew", "The mixer crew",   "The FM crew",        "The music crew",
            "The save crew",    "The demo crew",     "The network crew", "The data crew",      "The test crew"};
        // Fills three columns of ten from top to bottom. Name 13 goes to column 1, row 3, at x 159
        // and y 112. The array size and this loop's limit must stay equal.
        for (int32_t i = 0; i < 30; i++)
            creditHeading(originX, originY, 66 + 93 * (i / 10), 91 + 7 * (i % 10), names[i]);
        creditHeading(originX, originY, 160, 168, "Thank you for playing Thornvel!");
        break;
    }
    default:
        break;
    }
}

void creditText(int32_t x, int32_t y, const char *line, int32_t pal, int32_t flags)
{
    const TextStyle &mini = MiniTextStyle;
    // The mini style's upper-case flag is passed on by hand, because the text is drawn here with
    // explicit values instead of through the style.
    if (mini.textFlags & TXF_UPPER)
        flags |= TXF_UPPER;
    // GT draws the small font at half size, other games at full size.
    Text_DrawShadowed(65536, 65536, MINIFONT, x, y, Game_IsGt() ? 32768 : 65536, 0, 0, line, 0, pal, 2074, 0, F(4),
                      F(8), F(1), 0, flags, 0, 0, (xdim > 0 ? xdim : 320) - 1, (ydim > 0 ? ydim : 200) - 1);
}
} // namespace

// Centred on x, whereas Menu_DrawCreditEntry starts at x; the two also use different palettes.
void Menu_DrawCreditHeading(int32_t x, int32_t y, const char *line)
{
    creditText(x, y, line, 8, TXF_ANCHOR_HCENTRE);
}

void Menu_DrawCreditEntry(int32_t x, int32_t y, const char *line)
{
    creditText(x, y, line, 12, 0);
}

// Chooses what to draw by screen id, with positions counted from the given origin in 16.16 units.
// The selected entry matters only on screens 212 and 20002; an id without a case or range draws
// nothing.
void Menu_DrawPanel(int32_t id, MenuItem *selected, int32_t originX, int32_t originY)
{
    switch (id)
    {
    case 0:
    case 50:
    {
        // Screen 50 shares the logo of screen 0 but places it 4 units lower.
        const int32_t lower = id == 50 ? 4 : 0;
        // HT is asked about before GT because both tests may hold at once: gtCreditPage is reached
        // only under the GT test and still asks for HT.
        if (Game_IsHt())
            drawTile(originX + F(155), originY + F(57 + lower), 16592, 0, THREEDEE, 0, 0, 10);
        else if (Game_IsGt())
            drawTile(originX + F(165), originY + F(24 + lower), 23592, 0, INGAMEBRAXTHREEDEE, 0, 0, 10);
        else
            // The edition logo beside it (a tile the label table does not name) is not drawn.
            drawTile(originX + F(160), originY + F(28 + lower), 65536, 0, INGAMEBRAXTHREEDEE, 0, 0, 10);
        break;
    }
    case 212:
        // The hint appears only while the cursor is on one of the four digital direction entries.
        if (selected == &menutree::digitalUpItem || selected == &menutree::digitalDownItem ||
            selected == &menutree::digitalLeftItem || selected == &menutree::digitalRightItem)
            centred(originX, originY, 162, "Digital axes are not for mouse look\nor for aiming up and down");
        break;
    case 231:
    case 232:
    {
        // Pictures at a quarter of full size, set 80 units apart, serve as references while the
        // colours are adjusted. GT leaves the middle place empty.
        drawTile(originX + F(40), originY + F(32), 16384, 0, Game_IsGt() ? GTTILE403 : BONUSSCREEN, 0, 0, 26);
        if (!Game_IsGt())
            drawTile(originX + F(120), originY + F(32), 16384, 0, 3290, 0, 0, 26);
        drawTile(originX + F(200), originY + F(32), 16384, 0, LOADSCREEN, 0, 0, 26);
        const int32_t zoom = Game_IsGt() ? 8192 : 16384;
        const int32_t bar = BOTTOMSTATUSBAR;
        // Half the zoomed width is taken off 160 to centre the bar: a width of 320 gives x 140 in
        // GT and 120 otherwise. The top is raised by a quarter of the tile's height.
        drawTile(originX + F(160) - tileW(bar) * zoom / 2, originY + F(82) - tileH(bar) * 16384, zoom, 0, bar, 0, 0,
                 26);
        break;
    }
    case 300:
    case 350:
        savePreview(id, originX, originY);
        break;
    case 500:
    case 502:
        question(originX, originY, 90, "Are you sure you want to quit?\n(Y/N)");
        break;
    case 501:
        question(originX, originY, 90, "End game and return to title screen?\n(Y/N)");
        break;
    case 600:
    case 20010:
        networkSummary();
        break;
    case 601:
        Hud_DrawFragBarUnlessHidden();
        centred(originX, originY, 50, "Waiting for master\nto select level");
        break;
    case 603:
        Hud_DrawFragBarUnlessHidden();
        centred(originX, originY, 90, "Waiting for votes");
        break;
    case 703:
        drawTile(originX + F(160), originY + F(100), 32768, 0, CDPLAYER, 16, 0, 10);
        break;
    case 751:
        // The count comes from the moment the clean-up entry was activated. Without obsolete saves
        // the text is a plain notice, with no yes or no to answer.
        if (g_menuObsoleteSaves > 0)
            snprintf(text, sizeof(text), "Delete %d obsolete saves?\nThis action cannot be undone.\n(Y/N)",
                     g_menuObsoleteSaves);
        else
            snprintf(text, sizeof(text), "No obsolete saves found!");
        question(originX, originY, 90, text);
        break;
    case 1000:
    {
        const SaveEntry *e = saveRow(menutree::loadGame.current);
        // For an obsolete save the question offers a new game, named by the episode, level and
        // skill now in the settings, instead of loading the save.
        if (e && e->obsolete)
        {
            const int32_t slot = g_settings.episode * MAXLEVELS + g_settings.level;
            // The combined slot is checked against the table size before the name is read; an
            // unknown level leaves the name empty.
            const bool known = slot >= 0 && slot < LEVEL_SLOTS && g_levels[slot].name;
            const int32_t skill = g_settings.skill - 1;
            snprintf(text, sizeof(text), "Start new game:\n%s / %s\n(Y/N)", known ? g_levels[slot].name : "",
                     skill >= 0 && skill < MAXSKILLS ? g_skillNames[skill] : "");
        }
        else
            snprintf(text, sizeof(text), "Load game:\n\"%s\"\n(Y/N)", e ? titleText(e->name) : "");
        question(originX, originY, 90, text);
        break;
    }
    case 1100:
    case 2100:
    {
        // The save screen's extra first row is taken off, while the load screen's rows match the
        // entries directly. Row 0 of the save screen becomes -1, which saveRow answers with null.
        const int32_t row = id == 1100 ? menutree::loadGame.current : menutree::saveGame.current - 1;
        const SaveEntry *e = saveRow(row);
        snprintf(text, sizeof(text), "Delete saved game:\n\"%s\"?\n(Y/N)", e ? titleText(e->name) : "");
        question(originX, originY, 80, text);
        break;
    }
    case 1500:
        question(originX, originY, 90, "Abort this game?\n(Y/N)");
        break;
    case 2000:
        question(originX, originY, 90, "Overwrite previous saved game?\n(Y/N)");
        break;
    case 15000:
        snprintf(text, sizeof(text), "Load last game:\n\"%s\"\n(Y/N)", titleText(g_quickLoadEntry.name));
        question(originX, originY, 90, text);
        break;
    case 20002:
        playerPreview(selected, originX, originY);
        break;
    case 20004:
        centred(originX, originY, 144, "Activate in-game with Shift-F#");
        break;
    default:
        // GT uses the block pages for the whole range. Other games get the column pages only for
        // 960 to 962 and only with scripts below version 14; otherwise nothing is added here.
        if (id >= 960 && id <= 989)
        {
            if (Game_IsGt())
                gtCreditPage(id, originX, originY);
            else if (id <= 962 && g_scriptVersion < 14)
                firstCreditPage(id, originX, originY);
        }
        else if (id >= 990 && id <= 992)
            aboutPage(id, originX, originY);
        break;
    }
}
