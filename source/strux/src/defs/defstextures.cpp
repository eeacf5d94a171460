// Definition keywords for the OpenGL renderer: replacement textures, skyboxes, tints and models. thornvel reads
// and checks them and keeps only the blank-tile rule of "texture"; thornvel-gl hands them to its renderer.
#include "defs_priv.h"

#include "glrenderer.h"
#include "osd.h"
#include "tiles.h"

#include <cmath>
#include <cstring>

namespace
{

// The model that "definemodel" loaded last, for the define* keywords that follow it (-1 none), the skin number
// they use and whether frames were bound since the last "definemodelskin"; per load.
struct TextureState
{
    // Set by "definemodel" alone; a "model" block keeps its number in a local variable and leaves
    // this one untouched.
    int32_t lastModel;
    // Goes back to 0 with "definemodel" and also with a "model" block, moves on in
    // "definemodelskin" and can be set directly by "selectmodelskin".
    int32_t lastModelSkin;
    // Raised by "definemodelframe" and lowered by the next "definemodelskin", which then moves on
    // to a new skin number.
    uint8_t framesSinceSkin;
    uint8_t lastModelFailed; // the renderer could not load it: later define* words are ignored aloud
};
// Starts with no model, so define* words that come before any "definemodel" are read and checked
// but reach no renderer call.
TextureState textureState = {-1, 0, 0, 0};

const KeywordEntry modelKeywords[] = {
    {"scale", DEFS_SCALE}, {"shade", DEFS_SHADE},       {"zadd", DEFS_ZADD},     {"yoffset", DEFS_YOFFSET},
    {"frame", DEFS_FRAME}, {"anim", DEFS_ANIM},         {"skin", DEFS_SKIN},     {"detail", DEFS_DETAIL},
    {"glow", DEFS_GLOW},   {"specular", DEFS_SPECULAR}, {"normal", DEFS_NORMAL}, {"hud", DEFS_HUD},
    {"flags", DEFS_FLAGS},
};
// "frame" and "name" are one word here: both give the frame's name as a string, not a number.
const KeywordEntry frameKeywords[] = {
    {"pal", DEFS_PAL},
    {"frame", DEFS_FRAME},
    {"name", DEFS_FRAME},
    {"tile", DEFS_TILE},
    {"tile0", DEFS_TILE0},
    {"tile1", DEFS_TILE1},
    {"smoothduration", DEFS_SMOOTHDURATION},
};
const KeywordEntry animKeywords[] = {
    {"frame0", DEFS_FRAME0},
    {"frame1", DEFS_FRAME1},
    {"fps", DEFS_FPS},
    {"flags", DEFS_FLAGS},
};
// One id covers words that mean different things for different map kinds. The scale and intensity
// words all land in param, and the two parallax words share the specular fields.
const KeywordEntry skinKeywords[] = {
    {"pal", DEFS_PAL},
    {"file", DEFS_FILE},
    {"surf", DEFS_SURF},
    {"surface", DEFS_SURF},
    {"intensity", DEFS_PARAM},
    {"scale", DEFS_PARAM},
    {"detailscale", DEFS_PARAM},
    {"specpower", DEFS_SPECPOWER},
    {"specularpower", DEFS_SPECPOWER},
    {"parallaxscale", DEFS_SPECPOWER},
    {"specfactor", DEFS_SPECFACTOR},
    {"specularfactor", DEFS_SPECFACTOR},
    {"parallaxbias", DEFS_SPECFACTOR},
    {"nocompress", DEFS_NOCOMPRESS},
    {"nodownsize", DEFS_NODOWNSIZE},
    {"forcefilter", DEFS_FORCEFILTER},
    {"artquality", DEFS_ARTQUALITY},
};
const KeywordEntry hudKeywords[] = {
    {"tile", DEFS_TILE}, {"tile0", DEFS_TILE0}, {"tile1", DEFS_TILE1},     {"xadd", DEFS_XADD},
    {"yadd", DEFS_YADD}, {"zadd", DEFS_ZADD},   {"angadd", DEFS_ANGADD},   {"fov", DEFS_FOV},
    {"hide", DEFS_HIDE}, {"nobob", DEFS_NOBOB}, {"flipped", DEFS_FLIPPED}, {"nodepth", DEFS_NODEPTH},
};
const KeywordEntry textureKeywords[] = {
    {"pal", DEFS_PAL},           {"detail", DEFS_DETAIL}, {"glow", DEFS_GLOW},
    {"specular", DEFS_SPECULAR}, {"normal", DEFS_NORMAL},
};
// Serves both the "pal" block and the map layer blocks of "texture". "scale", "detailscale" and
// "intensity" set the x scale alone; the y scale keeps its default unless "yscale" is given.
const KeywordEntry texturePalKeywords[] = {
    {"file", DEFS_FILE},
    {"name", DEFS_FILE},
    {"alphacut", DEFS_ALPHACUT},
    {"detailscale", DEFS_XSCALE},
    {"scale", DEFS_XSCALE},
    {"xscale", DEFS_XSCALE},
    {"intensity", DEFS_XSCALE},
    {"yscale", DEFS_YSCALE},
    {"specpower", DEFS_SPECPOWER},
    {"specularpower", DEFS_SPECPOWER},
    {"parallaxscale", DEFS_SPECPOWER},
    {"specfactor", DEFS_SPECFACTOR},
    {"specularfactor", DEFS_SPECFACTOR},
    {"parallaxbias", DEFS_SPECFACTOR},
    {"orig_sizex", DEFS_ORIGSIZEX},
    {"orig_sizey", DEFS_ORIGSIZEY},
    {"nocompress", DEFS_NOCOMPRESS},
    {"nodownsize", DEFS_NODOWNSIZE},
    {"forcefilter", DEFS_FORCEFILTER},
    {"artquality", DEFS_ARTQUALITY},
};
// readSkybox turns a face id into an array index by subtracting DEFS_FRONT. The six face ids
// therefore have to be consecutive, in the order front, right, back, left, top, bottom.
const KeywordEntry skyboxKeywords[] = {
    {"tile", DEFS_TILE},
    {"pal", DEFS_PAL},
    {"ft", DEFS_FRONT},
    {"front", DEFS_FRONT},
    {"forward", DEFS_FRONT},
    {"rt", DEFS_RIGHT},
    {"right", DEFS_RIGHT},
    {"bk", DEFS_BACK},
    {"back", DEFS_BACK},
    {"lf", DEFS_LEFT},
    {"left", DEFS_LEFT},
    {"lt", DEFS_LEFT},
    {"up", DEFS_TOP},
    {"top", DEFS_TOP},
    {"ceiling", DEFS_TOP},
    {"ceil", DEFS_TOP},
    {"dn", DEFS_BOTTOM},
    {"bottom", DEFS_BOTTOM},
    {"floor", DEFS_BOTTOM},
    {"down", DEFS_BOTTOM},
    {"nocompress", DEFS_NOCOMPRESS},
    {"nodownsize", DEFS_NODOWNSIZE},
    {"forcefilter", DEFS_FORCEFILTER},
    {"artquality", DEFS_ARTQUALITY},
};
const KeywordEntry highPalookupKeywords[] = {
    {"basepal", DEFS_BASEPAL},
    {"pal", DEFS_PAL},
    {"file", DEFS_FILE},
};
const KeywordEntry tintKeywords[] = {
    {"pal", DEFS_PAL},       {"red", DEFS_RED},
    {"r", DEFS_RED},         {"green", DEFS_GREEN},
    {"g", DEFS_GREEN},       {"blue", DEFS_BLUE},
    {"b", DEFS_BLUE},        {"shadered", DEFS_SHADERED},
    {"sr", DEFS_SHADERED},   {"shadegreen", DEFS_SHADEGREEN},
    {"sg", DEFS_SHADEGREEN}, {"shadeblue", DEFS_SHADEBLUE},
    {"sb", DEFS_SHADEBLUE},  {"flags", DEFS_FLAGS},
};

// DEFS_LAST_TILE is itself a valid tile, hence the <=.
bool validTile(int32_t tile)
{
    return tile >= 0 && tile <= DEFS_LAST_TILE;
}

// An alpha of 0..1 as the byte the tile keeps.
uint8_t alphaByte(double alpha)
{
    // Clamps first and then rounds to nearest, so 0.25 gives 63.75 and is stored as 64, while -1
    // and 2 give 0 and 255.
    return (uint8_t)lrint((alpha < 0 ? 0 : alpha > 1 ? 1 : alpha) * 255.0);
}

int32_t clampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// A file a keyword names: refused paths and missing files are reported; 1 when it may be used.
int fileUsable(const char *name, ScriptFile *sf, const char *position)
{
    // The path check comes first, and a refused path is not looked up at all.
    return defsCheckPath(name, sf, position) && !defsFileMissing(name);
}

// The text is itself the format, so it must take the script's name as a string and then the line
// as an integer.
void nearError(const char *text, ScriptFile *sf, const char *position)
{
    sysWriteFormatted(text, defsScriptName(sf), defsLineOf(sf, position));
}

// Texture flag words shared by several blocks (no value).
// The flags of replacement textures and skyboxes, as the GL renderer's definers read them.
int32_t textureFlagOf(int32_t id)
{
    // Ids that are not flag words give 0. That lets the block readers OR the result in from their
    // default branch without asking whether the word was a flag.
    switch (id)
    {
    case DEFS_NOCOMPRESS:
        return 0x01;
    case DEFS_FORCEFILTER:
        return 0x02;
    case DEFS_NODOWNSIZE:
        return 0x10;
    case DEFS_ARTQUALITY:
        return 0x20;
    default:
        return 0;
    }
}

#if THORNVEL_GL
// A script scale of 0 would make an infinite one: it counts as 1.
float reciprocalScale(double scale)
{
    // Scripts give how large a texel is to be, the renderer call takes the inverse: a scale of 4
    // is passed as 0.25.
    return scale == 0.0 ? 1.0f : (float)(1.0 / scale);
}

// Frames per second as frames per millisecond in 16.16 fixed point, truncated.
int32_t animationSpeed(double fps)
{
    // 65.536 is 65536 / 1000, so 10 frames per second become 655 after truncation and 1 becomes
    // 65. The limits are tested before the cast because converting a double that does not fit an
    // int32_t is undefined in C++.
    const double speed = fps * 65.536;
    return speed >= 2147483647.0 ? INT32_MAX : speed <= -2147483648.0 ? INT32_MIN : (int32_t)speed;
}
#endif

#if THORNVEL_GL
// A definer's refusal inside a "model" block: its message, counted as one of the block's errors.
void modelResultError(int32_t result, const char *const *texts, ScriptFile *sf, const char *position, int32_t *errors)
{
    // Results from -1 up are not errors here, so a -1 is neither reported nor counted.
    if (result >= -1)
        return;
    // -2 picks the first text and -3 the second. The callers pass tables of two, so a definer that
    // gains another error code needs a longer table too. A null text counts the error without a
    // message.
    if (texts[-result - 2])
        nearError(texts[-result - 2], sf, position);
    (*errors)++;
}
#endif

// Binds one named frame to a tile or a run of tiles. The block is read to its end before anything
// is checked, so its words may come in any order and the script stays in step even when no model
// was loaded.
void readModelFrame(ScriptFile *sf, const char *position, int32_t model, int32_t *errors)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    // -1 in first and last stands for an end that the block did not give.
    int32_t pal = 0, first = -1, last = -1, value;
    double smooth = 0.1;
    const char *frameName = nullptr;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, frameKeywords, DEFS_ROWS(frameKeywords)))
        {
        case DEFS_PAL:
            scriptReadSymbol(sf, &pal);
            break;
        case DEFS_FRAME:
            if (!scriptReadString(sf, &text))
                frameName = text;
            break;
        case DEFS_TILE:
            // "tile" sets both ends, so it is short for "tile0" and "tile1" with the same number.
            // Words are taken in order, and a later "tile1" can still stretch the run.
            if (!scriptReadSymbol(sf, &value))
                first = last = value;
            break;
        case DEFS_TILE0:
            scriptReadSymbol(sf, &first);
            break;
        case DEFS_TILE1:
            scriptReadSymbol(sf, &last);
            break;
        case DEFS_SMOOTHDURATION:
            scriptReadDouble(sf, &smooth);
            break;
        default:
            break;
        }
    }
    // A bad range ends the block without adding to errors, so it does not cost the model.
    if (defsCheckTileRange("model: frame", &first, &last, sf, position))
        return;
