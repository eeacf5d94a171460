// Cutscene definitions: per ANM file its frame delay, aspect, filter requests and sound cues.
#include "anim.h"

#include "hash.h"
#include "osd.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// The table of definitions (per process, until Anim_FreeDefs).
struct AnimState
{
    HashTable table = {8, nullptr};
    std::vector<CutsceneDef *> defs;
} an;

const char *scriptName(const ScriptFile *sf)
{
    return sf && sf->fileName ? sf->fileName : "(null)";
}

} // namespace

CutsceneDef *Anim_CreateDef(const char *name)
{
    if (!an.table.items)
        hash_setup(&an.table);
    CutsceneDef *def = (CutsceneDef *)memoryCalloc(1, sizeof(CutsceneDef));
    an.defs.push_back(def);
    hash_add(&an.table, name, (int32_t)an.defs.size() - 1, 0);
    return def;
}

CutsceneDef *Anim_LookupDef(const char *name)
{
    if (!name || !an.table.items)
        return nullptr;
    int32_t i = hash_findcase(&an.table, name);
    for (const char *suffix : {".anm", ".ivf"})
    {
        if (i >= 0)
            break;
        char withSuffix[512];
        if (fileNameAddSuffix(withSuffix, sizeof(withSuffix), name, suffix))
            continue;
        i = hash_findcase(&an.table, withSuffix);
    }
    return i >= 0 ? an.defs[(size_t)i] : nullptr;
}

int32_t Anim_ParseFrameSounds(ScriptFile *sf, char *blockEnd, const char *name, CutsceneSoundCue **cues,
                              uint16_t *count)
{
    free(*cues);
    *cues = nullptr;
    *count = 0;
    int32_t capacity = 4, used = 0;
    CutsceneSoundCue *list = (CutsceneSoundCue *)memoryAlloc(sizeof(CutsceneSoundCue) * (size_t)capacity);
    bool ok = sf->cursor + 1 < blockEnd;
    int32_t last = 1;
    while (ok)
    {
        int32_t frame, sound;
        char *at = sf->cursor;
        if (scriptReadInt32(sf, &frame))
        {
            ok = used > 0;
            break;
        }
        if (scriptReadSymbol(sf, &sound))
        {
            ok = false;
            break;
        }
        int32_t line = scriptLineAt(sf, at);
        if (frame <= 0)
        {
            sysWriteFormatted("Error: frame number must be greater zero on line %s:%d\n", scriptName(sf), line);
            ok = false;
            break;
        }
        if (frame < last)
        {
            sysWriteFormatted("Error: frame numbers must be in (not necessarily strictly) ascending order (line "
                              "%s:%d)\n",
                              scriptName(sf), line);
            ok = false;
            break;
        }
        if (sound < -1 || sound > 4095)
        {
            sysWriteFormatted("Error: sound number #%d invalid on line %s:%d\n", sound, scriptName(sf), line);
            ok = false;
            break;
        }
        // A cue count is 16 bits wide.
        if (used == 65535)
            break;
        if (used == capacity)
        {
            capacity *= 2;
            list = (CutsceneSoundCue *)memoryRealloc(list, sizeof(CutsceneSoundCue) * (size_t)capacity);
        }
        list[used].frame = (uint16_t)(frame > 65535 ? 65535 : frame);
        list[used].sound = (uint16_t)sound;
        used++;
        last = frame;
        if (sf->cursor + 1 >= blockEnd)
            break;
    }
    if (ok)
    {
        *cues = list;
        *count = (uint16_t)used;
        return 0;
    }
    free(list);
    sysWriteFormatted("Failed defining sound sequence for anim \"%s\".\n", name ? name : "");
    return -1;
}

void Anim_FreeDefs(void)
{
    for (CutsceneDef *d : an.defs)
    {
        free(d->cues);
        free(d);
    }
    an.defs.clear();
    hash_release(&an.table);
    an.table.size = 8;
}

// The running game's cutscenes play with the frame delays their files give until the cutscene player defines
// its own defaults.
void Anim_LoadDefaultDefs(void) {}
