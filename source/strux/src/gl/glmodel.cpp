// The model list: loading through the voxel, md2 and md3 readers, the tile-to-model bindings with their palette
// variants, skins, animations and HUD placements, the per-sprite animation step, and freeing.
#include "glmodel.h"

#include "baselayer.h"
#include "cache1d.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hooks.h"
#include "maprecords.h"
#include "osd.h"
#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Indexed by model id. A slot becomes null when its model is undefined, so that the ids held by
// the bindings of other models stay right.
ModelBase **modelList = nullptr;
int32_t modelCount = 0, modelCapacity = 0;
int32_t modelsInitialised = 0;
// The first MODEL_TILES entries belong to the tiles themselves. Those after them are handed out
// through modelExtraEntries as palette variants and linked by next.
ModelTileBinding modelTileBindings[MODEL_BINDINGS];
int32_t modelExtraEntries = MODEL_TILES;
int32_t modelMaxVertices = 0, modelMaxTriangles = 0;
VoxmodelEntries voxmodelEntries = {};

namespace
{

// A model file larger than this is refused before it is read.
constexpr int64_t kMaxModelFile = 256 << 20;

// Every entry point that adds or changes data calls this first. A zeroed binding table would read
// as every tile bound to model 0, so the table must be reset before its first use.
void setUp(void)
{
    if (!modelsInitialised)
    {
        model_resetAll();
        modelsInitialised = 1;
    }
}

// Null means either an id outside the list or a model that has been undefined; callers treat both
// alike.
ModelBase *modelAt(int32_t id)
{
    return id >= 0 && id < modelCount ? modelList[id] : nullptr;
}

// The cast is valid only for this kind, so voxel models come back as null and the md3 loops skip
// them.
Md3Model *md3At(int32_t id)
{
    ModelBase *m = modelAt(id);
    return m && m->kind == MODEL_KIND_MD3 ? (Md3Model *)m : nullptr;
}

// The pointers are cleared so that freeing the same binding again does nothing.
void freeHud(ModelTileBinding &b)
{
    free(b.hud[0]);
    free(b.hud[1]);
    b.hud[0] = b.hud[1] = nullptr;
}

void deleteBuffers(int32_t count, const uint32_t *names)
{
    if (gl.DeleteBuffers && count > 0)
        gl.DeleteBuffers(count, names);
}

// The header gives the number of surface blocks and buffer names, so the model itself must be
// freed last. In both lists the next pointer is read before its record goes.
void freeMd3(Md3Model *m)
{
    for (ModelAnimation *a = m->animations; a;)
    {
        ModelAnimation *next = a->next;
        free(a);
        a = next;
    }
    for (ModelSkin *s = m->skins; s;)
    {
        ModelSkin *next = s->next;
        free(s->fileName);
        free(s);
        s = next;
    }
    if (m->surfaces)
        for (int32_t i = 0; i < m->header.surfaceCount; i++)
            free(m->surfaces[i].block);
    // The GL buffers go first, since their names are stored in the array freed right after.
    if (m->surfaceBuffers)
        deleteBuffers(m->header.surfaceCount, m->surfaceBuffers);
    free(m->surfaceBuffers);
    free(m->surfaces);
    free(m->frames);
    free(m->tags);
    free(m->md2Transforms);
    free(m->triangleOrder);
    free(m->indices);
    free(m->depthKeys);
    free(m);
}

// A voxel model is released through the renderer's own entry, because its layout is not known
// here.
void freeModel(ModelBase *m)
{
    if (!m)
        return;
    if (m->kind == MODEL_KIND_MD3)
        freeMd3((Md3Model *)m);
    else if (glRenderer.voxmodel_free)
        glRenderer.voxmodel_free(m);
}

// The chain of a tile's palette variants, bounded by the table's size.
template <typename F> int32_t walkChain(int32_t tile, F stop)
{
    // Returns the entry where stop holds, or -1 - last when the chain ends, so the caller can
    // append there. An end at entry 5 gives -6, and tile 0 still gives a negative -1. The step
    // limit ends the walk even if the links form a loop.
    int32_t e = tile, last = tile;
    for (int32_t steps = 0; e >= 0 && e < MODEL_BINDINGS && steps < MODEL_BINDINGS; steps++)
    {
        if (stop(e))
            return e;
        last = e;
        e = modelTileBindings[e].next;
    }
    return -1 - last;
}

// A frame outside the model becomes frame 0, not the nearest one: 12 in a model of 10 frames gives
// 0.
int16_t clampFrame(int32_t frame, int32_t count)
{
    return (int16_t)(frame >= 0 && frame < count ? frame : 0);
}

// The glRenderer entries take the .def parser's argument forms.
int addSkinEntry(int32_t model, const char *file, int32_t palette, int32_t skin, int32_t surface,
                 const DefsSkinParameters *p)
{
    // Without parameters the three factors are 1 and the flags 0.
    return model_addSkin(model, file, palette, skin, surface, p ? (float)p->param : 1.0f,
                         p ? (float)p->specularPower : 1.0f, p ? (float)p->specularFactor : 1.0f, p ? p->flags : 0);
}

void clearBindingEntry(int32_t tile)
{
    model_clearTileBinding(tile);
}

// A model block with errors: the model goes, and the last model also leaves the count.
int undefineEntry(int32_t model)
{
    const int32_t r = model_undefine(model);
    // With three models, undefining model 2 lets the next one registered take id 2 again.
    // Undefining model 1 only leaves a null slot, as lowering the count would cut off model 2.
    if (r == 0 && model == modelCount - 1)
        modelCount--;
    return r;
}

} // namespace