#if THORNVEL_GL
    // Only the upper side is limited: 1.5 is warned about and becomes 1.0, smaller values pass as
    // given.
    if (smooth > 1.0)
    {
        nearError("Warning: smoothduration out of range on line %s:%d.\n", sf, position);
        smooth = 1.0;
    }
    static const char *const texts[] = {"Invalid tile number on line %s:%d\n", "Invalid frame name on line %s:%d\n"};
    if (model >= 0 && glRenderer.model_bindFrameToTile)
        for (int32_t t = first; t <= last; t++)
        {
            // Skin 0 is passed here, unlike "definemodelframe", which passes the current skin
            // number.
            const int32_t r = glRenderer.model_bindFrameToTile(model, frameName, t, 0, (float)smooth, pal);
            modelResultError(r, texts, sf, position, errors);
            // The first refusal ends the run, so a bad frame name is reported once and not again
            // for each tile. A -1 stops it as well, but silently.
            if (r < 0)
                break;
        }
#else
    (void)model;
    (void)frameName;
    (void)errors;
#endif
}

// Adds an animation between two named frames. Both names are required, and a missing one counts as
// an error, after which readModel removes the whole model in a GL build.
void readModelAnim(ScriptFile *sf, const char *position, int32_t model, int32_t *errors)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    const char *frame0 = nullptr, *frame1 = nullptr;
    double fps = 1.0;
    int32_t flags = 0;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, animKeywords, DEFS_ROWS(animKeywords)))
        {
        case DEFS_FRAME0:
            if (!scriptReadString(sf, &text))
                frame0 = text;
            break;
        case DEFS_FRAME1:
            if (!scriptReadString(sf, &text))
                frame1 = text;
            break;
        case DEFS_FPS:
            scriptReadDouble(sf, &fps);
            break;
        case DEFS_FLAGS:
            scriptReadSymbol(sf, &flags);
            break;
        default:
            break;
        }
    }
    // The two names are tested one after the other, so a block that lacks both reports the first
    // alone and counts one error.
    if (!frame0)
    {
        nearError("Error: missing 'start frame' for anim definition near line %s:%d\n", sf, position);
        (*errors)++;
        return;
    }
    if (!frame1)
    {
        nearError("Error: missing 'end frame' for anim definition near line %s:%d\n", sf, position);
        (*errors)++;
        return;
    }
