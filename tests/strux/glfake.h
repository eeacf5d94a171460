// A GL stand-in without a context for the OpenGL renderer's texture tests and fuzz targets: textures live in
// memory, a compressed internal format turns each level into DXT5-sized blocks made from its texels, and every
// query answers from what was uploaded.
#pragma once

#include "glfuncs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace glfake
{

// Stores uploaded textures in one process-wide State and answers GL queries from it. After
// install() has filled the gl table, a caller generates names, binds one, and uploads. The uploads
// write a Level of whichever texture is bound, found through current(), and the level queries read
// the same Level back. Texture targets are ignored, so there is a single binding point. Binding
// therefore has to come before any upload, parameter or query, because current() creates an empty
// texture for a name that has none.
struct Level
{
    // A width of 0 marks a level that has not been sized yet; texSubImage2D tests for it.
    GLint internal = 0, width = 0, height = 0;
    bool compressed = false;
    std::vector<uint8_t> bytes; // texels (4 a texel) or the compressed image
};

struct Texture
{
    std::map<GLint, Level> levels;
    std::map<GLenum, float> params;
};

struct State
{
    // Counting starts at 1 because GL reserves name 0 for the default texture.
    GLuint nextName = 1;
    GLuint bound = 0;
    std::map<GLuint, Texture> textures;
    std::vector<GLenum> errors; // handed out by GetError, first first
    GLint maxTextureSize = 4096;
    // Recorded by texImage2D in place of the generic GL_COMPRESSED_RGBA, and so also decides the
    // block size of the made-up image.
    GLint compressedFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    // texImageCalls counts plain and compressed-on-upload calls alike; compressedUploads counts
    // ready-made blocks only.
    int32_t compressedUploads = 0, texImageCalls = 0, subImageCalls = 0;
};

inline State &state()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header shares it.
    static State s;
    return s;
}

inline int64_t dxtBytes(GLint format, GLint w, GLint h)
{
    const int64_t block =
        format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
    // Partial blocks round up: 5 x 4 texels in DXT5 are 2 x 1 blocks, 32 bytes. Widening to 64
    // bits comes before the additions and products so that large sizes do not overflow GLint.
    return ((int64_t)w + 3) / 4 * (((int64_t)h + 3) / 4) * block;
}

inline Texture &current()
{
    return state().textures[state().bound];
}