// An owner outside the table is clamped, so all negative owners share the first record and all too
// large ones share the last.
SpriteExt *model_spriteExt(int32_t owner)
{
    return &spriteExtArray[owner < 0 ? 0 : owner >= MODEL_SPRITE_STATES ? MODEL_SPRITE_STATES - 1 : owner];
}

SpriteSmoothing *model_spriteSmoothing(int32_t owner)
{
    return &spriteSmoothingArray[owner < 0 ? 0 : owner >= MODEL_SPRITE_STATES ? MODEL_SPRITE_STATES - 1 : owner];
}

// Takes over the model, which is later freed by model_undefine or model_resetAll, and returns its
// id.
int32_t model_register(ModelBase *model)
{
    setUp();
    if (modelCount >= modelCapacity)
    {
        modelCapacity += MODEL_LIST_STEP;
        modelList = (ModelBase **)memoryRealloc(modelList, sizeof(ModelBase *) * (size_t)modelCapacity);
        // Only the slots past the used ones are cleared, as realloc leaves new memory undefined.
        memset(modelList + modelCount, 0, sizeof(ModelBase *) * (size_t)(modelCapacity - modelCount));
    }
    modelList[modelCount] = model;
    return modelCount++;
}

// Returns the new model's id, or -1 when the file cannot be opened, is of an unknown type, is too
// large or does not parse.
int32_t model_loadFile(const char *fileName)
{
    setUp();
    if (!fileName)
        return -1;
    // The voxel reader tries the name first; only when it returns null is the file opened here and
    // checked for an md2 or md3 mark.
    if (voxmodelEntries.loadFile)
        if (ModelBase *v = voxmodelEntries.loadFile(fileName))
        {
            v->kind = MODEL_KIND_VOXEL;
            return model_register(v);
        }
    const GroupHandle handle = groupFileOpen(fileName, 0);
    if (handle < 0)
        return -1;
    char magic[4] = {};
    const bool known = kread(handle, magic, 4) == 4 && (!memcmp(magic, "IDP2", 4) || !memcmp(magic, "IDP3", 4));
    // The mark is read again as part of the whole file, so the position goes back to the start.
    klseek(handle, 0, 0);
    const int64_t length = groupFileLength(handle);
    // The upper limit of 268435456 bytes also keeps the casts to int32_t below exact.
    if (!known || length < 4 || length > kMaxModelFile)
    {
        groupFileClose(handle);
        return -1;
    }
    uint8_t *data = (uint8_t *)memoryAlloc((size_t)length);
    const bool read = kread(handle, data, (int32_t)length) == (int32_t)length;
    groupFileClose(handle);
    // The file data is freed right after this call, so the model must not keep pointers into it.
    Md3Model *m = read ? model_readMemory(data, length, fileName) : nullptr;
    free(data);
    return m ? model_register(&m->base) : -1;
}

