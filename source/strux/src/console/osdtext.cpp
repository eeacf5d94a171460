// The console's text: the locked print path, colour codes, the log, the scroll-back layout, the built-in
// drawing hooks and the input line with its history and completion.
#include "osd.h"
#include "osdstate.h"

#include "baselayer.h"
#include "util.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

// Counts prints that start with the error colour code, not lines; emit enforces it.
constexpr int32_t kMaxErrorLines = 4096;

// Cells are 8 pixels wide and text starts 4 pixels in, so one column is given up: 640 pixels give
// 79 columns, which end at 636.
int32_t builtinColumns(int32_t width)
{
    return width / 8 - 1;
}
int32_t builtinRows(int32_t height)
{
    return height / 8;
}
void builtinClear(int32_t, int32_t) {}
// A fixed time, so without a clock hook lastKeyTime stays 0.
int32_t builtinClock(void)
{
    return 0;
}
void builtinOnShow(int32_t) {}

int32_t fontColourFor(int32_t palette, int32_t shade)
{
    if (osdOut.font.shadeColour)
        return osdOut.font.shadeColour(palette, shade, osdOut.fontColour);
    return osdOut.fontColour;
}

// Draws nothing until builtinDrawCursor has picked a font colour.
void builtinDrawChar(int32_t column, int32_t row, char character, int32_t shade, int32_t palette)
{
    if (!osdOut.font.printText || osdOut.fontColour < 0)
        return;
    char text[2] = {character, 0};
    osdOut.font.printText(column * 8 + 4, row * 8 + 4, fontColourFor(palette, shade), -1, text, 0);
}

void builtinDrawString(int32_t column, int32_t row, const char *text, int32_t length, int32_t shade, int32_t palette)
{
    if (!osdOut.font.printText || osdOut.fontColour < 0 || length <= 0)
        return;
    // The text comes with a length and need not be terminated, while printText takes a C string.
    // The copy adds the NUL and cuts the text at 1023 characters.
    char buffer[1024];
    int32_t n = length < 1023 ? length : 1023;
    memcpy(buffer, text, (size_t)n);
    buffer[n] = 0;
    osdOut.font.printText(column * 8 + 4, row * 8 + 4, fontColourFor(palette, shade), -1, buffer, 0);
}

