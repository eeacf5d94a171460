// Drawing the console over the frame: the slide, the text lines, the prompt, the input line and the version.
#include "osd.h"
#include "osdstate.h"

#include "baselayer.h"
#include "tables.h"

#include <cstring>

namespace
{

// Moves the shown row count toward its target: one row, plus one per 200 / osdrows milliseconds gone by.
void slide(void)
{
    int32_t shown = osdOut.shownRows;
    bool shrinking = !osd->slideDirection && shown > osd->rows;
    if (!osd->slideDirection && !shrinking)
        return;
    uint64_t now = timerMilliseconds();
    uint64_t elapsed = now > osdOut.lastSlideTime ? now - osdOut.lastSlideTime : 0;
    // Above 200 rows the quotient is 0; one row per millisecond then.
    int32_t period = 200 / osd->rows > 0 ? 200 / osd->rows : 1;
    uint64_t steps = 1 + elapsed / (uint64_t)period;
    int32_t step = steps > 1000 ? 1000 : (int32_t)steps;
    int32_t next;
    if (osd->slideDirection > 0)
    {
        next = shown + step < osd->rows ? shown + step : osd->rows;
        if (next == osd->rows)
            osd->slideDirection = 0;
    }
    else if (osd->slideDirection < 0)
    {
        next = shown - step > -1 ? shown - step : -1;
        if (next == -1)
            osd->slideDirection = 0;
    }
    else
        next = shown - step > osd->rows ? shown - step : osd->rows;
    osdOut.lastSlideTime = now;
    osdSetShownRows(next);
}

} // namespace

void osdRender(void)
{
    if (!osd)
        return;
    slide();
    int32_t rows = osdOut.shownRows;
    if (!(osd->flags & OSD_SHOWN) || rows <= 0)
        return;
    OsdDrawCharHook drawChar = osdActiveDrawChar();
    OsdDrawStringHook drawString = osdActiveDrawString();
    int32_t columns = osd->columns;

    videoLockFrame();
    osdOut.clearBackground(columns, rows + 1);

    // The visible lines are copied under the print lock, so another thread's print cannot tear them while the
    // hooks draw (and the hooks may print themselves).
    int32_t lines = 0;
    osdLock();
    int32_t linesInUse = osd->linesInUse;
    for (; lines < rows; lines++)
    {
        int32_t line = osd->scrollBack + lines;
        if (line >= linesInUse)
            break;
        memcpy(osdOut.drawText + (size_t)lines * columns, osd->text + (size_t)line * columns, (size_t)columns);
        memcpy(osdOut.drawAttributes + (size_t)lines * columns, osd->attributes + (size_t)line * columns,
               (size_t)columns);
    }
    osdUnlock();
    for (int32_t i = 0; i < lines; i++)
        drawString(0, rows - 1 - i, osdOut.drawText + (size_t)i * columns, columns, osd->textShade, osd->textPal);

    int32_t pulse = SineTable[(osdOut.clock() * 16) & 2047] >> 11;
    int32_t promptShade = osd->promptShade ? osd->promptShade : pulse;
    bool scrolled = osd->scrollBack > 0;
    bool caps = (osd->flags & OSD_CAPS) != 0;
    bool shift = (osd->flags & OSD_SHIFT) != 0;
    if (scrolled)
        drawChar(0, rows, osd->scrollBack >= linesInUse - 1 ? '~' : '^', promptShade, osd->promptPal);
    if (caps)
        drawChar(scrolled ? 1 : 0, rows, 'C', promptShade, osd->promptPal);
    if (shift)
        drawChar(caps && scrolled ? 2 : 1, rows, 'H', promptShade, osd->promptPal);
    int32_t offset = shift && caps && scrolled ? 1 : 0;
    drawChar(2 + offset, rows, '>', promptShade, osd->promptPal);
    int32_t visible = osd->inputLength - osd->firstVisible;
    if (visible > columns - 4)
        visible = columns - 4;
    for (int32_t i = 0; i < visible; i++)
        drawChar(3 + offset + i, rows, osd->input[osd->firstVisible + i], osd->editShade * 2, osd->editPal);

    int32_t cursorColumn = 3 + offset + osd->cursor - osd->firstVisible;
    osdActiveDrawCursor()(cursorColumn, rows, (osd->flags & OSD_OVERWRITE) ? 1 : 0, osdOut.lastKeyTime);

    if (osd->versionText && osd->versionLength)
    {
        int32_t column = columns - osd->versionLength;
        drawString(column, column <= cursorColumn ? rows - 1 : rows, osd->versionText, osd->versionLength, pulse,
                   osd->versionPal);
    }
    videoUnlockFrame();
}