#if THORNVEL_GL
    static const char *const texts[] = {"Invalid starting frame name on line %s:%d\n",
                                        "Invalid ending frame name on line %s:%d\n"};
    // Without a model the block has still been read and checked, and merely the call is left out.
    // The speed goes in as fixed point, see animationSpeed.
    if (model >= 0 && glRenderer.model_addAnimation)
        modelResultError(glRenderer.model_addAnimation(model, frame0, frame1, animationSpeed(fps), flags), texts, sf,
                         position, errors);
#else
    (void)model;
#endif
}

// "skin", "detail", "glow", "specular" and "normal" inside "model" (kind: the block's id).
void readModelSkin(ScriptFile *sf, const char *position, int32_t model, int32_t kind, int32_t *errors)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    // Surface and palette default to 0, so a block that gives a file alone is enough for a plain
    // skin.
    int32_t pal = 0, surface = 0, flags = 0;
    // The first field records which of the five block words this is; the three numbers after it
    // are the neutral defaults that the block may replace.
    DefsSkinParameters p = {kind, 1.0, 1.0, 1.0, 0};
    const char *file = nullptr;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, skinKeywords, DEFS_ROWS(skinKeywords));
        switch (id)
        {
        case DEFS_PAL:
            scriptReadSymbol(sf, &pal);
            break;
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                file = text;
            break;
        case DEFS_SURF:
            scriptReadInt32(sf, &surface);
            break;
        case DEFS_PARAM:
            scriptReadDouble(sf, &p.param);
            break;
        case DEFS_SPECPOWER:
            scriptReadDouble(sf, &p.specularPower);
            break;
        case DEFS_SPECFACTOR:
            scriptReadDouble(sf, &p.specularFactor);
            break;
        default:
            // Words that are no flag add 0, so an unknown word changes nothing.
            flags |= textureFlagOf(id);
            break;
        }
    }
    // A missing name counts as an error and so costs the model, while the file check below does
    // not: a skin whose file cannot be used is left out and the rest of the model stays.
    if (!file)
    {
        nearError("Error: missing 'skin filename' for skin definition near line %s:%d\n", sf, position);
        (*errors)++;
        return;
    }
    if (!fileUsable(file, sf, position))
        return;
    p.flags = flags;