// The palette entry nearest to (188, 220, 252) by the sum of channel differences; the first one wins ties.
int32_t nearestFontColour(const uint8_t *palette)
{
    // An entry of (180, 220, 255) has a distance of 8 + 0 + 3 = 11. The strict comparison below is
    // what keeps the first of equal entries.
    int32_t best = -1, bestDistance = 0x7fffffff;
    for (int32_t i = 0; i < 256; i++)
    {
        const uint8_t *c = palette + i * 3;
        int32_t d = abs(c[0] - 188) + abs(c[1] - 220) + abs(c[2] - 252);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void builtinDrawCursor(int32_t column, int32_t row, int32_t overwrite, int32_t)
{
    // The first call with a palette picks the colour and draws nothing; the cursor and the
    // built-in text appear from the following calls on. Without a palette the search is tried
    // again next time.
    if (osdOut.fontColour < 0)
    {
        if (osdOut.font.palette)
            osdOut.fontColour = nearestFontColour(osdOut.font.palette);
        return;
    }
    if (osdOut.font.printText)
        osdOut.font.printText(column * 8 + 4, row * 8 + 6, osdOut.fontColour, -1, overwrite ? "#" : "_", 0);
}

// Length of the colour code at p ("^" and one or two digits, "^O", "^S" and a digit), 0 when none.
size_t colourCodeLength(const char *p)
{
    // "^10" gives 3, "^7x" gives 2 and "^S" without a digit gives 0. p[2] is read only after p[1]
    // has matched, so the test stays within a string that ends early.
    if (p[0] != '^')
        return 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(p[1]))
        return digit(p[2]) ? 3 : 2;
    if (p[1] == 'O' || p[1] == 'o')
        return 2;
    if ((p[1] == 'S' || p[1] == 's') && digit(p[2]))
        return 3;
    return 0;
}

// Text between codes is written in runs: "a^2b" writes "a", jumps over the code and leaves "b" for
// the final write.
void writeWithoutColourCodes(FILE *file, const char *text)
{
    const char *run = text;
    for (const char *p = text; *p;)
    {
        if (size_t n = colourCodeLength(p))
        {
            fwrite(run, 1, (size_t)(p - run), file);
            p += n;
            run = p;
            continue;
        }
        p++;
    }
    fwrite(run, 1, strlen(run), file);
}

// The rings move up one line; line 0 is cleared.
void ringNewLine(void)
{
    int32_t columns = osd->columns;
    size_t moved = (size_t)(osd->maxLines - 1) * (size_t)columns;
    memmove(osd->text + columns, osd->text, moved);
    memmove(osd->attributes + columns, osd->attributes, moved);
    memset(osd->text, ' ', (size_t)columns);
    memset(osd->attributes, (uint8_t)osd->textPal, (size_t)columns);
    if (osd->linesInUse < osd->maxLines)
        osd->linesInUse++;
    osd->writeColumn = 0;
}

void ringWrite(const char *text)
{
    int32_t palette = osd->textPal, shade = osd->textShade;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (const char *p = text; *p; p++)
    {
        char c = *p;
        if (c == '\n')
        {
            // Only real line feeds count towards the log cutoff; lines wrapped at the right edge
            // do not.
            osd->logLines++;
            ringNewLine();
            continue;
        }
        if (c == '\r')
        {
            // Later characters overwrite the line from its start; what they do not reach stays.
            osd->writeColumn = 0;
            continue;
        }
        if (c == '^')
        {
            if (digit(p[1]))
            {
                palette = p[1] - '0';
                p++;
                if (digit(p[1]))
                {
                    palette = palette * 10 + (p[1] - '0');
                    p++;
                }
                continue;
            }
            if (p[1] == 'S' || p[1] == 's')
            {
                p++;
                if (p[1])
                {
                    p++;
                    if (digit(*p))
                        shade = *p - '0';
                }
                continue;
            }
            if (p[1] == 'O' || p[1] == 'o')
            {
                p++;
                palette = osd->textPal;
                shade = osd->textShade;
                continue;
            }
        }
        osd->text[osd->writeColumn] = c;
        // The low five bits hold the palette and the top three the shade: shade 2 with palette 10
        // is 74. A palette above 31 spills into the shade bits, and a shade above 7 loses its high
        // bits.
        osd->attributes[osd->writeColumn] = (uint8_t)((shade * 32 + palette) & 255);
        if (++osd->writeColumn >= osd->columns)
            ringNewLine();
    }
}

// The path shared by the print functions: error limit, log file and stdout, ring, echo sink, all
// under one lock so that prints from several threads do not mix. Empty text does nothing.
void emit(const char *text)
{
    if (!text || !*text)
        return;
    osdEnsure();
    osdLock();
    if (!strncmp(text, "^10", 3))
    {
        // The first 4096 error prints pass, number 4097 is replaced by the notice and later ones
        // are dropped. The count stops at 4098, so it cannot overflow.
        if (osd->errorCount < kMaxErrorLines + 2)
            osd->errorCount++;
        if (osd->errorCount == kMaxErrorLines + 1)
            text = "\nToo many errors. Logging errors stopped.\n";
        else if (osd->errorCount > kMaxErrorLines + 1)
        {
            // This early way out has to release the lock as well.
            osdUnlock();
            return;
        }
    }
    if (osd->logLines < osd->logCutoff)
    {
        if (osdOut.log)
            writeWithoutColourCodes(osdOut.log, text);
        writeWithoutColourCodes(stdout, text);
    }
    else if (osd->logLines == osd->logCutoff)
    {
        if (osdOut.log)
            fputs("\nLog file full! Consider increasing \"osdlogcutoff\".\n", osdOut.log);
        // Moves the count past the cutoff, so the notice is not written again. The ring and the
        // echo sink go on receiving text.
        osd->logLines++;
    }
    ringWrite(text);
    if (osdOut.echo)
        osdOut.echo(text);
    osdUnlock();
}

} // namespace

