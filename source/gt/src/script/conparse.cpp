// The CON compiler's command loop: blocks, branches, actors, states, records, defines and the compile-time
// commands that fill the game tables.
#include "conpriv.h"

#include "concompile.h"

#include "grpinfo.h"
#include "levels.h"
#include "playerstate.h"
#include "screentext.h"
#include "sounds.h"

#include "osd.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Compiles CON keywords one after another into g_script, with blocks and branches handled by
// recursion. Con_ParseCommands reads a keyword, which emits its opcode word, and passes it to
// command; that reads the operands, or steps g_scriptPtr back and fills a game table instead.
// Branches and braces call Con_ParseCommands again, with 0 for one command or 1 for everything up
// to the closing brace. The handlers share g_con (cursor, brace depth, open actor or state,
// pending ifs) and the emit position g_scriptPtr, and they remember places in the code as indexes,
// not pointers.
int32_t g_startupSharedSetting = 0;
int32_t g_impactDamage = 0;
int32_t g_maxPlayerHealth = 0;
int32_t g_startArmorAmount = 0;
int32_t g_actorRespawnTime = 768;
int32_t g_markerRespawnTime = 768;
int32_t g_playerRunSpeed = 53200;
int32_t g_gravity = 176;
int32_t g_blastRadiusRocket = 1780;
int32_t g_blastRadiusPipeBomb = 2500;
int32_t g_blastRadiusShrinker = 650;
int32_t g_blastRadiusTripBomb = 3880;
int32_t g_blastRadiusMortar = 2500;
int32_t g_blastRadiusBounceMine = 2500;
int32_t g_blastRadiusSeeNine = 2048;
// Slots 0, 10 and 15 have no gamestartup position, so Con_ApplyGameStartup leaves them alone.
int16_t g_startupMaxAmmo[17] = {};
int32_t g_camerasDestructible = 0;
int32_t g_freezeBounces = 3;
int32_t g_freezerHurtsOwner = 0;
int32_t g_spriteQueueSize = 64;
int32_t g_tripbombLaserMode = 0;

