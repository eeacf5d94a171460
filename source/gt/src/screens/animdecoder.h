// The ANM decoder: 320 x 200 "LPF " animations of delta records in large pages, decoded in place.
#pragma once

#include <cstdint>

constexpr int32_t ANM_IMAGE_SIZE = 65536;

// Opens the file held in memory (it must stay valid until anmClose); 0, -1 when it is too short for its palette,
// -2 when its page descriptors do not fit.
int32_t anmOpen(const uint8_t *data, int32_t length);
// The header's record count.
int32_t anmFrameCount(void);
// 256 red, green, blue triples.
const uint8_t *anmPalette(void);
// The image after records up to n - 1 are applied (restarting from record 0 when going back); the pointer is the
// same for the life of the state.
uint8_t *anmDecodeFrame(int32_t n);
void anmClose(void);