#if THORNVEL_GL
    // The maps go as the palettes above the tints: detail 255 (its scale as the reciprocal), glow 254, specular 253,
    // normal 252.
    if (kind == DEFS_DETAIL)
        p.param = reciprocalScale(p.param);
    // For the four map kinds this replaces any "pal" given in the block; a plain "skin" keeps its
    // own.
    pal = kind == DEFS_DETAIL     ? 255
          : kind == DEFS_GLOW     ? 254
          : kind == DEFS_SPECULAR ? 253
          : kind == DEFS_NORMAL   ? 252
                                  : pal;
    static const char *const texts[] = {"Invalid skin filename on line %s:%d\n",
                                        "Invalid palette number on line %s:%d\n"};
    // The shared skin number is 0 here, since readModel resets it and no word inside the block
    // changes it.
    if (model >= 0 && glRenderer.model_addSkin)
        modelResultError(glRenderer.model_addSkin(model, file, pal, textureState.lastModelSkin, surface, &p), texts, sf,
                         position, errors);
#else
    (void)model;
    (void)surface;
    (void)kind;
#endif
}

// Places a model for tiles drawn as part of the HUD. It takes no error counter: a bad tile range
// skips this block, but the model is kept.
void readModelHud(ScriptFile *sf, const char *position, int32_t model)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    // fov stays -1 if the block does not give one, which tells it apart from a given 0.
    int32_t first = -1, last = -1, value, angadd = 0, fov = -1, flags = 0;
    double xadd = 0, yadd = 0, zadd = 0;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, hudKeywords, DEFS_ROWS(hudKeywords)))
        {
        case DEFS_TILE:
            if (!scriptReadSymbol(sf, &value))
                first = last = value;
            break;
        case DEFS_TILE0:
            scriptReadSymbol(sf, &first);
            break;
        case DEFS_TILE1:
            scriptReadSymbol(sf, &last);
            break;
        case DEFS_XADD:
            scriptReadDouble(sf, &xadd);
            break;
        case DEFS_YADD:
            scriptReadDouble(sf, &yadd);
            break;
        case DEFS_ZADD:
            scriptReadDouble(sf, &zadd);
            break;
        case DEFS_ANGADD:
            scriptReadSymbol(sf, &angadd);
            break;
        case DEFS_FOV:
            scriptReadSymbol(sf, &fov);
            break;
        case DEFS_HIDE:
            // The four words without a value are bits 1, 2, 4 and 8, so "hide" and "flipped"
            // together pass 5.
            flags |= 1;
            break;
        case DEFS_NOBOB:
            flags |= 2;
            break;
        case DEFS_FLIPPED:
            flags |= 4;
            break;
        case DEFS_NODEPTH:
            flags |= 8;
            break;
        default:
            break;
        }
    }
    if (defsCheckTileRange("hud", &first, &last, sf, position))
        return;
#if THORNVEL_GL
    // The same placement is set once per tile of the run, with no look at a result.
    if (model >= 0 && glRenderer.model_setHudPlacement)
        for (int32_t t = first; t <= last; t++)
            glRenderer.model_setHudPlacement(model, t, (float)xadd, (float)yadd, (float)zadd, angadd, flags, fov);
#else
    (void)model;
    (void)flags;
#endif
}

// Loads a model, applies the inner blocks to it while they are read, and settles its fate at the
// end. If loading is refused or fails, model stays -1 and the block is still walked in full, so
// that its words do not leak out to the top level.
void readModel(ScriptFile *sf)
{
    char *file, *blockEnd;
    if (scriptReadString(sf, &file) || scriptExpectBlock(sf, &blockEnd))
        return;
    int32_t model = -1;
#if THORNVEL_GL
    // The path is tested before the renderer sees the name. A refused path leaves model at -1, and
    // the warning below is not printed for it.
    if (defsPathAllowed(file) && glRenderer.model_loadFile)
    {
        model = glRenderer.model_loadFile(file);
        if (model < 0)
            sysWriteFormatted("Warning: Failed loading MD2/MD3 model \"%s\"\n", file);
    }
#endif
    double scale = 1.0, zadd = 0, yoffset = 0;
    int32_t shade = 0, flags = 0, errors = 0;
    // This is the same number that the define* keywords use, so a "model" block between
    // "definemodel" and "definemodelskin" also sends that one back to 0.
    textureState.lastModelSkin = 0;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, modelKeywords, DEFS_ROWS(modelKeywords));
        // Each inner reader gets the place of its own word, so its messages name that line and not
        // the start of the model.
        const char *position = sf->tokenStart;
        switch (id)
        {
        case DEFS_SCALE:
            scriptReadDouble(sf, &scale);
            break;
        case DEFS_SHADE:
            scriptReadInt32(sf, &shade);
            break;
        case DEFS_ZADD:
            scriptReadDouble(sf, &zadd);
            break;
        case DEFS_YOFFSET:
            scriptReadDouble(sf, &yoffset);
            break;
        case DEFS_FLAGS:
            scriptReadInt32(sf, &flags);
            break;
        case DEFS_FRAME:
            readModelFrame(sf, position, model, &errors);
            break;
        case DEFS_ANIM:
            readModelAnim(sf, position, model, &errors);
            break;
        case DEFS_SKIN:
        case DEFS_DETAIL:
        case DEFS_GLOW:
        case DEFS_SPECULAR:
        case DEFS_NORMAL:
            readModelSkin(sf, position, model, id, &errors);
            break;
        case DEFS_HUD:
            readModelHud(sf, position, model);
            break;
        default:
            break;
        }
    }
#if THORNVEL_GL
    // One counted error anywhere in the block removes the model again, even if its other frames
    // and skins were accepted. The whole block is read first, so the script gets all its messages
    // in one run.
    if (model >= 0 && errors)
    {
        sysWriteFormatted("Removing model %d due to errors.\n", model);
        if (glRenderer.model_undefine)
            glRenderer.model_undefine(model);
    }
    else if (model >= 0 && glRenderer.model_setParameters)
        glRenderer.model_setParameters(model, (float)scale, shade, (float)zadd, (float)yoffset, flags);
#else
    (void)errors;
#endif
}

