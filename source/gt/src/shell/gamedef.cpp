// The game's own tokens of the .def files: group files, cache size, autoload, music, sounds and cutscenes.
#include "gamedef.h"

#include "anim.h"
#include "cache1d.h"
#include "defs.h"
#include "grpinfo.h"
#include "levels.h"
#include "osd.h"
#include "settings.h"
#include "sounds.h"
#include "util.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns definitions scripts into engine settings and game records, walking the same text in either
// of two modes chosen by prePass. With the flag set, group files, the cache size and the autoload
// switch take effect and the media blocks are stepped over; without it those blocks fill g_levels,
// g_sounds and the cutscene definitions, and the group tokens merely have their operands consumed.
// Game_LoadDefFile drives the root file and then the modules, Game_ParseDefTokens dispatches on
// each keyword, and includes recurse through Game_IncludeDefFile. The nesting counter in gd is
// shared by that whole recursion.
int32_t g_globalGameFlags = 0;

namespace
{

enum : int32_t
{
    T_INCLUDE,
    T_INCLUDEDEFAULT,
    T_LOADGRP,
    T_CACHESIZE,
    T_NOAUTOLOAD,
    T_MUSIC,
    T_SOUND,
    T_CUTSCENE,
    T_ANIMSOUNDS,
    T_RENAMEFILE,
    T_GLOBALGAMEFLAGS,
};
const KeywordEntry topTokens[] = {
    {"include", T_INCLUDE},
    {"#include", T_INCLUDE},
    {"includedefault", T_INCLUDEDEFAULT},
    {"#includedefault", T_INCLUDEDEFAULT},
    {"loadgrp", T_LOADGRP},
    {"cachesize", T_CACHESIZE},
    {"noautoload", T_NOAUTOLOAD},
    {"music", T_MUSIC},
    {"sound", T_SOUND},
    {"cutscene", T_CUTSCENE},
    {"animsounds", T_ANIMSOUNDS},
    {"renamefile", T_RENAMEFILE},
    {"globalgameflags", T_GLOBALGAMEFLAGS},
};

// Block sub-tokens, numbered as the definitions language numbers them.
enum : int32_t
{
    S_SOUNDS = 6,
    S_FILE = 7,
    S_ID = 11,
    S_MINPITCH = 12,
    S_MAXPITCH = 13,
    S_PRIORITY = 14,
    S_TYPE = 15,
    S_DISTANCE = 16,
    S_VOLUME = 17,
    S_DELAY = 18,
    S_ASPECT = 21,
    S_FORCEFILTER = 22,
    S_FORCENOFILTER = 23,
    S_TEXTUREFILTER = 24,
};
// Also used for music blocks, which act on id and file alone.
const KeywordEntry soundTokens[] = {
    {"id", S_ID},
    {"file", S_FILE},
    {"minpitch", S_MINPITCH},
    {"maxpitch", S_MAXPITCH},
    {"priority", S_PRIORITY},
    {"type", S_TYPE},
    {"distance", S_DISTANCE},
    {"volume", S_VOLUME},
};
const KeywordEntry cutsceneTokens[] = {
    {"delay", S_DELAY},
    {"aspect", S_ASPECT},
    {"sounds", S_SOUNDS},
    {"forcefilter", S_FORCEFILTER},
    {"forcenofilter", S_FORCENOFILTER},
    {"texturefilter", S_TEXTUREFILTER},
};
// Valid for true arrays only: on a pointer the division would give a wrong row count.
#define ROWS(t) ((int32_t)(sizeof(t) / sizeof((t)[0])))

// Included files nested deeper than this are not read.
constexpr int32_t MAX_INCLUDE_DEPTH = 32;

// Parser state (per process).
struct GameDefState
{
    // Files being parsed at this moment. It must rise and fall in pairs around
    // Game_ParseDefTokens, or later includes would be refused too early.
    int32_t depth = 0;
} gd;

// A null name must not reach the %s of the error messages, where it would be undefined behaviour.
const char *nameOf(const ScriptFile *sf)
{
    return sf->fileName ? sf->fileName : "(null)";
}

int32_t lineOf(ScriptFile *sf, const char *at)
{
    return scriptLineAt(sf, at);
}

// Puts the cursor one past the closing brace wherever the block's reader stopped. A block that
// ends at the end of the text leaves the cursor at sf->end, never beyond it.
void skipBlock(ScriptFile *sf, char *blockEnd)
{
    sf->cursor = blockEnd < sf->end ? blockEnd + 1 : sf->end;
}

// Saturates rather than wraps: 40000 becomes 32767, where a bare cast would give a negative pitch
// or distance.
int16_t clamp16(int32_t v)
{
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The music slot of an id, -1 when the id is none of the forms.
int32_t musicSlot(const char *id)
{
    if (!strcmp(id, "intro"))
        return MUSIC_SLOT_INTRO;
    if (!strcmp(id, "briefing"))
        return MUSIC_SLOT_BRIEFING;
    if (!strcmp(id, "loading"))
        return MUSIC_SLOT_LOADING;
    char e, l;
    int32_t episode, level;
    // All four parts must convert, so "e2" or "e2l" is no level id. The letters are accepted in
    // either case, unlike the three named ids above, which must match exactly.
    if (sscanf(id, "%c%d%c%d", &e, &episode, &l, &level) != 4)
        return -1;
    if ((e != 'e' && e != 'E') || (l != 'l' && l != 'L'))
        return -1;
    // Both numbers count from 1; the bounds keep the computed slot inside the episode range before
    // it is used as an index.
    if (episode < 1 || episode > 7 || level < 1 || level > 64)
        return -1;
    // Levels lie episode by episode, MAXLEVELS apart: "e1l1" gives slot 0 and "e2l3" gives
    // MAXLEVELS + 2.
    return (episode - 1) * MAXLEVELS + level - 1;
}

// Reads the whole block before judging it, so id and file may come in either order and a repeated
// key keeps its last value. The level record is touched only after every check has passed.
void parseMusic(ScriptFile *sf, const char *position)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    char *id = nullptr, *file = nullptr;
    while (sf->cursor < blockEnd)
    {
        int32_t t = scriptMatchKeyword(sf, soundTokens, ROWS(soundTokens));
        if (t == -2)
            break;
        if (t == S_ID)
            scriptReadString(sf, &id);
        else if (t == S_FILE)
            scriptReadString(sf, &file);
    }
    if (!id)
    {
        osdWriteFormatted("Error: missing ID for music definition near line %s:%d\n", nameOf(sf), lineOf(sf, position));
        return;
    }
    // A missing file drops the definition before its id is even looked up, so music set earlier
    // for that slot stays.
    if (!file || defsFileMissing(file))
        return;
    int32_t slot = musicSlot(id);
    if (slot < 0)
    {
        osdWriteFormatted("Error: invalid music ID on line %s:%d\n", nameOf(sf), lineOf(sf, position));
        return;
    }
    size_t n = strlen(file) + 1;
    LevelRecord &level = g_levels[slot];
    // The record needs its own copy, as it outlives the script, which is closed after parsing.
    // Reallocating the old buffer lets a later definition replace an earlier one without leaking
    // it; Game_FreeMemory releases the last one.
    level.musicFileName = (char *)memoryRealloc(level.musicFileName, n);
    memcpy(level.musicFileName, file, n);
}

void parseSound(ScriptFile *sf, const char *position)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    char *file = nullptr;
    // Keys left out of the block keep these values and are still written to the record, so
    // redefining a sound resets its pitch, priority, type and distance instead of inheriting them.
    // An id of -1 stands for "not given".
    int32_t id = -1, minPitch = 0, maxPitch = 0, priority = 0, type = 0, distance = 0;
    double volume = 1.0;
    while (sf->cursor < blockEnd)
    {
        int32_t t = scriptMatchKeyword(sf, soundTokens, ROWS(soundTokens));
        if (t == -2)
            break;
        switch (t)
        {
        case S_ID:
            scriptReadInt32(sf, &id);
            break;
        case S_FILE:
            scriptReadString(sf, &file);
            break;
        case S_MINPITCH:
            scriptReadInt32(sf, &minPitch);
            break;
        case S_MAXPITCH:
            scriptReadInt32(sf, &maxPitch);
            break;
        case S_PRIORITY:
            scriptReadInt32(sf, &priority);
            break;
        case S_TYPE:
            scriptReadInt32(sf, &type);
            break;
        case S_DISTANCE:
            scriptReadInt32(sf, &distance);
            break;
        case S_VOLUME:
            scriptReadDouble(sf, &volume);
            break;
        default:
            break;
        }
    }
    // Separate from the range check below so that a forgotten id gets its own message; an explicit
    // -1 is reported as missing too.
    if (id == -1)
    {
        osdWriteFormatted("Error: missing ID for sound definition near line %s:%d\n", nameOf(sf), lineOf(sf, position));
        return;
    }
    if (!file || defsFileMissing(file))
        return;
    // Negative numbers index nothing either.
    if (id < 0 || id >= MAXSOUNDS)
    {
        osdWriteFormatted("Error: invalid sound ID on line %s:%d\n", nameOf(sf), lineOf(sf, position));
        return;
    }
    SoundRecord &s = g_sounds[id];
    size_t n = strlen(file) + 1;
    s.fileName = (char *)memoryRealloc(s.fileName, n);
    memcpy(s.fileName, file, n);
    s.pitchLow = clamp16(minPitch);
    s.pitchHigh = clamp16(maxPitch);
    s.distanceOffset = clamp16(distance);
    s.priority = (uint8_t)priority;
    // Bit 0x20 cannot be set by the script directly: it is cleared here and then follows bit 0x01.
    // A type of 0x20 is stored as 0, while 0x01 is stored as 0x21.
    s.flags = (uint8_t)(type & ~0x20);
    if (s.flags & 0x01)
        s.flags |= 0x20;
    // The record's gain is 16.16 fixed point (a float in thornvel-gl); the volume is taken truncated.
    double v = volume > 32767.0 ? 32767.0 : volume < -32768.0 ? -32768.0 : volume;
    // The clamp keeps both conversions in range: 32767 * 65536 is 2147418112, which still fits 32
    // bits. A volume of 1.5 stores 1 here and 98304 as the fixed-point scale.
    s.volume = (int32_t)v;
#if THORNVEL_GL
    s.volumeScale = (float)v;
#else
    s.volumeScale = (int32_t)(v * 65536.0);
#endif
    // Keeps the highest defined index current, so sounds added by a script count towards it; it
    // never goes down here.
    if (id > g_highestSoundIdx)
        g_highestSoundIdx = id;
}