namespace
{

// Whole opcode words, line part included: closingBrace and keepEmptyBranch compare and store them
// as one value.
const int32_t FIXED_LEFTBRACE = Con_OpcodeWord(CON_FIXED_LINE, CON_LEFTBRACE);
const int32_t FIXED_NULLOP = Con_OpcodeWord(CON_FIXED_LINE, CON_NULLOP);

bool tooManyErrors(void)
{
    // Once this is true, the loops of Con_ParseCommands end at every level, which unwinds the
    // compilation.
    return g_con.errorCount > CON_MAX_ERRORS;
}

// While the next word is a value (no keyword, not the end) and the compilation goes on.
bool valueFollows(void)
{
    return !tooManyErrors() && Con_PeekKeyword() == -1;
}

// Reads a value and takes it back out of the code; 0 when nothing was there.
int32_t takeValue(int32_t kinds, int32_t *kindsFound = nullptr)
{
    // The word is read back from where Con_ReadValue put it, then the emit position returns there,
    // so the next word written replaces it.
    const int32_t at = g_scriptPtr;
    const int32_t found = Con_ReadValue(kinds);
    const int32_t value = g_scriptPtr > at ? g_script[at] : 0;
    g_scriptPtr = at;
    if (kindsFound)
        *kindsFound = found;
    return value;
}

// A move operand: a move label, or a constant that can only be 0 or 1.
void readMoveOperand(void)
{
    const int32_t at = g_scriptPtr;
    const int32_t found = Con_ReadValue(LABEL_DEFINE | LABEL_MOVE);
    // The test for > 0 comes first because a negative result has its high bits set and could pass
    // the LABEL_MOVE test.
    if (g_scriptPtr == at || (found > 0 && (found & LABEL_MOVE)))
        return;
    // The constants 0 and 1 pass; one such as 7 is replaced by 0, so no other plain number stays
    // in the code as a move.
    if (g_script[at] != 0 && g_script[at] != 1)
    {
        Con_Warning("expected a move, found a constant.\n");
        g_script[at] = 0;
    }
}

// Every value up to the next keyword ORed into one word, which is emitted.
void emitOredValues(void)
{
    // With no value present the word is 0; the values 1 and 4 give 5. One word is emitted either
    // way, so the code keeps its length.
    int32_t bits = 0;
    while (valueFollows())
        bits |= takeValue(LABEL_DEFINE);
    Con_EmitWord(bits);
}

void emitValues(int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        Con_ReadValue(LABEL_DEFINE);
}

// Up to max values while values follow, then zeros up to max words.
void emitValuesPadded(int32_t max)
{
    // The fixed length lets the words be found by position. For palfrom, with max 4, the values 32
    // and 2 become 32, 2, 0, 0.
    int32_t n = 0;
    while (n < max && valueFollows())
    {
        Con_ReadValue(LABEL_DEFINE);
        n++;
    }
    for (; n < max; n++)
        Con_EmitWord(0);
}

void skipToLineEnd(void)
{
    // Leaves the cursor on the newline, not past it.
    while (*g_con.cursor && *g_con.cursor != '\n')
        g_con.cursor++;
}

void skipSpaces(void)
{
    while (*g_con.cursor == ' ' || *g_con.cursor == '\t')
        g_con.cursor++;
}

bool atLineEnd(char c)
{
    // The carriage return counts too, so lines ending in CR LF leave no CR in a name.
    return !c || c == '\n' || c == '\r';
}

// The rest of the line into a buffer of max characters; the excess is skipped with the warning.
void readLineText(char *buffer, int32_t max, const char *warning)
{
    skipSpaces();
    int32_t n = 0;
    while (!atLineEnd(*g_con.cursor))
    {
        if (n >= max)
        {
            Con_Warning(warning, max);
            skipToLineEnd();
            break;
        }
        buffer[n++] = *g_con.cursor++;
    }
    // n can equal max here, so the buffer must hold max + 1 characters.
    buffer[n] = 0;
}

// The slot owns its string. The old one is freed before the copy is made, so text must not point
// into it.
void replaceText(char **slot, const char *text)
{
    free(*slot);
    *slot = memoryStrdup(text);
}

// MM:SS at the cursor as tics; -1 (and an error) when the text is no time.
int32_t readTime(void)
{
    // The check stops at the first wrong character, a NUL included, so a short text is not read
    // past its end and the cursor stays where it was.
    const char *p = g_con.cursor;
    for (int32_t i = 0; i < 5; i++)
    {
        const bool ok = i == 2 ? p[i] == ':' : p[i] >= '0' && p[i] <= '9';
        if (!ok)
        {
            Con_Error("expected a time of the form MM:SS.\n");
            return -1;
        }
    }
    g_con.cursor += 5;
    const int32_t minutes = (p[0] - '0') * 10 + (p[1] - '0');
    const int32_t seconds = (p[3] - '0') * 10 + (p[4] - '0');
    // 30 tics make a second: 01:45 is 1800 + 1350 = 3150. Seconds above 59 are accepted, so 00:90
    // is 2700.
    return minutes * 1800 + seconds * 30;
}

// The operands are volume, level, file name, par time, an optional designer time and the title,
// and the record is filled as they are read. An error skips the rest of the line, so that its text
// is not taken for commands; what was stored before the error stays.
void defineLevelName(void)
{
    const int32_t volume = takeValue(LABEL_DEFINE);
    const int32_t level = takeValue(LABEL_DEFINE);
    // As an unsigned number a negative volume becomes a very large one, so this one test refuses
    // both ends.
    if ((uint32_t)volume > MAXVOLUMES - 1)
    {
        Con_Error("volume number exceeds maximum volume count.\n");
        skipToLineEnd();
        return;
    }
    if ((uint32_t)level > MAXLEVELS - 1)
    {
        Con_Error("level number exceeds maximum number of levels per episode.\n");
        skipToLineEnd();
        return;
    }
    // One flat table with MAXLEVELS entries per volume: volume 2, level 3 is entry 2 * MAXLEVELS +
    // 3.
    LevelRecord &record = g_levels[volume * MAXLEVELS + level];

    skipSpaces();
    char path[CON_FILE_NAME_SIZE];
    path[0] = '/';
    int32_t n = 0;
    while (g_con.cursor[n] && g_con.cursor[n] != ' ' && g_con.cursor[n] != '\t' && !atLineEnd(g_con.cursor[n]))
        n++;
    // Besides its n characters the path holds the leading slash and the NUL, so n is at most
    // CON_FILE_NAME_SIZE - 2.
    if (n + 1 >= CON_FILE_NAME_SIZE)
    {
        Con_Error("level file name exceeds limit of %d characters.\n", CON_FILE_NAME_SIZE);
        skipToLineEnd();
        return;
    }
    memcpy(path + 1, g_con.cursor, (size_t)n);
    path[n + 1] = 0;
    g_con.cursor += n;
    pathNormalize(path, 0);
    replaceText(&record.fileName, path);

    skipSpaces();
    const int32_t par = readTime();
    if (par < 0)
    {
        skipToLineEnd();
        return;
    }
    record.parTime = par;
    skipSpaces();
    // A colon as third character decides that a second time follows. The two characters before it
    // are tested first, so a text that ends early is not read beyond its NUL.
    if (g_con.cursor[0] && g_con.cursor[1] && g_con.cursor[2] == ':')
    {
        const int32_t designer = readTime();
        if (designer < 0)
        {
            skipToLineEnd();
            return;
        }
        record.designerTime = designer;
        skipSpaces();
    }
    else if (g_scriptVersion == 10)
    {
        // One level line without a designer time is enough, and no later line turns it back.
        g_scriptVersion = 9;
    }
    char title[LEVEL_NAME_LENGTH + 1];
    readLineText(title, LEVEL_NAME_LENGTH, "truncating level name to %d characters.\n");
    replaceText(&record.name, title);
}

void defineMusic(void)
{
    const int32_t volume = takeValue(LABEL_DEFINE);
    int32_t slot = -1;
    // Volumes 1 to 8 map to slots 0 to 7, and volume 0 shares slot 7 with volume 8.
    if (volume >= 1 && volume <= 8)
        slot = volume - 1;
    else if (volume == 0)
        slot = 7;
    else
        Con_Error("volume number must be between 0 and MAXVOLUMES+1=%d.\n", 8);
    int32_t level = 0;
    bool warned = false;
    // The names are read even when the volume was refused or the volume's levels are used up; left
    // unread, they would reach the command loop in place of a keyword.
    while (valueFollows())
    {
        // A name starts at its first word character.
        while (*g_con.cursor && !Con_IsWordChar(*g_con.cursor))
            g_con.line += *g_con.cursor++ == '\n';
        char name[CON_FILE_NAME_SIZE];
        // The slash takes the first character, so the word gets one less than the buffer's size.
        name[0] = '/';
        if (Con_ReadWordInto(name + 1, CON_FILE_NAME_SIZE - 1, "music file name") < 0 || slot < 0)
            continue;
        if (level >= MAXLEVELS)
        {
            if (!warned)
                Con_Warning("more than %d music file names for one volume; the rest are ignored.\n", MAXLEVELS);
            warned = true;
            continue;
        }
        // level advances for stored names alone, so the first accepted name belongs to level 0.
        Con_SetMusicFileName(slot, level++, name);
    }
}

void defineQuote(void)
{
    const int32_t number = takeValue(LABEL_DEFINE);
    if ((uint32_t)number > MAXQUOTES - 1)
    {
        Con_Error("quote number exceeds limit of %d.\n", MAXQUOTES);
        skipToLineEnd();
        return;
    }
    Con_EnsureQuoteBuffer(number);
    char text[MAXQUOTELEN];
    readLineText(text, MAXQUOTELEN - 1, "truncating quote text to %d characters.\n");
    // Cleared in full so that nothing of a longer earlier text remains behind the new one. At most
    // MAXQUOTELEN - 1 characters were read, so strcpy fits with its NUL.
    memset(g_quotes[number], 0, MAXQUOTELEN);
    strcpy(g_quotes[number], text);
}

void defineVolumeName(void)
{
    const int32_t volume = takeValue(LABEL_DEFINE);
    if ((uint32_t)volume > MAXVOLUMES - 1)
    {
        Con_Error("volume number exceeds maximum volume count.\n");
        skipToLineEnd();
        return;
    }
    readLineText(g_volumeNames[volume], LEVEL_NAME_LENGTH, "truncating volume name to %d characters.\n");
    // The count follows the last definition compiled: volumes 0, 1 and 2 in that order give 3.
    g_volumeCount = volume + 1;
}

void defineSkillName(void)
{
    const int32_t skill = takeValue(LABEL_DEFINE);
    if ((uint32_t)skill > MAXSKILLS - 1)
    {
        Con_Error("skill number exceeds maximum skill count %d.\n", MAXSKILLS);
        skipToLineEnd();
        return;
    }
    readLineText(g_skillNames[skill], LEVEL_NAME_LENGTH, "truncating skill name to %d characters.\n");
    // Counted afresh as the unbroken run of names from skill 0: names at 0, 1 and 3 give 2.
    g_skillCount = 0;
    while (g_skillCount < MAXSKILLS && g_skillNames[g_skillCount][0])
        g_skillCount++;
}

// Fills one record from the number, name, pitch range, priority, flags and distance offset.
// Defining a sound again overwrites these fields and reuses its name buffer.
void defineSound(void)
{
    int32_t number = takeValue(LABEL_DEFINE);
    if ((uint32_t)number > MAXSOUNDS - 2)
    {
        Con_Error("index exceeds sound limit of %d.\n", MAXSOUNDS - 1);
        // A script can use the numbers 0 to MAXSOUNDS - 2. The last record takes a refused sound,
        // so the remaining operands are still read and the command loop goes on at the next
        // keyword.
        number = MAXSOUNDS - 1;
    }
    Con_SkipWhitespaceAndComments();
    const char *start = g_con.cursor;
    int32_t n = 0;
    // A quoted name may contain spaces and ends at the closing quote or the newline; an unquoted
    // one ends at the first blank or line end.
    if (*start == '"')
    {
        start++;
        while (start[n] && start[n] != '"' && start[n] != '\n')
            n++;
        g_con.cursor = start + n + (start[n] == '"' ? 1 : 0);
    }
    else
    {
        while (start[n] && start[n] != '\t' && start[n] != '\n' && start[n] != '\r' && start[n] != ' ')
            n++;
        g_con.cursor = start + n;
    }
    if (n > SOUND_NAME_SIZE - 1)
    {
        Con_Error("sound filename exceeds limit of %d characters.\n", SOUND_NAME_SIZE - 1);
        // The error already fails the compilation; the cut keeps the copy and its NUL within
        // SOUND_NAME_SIZE.
        n = SOUND_NAME_SIZE - 1;
    }
    SoundRecord &sound = g_sounds[number];
    if (!sound.fileName)
        sound.fileName = (char *)memoryCalloc(1, SOUND_NAME_SIZE);
    memcpy(sound.fileName, start, (size_t)n);
    sound.fileName[n] = 0;
    sound.pitchLow = (int16_t)takeValue(LABEL_DEFINE);
    sound.pitchHigh = (int16_t)takeValue(LABEL_DEFINE);
    sound.priority = (uint8_t)takeValue(LABEL_DEFINE);
    // A looping sound never starts a second voice while one plays.
    uint8_t flags = (uint8_t)(takeValue(LABEL_DEFINE) & ~SOUND_ONCE);
    // The script's own SOUND_ONCE bit was masked out above, so the bit ends up set for looping
    // sounds and for no others.
    if (flags & SOUND_LOOP)
        flags |= SOUND_ONCE;
    sound.flags = flags;
    sound.distanceOffset = (int16_t)takeValue(LABEL_DEFINE);
#if THORNVEL_GL
    // A scale of one: a float here, 16.16 fixed point in the other build.
    sound.volumeScale = 1.0f;
#else
    sound.volumeScale = 65536;
#endif
    if (number > g_highestSoundIdx)
        g_highestSoundIdx = number;
}

void gameStartup(void)
{
    int32_t values[34] = {};
    int32_t count = 0;
    while (count < 34 && !tooManyErrors())
    {
        // 30 values for the first game, 31 with GT, 34 with HT: a keyword after the 30th or 31st ends the list.
        if ((count == 30 || count == 31) && Con_PeekKeyword() != -1)
            break;
        values[count++] = takeValue(LABEL_DEFINE);
    }
    // count marks what was given, so a 0 written in the script differs from a value that is
    // absent.
    Con_ApplyGameStartup(values, count);
}

// The skip stops at the line's end, so a name on the next line is not taken. After the name the
// cursor may rest on the closing quote, which Con_IncludeFile steps over.
void include(void)
{
    Con_SkipWhitespaceAndComments();
    // Steps over the quote of a quoted name.
    while (*g_con.cursor && *g_con.cursor != '\n' && !Con_IsWordChar(*g_con.cursor))
        g_con.cursor++;
    char name[CON_FILE_NAME_SIZE];
    if (Con_ReadWordInto(name, CON_FILE_NAME_SIZE, "include file name") < 0)
        return;
    Con_IncludeFile(name);
}

// Actor header: strength, action, move, and every further value ORed into the move flags.
void actorHeaderValues(int32_t header)
{
    // The place may still hold words and pointer bits of code that was taken back, so both are
    // reset before the values go in.
    for (int32_t i = 0; i < CON_ACTOR_HEADER_WORDS; i++)
    {
        g_script[header + i] = 0;
        Con_SetPointerBit(header + i, false);
    }
    g_scriptPtr = header;
    for (int32_t j = 0; valueFollows(); j++)
    {
        if (j == 0)
            Con_ReadValue(LABEL_DEFINE);
        else if (j == 1)
            Con_ReadValue(LABEL_ACTION);
        else if (j == 2)
            readMoveOperand();
        else
        {
            // takeValue first writes its word at the emit position; moving that behind the header
            // keeps it from overwriting a header word.
            g_scriptPtr = header + CON_ACTOR_HEADER_WORDS;
            g_script[header + 3] |= takeValue(LABEL_DEFINE);
        }
        // Setting the position by index means that a read which emitted nothing still leaves the
        // next value in its own slot.
        if (j < 3)
            g_scriptPtr = header + j + 1;
    }
    // The header has its full length whatever was given: with a strength of 30 alone the other
    // words stay 0, and the actor's code starts behind them.
    g_scriptPtr = header + CON_ACTOR_HEADER_WORDS;
}

void actor(int32_t id)
{
    // An actor opened inside another block is counted as an error, but compiling goes on so that
    // later mistakes show up in the same run.
    if (g_con.currentActor || g_con.inState)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(3);
    }
    g_con.braceDepth = 0;
    // The keyword's opcode word is dropped: the header takes its place, and this index becomes the
    // actor's address in g_tile.
    g_scriptPtr--;
    g_con.currentActor = g_scriptPtr;
    int32_t type = 0;
    if (id == CON_USERACTOR)
        type = takeValue(LABEL_DEFINE);

