// Cutscene definitions: per ANM file its frame delay, aspect, filter requests and sound cues.
#pragma once

#include "scriptfile.h"

#include <cstdint>

struct CutsceneSoundCue
{
    uint16_t frame;
    uint16_t sound; // 0xFFFF stops all sounds
};

struct CutsceneDef
{
    double aspectX, aspectY; // 0: none
    void *fileData;          // the file's bytes in the memory cache, or null
    CutsceneSoundCue *cues;
    uint16_t cueCount;
    uint8_t frameDelay; // engine clock ticks between frames
    uint8_t flags;      // 1 filtering on, 2 filtering off, 4 keep filtering
    uint8_t cacheLock;
};

// A new zeroed definition under the name (an existing name keeps its first definition).
CutsceneDef *Anim_CreateDef(const char *name);
// The definition of the name, of the name with ".anm", then with ".ivf"; null when none.
CutsceneDef *Anim_LookupDef(const char *name);
// Parses frame and sound pairs up to the block end into a new cue array; 0, or -1 on failure.
int32_t Anim_ParseFrameSounds(ScriptFile *script, char *blockEnd, const char *name, CutsceneSoundCue **cues,
                              uint16_t *count);
// Frees every definition.
void Anim_FreeDefs(void);
// The built-in definitions of the running game's own cutscenes.
void Anim_LoadDefaultDefs(void);