int32_t model_setParameters(int32_t model, float scale, int32_t shadeOffset, float zAdd, float yOffset, int32_t flags)
{
    setUp();
    ModelBase *m = modelAt(model);
    if (!m)
        return -1;
    m->scale = scale;
    m->shadeOffset = shadeOffset;
    m->zAdd = zAdd;
    m->yOffset = yOffset;
    m->flags = flags;
    return 0;
}

// Returns frameCount when no frame has the name, so callers test the result against frameCount and
// not for a negative value.
int32_t model_frameIndex(const Md3Model *model, const char *name)
{
    const size_t n = strlen(name);
    for (int32_t i = 0; i < model->frameCount; i++)
    {
        const char *f = model->frames[i].name;
        // A name may fill its whole field without a terminator, hence strnlen. Comparing the
        // lengths first keeps "run" from matching "run1".
        if (strnlen(f, sizeof model->frames[i].name) == n && !memcmp(f, name, n))
            return i;
    }
    return model->frameCount;
}

// Returns the frame index, or 0 for a voxel model, which has no named frames. Errors are -1 for
// the model, -2 for the tile and -3 for a missing or unknown frame name.
int32_t model_bindFrameToTile(int32_t model, const char *frameName, int32_t tile, int32_t skinNumber,
                              float smoothDuration, int32_t palette)
{
    setUp();
    ModelBase *m = modelAt(model);
    if (!m)
        return -1;
    if ((uint32_t)tile >= (uint32_t)MODEL_TILES)
        return -2;
    if (!frameName)
        return -3;
    const uint8_t pal = (uint8_t)palette;
    int32_t target;
    if (modelExtraEntries == MODEL_LAST_BINDING)
    {
        osdWriteFormatted("warning: max EXTRATILES reached\n");
        target = MODEL_LAST_BINDING;
    }
    else if (modelTileBindings[tile].modelId < 0)
    {
        // The first binding of a tile takes the tile's own entry whatever its palette, so that
        // entry need not be palette 0.
        modelTileBindings[tile].palette = pal;
        target = tile;
    }
    else
    {
        // An entry with the same palette is overwritten; otherwise a new one is linked at the end.
        // If tile 100 has only palette 0 and palette 5 is bound, the walk gives -101, so entry 100
        // gets the link to the new one.
        target = walkChain(tile, [&](int32_t e) { return modelTileBindings[e].palette == pal; });
        if (target < 0)
        {
            const int32_t last = -1 - target;
            target = modelExtraEntries++;
            modelTileBindings[last].next = (int16_t)target;
            modelTileBindings[target].palette = pal;
        }
    }
    ModelTileBinding &b = modelTileBindings[target];
    if (m->kind == MODEL_KIND_VOXEL)
    {
        b.modelId = (int16_t)model;
        b.frame = 0;
        b.skinNumber = 0;
        return 0;
    }
    const Md3Model *md = (const Md3Model *)m;
    const int32_t frame = model_frameIndex(md, frameName);
    if (frame >= md->frameCount)
        return -3;
    // NaN is caught first, because clamp would pass it through and its conversion to an integer
    // has no defined value.
    const float seconds = std::isnan(smoothDuration) ? 0.0f : std::clamp(smoothDuration, 0.0f, 1.0f);
    b.modelId = (int16_t)model;
    b.frame = (int16_t)frame;
    b.skinNumber = (uint8_t)skinNumber;
    // The range 0 to 1 is stored as 0 to 65535, so 0.2 becomes 13107. model_updateAnimation
    // divides by 65535 to get it back.
    b.smoothDuration = (uint16_t)lrintf(seconds * 65535.0f);
    return frame;
}

int32_t model_addAnimation(int32_t model, const char *firstFrame, const char *lastFrame, int32_t speed, int32_t flags)
{
    setUp();
    ModelBase *m = modelAt(model);
    if (!m)
        return -1;
    if (m->kind == MODEL_KIND_VOXEL)
        return 0;
    Md3Model *md = (Md3Model *)m;
    // A missing name takes the same value as an unknown one, so a single test rejects both.
    const int32_t first = firstFrame ? model_frameIndex(md, firstFrame) : md->frameCount;
    if (first >= md->frameCount)
        return -2;
    const int32_t last = lastFrame ? model_frameIndex(md, lastFrame) : md->frameCount;
    // An animation ending before it starts would have no length to wrap by.
    if (last >= md->frameCount || last < first)
        return -3;
    ModelAnimation *a = (ModelAnimation *)memoryCalloc(1, sizeof(ModelAnimation));
    a->firstFrame = first;
    a->lastFrame = last;
    a->speed = speed;
    a->flags = flags;
    // New animations go to the front, so of two with the same first frame model_updateAnimation
    // finds the later one.
    a->next = md->animations;
    md->animations = a;
    return 0;
}