    // The tile's name, without consuming it: it is read as the tile number next.
    Con_SkipWhitespaceAndComments();
    int32_t n = 0;
    while (Con_IsWordChar(g_con.cursor[n]) && n < LABEL_NAME_SIZE - 1)
        n++;
    memcpy(g_con.blockName, g_con.cursor, (size_t)n);
    g_con.blockName[n] = 0;
    // An existing label of this name is marked as an actor before takeValue(LABEL_ACTOR) below
    // looks for that kind.
    if (g_con.labels.items)
    {
        const int32_t label = hash_find(&g_con.labels, g_con.blockName);
        if (label >= 0)
            g_labelType[label] |= LABEL_ACTOR;
    }

    if (id == CON_USERACTOR && (uint32_t)type > 2)
    {
        Con_Warning("invalid useractor type. Must be 0, 1, 2 (notenemy, enemy, enemystayput).\n");
        type = 0;
    }
    const int32_t tile = takeValue(LABEL_ACTOR);
    // This early return and the next one leave currentActor set, so the actor's enda does not add
    // the error for an enda without an actor.
    if (tile < 0)
    {
        Con_Error("`%s' is not a tile number.\n", g_con.token);
        return;
    }
    if (tile > GAME_TILE_COUNT - 1)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(1);
        return;
    }
    g_tile[tile].actorCode = (uint32_t)g_con.currentActor;
    // Type 1 sets 0x20 and type 2 sets 0x8020, which contains 0x20, so both enemy types carry that
    // bit; type 0 adds nothing.
    if (type & 1)
        g_tile[tile].flags |= 0x20;
    if (type & 2)
        g_tile[tile].flags |= 0x8020;
    actorHeaderValues(g_con.currentActor);
    g_con.ifElseCount = 0;
}