// The "pal" block of "texture": the replacement picture of one palette.
void readTexturePal(ScriptFile *sf, const char *position, int32_t tile)
{
    // The palette number stands before the braces. If it cannot be read, the block is not entered
    // at all.
    int32_t pal, value, origX = 0, origY = 0, flags = 0;
    char *blockEnd, *text;
    if (scriptReadSymbol(sf, &pal) || scriptExpectBlock(sf, &blockEnd))
        return;
    const char *file = nullptr;
    // An alphacut of -1 means that none was given; readTextureLayer passes the same value for its
    // maps.
    double alphacut = -1.0, xscale = 1.0, yscale = 1.0, specPower = 1.0, specFactor = 1.0;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, texturePalKeywords, DEFS_ROWS(texturePalKeywords));
        switch (id)
        {
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                file = text;
            break;
        case DEFS_ALPHACUT:
            scriptReadDouble(sf, &alphacut);
            break;
        case DEFS_XSCALE:
            scriptReadDouble(sf, &xscale);
            break;
        case DEFS_YSCALE:
            scriptReadDouble(sf, &yscale);
            break;
        case DEFS_SPECPOWER:
            scriptReadDouble(sf, &specPower);
            break;
        case DEFS_SPECFACTOR:
            scriptReadDouble(sf, &specFactor);
            break;
        case DEFS_ORIGSIZEX:
            if (!scriptReadInt32(sf, &value))
                origX = value;
            break;
        case DEFS_ORIGSIZEY:
            if (!scriptReadInt32(sf, &value))
                origY = value;
            break;
        default:
            flags |= textureFlagOf(id);
            break;
        }
    }
    // Quiet on purpose of order: readTexture reports a bad tile once after all inner blocks, so
    // saying it here would repeat it for each palette.
    if (!validTile(tile))
        return;
    // Stops at 251 because 252..255 hold the normal, specular, glow and detail maps, which have
    // words of their own.
    if (pal < 0 || pal > 251)
    {
        nearError("Error: missing or invalid 'palette number' for texture definition near line %s:%d\n", sf, position);
        return;
    }
    if (!file)
    {
        nearError("Error: missing 'file name' for texture definition near line %s:%d\n", sf, position);
        return;
    }
    // Tested before the tile is resized, so a replacement that cannot be used leaves the tile as
    // it was.
    if (!fileUsable(file, sf, position))
        return;
    // Both programs size the tile after the replacement's original, so that game logic sees the same tile.
    if (origX >= 1 && origY >= 1)
    {
        // Both sizes must be given as 1 or more, or the tile keeps its own. Larger values stop at
        // INT16_MAX, so 40000 becomes 32767.
        tileSetSize(tile, origX > INT16_MAX ? INT16_MAX : origX, origY > INT16_MAX ? INT16_MAX : origY);
        // The old picture's animation data does not belong to the replacement and is cleared as a
        // whole.
        memset(&tileAnims[tile], 0, sizeof(TileAnim));
        tileMakeDummy(tile);
    }
#if THORNVEL_GL
    // Both scales go through reciprocalScale, so "xscale" 2 arrives as 0.5 and a missing one stays
    // 1.
    if (glRenderer.hightile_setReplacement)
        glRenderer.hightile_setReplacement(tile, pal, file, (float)alphacut, reciprocalScale(xscale),
                                           reciprocalScale(yscale), (float)specPower, (float)specFactor, flags);
#else
    (void)flags;
#endif
}

// "detail", "glow", "specular" and "normal" inside "texture".
void readTextureLayer(ScriptFile *sf, const char *position, int32_t tile, int32_t layer)
{
    // Reads one map layer. There is no palette number in the script: the layer's kind decides it,
    // so a second block of the same kind addresses the same tile and palette again.
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    const char *file = nullptr;
    double xscale = 1.0, yscale = 1.0, specPower = 1.0, specFactor = 1.0, ignored;
    int32_t flags = 0;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, texturePalKeywords, DEFS_ROWS(texturePalKeywords));
        switch (id)
        {
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                file = text;
            break;
        case DEFS_XSCALE:
            scriptReadDouble(sf, &xscale);
            break;
        case DEFS_YSCALE:
            scriptReadDouble(sf, &yscale);
            break;
        case DEFS_SPECPOWER:
            scriptReadDouble(sf, &specPower);
            break;
        case DEFS_SPECFACTOR:
            scriptReadDouble(sf, &specFactor);
            break;
        case DEFS_ALPHACUT:
            // Alphacut and the original sizes have no use for a map, but the shared word table
            // accepts them. Their values must be read all the same, or they would be taken for the
            // next keyword.
            scriptReadDouble(sf, &ignored);
            break;
        case DEFS_ORIGSIZEX:
        case DEFS_ORIGSIZEY:
        {
            int32_t v;
            scriptReadInt32(sf, &v);
            break;
        }
        default:
            flags |= textureFlagOf(id);
            break;
        }
    }
    if (!validTile(tile))
        return;
    // Checked after the tile, so a texture with a bad tile number gets the one message from
    // readTexture and none about its files.
    if (!file)
    {
        nearError("Error: missing 'file name' for texture definition near line %s:%d\n", sf, position);
        return;
    }
    if (!fileUsable(file, sf, position))
        return;
#if THORNVEL_GL
    // The map layers live in the palettes above the colour ones: detail 255, glow 254, specular 253, normal 252.
    const int32_t pal = layer == DEFS_DETAIL ? 255 : layer == DEFS_GLOW ? 254 : layer == DEFS_SPECULAR ? 253 : 252;
    const bool detail = layer == DEFS_DETAIL;
    // Just the detail map takes its scales as reciprocals: 4 is passed as 0.25 for "detail", but
    // as 4 for "glow", "specular" and "normal".
    if (glRenderer.hightile_setReplacement)
        glRenderer.hightile_setReplacement(tile, pal, file, -1.0f, detail ? reciprocalScale(xscale) : (float)xscale,
                                           detail ? reciprocalScale(yscale) : (float)yscale, (float)specPower,
                                           (float)specFactor, flags);