// Palette, skin number and surface together identify a skin. Giving the same three again rewrites
// that record in place and does not add a second. Voxel models accept the call and ignore it.
int32_t model_addSkin(int32_t model, const char *fileName, int32_t palette, int32_t skinNumber, int32_t surface,
                      float param, float specularPower, float specularFactor, int32_t flags)
{
    setUp();
    ModelBase *m = modelAt(model);
    if (!m)
        return -1;
    if (!fileName || !fileName[0])
        return -2;
    // Checked before the palette is narrowed to a byte, where 256 would turn into 0.
    if ((uint32_t)palette > 255u)
        return -3;
    if (m->kind == MODEL_KIND_VOXEL)
        return 0;
    Md3Model *md = (Md3Model *)m;
    ModelSkin *s = md->skins, *last = nullptr;
    // When nothing matches, last ends on the final record, or stays null for an empty list, which
    // decides where the new one is linked.
    for (; s; last = s, s = s->next)
        if (s->palette == palette && s->skinNumber == skinNumber && s->surface == surface)
            break;
    if (s)
    {
        free(s->fileName);
        s->fileName = nullptr;
    }
    else
    {
        s = (ModelSkin *)memoryCalloc(1, sizeof(ModelSkin));
        if (last)
            last->next = s;
        else
            md->skins = s;
    }
    s->palette = (uint8_t)palette;
    s->flags = (uint8_t)flags;
    s->skinNumber = skinNumber;
    s->surface = surface;
    s->param = param;
    s->specularPower = specularPower;
    s->specularFactor = specularFactor;
    s->fileName = memoryStrdup(fileName);
    return 0;
}

int32_t model_setHudPlacement(int32_t model, int32_t tile, float xAdd, float yAdd, float zAdd, int32_t angleAdd,
                              int32_t flags, int32_t fov)
{
    setUp();
    if (!modelAt(model))
        return -1;
    if ((uint32_t)tile >= (uint32_t)MODEL_TILES)
        return -2;
    HudModelPlacement *h = (HudModelPlacement *)memoryCalloc(1, sizeof(HudModelPlacement));
    h->xAdd = xAdd;
    h->yAdd = yAdd;
    h->zAdd = zAdd;
    // Bit 2048 is set in every stored angle, so 512 is kept as 2560.
    h->angleAdd = (int16_t)(angleAdd | 2048);
    h->flags = (int16_t)flags;
    h->fov = (int16_t)fov;
    // A placement given again replaces the earlier one, which would otherwise be lost.
    HudModelPlacement *&slot = modelTileBindings[tile].hud[(flags & 4) ? 1 : 0];
    // slot refers to the table itself, so the store below changes the binding. Flag 4 selects the
    // second slot, the one model_screenPlacement reads for a flipped draw.
    free(slot);
    slot = h;
    return 0;
}

// Cutting next also detaches the tile's palette variants. Their entries are not handed out again
// until model_resetAll moves modelExtraEntries back.
int32_t model_clearTileBinding(int32_t tile)
{
    if (!modelsInitialised)
        return 0;
    if ((uint32_t)tile >= (uint32_t)MODEL_TILES)
        return -1;
    ModelTileBinding &b = modelTileBindings[tile];
    b.modelId = -1;
    b.next = -1;
    freeHud(b);
    return 0;
}

// The bindings are cleared before the model is freed, so none is left with its id. Their next
// links stay, which keeps other palette variants on the same chain reachable.
int32_t model_undefine(int32_t model)
{
    if (!modelsInitialised)
        return 0;
    if (model < 0 || model >= modelCount)
        return -1;
    for (ModelTileBinding &b : modelTileBindings)
        if (b.modelId == model)
        {
            b.modelId = -1;
            freeHud(b);
        }
    freeModel(modelList[model]);
    modelList[model] = nullptr;
    return 0;
}

