// The 8-bit frame shown through GL: the software renderer's palette indices uploaded every frame and looked up in
// a palette texture by a small program; and the GL renderer's full-screen tint, clears and frame read-back.
#include "glframe8.h"

#include "frame.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "palette.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Shows an 8-bit frame through GL: palette indices are written into the buffer from
// frameShaderBuffer, and frameShaderPresent uploads them and draws one quad whose program turns
// each index into a colour. frameShaderInit comes first, since the palette, present and destroy
// calls do nothing while glFrame8.pixels is null. Present binds neither program, vertex arrays nor
// texture, so it relies on the state init left behind. The tint, clear and read-back functions
// further down do not use glFrame8 and work on the current GL frame.
GlFrame8 glFrame8 = {};

// The quad's corners are already in clip space, so the position passes through without a matrix.
const char *const glpolyFrame8VertexSource = "#version 110\n"
                                             "attribute vec4 i_vertPos;\n"
                                             "attribute vec2 i_texCoord;\n"
                                             "varying vec2 v_texCoord;\n"
                                             "void main()\n"
                                             "{\n"
                                             "    gl_Position = i_vertPos;\n"
                                             "    v_texCoord = i_texCoord;\n"
                                             "}\n";

// A byte i arrives as i / 255; the scale and offset turn it into (i + 0.5) / 256, the centre of
// palette texel i. Index 3 thus reads at 3.5 / 256 and index 255 at 255.5 / 256, both inside their
// own texel. The palette is one row high and clamped, so index.g picks the same row whether it
// reads as 0 (red format) or as the index (luminance).
const char *const glpolyFrame8FragmentSource =
    "#version 110\n"
    "uniform sampler2D s_texture;\n"
    "uniform sampler2D s_palette;\n"
    "varying vec2 v_texCoord;\n"
    "const float c_paletteScale = 255.0 / 256.0;\n"
    "const float c_paletteOffset = 0.5 / 256.0;\n"
    "void main()\n"
    "{\n"
    "    vec4 index = texture2D(s_texture, v_texCoord);\n"
    "    vec4 colour = texture2D(s_palette, vec2(index.r * c_paletteScale + c_paletteOffset, index.g));\n"
    "    gl_FragColor = vec4(colour.rgb, index.a);\n"
    "}\n";

