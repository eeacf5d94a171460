// A recording GL stand-in for the scene pass: the state calls it makes, by name and arguments, without a context.
#pragma once

#include "glfuncs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace glrecorder
{

// Replaces GL entry points with functions that turn each call into a line of text, so a test can
// check which state calls were made and in what order. install() puts them into the gl table; they
// append to one shared list and pass nothing on to a real GL. Tests read it through calls() or
// named().
inline std::vector<std::string> &calls()
{
    static std::vector<std::string> c;
    return c;
}

// Values print with %g, exact for whole numbers up to six digits: GL_LEQUAL gives 515. Formats may
// use fewer than four, as printf ignores surplus arguments.
inline void add(const char *format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char line[160];
    snprintf(line, sizeof line, format, a, b, c, d);
    calls().push_back(line);
}

inline void APIENTRY clearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    add("ClearColor %g %g %g %g", r, g, b, a);
}
inline void APIENTRY clear(GLbitfield m)
{
    calls().push_back("Clear " + std::to_string(m));
}
inline void APIENTRY viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    add("Viewport %g %g %g %g", x, y, w, h);
}
inline void APIENTRY matrixMode(GLenum m)
{
    add("MatrixMode %g", m);
}
inline void APIENTRY loadIdentity(void)
{
    add("LoadIdentity");
}
inline std::vector<float> &lastMatrix()
{
    static std::vector<float> m;
    return m;
}
inline void APIENTRY loadMatrixf(const GLfloat *m)
{
    // Copied, as the caller's array may be gone when a test looks.
    lastMatrix().assign(m, m + 16);
    add("LoadMatrixf");
}
inline void APIENTRY enable(GLenum e)
{
    add("Enable %g", e);
}
inline void APIENTRY disable(GLenum e)
{
    add("Disable %g", e);
}
inline void APIENTRY depthFunc(GLenum f)
{
    add("DepthFunc %g", f);
}
inline void APIENTRY polygonMode(GLenum face, GLenum mode)
{
    add("PolygonMode %g %g", face, mode);
}
inline void APIENTRY fogf(GLenum what, GLfloat v)
{
    add("Fogf %g %g", what, v);
}
inline void APIENTRY fogfv(GLenum what, const GLfloat *v)
{
    // Records the first three values only, since add() takes four numbers in all.
    add("Fogfv %g %g %g %g", what, v[0], v[1], v[2]);
}

inline void APIENTRY blendFunc(GLenum source, GLenum destination)
{
    add("BlendFunc %g %g", source, destination);
}

// Adds the recorders to the GL table (other entries stay as they are) and forgets earlier calls.
inline void install(void)
{
    calls().clear();
    gl.ClearColor = clearColor;
    gl.Clear = clear;
    gl.Viewport = viewport;
    gl.MatrixMode = matrixMode;
    gl.LoadIdentity = loadIdentity;
    gl.LoadMatrixf = loadMatrixf;
    gl.Enable = enable;
    gl.Disable = disable;
    gl.DepthFunc = depthFunc;
    gl.PolygonMode = polygonMode;
    gl.Fogf = fogf;
    gl.Fogfv = fogfv;
    gl.BlendFunc = blendFunc;
}

// The recorded calls that start with prefix.
inline std::vector<std::string> named(const std::string &prefix)
{
    std::vector<std::string> out;
    // "Clear" also finds ClearColor lines; "Clear " with the space finds the mask calls alone.
    for (const std::string &c : calls())
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

} // namespace glrecorder
