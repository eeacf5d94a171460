// GL 2D drawing without a context: the font image against the software font, the immediate-mode calls of text
// (caret colours, boxes, glyph rows) and lines, and the map polygon fill's paths on polygons built in code.
#include "gl2d.h"

#include "glframe8.h"

#include "baselayer.h"
#include "drawloops.h"
#include "glscene.h"
#include "gltexfixture.h"
#include "palette.h"
#include "render2d.h"
#include "renderfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

// Drives the GL 2D drawing without a context and checks the calls it makes. Recording functions
// placed in the gl table append primitives, coordinates and colours to one shared record, rec,
// which the tests read back and clear between cases. The font image is compared with glyphs that
// the software renderer draws into the fixture's frame. For polygon fills, loops are written to
// the map polygon arrays, filled, and sample points are tested against the recorded triangle fans.
// The last test follows the 8-bit frame's textures from creation to release.
struct Immediate
{
    GLenum mode;
    std::vector<float> xy, st;
};

// A single global, because GL entry points are plain functions with no argument that could carry a
// recorder. Assigning a new Recorded is what separates one case from the next.
struct Recorded
{
    std::vector<Immediate> primitives;
    std::vector<std::vector<uint8_t>> colours; // every Color4ub
    // The current texture coordinate, which stays in force until the next TexCoord2f, as in GL.
    // Empty means none was set since the record was cleared, and that is how a plain box is told
    // from a glyph.
    std::vector<float> texCoord;
    bool open = false;
} rec;

void APIENTRY begin(GLenum mode)
{
    rec.primitives.push_back({mode, {}, {}});
    rec.open = true;
}
void APIENTRY end(void)
{
    rec.open = false;
}
void APIENTRY vertex2f(GLfloat x, GLfloat y)
{
    // A vertex outside any primitive has nowhere to go, and back() on an empty vector is
    // undefined.
    if (rec.primitives.empty())
        return;
    rec.primitives.back().xy.push_back(x);
    rec.primitives.back().xy.push_back(y);
    // Adds nothing while no texture coordinate has been set, so st stays empty for untextured
    // primitives drawn first.
    rec.primitives.back().st.insert(rec.primitives.back().st.end(), rec.texCoord.begin(), rec.texCoord.end());
}
void APIENTRY texCoord2f(GLfloat s, GLfloat t)
{
    rec.texCoord = {s, t};
}
// Alpha is dropped, so colours compare as three bytes.
void APIENTRY color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte)
{
    rec.colours.push_back({r, g, b});
}
// This and the following functions only accept the call. Colours set through Color3f or Color4f
// are therefore not part of rec.colours.
void APIENTRY color3f(GLfloat, GLfloat, GLfloat) {}
void APIENTRY color4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void APIENTRY depthMask(GLboolean) {}
void APIENTRY nothing1(GLenum) {}
void APIENTRY ortho(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
// GL never hands out 0 as a texture name, so returning it plays a failed allocation.
GLuint noName = 0;
void APIENTRY genNoTexture(GLsizei, GLuint *names)
{
    *names = noName;
}

class Gl2d : public GlTextureTest
{
  protected:
    RenderWorld world;

    void SetUp() override
    {
        // The base setup runs first so that the entries assigned below are the ones in force
        // during the test.
        GlTextureTest::SetUp();
        resetViewState();
        world.setFrame(320, 200);
        // 256 colours of three bytes. The copy precedes paletteSetCurrent, so that rgbOf and the
        // drawing code look colours up in the same palette.
        memcpy(basePalettes[0], world.palette, 768);
        paletteSetCurrent(0, 0, 0);
        gl.Begin = begin;
        gl.End = end;
        gl.Vertex2f = vertex2f;
        gl.TexCoord2f = texCoord2f;
        gl.Color4ub = color4ub;
        gl.Color3f = color3f;
        gl.Color4f = color4f;
        gl.DepthMask = depthMask;
        gl.Enable = nothing1;
        gl.Disable = nothing1;
        gl.MatrixMode = nothing1;
        gl.Ortho = ortho;
        rec = Recorded{};
        // Zero means no font texture yet, so the first text of each test has to make one.
        glpoly_fontTexture = 0;
        r_useindexedcolortextures = 0;
        // Text drawing returns -1 when this marker or renderMode is 0, so both need a GL value
        // before each test.
        videoModeMarker = 200;
        renderMode = 3;
    }
    void TearDown() override
    {
        // Clears the recording functions before the base teardown, so none of them stays reachable
        // from a later test.
        gl.Begin = nullptr;
        gl.End = nullptr;
        gl.Vertex2f = nullptr;
        gl.TexCoord2f = nullptr;
        gl.Color4ub = nullptr;
        gl.Color3f = nullptr;
        gl.Color4f = nullptr;
        gl.DepthMask = nullptr;
        gl.Enable = nullptr;
        gl.Disable = nullptr;
        gl.MatrixMode = nullptr;
        gl.Ortho = nullptr;
        glpoly_fontTexture = 0;
        videoModeMarker = 0;
        GlTextureTest::TearDown();
    }
    static std::vector<uint8_t> rgbOf(int32_t index)
    {
        // Red is the lowest byte: 0x332211 becomes {0x11, 0x22, 0x33}.
        const uint32_t c = paletteGetRgb(index);
        return {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)};
    }
    // The glyph quads drawn (texture-coordinate quads).
    static size_t glyphs()
    {
        // A quad has four vertices of two floats, so 8 numbers make one glyph. Dividing the length
        // counts correctly whether each glyph has its own Begin or a whole text shares one.
        size_t n = 0;
        for (const Immediate &p : rec.primitives)
            if (p.mode == GL_QUADS && !p.st.empty())
                n += p.xy.size() / 8;
        return n;
    }
};