namespace
{

// Skips an entry the driver lacks. The arguments are deduced by value, so a null pointer has to be
// passed with a cast: a bare 0 would arrive as an int and not convert.
template <typename F, typename... A> void call(F f, A... a)
{
    if (f)
        f(a...);
}

// Texture row 0 (v = 0) is the top of the screen.
const float quad[20] = {-1, 1, 0, 0, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1};

// Works on the texture bound to the active unit. Filtering must be nearest, because a blend of two
// indices would name an unrelated palette colour. GL's default minifying filter also expects
// mipmaps, and only level 0 is uploaded.
void setTextureParameters(void)
{
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (glinfo.maxAnisotropy > 1)
        call(gl.TexParameterf, GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// GL_RED where the driver has it, else the luminance the sheets fall back to (red reads the same).
void redFormats(GLint *internal, GLenum *format)
{
    *internal = glSheets.redInternal ? glSheets.redInternal : GL_RED;
    *format = glSheets.redFormat ? (GLenum)glSheets.redFormat : GL_RED;
}

// Red sits in the lowest byte: 0x0080FF gives red 1.0, green about 0.5 and blue 0.
void colourOf(uint8_t index, float *rgb)
{
    const uint32_t c = paletteGetRgb(index);
    rgb[0] = (float)(c & 255) / 255.0f;
    rgb[1] = (float)((c >> 8) & 255) / 255.0f;
    rgb[2] = (float)((c >> 16) & 255) / 255.0f;
}

} // namespace

// Builds the whole set: pixel buffer, quad, index texture, palette texture and program. Sizes
// below 1 are raised to 1, so the buffer and the texture are not empty.
int frameShaderInit(int32_t width, int32_t height)
{
    GlFrame8 &f = glFrame8;
    if (f.pixels)
        frameShaderDestroy();
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    // Index rows are one byte per pixel with no padding. At GL's default alignment of 4, a row of
    // 321 pixels would be read as 324 bytes and the picture would slant.
    call(gl.PixelStorei, GL_UNPACK_ALIGNMENT, 1);
    f.width = width;
    f.height = height;
    f.pixels = (uint8_t *)memoryAllocAligned((size_t)width * (size_t)height);
    std::memset(f.pixels, 0, (size_t)width * (size_t)height);

    call(gl.GenBuffers, 1, &f.vertexBuffer);
    call(gl.BindBuffer, GL_ARRAY_BUFFER, f.vertexBuffer);
    call(gl.BufferData, GL_ARRAY_BUFFER, (GLsizeiptr)sizeof quad, quad, GL_STATIC_DRAW);
    // A vertex is five floats, 20 bytes: the position at offset 0 and the texture coordinate at
    // offset 12, after three floats.
    call(gl.VertexAttribPointer, 0u, 3, GL_FLOAT, (GLboolean)GL_FALSE, 20, (const void *)0);
    call(gl.VertexAttribPointer, 1u, 2, GL_FLOAT, (GLboolean)GL_FALSE, 20, (const void *)12);
    call(gl.EnableVertexAttribArray, 0u);
    call(gl.EnableVertexAttribArray, 1u);

    glpoly_setActiveTexture(GL_TEXTURE0);
    call(gl.GenTextures, 1, &f.indexTexture);
    call(gl.BindTexture, GL_TEXTURE_2D, f.indexTexture);
    setTextureParameters();
    GLint internal;
    GLenum format;
    redFormats(&internal, &format);
    // Only reserves the storage; the pixels come with each present.
    call(gl.TexImage2D, GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, (const void *)nullptr);

    // Needs f.pixels set, or it would return without making the palette texture. It leaves unit 0
    // active with the index texture still bound there.
    frameShaderSetPalette(paletteFaded);

    if (gl.CreateProgram)
    {
        f.program = gl.CreateProgram();
        const uint32_t vs = glpoly_compileShader(GL_VERTEX_SHADER, glpolyFrame8VertexSource);
        const uint32_t fs = glpoly_compileShader(GL_FRAGMENT_SHADER, glpolyFrame8FragmentSource);
        call(gl.AttachShader, f.program, vs);
        call(gl.AttachShader, f.program, fs);
        // Attribute locations take effect at the next link, so they are bound before it. They
        // match the vertex arrays 0 and 1 set up above.
        call(gl.BindAttribLocation, f.program, 0u, "i_vertPos");
        call(gl.BindAttribLocation, f.program, 1u, "i_texCoord");
        // A failed link prints the program's log; the program is used regardless.
        glpoly_linkProgram(f.program);
        // The linked program keeps its own executable, so the shader objects can go.
        call(gl.DetachShader, f.program, vs);
        call(gl.DetachShader, f.program, fs);
        call(gl.DeleteShader, vs);
        call(gl.DeleteShader, fs);
        // Uniform1i writes to the program in use, so this comes before the sampler units are set:
        // 0 for the indices, 1 for the palette.
        call(gl.UseProgram, f.program);
        if (gl.GetUniformLocation && gl.Uniform1i)
        {
            f.textureLocation = gl.GetUniformLocation(f.program, "s_texture");
            f.paletteLocation = gl.GetUniformLocation(f.program, "s_palette");
            gl.Uniform1i(f.textureLocation, 0);
            gl.Uniform1i(f.paletteLocation, 1);
        }
    }
    f.presents = 0;
    return 1;
}

void frameShaderSetPalette(const uint8_t *rgba)
{
    GlFrame8 &f = glFrame8;
    if (!f.pixels || !rgba)
        return;
    glpoly_setActiveTexture(GL_TEXTURE1);
    // The first call creates the 256 x 1 texture; later ones overwrite its texels in place, so the
    // texture's name and its binding on unit 1 stay the same.
    if (f.paletteTexture)
    {
        call(gl.BindTexture, GL_TEXTURE_2D, f.paletteTexture);
        call(gl.TexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, (const void *)rgba);
    }
    else
    {
        call(gl.GenTextures, 1, &f.paletteTexture);
        call(gl.BindTexture, GL_TEXTURE_2D, f.paletteTexture);
        setTextureParameters();
        call(gl.TexImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, (const void *)rgba);
    }
    // Present uploads to whatever is bound on the active unit, so unit 0 is made active again
    // after the palette work.
    glpoly_setActiveTexture(GL_TEXTURE0);
    f.paletteUploads++;
}

void frameShaderPresent(void)
{
    GlFrame8 &f = glFrame8;
    if (!f.pixels)
        return;
    glpoly_setActiveTexture(GL_TEXTURE0);
    GLint internal;
    GLenum format;
    redFormats(&internal, &format);
    // Uploads the whole buffer on every call, with no tracking of changed parts, into the texture
    // bound on unit 0.
    call(gl.TexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, f.width, f.height, format, GL_UNSIGNED_BYTE, (const void *)f.pixels);
    call(gl.DrawArrays, GL_TRIANGLE_STRIP, 0, 4);
    f.presents++;
}

// A second call finds pixels null and returns. Pointers obtained earlier from frameShaderBuffer
// dangle after this.
void frameShaderDestroy(void)
{
    GlFrame8 &f = glFrame8;
    if (!f.pixels)
        return;
    free(f.pixels);
    f.pixels = nullptr;
    call(gl.DeleteBuffers, 1, &f.vertexBuffer);
    call(gl.DisableVertexAttribArray, 0u);
    call(gl.DisableVertexAttribArray, 1u);
    const uint32_t textures[2] = {f.indexTexture, f.paletteTexture};
    call(gl.DeleteTextures, 2, textures);
    call(gl.UseProgram, 0u);
    call(gl.DeleteProgram, f.program);
    // Zeroes the names and counters as well. A paletteTexture left over would make the next init
    // update a deleted texture instead of creating one.
    f = GlFrame8{};
}

uint8_t *frameShaderBuffer(void)
{
    return glFrame8.pixels;
}

// Blends one colour over the frame. Both matrices are restored, but on return blending is on,
// depth test, alpha test and texturing are off, and the matrix mode is modelview, so later drawing
// has to set what it needs.
void glpoly_drawScreenTint(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.PushMatrix);
    call(gl.LoadIdentity);
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.PushMatrix);
    call(gl.LoadIdentity);
    call(gl.Disable, GL_DEPTH_TEST);
    call(gl.Disable, GL_ALPHA_TEST);
    call(gl.Disable, GL_TEXTURE_2D);
    glpoly_setFogUniform(0);
    call(gl.BlendFunc, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    call(gl.Enable, GL_BLEND);
    call(gl.Color4ub, r, g, b, a);
    glpoly_setColorOnlyUniform(1);
    call(gl.Begin, GL_TRIANGLES);
    // One triangle covers the whole -1..1 square. It narrows downwards, and at the bottom edge, y
    // = -1, it is still 2.5 x 1.5 / 3.5 = 1.07 wide to each side.
    call(gl.Vertex2f, -2.5f, 1.0f);
    call(gl.Vertex2f, 2.5f, 1.0f);
    call(gl.Vertex2f, 0.0f, -2.5f);
    call(gl.End);
    glpoly_setColorOnlyUniform(0);
    // Modelview is still the current stack here, so it is popped first, then projection.
    call(gl.PopMatrix);
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.PopMatrix);
    call(gl.MatrixMode, GL_MODELVIEW);
}

