// The inner loops on small buffers with synthetic textures, shade rows and blend tables (exact bytes).
#include "drawloops.h"

#include "divide.h"
#include "palette.h"
#include "renderfixture.h"
#include "rendertiles.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Holds a 16 x 16 destination whose bytes start as 0xEE, so an untouched pixel can be told from a
// written one. The shade row adds 1 and the blend table is not symmetric, which lets the expected
// bytes be worked out by hand.
struct Loops : ::testing::Test
{
    uint8_t shade[256];   // c -> c + 1 (255 -> 0): shows every write of the opaque loops
    uint8_t blend[65536]; // [a * 256 + b] = a ^ (b << 1): tells the two roles apart
    uint8_t dest[16 * 16];

    void SetUp() override
    {
        divideTableInit();
        for (int c = 0; c < 256; c++)
            shade[c] = (uint8_t)(c + 1);
        for (int a = 0; a < 256; a++)
            for (int b = 0; b < 256; b++)
                blend[a * 256 + b] = (uint8_t)(a ^ (b << 1));
        memset(dest, 0xEE, sizeof(dest));
        // The loops take their parameters from this global and write some back, so it is cleared
        // before each test. The pitch and blend table must be set after the clearing.
        memset(&drawLoop, 0, sizeof(drawLoop));
        drawLoop.destStep = 16;
        drawLoop.blendTable = blend;
    }

    uint8_t at(int x, int y) const { return dest[y * 16 + x]; }
};

TEST_F(Loops, ColumnOfNonPowerOfTwoHeightTakesTheHighHalfOfTheProduct)
{
    std::vector<uint8_t> column(100);
    for (int i = 0; i < 100; i++)
        column[i] = (uint8_t)i;
    // With a shift of 0 the row comes from multiplying by the height: 0x80000000 * 100 / 2^32 =
    // 50. The step is 0, so the returned position is unchanged.
    drawLoop.columnShift = 0;
    drawLoop.columnHeight = 100;
    uint32_t v = drawColumn(0, shade, 0, 0x80000000u, column.data(), dest);
    EXPECT_EQ(at(0, 0), 51) << "v = 0x80000000 of a 100-row column is row 50 (shaded +1)";
    EXPECT_EQ(v, 0x80000000u);
}