#else
    (void)layer;
    (void)xscale;
    (void)yscale;
    (void)specPower;
    (void)specFactor;
    (void)flags;
#endif
}

// Reads the tile number, then hands the inner blocks on one by one. Each takes effect as soon as
// it is read, so an error in one does not undo those before it.
void readTexture(ScriptFile *sf, const char *position)
{
    int32_t tile;
    char *blockEnd;
    if (scriptReadSymbol(sf, &tile) || scriptExpectBlock(sf, &blockEnd))
        return;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, textureKeywords, DEFS_ROWS(textureKeywords));
        // Taken before the inner reader moves on, so that its messages name the line of the inner
        // word.
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_PAL:
            readTexturePal(sf, at, tile);
            break;
        case DEFS_DETAIL:
        case DEFS_GLOW:
        case DEFS_SPECULAR:
        case DEFS_NORMAL:
            readTextureLayer(sf, at, tile, id);
            break;
        default:
            break;
        }
    }
    // Reported here, once, after the inner readers have each returned quietly for the same reason.
    if (!validTile(tile))
        nearError("Error: missing or invalid 'tile number' for texture definition near line %s:%d\n", sf, position);
}

// Gathers six face files and a tile, reports everything that is missing, and passes the skybox on
// only when it is complete.
void readSkybox(ScriptFile *sf, const char *position)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    int32_t tile = -1, pal = 0, flags = 0;
    // Starts as six nulls, so a face that the block did not name can be told apart in the check
    // below.
    const char *faces[6] = {};
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, skyboxKeywords, DEFS_ROWS(skyboxKeywords));
        switch (id)
        {
        case DEFS_TILE:
            scriptReadSymbol(sf, &tile);
            break;
        case DEFS_PAL:
            scriptReadSymbol(sf, &pal);
            break;
        case DEFS_FRONT:
        case DEFS_RIGHT:
        case DEFS_BACK:
        case DEFS_LEFT:
        case DEFS_TOP:
        case DEFS_BOTTOM:
            if (!scriptReadString(sf, &text))
                faces[id - DEFS_FRONT] = text;
            break;
        default:
            flags |= textureFlagOf(id);
            break;
        }
    }
    // Does not return, so that missing faces are reported in the same run. The call at the end
    // tests the tile again.
    if (tile < 0)
        nearError("Error: skybox: missing 'tile number' near line %s:%d\n", sf, position);
    static const char *const faceNames[6] = {"front face", "right face", "back face",
                                             "left face",  "top face",   "bottom face"};
    bool complete = true;
    // Goes through all six even after a failure, which gives the script one message per missing or
    // unusable face.
    for (int32_t i = 0; i < 6; i++)
    {
        if (!faces[i])
        {
            sysWriteFormatted("Error: skybox: missing '%s filename' near line %s:%d\n", faceNames[i],
                              defsScriptName(sf), defsLineOf(sf, position));
            complete = false;
        }
        else if (!fileUsable(faces[i], sf, position))
            complete = false;
    }
#if THORNVEL_GL
    if (tile >= 0 && complete && glRenderer.hightile_setSkybox)
        glRenderer.hightile_setSkybox(tile, pal, faces, flags);
#else
    (void)complete;
    (void)flags;
#endif
}

// Reads the block and checks what it names. The tests form a chain, so the first problem is the
// one reported, and the file is looked at only when both numbers are in range: 0..255 for the base
// palette, 0..251 for the palette.
void readHighPalookup(ScriptFile *sf, const char *position)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    int32_t basepal = -1, pal = -1;
    const char *file = nullptr;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, highPalookupKeywords, DEFS_ROWS(highPalookupKeywords)))
        {
        case DEFS_BASEPAL:
            scriptReadSymbol(sf, &basepal);
            break;
        case DEFS_PAL:
            scriptReadSymbol(sf, &pal);
            break;
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                file = text;
            break;
        default:
            break;
        }
    }
    if (basepal < 0 || basepal > 255)
        nearError("Error: missing or invalid 'base palette number' for highpalookup definition near line %s:%d\n", sf,
                  position);
    else if (pal < 0 || pal > 251)
        nearError("Error: missing or invalid 'palette number' for highpalookup definition near line %s:%d\n", sf,
                  position);
    else if (!file)
        nearError("Error: missing 'file name' for highpalookup definition near line %s:%d\n", sf, position);
    else
        fileUsable(file, sf, position);
}

// Reads a tint for one palette. A block that gives the palette alone asks for 255 in each colour
// and 0 in each shade colour.
void readTint(ScriptFile *sf, const char *position)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    int32_t pal = -1, red = 255, green = 255, blue = 255, shadeRed = 0, shadeGreen = 0, shadeBlue = 0, flags = 0;
    while (sf->cursor < blockEnd)
    {
        // The six colour words only choose where the number goes; one read and one clamp below
        // serve them all. Words that set no target have read their own value or have none, so
        // nothing more is read for them.
        int32_t *target = nullptr;
        switch (scriptMatchKeyword(sf, tintKeywords, DEFS_ROWS(tintKeywords)))
        {
        case DEFS_PAL:
            scriptReadSymbol(sf, &pal);
            break;
        case DEFS_RED:
            target = &red;
            break;
        case DEFS_GREEN:
            target = &green;
            break;
        case DEFS_BLUE:
            target = &blue;
            break;
        case DEFS_SHADERED:
            target = &shadeRed;
            break;
        case DEFS_SHADEGREEN:
            target = &shadeGreen;
            break;
        case DEFS_SHADEBLUE:
            target = &shadeBlue;
            break;
        case DEFS_FLAGS:
            scriptReadSymbol(sf, &flags);
            break;
        default:
            break;
        }
        int32_t v;
        if (target && !scriptReadInt32(sf, &v))
            *target = clampInt(v, 0, 255);
    }
    // The palette has no default, and only a negative or missing number is refused here.
    if (pal < 0)
    {
        nearError("Error: tint: missing 'palette number' near line %s:%d\n", sf, position);
        return;
    }
