// The console's input line: keys and characters, editing, history, completion, the toggle key and the slide's
// start, and showing or hiding the console.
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

// ---- input line ------------------------------------------------------------

void followCursor(void)
{
    // Both ends of the visible part move by the same shift, so its width stays as the screen
    // layout set it. With 0..60 visible and the cursor at 65, the shift is 5 and 5..65 becomes
    // visible; a jump back to 0 shifts it by 5 the other way.
    if (osd->cursor > osd->endVisible)
    {
        int16_t shift = (int16_t)(osd->cursor - osd->endVisible);
        osd->firstVisible = (int16_t)(osd->firstVisible + shift);
        osd->endVisible = (int16_t)(osd->endVisible + shift);
    }
    else if (osd->cursor < osd->firstVisible)
    {
        int16_t shift = (int16_t)(osd->firstVisible - osd->cursor);
        osd->firstVisible = (int16_t)(osd->firstVisible - shift);
        osd->endVisible = (int16_t)(osd->endVisible - shift);
    }
}

// Text longer than OSD_LINE_SIZE - 1 is cut so that the terminator still fits, and the cursor
// lands behind the last character. inputLength has to agree with the terminator, because deleting
// and inserting move bytes by that count.
void setInput(const char *text)
{
    size_t n = strlen(text);
    if (n > OSD_LINE_SIZE - 1)
        n = OSD_LINE_SIZE - 1;
    memmove(osd->input, text, n);
    osd->input[n] = 0;
    osd->inputLength = (int16_t)n;
    osd->cursor = (int16_t)n;
    followCursor();
}

void clearInput(void)
{
    osd->input[0] = 0;
    osd->inputLength = 0;
    osd->cursor = 0;
    followCursor();
}

// Removes the characters from "from" up to but not including "to". Ends outside the line are
// clamped and an empty range does nothing, so callers need no checks of their own at either end of
// the line.
void deleteRange(int32_t from, int32_t to)
{
    if (from < 0)
        from = 0;
    if (to > osd->inputLength)
        to = osd->inputLength;
    if (from >= to)
        return;
    // The + 1 takes the terminator along. Deleting 1..3 from "abcdef" moves the four bytes "def"
    // and NUL down to index 1 and leaves a length of 4.
    memmove(osd->input + from, osd->input + to, (size_t)(osd->inputLength - to + 1));
    osd->inputLength = (int16_t)(osd->inputLength - (to - from));
    // A cursor behind the range keeps its character, one inside it falls back to the start: after
    // deleting 1..3, cursor 5 becomes 3 and cursor 2 becomes 1.
    if (osd->cursor > to)
        osd->cursor = (int16_t)(osd->cursor - (to - from));
    else if (osd->cursor > from)
        osd->cursor = (int16_t)from;
}

// Spaces left of the position are skipped first, then the word before them. In "exec a.cfg"
// position 10 gives 5, and 5 gives 0.
int32_t previousWordStart(int32_t at)
{
    while (at > 0 && osd->input[at - 1] == ' ')
        at--;
    while (at > 0 && osd->input[at - 1] != ' ')
        at--;
    return at;
}

// The mirror of previousWordStart: the rest of the current word goes first, then the spaces behind
// it, so position 0 in "exec a.cfg" gives 5. In the last word the result is inputLength.
int32_t nextWordStart(int32_t at)
{
    while (at < osd->inputLength && osd->input[at] != ' ')
        at++;
    while (at < osd->inputLength && osd->input[at] == ' ')
        at++;
    return at;
}

// historyBrowse is -1 while nothing is being browsed and 0 at the newest line, so the first step
// from -1 shows entry 0. Browsing stops at historyStored - 1, the oldest line.
void historyOlder(void)
{
    if (osd->historyBrowse < osd->historyStored - 1)
    {
        osd->historyBrowse++;
        setInput(osd->history[osd->historyBrowse] ? osd->history[osd->historyBrowse] : "");
    }
}

// Stepping past the newest entry empties the line and returns to -1; from -1 there is nothing
// newer and the typed text stays.
void historyNewer(void)
{
    if (osd->historyBrowse > 0)
    {
        osd->historyBrowse--;
        setInput(osd->history[osd->historyBrowse] ? osd->history[osd->historyBrowse] : "");
    }
    else if (osd->historyBrowse == 0)
    {
        clearInput();
        osd->historyBrowse = -1;
    }
}

