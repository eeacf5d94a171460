// Screen text in the three styles, quotes and the message list.
#pragma once

#include "playerstate.h"

#include <cstdint>

// Spacing, zoom, font and palettes of one text style; positions and zooms are 16.16.
struct TextStyle
{
    int32_t spaceWidth;    // a blank before zoom; a tab is four
    int32_t lineHeight;    // before zoom
    int32_t glyphGap;      // after each glyph, before zoom
    int32_t lineGap;       // after each line, before zoom
    int32_t zoom;          // text zoom
    int32_t cursorLeftX;   // cursor distance left of a left-aligned menu label
    int32_t cursorCentreX; // cursor distance either side of the centre of a centred menu item
    int32_t cursorZoom;    // cursors of centred menu items
    int32_t cursorZoom2;   // cursor of left-aligned menu items
    int32_t cursorZoom3;   // menu title bar
    int32_t textFlags;     // ORed into every draw with this style
    int16_t fontTile;      // -1 until completed
    int8_t shade;
    int8_t shadeDisabled;
    uint8_t pal; // plain text (chat and quote lines)
    uint8_t palSelected, palUnselected, palDisabled;
    uint8_t palSelectedRight, palUnselectedRight, palDisabledRight;
};

extern TextStyle GameTextStyle, MiniTextStyle, BigTextStyle;

// Text flags.
enum : int32_t
{
    TXF_ANCHOR_RIGHT = 0x1,
    TXF_ANCHOR_HCENTRE = 0x2,
    TXF_ANCHOR_BOTTOM = 0x4,
    TXF_ANCHOR_VCENTRE = 0x8,
    TXF_SPACE_DOT = 0x10,
    TXF_SPACE_TILE127 = 0x20,
    TXF_LINE_CAPITAL = 0x40,
    TXF_LINE_TILE127 = 0x80,
    TXF_NO_ADVANCE = 0x100,
    TXF_SPREAD_X = 0x200,
    TXF_NO_LINE_HEIGHT = 0x400,
    TXF_SPREAD_Y = 0x800,
    TXF_WRAP = 0x1000,
    TXF_UPPER = 0x2000,
    TXF_SWAP_CASE = 0x4000,
    TXF_KEEP_PAL = 0x8000,
    TXF_RAW_CARETS = 0x10000,
    TXF_REVERSE = 0x20000,
    TXF_FIXED_DIGITS = 0x40000,
    TXF_DIGIT_FONT = 0x80000,
    TXF_CAPS_FONT = 0x100000,
    TXF_SHADED_FONT = 0x200000,
    TXF_GT_SMALL_GLYPHS = 0x400000,
};

struct TextExtent
{
    int32_t x, y; // width and height
};

// Fills in the styles for the running game once the tiles are loaded; miniLowerCase: the mini font's 26
// lower-case glyphs all loaded.
void Text_CompleteStyles(int32_t miniLowerCase);

// The glyph tile of *c; may replace *c with a blank (pass a copy).
int32_t Text_GlyphOffset(int32_t font, char *c, int32_t flags);
TextExtent Text_Measure(int32_t font, int32_t x, int32_t y, int32_t zoom, int16_t blockAngle, const char *text,
                        int32_t orientation, int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap,
                        int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
TextExtent Text_Draw(int32_t font, int32_t x, int32_t y, int32_t zoom, int16_t blockAngle, int16_t glyphAngle,
                     const char *text, int32_t shade, int32_t pal, int32_t orientation, int32_t alpha,
                     int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap, int32_t flags,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// 1 + the newlines between start and end (exclusive) walking by step.
int32_t Text_CountLines(const char *start, const char *end, int32_t step);
// Characters before the first newline or end.
int32_t Text_LineLength(const char *start, const char *end, int32_t step);

TextExtent Text_DrawGameText(int32_t x, int32_t y, const char *text, int32_t shade, int32_t pal, int32_t orientation,
                             int32_t alpha, int32_t flags);
TextExtent Text_DrawChatText(int32_t x, int32_t y, const char *text, int32_t shade, int32_t orientation, int32_t alpha,
                             int32_t flags);
TextExtent Text_MeasureChatText(const char *text, int32_t flags);
int32_t Text_ScaleByTextScale(int32_t value);
// Mini text; returns the x just after the text.
int32_t minitext(int32_t x, int32_t y, const char *text, int32_t shade, int32_t pal, int32_t orientation);
TextExtent Text_DrawBigText(int32_t x, int32_t y, int32_t shade, const char *text, int32_t orientation, int32_t flags);
TextExtent Text_DrawMenuTitle(int32_t x, int32_t y, const char *text);
TextExtent Text_DrawShadowed(int32_t dx, int32_t dy, int32_t font, int32_t x, int32_t y, int32_t zoom,
                             int16_t blockAngle, int16_t glyphAngle, const char *text, int32_t shade, int32_t pal,
                             int32_t orientation, int32_t alpha, int32_t spaceWidth, int32_t lineHeight,
                             int32_t glyphGap, int32_t lineGap, int32_t flags, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2);
TextExtent Text_DrawNumber(int32_t font, int32_t x, int32_t y, int32_t number, int32_t shade, int32_t pal,
                           int32_t orientation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t zoom);

// ---- quotes and messages ----

constexpr int32_t USER_QUOTE_COUNT = 6;
constexpr int32_t USER_QUOTE_LENGTH = 178; // 177 characters and the NUL
// The message lines, 0 the newest; their timers are the tic's g_userQuoteTime.
extern char g_userQuotes[USER_QUOTE_COUNT][USER_QUOTE_LENGTH];

// Replaces every occurrence of the word in quote 13 with the name of the Open game function.
void Text_ReplaceQuoteKeyWord(const char *word);
// A size of chat text: value x hud_textscale / 400, truncated toward zero.
int32_t Text_ScaleForChat(int32_t value);
// Shows the quote to the player for 100 tics; bit 0x4000 echoes it with the palette-0 colour code.
void Text_ShowQuote(int32_t quote, PlayerState *ps);
// Adds a message line (cut to 177 characters) and echoes it.
void Text_PushUserQuote(const char *text);
// Draws the player's quote and the message lines.
void Text_DrawQuotes(int32_t player);