TEST_F(Gl2d, FontImageHoldsTheSoftwareGlyphsPixelForPixel)
{
    std::vector<uint8_t> image(256 * 128 * 4);
    glpoly_buildFontImage(image.data());
    // Mode 0 makes renderPrintText draw into world.frame, which then serves as the reference.
    renderMode = 0;
    for (const uint8_t small : {0, 1})
        for (int32_t g = 1; g < 256; g++)
        {
            SCOPED_TRACE(std::to_string(small) + " glyph " + std::to_string(g));
            memset(world.frame, 0, (size_t)world.width * world.height);
            const char text[2] = {(char)g, 0};
            renderPrintText(16, 16, 1, -1, text, small);
            const int32_t gw = small ? 4 : 8, gh = small ? 6 : 8;
            // The image holds 32 glyphs per row in cells of 8 x 8, with the small font 64 rows
            // further down. Glyph 200 has column 200 & 31 = 8 and row 200 >> 5 = 6, so its cell
            // starts at (64, 48), or at (64, 112) in the small font.
            const int32_t ox = 8 * (g & 31), oy = 8 * (g >> 5) + (small ? 64 : 0);
            // The software glyph, over a margin around the cell; the texture cell drawn at (16, 16).
            for (int32_t y = 12; y < 28; y++)
                for (int32_t x = 12; x < 28; x++)
                {
                    const bool sw = world.frame[y * world.width + x] == 1;
                    const int32_t c = x - 16, r = y - 16;
                    // Stays false outside the cell, so a software glyph that spills into the
                    // margin counts as a mismatch.
                    bool tex = false;
                    if (c >= 0 && c < gw && r >= 0 && r < gh)
                        tex = image[((oy + r) * 256 + ox + c) * 4 + 3] == 255;
                    EXPECT_EQ(sw, tex) << x << "," << y;
                    // One wrong pixel ends the test; otherwise a shifted glyph would flood the
                    // log.
                    if (sw != tex)
                        return;
                }
        }
}

