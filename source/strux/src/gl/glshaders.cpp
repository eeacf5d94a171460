// The GLSL sources of the palette programs (A: indexed tiles through the shade tables and the palette; B: A with
// detail and glow layers) and of the second-generation program.
#include "glshaders.h"

// Supplies GLSL 1.10 program texts as string constants. One vertex program serves both palette
// fragment programs, which are joined from the macros in the order head, sample, shade, tail,
// because later pieces use the variables declared by earlier ones. The on/off uniforms are floats
// so that they can drive mix. For indexed tiles the vertex stage swaps s and t, and fold swaps
// them back while it works. The last two strings form a separate pair that takes its matrices, fog
// and tint from uniforms instead of GL's built-in state.
const char *const glpolyPaletteVertexSource = R"(#version 110
uniform float u_usePalette;
varying vec4 v_color;
void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    vec4 t = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_TexCoord[0] = mix(t, t.yxzw, u_usePalette);
    gl_TexCoord[3] = gl_TextureMatrix[3] * gl_MultiTexCoord3;
    gl_TexCoord[4] = gl_TextureMatrix[4] * gl_MultiTexCoord4;
    gl_FogFragCoord = abs(eye.z / eye.w);
    v_color = gl_Color;
}
)";

// Opens the program and defines fold, which emulates heights that are not a power of two by
// shifting x for each whole step in y. With a factor of 2 and an x offset of 0.25, (0, 3.25) has
// period 1 and rest 1.25, giving (0.25, 2.25). The added period is a whole number, so the later
// fract ignores it. The factor must not be zero while emulation is on.
#define GLPOLY_FRAGMENT_HEAD                                                                                           \
    "#version 110\n"                                                                                                   \
    "uniform sampler2D s_texture;\n"                                                                                   \
    "uniform sampler2D s_palswap;\n"                                                                                   \
    "uniform sampler2D s_palette;\n"                                                                                   \
    "uniform vec4 u_texturePosSize;\n"                                                                                 \
    "uniform vec2 u_halfTexelSize;\n"                                                                                  \
    "uniform vec2 u_palswapPos;\n"                                                                                     \
    "uniform vec2 u_palswapSize;\n"                                                                                    \
    "uniform float u_shade;\n"                                                                                         \
    "uniform float u_fogEnabled;\n"                                                                                    \
    "uniform float u_usePalette;\n"                                                                                    \
    "uniform float u_useColorOnly;\n"                                                                                  \
    "uniform float u_npotEmulation;\n"                                                                                 \
    "uniform float u_npotEmulationFactor;\n"                                                                           \
    "uniform float u_npotEmulationXOffset;\n"                                                                          \
    "uniform float u_brightness;\n"                                                                                    \
    "varying vec4 v_color;\n"                                                                                          \
    "vec2 fold(vec2 c)\n"                                                                                              \
    "{\n"                                                                                                              \
    "    c = mix(c, c.yx, u_usePalette);\n"                                                                            \
    "    if (u_npotEmulation > 0.5)\n"                                                                                 \
    "    {\n"                                                                                                          \
    "        float period = floor(c.y / u_npotEmulationFactor);\n"                                                     \
    "        float rest = mod(c.y, u_npotEmulationFactor);\n"                                                          \
    "        c.x += u_npotEmulationXOffset * floor(rest);\n"                                                           \
    "        c.y = period + rest;\n"                                                                                   \
    "    }\n"                                                                                                          \
    "    return mix(c, c.yx, u_usePalette);\n"                                                                         \
    "}\n"

// Wraps the coordinate by hand, since the tile is a rectangle inside a larger texture and GL's own
// repeat cannot be used. Where neighbouring pixels straddle a seam, edge rises to 1 and a mirrored
// coordinate replaces fract: 0.98 and 1.02 both give 0.98 instead of jumping to 0.02, which keeps
// the derivatives small. The clamp of half a texel stops filtering from reaching the tile next to
// it.
#define GLPOLY_FRAGMENT_SAMPLE                                                                                         \
    "    vec2 c = fold(gl_TexCoord[0].xy);\n"                                                                          \
    "    vec2 edge = fwidth(floor(c));\n"                                                                              \
    "    edge = clamp(edge + fwidth(edge), 0.0, 1.0);\n"                                                               \
    "    vec2 w = mix(fract(c), abs(1.0 - mod(c + 1.0, 2.0)), edge);\n"                                                \
    "    vec2 st = clamp(w * u_texturePosSize.zw, u_halfTexelSize, u_texturePosSize.zw - u_halfTexelSize);\n"          \
    "    vec4 color = texture2D(s_texture, st + u_texturePosSize.xy);\n"                                               \
    "    float fullbright = 0.0;\n"                                                                                    \
    "    if (u_usePalette > 0.5)\n"                                                                                    \
    "    {\n"                                                                                                          \
    "        float index = color.r;\n"                                                                                 \
    "        float swap = texture2D(s_palswap, u_palswapPos + u_palswapSize * vec2(index, u_shade)).r;\n"              \
    "        vec4 entry = texture2D(s_palette, vec2(0.5 / 256.0 + 255.0 / 256.0 * swap, 0.0));\n"                      \
    "        fullbright = entry.a;\n"                                                                                  \
    "        color = vec4(entry.rgb, 1.0 - floor(index));\n"                                                           \
    "    }\n"

