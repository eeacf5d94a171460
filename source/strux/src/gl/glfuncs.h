// The GL entry points the OpenGL renderer calls, resolved by name through the platform layer at every GL mode
// set; an entry the driver lacks stays null and counts as a missing feature.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Keeps one list of GL functions, each as a name without its gl prefix and a pointer type, and
// turns it into a struct of function pointers. The list is a macro that takes another macro X and
// applies it to each pair, so names and types are written once however often the list is expanded.
// Renderer code calls through the shared object gl, as in gl.BlendFunc(...), after
// glpoly_loadFunctions has filled it. Since an entry may be null, callers test it first or go
// through a helper that does.
#define GLPOLY_FUNCTIONS(X)                                                                                            \
    X(Enable, decltype(&::glEnable))                                                                                   \
    X(Disable, decltype(&::glDisable))                                                                                 \
    X(ShadeModel, decltype(&::glShadeModel))                                                                           \
    X(ClearColor, decltype(&::glClearColor))                                                                           \
    X(Clear, decltype(&::glClear))                                                                                     \
    X(Hint, decltype(&::glHint))                                                                                       \
    X(GetString, decltype(&::glGetString))                                                                             \
    X(GetIntegerv, decltype(&::glGetIntegerv))                                                                         \
    X(GetFloatv, decltype(&::glGetFloatv))                                                                             \
    X(GetError, decltype(&::glGetError))                                                                               \
    X(Fogi, decltype(&::glFogi))                                                                                       \
    X(PolygonMode, decltype(&::glPolygonMode))                                                                         \
    X(LoadMatrixf, decltype(&::glLoadMatrixf))                                                                         \
    X(DepthFunc, decltype(&::glDepthFunc))                                                                             \
    X(Fogf, decltype(&::glFogf))                                                                                       \
    X(Fogfv, decltype(&::glFogfv))                                                                                     \
    X(IsEnabled, decltype(&::glIsEnabled))                                                                             \
    X(AlphaFunc, decltype(&::glAlphaFunc))                                                                             \
    X(BlendFunc, decltype(&::glBlendFunc))                                                                             \
    X(PixelStorei, decltype(&::glPixelStorei))                                                                         \
    X(GenTextures, decltype(&::glGenTextures))                                                                         \
    X(DeleteTextures, decltype(&::glDeleteTextures))                                                                   \
    X(BindTexture, decltype(&::glBindTexture))                                                                         \
    X(TexImage2D, decltype(&::glTexImage2D))                                                                           \
    X(TexSubImage2D, decltype(&::glTexSubImage2D))                                                                     \
    X(TexParameteri, decltype(&::glTexParameteri))                                                                     \
    X(TexParameterf, decltype(&::glTexParameterf))                                                                     \
    X(GetTexLevelParameteriv, decltype(&::glGetTexLevelParameteriv))                                                   \
    X(EnableClientState, decltype(&::glEnableClientState))                                                             \
    X(VertexPointer, decltype(&::glVertexPointer))                                                                     \
    X(TexCoordPointer, decltype(&::glTexCoordPointer))                                                                 \
    X(DrawArrays, decltype(&::glDrawArrays))                                                                           \
    X(Color4f, decltype(&::glColor4f))                                                                                 \
    X(MatrixMode, decltype(&::glMatrixMode))                                                                           \
    X(LoadIdentity, decltype(&::glLoadIdentity))                                                                       \
    X(Ortho, decltype(&::glOrtho))                                                                                     \
    X(Viewport, decltype(&::glViewport))                                                                               \
    X(ReadBuffer, decltype(&::glReadBuffer))                                                                           \
    X(ReadPixels, decltype(&::glReadPixels))                                                                           \
    X(Finish, decltype(&::glFinish))                                                                                   \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                           \
    X(ClientActiveTexture, decltype(&::glClientActiveTexture))                                                         \
    X(CompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                                                             \
    X(GetCompressedTexImage, PFNGLGETCOMPRESSEDTEXIMAGEPROC)                                                           \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                                                                                 \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                                                                                 \
    X(BufferData, PFNGLBUFFERDATAPROC)                                                                                 \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC)                                                                           \
    X(BufferStorage, PFNGLBUFFERSTORAGEPROC)                                                                           \
    X(MapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                                         \
    X(FenceSync, PFNGLFENCESYNCPROC)                                                                                   \
    X(DeleteSync, PFNGLDELETESYNCPROC)                                                                                 \
    X(ClientWaitSync, PFNGLCLIENTWAITSYNCPROC)                                                                         \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                               \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                                       \
    X(CreateShader, PFNGLCREATESHADERPROC)                                                                             \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                                                                             \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                                                                           \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                                                                               \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                                     \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                                                                           \
    X(AttachShader, PFNGLATTACHSHADERPROC)                                                                             \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                                 \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                                                                               \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                             \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                                   \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                                                                                 \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                                 \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                                                                                   \
    X(Uniform1f, PFNGLUNIFORM1FPROC)                                                                                   \
    X(Uniform2f, PFNGLUNIFORM2FPROC)                                                                                   \
    X(Uniform4f, PFNGLUNIFORM4FPROC)                                                                                   \
    X(GetUniformfv, PFNGLGETUNIFORMFVPROC)                                                                             \
    X(CullFace, decltype(&::glCullFace))                                                                               \
    X(FrontFace, decltype(&::glFrontFace))                                                                             \
    X(DisableClientState, decltype(&::glDisableClientState))                                                           \
    X(DrawElements, decltype(&::glDrawElements))                                                                       \
    X(Begin, decltype(&::glBegin))                                                                                     \
    X(End, decltype(&::glEnd))                                                                                         \
    X(Vertex3f, decltype(&::glVertex3f))                                                                               \
    X(MultiTexCoord2f, decltype(&::glMultiTexCoord2f))                                                                 \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                           \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                                     \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                           \
    X(DetachShader, PFNGLDETACHSHADERPROC)                                                                             \
    X(DeleteShader, PFNGLDELETESHADERPROC)                                                                             \
    X(Scissor, decltype(&::glScissor))                                                                                 \
    X(Color4ub, decltype(&::glColor4ub))                                                                               \
    X(Color3f, decltype(&::glColor3f))                                                                                 \
    X(Vertex2f, decltype(&::glVertex2f))                                                                               \
    X(TexCoord2f, decltype(&::glTexCoord2f))                                                                           \
    X(PushMatrix, decltype(&::glPushMatrix))                                                                           \
    X(PopMatrix, decltype(&::glPopMatrix))                                                                             \
    X(DepthMask, decltype(&::glDepthMask))

// One pointer per list entry, in list order. Being members, the names stay apart from the global
// GL functions: gl.Clear is a variable that holds an address, ::glClear the library's own
// function. Test the exact entry about to be called, because one being present does not prove
// another is; the fog code, for example, checks Fogf and Fogfv separately. Read the pointer from
// gl at the time of the call instead of keeping a copy, which would miss the refill at a mode set.
struct GlFunctions
{
// Turns a pair into a member declaration: X(Enable, decltype(&::glEnable)) becomes
// "decltype(&::glEnable) Enable;" and X(GenBuffers, PFNGLGENBUFFERSPROC) becomes
// "PFNGLGENBUFFERSPROC GenBuffers;". The semicolon belongs here because the list puts nothing
// between its entries. decltype does not evaluate its operand, so it takes only the type from the
// GL header, calling convention included, and does not itself make the program link against that
// function. The PFNGL names are ready-made pointer types from the extension header.
#define GLPOLY_DECLARE(name, type) type name;
    // The macro's name is passed without parentheses, so it is not expanded here but inside the
    // list, once per entry. To add a function, add a row to the list and its member appears here;
    // a name listed twice would fail to compile as a repeated member. Every row but the last must
    // end in a backslash, and a // comment inside the list would swallow the rows after it, since
    // the lines are joined before comments are removed. The helper macro is dropped right after
    // use, which keeps its name out of files that include this header.
    GLPOLY_FUNCTIONS(GLPOLY_DECLARE)
#undef GLPOLY_DECLARE
};
// Valid from one GL mode set to the next; refilled by glpoly_loadFunctions.
extern GlFunctions gl;

// Resolves every entry through the platform layer; the ones the driver lacks stay null.
void glpoly_loadFunctions(void);