// Falls back to the tile's own entry when the palette has no variant: tile 100 with only palette
// 0, asked for palette 7, gives 100. An out-of-range tile comes back unchanged.
int32_t model_paletteEntry(int32_t tile, int32_t palette)
{
    if (!modelsInitialised || (uint32_t)tile >= (uint32_t)MODEL_TILES)
        return tile;
    const uint8_t pal = (uint8_t)palette;
    const int32_t e = walkChain(tile, [&](int32_t i) { return modelTileBindings[i].palette == pal; });
    return e >= 0 ? e : tile;
}

// Takes the result of model_paletteEntry directly, so the range is tested before the table is
// read.
int32_t model_entryBound(int32_t entry)
{
    return r_models && modelsInitialised && entry >= 0 && entry < MODEL_BINDINGS &&
           modelTileBindings[entry].modelId >= 0;
}

// The record stays owned by the binding, so the pointer holds only until that placement is
// replaced, cleared or reset. Placements with flag 1 are reported as none.
const HudModelPlacement *model_screenPlacement(int32_t tile, int32_t palette, int32_t flipped)
{
    if (!modelsInitialised || (uint32_t)tile >= (uint32_t)MODEL_TILES)
        return nullptr;
    const ModelTileBinding &e = modelTileBindings[model_paletteEntry(tile, palette)];
    if (e.modelId < 0 || e.frame < 0)
        return nullptr;
    const HudModelPlacement *h = e.hud[flipped ? 1 : 0];
    return h && !(h->flags & 1) ? h : nullptr;
}

