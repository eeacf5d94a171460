// What this layer calls in the engine, the renderer and the console.
#pragma once

#include <cstdint>

// Console input, layout and state.
// osdOnKey: 1 no console, -1 the toggle key, 2 the console does not capture input, 0 the console took the key.
int osdOnKey(int32_t code, int32_t pressed);
// The character when the console does not capture input, else 0.
int osdOnChar(int32_t character);
void osdSetScreenSize(int32_t width, int32_t height);
// 1 while the console captures input.
int osdCapturesInput(void);
// 1 while a console script executes.
int osdIsExecutingScript(void);
// Engine key code of the console toggle key.
int32_t osdToggleKey(void);
// 1 when the text lies in the console's text ring; then its shade and palette are stored.
int osdTextAttributes(const char *text, int32_t *shade, int32_t *palette);

// Engine and renderer.
extern int32_t xdim, ydim;          // the renderer's size
extern uint8_t renderMirrorActive;  // set while a mirror is drawn: the frame lock hands out the mirror buffer
extern int32_t rotatespriteYAspect; // the screen-tile drawer's vertical aspect (16.16) and offset
extern int32_t rotatespriteYOffset;
void renderSetViewWindow(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void renderClearScreen(uint8_t colour);
