// Screenshots: the 8-bit frame as an indexed PNG or a colour-mapped TGA under the next free numbered name.
#pragma once

#include <cstdint>
#include <cstdio>

// Shared by both formats and kept for the run: counts past names that exist and once after each screenshot.
extern uint16_t screenshotCounter;
// The program's version text written into the PNG's "Software" text; the shell sets it.
extern const char *screenshotVersionText;

// Saves the frame (through screenFrameAccess) with the faded palette, complemented when invert is non-zero.
// 0 saved; -1 when there is no frame, no free name, or the file could not be written.
int imageSaveScreenshotPng(const char *pattern, int invert);
int imageSaveScreenshotTga(const char *pattern, int invert);

// The same over a given 8-bit frame and a palette of 256 x (R, G, B, 0).
int screenshotSavePng(const char *pattern, const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      const uint8_t *palette, int invert);
int screenshotSaveTga(const char *pattern, const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      const uint8_t *palette, int invert);

// Closes the stream; when it was written completely prints "Saved screenshot to %s\n" and counts the screenshot,
// else removes the partial file and reports the failure. Frees the name. 0 saved, -1 failed.
int imageScreenshotDone(char *name, FILE *stream, int written);

// Replaces the text after the last '.' of name (writable, with room for the extension) and opens the next
// free number in the four characters before the '.'.
FILE *fileOpenNumberedExt(uint16_t *counter, char *name, const char *extension);
// From *counter up to 9999 writes the number into digits (4 characters within name) and creates the file when
// no file of that name exists, never through a link; null when every number is taken or creation fails.
FILE *fileOpenNumbered(uint16_t *counter, char *name, char *digits);

// The pending tEXt chunk (keyword and text together below 255 bytes) and PLTE chunk of the next PNG written.
void pngSetText(const char *keyword, const char *text);
void pngSetPalette(const uint8_t *colors, int32_t count);
// Writes a PNG of rows width (colour type 3 or 0) or width x 3 (colour type 2) bytes, consuming the pending
// text and palette; 0, or -1 when a write failed.
int pngWriteFile(FILE *stream, int32_t width, int32_t height, int32_t colorType, const uint8_t *pixels);
// Writes one chunk; with deflate set the data are compressed first. 0, or -1 when a write failed.
int pngWriteChunk(FILE *stream, uint32_t length, const char *type, const uint8_t *data, int deflate);