// Writes the two frames and the blend between them into the model, which sprites with the same
// model share, so it has to run for a sprite before that sprite is drawn. What lasts between calls
// is kept per sprite in its SpriteExt and SpriteSmoothing records.
void model_updateAnimation(Md3Model *m, const Sprite *sprite, int32_t palette)
{
    if (!m || m->frameCount <= 1 || !sprite)
        return;
    const int64_t rate = timerTickRate();
    const int32_t now = modelAnimClock;
    const ModelTileBinding &e = modelTileBindings[model_paletteEntry(sprite->picnum, palette)];
    const int32_t f = e.frame;
    m->currentFrame = m->nextFrame = f;
    const bool smoothing = r_animsmoothing && e.smoothDuration != 0;
    SpriteExt *x = model_spriteExt(sprite->owner);
    SpriteSmoothing *s = model_spriteSmoothing(sprite->owner);
    const ModelAnimation *a = m->animations;
    // An animation belongs to a binding when it starts at the bound frame. With none found the
    // sprite shows a still frame, possibly with a smooth change into it.
    while (a && a->firstFrame != f)
        a = a->next;

    int64_t speed, i, length;
    if (a && x->modelAnimFrame != f)
    {
        // A new animation starts.
        x->modelAnimFrame = (int16_t)f;
        x->modelAnimTime = now;
        m->interpolation = 0;
        m->nextFrame = a->firstFrame;
        if (smoothing)
        {
            // Blending starts from the frame this sprite showed last. Setting active makes the
            // next calls finish this transition before the animation itself plays.
            m->currentFrame = s->sourceFrame;
            s->active = 1;
        }
        else
            m->currentFrame = a->firstFrame;
    }
    else
    {
        bool timed = true;
        if (a && !s->active)
        {
            speed = a->speed;
            // Positions count 65536 per frame, so frames 10 to 14 give a length of 327680.
            length = ((int64_t)a->lastFrame - a->firstFrame + 1) * 65536;
        }
        else
        {
            if (!a && !smoothing)
            {
                m->interpolation = 0;
                return;
            }
            if (!a)
            {
                // Decides whether a still frame needs a new transition and from where. Source and
                // target both at f means it has settled, and an active transition already heading
                // for f goes on. If f turns to 9 while 3 is changing to 7, the new transition runs
                // from 7 to 9.
                bool restart = true;
                int32_t source = s->sourceFrame;
                if (s->sourceFrame == f)
                {
                    if (s->targetFrame == f)
                    {
                        m->interpolation = 0;
                        return;
                    }
                    source = s->targetFrame;
                }
                else if (!s->active)
                    source = s->sourceFrame;
                else if (s->targetFrame == f)
                    restart = false;
                else
                    source = s->targetFrame;
                if (restart)
                {
                    s->sourceFrame = (int16_t)source;
                    x->modelAnimTime = now;
                    m->interpolation = 0;
                    s->active = 1;
                    s->targetFrame = (int16_t)f;
                }
            }
            // A binding without smoothing ends a transition that another binding started at once.
            timed = e.smoothDuration != 0;
            // A stored duration of 13107 gives 66 / 0.2 = 330. An untimed binding skips the
            // division by zero and gets 0.
            speed = timed ? lrintf(66.0f / ((float)e.smoothDuration / 65535.0f)) : 0;
            length = 65536;
        }
        const int64_t step = speed * rate / 120;
        // Progress since the start time. The fixed 65536 for an untimed binding is just enough to
        // pass the end test of the transition below.
        i = timed ? step * ((int64_t)now - x->modelAnimTime) : 65536;
        // A start time later than the clock would give negative progress, so timing begins again
        // from now.
        if (i < 0)
        {
            x->modelAnimTime = now;
            i = 0;
        }
        // Catching up keeps the start time near the clock; this draw keeps its progress.
        if (a && i >= 2 * length && speed != 0 && !modelAnimPaused && step != 0)
            x->modelAnimTime = (int32_t)((int64_t)x->modelAnimTime + length / step);

        int64_t k;
        // Flag 1 plays once and holds. For a length of 327680, k stops at 262144, which is the
        // start of the fifth and last frame with a fraction of 0.
        if (a && (a->flags & 1))
            k = i < length - 65535 ? i : length - 65536;
        else
        {
            // One subtraction covers the first repeat; the remainder is needed only when two or
            // more lengths have passed.
            k = i < length ? i : i - length;
            if (k >= length)
                k %= length;
        }
        const float fraction = (float)(k % 65536) / 65536.0f;
        if (r_animsmoothing && s->active)
        {
            m->nextFrame = a ? a->firstFrame : s->targetFrame;
            m->currentFrame = s->sourceFrame;
            // The transition is over. The reached frame becomes the source for the next one, and
            // the start time is set to now so that an animation begins at its first frame.
            if (i > 65535)
            {
                x->modelAnimTime = now;
                m->interpolation = 0;
                s->active = 0;
                m->currentFrame = m->nextFrame;
                s->sourceFrame = (int16_t)m->nextFrame;
            }
            else
                m->interpolation = fraction;
        }
        else if (a)
        {
            m->currentFrame = a->firstFrame + (int32_t)(k >> 16);
            // The last frame blends into the first for a loop. An animation held at its end has a
            // fraction of 0, so this next frame does not show.
            m->nextFrame = m->currentFrame + 1 > a->lastFrame ? a->firstFrame : m->currentFrame + 1;
            // Remembered so that a later transition can start from the frame on screen.
            s->sourceFrame = (int16_t)m->currentFrame;
            m->interpolation = fraction;
        }
        else
        {
            m->nextFrame = m->currentFrame + 1;
            s->sourceFrame = (int16_t)m->currentFrame;
            m->interpolation = fraction;
        }
    }
    // The source frame is kept per sprite and may come from another model with more frames, so
    // both indices are brought into this model's range.
    m->currentFrame = clampFrame(m->currentFrame, m->frameCount);
    m->nextFrame = clampFrame(m->nextFrame, m->frameCount);
}

// Frees models, placements and buffers and leaves the table unbound. It does not set
// modelsInitialised; setUp and model_startup do that after calling it.
void model_resetAll(void)
{
    for (int32_t i = 0; i < modelCount; i++)
        freeModel(modelList[i]);
    free(modelList);
    modelList = nullptr;
    modelCount = modelCapacity = 0;
    // The placements are owned: a reset frees them before the table is cleared.
    for (ModelTileBinding &b : modelTileBindings)
        freeHud(b);
    // Filling with 0xFF makes the signed fields -1, so modelId reads as unbound and next as the
    // end of a chain.
    memset(modelTileBindings, 0xFF, sizeof modelTileBindings);
    // The fill also overwrote the placement pointers, which must be null because freeHud passes
    // them to free.
    for (ModelTileBinding &b : modelTileBindings)
        b.hud[0] = b.hud[1] = nullptr;
    modelExtraEntries = MODEL_TILES;
    model_freeDrawScratch();
    modelMaxVertices = modelMaxTriangles = 0;
    // The count is already 0, so this releases only the shared buffers; each model's own went with
    // it in freeMd3.
    model_freeBuffers();
}