void closeBlockChecks(void)
{
    // The depth must be back at 0 when enda or ends is met: a missing closing brace leaves it
    // above 0, a surplus one below. It is not reset here; actor sets it to 0.
    if (g_con.braceDepth > 0)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(5);
    }
    else if (g_con.braceDepth < 0)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(0);
    }
}

void setBlockName(const char *name)
{
    Con_CopyBounded(g_con.blockName, LABEL_NAME_SIZE, name);
}

// Outside an actor or state this opens a definition; inside one it compiles a call. Names are
// looked up while the call is compiled, so a state must be defined before it is used. Its label is
// added before its body, which lets a state call itself.
void state(void)
{
    if (!g_con.currentActor && !g_con.inState)
    {
        g_scriptPtr--;
        Con_ReadLabelName();
        if (g_con.keywords.items && hash_find(&g_con.keywords, g_con.token) >= 0)
        {
            g_con.errorCount++;
            Con_PrintDiagnostic(4);
        }
        else
            Con_AddLabel(LABEL_STATE, g_scriptPtr);
        // Set even when the name was refused, so that the matching ends does not report a second
        // error.
        g_con.inState = 1;
        setBlockName(g_con.token);
        return;
    }
    Con_ReadNameToken();
    const int32_t label = g_con.labels.items ? hash_find(&g_con.labels, g_con.token) : -1;
    if (label < 0)
    {
        Con_Error("state `%s' not found.\n", g_con.token);
        // Fills the operand so that the call keeps its length; the counted error fails the
        // compilation anyway.
        Con_EmitWord(0);
        return;
    }
    if (g_labelType[label] & LABEL_STATE)
    {
        if (g_scriptDebug > 1 && !g_con.errorCount && !g_con.warningCount)
            sysWriteFormatted("%s:%d: debug: state label `%s'.\n", g_con.fileName, g_con.line, g_con.token);
        Con_EmitAddress(g_labelValue[label]);
        return;
    }
    char *names = Con_LabelTypeName(g_labelType[label]);
    Con_Warning("expected state, found %s.\n", names);
    free(names);
    // No call: a plain nullop keeps an if-command around it whole.
    g_script[g_scriptPtr - 1] = Con_OpcodeWord(0, CON_NULLOP);
}