// Stores the line in the history and queues it; nothing is executed here. osdRunQueuedCommands
// runs the queue later. An empty line does neither, but still ends browsing.
void enterLine(void)
{
    if (osd->inputLength > 0)
    {
        // A line with a secret runs, but is never kept for browsing or the history listing.
        bool secret = osdLineIsSecret(osd->input);
        // A line equal to the newest entry is not stored again, so repeating a command does not
        // push older lines out.
        if (!secret && (!osd->historyStored || !osd->history[0] || strcmp(osd->history[0], osd->input)))
        {
            int32_t depth = osd->historyDepth;
            // The oldest slot is freed before the shift, as the memmove overwrites its pointer and
            // the text would leak. The other depth - 1 pointers move up and slot 0 gets a fresh
            // buffer.
            free(osd->history[depth - 1]);
            memmove(osd->history + 1, osd->history, sizeof(char *) * (size_t)(depth - 1));
            // The zeroed buffer supplies the terminator that the memcpy below leaves out;
            // inputLength is at most OSD_LINE_SIZE - 1, so one zero byte remains.
            osd->history[0] = (char *)memoryCalloc(1, OSD_LINE_SIZE);
            memcpy(osd->history[0], osd->input, (size_t)osd->inputLength);
            if (osd->historyStored < depth)
                osd->historyStored++;
            osd->historyTotal++;
        }
        // The queue holds its own copies: a line entered twice runs twice, and freeing the history (an
        // osdhistorydepth change) cannot pull a queued line away.
        if (osd->queued >= osd->historyDepth)
            osdWriteFormatted("Buffer full! Consider increasing \"osdhistorydepth\" beyond %d.\n", osd->historyDepth);
        else
            osd->queue[osd->queued++] = memoryStrdup(osd->input);
    }
    osd->historyBrowse = -1;
    clearInput();
}

// Replaces the word being completed (and everything after it) by the text.
void replaceCompletedWord(const char *text)
{
    // The new line is built in a local buffer because osd->input is read as the source here and
    // then overwritten by setInput.
    char line[OSD_LINE_SIZE];
    int32_t start = osd->completionStart;
    // A completion that would not fit is cut to the input line's size.
    if (snprintf(line, sizeof(line), "%.*s%s", (int)start, osd->input, text) >= (int)sizeof(line))
        line[sizeof(line) - 1] = 0;
    setInput(line);
}

// Symbols without help text and those whose handler is OSD_UNALIASED are not offered. The
// comparison ignores case.
bool completes(const OsdSymbol *s, const char *prefix, size_t length)
{
    return s->help && s->handler != OSD_UNALIASED && !strncasecmp(s->name, prefix, length);
}

// The first TAB finds the word, lists the matches and fills in what they share; later ones step
// through the matches. lastMatch tells the two apart, and osdOnChar resets it on any character but
// TAB.
void complete(void)
{
    const char *prefix = osd->completionPrefix;
    size_t length = strlen(prefix);
    if (osdOut.lastMatch)
    {
        // The search runs from behind the last match to the end of the list, then again from the
        // head, so cycling wraps around. A single match finds itself again on the second pass.
        const OsdSymbol *next = nullptr;
        for (const OsdSymbol *s = osdOut.lastMatch->next; s && !next; s = s->next)
            if (completes(s, prefix, length))
                next = s;
        for (const OsdSymbol *s = osd->symbolList; s && !next; s = s->next)
            if (completes(s, prefix, length))
                next = s;
        if (!next)
            return;
        replaceCompletedWord(next->name);
        osdOut.lastMatch = next;
        return;
    }
    // The word is taken whole, including the part right of the cursor. A cursor with no word
    // touching it gives end == start and nothing is completed.
    int32_t start = osd->cursor;
    while (start > 0 && osd->input[start - 1] != ' ')
        start--;
    int32_t end = start;
    while (end < osd->inputLength && osd->input[end] != ' ')
        end++;
    if (end == start)
        return;
    memcpy(osd->completionPrefix, osd->input + start, (size_t)(end - start));
    osd->completionPrefix[end - start] = 0;
    osd->completionStart = start;
    // prefix points at completionPrefix, which has just been filled, so the length measured at the
    // top is out of date.
    length = strlen(prefix);

    const OsdSymbol *first = nullptr;
    int32_t count = 0;
    size_t common = 0;
    for (const OsdSymbol *s = osd->symbolList; s; s = s->next)
    {
        if (!completes(s, prefix, length))
            continue;
        if (!first)
        {
            first = s;
            common = strlen(s->name);
        }
        else
        {
            // Shrinks the shared length against the first match, ignoring case. If just
            // "osdhistorydepth" and "osdtextmode" match "os", common goes from 15 to 3 and the
            // line receives "osd".
            size_t i = 0;
            while (i < common && s->name[i] && tolower((uint8_t)s->name[i]) == tolower((uint8_t)first->name[i]))
                i++;
            common = i;
        }
        count++;
    }
    if (!first)
        return;
    if (count > 1)
    {
        osdWriteFormatted("%sFound %d possible completions for \"%s\":\n", osdHighlightPrefix(), count, prefix);
        const char **names = (const char **)memoryAlloc(sizeof(char *) * (size_t)count);
        int32_t n = 0;
        for (const OsdSymbol *s = osd->symbolList; s; s = s->next)
            if (completes(s, prefix, length))
                names[n++] = s->name;
        osdPrintColumns(names, nullptr, n, 2);
        free(names);
        osdWriteFormatted("%sPress TAB again to cycle through matches\n", osdHighlightPrefix());
        char word[OSD_LINE_SIZE];
        snprintf(word, sizeof(word), "%.*s", (int)common, first->name);
        replaceCompletedWord(word);
    }
    else
        replaceCompletedWord(first->name);
    // Kept for the next TAB, which goes on from this symbol with the stored prefix, not with the
    // text now in the line.
    osdOut.lastMatch = first;
}