TEST_F(Gl2d, CaretCodesChangeTheColourUnlessItIsZero)
{
    const struct
    {
        // A caret takes at most three digits: "^1234" selects colour 123 and draws the 4. Without
        // a digit the caret is drawn like any character. The code 300 lies beyond the palette and
        // gives colour 0. With a starting colour of 0 the code is still swallowed but changes
        // nothing. The first colour listed is the starting one, sent even for an empty text.
        const char *text;
        int16_t colour;
        size_t glyphs;
        std::vector<int32_t> colours;
    } cases[] = {
        {"A^12B", 5, 2, {5, 12}}, {"A^12B", 0, 2, {0}}, {"^x", 5, 2, {5}}, {"^1234", 5, 1, {5, 123}},
        {"^300", 7, 0, {7, 0}},   {"a^", 5, 2, {5}},    {"", 5, 0, {5}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        rec = Recorded{};
        EXPECT_EQ(glpoly_drawFontTextResult(0, 0, c.colour, -1, c.text, 0), 0);
        EXPECT_EQ(glyphs(), c.glyphs);
        // Must hold before the loop indexes both lists.
        ASSERT_EQ(rec.colours.size(), c.colours.size());
        for (size_t i = 0; i < c.colours.size(); i++)
            EXPECT_EQ(rec.colours[i], rgbOf(c.colours[i])) << i;
    }
}

TEST_F(Gl2d, BackgroundBoxesAndGlyphRows)
{
    const struct
    {
        // Negative backgrounds draw no box; 300 is beyond the palette and falls back to colour 0.
        int16_t background;
        bool box;
        int32_t boxColour;
    } cases[] = {{-1, false, 0}, {-2, false, 0}, {9, true, 9}, {300, true, 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.background);
        rec = Recorded{};
        glpoly_drawFontTextResult(10, 20, 3, c.background, "abc", 1);
        // The box comes before the glyphs, when no texture coordinate has been set yet, so an
        // empty st identifies it. This relies on rec being cleared just above.
        const bool box = !rec.primitives.empty() && rec.primitives[0].st.empty();
        EXPECT_EQ(box, c.box);
        if (box)
        {
            // Three small glyphs of 4 x 6 pixels: 10 + 3 * 4 = 22 and 20 + 6 = 26.
            const std::vector<float> expected = {10, 20, 10, 26, 22, 26, 22, 20};
            EXPECT_EQ(rec.primitives[0].xy, expected);
            EXPECT_EQ(rec.colours[0], rgbOf(c.boxColour));
        }
    }
    // A character above 127 is glyph 128..255 (rows 4..7 of the image), never a negative row.
    rec = Recorded{};
    const char high[2] = {(char)200, 0};
    glpoly_drawFontTextResult(0, 0, 3, -1, high, 0);
    ASSERT_EQ(glyphs(), 1u);
    // The image is 128 pixels high, or 16 rows of cells, and glyph 200 sits in row 6, column 8.
    EXPECT_FLOAT_EQ(rec.primitives.back().st[1], 6.0f / 16);
    EXPECT_FLOAT_EQ(rec.primitives.back().st[0], 8.0f / 32);
    // The small font's cells are in the lower half.
    rec = Recorded{};
    glpoly_drawFontTextResult(0, 0, 3, -1, high, 1);
    // Row 6 plus the 8 rows of the large font.
    EXPECT_FLOAT_EQ(rec.primitives.back().st[1], 14.0f / 16);
    // The third vertex is a cell's height below the first: 6 of 128 pixels is 0.046875.
    EXPECT_FLOAT_EQ(rec.primitives.back().st[5] - rec.primitives.back().st[1], 0.046875f);
}

TEST_F(Gl2d, FontTextLeavesSoftwareModesAndMissingNamesToTheCaller)
{
    renderMode = 0;
    // A result of -1 means nothing was drawn and the caller must print the text itself.
    EXPECT_EQ(glpoly_drawFontTextResult(0, 0, 3, -1, "x", 0), -1);
    renderMode = 3;
    videoModeMarker = 0;
    EXPECT_EQ(glpoly_drawFontTextResult(0, 0, 3, -1, "x", 0), -1);
    videoModeMarker = 200;
    gl.GenTextures = genNoTexture;
    EXPECT_EQ(glpoly_drawFontTextResult(0, 0, 3, -1, "x", 0), -1);
    // The failure leaves no name behind, so the next call tries again, as the lines below show.
    EXPECT_EQ(glpoly_fontTexture, 0u);
    // Brings back a GenTextures that yields real names. Enable and Disable are set again
    // afterwards, so that the recorder's versions stay in force.
    glfake::install();
    gl.Enable = gl.Disable = nothing1;
    EXPECT_EQ(glpoly_drawFontTextResult(0, 0, 3, -1, "x", 0), 0);
    EXPECT_NE(glpoly_fontTexture, 0u);
    // The texture reset deletes it; the next text makes it again.
    glpoly_freeFontTexture();
    EXPECT_EQ(glpoly_fontTexture, 0u);
    EXPECT_EQ(glpoly_drawFontTextResult(0, 0, 3, -1, "x", 0), 0);
    EXPECT_NE(glpoly_fontTexture, 0u);
}

TEST_F(Gl2d, LinesGoInPixelsInTheirColour)
{
    // Coordinates are in 1/4096 pixel: 4096 * 5 / 2 = 10240 stands for 2.5 pixels.
    glpoly_drawLine2D(4096 * 3, 4096 * 5 / 2, 4096 * 100, 4096 * 7, 10, 20, 30);
    ASSERT_EQ(rec.primitives.size(), 1u);
    EXPECT_EQ(rec.primitives[0].mode, (GLenum)GL_LINES);
    const std::vector<float> expected = {3, 2.5f, 100, 7};
    EXPECT_EQ(rec.primitives[0].xy, expected);
    EXPECT_EQ(rec.colours[0], (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(glScenePass.rect[1], -1);
}

// ---- the map polygon fill ----

struct Loop
{
    std::vector<std::pair<float, float>> points;
};

// Puts the loops into the map polygon arrays (1/4096 pixels, each loop closing on its first point).
int32_t setPolygon(const std::vector<Loop> &loops)
{
    // Counts points across all loops and is returned as the fill's point count. Indexes run on
    // from loop to loop: with two loops of four points, point 3 links back to 0 and point 7 back
    // to 4.
    int32_t n = 0;
    for (const Loop &l : loops)
    {
        const int32_t first = n;
        for (size_t i = 0; i < l.points.size(); i++, n++)
        {
            mapPolygon.x[n] = (int32_t)(l.points[i].first * 4096);
            mapPolygon.y[n] = (int32_t)(l.points[i].second * 4096);
            mapPolygon.next[n] = i + 1 < l.points.size() ? n + 1 : first;
        }
    }
    return n;
}

// Whether the point lies in a drawn fan (convex, either winding).
bool covered(double x, double y)
{
    for (const Immediate &p : rec.primitives)
    {
        if (p.mode != GL_TRIANGLE_FAN)
            continue;
        const size_t n = p.xy.size() / 2;
        // A fan's triangles all share its first point; each pair of neighbouring later points
        // completes one.
        for (size_t k = 1; k + 1 < n; k++)
        {
            const double ax = p.xy[0], ay = p.xy[1], bx = p.xy[k * 2], by = p.xy[k * 2 + 1];
            const double cx = p.xy[k * 2 + 2], cy = p.xy[k * 2 + 3];
            // Each cross product tells on which side of an edge the point lies. Three matching
            // signs mean inside, for either winding, and a zero puts the point on an edge, which
            // counts as covered.
            const double d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            const double d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx);
            const double d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx);
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
                return true;
        }
    }
    return false;
}

TEST_F(Gl2d, PolygonFillTakesTheFanOrTheSweep)
{
    surfaceDraw.tile = TILE_FLOOR;
    surfaceDraw.pal = 0;
    surfaceDraw.shade = 0;
    surfaceDraw.orientation = 0;
    const struct
    {
        const char *name;
        std::vector<Loop> loops;
        // Path 1 is the single fan for a convex outline, 2 the sweep for a concave one or one with
        // a hole, and 0 means nothing was left to draw. The removed value is a lower bound on the
        // points dropped.
        int32_t path, removed;
        std::vector<std::pair<double, double>> inside, outside;
    } cases[] = {
        {"triangle", {{{{10, 10}, {50, 10}, {30, 40}}}}, 1, 0, {{30, 20}}, {{5, 5}, {45, 35}}},
        {"square with a collinear point",
         {{{{10, 10}, {30, 10}, {50, 10}, {50, 50}, {10, 50}}}},
         1,
         1,
         {{30, 30}},
         {{60, 30}}},
        {"L shape",
         {{{{10, 10}, {30, 10}, {30, 30}, {50, 30}, {50, 50}, {10, 50}}}},
         2,
         0,
         {{20, 20}, {40, 40}},
         {{40, 20}}},
        {"square with a hole",
         {{{{10, 10}, {90, 10}, {90, 90}, {10, 90}}}, {{{40, 40}, {40, 60}, {60, 60}, {60, 40}}}},
         2,
         0,
         {{20, 20}, {80, 50}, {50, 80}},
         {{50, 50}, {45, 55}}},
        {"all collinear", {{{{10, 10}, {20, 20}, {30, 30}}}}, 0, 1, {}, {{20, 20}}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        rec = Recorded{};
        // The arrays have to be loaded for each case, because the fill overwrites them with
        // floats.
        const int32_t n = setPolygon(c.loops);
        glpoly_fillTexturedPolygon(n);
        EXPECT_EQ(glpoly_lastFill.path, c.path);
        EXPECT_GE(glpoly_lastFill.removed, c.removed);
        for (const auto &p : c.inside)
            EXPECT_TRUE(covered(p.first, p.second)) << p.first << "," << p.second;
        for (const auto &p : c.outside)
            EXPECT_FALSE(covered(p.first, p.second)) << p.first << "," << p.second;
        // The caller's arrays now hold float pixels.
        float x0;
        // The integer array now holds float bits; memcpy reads them without breaking the aliasing
        // rules.
        memcpy(&x0, &mapPolygon.x[0], sizeof x0);
        EXPECT_FLOAT_EQ(x0, c.loops[0].points[0].first);
    }
}

TEST_F(Gl2d, PolygonFillScalesTheCallersRowSteps)
{
    // In 16.16 fixed point 3 << 15 is 98304, or 1.5, so the row steps become 1000 * 1.5 = 1500 and
    // -2000 * 1.5 = -3000.
    viewWindow.xyAspect = 3 << 15; // 1.5
    polygonFill.rowStepU = 1000;
    polygonFill.rowStepV = -2000;
    drawLoop.spanStepX = 1 << 30;
    drawLoop.spanStepY = 0;
    polygonFill.originU = polygonFill.originV = 0;
    const int32_t n = setPolygon({{{{10, 10}, {50, 10}, {30, 40}}}});
    glpoly_fillTexturedPolygon(n);
    EXPECT_EQ(polygonFill.rowStepU, 1500);
    EXPECT_EQ(polygonFill.rowStepV, -3000);
    // Span steps are fractions of 2^32: 2^30 / 2^32 = 0.25 per pixel.
    EXPECT_DOUBLE_EQ(glpoly_lastFill.map[0], 0.25);
    // The zero origin belongs to the centre of the 320 x 200 frame. The constant term steps back
    // from there to the corner, 160 columns and 100 rows, which comes to just under -40.
    EXPECT_NEAR(glpoly_lastFill.map[4], -0.25 * 320 / 2 - 1500 / 4294967296.0 * 200 / 2, 1e-12);
}

} // namespace

namespace
{

// The 8-bit frame's resources on the GL stand-in: one set however often it is made, none after it is freed.
TEST_F(Gl2d, EightBitFrameKeepsOneSetOfResources)
{
    uint8_t palette[1024] = {};
    // A palette or a present ahead of frameShaderInit must neither upload nor fail.
    frameShaderSetPalette(palette);
    frameShaderPresent();
    EXPECT_EQ(glFrame8.paletteUploads, 0) << "nothing before the frame exists";
    EXPECT_EQ(frameShaderBuffer(), nullptr);
    // Counting from here keeps textures that already exist out of the result.
    const size_t before = glfake::state().textures.size();
    // 322 is not a multiple of 4, so the checks below also show that the width is used without
    // rounding.
    ASSERT_EQ(frameShaderInit(322, 200), 1);
    ASSERT_EQ(frameShaderInit(322, 200), 1);
    EXPECT_EQ(glfake::state().textures.size(), before + 2) << "the index and palette textures, once";
    ASSERT_NE(frameShaderBuffer(), nullptr);
    EXPECT_EQ(glFrame8.width, 322);
    const glfake::Texture &index = glfake::state().textures[glFrame8.indexTexture];
    EXPECT_EQ(index.levels.at(0).width, 322);
    // The texels are palette indexes; blending two neighbours would name an unrelated colour.
    EXPECT_EQ(index.params.at(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(index.params.at(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    frameShaderSetPalette(nullptr);
    // Read after the null palette, so only the upload of a real palette is counted.
    const int32_t uploads = glFrame8.paletteUploads;
    frameShaderSetPalette(palette);
    EXPECT_EQ(glFrame8.paletteUploads, uploads + 1);
    frameShaderDestroy();
    EXPECT_EQ(glfake::state().textures.size(), before);
    EXPECT_EQ(frameShaderBuffer(), nullptr);
    // Nothing is left to free by now; the repeated call only has to return.
    frameShaderDestroy();
}

} // namespace