// action, ai and move outside an actor or a state: an inline record under a new label.
void defineRecord(int32_t id)
{
    static const struct
    {
        int32_t id;
        int32_t kind;
        const char *name;
    } kinds[] = {{CON_ACTION, LABEL_ACTION, "action"}, {CON_AI, LABEL_AI, "ai"}, {CON_MOVE, LABEL_MOVE, "move"}};
    int32_t kind = 0;
    const char *kindName = "";
    for (const auto &k : kinds)
        if (k.id == id)
            kind = k.kind, kindName = k.name;

    // The record starts where the opcode word stood, and a new label points at its first value.
    g_scriptPtr--;
    Con_ReadLabelName();
    if (g_con.keywords.items && hash_find(&g_con.keywords, g_con.token) >= 0)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(4);
    }
    else if (g_con.labels.items && hash_find(&g_con.labels, g_con.token) >= 0)
        Con_Warning("duplicate %s `%s' ignored.\n", kindName, g_con.token);
    else
        Con_AddLabel(kind, g_scriptPtr);

    // After a refused or duplicate name the values are still read and emitted, which brings the
    // cursor to the next keyword; a label that existed before keeps its first record.
    if (id == CON_ACTION)
        emitValuesPadded(CON_ACTION_WORDS);
    else if (id == CON_MOVE)
        emitValuesPadded(CON_MOVE_WORDS);
    else if (!valueFollows())
        emitValuesPadded(CON_AI_WORDS);
    else
    {
        // An ai record is an action, a move and one word of ORed flags; with the action alone, two
        // zeros stand for the rest.
        Con_ReadValue(LABEL_ACTION);
        if (valueFollows())
        {
            readMoveOperand();
            emitOredValues();
        }
        else
        {
            Con_EmitWord(0);
            Con_EmitWord(0);
        }
    }
}

void define(void)
{
    g_scriptPtr--;
    Con_ReadLabelName();
    const bool keyword = g_con.keywords.items && hash_find(&g_con.keywords, g_con.token) >= 0;
    if (keyword)
    {
        g_con.errorCount++;
        Con_PrintDiagnostic(4);
    }
    char name[LABEL_NAME_SIZE];
    // Reading the value goes through g_con.token as well, so the name is copied out first.
    Con_CopyBounded(name, LABEL_NAME_SIZE, g_con.token);
    // The value is read even for a refused name, which moves the cursor past it.
    const int32_t value = takeValue(LABEL_DEFINE);
    if (keyword)
        return;
    const int32_t label = g_con.labels.items ? hash_find(&g_con.labels, name) : -1;
    if (label >= 0)
    {
        // The first definition wins; repeating it with the same value draws no warning.
        if (g_labelValue[label] != value)
            Con_Warning("ignored redefinition of `%s' to %d (old: %d).\n", name, value, g_labelValue[label]);
        return;
    }
    Con_AddLabel(LABEL_DEFINE, value);
}

void closingBrace(void)
{
    g_con.braceDepth--;
    // The closing brace was just emitted at g_scriptPtr - 1, so an opening brace right before it
    // means an empty block.
    if (g_script[g_scriptPtr - 2] == FIXED_LEFTBRACE)
    {
        // An empty block: the nullop word stays just past the code, where the branch checks look for it.
        g_script[g_scriptPtr - 2] = FIXED_NULLOP;
        g_scriptPtr -= 2;
        const int32_t next = Con_PeekKeyword();
        // With both brace words gone, an else opcode would stand two words back, in front of its
        // target word; 0xFFF picks the keyword out of the opcode word. skipBranch becomes 0 when
        // the block belongs to an else or an else follows it, and 1 for an if with nothing to
        // keep.
        g_con.skipBranch = next != CON_ELSE && (g_script[g_scriptPtr - 2] & 0xFFF) != CON_ELSE;
        if (g_con.ifElseCount > 0 && next != CON_ELSE)
            g_con.ifElseCount--;
        return;
    }
    if (g_con.braceDepth < 0)
        Con_Error("found more `}' than `{'.\n");
    if (g_con.ifElseCount > 0 && g_con.levelPeek != 0)
        g_con.ifElseCount--;
}

// A kept branch that was an empty pair of braces (or a command removed as empty) is the nullop left at the emit
// position: it becomes the branch, so that the target follows it.
void keepEmptyBranch(void)
{
    // The word at the emit position is not part of the code until it is taken in here. Its pointer
    // bit is cleared in case dropped code left one behind.
    if (g_script[g_scriptPtr] == FIXED_NULLOP)
    {
        Con_SetPointerBit(g_scriptPtr, false);
        g_scriptPtr++;
    }
}