// A plain colour (u_useColorOnly) takes nothing of the texel: not its colour, its alpha or its full brightness.
#define GLPOLY_FRAGMENT_SHADE                                                                                          \
    "    fullbright *= 1.0 - u_useColorOnly;\n"                                                                        \
    "    color = mix(color, vec4(1.0), u_useColorOnly);\n"                                                             \
    "    color.rgb = mix(color.rgb * v_color.rgb, color.rgb, fullbright);\n"                                           \
    "    float fog = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, fullbright, 1.0);\n"                         \
    "    fog = mix(1.0, fog, u_fogEnabled);\n"                                                                         \
    "    color.rgb = mix(gl_Fog.color.rgb, color.rgb, fog);\n"

// Must come last, as it closes main. Brightness is an exponent applied after shading, fog and
// glow: 1 changes nothing, and 0.5 turns 0.25 into 0.5. Alpha is not affected by it.
#define GLPOLY_FRAGMENT_TAIL                                                                                           \
    "    color.a *= v_color.a;\n"                                                                                      \
    "    color.rgb = pow(color.rgb, vec3(u_brightness));\n"                                                            \
    "    gl_FragColor = color;\n"                                                                                      \
    "}\n"

// For an indexed texel, the shade table turns the index into a palette entry, read at the texel
// centre: byte 0 maps to 0.5/256 and byte 255 to 255.5/256. Index byte 255 arrives as 1.0, so 1 -
// floor(index) makes it transparent and leaves the others opaque. The entry's alpha is its full
// brightness; at 1 neither the vertex colour nor fog changes the texel.
const char *const glpolyPaletteFragmentA =
    GLPOLY_FRAGMENT_HEAD "void main()\n"
                         "{\n" GLPOLY_FRAGMENT_SAMPLE GLPOLY_FRAGMENT_SHADE GLPOLY_FRAGMENT_TAIL;

const char *const glpolyPaletteFragmentB = GLPOLY_FRAGMENT_HEAD
    "uniform sampler2D s_detail;\n"
    "uniform sampler2D s_glow;\n"
    "uniform float u_useDetailMapping;\n"
    "uniform float u_useGlowMapping;\n"
    "void main()\n"
    "{\n" GLPOLY_FRAGMENT_SAMPLE "    vec4 detail = texture2D(s_detail, gl_TexCoord[3].xy);\n"
    "    color.rgb *= mix(vec3(1.0), 2.0 * detail.rgb, u_useDetailMapping * detail.a);\n" GLPOLY_FRAGMENT_SHADE
    "    vec4 glow = texture2D(s_glow, fold(gl_TexCoord[4].xy));\n"
    "    color.rgb = mix(color.rgb, glow.rgb, u_useGlowMapping * glow.a * (1.0 - "
    "u_useColorOnly));\n" GLPOLY_FRAGMENT_TAIL;

// The attribute and uniform names are the link to the calling code, which has to look them up by
// the same spelling. v_distance keeps the sign of the eye-space z, whereas the palette vertex
// program takes the absolute value, so the view matrix must give positive z in front of the viewer
// for the fog to work.
const char *const glpolyPoly2VertexSource = R"(#version 110
attribute vec3 i_vertPos;
attribute vec2 i_texCoord;
uniform mat4 u_mvMatrix;
uniform mat4 u_projMatrix;
uniform vec2 u_texOffset;
uniform vec2 u_texScale;
varying vec2 v_texCoord;
varying float v_distance;
void main()
{
    vec4 eye = u_mvMatrix * vec4(i_vertPos, 1.0);
    gl_Position = u_projMatrix * eye;
    v_texCoord = i_texCoord * u_texScale + u_texOffset;
    v_distance = eye.z;
}
)";

// Fog runs from u_fogRange.x, no fog, to u_fogRange.y, full fog: with 10 and 30, a distance of 20
// gives 0.5. The two must differ, as their difference is the divisor. The full-bright layer is
// mixed in after fog and tint, so neither darkens it. The base colour is multiplied by the texel's
// alpha, while u_alpha scales just the output alpha.
const char *const glpolyPoly2FragmentSource = R"(#version 110
uniform sampler2D s_texture;
uniform sampler2D s_fullBright;
uniform vec4 u_tint;
uniform float u_alpha;
uniform vec2 u_fogRange;
uniform vec4 u_fogColor;
varying vec2 v_texCoord;
varying float v_distance;
void main()
{
    vec4 color = texture2D(s_texture, v_texCoord);
    vec4 bright = texture2D(s_fullBright, v_texCoord);
    float fog = clamp((u_fogRange.y - v_distance) / (u_fogRange.y - u_fogRange.x), 0.0, 1.0);
    color.rgb = mix(u_fogColor.rgb, color.rgb, fog);
    color.rgb *= u_tint.rgb * u_tint.a * color.a;
    color.rgb = mix(color.rgb, bright.rgb, bright.a);
    color.a *= u_alpha;
    gl_FragColor = color;
}
)";
