// Our own md2 and md3 model files, TGA skins and single-tile ART skins, written from their layouts: the sample
// models of the sets, the model tests' fixtures and the loaders' fuzz seeds.
#pragma once

#include "datawriter.h"

#include <array>
#include <string>
#include <vector>

namespace datawriter
{

// An md3 file's content; the writer lays the records out in the usual order (header, frames, tags, surfaces).
struct Md3Surface
{
    std::string name;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<std::array<float, 2>> uv;                 // per vertex
    std::vector<std::vector<std::array<int16_t, 3>>> xyz; // per frame, per vertex, in 1/64 units
    std::vector<std::string> shaders;
};
struct Md3Model
{
    std::string name;
    std::vector<std::string> frameNames;
    std::vector<std::string> tagNames; // one tag each, at the origin
    std::vector<Md3Surface> surfaces;
};
Bytes md3FileBytes(const Md3Model &model);

struct Md2Frame
{
    std::string name;
    float scale[3], translate[3];
    std::vector<std::array<uint8_t, 3>> vertices;
};
struct Md2Model
{
    int32_t skinWidth = 64, skinHeight = 64;
    std::vector<std::string> skins;
    std::vector<std::array<int16_t, 2>> uv;         // in skin texels
    std::vector<std::array<uint16_t, 6>> triangles; // three vertex and three texture-coordinate indices
    std::vector<Md2Frame> frames;
    int32_t glCommands = 0; // that many zero words
};
Bytes md2FileBytes(const Md2Model &model);

// An uncompressed true-colour TGA (top row first) of w x h RGBA texels; 24 bits a texel without alpha.
Bytes tgaFileBytes(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha);
// A single-tile ART image: the 16-byte header of one tile, its size, animation word and column-major pixels.
Bytes singleTileArtBytes(int16_t w, int16_t h, const Bytes &pixels);

// The sample models: a bear of two surfaces (body and a see-through halo) and four frames, and a gun of ten
// triangles in two frames whose skin its md2 file names.
Md3Model sampleBearModel(void);
Md2Model sampleGunModel(void);
// The sample skins: the bear's body, its halo (with transparent texels), its glow and detail maps, the gun's skin
// and the bear's palette-2 skin as a single-tile ART image.
std::vector<NamedFile> sampleModelFiles(void);
// The .def text of a set's models, using every model word: the bear on the item tile, the gun on the first
// weapon's tile and on the HUD.
std::string sampleModelDef(int32_t itemTile, int32_t weaponTile, int32_t otherTile);

// Damaged models: each the sample bear or gun with one fault, named for it.
std::vector<NamedFile> brokenModelFiles(void);

} // namespace datawriter