// Setting the flag here keeps the next setUp from resetting once more.
void model_startup(void)
{
    model_resetAll();
    modelsInitialised = 1;
}

// Clears each use of a name in the md3 skins without deleting the texture. Zero means no texture
// and is ignored.
void model_forgetTexture(uint32_t name)
{
    if (!name)
        return;
    for (int32_t i = 0; i < modelCount; i++)
        if (Md3Model *m = md3At(i))
            for (ModelSkin *s = m->skins; s; s = s->next)
                for (uint32_t &t : s->textures)
                    if (t == name)
                        t = 0;
}

// Voxel textures are released in either case; a nonzero keepMd spares the md3 skins. The skin
// records stay, with their texture names set to 0.
void model_freeTextures(int32_t keepMd)
{
    for (int32_t i = 0; i < modelCount; i++)
    {
        ModelBase *b = modelList[i];
        if (!b)
            continue;
        if (b->kind == MODEL_KIND_VOXEL)
        {
            if (voxmodelEntries.deleteTextures)
                voxmodelEntries.deleteTextures(b);
            continue;
        }
        if (keepMd || b->kind != MODEL_KIND_MD3)
            continue;
        for (ModelSkin *s = ((Md3Model *)b)->skins; s; s = s->next)
            for (uint32_t &t : s->textures)
            {
                if (!t)
                    continue;
                // Copied first, because model_forgetTexture sets t itself to 0.
                const uint32_t name = t;
                if (gl.DeleteTextures)
                    glpoly_deleteTextures(1, &name);
                // A shared map's other records must not delete the name again.
                model_forgetTexture(name);
            }
    }
    if (voxmodelEntries.deleteEngineTextures)
        voxmodelEntries.deleteEngineTextures();
}

// Drops only the GL buffers and keeps the models loaded. The null pointer stops freeMd3 from
// deleting the same names again.
void model_freeBuffers(void)
{
    for (int32_t i = 0; i < modelCount; i++)
        if (Md3Model *m = md3At(i); m && m->surfaceBuffers)
        {
            deleteBuffers(m->header.surfaceCount, m->surfaceBuffers);
            free(m->surfaceBuffers);
            m->surfaceBuffers = nullptr;
        }
    model_freeSharedBuffers();
}

void model_applyTextureFilters(void)
{
    if (!gl.BindTexture || !gl.TexParameteri)
        return;
    for (int32_t i = 0; i < modelCount; i++)
        if (Md3Model *m = md3At(i))
            for (ModelSkin *s = m->skins; s; s = s->next)
                for (uint32_t t : s->textures)
                    if (t)
                        glpoly_setTextureFilter(t, (s->flags & HIGHTILE_FORCEFILTER) ? 5 : -1);
}

// Unbound tiles and voxel models give null from md3At and need nothing here. Otherwise the bound
// skin number is loaded for each surface.
void model_preloadSkins(int32_t tile, int32_t palette)
{
    if (!r_models || !modelsInitialised || (uint32_t)tile >= (uint32_t)MODEL_TILES)
        return;
    const ModelTileBinding &e = modelTileBindings[model_paletteEntry(tile, palette)];
    Md3Model *m = md3At(e.modelId);
    if (!m)
        return;
    for (int32_t s = 0; s < m->header.surfaceCount; s++)
        model_loadSkin(m, e.skinNumber, palette, s);
}

// Skins, clearing and undefining go through the small adapters above, whose arguments, results or
// effect on the model count differ from the direct functions.
void model_install(void)
{
    glRenderer.model_loadFile = model_loadFile;
    glRenderer.model_setParameters = model_setParameters;
    glRenderer.model_bindFrameToTile = model_bindFrameToTile;
    glRenderer.model_addAnimation = model_addAnimation;
    glRenderer.model_addSkin = addSkinEntry;
    glRenderer.model_setHudPlacement = model_setHudPlacement;
    glRenderer.model_clearTileBinding = clearBindingEntry;
    glRenderer.model_undefine = undefineEntry;
    glRenderer.model_startup = model_startup;
    glRenderer.model_resetAll = model_resetAll;
    // These three are separate function pointers outside glRenderer, so they have to be set along
    // with its entries.
    model_tileForPalette = model_paletteEntry;
    model_entryHasModel = model_entryBound;
    model_draw = model_drawSprite;
}
