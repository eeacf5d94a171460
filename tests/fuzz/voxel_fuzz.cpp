// Damaged KVX files: loaded through a "voxel" definition, then drawn once as a voxel-aligned sprite and once as a
// substituted face or wall sprite; refused levels fall back to the face sprite, checked ones stay in their bytes.
// The file's last four bytes lie in its palette, which the loader skips: they choose the drawing's flips, the
// sprites' distance and angle, and the model's scale.
#include "fuzzsupport.h"
#include "cache.h"
#include "defs.h"
#include "maskedpass.h"
#include "osd.h"
#include "renderfixture.h"
#include "scriptfile.h"
#include "voxelcube.h"
#include "worldbuilder.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace renderfixture;

namespace
{

constexpr int32_t SLOT = 1;
int voxelSprite = -1, faceSprite = -1;

void setUp()
{
    static RenderWorld *world = nullptr;
    if (world)
        return;
    fuzzEnterScratchFolder("voxel");
    osdSetEchoSink(fuzzQuiet);
    world = new RenderWorld;
    world->setFrame(160, 120);
    resetViewState();
    renderStackCollectSprites = 1;
    for (int16_t &v : tileVoxelIndex)
        v = -1;
    // A sound model in slot 0 (the view pass keeps its voxel tables while it exists); the input goes to slot 1.
    static std::vector<uint8_t> cube =
        voxelCubeModel(8, [](int32_t x, int32_t y, int32_t z) { return colour(1 + (x + y) % 6, 12 + 2 * z); });
    voxelMipData[0][0] = cube.data();
    voxelScale[0] = 65536;
    voxelDefined[0] |= 1;
    world->tile(SLOT, 32, 64, [](int32_t x, int32_t y) { return (x + y) % 5 ? colour(4, 20) : (uint8_t)255; });
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
    dressSector(s);
    finishWorld();
    voxelSprite = spriteInsert(s, 0);
    faceSprite = spriteInsert(s, 0);
    for (int i : {voxelSprite, faceSprite})
    {
        spriteArray[i].picnum = SLOT;
        spriteArray[i].xsize = spriteArray[i].ysize = 64;
        spriteArray[i].owner = -1;
        spriteExtArray[i] = SpriteExt{};
    }
}

void clearSlot()
{
    for (int32_t level = 0; level < VOXEL_MIP_LEVELS; level++)
    {
        voxelMipLock[SLOT][level] = 1;
        voxelMipData[SLOT][level] = nullptr;
    }
    voxelScale[SLOT] = 65536;
    voxelDefined[SLOT >> 3] &= (uint8_t) ~(1 << (SLOT & 7));
    tileVoxelIndex[SLOT] = -1;
    defsResetVoxelSlots();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size > (1 << 20))
        return 0;
    FILE *f = fopen("fuzz.kvx", "wb");
    if (!f)
        return 0;
    bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written)
        return 0;
    uint8_t p[4] = {0, 64, 0, 16};
    if (size >= 4)
        memcpy(p, data + size - 4, 4);

    // A fresh cache for every input: a slot loaded again reuses its lock bytes, which would keep the blocks of
    // the earlier loads locked.
    static uint8_t cacheMemory[4 << 20];
    cacheInit(&engineCache, cacheMemory, sizeof cacheMemory);
    clearSlot();
    char def[96];
    snprintf(def, sizeof def, "voxel fuzz.kvx { tile %d scale %g }", SLOT, p[3] / 16.0);
    ScriptFile *sf = scriptOpenString(def);
    defsParse(sf);
    scriptClose(sf);
    scriptClearSymbols();

    // p[0]: the flips (0x4, 0x8), the pivot choice (0x80) and a wall-aligned substituted sprite (0x10).
    uint16_t flips = (uint16_t)(p[0] & 0x8C);
    int32_t distance = 300 + 24 * p[1];
    Sprite &v = spriteArray[voxelSprite];
    v.cstat = (uint16_t)(0x30 | flips);
    v.x = distance;
    v.y = -200;
    v.z = -2048;
    v.ang = (int16_t)(p[2] * 8);
    Sprite &face = spriteArray[faceSprite];
    face.cstat = (uint16_t)((p[0] & 0x10) | flips);
    face.x = distance / 2;
    face.y = 400;
    face.z = -4096;
    face.ang = (int16_t)(2047 - p[2] * 8);
    face.xsize = face.ysize = (uint8_t)(16 + p[3]);
    face.yoffset = (int8_t)p[1];

    drawrooms(-800, 0, -6144, 0, (100 + (p[2] & 63) - 32) << 16, 0);
    renderMaskedPass();
    clearSlot();
    return 0;
}