#if THORNVEL_GL
    if (glRenderer.hightile_setTint)
        glRenderer.hightile_setTint(pal, red, green, blue, shadeRed, shadeGreen, shadeBlue, flags);
#endif
}

} // namespace

// Returns 1 for the keywords it knows, even when their values were bad, and 0 for others, so the
// caller can try elsewhere. Both builds read the same values; without THORNVEL_GL the renderer
// calls are absent, but file and tile checks still report. Renderer functions are tested before
// use, so a missing one skips that step.
int defsTextureKeyword(int32_t id, ScriptFile *sf, const char *position)
{
    int32_t tile, pal, first, last, x, y, value;
    double scale;
    char *file, *text;
    switch (id)
    {
    case DEFS_DEFINETEXTURE:
    {
        int32_t xs, ys;
        // The four numbers between the palette and the file name are read to get past them; the
        // replacement is set with scales of 1.
        if (scriptReadSymbol(sf, &tile) || scriptReadSymbol(sf, &pal) || scriptReadInt32(sf, &x) ||
            scriptReadInt32(sf, &y) || scriptReadInt32(sf, &xs) || scriptReadInt32(sf, &ys) ||
            scriptReadString(sf, &file))
            break;
        if (!fileUsable(file, sf, position))
            break;
#if THORNVEL_GL
        if (glRenderer.hightile_setReplacement)
            glRenderer.hightile_setReplacement(tile, pal, file, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0);
#endif
        break;
    }
    case DEFS_DEFINESKYBOX:
    {
        int32_t third;
        if (scriptReadSymbol(sf, &tile) || scriptReadSymbol(sf, &pal) || scriptReadSymbol(sf, &third))
            break;
        const char *faces[6] = {};
        int32_t count = 0;
        // Takes up to six names and ends early at the first that cannot be read, which leaves
        // count below 6 and the skybox unset.
        while (count < 6 && !scriptReadString(sf, &text))
        {
            faces[count++] = text;
            // An unusable file empties its slot but still counts, so the names after it keep their
            // places and get their own check.
            if (!fileUsable(text, sf, position))
                faces[count - 1] = nullptr;
        }
#if THORNVEL_GL
        bool complete = count == 6;
        for (int32_t i = 0; i < count; i++)
            complete = complete && faces[i];
        if (complete && glRenderer.hightile_setSkybox)
            glRenderer.hightile_setSkybox(tile, pal, faces, 0);
#else
        (void)faces;
#endif
        break;
    }
    case DEFS_DEFINETINT:
    {
        int32_t r, g, b, flags;
        // Colours are passed on as read, without the clamp to 0..255 that the "tint" block
        // applies.
        if (scriptReadSymbol(sf, &pal) || scriptReadInt32(sf, &r) || scriptReadInt32(sf, &g) ||
            scriptReadInt32(sf, &b) || scriptReadInt32(sf, &flags))
            break;
#if THORNVEL_GL
        if (glRenderer.hightile_setTint)
            glRenderer.hightile_setTint(pal, r, g, b, 0, 0, 0, flags);
#endif
        break;
    }
    case DEFS_DEFINEMODEL:
        if (scriptReadString(sf, &file) || scriptReadDouble(sf, &scale) || scriptReadInt32(sf, &value))
            break;
        // Forget the previous model before trying the new one, so that the words that follow a
        // failure cannot change the model before it.
        textureState.lastModel = -1;
        textureState.lastModelFailed = 0;
#if THORNVEL_GL
        if (defsPathAllowed(file) && glRenderer.model_loadFile)
        {
            textureState.lastModel = glRenderer.model_loadFile(file);
            if (textureState.lastModel < 0)
            {
                sysWriteFormatted("Warning: Failed loading MD2/MD3 model \"%s\"\n", file);
                // Tells a failed load from having no model at all: frame and animation words after
                // it are ignored with a warning. A refused path does not set it, so after one of
                // those they do nothing without a word.
                textureState.lastModelFailed = 1;
            }
        }
        if (textureState.lastModel >= 0 && glRenderer.model_setParameters)
            glRenderer.model_setParameters(textureState.lastModel, (float)scale, value, 0.0f, 0.0f, 0);
#endif
        // A new model begins at skin 0 with no frames bound, whether or not it could be loaded.
        textureState.lastModelSkin = 0;
        textureState.framesSinceSkin = 0;
        break;
    case DEFS_DEFINEMODELFRAME:
        if (scriptReadString(sf, &text) || scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        if (defsCheckTileRange("definemodelframe", &first, &last, sf, position))
            break;
#if THORNVEL_GL
        if (textureState.lastModelFailed)
        {
            sysWriteFormatted("Warning: Ignoring frame definition.\n");
            break;
        }
        if (textureState.lastModel >= 0 && glRenderer.model_bindFrameToTile)
            for (int32_t t = first; t <= last; t++)
            {
                // Frames are bound to the current skin number, the one that the last
                // "definemodelskin" or "selectmodelskin" left.
                const int32_t r = glRenderer.model_bindFrameToTile(textureState.lastModel, text, t,
                                                                   textureState.lastModelSkin, 0.0f, 0);
                if (r == -2)
                    nearError("Invalid tile number on line %s:%d\n", sf, position);
                else if (r == -3)
                    nearError("Invalid frame name on line %s:%d\n", sf, position);
                // Ends the run at the first refusal, so its message appears once and not for each
                // tile.
                if (r < 0)
                    break;
            }
#endif
        // Set even when there was no model to bind to, or a bind was refused, so both builds
        // number the following skins alike in those cases.
        textureState.framesSinceSkin = 1;
        break;
    case DEFS_DEFINEMODELANIM:
    {
        char *frame1;
        double fps;
        if (scriptReadString(sf, &text) || scriptReadString(sf, &frame1) || scriptReadDouble(sf, &fps) ||
            scriptReadInt32(sf, &value))
            break;
#if THORNVEL_GL
        if (textureState.lastModelFailed)
        {
            sysWriteFormatted("Warning: Ignoring animation definition.\n");
            break;
        }
        if (textureState.lastModel >= 0 && glRenderer.model_addAnimation)
        {
            const int32_t r =
                glRenderer.model_addAnimation(textureState.lastModel, text, frame1, animationSpeed(fps), value);
            // The same codes and texts as in a "model" block, but nothing is counted: a refused
            // animation leaves the model in place.
            if (r == -2)
                nearError("Invalid starting frame name on line %s:%d\n", sf, position);
            else if (r == -3)
                nearError("Invalid ending frame name on line %s:%d\n", sf, position);
        }
#endif
        break;
    }
    case DEFS_DEFINEMODELSKIN:
        if (scriptReadSymbol(sf, &pal) || scriptReadString(sf, &file))
            break;
        // Frames bound since the last skin belong to it: the next skin takes the next number.
        if (textureState.framesSinceSkin)
        {
            // Skin, frame, skin, skin gives the numbers 0, 1, 1: the first finds no frames, the
            // frame raises the mark, the second skin moves on and lowers it, and the third shares
            // its number. This happens before the file check, so a skin with an unusable file
            // takes its number too.
            textureState.lastModelSkin++;
            textureState.framesSinceSkin = 0;
        }
        if (!fileUsable(file, sf, position))
            break;
#if THORNVEL_GL
        if (textureState.lastModel >= 0 && glRenderer.model_addSkin)
        {
            // param is 0 here, where a "skin" block passes 1 unless told otherwise; the other
            // values match that block's defaults.
            DefsSkinParameters p = {DEFS_SKIN, 0.0, 1.0, 1.0, 0};
            const int32_t r =
                glRenderer.model_addSkin(textureState.lastModel, file, pal, textureState.lastModelSkin, 0, &p);
            if (r == -3)
                nearError("Invalid palette number on line %s:%d\n", sf, position);
            else if (r == -2)
                nearError("Invalid skin filename on line %s:%d\n", sf, position);
        }
#endif
        break;
    case DEFS_SELECTMODELSKIN:
        // Takes the number as given and leaves framesSinceSkin alone. If frames were bound before,
        // the next "definemodelskin" therefore takes the number after the one chosen here.
        if (!scriptReadSymbol(sf, &value))
            textureState.lastModelSkin = value;
        break;
    case DEFS_MODEL:
        readModel(sf);
        break;
    case DEFS_TEXTURE:
        readTexture(sf, position);
        break;
    case DEFS_SKYBOX:
        readSkybox(sf, position);
        break;
    case DEFS_HIGHPALOOKUP:
        readHighPalookup(sf, position);
        break;
    case DEFS_TINT:
        readTint(sf, position);
        break;
    case DEFS_UNDEFMODEL:
    case DEFS_UNDEFMODELOF:
    case DEFS_UNDEFTEXTURE:
    {
        if (scriptReadSymbol(sf, &tile))
            break;
        const char *keyword = id == DEFS_UNDEFMODEL     ? "undefmodel"
                              : id == DEFS_UNDEFMODELOF ? "undefmodelof"
                                                        : "undeftexture";
        // Checked before anything is cleared, so a bad tile number has no effect beyond its
        // message.
        if (!validTile(tile))
        {
            defsTileNumberError(keyword, sf, position);
            break;
        }
        if (id == DEFS_UNDEFMODELOF)
            sysWriteFormatted("Warning: undefmodelof: currently non-functional.\n");
#if THORNVEL_GL
        if (id == DEFS_UNDEFMODEL && glRenderer.model_clearTileBinding)
            glRenderer.model_clearTileBinding(tile);
        if (id == DEFS_UNDEFTEXTURE && glRenderer.hightile_removeReplacement)
            for (int32_t p = 0; p < 256; p++)
                glRenderer.hightile_removeReplacement(tile, p);
#endif
        break;
    }
    case DEFS_UNDEFMODELRANGE:
    case DEFS_UNDEFTEXTURERANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        // Both keywords share this code, so the name passed for the message has to be picked by
        // id.
        if (defsCheckTileRange(id == DEFS_UNDEFMODELRANGE ? "undefmodelrange" : "undeftexturerange", &first, &last, sf,
                               position))
            break;
#if THORNVEL_GL
        for (int32_t t = first; t <= last; t++)
        {
            if (id == DEFS_UNDEFMODELRANGE && glRenderer.model_clearTileBinding)
                glRenderer.model_clearTileBinding(t);
            if (id == DEFS_UNDEFTEXTURERANGE && glRenderer.hightile_removeReplacement)
                for (int32_t p = 0; p < 256; p++)
                    glRenderer.hightile_removeReplacement(t, p);
        }
#endif
        break;
    case DEFS_ALPHAHACK:
        if (scriptReadSymbol(sf, &tile) || scriptReadDouble(sf, &scale))
            break;
        // A tile out of range is passed over without a message here, while the range form goes
        // through defsCheckTileRange.
        if (validTile(tile))
            tileAlphaHack[tile] = alphaByte(scale);
        break;
    case DEFS_ALPHAHACKRANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last) || scriptReadDouble(sf, &scale))
            break;
        if (defsCheckTileRange("alphahackrange", &first, &last, sf, position))
            break;
        for (int32_t t = first; t <= last; t++)
            tileAlphaHack[t] = alphaByte(scale);
        break;
    default:
        return 0;
    }
    return 1;
}