// Capture changes as the slide begins, not when it ends: keys go to the console while it is still
// opening and leave it as soon as it starts to close.
void startSlide(int8_t direction)
{
    osd->slideDirection = direction;
    if (direction > 0)
        osd->flags |= OSD_CAPTURE;
    else
        osd->flags &= ~OSD_CAPTURE;
}

// The toggle key (and Escape for closing): closed opens, open closes, a slide reverses; one step at once.
void toggleSlide(bool closeOnly)
{
    // A running slide turns round. At rest, negative shownRows means closed and gives 1, otherwise
    // -1.
    int8_t direction;
    if (osd->slideDirection)
        direction = (int8_t)-osd->slideDirection;
    else
        direction = osdOut.shownRows < 0 ? 1 : -1;
    // With closeOnly a slide that is already closing would turn into an opening one, so it is left
    // alone.
    if (closeOnly && direction > 0)
        return;
    startSlide(direction);
    osdOut.lastSlideTime = timerMilliseconds();
    osdSetShownRows(osdOut.shownRows + direction);
}

} // namespace

// Keeps OSD_SHOWN in step with the row count and calls osdApplyShown just on a change. Opening
// passes -1, 0, 1 and switches on at 1; closing switches off on the step from 0 to -1. A slide
// reversed at 0 before it was shown triggers neither.
void osdSetShownRows(int32_t rows)
{
    int32_t old = osdOut.shownRows;
    osdOut.shownRows = rows;
    if (old <= 0 && rows > 0 && !(osd->flags & OSD_SHOWN))
    {
        osd->flags |= OSD_SHOWN;
        osdApplyShown(1);
    }
    else if (old >= 0 && rows < 0 && (osd->flags & OSD_SHOWN))
    {
        osd->flags &= ~OSD_SHOWN;
        osdApplyShown(0);
    }
}

// ---- input -------------------------------------------------------------------

int osdCapturesInput(void)
{
    return osd && (osd->flags & OSD_CAPTURE) ? 1 : 0;
}
int32_t osdToggleKey(void)
{
    // Before the console state exists, a fixed code stands in for the configured key.
    return osd ? osd->toggleKey : 0x29;
}

void osdApplyShown(int32_t shown)
{
    osdEnsure();
    if (shown)
        osd->flags |= OSD_CAPTURE;
    else
        osd->flags &= ~OSD_CAPTURE;
    // Releases that arrive without capture are not handled in osdOnKey, so a held shift or control
    // would stay set until the next opening.
    osd->flags &= ~(OSD_SHIFT | OSD_CTRL);
    inputSetMouseCapture(shown ? 0 : inputMouseWantedCapture);
    osdOut.onShow(shown);
    inputResetCharQueue();
}

// Shows or hides at once, without a slide. It sets shownRows directly instead of through
// osdSetShownRows, so it has to set the flag and call osdApplyShown itself.
void osdShowConsole(int32_t shown)
{
    osdEnsure();
    // The slide ends where the flag says, so the next toggle key press opens or closes as seen.
    osd->slideDirection = 0;
    osdOut.shownRows = shown ? osd->rows : -1;
    if (shown)
        osd->flags |= OSD_SHOWN;
    else
        osd->flags &= ~OSD_SHOWN;
    osdApplyShown(shown);
}

