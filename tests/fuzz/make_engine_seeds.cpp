// Writes the seeds of the engine's file and drawing fuzz targets: make_engine_seeds DIR fills DIR/fuzz_<name>/.
#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "modelwriter.h"
#include "samplelabels.h"
#include "voxelwriter.h"
#include "voxelcube.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using datawriter::Bytes;

namespace
{

std::string root;
// Set by put when a write fails; the remaining seeds are still written, and main turns the flag
// into exit code 1.
bool failed = false;

// The folder is made on each call and the result of mkdir is ignored, since from a target's second
// seed on it already exists. A folder that could not be made shows up as a failed write.
void put(const std::string &target, const std::string &name, const Bytes &data)
{
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0777);
    if (!datawriter::writeFile(dir + "/" + name, data))
    {
        fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
        failed = true;
    }
}

void put(const std::string &target, const std::string &name, const std::string &text)
{
    put(target, name, datawriter::bytesOf(text));
}

// ---- voxels ----

// A KVX file: each level's byte count and bytes, then the 768-byte palette whose last four bytes the voxel
// target reads as its drawing choices.
Bytes kvxFile(const std::vector<Bytes> &levels, const uint8_t choices[4])
{
    Bytes out;
    for (const Bytes &level : levels)
    {
        datawriter::putLE32(out, (uint32_t)level.size());
        out.insert(out.end(), level.begin(), level.end());
    }
    // 764 bytes plus the four choices make 768. Dividing by 3 gives the three bytes of a colour
    // the same value, a grey ramp that restarts after 63: colour 10 is 10, 10, 10 and colour 64 is
    // 0 again.
    for (int i = 0; i < 764; i++)
        out.push_back((uint8_t)(i / 3 % 64));
    out.insert(out.end(), choices, choices + 4);
    return out;
}

Bytes cube(int32_t n)
{
    // Colours stay within 32 to 231 for non-negative coordinates; the far corner of an 8-voxel
    // cube gets 32 + 21 + 7 + 7 = 67.
    return voxelCubeModel(n, [](int32_t x, int32_t y, int32_t z) { return (uint8_t)(32 + (x * 3 + y + z) % 200); });
}

// A 6 x 5 x 10 model with up to three slabs per column, empty columns, one-voxel slabs and an off-centre pivot.
Bytes slabbedModel()
{
    const int32_t nx = 6, ny = 5, nz = 10;
    Bytes slabs;
    std::vector<int32_t> xo;
    std::vector<int16_t> xyo;
    // Byte size of the two offset tables: 4 * 7 + 2 * 6 * 6 = 100. Offsets in the first table
    // count from that table's own start, not from the 24-byte header before it, so the first entry
    // is 100.
    int32_t tables = 4 * (nx + 1) + 2 * nx * (ny + 1);
    for (int32_t x = 0; x < nx; x++)
    {
        xo.push_back(tables + (int32_t)slabs.size());
        size_t start = slabs.size();
        for (int32_t y = 0; y < ny; y++)
        {
            // Column offsets count from the start of this x's slabs. Two equal neighbouring
            // offsets mark an empty column, as at x = 0, y = 0 where count is 0.
            xyo.push_back((int16_t)(slabs.size() - start));
            int count = (x + y) % 4;
            for (int k = 0; k < count; k++)
            {
                // Slabs start at z 0, 3 and 6 with lengths 2, 2 and 1, so a full column fills z
                // 0-1, 3-4 and 6, leaving gaps and staying below nz.
                uint8_t top = (uint8_t)(k * 3), length = (uint8_t)(k == 2 ? 1 : 2);
                slabs.insert(slabs.end(), {top, length, (uint8_t)(63 >> k)});
                for (int z = 0; z < length; z++)
                    slabs.push_back((uint8_t)(40 + x * 10 + y + z));
            }
        }
        // One entry past the last y gives the end of that column; without it the table would be
        // shorter than the size counted in tables.
        xyo.push_back((int16_t)(slabs.size() - start));
    }
    // The extra x offset marks the end of all slab data, as the extra y entry does within one x.
    xo.push_back(tables + (int32_t)slabs.size());
    Bytes out;
    // Three sizes, then the pivot with 8 fraction bits: 2, 1 and 9 voxels, where the middle would
    // be 3, 2.5 and 5. The x table, the y table and the slabs must follow in this order, because
    // the offsets were worked out for it.
    for (int32_t v : {nx, ny, nz, 2 << 8, 1 << 8, 9 << 8})
        datawriter::putLE32(out, (uint32_t)v);
    for (int32_t v : xo)
        datawriter::putLE32(out, (uint32_t)v);
    for (int16_t v : xyo)
        datawriter::putLE16(out, (uint16_t)v);
    out.insert(out.end(), slabs.begin(), slabs.end());
    return out;
}