// An if is laid out as opcode, operands, target word and branch. The target is emitted as 0 and
// filled in once the branch's end is known: with the opcode at 100, one operand at 101, the target
// at 102 and the branch in 103 to 105, word 102 receives 106.
void ifCommand(int32_t id)
{
    const int32_t position = g_scriptPtr - 1;
    g_con.skipBranch = 0;
    switch (id)
    {
    case CON_IFAI:
        Con_ReadValue(LABEL_AI);
        break;
    case CON_IFACTION:
        Con_ReadValue(LABEL_ACTION);
        break;
    case CON_IFMOVE:
        readMoveOperand();
        break;
    case CON_IFP:
        emitOredValues();
        break;
    case CON_IFPINVENTORY:
        emitValues(2);
        break;
    case CON_IFRND:
    case CON_IFPDISTL:
    case CON_IFPDISTG:
    case CON_IFWASWEAPON:
    case CON_IFACTIONCOUNT:
    case CON_IFCOUNT:
    case CON_IFACTOR:
    case CON_IFSTRENGTH:
    case CON_IFSPAWNEDBY:
    case CON_IFGAPZL:
    case CON_IFFLOORDISTL:
    case CON_IFCEILINGDISTL:
    case CON_IFPHEALTHL:
    case CON_IFSPRITEPAL:
    case CON_IFGOTWEAPONCE:
    case CON_IFANGDIFFL:
    case CON_IFACTORHEALTHG:
    case CON_IFACTORHEALTHL:
    case CON_IFSOUNDID:
    case CON_IFSOUNDDIST:
        emitValues(1);
        break;
    default: // the conditions without operands
        break;
    }
    if (Con_CheckMalformedBranch(position))
        return;
    const int32_t target = g_scriptPtr;
    Con_EmitWord(0);
    // 0 asks for a single command. A block counts as one, since its opening brace parses on to the
    // closing one.
    Con_ParseCommands(0);
    if (Con_WarnEmptyBranch(id, position))
        return;
    keepEmptyBranch();
    // The target word is found again by its index: the script may have moved while the branch compiled.
    g_script[target] = g_scriptPtr;
    Con_SetPointerBit(target, true);
    // The count records an if still waiting for its else; elseCommand refuses an else when it is
    // 0.
    const int32_t next = Con_PeekKeyword();
    if (next == CON_ELSE || next == CON_LEFTBRACE)
        g_con.ifElseCount++;
}

void elseCommand(void)
{
    if (g_con.ifElseCount == 0)
    {
        // The branch is compiled to keep the text in step, then dropped with the else.
        g_scriptPtr--;
        const int32_t position = g_scriptPtr;
        Con_Warning("found `else' with no `if'.\n");
        if (Con_PeekKeyword() == CON_LEFTBRACE)
        {
            // This brace does not pass through command, so its depth is counted here; the closing
            // brace lowers it as usual.
            Con_ReadKeyword();
            g_con.braceDepth++;
            Con_ParseCommands(1);
        }
        else
            Con_ParseCommands(0);
        g_scriptPtr = position;
        return;
    }
    g_con.ifElseCount--;
    // The layout is that of an if without operands: opcode, target word, branch. The target is
    // filled in the same way.
    const int32_t position = g_scriptPtr - 1;
    g_con.skipBranch = 0;
    if (Con_CheckMalformedBranch(position))
        return;
    const int32_t target = g_scriptPtr;
    Con_EmitWord(0);
    if (!g_con.commentSkipped)
        Con_ParseCommands(0);
    if (Con_WarnEmptyBranch(CON_ELSE, position))
        return;
    keepEmptyBranch();
    g_script[target] = g_scriptPtr;
    Con_SetPointerBit(target, true);
}

void cstat(void)
{
    const int32_t at = g_scriptPtr;
    Con_ReadValue(LABEL_DEFINE);
    // Nothing was emitted, so there is no word to adjust.
    if (g_scriptPtr == at)
        return;
    const int32_t value = g_script[at];
    if (value == 32767)
    {
        Con_Warning("tried to set cstat 32767, using 32768 instead.\n");
        g_script[at] = 32768;
    }
    else if ((value & 0x30) == 0x30)
    {
        // The two bits of 0x30 are cleared when both are set: 49 (0x31) becomes 1. One of them
        // alone, as in 16, is kept.
        Con_Warning("tried to set cstat %d, using %d instead.\n", value, value & ~0x30);
        g_script[at] = value & ~0x30;
    }
}

