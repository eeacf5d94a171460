// The GL scene pass: per-pass GL state and view values, the view-window outline as the first span list, the sector
// scan and the nearest-first drawing of bunches.
#include "glscene.h"

#include "baselayer.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glsetup.h"
#include "glspans.h"
#include "glstate.h"
#include "glwalls.h"
#include "mirror.h"
#include "palette.h"
#include "stackdraw.h"
#include "stacksector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Runs one GL scene pass from view to finished bunches. glpoly_renderRooms derives glView from the
// engine's view, brings viewport and projection up to date, clips the window outline into the
// first span list, empties and refills the scan tables, then repeatedly picks a bunch that no
// compared bunch lies in front of, draws it and removes it. glView must be filled before the
// viewport and outline steps, which read its pitch and roll. glScenePass outlives the pass so that
// unchanged GL state is not sent again.
GlViewState glView = {};
GlScenePassState glScenePass;
uint8_t glpoly_preparingMirror = 0;
void (*glpoly_drawBunch)(int32_t bunch) = nullptr;

void glpoly_resetScenePass(void)
{
    // The default rectangle of -1 and ratio of 0 cannot match a normal window, since the ratio in
    // use is at least 1, so applyViewport takes its full path next time.
    glScenePass = GlScenePassState{};
}

void glpoly_fillViewState(void)
{
    const ViewWindow &vw = viewWindow;
    const RenderView &v = renderView;
    GlViewState &g = glView;
    const float range = (float)vw.projectionRange;
    g.yxScale = (float)vw.widthScale / 131072.0f;
    g.xyAspect = range * (float)vw.xyAspect * 2.910383e-10f;
    g.xRange = range * (float)vw.width / 33554432.0f;
    g.cosAngle = (float)v.cosAngle / 262144.0f;
    g.sinAngle = (float)v.sinAngle / 262144.0f;
    g.cosAngleRange = g.cosAngle * range / 65536.0f;
    g.sinAngleRange = g.sinAngle * range / 65536.0f;
    g.halfWidth = (float)(vw.width >> 1);
    // A zero-width window yields 0 here instead of a division by zero.
    g.invHalfWidth1024 = g.halfWidth > 0 ? 1.0f / (g.halfWidth * 1024.0f) : 0.0f;
    g.mirrorXScale = glpoly_preparingMirror ? -g.invHalfWidth1024 : g.invHalfWidth1024;
    g.fogVisibility = (float)engineVisibility * 7.68e-5f;
    g.horizon = (float)v.horizonFixed / 65536.0f;

    // Pitch comes from how far the horizon sits from the window's middle. With height 480, half
    // width 320 and horizon 0, s is 240 and len 400, giving a sine of 0.6 and a cosine of 0.8.
    const float s = (float)(vw.height >> 1) - g.horizon;
    const float len = std::sqrt(s * s + g.halfWidth * g.halfWidth);
    g.pitchSin = len > 0 ? s / len : 0.0f;
    g.pitchCos = std::sqrt(1.0f - g.pitchSin * g.pitchSin);
    // Replaced by the window's middle only after the pitch has been taken from the real horizon;
    // from here on the offset lives in pitchSin and pitchCos alone.
    g.horizon = (float)(vw.height >> 1);
    g.rollCos = std::cos(glpoly_viewRoll);
    g.rollSin = std::sin(glpoly_viewRoll);
    // A tiny roll is snapped to exactly upright or exactly upside down, so rounding noise does not
    // tilt the view.
    if (std::fabs(g.rollSin) < 0.001f)
    {
        g.rollCos = g.rollCos > 0 ? 1.0f : -1.0f;
        g.rollSin = 0;
    }
    if (glpoly_preparingMirror)
        g.rollSin = -g.rollSin;
}