void voxelSeeds()
{
    const uint8_t near[4] = {0x00, 10, 0, 16}, flipped[4] = {0x8C, 60, 40, 24}, wall[4] = {0x10, 120, 200, 8};
    // The levels halve in size, 8 to 4 to 2, as mip levels do.
    put("fuzz_voxel", "mips.kvx", kvxFile({cube(8), cube(4), cube(2)}, near));
    put("fuzz_voxel", "flipped.kvx", kvxFile({cube(5)}, flipped));
    put("fuzz_voxel", "slabs.kvx", kvxFile({slabbedModel(), cube(3)}, wall));
    Bytes damaged = cube(8);
    // For an 8-voxel cube the header and tables take 24 + 36 + 144 = 204 bytes. Each full column
    // is one slab of 3 + 8 = 11 bytes, so this skips 20 columns and changes the length byte of the
    // next from 8 to 200, far more than the model's height.
    damaged[204 + 11 * 20 + 1] = 200;
    put("fuzz_voxel", "damaged.kvx", kvxFile({damaged, cube(4)}, near));
}

// ---- palette.dat and lookup.dat: a choice byte, then the file ----

Bytes chosen(uint8_t choice, const Bytes &file)
{
    Bytes out{choice};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

void paletteSeeds()
{
    datawriter::PaletteDat plain = datawriter::samplePaletteDat();
    put("fuzz_palette", "palette.bin", chosen(0x03, datawriter::paletteDatBytes(plain)));
    datawriter::PaletteDat extra = plain;
    // The added blend table reuses the plain one's bytes under number 1, so only the count and
    // layout of the file differ.
    extra.extraBlends.push_back({1, plain.blend});
    extra.logAlphaTables = 3;
    put("fuzz_palette", "moreblend.bin", chosen(0xC0, datawriter::paletteDatBytes(extra)));
    // Copied from plain, not extra, so that the old layout is written without the added blend
    // table.
    datawriter::PaletteDat old = plain;
    old.oldLayout = true;
    put("fuzz_palette", "oldlayout.bin", chosen(0x02, datawriter::paletteDatBytes(old)));
    datawriter::LookupDat lookup = datawriter::sampleLookupDat();
    put("fuzz_palette", "lookup.bin", chosen(0xC1, datawriter::lookupDatBytes(lookup)));
    // Cut down only after the full lookup file was written above; the second seed reuses the same
    // object with two palettes.
    lookup.palettes.resize(2);
    put("fuzz_palette", "lookup2.bin", chosen(0x41, datawriter::lookupDatBytes(lookup)));
}

// ---- map hacks: even lengths are read beside the map, odd ones through its digest ----

void mapHackSeeds()
{
    std::string every = "// every directive\nsprite 3 angleoff 512 angoff -12 pitch 100 roll -100\n"
                        "sprite 16383 mdxoff 1024 mdyoff -1024 mdzoff 2147483647 notmd notmd2 notmd3\n"
                        "sprite 7 nomdanim nomd2anim nomd3anim away1 away2 light 1 2 3\n";
    // The newline is added only to an odd length, so the seed keeps its route through the target
    // when the directives are edited. The next seed does the reverse with a space.
    put("fuzz_maphack", "every.mhk", every.size() % 2 ? every + "\n" : every);
    // Holds directives before any sprite line, sprite numbers on both sides of the range (16384
    // and -2), a keyword with no number after it, upper case, a quoted name and a block comment.
    std::string warnings = "angleoff 5\nnotmd\nsprite 16384 pitch 3\nsprite -2 roll 4 mdzoff 7 away1\n"
                           "SPRITE 0x10 ANGOFF\nsprite \"quoted\" /* block */ mdyoff 9\n";
    put("fuzz_maphack", "warnings.mhk", warnings.size() % 2 ? warnings : warnings + " ");
}

// ---- a level out of a group file: script and ART lengths, the script, the ART file, the map ----

Bytes level(const std::string &script, const Bytes &art, const Bytes &map)
{
    // Only the script and the ART file need lengths, as the map takes the rest. A 19-byte script
    // with no ART file writes 19 and 0, and the map starts at byte 8 + 19 = 27.
    Bytes out;
    datawriter::putLE32(out, (uint32_t)script.size());
    datawriter::putLE32(out, (uint32_t)art.size());
    out.insert(out.end(), script.begin(), script.end());
    out.insert(out.end(), art.begin(), art.end());
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

Bytes smallArt(int32_t first)
{
    datawriter::ArtFile art;
    art.first = first;
    art.tiles.push_back(datawriter::patternTile(8, 8, 1));
    art.tiles.push_back(datawriter::patternTile(5, 3, 2));
    art.tiles.push_back(datawriter::patternTile(0, 0, 3));
    // back() is the 0 by 0 tile just added, so the animation word lands on a tile without pixels.
    art.tiles.back().anim = 0x0C1234C3;
    return datawriter::artFileBytes(art);
}

void mapGroupSeeds()
{
    using namespace datawriter;
    put("fuzz_mapgroup", "v7.bin",
        level("echo level script\nosdlogcutoff 0\n", smallArt(0), mapFileBytes(sampleMapVersion7())));
    // Version 8's sample is large (200 KB): the map reader's own target has it; here it would slow every run.
    put("fuzz_mapgroup", "script.bin",
        level("alias a \"echo a\"\na\nexec level.cfg\n", smallArt(4000), mapFileBytes(sampleMapVersion9())));
    // The trailing underscore is needed because signed is a C++ keyword.
    ArtFile signed_;
    signed_.signature = true;
    signed_.first = 30000;
    signed_.tiles.push_back(patternTile(16, 2, 4));
    put("fuzz_mapgroup", "v9.bin", level("", artFileBytes(signed_), mapFileBytes(sampleMapVersion9())));
    // The empty braces give an ART length of 0, so the map follows the script directly.
    put("fuzz_mapgroup", "noart.bin", level("set osdlogcutoff 1\n", {}, mapFileBytes(sampleMapVersion7())));
}

// ---- definitions that read files out of the target's group file ----

void defFileSeeds()
{
    put("fuzz_deffiles", "includes.def",
        std::string("include sub.def\n#include loop.def\n#includedefault sub.def\ninclude nothere.def\n"
                    "loadgrp inner.grp\ninclude inner.def\n"));
    // Mixes an artfile with and without a tile number, a texture import with its options, and
    // one.art offered as a picture.
    put("fuzz_deffiles", "tiles.def",
        std::string("artfile { file extra.art tile 300 }\nartfile { file extra.art }\n"
                    "tilefromtexture 50 { file pic.tga alphacut 100 xoff 2 yoff -3 texhitscan nofullbright }\n"
                    "dummytilefrompic 51 one.art\ntilefromtexture 52 { file one.art }\n"
                    "copytile 53 { tile 50 pal 0 }\n"));
    put("fuzz_deffiles", "voxels.def",
        std::string("voxel model.kvx { tile 5 tile0 7 tile1 9 scale 1.5 rotate }\n"
                    "definevoxel model.kvx\ndefinevoxeltiles 20 22\nvoxel one.art { tile 6 }\n"));
    // Order matters: basepalette 2 copies 1 and blendtable 5 copies 2, so each source is defined
    // before its copy.
    put("fuzz_deffiles", "palettes.def",
        std::string("basepalette 1 { raw { file pal.raw offset 0 shiftleft 2 } }\n"
                    "basepalette 2 { copy 1 }\npalookup 3 { raw { file shades.raw } }\n"
                    "palookup 4 { raw { file blend.raw offset 256 noshades } }\n"
                    "blendtable 2 { raw { file blend.raw } }\nblendtable 5 { copy 2 }\n"
                    "numalphatables 4\nbasepalette 6 { raw { file shades.raw offset 8000 } }\n"));
}

// ---- console scripts ----

void consoleScriptSeeds()
{
    put("fuzz_osdscript", "exec.cfg",
        std::string("// scripts\nexec other.cfg\nexec inside.cfg\nexec empty.cfg\nexec nothere.cfg\n"
                    "exec fuzz.cfg\nexec\nexec a b\n"));
    put("fuzz_osdscript", "fileinfo.cfg",
        std::string("fileinfo data.bin\nfileinfo files.grp\nfileinfo nothere\nfileinfo\n"
                    "fileinfo \"other.cfg\"; echo done\n"));
    // The alias is defined, run, bound to a key and then removed, which leaves the binding naming
    // an alias that is gone.
    put("fuzz_osdscript", "cvars.cfg",
        std::string("f_number 9\nset f_text abcdefghijklmnopqrstuvwxyz\nalias go \"exec other.cfg; echo gone\"\ngo\n"
                    "bind x go\ncount a b c d e\nunalias go\ncvarlist\nhelp exec\n"));
}

// ---- screen drawing: a settings byte, then records ----

void screenTile(Bytes &out, int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, uint16_t orientation,
                int8_t shade, uint8_t alpha, int16_t cx1, int16_t cy1, int16_t cx2, int16_t cy2)
{
    // The kind byte 0 starts a record of fixed size: 1 + 12 + 6 + 4 + 8 = 31 bytes. A change to
    // the fields here has to match what the screen target reads, or the records after it shift.
    out.push_back(0);
    for (int32_t v : {x, y, zoom})
        datawriter::putLE32(out, (uint32_t)v);
    // The orientation is cast only so that the list has one element type; the cast back keeps its
    // bits, so 0x8000 is written unchanged.
    for (int16_t v : {angle, tile, (int16_t)orientation})
        datawriter::putLE16(out, (uint16_t)v);
    out.insert(out.end(), {(uint8_t)shade, 1, alpha, 0});
    for (int16_t v : {cx1, cy1, cx2, cy2})
        datawriter::putLE16(out, (uint16_t)v);
}

void screenText(Bytes &out, int16_t x, int16_t y, int8_t colour, int8_t background, bool small, const std::string &text)
{
    out.push_back(1);
    datawriter::putLE16(out, (uint16_t)x);
    datawriter::putLE16(out, (uint16_t)y);
    // The length is a single byte, so text must be at most 255 characters: 256 would be written as
    // 0 and its characters would be left over as records. A background of -1 is stored as 255.
    out.insert(out.end(), {(uint8_t)colour, (uint8_t)background, (uint8_t)small, (uint8_t)text.size()});
    out.insert(out.end(), text.begin(), text.end());
}

void screenSeeds()
{
    // Every orientation bit on its own, at the centre of the 320 x 200 screen.
    Bytes bits{0};
    // Each of the 16 tiles also gets its own angle, in steps of 128 up to 1920, and the tile
    // numbers cycle through 0 to 5.
    for (int k = 0; k < 16; k++)
        screenTile(bits, 160 << 16, 100 << 16, 65536, (int16_t)(k * 128), (int16_t)(k % 6), (uint16_t)(1 << k), 0, 0, 0,
                   0, 159, 119);
    // Kind 2 is a record of one byte with no fields.
    bits.push_back(2);
    put("fuzz_screen", "bits.bin", bits);
    // Persistent tiles over two pages, translucent and masked, clipped, turned and zoomed.
    Bytes pages{0x05};
    screenTile(pages, 160 << 16, 100 << 16, 65536, 0, 0, 0x40 | 0x80 | 0x10, 0, 0, 0, 0, 319, 199);
    // Positions and zoom have 16 fraction bits: 3 << 16 draws at three times the size, 20000 at
    // about 0.31 and 1 << 20 at 16 times.
    screenTile(pages, 40 << 16, 30 << 16, 3 << 16, 300, 1, 0x80 | 0x1 | 0x8, 4, 0, 10, 10, 100, 80);
    screenTile(pages, 100 << 16, 60 << 16, 20000, 1500, 3, 0x80 | 0x20 | 0x4 | 0x2, 10, 128, 0, 0, 159, 119);
    screenTile(pages, 0, 0, 65536, 0, 2, 0x400 | 0x800 | 0x100 | 0x200, -8, 200, 0, 0, 159, 119);
    pages.push_back(2);
    screenTile(pages, 80 << 16, 60 << 16, 1 << 20, 512, 4, 0x1000 | 0x2000 | 0x8, 0, 0, 0, 0, 159, 119);
    pages.push_back(2);
    pages.push_back(2);
    put("fuzz_screen", "pages.bin", pages);
    Bytes text{0};
    screenText(text, 2, 2, 31, -1, false, "Hello ^12colour ^3and^ back");
    screenText(text, 150, 110, 64, 2, true, "small font past the edge");
    // Starts left of and above the screen, with a control byte, two bytes above 127, the
    // out-of-range colour code 999 and a caret with no number after it.
    screenText(text, -4, -3, 0, 0, false, std::string("\x01\xff\x80^999^") + "x");
    text.push_back(2);
    put("fuzz_screen", "text.bin", text);
}

// ---- map views: a map file and four choice bytes after it ----

void mapViewSeeds()
{
    using namespace datawriter;
    struct Seed
    {
        const char *name;
        MapImage map;
        uint8_t choice[4];
    } seeds[] = {
        {"v7.map", sampleMapVersion7(), {0x46, 0x00, 1, 0}},
        {"v7side.map", sampleMapVersion7(), {0x28, 0x3F, 40, 200}},
        {"v9.map", sampleMapVersion9(), {0x83, 0x1D, 3, 1}},
    };
    for (const Seed &seed : seeds)
    {
        // The choices go at the end so that the map file still starts at byte 0 and its own
        // offsets hold.
        Bytes out = mapFileBytes(seed.map);
        out.insert(out.end(), seed.choice, seed.choice + 4);
        put("fuzz_mapview", seed.name, out);
    }
}

} // namespace

// ---- models ----

// The sample bear and gun, a one-frame model and the damaged files; fuzz_md2 adds the ident itself, so its seeds
// start after it. fuzz_modeldraw's seeds are 24 choice bytes and a model file.
void modelSeeds()
{
    datawriter::Md3Model one = datawriter::sampleBearModel();
    // The frame names and each surface's vertex frames are cut together, so that both still agree
    // on one frame. This must happen before the model is turned into bytes below.
    one.frameNames.resize(1);
    for (datawriter::Md3Surface &s : one.surfaces)
        s.xyz.resize(1);
    const Bytes bear = datawriter::md3FileBytes(datawriter::sampleBearModel()), single = datawriter::md3FileBytes(one);
    const Bytes gun = datawriter::md2FileBytes(datawriter::sampleGunModel());
    put("fuzz_md3", "bear.md3", bear);
    put("fuzz_md3", "one.md3", single);
    put("fuzz_md2", "gun", Bytes(gun.begin() + 4, gun.end()));
    for (const datawriter::NamedFile &f : datawriter::brokenModelFiles())
    {
        // The size test comes first because a damaged file may be shorter than the four bytes
        // compared; such a file goes to the MD3 target.
        if (f.data.size() >= 4 && memcmp(f.data.data(), "IDP2", 4) == 0)
            put("fuzz_md2", f.name, Bytes(f.data.begin() + 4, f.data.end()));
        else
            put("fuzz_md3", f.name, f.data);
    }
    struct Choice
    {
        const char *name;
        uint8_t bytes[24];
        // Points at the byte vectors above, which live until the function ends, so bear can serve
        // three seeds without copies.
        const Bytes *model;
    } choices[] = {
        {"bear-buffers", {0x7F, 1, 0, 3, 16, 0, 0, 0, 0, 4, 0, 25, 0, 5, 0, 0, 0, 64, 64, 32, 0, 0, 0, 3}, &bear},
        {"bear-immediate", {0x31, 0, 1, 2, 16, 4, 2, 1, 1, 8, 1, 0, 2, 5, 0, 4, 0, 32, 48, 0, 1, 8, 4, 20}, &bear},
        {"bear-floor-flipped",
         {0x9B, 3, 3, 0, 8, 0, 0, 0, 0, 2, 0, 90, 0, 6, 0, 0x28, 0, 64, 64, 100, 0, 0, 0, 9},
         &bear},
        {"gun-screen", {0x0F, 2, 0, 1, 16, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0x40, 0x80, 0, 32, 32, 0, 0, 0, 0, 1}, &gun},
        {"one-frame", {0x01, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0x0C, 0, 64, 64, 0, 0, 0, 0, 0}, &single},
    };
    for (const Choice &c : choices)
    {
        Bytes b(c.bytes, c.bytes + 24);
        b.insert(b.end(), c.model->begin(), c.model->end());
        put("fuzz_modeldraw", c.name, b);
    }
}

// The sample voxel shapes and the damaged voxel files, each in the target of its format.
void voxelModelSeeds()
{
    for (const auto &list : {datawriter::sampleVoxelFiles(), datawriter::brokenVoxelFiles()})
        for (const datawriter::NamedFile &f : list)
        {
            // The last three characters pick the target, so a name ending in .kvx goes to
            // fuzz_voxmodel_kvx. Names need at least three characters, as substr throws when the
            // start wraps past the end.
            const std::string extension = f.name.substr(f.name.size() - 3);
            put("fuzz_voxmodel_" + extension, f.name, f.data);
        }
}

// ---- the game's tic loop ----

// The GT sample set's maps, which its script plays: the level, the actors, the world update, the player's course,
// the doors and the switches.
void gameTicSeeds(void)
{
    using datawriter::GameKind;
    const struct
    {
        const char *name;
        datawriter::MapImage map;
    } maps[] = {
        {"level.map", datawriter::sampleLevelMap(GameKind::Gt)},
        {"actors.map", datawriter::sampleActorMap(GameKind::Gt)},
        {"world.map", datawriter::sampleWorldMap(GameKind::Gt)},
        {"player.map", datawriter::samplePlayerMap(GameKind::Gt)},
        {"doors.map", datawriter::sampleDoorMap(GameKind::Gt)},
        {"switches.map", datawriter::sampleSwitchMap(GameKind::Gt)},
    };
    // These are bare map files with no choice bytes, since that target writes its whole input out
    // as the map.
    for (const auto &m : maps)
        put("fuzz_gametic", m.name, datawriter::mapFileBytes(m.map));
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: make_engine_seeds DIR\n");
        return 2;
    }
    root = argv[1];
    // Made before the seeds because put creates only the last folder of its path; for the same
    // reason the parent of DIR must exist.
    mkdir(root.c_str(), 0777);
    voxelSeeds();
    paletteSeeds();
    mapHackSeeds();
    mapGroupSeeds();
    defFileSeeds();
    consoleScriptSeeds();
    screenSeeds();
    mapViewSeeds();
    modelSeeds();
    voxelModelSeeds();
    gameTicSeeds();
    return failed ? 1 : 0;
}