// State kept outside osd, so it can be used before the console state exists. shownRows -1 means
// closed, fontColour -1 means not chosen yet, and the hooks start as the built-in ones so that
// callers need no null checks.
OsdOutside osdOut = {
    .shownRows = -1,
    .lastSlideTime = 0,
    .lastKeyTime = 0,
    .lastMatch = nullptr,
    .log = nullptr,
    .logPath = nullptr,
    .logBuffer = {},
    .fontColour = -1,
    .leftShift = 0,
    .fastActive = 0,
    .echo = nullptr,
    .font = {},
    .drawChar = builtinDrawChar,
    .drawString = builtinDrawString,
    .drawCursor = builtinDrawCursor,
    .columnsForWidth = builtinColumns,
    .rowsForHeight = builtinRows,
    .clearBackground = builtinClear,
    .clock = builtinClock,
    .onShow = builtinOnShow,
    .drawText = {},
    .drawAttributes = {},
};

// ---- lock ------------------------------------------------------------------

void osdLock(void)
{
    // The console shares the system print lock, so ring, log and stdout are guarded by one lock.
    sysPrintLock();
}

void osdUnlock(void)
{
    sysPrintUnlock();
}

// ---- state -----------------------------------------------------------------

void osdInitTextState(void)
{
    // A starting layout that holds until osdSetScreenSize works out the real one. The attributes
    // are filled from textShade and textPal, so both must be set before this runs.
    osd->columns = OSD_DEFAULT_COLUMNS;
    osd->maxLines = 128;
    osd->linesInUse = 1;
    osd->rowLimit = OSD_DEFAULT_ROWS;
    osd->text = (char *)memoryAlloc(OSD_RING_SIZE);
    memset(osd->text, ' ', OSD_RING_SIZE);
    osd->attributes = (uint8_t *)memoryAlloc(OSD_RING_SIZE);
    memset(osd->attributes, (osd->textShade * 32 + osd->textPal) & 255, OSD_RING_SIZE);
    osd->input = (char *)memoryCalloc(1, OSD_LINE_SIZE);
    osd->completionPrefix = (char *)memoryCalloc(1, OSD_LINE_SIZE);
    osd->endVisible = (int16_t)(osd->columns - 4);
    osdOut.shownRows = -1;
    osdOut.lastMatch = nullptr;
    osdOut.fontColour = -1;
    osdOut.fastActive = 0;
}

// Goes through all slots rather than historyStored, so it does not depend on the count. Queued
// lines are separate copies and stay.
void osdFreeHistory(void)
{
    for (char *&line : osd->history)
    {
        free(line);
        line = nullptr;
    }
    osd->historyStored = 0;
    osd->historyBrowse = -1;
}

void osdFreeTextState(void)
{
    osdFreeHistory();
    for (int32_t i = 0; i < osd->queued; i++)
        free(osd->queue[i]);
    osd->queued = 0;
    free(osd->input);
    free(osd->completionPrefix);
    free(osd->text);
    free(osd->attributes);
    free(osd->versionText);
    // Closes the log. osdOpenLogFile calls osdEnsure, so osd must still be set at this point.
    osdOpenLogFile(nullptr);
    // lastMatch lives in osdOut and outlasts the state; left set, it would point at a symbol of
    // the old list.
    osdOut.lastMatch = nullptr;
}

void osdClearText(void)
{
    osdLock();
    memset(osd->text, 0, OSD_RING_SIZE);
    memset(osd->attributes, (osd->textShade * 32 + osd->textPal) & 255, OSD_RING_SIZE);
    osd->linesInUse = 1;
    osdUnlock();
}

// Every name gets the longest length plus 3. With a longest name of 15, indent 2 and 79 columns,
// names start at 2, 20, 38 and 56; a fifth would end at 92 and goes to the next line.
void osdPrintColumns(const char *const *names, const uint8_t *marked, int32_t count, int32_t indent)
{
    size_t longest = 0;
    for (int32_t i = 0; i < count; i++)
        if (strlen(names[i]) > longest)
            longest = strlen(names[i]);
    int32_t width = (int32_t)longest + 3;
    int32_t x = indent;
    if (indent)
        osdWriteFormatted("%*s", (int)indent, "");
    for (int32_t i = 0; i < count; i++)
    {
        // The test x > indent lets a name wider than the console still print on its own line,
        // without an empty line before it.
        if (x > indent && x + width > osd->columns)
        {
            osdWriteString("\n");
            if (indent)
                osdWriteFormatted("%*s", (int)indent, "");
            x = indent;
        }
        // The star takes one column, so the name is padded to width - 1 and the columns stay
        // aligned.
        if (marked && marked[i])
            osdWriteFormatted("%s*%-*s", osdHighlightPrefix(), width - 1, names[i]);
        else
            osdWriteFormatted("%-*s", width, names[i]);
        x += width;
    }
    osdWriteString("\n");
}

