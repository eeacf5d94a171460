// A recording GL stand-in for the model drawer, on top of the texture stand-in (glfake.h): buffers keep what was
// written into them, and the state and drawing calls are kept by name and arguments, without a context.
#pragma once

#include "glfake.h"
#include "glfuncs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace glmodelrec
{

// Stands in for GL while a model is drawn, so a test can check what the drawer asked for.
// install() points the gl table at these functions, which all work on the one State returned by
// state(). State-setting and drawing calls mostly leave a text line through add(), read back with
// named(), while matrices, buffer bytes, indices and positions are kept as data. A draw depends on
// earlier calls: bindBuffer picks the buffer that bufferData fills, vertexPointer notes where
// positions lie, and drawElements then resolves its indices against both.
struct State
{
    std::vector<std::string> calls;
    std::map<GLuint, std::vector<uint8_t>> buffers;
    // Names start at 1 because 0 means that no buffer is bound.
    GLuint nextBuffer = 1;
    GLuint arrayBuffer = 0, elementBuffer = 0;
    std::vector<float> modelView; // the last matrix loaded in GL_MODELVIEW
    std::vector<float> textureMatrix;
    GLenum matrixMode = GL_MODELVIEW;
    float colour[4] = {};
    // Running totals over several draws, until clearCalls() or install() resets them.
    int32_t drawnIndices = 0, immediateVertices = 0;
    std::vector<uint16_t> lastIndices; // of the last element draw
    std::vector<float> lastPositions;  // x, y, z of the vertices it used (up to its largest index)
    GLuint positionBuffer = 0;         // where the vertex pointer points: a buffer, else positionMemory
    const float *positionMemory = nullptr;
    std::vector<float> immediate; // x, y, z of every immediate vertex
};

inline State &state()
{
    // The gl entries are plain functions with no argument for a context, so they share this one
    // object; being inside an inline function, it is the same one in every source file.
    static State s;
    return s;
}

// Records one call line.
inline void add(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void add(const char *format, ...)
{
    // vsnprintf cuts a longer line to 159 characters plus the terminator instead of writing past
    // the array.
    char line[160];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    state().calls.push_back(line);
}

inline void APIENTRY enable(GLenum e)
{
    // Enums are logged as lower-case hex without leading zeros, so enabling GL_BLEND gives "Enable
    // 0xbe2".
    add("Enable 0x%x", e);
}
inline void APIENTRY disable(GLenum e)
{
    add("Disable 0x%x", e);
}
inline void APIENTRY depthFunc(GLenum f)
{
    add("DepthFunc 0x%x", f);
}
inline void APIENTRY frontFace(GLenum f)
{
    add("FrontFace 0x%x", f);
}
inline void APIENTRY cullFace(GLenum f)
{
    add("CullFace 0x%x", f);
}
inline void APIENTRY alphaFunc(GLenum f, GLclampf v)
{
    add("AlphaFunc 0x%x %g", f, (double)v);
}
inline void APIENTRY blendFunc(GLenum s, GLenum d)
{
    add("BlendFunc 0x%x 0x%x", s, d);
}
inline void APIENTRY color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    State &s = state();
    s.colour[0] = r, s.colour[1] = g, s.colour[2] = b, s.colour[3] = a;
    add("Color4f %.4f %.4f %.4f %.4f", (double)r, (double)g, (double)b, (double)a);
}
inline void APIENTRY matrixMode(GLenum m)
{
    state().matrixMode = m;
}
inline void APIENTRY loadMatrixf(const GLfloat *m)
{
    // Loads in other modes, such as GL_PROJECTION, are dropped. No call line is added; a test
    // reads the 16 floats from the state.
    if (state().matrixMode == GL_MODELVIEW)
        state().modelView.assign(m, m + 16);
    else if (state().matrixMode == GL_TEXTURE)
        state().textureMatrix.assign(m, m + 16);
}
inline void APIENTRY loadIdentity(void)
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Going through loadMatrixf makes the identity land in whichever matrix the current mode
    // selects.
    loadMatrixf(identity);
}
inline void APIENTRY activeTexture(GLenum unit)
{
    add("ActiveTexture %d", (int)(unit - GL_TEXTURE0));
}
inline void APIENTRY genBuffers(GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; i++)
    {
        names[i] = state().nextBuffer++;
        // Indexing the map creates an empty buffer, so writing bytes with bufferSubData before
        // bufferData has given it a size is logged as an OVERRUN.
        state().buffers[names[i]];
    }
    add("GenBuffers %d", (int)n);
}
inline void APIENTRY deleteBuffers(GLsizei n, const GLuint *names)
{
    for (GLsizei i = 0; i < n; i++)
        state().buffers.erase(names[i]);
    add("DeleteBuffers %d", (int)n);
}
// Leaves no call line. Any target but GL_ELEMENT_ARRAY_BUFFER sets the array binding.
inline void APIENTRY bindBuffer(GLenum target, GLuint name)
{
    (target == GL_ELEMENT_ARRAY_BUFFER ? state().elementBuffer : state().arrayBuffer) = name;
}
inline GLuint bound(GLenum target)
{
    return target == GL_ELEMENT_ARRAY_BUFFER ? state().elementBuffer : state().arrayBuffer;
}
inline void APIENTRY bufferData(GLenum target, GLsizeiptr size, const void *data, GLenum)
{
    std::vector<uint8_t> &b = state().buffers[bound(target)];
    // Replaces the old contents and fixes the size that bufferSubData checks against; null data
    // leaves the bytes zero.
    b.assign((size_t)size, 0);
    if (data)
        memcpy(b.data(), data, (size_t)size);
    add(target == GL_ELEMENT_ARRAY_BUFFER ? "BufferData elements %d" : "BufferData array %d", (int)size);
}
inline void APIENTRY bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void *data)
{
    std::vector<uint8_t> &b = state().buffers[bound(target)];
    // A write past the buffer's end is what the drawer must never do.
    if ((size_t)(offset + size) > b.size())
    {
        add("OVERRUN %d > %d", (int)(offset + size), (int)b.size());
        return;
    }
    memcpy(b.data() + offset, data, (size_t)size);
}
inline void APIENTRY vertexPointer(GLint, GLenum, GLsizei, const void *p)
{
    // The array binding is captured now, as GL does, so binding another buffer before the draw
    // does not move the positions. A null pointer means the start of that buffer.
    state().positionBuffer = p ? 0 : state().arrayBuffer;
    state().positionMemory = (const float *)p;
    if (p)
        add("VertexPointer memory");
    else
        add("VertexPointer buffer %u", state().arrayBuffer);
}
inline void APIENTRY texCoordPointer(GLint, GLenum, GLsizei, const void *p)
{
    if (p)
        add("TexCoordPointer memory");
    else
        add("TexCoordPointer buffer %u", state().arrayBuffer);
}
inline void APIENTRY clientActiveTexture(GLenum unit)
{
    add("ClientActiveTexture %d", (int)(unit - GL_TEXTURE0));
}
inline void APIENTRY enableClientState(GLenum) {}
inline void APIENTRY disableClientState(GLenum) {}
inline void APIENTRY drawElements(GLenum, GLsizei count, GLenum, const void *indices)
{
    State &s = state();
    // Counted before the size check, so a draw refused below still adds to the total.
    s.drawnIndices += count;
    const uint16_t *from = (const uint16_t *)indices;
    // Null indices with an element buffer bound mean offset 0 in that buffer; a non-null pointer
    // is read as client memory. Indices are taken as 16-bit, hence two bytes each below.
    if (!from && s.elementBuffer)
    {
        const std::vector<uint8_t> &b = s.buffers[s.elementBuffer];
        // Indices past the bound buffer's end are what the drawer must never hand over.
        if (b.size() < (size_t)count * 2)
        {
            add("OVERRUN indices %d > %d", (int)count, (int)(b.size() / 2));
            s.lastIndices.clear();
            return;
        }
        from = (const uint16_t *)b.data();
    }
    if (from)
        s.lastIndices.assign(from, from + count);
    else
        s.lastIndices.clear();
    // One past the largest index: indices 0, 2 and 5 give 6 vertices, so 18 floats are kept and
    // index i finds its x at i * 3.
    size_t used = 0;
    for (uint16_t i : s.lastIndices)
        used = std::max(used, (size_t)i + 1);
    const float *p = s.positionMemory;
    if (!p && s.positionBuffer)
    {
        const std::vector<uint8_t> &b = s.buffers[s.positionBuffer];
        // A vertex is three packed floats, 12 bytes, so a 100-byte buffer yields at most 8. Client
        // memory has no known size and gets no such limit.
        used = std::min(used, b.size() / 12);
        p = (const float *)b.data();
    }
    // Without a position source both ends are null, which leaves the list empty.
    s.lastPositions.assign(p, p ? p + used * 3 : p);
    add("DrawElements %d", (int)count);
}
inline void APIENTRY begin(GLenum)
{
    add("%s", "Begin");
}
inline void APIENTRY end(void)
{
    add("%s", "End");
}
inline void APIENTRY vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    state().immediateVertices++;
    state().immediate.insert(state().immediate.end(), {x, y, z});
}
inline void APIENTRY multiTexCoord2f(GLenum, GLfloat, GLfloat) {}