TEST_F(Loops, ColumnStepsDownByTheRowPitchAndReturnsTheFinalPosition)
{
    uint8_t column[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // A shift of 29 leaves the top three bits as the row, enough for 8 texels. The step of 1 << 28
    // is half a texel, so each texel is drawn twice.
    setupColumn(29);
    uint32_t v = drawColumn(1 << 28, shade, 5, 0, column, dest + 3);
    const uint8_t expected[6] = {11, 11, 12, 12, 13, 13};
    for (int y = 0; y < 6; y++)
        EXPECT_EQ(at(3, y), expected[y]) << "row " << y;
    EXPECT_EQ(at(3, 6), 0xEE) << "count - 1 = 5 draws six rows";
    // The position advances after the last row too, so a caller can continue from the returned
    // value.
    EXPECT_EQ(v, 6u << 28);
}

// The four masked columns against four single masked columns, which clamp at every step: positions that carry
// at the last step, one step later, never, or at once (a step read as negative), with and without the clamp.
TEST_F(Loops, QuadMaskedColumnsClampAsSingleColumnsDo)
{
    uint8_t column[4] = {1, 2, 255, 4};
    // The 255 is a transparent texel inside the column, so skipped pixels are compared as well.
    const int rows = 6;
    struct Case
    {
        uint32_t pos, step;
    } cases[] = {
        {0xA0000000u, 0x10000000u}, // carries at the last step (6 x 0x10000000 past 0xA0000000)
        {0x9FFFFFFFu, 0x10000000u}, // one step later: no carry within the call
        {0, 0x08000000u},           // never
        {0x40000000u, 0xF0000000u}, // at once
        {0, 0},
    };
    for (int clamp = 0; clamp <= 1; clamp++)
        for (const Case &a : cases)
            for (const Case &b : cases)
            {
                // The first two columns run through all pairs of cases, while the third never
                // carries. Columns that carry at different rows, or not at all, thus share one
                // call.
                const Case *c[4] = {&a, &b, &cases[2], &a};
                uint8_t single[16 * 16];
                memset(single, 0xEE, sizeof single);
                memset(dest, 0xEE, sizeof dest);
                setupColumnMasked(30, clamp);
                uint32_t expected[4];
                for (int i = 0; i < 4; i++)
                    expected[i] = drawColumnMasked((int32_t)c[i]->step, shade, rows - 1, c[i]->pos, column, single + i);
                for (int i = 0; i < 4; i++)
                {
                    drawLoop.quadTexture[i] = column;
                    drawLoop.quadShade[i] = shade;
                    drawLoop.quadStep[i] = (int32_t)c[i]->step;
                    drawLoop.quadPos[i] = c[i]->pos;
                }
                // The four-column loop takes the number of rows, whereas the single column above
                // takes that number less one.
                drawColumnQuadMasked(rows, dest);
                // Comparing the whole buffer also catches writes beside the four columns or below
                // the sixth row.
                EXPECT_EQ(memcmp(single, dest, sizeof dest), 0) << "clamp " << clamp;
                for (int i = 0; i < 4; i++)
                    EXPECT_EQ(drawLoop.quadPos[i], expected[i]) << "clamp " << clamp << " column " << i;
            }
}

TEST_F(Loops, MaskedColumnClampsOrWrapsPastTheEnd)
{
    uint8_t column[4] = {1, 2, 3, 4};
    struct Case
    {
        int clamp;
        uint8_t expected[4];
    } cases[] = {
        {1, {4, 5, 5, 5}}, // repeats the last texel once v carries out
        {0, {4, 5, 2, 3}}, // continues from the top
    };
    for (const Case &c : cases)
    {
        memset(dest, 0xEE, sizeof(dest));
        setupColumnMasked(30, c.clamp);
        // The start 0x80000000 is texel 2 and the next step reaches texel 3, giving 4 and 5 after
        // shading. The third row carries out of 32 bits: clamped it stays on texel 3, wrapped it
        // goes on with texels 0 and 1.
        drawColumnMasked(1 << 30, shade, 3, 0x80000000u, column, dest);
        for (int y = 0; y < 4; y++)
            EXPECT_EQ(at(0, y), c.expected[y]) << "clamp " << c.clamp << " row " << y;
    }
}

TEST_F(Loops, TransparentTexelIsSkippedByMaskedLoopsAndWrittenByOpaqueOnes)
{
    uint8_t column[2] = {255, 7};
    setupColumnMasked(31, 0);
    drawColumn(1 << 31, shade, 1, 0, column, dest + 0);
    drawColumnMasked(1 << 31, shade, 1, 0, column, dest + 1);
    drawColumnTranslucent(1 << 31, shade, 1, 0, column, dest + 2);
    EXPECT_EQ(at(0, 0), 0) << "opaque: shade[255]";
    EXPECT_EQ(at(1, 0), 0xEE) << "masked keeps the destination";
    EXPECT_EQ(at(2, 0), 0xEE) << "translucent keeps the destination";
    EXPECT_EQ(at(1, 1), 8);
    EXPECT_EQ(at(2, 1), (uint8_t)(0xEE ^ (8 << 1))) << "translucent: blend[d * 256 + s]";

    // A texture made of nothing but transparent texels must leave the destination alone, whatever
    // positions the walk and span loops sample.
    uint8_t texture[4] = {255, 255, 255, 255};
    setupWalk(shade, 0, 0, 2);
    drawWalkMasked(0, 0, 3, texture, dest + 3);
    drawWalkTranslucent(0, 0, 3, texture, dest + 4);
    drawLoop.spanShade = shade;
    setupSpanBits(1, 1);
    drawSpanMasked(texture, 0, 2 << 16, 0, 0, dest + 16 * 5);
    drawSpanTranslucent(texture, 0, 2 << 16, 0, 0, dest + 16 * 6);
    for (int x = 0; x < 16; x++)
    {
        EXPECT_EQ(at(x, 5), 0xEE);
        EXPECT_EQ(at(x, 6), 0xEE);
    }
    EXPECT_EQ(at(3, 0), 0xEE);
    EXPECT_EQ(at(4, 0), 0xEE);
}

TEST_F(Loops, ReversedBlendPicksTheTransposedEntry)
{
    uint8_t column[1] = {9};
    dest[0] = 3;
    dest[1] = 3;
    setBlendReversed(0);
    drawColumnTranslucent(0, shade, 0, 0, column, dest);
    setBlendReversed(1);
    drawColumnTranslucent(0, shade, 0, 0, column, dest + 1);
    // Texel 9 is shaded to 10 before blending over 3. The normal order gives 3 ^ 20 = 23 and the
    // reversed one 10 ^ 6 = 12.
    EXPECT_EQ(dest[0], blend[3 * 256 + 10]);
    EXPECT_EQ(dest[1], blend[10 * 256 + 3]);
    EXPECT_NE(dest[0], dest[1]);
}

TEST_F(Loops, OpaqueSpanRunsLeftwardsWithItsCount)
{
    uint8_t texture[4 * 4];
    for (int i = 0; i < 16; i++)
        texture[i] = (uint8_t)(i * 2);
    // Row 0 halves the texel and row 1 halves it and adds 100. As texel i holds 2 * i, a result
    // shows both the texel number and the shade row used.
    uint8_t table[2 * 256];
    for (int i = 0; i < 512; i++)
        table[i] = (uint8_t)(i < 256 ? i / 2 : 100 + (i - 256) / 2);
    setupSpanShadeBase(table);
    setupSpanTexture(2, 2, texture);

    drawSpan(-1, 0, 0, 0, 0, dest + 5);
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(at(x, 0), 0xEE) << "count - 1 = -1 draws nothing";

    // The third argument is a byte offset into the shade table, so 256 selects row 1, and texel 0
    // becomes 100.
    drawSpan(0, 0, 256, 0, 0, dest + 5);
    EXPECT_EQ(at(5, 0), 100) << "count - 1 = 0 writes exactly the destination";
    EXPECT_EQ(at(4, 0), 0xEE);
    EXPECT_EQ(at(6, 0), 0xEE);

    // x = texture column in the top 2 bits, y = texture row in the top 2 bits; one column left per pixel.
    drawLoop.spanStepX = 1 << 30;
    drawLoop.spanStepY = 0;
    // Drawing starts at texture column 3, row 2 and writes x = 3 first. The step is subtracted as
    // the destination moves left, so x = 3, 2, 1, 0 receive texels 14, 10, 6 and 2.
    drawSpan(3, 0, 0, 2u << 30, 3u << 30, dest + 16 + 3);
    const int expected[4] = {texture[0 * 4 + 2] / 2, texture[1 * 4 + 2] / 2, texture[2 * 4 + 2] / 2,
                             texture[3 * 4 + 2] / 2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(at(i, 1), expected[i]) << "column " << i;
    // The test never sets walkStepX, so the value it reads here comes from spanStepX.
    EXPECT_EQ(drawLoop.walkStepX, 1 << 30) << "the span steps are kept for the next call";
}

// The vector form of the opaque span against its plain form: texture sizes on both sides of the one-shift rule
// (and outside the shift range), steps of every sign and size, lengths around the eight-pixel groups.
TEST(SpanForms, VectorSpanWritesThePlainSpansBytes)
{
    // The largest sizes listed, 8 + 8 and 10 + 6 bits, address 65536 texels, which is exactly this
    // buffer. The table has 64 shade rows, matching the % 64 below.
    std::vector<uint8_t> texture(1 << 16), table(64 * 256);
    for (size_t i = 0; i < texture.size(); i++)
        texture[i] = (uint8_t)(i * 2654435761u >> 24);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = (uint8_t)(i * 40503u >> 7);
    setupSpanShadeBase(table.data());
    // A fixed seed repeats the same sequence on each run, so a reported failure can be reproduced.
    uint32_t seed = 31;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    static const int bits[][2] = {{6, 6}, {8, 8}, {7, 3}, {3, 7}, {8, 1}, {1, 8}, {0, 6}, {6, 0}, {10, 6}};
    for (const auto &b : bits)
        for (int count = 0; count <= 40; count++)
            for (int trial = 0; trial < 6; trial++)
            {
                setupSpanTexture(b[0], b[1], texture.data());
                int32_t xstep = (int32_t)next(), ystep = (int32_t)next();
                if (trial < 2)
                {
                    // The shift acts on signed values, so small steps keep their sign and stay
                    // within about 2^19 either way.
                    xstep >>= 12; // the small steps of real floors
                    ystep >>= 12;
                }
                uint32_t x = next(), y = next();
                int32_t shade = (int32_t)(next() % 64) * 256;
                // Spans run leftwards from byte 50, so 40 pixels end at byte 11. The bytes left on
                // both sides reveal a write outside the span.
                uint8_t plain[64], vec[64];
                memset(plain, 0xEE, sizeof plain);
                memset(vec, 0xEE, sizeof vec);
                drawLoop.spanStepX = xstep;
                drawLoop.spanStepY = ystep;
                drawSpanPlain(count - 1, 0, shade, y, x, plain + 50);
                // The steps are set again so that the second form starts from the same state,
                // whatever the first one left there.
                drawLoop.spanStepX = xstep;
                drawLoop.spanStepY = ystep;
                drawSpan(count - 1, 0, shade, y, x, vec + 50);
                ASSERT_EQ(memcmp(plain, vec, sizeof plain), 0)
                    << "bits " << b[0] << "x" << b[1] << ", " << count << " pixels, trial " << trial;
            }
}

TEST_F(Loops, MaskedSpanRunsRightwardsAndCopiesItsShadeRow)
{
    uint8_t texture[4] = {5, 255, 6, 7}; // 2 x 2, column-major
    setupSpanBits(1, 1);
    drawLoop.spanShade = shade;
    drawLoop.spanStepX = 1 << 31;
    drawLoop.spanStepY = 1 << 31;
    // Both steps are half the range, so the position alternates between texels (0, 0) and (1, 1).
    // The transparent texel at index 1 is never sampled.
    drawSpanMasked(texture, 0, 3 << 16, 0, 0, dest);
    EXPECT_EQ(at(0, 0), 6);
    EXPECT_EQ(at(1, 0), 8) << "(1, 1) is texel 3";
    EXPECT_EQ(at(2, 0), 6);
    EXPECT_EQ(at(3, 0), 8);
    EXPECT_EQ(at(4, 0), 0xEE) << "(count >> 16) + 1 pixels";
    // SetUp cleared drawLoop.shade, so the pointer found here was copied from spanShade by the
    // call.
    EXPECT_EQ(drawLoop.shade, shade);
}

TEST_F(Loops, QuadColumnsShareOneRowLoop)
{
    uint8_t columns[4][4];
    for (int i = 0; i < 4; i++)
    {
        for (int r = 0; r < 4; r++)
            columns[i][r] = (uint8_t)(i * 10 + r);
        drawLoop.quadTexture[i] = columns[i];
        drawLoop.quadShade[i] = shade;
        // Column i advances (i + 1) quarter texels per row, so the four columns sample different
        // rows in the same pass.
        drawLoop.quadStep[i] = (int32_t)((uint32_t)(i + 1) << 28);
        drawLoop.quadPos[i] = 0;
    }
    // The opaque loop still writes this texel, as shade[255] = 0, which the wrapped + 1 in the
    // expected value also gives.
    columns[2][0] = 255;
    setupColumnMasked(30, 0);
    drawColumnQuad(3, dest);
    drawColumnQuadMasked(3, dest + 16 * 4 + 4);
    for (int i = 0; i < 4; i++)
    {
        // Two calls of three rows make six steps. For column 3 that is 24 << 28, which wraps to
        // 0x80000000 in 32 bits.
        EXPECT_EQ(drawLoop.quadPos[i], (uint32_t)(i + 1) * 6u << 28) << "both calls advance the positions";
        for (int r = 0; r < 3; r++)
        {
            uint32_t v = (uint32_t)(i + 1) * (uint32_t)r << 28;
            EXPECT_EQ(at(i, r), (uint8_t)(columns[i][v >> 30] + 1)) << "column " << i << " row " << r;
        }
    }
    // The second call carries on where the first stopped. Column 2 has moved 9 quarter texels and
    // so reads texel 2, 22 + 1 = 23; column 0 has moved 3 and still reads texel 0.
    EXPECT_EQ(at(4 + 2, 4), (uint8_t)(columns[2][(3u * 3u << 28) >> 30] + 1));
    EXPECT_EQ(at(4 + 0, 4), (uint8_t)(columns[0][(3u << 28) >> 30] + 1));
}

TEST_F(Loops, ColumnPairCountsItsRowsFromTheEndPointer)
{
    uint8_t a[2] = {1, 2}, b[2] = {3, 255};
    setupColumnPair(31, shade, shade);
    drawLoop.spanStepX = 1 << 31;         // second column's step
    drawLoop.pairEnd = dest + 2 * 16 + 1; // the byte after row 2 of the first column
    // The end pointer is one byte past the first column's third pixel, so rows 0 to 2 are drawn.
    // With one texel per step, row 1 reads the second texel of both columns.
    drawColumnPairTranslucent(0, 1 << 31, a, b, 0, dest);
    EXPECT_EQ(at(0, 0), blend[0xEE * 256 + 2]);
    EXPECT_EQ(at(1, 0), blend[0xEE * 256 + 4]);
    EXPECT_EQ(at(0, 1), blend[0xEE * 256 + 3]);
    EXPECT_EQ(at(1, 1), 0xEE) << "transparent texel of the second column";
    EXPECT_EQ(at(0, 2), blend[0xEE * 256 + 2]);
    EXPECT_EQ(at(0, 3), 0xEE) << "three rows";
    // The final positions replace the contents of spanStepX and spanStepY, so the second column's
    // step must be set again before another call. Three steps of 1 << 31 wrap to 0x80000000.
    EXPECT_EQ((uint32_t)drawLoop.spanStepX, 3u << 31) << "first final v";
    EXPECT_EQ((uint32_t)drawLoop.spanStepY, 3u << 31) << "second final v";
}

TEST_F(Loops, BlockColumnFillsRunsAndWalksStepTheirTexture)
{
    uint8_t column[4] = {20, 21, 22, 23};
    setupColumnBlock(16, shade);
    drawColumnBlock(0, 0, 2, 1 << 16, column, dest);
    EXPECT_EQ(at(0, 0), 0xEE) << "a run width of 0 draws nothing";
    // The start is texel 1 and the step is two texels, so the rows read 21 and 23, shaded to 22
    // and 24. The run of 3 fills x = 2 to 4.
    drawColumnBlock(3, 1 << 16, 2, 2 << 16, column, dest + 2);
    for (int x = 2; x < 5; x++)
    {
        EXPECT_EQ(at(x, 0), 22);
        EXPECT_EQ(at(x, 1), 24);
    }
    EXPECT_EQ(at(5, 0), 0xEE);

    uint8_t texture[3 * 2] = {1, 2, 3, 4, 5, 6}; // 3 columns of 2
    setupWalk(shade, 1 << 16, 0, 2);
    drawWalk(0, 1 << 16, 1, texture, dest + 16 * 8);
    EXPECT_EQ(at(0, 8), 0xEE) << "a count of 1 draws nothing";
    // The walk starts in column 0, row 1 and moves one column per pixel. With columns 2 texels
    // high it reads indexes 1 and 3, texels 2 and 4, and writes them one below the other.
    drawWalk(0, 1 << 16, 3, texture, dest + 16 * 8);
    EXPECT_EQ(at(0, 8), 3);
    EXPECT_EQ(at(0, 9), 5);
    EXPECT_EQ(at(0, 10), 0xEE) << "count - 1 pixels";
    EXPECT_EQ(drawLoop.texture, texture);
}

TEST_F(Loops, SlopedRunReadsReciprocalsAndWalksTheShadeRowsBackwards)
{
    // The run looks up reciprocals, so the engine's tables have to be built before it is drawn.
    engineBuildTables();
    uint8_t texture[4] = {1, 2, 3, 4};
    uint8_t rowA[256], rowB[256];
    for (int c = 0; c < 256; c++)
    {
        rowA[c] = (uint8_t)(c + 50);
        rowB[c] = (uint8_t)(c + 100);
    }
    const uint8_t *rows[2] = {rowA, rowB};
    setupSpanTexture(1, 1, texture);
    drawLoop.slopeAccumulator = 64 * 5;
    drawLoop.spanStepX = 8 * 64;
    drawLoop.slopeStepX = 0;
    drawLoop.slopeStepY = 0;
    drawLoop.slopeDestStep = 1;
    // The pointer passed is the last shade row, and each pixel takes the row before. A run of two
    // therefore needs one valid entry below &rows[1]. Both pixels read texel value 3, so the
    // results, 103 and 53, differ in shade row alone.
    drawSlopeRun(dest, 0, &rows[1], 2, (int32_t)0x80000000, 0);
    EXPECT_EQ(at(0, 0), 3 + 100) << "texel (1, 0) through the last shade row";
    EXPECT_EQ(at(1, 0), 3 + 50) << "then the row before it";
}

TEST(SurfaceSetup, AlphaTurnsIntoATableNumberOrNothing)
{
    alphaTableCount = 3;
    struct Case
    {
        float alpha;
        int32_t result, flags, blend;
    } cases[] = {
        {0.0f, 0, 0x100, -1},             // nothing stored: drawn normally
        {1.0f, 0x200, 0x100, -1},         // reversed bit: nothing visible
        {0.25f, 0, 0x100 | 1, 2},         // c = 7, f = 2
        {0.75f, 0, 0x100 | 1 | 0x200, 2}, // f = 5: 7 - 5 reversed
    };
    for (const Case &c : cases)
    {
        // The call edits both values through pointers, so they are reset for each case. A blend
        // number still at -1 shows that none was stored.
        int32_t flags = 0x100, blendNumber = -1;
        int32_t r = renderAlphaToBlend(&flags, &blendNumber, 1, c.alpha, 0x200);
        EXPECT_EQ(r, c.result) << "alpha " << c.alpha;
        EXPECT_EQ(flags, c.flags) << "alpha " << c.alpha;
        EXPECT_EQ(blendNumber, c.blend) << "alpha " << c.alpha;
    }
    // The count is global, so it is put back to 0 for the tests that run later.
    alphaTableCount = 0;
}

TEST(SurfaceSetup, WallColumnsRoundTheTileHeightUpToAPowerOfTwo)
{
    // Static storage keeps the tile's pixels valid after the test returns.
    static uint8_t pixels[32 * 48];
    setTestTile(40, 32, 48, pixels);
    surfaceDraw.tile = 40;
    surfaceDraw.orientation = 0;
    surfaceDraw.yPanning = 0;
    Wall wall = {};
    wall.ytexscale = 8;
    renderSetupWallColumns(&wall, 0, 0, 0);
    // 48 rows round up to 64 = 2^6, and a shift of 32 - 6 = 26 leaves the top six bits of the
    // position as the row.
    EXPECT_EQ(surfaceDraw.shift, 26) << "height 48: n = 5 + 1";
    EXPECT_EQ(surfaceDraw.yScale, 8 << 7);

    setTestTile(41, 0, 0, nullptr);
    surfaceDraw.tile = 41;
    renderSetupWallColumns(&wall, 0, 0, 0);
    EXPECT_EQ(surfaceDraw.shift, -1) << "a tile without height";
}

TEST(SurfaceSetup, WallTextureOutsideTheTileRangeIsTileZero)
{
    // The fallback needs a shade table for palette 0, so a zeroed one of 33 rows is made if none
    // exists yet.
    if (!shadeTables[0])
        shadeTables[0] = (ShadeTable *)calloc(33, 256);
    Wall wall = {};
    wall.shade = -3;
    wall.palnum = 77; // no such shade table
    wall.xpan = 5;
    for (int32_t tile : {30720, -1})
    {
        // A different tile is put in first, so the 0 checked below must have been written by the
        // call. The two inputs lie beyond either end of the tile range.
        surfaceDraw.tile = 99;
        renderSetupWallTexture(&wall, tile);
        EXPECT_EQ(surfaceDraw.tile, 0) << "tile " << tile;
        EXPECT_EQ(surfaceDraw.pal, 0) << "a missing shade table falls back to palette 0";
        EXPECT_EQ(surfaceDraw.shade, -3);
        EXPECT_EQ(surfaceDraw.xPanning, 5);
    }
}

} // namespace