// The shared handler goes first and a non-zero result is passed on without side effects. The
// branches below therefore work with the value already stored.
int osdOnCvarChange(const OsdArgs *args)
{
    int result = osdCvarHandler(args);
    if (result)
        return result;
    // Showing the value changes nothing; only a new value has effects (showing must not drop the history).
    if (args->count == 0)
        return 0;
    if (!strcasecmp(args->name, "osdrows"))
    {
        // The value is brought down to what the screen allows, but not below one row.
        if (osd->rows > osd->rowLimit)
            osd->rows = osd->rowLimit > 1 ? osd->rowLimit : 1;
        // An open or sliding console takes the new height at once; a closed one keeps its -1.
        if (osdOut.shownRows != -1)
            osdOut.shownRows = osd->rows;
    }
    else if (!strcasecmp(args->name, "osdtextmode"))
        osdSetFastTextMode(osd->textMode);
    else if (!strcasecmp(args->name, "osdhistorydepth"))
        osdFreeHistory();
    return 0;
}

// ---- print paths -------------------------------------------------------------

void osdWriteString(const char *text)
{
    emit(text);
}

int osdWriteFormatted(const char *format, ...)
{
    // Formatted per call: a print from the audio thread never shares a buffer with the main thread.
    char buffer[8192];
    va_list va;
    va_start(va, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, va);
    va_end(va);
    if (length <= 0)
        return 0;
    emit(buffer);
    // vsnprintf returns the untruncated length, so the result is capped at what was really
    // printed: 9000 characters give 8191.
    return length < (int)sizeof(buffer) ? length : (int)sizeof(buffer) - 1;
}

void sysWriteString(const char *text)
{
    emit(text);
}

int sysWriteFormatted(const char *format, ...)
{
    char buffer[2048];
    va_list va;
    va_start(va, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, va);
    va_end(va);
    if (length <= 0)
        return 0;
    sysWriteString(buffer);
    return length < (int)sizeof(buffer) ? length : (int)sizeof(buffer) - 1;
}

int sysWriteInteger(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char buffer[16];
    int length = snprintf(buffer, sizeof(buffer), "%d", value);
    sysWriteString(buffer);
    return length;
}

// The destination needs room for the whole source with its terminator. It may be the source
// itself, as writing does not overtake reading. "^10Error^O!" becomes "Error!".
char *osdRemoveColorCodes(char *destination, const char *source)
{
    char *out = destination;
    for (const char *p = source; *p;)
    {
        if (size_t n = colourCodeLength(p))
        {
            p += n;
            continue;
        }
        *out++ = *p++;
    }
    *out = 0;
    return destination;
}

// The lock keeps the sink from changing while emit is calling it.
void osdSetEchoSink(OsdEchoSink sink)
{
    if (osd)
        osdLock();
    osdOut.echo = sink;
    if (osd)
        osdUnlock();
}

// ---- set-up ------------------------------------------------------------------

void osdOpenLogFile(const char *path)
{
    // A null path just closes the current log. If the new file cannot be opened, log and logPath
    // both stay null and printing goes on without a log.
    osdEnsure();
    osdLock();
    if (osdOut.log)
        fclose(osdOut.log);
    osdOut.log = nullptr;
    free(osdOut.logPath);
    osdOut.logPath = nullptr;
    if (path)
    {
        osdOut.log = fopen(path, "w");
        if (osdOut.log)
        {
            // The buffer has to be set before the first write. It lives in osdOut, so it stays
            // valid until fclose flushes it. With full buffering, lines reach the file late, not
            // at each print.
            setvbuf(osdOut.log, osdOut.logBuffer, _IOFBF, sizeof(osdOut.logBuffer));
            osdOut.logPath = memoryStrdup(path);
        }
    }
    osdUnlock();
}