// The texture stand-in plus the recorders; earlier calls and buffers are forgotten.
inline void install(void)
{
    // Runs first so that the recorders assigned below replace any entry both set.
    glfake::install();
    // Buffer names restart at 1 too, so names from before an install must not be reused.
    state() = State{};
    gl.Enable = enable;
    gl.Disable = disable;
    gl.DepthFunc = depthFunc;
    gl.FrontFace = frontFace;
    gl.CullFace = cullFace;
    gl.AlphaFunc = alphaFunc;
    gl.BlendFunc = blendFunc;
    gl.Color4f = color4f;
    gl.MatrixMode = matrixMode;
    gl.LoadMatrixf = loadMatrixf;
    gl.LoadIdentity = loadIdentity;
    gl.ActiveTexture = activeTexture;
    gl.GenBuffers = genBuffers;
    gl.DeleteBuffers = deleteBuffers;
    gl.BindBuffer = bindBuffer;
    gl.BufferData = bufferData;
    gl.BufferSubData = bufferSubData;
    gl.VertexPointer = vertexPointer;
    gl.TexCoordPointer = texCoordPointer;
    gl.ClientActiveTexture = clientActiveTexture;
    gl.EnableClientState = enableClientState;
    gl.DisableClientState = disableClientState;
    gl.DrawElements = drawElements;
    gl.Begin = begin;
    gl.End = end;
    gl.Vertex3f = vertex3f;
    gl.MultiTexCoord2f = multiTexCoord2f;
}

// Forgets the recorded calls and counts; buffers and their contents stay.
inline void clearCalls(void)
{
    // Bindings, matrices, colour and the vertex pointer also stay, so a test can clear after
    // set-up and look at the next draw alone.
    State &s = state();
    s.calls.clear();
    s.drawnIndices = s.immediateVertices = 0;
    s.immediate.clear();
    s.lastIndices.clear();
    s.lastPositions.clear();
}

// The recorded calls that start with prefix.
inline std::vector<std::string> named(const std::string &prefix)
{
    std::vector<std::string> out;
    // A plain prefix match in call order: "DrawElements 3" also finds "DrawElements 36", and
    // "OVERRUN" finds both kinds of overrun.
    for (const std::string &c : state().calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

} // namespace glmodelrec
