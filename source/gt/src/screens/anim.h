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
    int32_t fileBlockSize; // bytes of fileData's block, so that a longer file gets a new one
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

// Plays the cutscene full screen: 1 when a key or button ended it, 0 in every other case.
int32_t Anim_PlayCutscene(const char *name);
// Gives the definition's file block back to the cache.
void Anim_ReleaseFileBlock(CutsceneDef *def);

// The frame tile of the cutscenes: 200 x 320, the 320 x 200 image turned by a quarter.
constexpr int16_t TILE_CUTSCENE_FRAME = 30716;
