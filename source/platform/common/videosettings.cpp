// The video state of both platform layers with its defaults, the mode list's order and the gamma ramp from the
// gamma settings.
#include "videosettings.h"

#include "baselayer.h"

#include <algorithm>
#include <cmath>

// Holds the video state with its starting values, and beside it two functions that work on their
// arguments alone: one fills a gamma ramp, the other orders two modes for a sort.
VideoMode videoModes[VIDEO_MAX_MODES];
int32_t videoModeCount = 0;
int32_t videoModeMarker = 0;
int32_t videoPageCount = 1;
int32_t videoFullscreen = 0;
uint8_t videoRowOffsetsStale = 0;
int32_t videoHardwareGamma = 0;
uint8_t *videoMirrorBuffer = nullptr;
int32_t videoRefreshRate = 60;
int32_t videoWidth = 0, videoHeight = 0, videoBpp = 0, videoUpscale = 1;
int32_t videoVsync = 0;

void videoBuildGammaRamp(float g, float k, float b, uint16_t ramp[256])
{
    // Makes contrast pivot on entry 127: with k = 2, x is 2 * 127 - 127 = 127 there, while entry 0
    // falls to -127.
    double offset = ((double)k - 1.0) * 127.0;
    for (int i = 0; i < 256; i++)
    {
        double x = (double)k * i - offset;
        double v;
        // Negative x is cut to 0 before the power, as pow gives NaN for a negative base with a
        // fractional exponent.
        if (g == 1.0f)
            v = (x + (double)b * 128.0) * 256.0;
        else if (x < 0)
            v = 0;
        else
            v = (std::pow(x, 1.0 / g) / std::pow(255.0, 1.0 / g - 1.0) + (double)b * 128.0) * 256.0;
        v = std::min(std::max(v, 0.0), 65535.0);
        ramp[i] = (uint16_t)v;
    }
}

int videoCompareModes(const void *a, const void *b)
{
    const VideoMode *x = (const VideoMode *)a, *y = (const VideoMode *)b;
    if (x->fullscreen != y->fullscreen)
        return y->fullscreen - x->fullscreen;
    if (x->bpp != y->bpp)
        return y->bpp - x->bpp;
    if (x->width != y->width)
        return y->width - x->width;
    return y->height - x->height;
}