void osdSetVersionText(const char *text, int32_t shade, int32_t palette)
{
    osdEnsure();
    free(osd->versionText);
    osd->versionText = nullptr;
    osd->versionLength = 0;
    if (text)
    {
        size_t n = strlen(text);
        // versionLength is eight bits wide, so a longer text would wrap its stored length.
        if (n > 255)
            n = 255;
        osd->versionText = (char *)memoryCalloc(1, n + 1);
        memcpy(osd->versionText, text, n);
        osd->versionLength = (uint8_t)n;
    }
    osd->versionShade = (uint8_t)shade;
    osd->versionPal = (uint8_t)palette;
}

void osdSetAppearance(int32_t promptShade, int32_t promptPalette, int32_t editShade, int32_t editPalette,
                      int32_t textShade, int32_t textPalette, const char *errorPrefix, const char *highlightPrefix,
                      uint32_t flags)
{
    osdEnsure();
    osd->promptShade = promptShade;
    osd->promptPal = promptPalette;
    osd->editShade = editShade;
    osd->editPal = editPalette;
    osd->textShade = textShade;
    osd->textPal = textPalette;
    osd->errorPrefix = errorPrefix;
    osd->highlightPrefix = highlightPrefix;
    // Flags are added to those already set; passing 0 clears none.
    osd->flags |= flags;
}

// A null hook restores the built-in one, so each pointer stays callable.
void osdSetRenderHooks(OsdDrawCharHook drawChar, OsdDrawStringHook drawString, OsdDrawCursorHook drawCursor,
                       OsdColumnsHook columnsForWidth, OsdRowsHook rowsForHeight, OsdClearHook clearBackground,
                       OsdClockHook clock, OsdShowHook onShow)
{
    osdOut.drawChar = drawChar ? drawChar : builtinDrawChar;
    osdOut.drawString = drawString ? drawString : builtinDrawString;
    osdOut.drawCursor = drawCursor ? drawCursor : builtinDrawCursor;
    osdOut.columnsForWidth = columnsForWidth ? columnsForWidth : builtinColumns;
    osdOut.rowsForHeight = rowsForHeight ? rowsForHeight : builtinRows;
    osdOut.clearBackground = clearBackground ? clearBackground : builtinClear;
    osdOut.clock = clock ? clock : builtinClock;
    osdOut.onShow = onShow ? onShow : builtinOnShow;
}

void osdSetBuiltinFont(const OsdBuiltinFont *font)
{
    // A null font removes the print function, and the built-in drawing hooks then do nothing.
    osdOut.font = font ? *font : OsdBuiltinFont{};
}

// Fast text mode bypasses the installed hooks without forgetting them. The column and row hooks
// switch along with the drawing ones, since the cell size may differ.
OsdDrawCharHook osdActiveDrawChar(void)
{
    return osdOut.fastActive ? builtinDrawChar : osdOut.drawChar;
}
OsdDrawStringHook osdActiveDrawString(void)
{
    return osdOut.fastActive ? builtinDrawString : osdOut.drawString;
}
OsdDrawCursorHook osdActiveDrawCursor(void)
{
    return osdOut.fastActive ? builtinDrawCursor : osdOut.drawCursor;
}
OsdColumnsHook osdActiveColumns(void)
{
    return osdOut.fastActive ? builtinColumns : osdOut.columnsForWidth;
}
OsdRowsHook osdActiveRows(void)
{
    return osdOut.fastActive ? builtinRows : osdOut.rowsForHeight;
}

