// Replacement images of tiles per palette, six-face skyboxes and the per-palette tints of the .def scripts.
#include "hightile.h"

#include "gltexture.h"
#include "osd.h"
#include "tiles.h"
#include "util.h"

#include <cstdlib>

// One list per tile with at most one record per palette; new records go to the front. The lists
// own their records.
HightileReplacement *hightileHeads[HIGHTILE_TILES] = {};
HightileTint hightileTints[HIGHTILE_PALETTES] = {};
// Counts the resets. Zero means not initialised: lookups then find nothing, and the two setters of
// replacements reset first.
int32_t hightileInitCount = 0;

namespace
{

// Lives for the whole run.
struct HightileRun
{
    uint8_t warnedEmpty = 0; // the empty-tile warning has been printed
} htrun;

bool badTileOrPalette(int32_t tile, int32_t palette)
{
    // The unsigned casts turn negative numbers into huge ones, so one comparison covers both ends
    // of the range.
    return (uint32_t)tile >= (uint32_t)HIGHTILE_TILES || (uint32_t)palette >= (uint32_t)HIGHTILE_PALETTES;
}

// Frees the six names and their array, then clears the pointer, which walk uses to tell whether a
// record has a skybox.
void freeFaces(HightileReplacement *r)
{
    if (!r->skyboxFaces)
        return;
    for (int32_t i = 0; i < 6; i++)
        free(r->skyboxFaces[i]);
    free(r->skyboxFaces);
    r->skyboxFaces = nullptr;
}

// The caller must have unlinked the record, as the lists are not touched here.
void freeRecord(HightileReplacement *r)
{
    // Texture records made from it must not keep pointing at freed memory.
    glpoly_forgetReplacement(r);
    freeFaces(r);
    free(r->fileName);
    free(r);
}

// The record of (tile, palette), or a new zeroed one with that palette (not yet linked); *isNew says which.
HightileReplacement *findOrMake(int32_t tile, int32_t palette, bool *isNew)
{
    for (HightileReplacement *r = hightileHeads[tile]; r; r = r->next)
        if (r->palette == palette)
        {
            *isNew = false;
            return r;
        }
    // Zeroed memory lets the setters free the old file name and test skyboxFaces on a new record
    // just as on a used one.
    auto *r = (HightileReplacement *)memoryCalloc(1, sizeof(HightileReplacement));
    r->palette = (uint8_t)palette;
    *isNew = true;
    return r;
}

// Without skybox, a record that holds nothing but faces matches too, so its fileName may be null.
HightileReplacement *walk(int32_t tile, int32_t palette, bool skybox)
{
    for (HightileReplacement *r = hightileHeads[tile]; r; r = r->next)
        if (r->palette == palette && (!skybox || r->skyboxFaces))
            return r;
    return nullptr;
}

uint8_t clampByte(int32_t v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

// Creates or overwrites the record of the pair and returns 0, or -1 for a bad tile or palette.
// Skybox faces already in the record are kept, so one record can hold both kinds.
int hightile_setReplacement(int32_t tile, int32_t palette, const char *fileName, float alphaCut, float xScale,
                            float yScale, float specularPower, float specularFactor, int32_t flags)
{
    if (badTileOrPalette(tile, palette))
        return -1;
    // Has to come before linking: the first reset clears the list heads without freeing, which
    // would lose a record added earlier.
    if (hightileInitCount == 0)
        hightile_resetAll();
    bool isNew = false;
    HightileReplacement *r = findOrMake(tile, palette, &isNew);
    free(r->fileName);
    r->fileName = fileName ? memoryStrdup(fileName) : nullptr;
    // Capped at 1 with no lower bound; a NaN also becomes 1.
    r->alphaCut = alphaCut < 1.0f ? alphaCut : 1.0f;
    r->xScale = xScale;
    r->yScale = yScale;
    r->specularPower = specularPower;
    r->specularFactor = specularFactor;
    r->flags = (uint8_t)flags;
    // A reused record is already in the list, and linking it again would make the list loop.
    if (isNew)
    {
        r->next = hightileHeads[tile];
        hightileHeads[tile] = r;
    }
    // Printed once per run, even across resets. The replacement is stored all the same.
    if ((tileSizes[tile].x <= 0 || tileSizes[tile].y <= 0) && !htrun.warnedEmpty)
    {
        htrun.warnedEmpty = 1;
        osdWriteFormatted("Warning: defined hightile replacement for empty tile %d.", tile);
        osdWriteString(" Maybe some tilesXXX.art are not loaded?");
        osdWriteString("\n");
    }
    return 0;
}

int hightile_setSkybox(int32_t tile, int32_t palette, const char *const *faces, int32_t flags)
{
    if (badTileOrPalette(tile, palette) || !faces)
        return -1;
    // All six names are checked before anything changes, so a failed call leaves an existing
    // record as it was.
    for (int32_t i = 0; i < 6; i++)
        if (!faces[i])
            return -1;
    if (hightileInitCount == 0)
        hightile_resetAll();
    bool isNew = false;
    HightileReplacement *r = findOrMake(tile, palette, &isNew);
    if (r->skyboxFaces)
        for (int32_t i = 0; i < 6; i++)
        {
            free(r->skyboxFaces[i]);
            r->skyboxFaces[i] = nullptr;
        }
    else
        r->skyboxFaces = (char **)memoryCalloc(6, sizeof(char *));
    for (int32_t i = 0; i < 6; i++)
        r->skyboxFaces[i] = memoryStrdup(faces[i]);
    // Shared with the file replacement of the same pair, whose flags are overwritten here.
    r->flags = (uint8_t)flags;
    if (isNew)
    {
        r->next = hightileHeads[tile];
        hightileHeads[tile] = r;
    }
    return 0;
}

// Removes the record of exactly this palette, image and skybox together. Finding none also returns
// 0.
int hightile_removeReplacement(int32_t tile, int32_t palette)
{
    if (badTileOrPalette(tile, palette))
        return -1;
    if (hightileInitCount == 0)
        return 0;
    // link points at the pointer leading to the record, so the head and the middle of the list
    // unlink the same way.
    for (HightileReplacement **link = &hightileHeads[tile]; *link; link = &(*link)->next)
        if ((*link)->palette == palette)
        {
            HightileReplacement *r = *link;
            *link = r->next;
            freeRecord(r);
            break;
        }
    return 0;
}

// Does not initialise anything itself. Since a reset returns the colour to white and the flags to
// 0, tints have to be set after it.
void hightile_setTint(int32_t palette, int32_t r, int32_t g, int32_t b, int32_t shadeR, int32_t shadeG, int32_t shadeB,
                      int32_t flags)
{
    if ((uint32_t)palette >= (uint32_t)HIGHTILE_PALETTES)
        return;
    HightileTint &t = hightileTints[palette];
    t.r = clampByte(r);
    t.g = clampByte(g);
    t.b = clampByte(b);
    t.shadeR = clampByte(shadeR);
    t.shadeG = clampByte(shadeG);
    t.shadeB = clampByte(shadeB);
    t.flags = (uint16_t)flags;
}

int32_t hightile_initialised(void)
{
    return hightileInitCount != 0;
}

void hightile_resetAll(void)
{
    for (HightileTint &t : hightileTints)
    {
        t.r = t.g = t.b = 255;
        t.flags = 0;
    }
    if (hightileInitCount != 0)
        for (int32_t tile = HIGHTILE_TILES - 1; tile >= 0; tile--)
            while (HightileReplacement *r = hightileHeads[tile])
            {
                // Unlinks before freeing, so the loop condition does not read a freed record.
                hightileHeads[tile] = r->next;
                freeRecord(r);
            }
    for (HightileReplacement *&head : hightileHeads)
        head = nullptr;
    hightileInitCount++;
}

// Falls back to palette 0 when the palette has no record, unless exact is set.
HightileReplacement *hightile_find(int32_t tile, int32_t palette, int32_t exact)
{
    if (badTileOrPalette(tile, palette) || hightileInitCount == 0)
        return nullptr;
    HightileReplacement *r = walk(tile, palette, false);
    if (!r && palette != 0 && !exact)
        r = walk(tile, 0, false);
    return r;
}

HightileReplacement *hightile_findSkybox(int32_t tile, int32_t palette, int32_t exact)
{
    if (badTileOrPalette(tile, palette) || hightileInitCount == 0)
        return nullptr;
    // Asks for faces at both steps, so a palette with a plain image alone still falls back to the
    // skybox of palette 0.
    HightileReplacement *r = walk(tile, palette, true);
    if (!r && palette != 0 && !exact)
        r = walk(tile, 0, true);
    return r;
}

// The effects run in a fixed order, each on the result of the one before: grey, invert, colorize,
// then one blend mode.
void hightile_tintTexel(uint8_t *red, uint8_t *green, uint8_t *blue, const HightileTint &tint, uint16_t effects)
{
    int32_t c[3] = {*red, *green, *blue};
    const int32_t t[3] = {tint.r, tint.g, tint.b};
    if (effects & HICTINT_GRAYSCALE)
    {
        const int32_t grey = (int32_t)(0.3f * (float)c[0] + 0.59f * (float)c[1] + 0.11f * (float)c[2]);
        c[0] = c[1] = c[2] = grey;
    }
    if (effects & HICTINT_INVERT)
        for (int32_t &v : c)
            v = 255 - v;
    // A tint of 64 is neutral. With a tint of 128, 100 becomes 200, while 200 would pass 255 and
    // is capped.
    if (effects & HICTINT_COLORIZE)
        for (int32_t i = 0; i < 3; i++)
            c[i] = c[i] * t[i] > 16383 ? 255 : c[i] * t[i] / 64;
    switch (effects & HICTINT_BLENDMASK)
    {
    case HICTINT_BLEND_SCREEN:
        // Multiplies the inverted values, which brightens: 100 with a tint of 100 gives 255 - (155
        // * 155 >> 8) = 162.
        for (int32_t i = 0; i < 3; i++)
            c[i] = 255 - (((255 - c[i]) * (255 - t[i])) >> 8);
        break;
    case HICTINT_BLEND_OVERLAY:
        // The texel picks the branch: 100 with a tint of 200 is darkened or brightened by the
        // product, 20000 >> 7 = 156.
        for (int32_t i = 0; i < 3; i++)
            c[i] = c[i] < 128 ? (c[i] * t[i]) >> 7 : 255 - (((255 - c[i]) * (255 - t[i])) >> 7);
        break;
    case HICTINT_BLEND_HARDLIGHT:
        // The same formulas with the tint picking the branch: 100 with a tint of 200 gives 255 -
        // (155 * 55 >> 7) = 189.
        for (int32_t i = 0; i < 3; i++)
            c[i] = t[i] < 128 ? (c[i] * t[i]) >> 7 : 255 - (((255 - c[i]) * (255 - t[i])) >> 7);
        break;
    default:
        break;
    }
    *red = clampByte(c[0]);
    *green = clampByte(c[1]);
    *blue = clampByte(c[2]);
}
