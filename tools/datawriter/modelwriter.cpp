// md2 and md3 model files, TGA and single-tile ART skins, the sample models with their skins and .def words, and
// damaged models.
#include "modelwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datawriter
{

namespace
{

// Copies the bit pattern through memcpy, which avoids the undefined behaviour of reading a float
// through an integer pointer. 1.0f becomes 0x3F800000 and goes out as a 32-bit word like the
// integers.
void putFloat(Bytes &out, float v)
{
    uint32_t u;
    memcpy(&u, &v, 4);
    putLE32(out, u);
}

// Fills a field of exactly size bytes, so the records after it keep their offsets. A shorter name
// is padded with zeros; a longer one is cut, and a name of size characters or more ends up with no
// terminating zero.
void putName(Bytes &out, const std::string &name, size_t size)
{
    for (size_t i = 0; i < size; i++)
        out.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

// Overwrites four bytes in place, lowest byte first, without growing the buffer, so at + 3 must
// already lie inside it. The md3 writer fills in its offsets with this, and brokenModelFiles
// plants its faults with it.
void patch32(Bytes &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = (uint8_t)(v >> (8 * i));
}

} // namespace

// Writes front to back and fills in the header's four offsets as each section's start becomes
// known. The number of frame names sets the frame count for the whole file, so each surface's xyz
// needs at least that many frames, each with one position per uv entry.
Bytes md3FileBytes(const Md3Model &model)
{
    const int32_t frames = (int32_t)model.frameNames.size();
    Bytes out;
    out.insert(out.end(), {'I', 'D', 'P', '3'});
    putLE32(out, 15);
    putName(out, model.name, 64);
    putLE32(out, 0);
    putLE32(out, (uint32_t)frames);
    putLE32(out, (uint32_t)model.tagNames.size());
    putLE32(out, (uint32_t)model.surfaces.size());
    putLE32(out, 0);
    // The header has 92 bytes before this point: magic, version, the 64-byte name, flags and four
    // counts. The four words reserved here are, in order, the offsets of the frames, the tags and
    // the surfaces, and the end of the file.
    const size_t offsets = out.size();
    for (int i = 0; i < 4; i++)
        putLE32(out, 0);
    // The header is complete at 108 bytes, so the frames start there. For the sample bear, four
    // 56-byte frames put the tags at 332, and one 112-byte tag puts the surfaces at 444.
    patch32(out, offsets, (uint32_t)out.size());
    // Bounds are left zero: the loader computes them.
    for (const std::string &f : model.frameNames)
    {
        for (int i = 0; i < 10; i++)
            putFloat(out, 0);
        putName(out, f, 16);
    }
    patch32(out, offsets + 4, (uint32_t)out.size());
    for (const std::string &t : model.tagNames)
    {
        putName(out, t, 64);
        // Three floats of origin, then the three rows of an identity rotation.
        const float axis[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (float a : axis)
            putFloat(out, a);
    }
    patch32(out, offsets + 8, (uint32_t)out.size());
    for (const Md3Surface &s : model.surfaces)
    {
        const size_t start = out.size();
        // The vertex count comes from the uv list alone; the positions are then read by that
        // count, so a frame with fewer positions would be read past its end.
        const int32_t verts = (int32_t)s.uv.size(), tris = (int32_t)s.triangles.size(),
                      shaders = (int32_t)s.shaders.size();
        out.insert(out.end(), {'I', 'D', 'P', '3'});
        putName(out, s.name, 64);
        putLE32(out, 0);
        putLE32(out, (uint32_t)frames);
        putLE32(out, (uint32_t)shaders);
        putLE32(out, (uint32_t)verts);
        putLE32(out, (uint32_t)tris);
        // These offsets count from the start of the surface, not of the file, and must follow the
        // order and record sizes written below: 12 bytes a triangle, 68 a shader, 8 a uv pair, 8 a
        // position. The bear's body, with 12 triangles, 1 shader, 24 vertices and 4 frames, gets
        // 108, 252, 320, 512 and an end of 1280, where the next surface begins.
        const int32_t triOffset = 108, shaderOffset = triOffset + tris * 12, uvOffset = shaderOffset + shaders * 68,
                      xyzOffset = uvOffset + verts * 8, end = xyzOffset + verts * frames * 8;
        for (int32_t v : {triOffset, shaderOffset, uvOffset, xyzOffset, end})
            putLE32(out, (uint32_t)v);
        for (const auto &t : s.triangles)
            for (int32_t v : t)
                putLE32(out, (uint32_t)v);
        for (size_t i = 0; i < s.shaders.size(); i++)
        {
            putName(out, s.shaders[i], 64);
            // The shader's own position in the list, after its 64-byte name, completes the 68-byte
            // record.
            putLE32(out, (uint32_t)i);
        }
        for (const auto &uv : s.uv)
        {
            putFloat(out, uv[0]);
            putFloat(out, uv[1]);
        }
        // All vertices of one frame come before the next frame's, so vertex v of frame f is record
        // f * verts + v.
        for (int32_t f = 0; f < frames; f++)
            for (int32_t v = 0; v < verts; v++)
            {
                const auto &p = s.xyz[(size_t)f][(size_t)v];
                // The cast keeps the two's complement bits: -1600 is written as 0xF9C0.
                for (int16_t c : p)
                    putLE16(out, (uint16_t)c);
                // The packed normal, left zero, brings each position to 8 bytes.
                putLE16(out, 0);
            }
        (void)start;
    }
    patch32(out, offsets + 12, (uint32_t)out.size());
    return out;
}

// Unlike the md3 writer, this works out all the offsets first and then writes the sections in that
// same order. Moving a section or changing a record's size means changing both places.
Bytes md2FileBytes(const Md2Model &model)
{
    // The first frame sets the vertex count and the size of a frame record for the whole file, so
    // every frame must hold the same number of vertices; otherwise the offsets after the first
    // frame no longer match the data. Without frames the count is 0.
    const int32_t vertices = model.frames.empty() ? 0 : (int32_t)model.frames[0].vertices.size();
    // 40 bytes are the six floats of scale and translate and the 16-byte name; each vertex adds 4.
    const int32_t frameSize = 40 + vertices * 4;
    const int32_t skins = (int32_t)model.skins.size(), uvs = (int32_t)model.uv.size(),
                  tris = (int32_t)model.triangles.size(), frames = (int32_t)model.frames.size();
    // For the sample gun (1 skin, 7 uv pairs, 10 triangles, 2 frames of 68 bytes, 3 command words)
    // this gives 68, 132, 160, 280, 416 and an end of 428.
    const int32_t skinOffset = 68, uvOffset = skinOffset + skins * 64, triOffset = uvOffset + uvs * 4,
                  frameOffset = triOffset + tris * 12, glOffset = frameOffset + frames * frameSize,
                  end = glOffset + model.glCommands * 4;
    Bytes out;
    out.insert(out.end(), {'I', 'D', 'P', '2'});
    // Sixteen words after the magic make the 68-byte header that skinOffset assumes. Their order
    // is the file format's, and brokenModelFiles patches some of them by byte position.
    for (int32_t v : {8, model.skinWidth, model.skinHeight, frameSize, skins, vertices, uvs, tris, model.glCommands,
                      frames, skinOffset, uvOffset, triOffset, frameOffset, glOffset, end})
        putLE32(out, (uint32_t)v);
    for (const std::string &s : model.skins)
        putName(out, s, 64);
    for (const auto &uv : model.uv)
    {
        putLE16(out, (uint16_t)uv[0]);
        putLE16(out, (uint16_t)uv[1]);
    }
    for (const auto &t : model.triangles)
        for (uint16_t v : t)
            putLE16(out, v);
    for (const Md2Frame &f : model.frames)
    {
        for (float v : f.scale)
            putFloat(out, v);
        for (float v : f.translate)
            putFloat(out, v);
        putName(out, f.name, 16);
        // Three packed coordinates and a normal index of 0.
        for (const auto &v : f.vertices)
            out.insert(out.end(), {v[0], v[1], v[2], 0});
    }
    for (int32_t i = 0; i < model.glCommands; i++)
        putLE32(out, 0);
    return out;
}

// rgba must hold at least w * h * 4 bytes, four per texel even when alpha is false; the fourth is
// then skipped.
Bytes tgaFileBytes(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha)
{
    // The type byte 2 means uncompressed true colour. No identification text or colour map
    // follows, so the texels start right after the 18-byte header.
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLE16(out, (uint16_t)w);
    putLE16(out, (uint16_t)h);
    out.push_back(alpha ? 32 : 24);
    out.push_back(alpha ? 0x28 : 0x20); // top row first (and 8 alpha bits)
    for (int32_t i = 0; i < w * h; i++)
    {
        const uint8_t *t = &rgba[(size_t)i * 4];
        // TGA stores blue, green, red, so the first three channels are swapped round.
        out.insert(out.end(), {t[2], t[1], t[0]});
        if (alpha)
            out.push_back(t[3]);
    }
    return out;
}

// The pixels are appended as given: the caller must supply w * h of them, column by column, since
// the size is not checked here.
Bytes singleTileArtBytes(int16_t w, int16_t h, const Bytes &pixels)
{
    Bytes out;
    // Version 1, a tile count of 1, then the first and last tile numbers. The last is inclusive,
    // so 0 and 0 cover one tile.
    for (uint32_t v : {1u, 1u, 0u, 0u})
        putLE32(out, v);
    putLE16(out, (uint16_t)w);
    putLE16(out, (uint16_t)h);
    putLE32(out, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The frame count of 4 appears in the frame names, in both resize calls and in both frame loops;
// these must change together, because md3FileBytes indexes the positions by the number of names.
Md3Model sampleBearModel(void)
{
    Md3Model m;
    m.name = "bear";
    m.frameNames = {"idle1", "idle2", "idle3", "idle4"};
    m.tagNames = {"tag_head"};
    // The body: a box of six faces, four vertices each; each frame stands taller.
    Md3Surface body;
    body.name = "body";
    body.shaders = {"bearbody"};
    // In 1/64 units, so 1600 is 25 units and the body is 50 units wide. The third number of a
    // corner is only a flag: 0 for the bottom, 1 for the top.
    const int16_t half = 1600;
    const int16_t corners[8][3] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0},
                                   {-half, -half, 1}, {half, -half, 1}, {half, half, 1}, {-half, half, 1}};
    // Each face lists its corners in the same sense as seen from outside. Reversing one row would
    // turn that face's two triangles round.
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    body.xyz.resize(4);
    for (int f = 0; f < 6; f++)
    {
        // Taken before the face adds its vertices, so it is the index of the first of them. Face 4
        // has base 16 and the triangles 16, 17, 18 and 16, 18, 19.
        const int32_t base = (int32_t)body.uv.size();
        // The skin is split into three columns and two rows, one cell a face. Face 4 starts at u =
        // 1/3, v = 1/2. Corners are not shared between faces because each face needs its own uv
        // there.
        const float u0 = (float)(f % 3) / 3.0f, v0 = (float)(f / 3) / 2.0f;
        const float uv[4][2] = {{u0, v0}, {u0 + 1 / 3.0f, v0}, {u0 + 1 / 3.0f, v0 + 0.5f}, {u0, v0 + 0.5f}};
        for (int k = 0; k < 4; k++)
        {
            body.uv.push_back({uv[k][0], uv[k][1]});
            const int16_t *c = corners[faces[f][k]];
            for (int frame = 0; frame < 4; frame++)
            {
                // 3200, 3600, 4000 and 4400, that is 50 to 68.75 units; the bottom corners stay at
                // 0.
                const int16_t top = (int16_t)(3200 + 400 * frame);
                body.xyz[(size_t)frame].push_back({c[0], c[1], (int16_t)(c[2] ? top : 0)});
            }
        }
        body.triangles.push_back({base, base + 1, base + 2});
        body.triangles.push_back({base, base + 2, base + 3});
    }
    // The halo: an upright square above the body, seen from both sides.
    Md3Surface halo;
    halo.name = "halo";
    halo.shaders = {"bearhalo"};
    halo.xyz.resize(4);
    // Sideways position and height. The lower edge is raised by 3800 + 400 * frame, which keeps it
    // 600 above the body's top in each frame.
    const int16_t ring[4][2] = {{-1200, 0}, {1200, 0}, {1200, 2400}, {-1200, 2400}};
    const float ringUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; k++)
    {
        halo.uv.push_back({ringUv[k][0], ringUv[k][1]});
        for (int frame = 0; frame < 4; frame++)
            halo.xyz[(size_t)frame].push_back({0, ring[k][0], (int16_t)(ring[k][1] + 3800 + 400 * frame)});
    }
    // The last two triangles are the first two with their corners in reverse order, which gives
    // the square its other side.
    halo.triangles = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
    // The order matters: the .def text picks skins by surface number, 0 for the body and 1 for the
    // halo.
    m.surfaces = {body, halo};
    return m;
}

Md2Model sampleGunModel(void)
{
    Md2Model m;
    m.skinWidth = 64;
    m.skinHeight = 64;
    m.skins = {"gunskin.tga"};
    m.glCommands = 3;
    // A barrel along x: a ring of five points between two tips, ten triangles.
    m.uv = {{0, 32}, {63, 32}, {32, 0}, {32, 16}, {32, 32}, {32, 48}, {32, 63}};
    for (uint16_t i = 0; i < 5; i++)
    {
        // The modulo closes the ring: for i = 4, a is 6 and b is 2. The second triangle swaps a
        // and b because it faces the opposite tip.
        const uint16_t a = (uint16_t)(2 + i), b = (uint16_t)(2 + (i + 1) % 5);
        m.triangles.push_back({0, a, b, 0, (uint16_t)(2 + i), (uint16_t)(2 + (i + 1) % 5)});
        m.triangles.push_back({1, b, a, 1, (uint16_t)(2 + (i + 1) % 5), (uint16_t)(2 + i)});
    }
    for (int f = 0; f < 2; f++)
    {
        Md2Frame fr;
        fr.name = f ? "fire2" : "fire1";
        // Packed bytes 0..255 spread over 64 units; the second frame recoils by 8.
        for (int c = 0; c < 3; c++)
            fr.scale[c] = 0.25f;
        // A coordinate is byte * scale + translate. In the first frame the tips at 255 and 0 land
        // on x = 31.75 and -32, and byte 128 lands on 0 in y and z.
        fr.translate[0] = -32.0f - 8.0f * (float)f;
        fr.translate[1] = -32.0f;
        fr.translate[2] = -32.0f;
        fr.vertices.push_back({255, 128, 128});
        fr.vertices.push_back({0, 128, 128});
        for (int i = 0; i < 5; i++)
        {
            const double a = 2 * M_PI * i / 5;
            // Radius 60 around 128 stays within 68 to 188, so the rounded values fit a byte. Point
            // 0 is (96, 188, 128) and point 1 is (96, 147, 185).
            fr.vertices.push_back(
                {96, (uint8_t)lround(128 + 60 * std::cos(a)), (uint8_t)lround(128 + 60 * std::sin(a))});
        }
        m.frames.push_back(fr);
    }
    return m;
}

namespace
{

// Calls the rule once per texel and channel, with c from 0 to 3 for red, green, blue and alpha,
// row by row from y = 0, as tgaFileBytes expects. The rule is a plain function pointer, so the
// lambdas passed in cannot capture anything.
std::vector<uint8_t> skinTexels(int32_t w, int32_t h, uint8_t (*rule)(int32_t x, int32_t y, int32_t c))
{
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            for (int32_t c = 0; c < 4; c++)
                rgba[((size_t)y * w + x) * 4 + c] = rule(x, y, c);
    return rgba;
}

} // namespace

// The file names here are also spelled out in sampleModelDef, and gun.md2 itself names
// gunskin.tga; a renamed file must be changed in each place.
std::vector<NamedFile> sampleModelFiles(void)
{
    std::vector<NamedFile> files;
    files.push_back({"bear.md3", md3FileBytes(sampleBearModel())});
    files.push_back({"gun.md2", md2FileBytes(sampleGunModel())});
    // The body: brown with a light band and a dark check on each face.
    files.push_back({"bearbody.tga", tgaFileBytes(64, 64,
                                                  skinTexels(64, 64,
                                                             [](int32_t x, int32_t y, int32_t c) -> uint8_t
                                                             {
                                                                 static const uint8_t brown[3] = {150, 90, 40};
                                                                 // Alpha is answered first because the colour table
                                                                 // has only three entries.
                                                                 if (c == 3)
                                                                     return 255;
                                                                 const bool band = (y % 32) >= 12 && (y % 32) < 18;
                                                                 const bool check = ((x / 8) + (y / 8)) % 2 == 0;
                                                                 // The band wins over the check. The darkest result
                                                                 // is blue at 40 - 40 = 0, so a larger step than 40
                                                                 // would wrap round in the cast.
                                                                 const int v = band ? 230 : brown[c] - (check ? 40 : 0);
                                                                 return (uint8_t)v;
                                                             }),
                                                  false)});
    // The halo: a yellow ring, clear inside and outside.
    files.push_back({"bearhalo.tga", tgaFileBytes(32, 32,
                                                  skinTexels(32, 32,
                                                             [](int32_t x, int32_t y, int32_t c) -> uint8_t
                                                             {
                                                                 // Doubling the coordinates puts the centre between
                                                                 // texels 15 and 16 without fractions, so the limits
                                                                 // 18 and 30 are radii of 9 and 15 texels. Texel (16,
                                                                 // 2) gives 1 + 729 = 730, inside 324 to 900; texel
                                                                 // (16, 16) gives 2 and is clear.
                                                                 const int dx = 2 * x - 31, dy = 2 * y - 31;
                                                                 const int r = dx * dx + dy * dy;
                                                                 const bool ring = r >= 18 * 18 && r <= 30 * 30;
                                                                 static const uint8_t yellow[4] = {250, 220, 40, 255};
                                                                 // Clear texels are mid grey with alpha 0.
                                                                 return ring ? yellow[c] : c == 3 ? 0 : 128;
                                                             }),
                                                  true)});
    // The glow: two bright eyes on a clear map.
    files.push_back({"bearglow.tga", tgaFileBytes(64, 64,
                                                  skinTexels(64, 64,
                                                             [](int32_t x, int32_t y, int32_t c) -> uint8_t
                                                             {
                                                                 const bool eye =
                                                                     y >= 8 && y < 14 &&
                                                                     ((x >= 6 && x < 10) || (x >= 14 && x < 18));
                                                                 static const uint8_t red[4] = {255, 40, 40, 255};
                                                                 return eye ? red[c] : 0;
                                                             }),
                                                  true)});
    // The detail: fine grey stripes around mid grey.
    files.push_back({"beardetl.tga", tgaFileBytes(64, 64,
                                                  skinTexels(64, 64,
                                                             [](int32_t x, int32_t, int32_t c) -> uint8_t {
                                                                 // Two columns of 100, then two of 156, which average
                                                                 // 128.
                                                                 return c == 3 ? 255 : (uint8_t)(x % 4 < 2 ? 100 : 156);
                                                             }),
                                                  false)});
    // The gun: steel blue with a dark grip half.
    files.push_back({"gunskin.tga", tgaFileBytes(64, 64,
                                                 skinTexels(64, 64,
                                                            [](int32_t x, int32_t y, int32_t c) -> uint8_t
                                                            {
                                                                static const uint8_t steel[3] = {90, 120, 170};
                                                                if (c == 3)
                                                                    return 255;
                                                                // The lower half is a third of the steel colour plus
                                                                // a ramp of 0 to 7 that repeats every 8 columns: red
                                                                // runs from 30 to 37.
                                                                return (uint8_t)(y < 32 ? steel[c]
                                                                                        : steel[c] / 3 + (x % 8));
                                                            }),
                                                 false)});
    // The palette-2 body: 16 x 16 palette indices, column by column, colour 255 in one corner.
    Bytes pixels;
    // x is the outer loop because ART pixels are stored by column. Outside the six corner texels,
    // 4 x 4 blocks alternate between 63 and 127.
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++)
            pixels.push_back(x + y < 3 ? 255 : (uint8_t)(63 + ((x / 4 + y / 4) % 2) * 64));
    files.push_back({"bearpal2.art", singleTileArtBytes(16, 16, pixels)});
    return files;
}

// The quoted frame names, file names and surface numbers must match what sampleBearModel,
// sampleGunModel and sampleModelFiles produce. The text also uses the tile after otherTile, so the
// caller has to leave that one free: the last commands remove its model again.
std::string sampleModelDef(int32_t itemTile, int32_t weaponTile, int32_t otherTile)
{
    const std::string item = std::to_string(itemTile), weapon = std::to_string(weaponTile),
                      other = std::to_string(otherTile), spare = std::to_string(otherTile + 1);
    return "// The sample's models: the bear on the item, the gun in the hand and on the HUD.\n"
           "alphahack " +
           item +
           " 0.25\n"
           "alphahackrange " +
           other + " " + spare +
           " 0.5\n"
           "model \"bear.md3\" {\n"
           "    scale 1.0 shade 2 zadd 0 yoffset 0 flags 0\n"
           "    frame { pal 0 name \"idle1\" tile " +
           item +
           " smoothduration 0.1 }\n"
           "    frame { pal 2 frame \"idle1\" tile0 " +
           item + " tile1 " + item +
           " }\n"
           "    anim { frame0 \"idle1\" frame1 \"idle4\" fps 4 flags 0 }\n"
           "    skin { pal 0 surf 0 file \"bearbody.tga\" }\n"
           "    skin { pal 0 surface 1 file \"bearhalo.tga\" intensity 1 }\n"
           "    skin { pal 2 surf 0 file \"bearpal2.art\" nocompress }\n"
           "    skin { pal 2 surf 1 file \"bearhalo.tga\" forcefilter }\n"
           "    detail { file \"beardetl.tga\" scale 0.5 detailscale 0.5 }\n"
           "    glow { file \"bearglow.tga\" nodownsize }\n"
           "    specular { file \"beardetl.tga\" specpower 2 specularpower 2 specfactor 0.5 specularfactor 0.5 "
           "artquality }\n"
           "    normal { file \"beardetl.tga\" parallaxscale 1 parallaxbias 0 }\n"
           "}\n"
           "model \"gun.md2\" {\n"
           "    scale 1.0\n"
           "    frame { name \"fire1\" tile " +
           weapon +
           " }\n"
           "    anim { frame0 \"fire1\" frame1 \"fire2\" fps 2 flags 1 }\n"
           "    hud { tile " +
           weapon +
           " xadd 0.25 yadd 0.2 zadd 0.5 angadd 0 nobob }\n"
           "    hud { tile0 " +
           weapon + " tile1 " + weapon +
           " xadd 0.25 yadd 0.2 zadd 0.5 angadd 1024 fov 90 "
           "flipped nodepth }\n"
           "    hud { tile " +
           other +
           " hide }\n"
           "}\n"
           "definemodel \"gun.md2\" 1.0 0\n"
           "definemodelskin 0 \"gunskin.tga\"\n"
           "definemodelframe \"fire1\" " +
           other + " " + spare +
           "\n"
           "definemodelanim \"fire1\" \"fire2\" 2 0\n"
           "selectmodelskin 0\n"
           "undefmodel " +
           spare +
           "\n"
           "undefmodelrange " +
           spare + " " + spare +
           "\n"
           "undefmodelof " +
           spare + "\n";
}

// Builds the good bear and gun once and derives each damaged file from a fresh copy, so faults do
// not add up. The positions are byte offsets into what the two writers produce and must be revised
// if either layout or the sample models change.
std::vector<NamedFile> brokenModelFiles(void)
{
    std::vector<NamedFile> out;
    const Bytes md3 = md3FileBytes(sampleBearModel()), md2 = md2FileBytes(sampleGunModel());
    // Copies the whole file, replaces the one word at the given position and stores the result.
    auto md3With = [&](const char *name, size_t at, uint32_t value)
    {
        Bytes b = md3;
        patch32(b, at, value);
        out.push_back({name, b});
    };
    auto md2With = [&](const char *name, size_t at, uint32_t value)
    {
        Bytes b = md2;
        patch32(b, at, value);
        out.push_back({name, b});
    };
    // md3 header: version 4, frame count 76, tag count 80, surface count 84, frame offset 92, surface offset 100.
    const size_t surface = md3[100] | md3[101] << 8 | md3[102] << 16 | (size_t)md3[103] << 24;
    // Offsets from here on that start with surface are relative to the body, the first surface,
    // whose position is read from the header: 444 for the bear.
    md3With("md3-version16.md3", 4, 16);
    md3With("md3-noframes.md3", 76, 0);
    md3With("md3-framespastend.md3", 76, 0x01000000);
    // Times the 56-byte frame record, this count wraps to 56 in 32 bits, so a size check done in
    // 32 bits would see a single frame.
    md3With("md3-framecountproduct.md3", 76, 0x40000001);
    md3With("md3-tagspastend.md3", 80, 100000);
    md3With("md3-surfacespastend.md3", 84, 0x7FFFFFFF);
    // As a signed offset this is -256.
    md3With("md3-negativeframes.md3", 92, 0xFFFFFF00);
    // The offset equals the file size, so the surface would begin just after the last byte.
    md3With("md3-surfaceoutside.md3", 100, (uint32_t)md3.size());
    // Surface header: vertex count 80, triangle count 84, triangle offset 88, end offset 104 (from its start).
    md3With("md3-verts65537.md3", surface + 80, 65537);
    // -1 when read as a signed count.
    md3With("md3-negativetriangles.md3", surface + 84, 0xFFFFFFFF);
    // -256 from the surface's start, which is byte 188 of the file: still inside it, but ahead of
    // the surface.
    md3With("md3-trianglesbefore.md3", surface + 88, 0xFFFFFF00);
    // An end of 0 makes the next surface start where this one does.
    md3With("md3-endinsideheader.md3", surface + 104, 0);
    // The triangles begin 108 bytes into the surface, so this is the first index of the first
    // triangle. The body has 24 vertices, numbered 0 to 23, so 24 is one too many. The next case
    // changes the second index.
    md3With("md3-trianglepastverts.md3", surface + 108, 24);
    md3With("md3-negativeindex.md3", surface + 112, 0xFFFFFFFF);
    {
        // The header still gives the full length as the end offset, one byte more than the file
        // has.
        Bytes b(md3.begin(), md3.end() - 1);
        out.push_back({"md3-short.md3", b});
    }
    // md2 header: version 4, skin width 8, skin height 12, frame size 16, triangle count 32, frame count 40,
    // triangle offset 52.
    md2With("md2-version7.md2", 4, 7);
    md2With("md2-skinwidth0.md2", 8, 0);
    md2With("md2-skinheight0.md2", 12, 0);
    // Room for scale, translate and name but for no vertices; the gun's seven need 68.
    md2With("md2-framesizesmall.md2", 16, 40);
    md2With("md2-noframes.md2", 40, 0);
    md2With("md2-negativetriangles.md2", 32, 0xFFFFFFFF);
    md2With("md2-trianglespastend.md2", 32, 100000);
    {
        // The first triangle's first vertex index, then its first texture index, out of range.
        Bytes b = md2;
        const size_t tri = b[52] | b[53] << 8 | b[54] << 16 | (size_t)b[55] << 24;
        // Setting the low byte is enough, as the high byte of this 16-bit index is already 0. The
        // gun has seven vertices and seven uv pairs, so 7 is the first invalid index for both.
        b[tri] = 7;
        out.push_back({"md2-vertexpastend.md2", b});
        // Starts again from the good file so that the second case has only the uv fault.
        b = md2;
        // The three 16-bit vertex indices take 6 bytes, and the uv indices follow.
        b[tri + 6] = 7;
        out.push_back({"md2-uvpastend.md2", b});
    }
    {
        // The last 12 bytes are the three command words, so dropping 13 also cuts one byte off the
        // last frame.
        Bytes b(md2.begin(), md2.end() - 13);
        out.push_back({"md2-short.md2", b});
        // 60 bytes end inside the 68-byte header, before its last two offsets.
        out.push_back({"md2-header.md2", Bytes(md2.begin(), md2.begin() + 60)});
    }
    return out;
}

} // namespace datawriter
