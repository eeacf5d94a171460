// Cutscene definitions: per ANM file its frame delay, aspect, filter requests and sound cues.
#include "anim.h"

#include "cache.h"
#include "hash.h"
#include "osd.h"
#include "sounds.h"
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
    // Null items is how Anim_CreateDef and Anim_LookupDef tell that the table is not set up yet.
    HashTable table = {8, nullptr};
    // Owns the records. The hash table stores positions in this vector, so entries must not be
    // removed or reordered one by one.
    std::vector<CutsceneDef *> defs;
} an;

// Keeps a null pointer out of the %s of the error messages.
const char *scriptName(const ScriptFile *sf)
{
    return sf && sf->fileName ? sf->fileName : "(null)";
}

} // namespace

// The record is appended before it is hashed, so its position is size - 1: the first definition
// gets 0. The vector keeps ownership; callers fill in the record but must not free it.
CutsceneDef *Anim_CreateDef(const char *name)
{
    if (!an.table.items)
        hash_setup(&an.table);
    CutsceneDef *def = (CutsceneDef *)memoryCalloc(1, sizeof(CutsceneDef));
    an.defs.push_back(def);
    hash_add(&an.table, name, (int32_t)an.defs.size() - 1, 0);
    return def;
}

// Tries the name as given, then each suffix until one is found. After the defaults are loaded,
// "logo" misses, "logo.anm" gives position 0 and defs[0] is returned.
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
        // A nonzero result means that no usable name was built, so this suffix is passed over.
        if (fileNameAddSuffix(withSuffix, sizeof(withSuffix), name, suffix))
            continue;
        i = hash_findcase(&an.table, withSuffix);
    }
    return i >= 0 ? an.defs[(size_t)i] : nullptr;
}