// Extends a cutscene that is already defined or creates it. Settings the block does not mention
// keep their earlier values, unlike in parseSound.
void parseCutscene(ScriptFile *sf, const char *position)
{
    char *name, *blockEnd;
    if (scriptReadString(sf, &name) || scriptExpectBlock(sf, &blockEnd))
        return;
    (void)position;
    CutsceneDef *def = Anim_LookupDef(name);
    if (!def)
    {
        def = Anim_CreateDef(name);
        // Set for new definitions only, so reopening an existing one without a delay does not undo
        // its timing.
        def->frameDelay = 10;
    }
    while (sf->cursor < blockEnd)
    {
        int32_t t = scriptMatchKeyword(sf, cutsceneTokens, ROWS(cutsceneTokens));
        if (t == -2)
            break;
        switch (t)
        {
        case S_DELAY:
        {
            int32_t delay;
            if (!scriptReadInt32(sf, &delay))
                def->frameDelay = (uint8_t)delay;
            break;
        }
        case S_ASPECT:
        {
            double x, y;
            // The pair is stored only when both numbers were read; a half-read aspect leaves the
            // old one whole.
            if (!scriptReadDouble(sf, &x) && !scriptReadDouble(sf, &y))
                def->aspectX = x, def->aspectY = y;
            break;
        }
        case S_SOUNDS:
        {
            char *end;
            if (scriptExpectBlock(sf, &end))
                break;
            // The nested block has its own end. Stepping past it afterwards lets the outer loop
            // resume at the next cutscene key.
            Anim_ParseFrameSounds(sf, end, name, &def->cues, &def->cueCount);
            skipBlock(sf, end);
            break;
        }
        case S_FORCEFILTER:
            // The filter keys only add bits, so a later block for the same cutscene cannot clear a
            // flag set by an earlier one.
            def->flags |= 0x1;
            break;
        case S_FORCENOFILTER:
            def->flags |= 0x2;
            break;
        case S_TEXTUREFILTER:
            def->flags |= 0x4;
            break;
        default:
            break;
        }
    }
    skipBlock(sf, blockEnd);
}