void glpoly_clearScreen(uint8_t colour)
{
    float c[3];
    colourOf(colour, c);
    call(gl.ClearColor, c[0], c[1], c[2], 1.0f);
    call(gl.Clear, GL_COLOR_BUFFER_BIT);
}

void glpoly_clearViewArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    // Both corners are inclusive, so equal coordinates clear one pixel and only a reversed pair is
    // empty.
    if (x2 < x1 || y2 < y1)
        return;
    float c[3];
    colourOf(colour, c);
    call(gl.Enable, GL_SCISSOR_TEST);
    // GL counts rows from the bottom. With ydim 480, rows 0 to 99 become a box that starts at 380
    // and is 100 high.
    call(gl.Scissor, x1, ydim - y2 - 1, x2 - x1 + 1, y2 - y1 + 1);
    call(gl.ClearColor, c[0], c[1], c[2], 1.0f);
    call(gl.Clear, GL_COLOR_BUFFER_BIT);
    // Scissoring left on would clip all later drawing to this box.
    call(gl.Disable, GL_SCISSOR_TEST);
}

int glpoly_readFrameRgb(uint8_t *rgb, int32_t width, int32_t height)
{
    if (!rgb || width < 1 || height < 1 || !gl.ReadPixels)
        return -1;
    // Packs rows without padding, as the row size below assumes: a width of 3 takes 9 bytes, where
    // the default alignment would write 12. The buffer must hold width x height x 3 bytes.
    call(gl.PixelStorei, GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // GL gives the bottom row first.
    const size_t row = (size_t)width * 3;
    uint8_t *t = (uint8_t *)memoryAlloc(row);
    // Swaps rows from the outside in. For height 5 it exchanges 0 with 4 and 1 with 3, and the
    // middle row stays where it is.
    for (int32_t y = 0; y < height / 2; y++)
    {
        uint8_t *a = rgb + row * (size_t)y, *b = rgb + row * (size_t)(height - 1 - y);
        std::memcpy(t, a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, t, row);
    }
    free(t);
    return 0;
}