inline void APIENTRY genTextures(GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; i++)
    {
        names[i] = state().nextName++;
        // The bare lookup is what creates the empty record.
        state().textures[names[i]];
    }
}
inline void APIENTRY deleteTextures(GLsizei n, const GLuint *names)
{
    // Names without a record are skipped by erase. The binding stays, so using a deleted name that
    // is still bound makes a new, empty texture under it.
    for (GLsizei i = 0; i < n; i++)
        state().textures.erase(names[i]);
}
inline void APIENTRY bindTexture(GLenum, GLuint name)
{
    state().bound = name;
}
// Bytes a texel of the caller's picture takes: reads stay inside the picture it handed over.
inline size_t bytesPerTexel(GLenum format)
{
    switch (format)
    {
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
    case GL_BGR:
        return 3;
    default:
        return 4;
    }
}
inline void APIENTRY texImage2D(GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format, GLenum,
                                const void *pixels)
{
    // Size of the caller's data, which can be smaller than what is stored: a 2 x 2 GL_RGB picture
    // has 12 bytes, while the plain level below holds 16.
    const size_t pictureBytes = (size_t)w * h * bytesPerTexel(format);
    state().texImageCalls++;
    Level &l = current().levels[level];
    l.width = w;
    l.height = h;
    if (internal == GL_COMPRESSED_RGBA)
    {
        // Stand-in blocks: each byte a function of the texels, so that different pictures give different bytes.
        l.internal = state().compressedFormat;
        l.compressed = true;
        l.bytes.assign((size_t)dxtBytes(l.internal, w, h), 0);
        const uint8_t *p = (const uint8_t *)pixels;
        // For a 4 x 4 RGBA picture in a 16-byte block, byte 10 is 1310 + p[70 % 64 = 6], cut to 8
        // bits: 30 + p[6].
        for (size_t i = 0; i < l.bytes.size(); i++)
            l.bytes[i] = (uint8_t)(i * 131 + (p && pictureBytes ? p[(i * 7) % pictureBytes] : 0));
        return;
    }
    l.internal = internal;
    l.compressed = false;
    // Zeroing first gives defined contents when pixels is null or the picture has fewer than four
    // bytes a texel.
    l.bytes.assign((size_t)w * h * 4, 0);
    if (pixels)
        memcpy(l.bytes.data(), pixels, std::min(pictureBytes, l.bytes.size()));
}
// Only counts the call and sizes a level that has no width; the offsets and pixels are not used,
// so the stored bytes remain those of the last full upload.
inline void APIENTRY texSubImage2D(GLenum, GLint level, GLint, GLint, GLsizei w, GLsizei h, GLenum, GLenum,
                                   const void *)
{
    state().subImageCalls++;
    Level &l = current().levels[level];
    if (l.width == 0)
    {
        l.width = w;
        l.height = h;
    }
}
inline void APIENTRY compressedTexImage2D(GLenum, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint,
                                          GLsizei size, const void *data)
{
    state().compressedUploads++;
    Level &l = current().levels[level];
    l.internal = (GLint)internal;
    l.width = w;
    l.height = h;
    l.compressed = true;
    l.bytes.assign((const uint8_t *)data, (const uint8_t *)data + size);
}
inline void APIENTRY getCompressedTexImage(GLenum, GLint level, void *out)
{
    // out must have room for the whole stored image, the size reported for
    // GL_TEXTURE_COMPRESSED_IMAGE_SIZE.
    const Level &l = current().levels[level];
    memcpy(out, l.bytes.data(), l.bytes.size());
}
inline void APIENTRY getTexLevelParameteriv(GLenum, GLint level, GLenum what, GLint *value)
{
    Texture &t = current();
    // find, unlike the [] of the uploads, does not create the level, so asking about an absent one
    // leaves it absent and yields 0, even for the depth.
    auto it = t.levels.find(level);
    if (it == t.levels.end())
    {
        *value = 0;
        return;
    }
    const Level &l = it->second;
    switch (what)
    {
    case GL_TEXTURE_COMPRESSED:
        *value = l.compressed ? GL_TRUE : GL_FALSE;
        break;
    case GL_TEXTURE_INTERNAL_FORMAT:
        *value = l.internal;
        break;
    case GL_TEXTURE_WIDTH:
        *value = l.width;
        break;
    case GL_TEXTURE_HEIGHT:
        *value = l.height;
        break;
    case GL_TEXTURE_DEPTH:
        *value = 1;
        break;
    case GL_TEXTURE_COMPRESSED_IMAGE_SIZE:
        *value = (GLint)l.bytes.size();
        break;
    default:
        *value = 0;
    }
}
inline void APIENTRY texParameteri(GLenum, GLenum what, GLint v)
{
    current().params[what] = (float)v;
}
inline void APIENTRY texParameterf(GLenum, GLenum what, GLfloat v)
{
    current().params[what] = v;
}
// Each call removes one queued error, so a loop that reads until GL_NO_ERROR ends.
inline GLenum APIENTRY getError(void)
{
    if (state().errors.empty())
        return GL_NO_ERROR;
    const GLenum e = state().errors.front();
    state().errors.erase(state().errors.begin());
    return e;
}
inline void APIENTRY getIntegerv(GLenum what, GLint *v)
{
    *v = what == GL_MAX_TEXTURE_SIZE ? state().maxTextureSize : 0;
}

// Puts the stand-in into the renderer's GL table (every other entry null) and forgets every texture.
inline void install(void)
{
    // This also restores the default size limit and compressed format, so a test that changes
    // either must do it after install().
    state() = State{};
    gl = GlFunctions{};
    gl.GenTextures = genTextures;
    gl.DeleteTextures = deleteTextures;
    gl.BindTexture = bindTexture;
    gl.TexImage2D = texImage2D;
    gl.TexSubImage2D = texSubImage2D;
    gl.CompressedTexImage2D = compressedTexImage2D;
    gl.GetCompressedTexImage = getCompressedTexImage;
    gl.GetTexLevelParameteriv = getTexLevelParameteriv;
    gl.TexParameteri = texParameteri;
    gl.TexParameterf = texParameterf;
    gl.GetError = getError;
    gl.GetIntegerv = getIntegerv;
}

} // namespace glfake