void parseAnimSounds(ScriptFile *sf, const char *position)
{
    char *name, *blockEnd;
    if (scriptReadString(sf, &name) || scriptExpectBlock(sf, &blockEnd))
        return;
    // Sounds can be attached only to a definition that exists by now, so a cutscene block for this
    // name has to come before it. An unknown name is reported and its block is skipped, and
    // parsing goes on behind it.
    CutsceneDef *def = Anim_LookupDef(name);
    if (!def)
        osdWriteFormatted("Error: expected animation filename on line %s:%d\n", nameOf(sf), lineOf(sf, position));
    else
        Anim_ParseFrameSounds(sf, blockEnd, name, &def->cues, &def->cueCount);
    skipBlock(sf, blockEnd);
}

// A name followed by a block, both skipped.
void skipNamedBlock(ScriptFile *sf)
{
    char *name, *blockEnd;
    if (scriptReadString(sf, &name) || scriptExpectBlock(sf, &blockEnd))
        return;
    skipBlock(sf, blockEnd);
}

// For the pre-pass: steps over a music or sound block so that its inner keys are not taken for
// top-level tokens.
void skipPlainBlock(ScriptFile *sf)
{
    char *blockEnd;
    if (!scriptExpectBlock(sf, &blockEnd))
        skipBlock(sf, blockEnd);
}

} // namespace