namespace
{

// A GL table without a context (the tests' stand-ins) may lack an entry: the call is skipped then.
template <typename F, typename... A> void call(F f, A... a)
{
    if (f)
        f(a...);
}

// The mode is sent only when it changes, but the clear runs in each pass with a nonzero mode,
// because lines and points leave most pixels showing the frame before.
void applyPolygonMode(void)
{
    GlScenePassState &p = glScenePass;
    if (r_polygonmode != p.polygonMode)
    {
        p.polygonMode = r_polygonmode;
        if (gl.PolygonMode)
            gl.PolygonMode(GL_FRONT_AND_BACK, r_polygonmode == 1 ? GL_LINE : r_polygonmode == 2 ? GL_POINT : GL_FILL);
    }
    if (r_polygonmode)
    {
        call(gl.ClearColor, 1, 1, 1, 0);
        call(gl.Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void applyViewport(void)
{
    const ViewWindow &vw = viewWindow;
    GlScenePassState &p = glScenePass;
    const float rect[4] = {(float)vw.x1, (float)vw.y1, (float)vw.x2, (float)vw.y2};
    // The ratio widens the view as it pitches, from this pass's own pitch: a pass after a new context or after
    // the software renderer finds no pitch of a pass before it.
    const float r = r_projectionhack ? 1.0f + 0.55455816f * (1.0f - std::fabs(glView.pitchCos)) : 1.0f;
    if (rect[0] == p.rect[0] && rect[1] == p.rect[1] && rect[2] == p.rect[2] && rect[3] == p.rect[3] && r == p.ratio)
        return;
    // Half the extra width goes to the left, keeping the view centred. With W 640 and a ratio of
    // 1.11, d is 70: the viewport starts 35 pixels early and is 710 wide. GL counts rows from the
    // bottom, hence the subtraction from ydim.
    const int32_t W = vw.x2 - vw.x1 + 1, H = vw.y2 - vw.y1 + 1;
    const int32_t d = (int32_t)(r * (float)W - (float)W);
    call(gl.Viewport, vw.x1 - d / 2, ydim - (vw.y2 + 1), W + d, H);
    std::memcpy(p.rect, rect, sizeof(rect));
    p.ratio = r;
    float m[16] = {};
    // Column-major, so w is z * height / r. The x scale cancels to x / z, while y becomes y / z *
    // width * r / height; the vertical growth by r matches the wider viewport and keeps
    // proportions.
    m[0] = m[11] = (float)vw.height / r;
    m[2] = m[6] = m[10] = 1;
    m[5] = (float)vw.width;
    m[14] = -1;
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.LoadMatrixf, m);
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.LoadIdentity);
    if (!r_nofog)
        glpoly_setFogUniform(1);
}

// The view-window outline in front of the eye, projected; the point count (at most 2: nothing to draw).
int32_t buildOutline(float *sx, float *sy)
{
    const ViewWindow &vw = viewWindow;
    const GlViewState &g = glView;
    // The corners lie slightly outside the window on all four sides, so its border pixels are
    // covered.
    const float cx[4] = {-1, (float)(vw.x2 - vw.x1 + 3), (float)(vw.x2 - vw.x1 + 3), -1};
    const float cy[4] = {-1, -1, (float)(vw.y2 - vw.y1 + 3), (float)(vw.y2 - vw.y1 + 3)};
    float px[4], py[4], pz[4];
    for (int32_t i = 0; i < 4; i++)
    {
        // Undoes the roll around the window's middle, then tilts by the pitch, with the screen
        // plane placed halfWidth in front of the eye.
        const float a = (cx[i] - g.halfWidth) * g.rollCos + (cy[i] - g.horizon) * g.rollSin;
        const float b = (cy[i] - g.horizon) * g.rollCos - (cx[i] - g.halfWidth) * g.rollSin;
        px[i] = a;
        py[i] = g.halfWidth * g.pitchSin + b * g.pitchCos;
        pz[i] = g.halfWidth * g.pitchCos - b * g.pitchSin;
    }
    float ox[8], oy[8], oz[8];
    int32_t n = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        const int32_t j = (i + 1) & 3;
        if (pz[i] >= 1)
        {
            ox[n] = px[i];
            oy[n] = py[i];
            oz[n++] = pz[i];
        }
        // An edge that crosses depth 1 adds the crossing point. Clipping four corners against one
        // plane leaves at most five points, within the arrays of eight.
        if ((pz[i] >= 1) != (pz[j] >= 1))
        {
            const float t = (1 - pz[i]) / (pz[j] - pz[i]);
            ox[n] = px[i] + t * (px[j] - px[i]);
            oy[n] = py[i] + t * (py[j] - py[i]);
            oz[n++] = 1;
        }
    }
    for (int32_t i = 0; i < n; i++)
    {
        // Projects back to window pixels. Without pitch or roll the depth equals halfWidth and the
        // corners come out unchanged.
        sx[i] = g.halfWidth + ox[i] * g.halfWidth / oz[i];
        sy[i] = g.horizon + oy[i] * g.halfWidth / oz[i];
    }
    return n;
}

// Fills the gap with the last bunch, so bunch order is not kept and the index of that last bunch
// changes. The table must not be empty.
void removeBunch(int32_t b)
{
    GlScanTables &t = glScans;
    t.numBunches--;
    t.bunchFirst[b] = t.bunchFirst[t.numBunches];
    t.bunchLast[b] = t.bunchLast[t.numBunches];
}

void setMirrorScale(void)
{
    glView.mirrorXScale = glView.invHalfWidth1024;
    if (glpoly_preparingMirror)
    {
        glView.mirrorXScale = -glView.invHalfWidth1024;
        glpoly_preparingMirror = 0;
    }
}

void finish(void)
{
    if (gl.DepthFunc)
        gl.DepthFunc(GL_LEQUAL);
    videoUnlockFrame();
}

} // namespace