// Handles the keyword whose opcode word was just emitted; 1 when it ends the current level.
int32_t command(int32_t id)
{
    switch (id)
    {
    case CON_LEFTBRACE:
        // A block outside an actor or state is counted as an error but still parsed, which keeps
        // the braces paired.
        if (!g_con.currentActor && !g_con.inState)
        {
            g_con.errorCount++;
            Con_PrintDiagnostic(7);
        }
        g_con.braceDepth++;
        Con_ParseCommands(1);
        return 0;
    case CON_RIGHTBRACE:
        closingBrace();
        return 1;
    case CON_ELSE:
        elseCommand();
        return 0;
    case CON_NULLOP:
        // A nullop stays as the branch in front of an else; elsewhere its word is taken back and
        // skipBranch is set.
        if (Con_PeekKeyword() != CON_ELSE)
        {
            Con_Warning("`nullop' found without `else'\n");
            g_scriptPtr--;
            g_con.skipBranch = 1;
        }
        return 0;
    case CON_ACTOR:
    case CON_USERACTOR:
        actor(id);
        return 0;
    case CON_ENDA:
        if (!g_con.currentActor)
            Con_Error("found `enda' without open `actor'.\n");
        closeBlockChecks();
        g_con.currentActor = 0;
        setBlockName("(none)");
        return 0;
    case CON_STATE:
        state();
        return 0;
    case CON_ENDS:
        if (!g_con.inState)
            Con_Error("found `ends' without open `state'.\n");
        closeBlockChecks();
        g_con.inState = 0;
        setBlockName("(none)");
        return 0;
    case CON_ACTION:
    case CON_AI:
    case CON_MOVE:
        // The same three keywords define a record outside actors and states and take a label as
        // operand inside them.
        if (!g_con.currentActor && !g_con.inState)
            defineRecord(id);
        else if (id == CON_ACTION)
            Con_ReadValue(LABEL_ACTION);
        else if (id == CON_AI)
            Con_ReadValue(LABEL_AI);
        else
        {
            readMoveOperand();
            emitOredValues();
        }
        return 0;
    case CON_DEFINE:
        define();
        return 0;
    case CON_IFPDRUNK:
        // The VM has no command for it: refused here rather than ending the game when an actor meets it.
        g_scriptPtr--;
        Con_Error("`ifpdrunk' has no command and cannot be compiled.\n");
        return 1;

    // Compile-time commands leave no code.
    case CON_DEFINELEVELNAME:
        // The step back removes the opcode word just emitted. It comes before the handler, which
        // uses the emit position as scratch space through takeValue.
        g_scriptPtr--;
        defineLevelName();
        return 0;
    case CON_MUSIC:
        g_scriptPtr--;
        defineMusic();
        return 0;
    case CON_DEFINEQUOTE:
        g_scriptPtr--;
        defineQuote();
        return 0;
    case CON_DEFINEVOLUMENAME:
        g_scriptPtr--;
        defineVolumeName();
        return 0;
    case CON_DEFINESKILLNAME:
        g_scriptPtr--;
        defineSkillName();
        return 0;
    case CON_DEFINESOUND:
        g_scriptPtr--;
        defineSound();
        return 0;
    case CON_GAMESTARTUP:
        g_scriptPtr--;
        gameStartup();
        return 0;
    case CON_INCLUDE:
        // The order matters here because the included file emits its code from this position on.
        g_scriptPtr--;
        include();
        return 0;
    case CON_BETANAME:
        g_scriptPtr--;
        skipToLineEnd();
        return 0;

    case CON_CSTAT:
        cstat();
        return 0;
    case CON_HITRADIUS:
        emitValues(5);
        return 0;
    case CON_PALFROM:
        emitValuesPadded(4);
        return 0;
    case CON_ADDAMMO:
    case CON_ADDWEAPON:
    case CON_SIZETO:
    case CON_DEBRIS:
    case CON_ADDINVENTORY:
    case CON_GUTS:
    case CON_SIZEAT:
        emitValues(2);
        return 0;
    case CON_STRENGTH:
    case CON_SHOOT:
    case CON_SOUND:
    case CON_ADDPHEALTH:
    case CON_SPAWN:
    case CON_COUNT:
    case CON_DEBUG:
    case CON_ENDOFGAME:
    case CON_SPRITEPAL:
    case CON_CACTOR:
    case CON_QUOTE:
    case CON_MONEY:
    case CON_SOUNDONCE:
    case CON_ADDKILLS:
    case CON_STOPSOUND:
    case CON_GLOBALSOUND:
    case CON_LOTSOFGLASS:
    case CON_ADDSTRENGTH:
    case CON_CSTATOR:
    case CON_FEATHERS:
    case CON_PAPER:
    case CON_SLEEPTIME:
    case CON_CLIPDIST:
    case CON_ISDRUNK:
    case CON_ISEAT:
    case CON_NEWPIC:
        emitValues(1);
        return 0;
    default:
        break;
    }
    // Conditions are recognised by the first two letters of their name, so an if-keyword needs no
    // case in this switch; one with operands needs a case in ifCommand.
    const char *name = Con_KeywordName(id);
    if (name[0] == 'i' && name[1] == 'f')
        ifCommand(id);
    // Everything else takes no operand.
    return 0;
}

} // namespace

// Returns 1 when the level is over: a closing brace, the end of the text, too many errors or no
// keyword. Returns 0 after a single command, with toLevelEnd 0, that did not end the level.
int32_t Con_ParseCommands(int32_t toLevelEnd)
{
    // Bounds the recursion through braces, branches and includes; the error is counted, and the
    // caller sees an ended level.
    if (g_con.nesting >= CON_MAX_NESTING)
    {
        Con_Error("blocks and branches nested deeper than %d levels.\n", CON_MAX_NESTING);
        return 1;
    }
    g_con.nesting++;
    // levelPeek belongs to one level: it is zeroed on entry, and the outer value is put back after
    // the loop, where its breaks all lead.
    const int32_t outerPeek = g_con.levelPeek;
    g_con.levelPeek = 0;
    int32_t ended = 1;
    while (!tooManyErrors() && g_con.cursor[0] && g_con.cursor[1])
    {
        Con_SkipWhitespaceAndComments();
        if (g_scriptDebug)
            Con_PrintDiagnostic(-1);
        const int32_t id = Con_ReadKeyword();
        // As an unsigned number a negative id is above the limit too, so one test covers both
        // ends.
        if ((uint32_t)id > CON_MAX_KEYWORD_ID)
            break;
        if (command(id))
            break;
        if (!toLevelEnd)
        {
            ended = 0;
            break;
        }
    }
    g_con.levelPeek = outerPeek;
    g_con.nesting--;
    return ended;
}

// ---- game tables -----------------------------------------------------------------------------------------------

void Con_SetMusicFileName(int32_t slot, int32_t level, const char *name)
{
    if ((uint32_t)slot > 7 || (uint32_t)level > MAXLEVELS - 1)
        return;
    // A reference to the record's own pointer, so freeing and storing act on the table. name must
    // not be the string freed here.
    char *&music = g_levels[slot * MAXLEVELS + level].musicFileName;
    free(music);
    music = (char *)memoryCalloc(1, 256);
    snprintf(music, 256, "%s", name);
}