// The depth is tested before the file is opened, which ends the recursion of a file that includes
// itself. With the root at depth 1, 31 further levels can nest below it.
void Game_IncludeDefFile(const char *path, int32_t prePass)
{
    if (gd.depth >= MAX_INCLUDE_DEPTH)
    {
        osdWriteFormatted("Error: definitions files nested deeper than %d at %s\n", MAX_INCLUDE_DEPTH, path);
        return;
    }
    ScriptFile *sf = scriptOpenFile(path);
    if (!sf)
        return;
    gd.depth++;
    Game_ParseDefTokens(sf, prePass);
    gd.depth--;
    scriptClose(sf);
}

// The root file is optional: when it does not open, the modules are still parsed. They start again
// from the caller's depth, not below the root.
int32_t Game_LoadDefFile(const char *path, int32_t prePass)
{
    ScriptFile *sf = scriptOpenFile(path);
    if (sf)
    {
        gd.depth++;
        Game_ParseDefTokens(sf, prePass);
        gd.depth--;
    }
    for (int32_t i = 0; i < defsModuleList.count; i++)
        Game_IncludeDefFile(defsModuleList.names[i], prePass);
    if (sf)
        scriptClose(sf);
    // Cleared once, after the root file and all modules, not between them.
    scriptClearSymbols();
    return 0;
}

int32_t Game_ParseDefTokens(ScriptFile *sf, int32_t prePass)
{
    for (;;)
    {
        int32_t token = scriptMatchKeyword(sf, topTokens, ROWS(topTokens));
        if (token == -2)
            return 0;
        // Saved before the operands are read, since reading moves on; error messages then point at
        // the keyword's own line.
        char *position = sf->tokenStart;
        char *text;
        int32_t value;
        switch (token)
        {
        case T_INCLUDE:
            if (!scriptReadString(sf, &text))
                Game_IncludeDefFile(text, prePass);
            break;
        case T_INCLUDEDEFAULT:
            Game_IncludeDefFile(Grp_BuiltinDefName(), prePass);
            break;
        case T_LOADGRP:
            // The read comes first in the condition so that the operand is consumed in both
            // passes; otherwise the main pass would meet the file name as a token.
            if (scriptReadString(sf, &text) || !prePass)
                break;
            // A data file names group files inside the search places only.
            if (!Grp_PathAllowed(text))
            {
                osdWriteFormatted("Error: file name \"%s\" refused (absolute or \"..\") on line %s:%d\n", text,
                                  nameOf(sf), lineOf(sf, position));
                break;
            }
            // The search mode is global and applies to the group file and its autoload folder; it
            // must return to 0 on both outcomes.
            pathSearchMode = 1;
            if (groupFileAdd(text) < 0)
                osdWriteFormatted("Could not find file \"%s\".\n", text);
            else
            {
                osdWriteFormatted("Using file \"%s\" as game data.\n", text);
                if (!g_noAutoLoad && !g_settings.noAutoLoad)
                    Grp_AddAutoloadFolder(text);
            }
            pathSearchMode = 0;
            break;
        case T_CACHESIZE:
            if (scriptReadInt32(sf, &value) || !prePass)
                break;
            // Kilobytes: refused when not positive, capped where the byte count would overflow.
            if (value > 0)
                g_tileCacheSize = value > INT32_MAX / 1024 ? INT32_MAX / 1024 * 1024 : value * 1024;
            break;
        case T_NOAUTOLOAD:
            // Takes effect from here on: a loadgrp earlier in the text has already added its
            // autoload folder.
            if (prePass)
                g_noAutoLoad = 1;
            break;
        case T_MUSIC:
            if (prePass)
                skipPlainBlock(sf);
            else
                parseMusic(sf, position);
            break;
        case T_SOUND:
            if (prePass)
                skipPlainBlock(sf);
            else
                parseSound(sf, position);
            break;
        case T_CUTSCENE:
            if (prePass)
                skipNamedBlock(sf);
            else
                parseCutscene(sf, position);
            break;
        case T_ANIMSOUNDS:
            if (prePass)
                skipNamedBlock(sf);
            else
                parseAnimSounds(sf, position);
            break;
        // Applied in both passes; the last value read replaces the whole set rather than adding
        // bits.
        case T_GLOBALGAMEFLAGS:
            if (!scriptReadInt32(sf, &value))
                g_globalGameFlags = value;
            break;
        default:
            break;
        }
    }
}

// The old name is freed before the new one is copied, so path must not point into g_defFileName.
void Game_SetDefFile(const char *path)
{
    Game_FreeDefFile();
    Grp_SetName256(&g_defFileName, path);
    osdWriteFormatted("Using DEF file \"%s\".\n", g_defFileName);
}

// Nulling the pointer makes a repeated call harmless.
void Game_FreeDefFile(void)
{
    free(g_defFileName);
    g_defFileName = nullptr;
}