// Pairs gather in a local list that reaches the caller only on success. The old array is freed
// first, so a failure leaves null and a count of 0 rather than the previous cues. On entry *cues
// must therefore be null or a heap block.
int32_t Anim_ParseFrameSounds(ScriptFile *sf, char *blockEnd, const char *name, CutsceneSoundCue **cues,
                              uint16_t *count)
{
    free(*cues);
    *cues = nullptr;
    *count = 0;
    int32_t capacity = 4, used = 0;
    CutsceneSoundCue *list = (CutsceneSoundCue *)memoryAlloc(sizeof(CutsceneSoundCue) * (size_t)capacity);
    // An empty block counts as a failure, not as an empty list.
    bool ok = sf->cursor + 1 < blockEnd;
    int32_t last = 1;
    while (ok)
    {
        int32_t frame, sound;
        // Taken before the reads move the cursor, so that errors name the line where the pair
        // begins.
        char *at = sf->cursor;
        if (scriptReadInt32(sf, &frame))
        {
            // Something other than a number ends the list: accepted after at least one complete
            // pair, an error before the first.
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
        // Equal frames pass, so several sounds can start together: 1, 40, 40, 50 is accepted, 40,
        // 39 is not.
        if (frame < last)
        {
            sysWriteFormatted("Error: frame numbers must be in (not necessarily strictly) ascending order (line "
                              "%s:%d)\n",
                              scriptName(sf), line);
            ok = false;
            break;
        }
        // -1 is allowed because the cast to 16 bits below turns it into 0xFFFF, the stop mark.
        if (sound < -1 || sound > 4095)
        {
            sysWriteFormatted("Error: sound number #%d invalid on line %s:%d\n", sound, scriptName(sf), line);
            ok = false;
            break;
        }
        // The count is 16 bits wide: a longer list is refused rather than cut.
        if (used == 65535)
        {
            sysWriteFormatted("Error: too many sound cues on line %s:%d\n", scriptName(sf), line);
            ok = false;
            break;
        }
        if (used == capacity)
        {
            capacity *= 2;
            list = (CutsceneSoundCue *)memoryRealloc(list, sizeof(CutsceneSoundCue) * (size_t)capacity);
        }
        // Frames past 16 bits are held at the limit, 70000 becoming 65535, while the order check
        // goes on with the unclamped number.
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

// Finds the block by the address of the record's fileData field, so it must run while the record
// still exists.
void Anim_ReleaseFileBlock(CutsceneDef *def)
{
    // The block would clear the record's pointer when evicted later: it goes to an orphan handle, unlocked.
    static void *orphanHandle = nullptr;
    // Static like the handle, because the cache entry keeps both addresses after this function
    // returns.
    static uint8_t orphanLock = 0;
    for (int32_t b = 0; def->fileData && engineCache.blocks && b < engineCache.count; b++)
        if (engineCache.blocks[b].handle == &def->fileData)
        {
            engineCache.blocks[b].handle = &orphanHandle;
            engineCache.blocks[b].lock = &orphanLock;
        }
    def->fileData = nullptr;
    def->fileBlockSize = 0;
    def->cacheLock = 0;
}

// Each record's cache block is detached before the record is freed; otherwise the cache would keep
// pointers into freed memory. Pointers from Anim_LookupDef are invalid afterwards.
void Anim_FreeDefs(void)
{
    for (CutsceneDef *d : an.defs)
    {
        Anim_ReleaseFileBlock(d);
        free(d->cues);
        free(d);
    }
    an.defs.clear();
    hash_release(&an.table);
    // Puts the size back for the next hash_setup, whatever hash_release left there.
    an.table.size = 8;
}

namespace
{
struct DefaultCue
{
    uint16_t frame;
    const int32_t *sound; // null: the number below
    int32_t number;
};
struct DefaultRow
{
    const char *name;
    uint8_t delay;
    std::vector<DefaultCue> cues;
};

// Keeps the address of the label, so it needs a variable that outlives the row. A literal would
// leave the address of a temporary; cueNumber takes those.
DefaultCue cue(uint16_t frame, const int32_t &sound)
{
    return {frame, &sound, 0};
}
DefaultCue cueNumber(uint16_t frame, int32_t number)
{
    return {frame, nullptr, number};
}

// Built each time: the sound labels' values are read when the defaults are registered.
std::vector<DefaultRow> defaultRows(void)
{
    std::vector<DefaultRow> rows = {
        {"logo.anm", 9, {cue(1, FLY_BY), cue(19, PIPEBOMB_EXPLODE)}},
        {"bas.anm", 10, {}},
        {"vol4e1.anm", 10, {cue(3, BRAX_UNDERWATER), cue(35, VOL4ENDSND1)}},
        {"vol4e2.anm", 14, {cue(11, BRAX_UNDERWATER), cue(20, VOL4ENDSND1), cue(39, VOL4ENDSND2), cueNumber(50, -1)}},
        {"vol4e3.anm",
         10,
         {cue(1, BOSS4_DEADSPEECH), cue(40, VOL4ENDSND1), cue(40, BRAX_UNDERWATER), cue(50, BIGBANG)}},
        {"vol41a.anm", 14, {cue(1, INTRO4_1), cue(7, INTRO4_3), cue(12, INTRO4_2), cue(26, INTRO4_4)}},
        {"vol42a.anm", 18, {cue(1, INTRO4_B), cue(12, SHORT_CIRCUIT), cue(18, INTRO4_5), cue(34, SHORT_CIRCUIT)}},
        {"vol43a.anm", 10, {cue(10, INTRO4_6)}},
        {"braxteam.anm", 10, {}},
        {"radlogo.anm", 10, {}},
        {"cineov2.anm",
         18,
         {cue(1, WIND_AMBIENCE), cue(26, ENDSEQVOL2SND1), cue(36, ENDSEQVOL2SND2), cue(54, THUD),
          cue(62, ENDSEQVOL2SND3), cue(75, ENDSEQVOL2SND4), cue(81, ENDSEQVOL2SND5), cue(115, ENDSEQVOL2SND6),
          cue(124, ENDSEQVOL2SND7)}},
        {"cineov3.anm",
         10,
         {cue(1, WIND_REPEAT), cue(98, BRAX_GRUNT), cue(102, THUD), cue(102, SQUISHED), cue(124, ENDSEQVOL3SND3),
          cue(134, ENDSEQVOL3SND2), cue(158, PIPEBOMB_EXPLODE)}},
        {"gt_intro.anm", 9, {cueNumber(1, 29)}},
        {"gulcher.anm", 9, {cueNumber(1, 478)}},
        {"quologo.anm", 9, {cueNumber(1, 479)}},
        {"turdmov.anm", 9, {cueNumber(1, 82)}},
        {"gt_outro.anm", 9, {cueNumber(1, 35)}},
    };
    for (int i = 1; i <= 13; i++)
    {
        // Static because the rows hold only pointers to the names. The longest, "lvl13.anm", takes
        // 10 of the 12 bytes with its terminator.
        static char names[13][12];
        snprintf(names[i - 1], sizeof(names[i - 1]), "lvl%d.anm", i);
        rows.push_back({names[i - 1], 20, {}});
    }
    return rows;
}
} // namespace

// Drops all existing definitions first, so anything added earlier has to be added again after this
// call.
void Anim_LoadDefaultDefs(void)
{
    Anim_FreeDefs();
    hash_setup(&an.table);
    for (const DefaultRow &row : defaultRows())
    {
        CutsceneDef *def = Anim_CreateDef(row.name);
        def->frameDelay = row.delay;
        // The zeroed record already says no cues: null pointer, count 0.
        if (row.cues.empty())
            continue;
        def->cues = (CutsceneSoundCue *)memoryAlloc(sizeof(CutsceneSoundCue) * row.cues.size());
        for (size_t i = 0; i < row.cues.size(); i++)
        {
            def->cues[i].frame = row.cues[i].frame;
            // The label is read here, at registration. A number of -1, as in "vol4e2.anm" at frame
            // 50, is stored as 65535.
            def->cues[i].sound = (uint16_t)(row.cues[i].sound ? *row.cues[i].sound : row.cues[i].number);
        }
        def->cueCount = (uint16_t)row.cues.size();
    }
}
