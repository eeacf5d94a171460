// The GLSL sources of the palette programs and of the second-generation program.
#pragma once

extern const char *const glpolyPaletteVertexSource;
extern const char *const glpolyPaletteFragmentA;
extern const char *const glpolyPaletteFragmentB;
extern const char *const glpolyPoly2VertexSource;
extern const char *const glpolyPoly2FragmentSource;
