// The GL blend table: per blend mode and translucency level the alpha and the blend factors, and the blend set-up.
#include "glfuncs.h"
#include "glstate.h"

namespace
{

struct DefaultBlends
{
    DefaultBlends()
    {
        for (GlBlendEntry(&mode)[2] : glpoly_blendTable)
        {
            mode[0] = {2.0f / 3.0f, 4, 5, 0};
            mode[1] = {1.0f / 3.0f, 4, 5, 0};
        }
    }
};

const GLenum factors[10] = {GL_ZERO,      GL_ONE,
                            GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                            GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                            GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                            GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};

} // namespace

GlBlendEntry glpoly_blendTable[256][2];
static DefaultBlends defaultBlends;

void glpoly_setBlendFunc(int32_t translucent, int32_t blend, int32_t level)
{
    if (!gl.BlendFunc)
        return;
    if (!translucent)
    {
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }
    const GlBlendEntry &e = glpoly_blendTable[blend & 255][level ? 1 : 0];
    // A factor index outside the table takes the default factor of its side.
    gl.BlendFunc(e.source < 10 ? factors[e.source] : GL_SRC_ALPHA,
                 e.destination < 10 ? factors[e.destination] : GL_ONE_MINUS_SRC_ALPHA);
}