void glpoly_renderRooms(void)
{
    if (renderMode == 0)
        return;
    videoLockFrame();
    if (frameTarget.pixels)
        renderFrameOffset = frameTarget.pixels + (ptrdiff_t)viewWindow.y1 * frameTarget.bytesPerLine + viewWindow.x1;
    glScenePass.bunchFrontCalls = 0;
    applyPolygonMode();
    glpoly_fillViewState();
    // Follows glpoly_fillViewState because the ratio depends on the new pitch.
    applyViewport();

    if (renderStackMaskPass == 0 && stackGroupCount != 0)
        call(gl.Clear, GL_STENCIL_BUFFER_BIT);
    call(gl.Clear, GL_DEPTH_BUFFER_BIT);
    call(gl.Disable, GL_BLEND);
    call(gl.Enable, GL_TEXTURE_2D);
    call(gl.Enable, GL_DEPTH_TEST);
    if (gl.DepthFunc)
        gl.DepthFunc(GL_LEQUAL);
    // A paletteBrightness of 0 gives 1.0 and 8 gives 0.5.
    glpoly_setBrightness(8.0f / (float)(paletteBrightness + 8));

    float sx[8], sy[8];
    const int32_t n = buildOutline(sx, sy);
    glScenePass.outlineCount = n;
    for (int32_t i = 0; i < n; i++)
    {
        glScenePass.outlineX[i] = sx[i];
        glScenePass.outlineY[i] = sy[i];
    }
    if (n <= 2)
    {
        videoUnlockFrame();
        return;
    }
    glpoly_spanFromOutline(sx, sy, n);

    GlScanTables &t = glScans;
    t.numBunches = 0;
    t.numScans = 0;
    t.dropped = 0;
    renderMaskedWallCount = 0;

    const int32_t sector = renderView.sector;
    if (sector < 0)
    {
        setMirrorScale();
        finish();
        return;
    }
    glpoly_scanSector(sector);
    // Read before setMirrorScale, which clears the flag.
    const bool mirror = glpoly_preparingMirror != 0;
    setMirrorScale();
    // For a mirror the first bunch is drawn ahead of the others without any order test.
    if (mirror && t.numBunches > 0)
    {
        if (glpoly_drawBunch)
            glpoly_drawBunch(0);
        removeBunch(0);
    }

    static uint8_t marked[GLSCAN_CAPACITY + 3];
    // Each round removes one bunch; the bunch drawer may add more, at most the table's capacity in all.
    for (int32_t rounds = 0; t.numBunches > 0 && rounds < 4 * GLSCAN_CAPACITY; rounds++)
    {
        const int32_t count = t.numBunches;
        // A mark means the bunch has been compared with a candidate and got an order; an unmarked
        // one shared no screen x or had no order.
        std::memset(marked, 0, (size_t)count + 3);
        marked[0] = 1;
        int32_t closest = 0;
        for (int32_t i = 1; i < count; i++)
        {
            const int32_t j = glpoly_bunchFront(i, closest);
            if (j < 0)
                continue;
            marked[i] = 1;
            if (j == 0)
            {
                marked[closest] = 1;
                closest = i;
            }
        }
        // Unmarked bunches are tried again, because the candidate may have changed since. If bunch
        // 1 shares no x with bunch 0, but bunch 2 replaces 0 and overlaps 1, then 1 must still be
        // tested against 2. A new candidate restarts the loop at 1, as bunch 0 is marked from the
        // start. Each restart marks one more bunch, so the loop ends.
        for (int32_t i = 0; i < count;)
        {
            if (!marked[i])
            {
                const int32_t j = glpoly_bunchFront(i, closest);
                if (j >= 0)
                {
                    marked[i] = 1;
                    if (j == 0)
                    {
                        marked[closest] = 1;
                        closest = i;
                        i = 1;
                        continue;
                    }
                }
            }
            i++;
        }
        if (glpoly_drawBunch)
            glpoly_drawBunch(closest);
        // Removal follows the drawing: bunches added by a scan meanwhile go to the end of the
        // table, so closest still names the one just drawn.
        removeBunch(closest);
    }
    finish();
}

void glpoly_renderRoomsEntry(int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    // A mirror set up by the engine is drawn flipped, from the wall behind it, before the view that frames it.
    if (renderMirrorActive)
        glpoly_preparingMirror = 1;
    glpoly_renderRooms();
}

// Without the drawer hook set here, a pass would take bunches off the table without drawing them.
void glpoly_installScene(void)
{
    glRenderer.glpoly_renderRooms = glpoly_renderRoomsEntry;
    glRenderer.glpoly_scanSectorQuick = glpoly_gatherSector;
    glRenderer.glpoly_renderMaskedWall = glpoly_renderMaskedWall;
    glpoly_drawBunch = glpoly_drawWallBunch;
}