// Returns 1 without a console state, -1 for the toggle key, 2 when the console does not capture
// input and 0 when it took the key.
int osdOnKey(int32_t code, int32_t pressed)
{
    if (!osd)
        return 1;
    // Tracked before the capture test, because a protected console needs left shift together with
    // the toggle key while it is still closed.
    if (code == 0x2A)
        osdOut.leftShift = pressed ? 1 : 0;
    if (code == osd->toggleKey && (osdOut.leftShift || !(osd->flags & OSD_PROTECTED) || (osd->flags & OSD_CAPTURE)))
    {
        // The release is reported as the toggle key too, but only the press moves the slide.
        if (pressed)
            toggleSlide(false);
        return -1;
    }
    if (!(osd->flags & OSD_CAPTURE))
        return 2;
    if (!pressed)
    {
        if (code == 0x1D || code == 0x9D)
            osd->flags &= ~OSD_CTRL;
        else if (code == 0x2A || code == 0x36)
            osd->flags &= ~OSD_SHIFT;
        return 0;
    }
    osdOut.lastKeyTime = osdOut.clock();
    bool ctrl = (osd->flags & OSD_CTRL) != 0;
    // Other threads' prints add lines.
    osdLock();
    int32_t linesInUse = osd->linesInUse;
    osdUnlock();
    switch (code)
    {
    case 0xC8:
        historyOlder();
        break;
    case 0xD0:
        historyNewer();
        break;
    case 0xC9:
        // scrollBack counts lines back from the newest and stays within 0 and linesInUse - 1, so
        // the oldest line remains reachable.
        if (osd->scrollBack < linesInUse - 1)
            osd->scrollBack++;
        break;
    case 0xD1:
        if (osd->scrollBack > 0)
            osd->scrollBack--;
        break;
    case 0xC7:
        if (ctrl)
            osd->scrollBack = (int16_t)(linesInUse - 1);
        else
            osd->cursor = 0;
        break;
    case 0xCF:
        if (ctrl)
            osd->scrollBack = 0;
        else
            osd->cursor = osd->inputLength;
        break;
    case 0xCB:
        if (ctrl)
            osd->cursor = (int16_t)previousWordStart(osd->cursor);
        else if (osd->cursor > 0)
            osd->cursor--;
        break;
    case 0xCD:
        if (ctrl)
            osd->cursor = (int16_t)nextWordStart(osd->cursor);
        else if (osd->cursor < osd->inputLength)
            osd->cursor++;
        break;
    case 0xD2:
        osd->flags ^= OSD_OVERWRITE;
        break;
    case 0xD3:
        deleteRange(osd->cursor, osd->cursor + 1);
        break;
    case 0x3A:
        osd->flags ^= OSD_CAPS;
        break;
    case 0x1D:
    case 0x9D:
        osd->flags |= OSD_CTRL;
        break;
    case 0x2A:
    case 0x36:
        osd->flags |= OSD_SHIFT;
        break;
    case 0x01:
        toggleSlide(true);
        break;
    default:
        break;
    }
    followCursor();
    return 0;
}

// Returns 0 for a character the console took and hands it back unchanged when there is no capture.
int osdOnChar(int32_t character)
{
    if (!osd || !(osd->flags & OSD_CAPTURE))
        return character;
    osdOut.lastKeyTime = osdOut.clock();
    if (character != 9)
        osdOut.lastMatch = nullptr;
    switch (character)
    {
    case 1:
        osd->cursor = 0;
        break;
    case 5:
        osd->cursor = osd->inputLength;
        break;
    case 2:
        if (osd->cursor > 0)
            osd->cursor--;
        break;
    case 6:
        if (osd->cursor < osd->inputLength)
            osd->cursor++;
        break;
    case 3:
    {
        // The line is printed with its secret masked, then dropped without running. The masked
        // copy belongs to this code and is freed here.
        char *shown = osdMaskSecretLine(osd->input);
        osdWriteFormatted("%s\n", shown);
        free(shown);
        clearInput();
        break;
    }
    case 8:
    case 127:
        if (osd->cursor > 0)
        {
            // In overwrite mode the cursor steps back over the character and leaves it in place.
            if (osd->flags & OSD_OVERWRITE)
                osd->cursor--;
            else
                deleteRange(osd->cursor - 1, osd->cursor);
        }
        break;
    case 9:
        complete();
        break;
    case 11:
        deleteRange(osd->cursor, osd->inputLength);
        break;
    case 12:
        osdClearText();
        break;
    case 13:
        enterLine();
        break;
    case 14:
        historyNewer();
        break;
    case 16:
        historyOlder();
        break;
    case 21:
        deleteRange(0, osd->cursor);
        break;
    case 23:
        deleteRange(previousWordStart(osd->cursor), osd->cursor);
        break;
    default:
        if (character >= 32 && character < 256)
        {
            char c = (char)character;
            // Overwriting keeps the length and needs no room check. At the end of the line it
            // falls through to inserting, which drops the character once the line is full.
            if ((osd->flags & OSD_OVERWRITE) && osd->cursor < osd->inputLength)
                osd->input[osd->cursor++] = c;
            else if (osd->inputLength < OSD_LINE_SIZE - 1)
            {
                memmove(osd->input + osd->cursor + 1, osd->input + osd->cursor,
                        (size_t)(osd->inputLength - osd->cursor + 1));
                osd->input[osd->cursor++] = c;
                osd->inputLength++;
            }
        }
        break;
    }
    followCursor();
    return 0;
}