// Lays the console out anew for a screen size and keeps the text. The ring has a fixed size, so
// wider lines mean fewer of them. The new buffers are prepared before the lock is taken, so other
// threads' prints wait only for the copying.
void osdSetScreenSize(int32_t width, int32_t height)
{
    osdEnsure();
    int32_t columns = osdActiveColumns()(width);
    // A hook's odd answer must not divide by zero or run past the ring.
    if (columns < 1)
        columns = 1;
    if (columns > OSD_RING_SIZE)
        columns = OSD_RING_SIZE;
    int32_t maxLines = OSD_RING_SIZE / columns;
    char *text = (char *)memoryAlloc(OSD_RING_SIZE);
    uint8_t *attributes = (uint8_t *)memoryAlloc(OSD_RING_SIZE);
    memset(text, ' ', OSD_RING_SIZE);

    osdLock();
    memset(attributes, (osd->textShade * 32 + osd->textPal) & 255, OSD_RING_SIZE);
    int32_t lines = osd->maxLines < maxLines ? osd->maxLines : maxLines;
    int32_t width1 = osd->columns < columns ? osd->columns : columns;
    // The line stride changes, so each line is copied on its own. Going from 79 to 159 columns,
    // line i moves from i * 79 to i * 159 and the rest stays blank; a narrower console cuts its
    // lines.
    for (int32_t i = 0; i < lines; i++)
    {
        memcpy(text + (size_t)i * columns, osd->text + (size_t)i * osd->columns, (size_t)width1);
        memcpy(attributes + (size_t)i * columns, osd->attributes + (size_t)i * osd->columns, (size_t)width1);
    }
    free(osd->text);
    free(osd->attributes);
    osd->text = text;
    osd->attributes = attributes;
    osd->columns = columns;
    osd->maxLines = maxLines;
    if (osd->linesInUse > maxLines)
        osd->linesInUse = maxLines;
    osd->writeColumn = 0;
    osdUnlock();

    // Two rows of the screen are kept out of the console's text height: 480 pixels with the
    // built-in hook give 60 - 2 = 58.
    osd->rowLimit = osdActiveRows()(height) - 2;
    if (osd->rows > osd->rowLimit)
        osd->rows = osd->rowLimit > 1 ? osd->rowLimit : 1;
    osd->scrollBack = 0;
    osd->firstVisible = 0;
    osd->endVisible = (int16_t)(columns - 4);
    // Makes builtinDrawCursor search the palette again.
    osdOut.fontColour = -1;
    osd->screenWidth = width;
    osd->screenHeight = height;
}

void osdSetFastTextMode(int32_t on)
{
    osdEnsure();
    osd->textMode = on ? 1 : 0;
    // Compared with fastActive, not with the old textMode: when a cvar change leads here, textMode
    // already holds the new value. The column hook has switched, so the layout must be computed
    // again.
    if (osdOut.fastActive != osd->textMode)
    {
        osdOut.fastActive = (uint8_t)osd->textMode;
        // The video mode set lays the console out, so a known size means the game's mode is set.
        if (osd->screenWidth > 0)
            osdSetScreenSize(osd->screenWidth, osd->screenHeight);
    }
}

// Finds the attribute of a character by its address, as text and attributes share the same
// offsets. Returns 0 for a pointer outside both buffers and leaves the outputs alone; either
// output may be null.
int osdTextAttributes(const char *text, int32_t *shade, int32_t *palette)
{
    uint8_t attribute;
    if (text >= osdOut.drawText && text < osdOut.drawText + OSD_RING_SIZE)
        attribute = osdOut.drawAttributes[text - osdOut.drawText];
    else if (osd && text >= osd->text && text < osd->text + OSD_RING_SIZE)
    {
        osdLock();
        attribute = osd->attributes[text - osd->text];
        osdUnlock();
    }
    else
        return 0;
    // Gives twice the stored shade: attribute 74 yields shade 4 and palette 10.
    if (shade)
        *shade = (attribute >> 5) * 2;
    if (palette)
        *palette = attribute & 31;
    return 1;
}

// The lines are taken out of the queue before the first one runs. A command can then queue new
// lines for the next call, and osdFreeTextState cannot free the ones still waiting here a second
// time. OSD_HISTORY_SLOTS must cover the largest historyDepth, which limits the queue.
void osdRunQueuedCommands(void)
{
    if (!osd || !osd->queued)
        return;
    int32_t count = osd->queued;
    char *lines[OSD_HISTORY_SLOTS];
    memcpy(lines, osd->queue, sizeof(char *) * (size_t)count);
    osd->queued = 0;
    for (int32_t i = 0; i < count; i++)
    {
        osdExecuteLine(lines[i]);
        // Wiped: a queued line may have carried a secret.
        memset(lines[i], 0, strlen(lines[i]));
        free(lines[i]);
    }
}