void Con_ApplyGameStartup(const int32_t *values, int32_t count)
{
    // Positions count from 1, so position 1 is values[0]; a position beyond count leaves its
    // setting alone.
    auto at = [&](int32_t position, int32_t &setting)
    {
        if (position <= count)
            setting = values[position - 1];
    };
    auto ammo = [&](int32_t position, int32_t weapon)
    {
        if (position <= count)
        {
            g_startupMaxAmmo[weapon] = (int16_t)values[position - 1];
            for (int32_t p = 0; p < MAX_PLAYERS; p++)
                if (g_playerState[p])
                    g_playerState[p]->maxAmmo[weapon] = g_startupMaxAmmo[weapon];
        }
    };
    at(1, g_startupSharedSetting);
    at(2, g_impactDamage);
    at(3, g_maxPlayerHealth);
    // Every player record takes the maximum health (and armour) and ammunition now: its sprite's health at the
    // level's set-up and its weapons' ammunition at a new game come from them. Records made later take them when
    // they are made (Player_Allocate).
    if (3 <= count)
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (g_playerState[p])
                g_playerState[p]->maxHealth = g_playerState[p]->maxArmor = g_maxPlayerHealth;
    at(4, g_startArmorAmount);
    at(5, g_actorRespawnTime);
    at(6, g_markerRespawnTime);
    at(7, g_playerRunSpeed);
    at(8, g_gravity);
    at(9, g_blastRadiusRocket);
    at(10, g_blastRadiusPipeBomb);
    at(11, g_blastRadiusShrinker);
    at(12, g_blastRadiusTripBomb);
    at(13, g_blastRadiusMortar);
    at(14, g_blastRadiusBounceMine);
    at(15, g_blastRadiusSeeNine);
    // Positions 16 to 24 are weapons 1 to 9; position 25 goes to weapon 11, so weapon 10 has none.
    for (int32_t weapon = 1; weapon <= 9; weapon++)
        ammo(15 + weapon, weapon);
    ammo(25, 11);
    // With GT, position 26 is the ammunition of weapon 12, which moves the five late values back
    // by one: g_freezeBounces comes from position 28 instead of 27.
    int32_t late = 26;
    if (GameFlags & GAMEFLAG_GT)
    {
        ammo(26, 12);
        late = 27;
    }
    at(late, g_camerasDestructible);
    at(late + 1, g_freezeBounces);
    at(late + 2, g_freezerHurtsOwner);
    at(late + 3, g_spriteQueueSize);
    at(late + 4, g_tripbombLaserMode);
    // The limits 0 and 1024 are applied on every call, also when the script gave no queue size.
    if (g_spriteQueueSize < 0)
        g_spriteQueueSize = 0;
    if (g_spriteQueueSize > 1024)
        g_spriteQueueSize = 1024;
    // Both flag bits must be set. With GT the late values end at position 31, so 32 to 34 are free
    // for these three weapons.
    if ((GameFlags & GAMEFLAG_GTHT) == GAMEFLAG_GTHT)
    {
        ammo(32, 13);
        ammo(33, 14);
        ammo(34, 16);
    }
}

void Con_SetDefaultQuotes(void)
{
    // These texts take two names through %s and the suicide lines below take one; a changed text
    // must keep that number.
    static const char *const obituaries[48] = {
        "^02%s^02 beat %s^02 like a cur",
        "^02%s^02 broke %s",
        "^02%s^02 body bagged %s",
        "^02%s^02 boned %s^02 like a fish",
        "^02%s^02 castrated %s",
        "^02%s^02 creamed %s",
        "^02%s^02 crushed %s",
        "^02%s^02 destroyed %s",
        "^02%s^02 diced %s",
        "^02%s^02 disemboweled %s",
        "^02%s^02 erased %s",
        "^02%s^02 eviscerated %s",
        "^02%s^02 flailed %s",
        "^02%s^02 flattened %s",
        "^02%s^02 gave AnAl MaDnEsS to %s",
        "^02%s^02 gave %s^02 Anal Justice",
        "^02%s^02 hosed %s",
        "^02%s^02 hurt %s^02 real bad",
        "^02%s^02 killed %s",
        "^02%s^02 made dog meat out of %s",
        "^02%s^02 made mincemeat out of %s",
        "^02%s^02 manhandled %s",
        "^02%s^02 massacred %s",
        "^02%s^02 mutilated %s",
        "^02%s^02 murdered %s",
        "^02%s^02 neutered %s",
        "^02%s^02 punted %s",
        "^02%s^02 reamed %s",
        "^02%s^02 ripped %s^02 a new orifice",
        "^02%s^02 rocked %s",
        "^02%s^02 sent %s^02 to hell",
        "^02%s^02 shredded %s",
        "^02%s^02 slashed %s",
        "^02%s^02 slaughtered %s",
        "^02%s^02 sliced %s",
        "^02%s^02 smacked %s around",
        "^02%s^02 smashed %s",
        "^02%s^02 snuffed %s",
        "^02%s^02 sodomized %s",
        "^02%s^02 splattered %s",
        "^02%s^02 sprayed %s",
        "^02%s^02 squashed %s",
        "^02%s^02 throttled %s",
        "^02%s^02 toasted %s",
        "^02%s^02 vented %s",
        "^02%s^02 ventilated %s",
        "^02%s^02 wasted %s",
        "^02%s^02 wrecked %s",
    };
    static const char *const suicides[6] = {
        "^02%s^02 is excrement",
        "^02%s^02 is hamburger",
        "^02%s^02 suffered scrotum separation",
        "^02%s^02 volunteered for population control",
        "^02%s^02 has suicided",
        "^02%s^02 bled out",
    };
    // Slots the script has filled are left alone.
    for (int32_t i = 0; i < 128; i++)
        if (!g_quotes[i])
            Con_NewQuoteBuffer(i);
    // The key names go into a quote among the first 128, so the loop above must have created its
    // buffer.
    Text_ReplaceQuoteKeyWord("SPACE");
    Text_ReplaceQuoteKeyWord("OPEN");
    Text_ReplaceQuoteKeyWord("USE");
    g_numObituaries = 48;
    for (int32_t i = 0; i < 48; i++)
    {
        // A quote the script defined in this slot is kept. The obituaries fill 16256 to 16303 and
        // so end before the suicide lines start at 16352.
        if (g_quotes[16256 + i])
            continue;
        Con_NewQuoteBuffer(16256 + i);
        strcpy(g_quotes[16256 + i], obituaries[i]);
    }
    g_numSelfObituaries = 6;
    for (int32_t i = 0; i < 6; i++)
    {
        if (g_quotes[16352 + i])
            continue;
        Con_NewQuoteBuffer(16352 + i);
        strcpy(g_quotes[16352 + i], suicides[i]);
    }
}
