// The frame overlays and the screens between levels; the view itself lives in the other view files.
#include "view.h"

#include "settings.h"

void Screen_DrawFrameOverlays(int32_t fraction)
{
    (void)fraction;
}
