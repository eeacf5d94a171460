// Definition scripts: the loader and keyword loop, every keyword's messages, and the effects on tiles, voxels,
// skies, palettes and tables, with trees on disk and in a zip.
#include "defs_fixture.h"

#include "glrenderer.h"
#include "voxelcube.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

using datawriter::Bytes;

namespace
{

// Each snippet is the whole main file; the transcript is what the console prints while it loads.
struct MessageCase
{
    const char *def;
    // Compared with what run() returns, so it lacks the "Loading" line and the loader's closing
    // newline.
    const char *transcript;
};

// The script runner comes in as a pointer because run() is a protected static member: a test body
// may name it, a free function may not. The cases run in order against the same engine state, so
// an effect of one case is still there for the next.
void expectTranscripts(DefsTest *, const MessageCase *cases, size_t count, std::string (*run)(const std::string &))
{
    for (size_t i = 0; i < count; i++)
        EXPECT_EQ(cases[i].transcript, run(cases[i].def)) << "definition:\n" << cases[i].def;
}

TEST_F(DefsTest, GeneralKeywordMessages)
{
    // These files set up the include chains. In the ping and pong pair, main.def includes
    // ping.def, which includes pong.def, whose first line asks for ping.def again. That file is
    // still open, so the error names pong.def:1, the place of the refused include, and not
    // main.def.
    write("sub.def", "echo inner\n");
    write("self.def", "echo again\ninclude self.def\n");
    write("ping.def", "include pong.def\n");
    write("pong.def", "include ping.def\n");
    // An unknown word at the top level is reported and the loop goes on with the next word, which
    // is why "after" still appears. Inside a mapinfo block an unknown word passes silently. File
    // names with a leading slash or a ".." part are refused before any lookup, with either kind of
    // slash.
    static const MessageCase cases[] = {
        {"echo hello", "hello\n"},
        {"ECHO \"two words\"", "two words\n"},
        {"bogus\necho after", "Error on line main.def:1.\nafter\n"},
        {"echo", "Error on line main.def:1: unexpected eof\n"},
        {"include sub.def", "inner\n"},
        {"#INCLUDE sub.def", "inner\n"},
        {"\ninclude missing.def", "Warning: Failed including missing.def on line main.def:2\n"},
        {"include self.def", "again\nError: Recursive include of self.def on line self.def:2\n"},
        {"include ping.def", "Error: Recursive include of ping.def on line pong.def:1\n"},
        {"include main.def", "Error: Recursive include of main.def on line main.def:1\n"},
        {"include /etc/passwd", "Error: file name \"/etc/passwd\" refused (absolute or \"..\") on line main.def:1\n"},
        {"include ../up.def", "Error: file name \"../up.def\" refused (absolute or \"..\") on line main.def:1\n"},
        {"include a/../../b.def",
         "Error: file name \"a/../../b.def\" refused (absolute or \"..\") on line main.def:1\n"},
        {"include a\\..\\b.def", "Error: file name \"a\\..\\b.def\" refused (absolute or \"..\") on line main.def:1\n"},
        {"mapinfo { mapmd4 0123 }", "Error: mapinfo: Invalid 'mapmd4' digest \"0123\" on line main.def:1\n"},
        {"mapinfo { mapmd4 0123456789abcdef0123456789abcdeX }",
         "Error: mapinfo: Invalid 'mapmd4' digest \"0123456789abcdef0123456789abcdeX\" on line main.def:1\n"},
        {"mapinfo { mhkfile /abs.mhk }",
         "Error: file name \"/abs.mhk\" refused (absolute or \"..\") on line main.def:1\n"},
        {"mapinfo { bogus 1 }", ""},
        {"globalflags 3 shadefactor 20 loadgrp x.grp cachesize 9 globalgameflags 4", ""},
        {"music { id a file b.ogg } sound { id 1 file c.wav } echo ok", "ok\n"},
        {"animsounds x { 1 2 3 } cutscene y { a b { c } } newgamechoices { q { r } } echo ok", "ok\n"},
        {"rffdefineid a b 3 c echo ok", "ok\n"},
        {"define FOO 5 define FOO bar", "Error on line main.def:1: expecting symbol, got \"bar\"\n"},
    };
    expectTranscripts(this, cases, sizeof cases / sizeof cases[0], run);
    // The table above only shows that these keywords print nothing, so they run again here for
    // their effect. The shade factor is kept twice, as an integer and as a float, and both copies
    // must agree.
    run("globalflags 3 shadefactor 20");
    EXPECT_EQ(3, defsGlobalFlags);
    EXPECT_EQ(20, paletteVisibleShades);
    EXPECT_EQ(20.0f, paletteVisibleShadesFloat);
}

TEST_F(DefsTest, TileKeywordMessages)
{
    // Tile numbers run from 0 to 30703, so 30704 is the first one refused and -1 tests the lower
    // end. For animtilerange the difference between the two tiles is what counts: 10 to 300 is
    // 290, above 255, and 10 to 5 is negative, which type 2 refuses but type 3, tested further
    // down, accepts.
    static const MessageCase cases[] = {
        {"dummytile 30704 8 8", "Error: dummytile: Invalid tile number on line main.def:1\n"},
        {"dummytile -1 8 8", "Error: dummytile: Invalid tile number on line main.def:1\n"},
        {"dummytilerange 5 2 4 4", "Warning: dummytilerange: backwards tile range on line main.def:1\n"},
        {"dummytilerange 5 30704 4 4", "Error: dummytilerange: Invalid tile range on line main.def:1\n"},
        {"dummytilerange 5 6 40000 4", "Error: dummytilerange: tile size above 32767 on line main.def:1\n"},
        {"undefinetile 40000", "Error: undefinetile: Invalid tile number on line main.def:1\n"},
        // The values after an invalid tile are not read: they come back as unknown words.
        {"setuptile 99999 1 2", "Error: setuptile: Invalid tile number on line main.def:1\nError on line "
                                "main.def:1.\nError on line main.def:1.\n"},
        {"animtilerange 10 5 3 2", "Error: animtilerange: tile difference can be at most 255 on line main.def:1\n"},
        {"animtilerange 10 5 3 4", "Error: animtilerange: animation type must be 0, 1, 2 or 3 on line main.def:1\n"},
        {"animtilerange 10 300 3 2", "Error: animtilerange: tile difference can be at most 255 on line main.def:1\n"},
        {"animtilerange 30704 5 3 2", "Error: animtilerange: Invalid tile number on line main.def:1\n"},
        {"dummytilefrompic 30704 x.png", "Error: importtile: Invalid tile number on line main.def:1\n"},
        {"dummytilefrompic 7 nothere.png", "Error: file \"nothere.png\" does not exist\n"},
        {"tilefromtexture 30704 { file x.png }",
         "Error: missing or invalid 'tile number' for texture definition near line main.def:1\n"},
        {"tilefromtexture 7 { }", "\nError: missing 'file name' for tilefromtexture definition near line main.def:1"},
        {"tilefromtexture 7 { xoff 3 }", ""},
        {"copytile 60 { pal 252 }", "Error: copytile 'palette number' out of range (max=251)\n"},
        {"copytile 60 { tile 30704 }", "Error: copytile: Invalid tile number on line main.def:1\n"},
        {"copytile 60 { tile 50 pal 77 }", "Error: copytile: palette 77 has no shade table on line main.def:1\n"},
        {"copytile 99999 { tile 50 }", "Error: copytile: Invalid tile number on line main.def:1\n"},
        {"artfile { tile 5 }", "Error: missing 'file name' for artfile definition near line main.def:1\n"},
        {"artfile { file nothere.art }", ""},
        {"definevoxeltiles 1 2", "Warning: Ignoring voxel tiles definition.\n"},
        {"definevoxel nothere.kvx", "Failure loading voxel file \"nothere.kvx\"\n"},
        {"voxel nothere.kvx { tile 5 echo inside }\necho after", "Failure loading voxel file \"nothere.kvx\"\nafter\n"},
        {"voxel ../x.kvx { tile 5 }",
         "Error: file name \"../x.kvx\" refused (absolute or \"..\") on line main.def:1\n"},
        {"multipsky 30704 { echo hidden } echo shown", "shown\n"},
    };
    expectTranscripts(this, cases, sizeof cases / sizeof cases[0], run);
}

TEST_F(DefsTest, PaletteKeywordMessages)
{
    // The file is too short for each use below: a base palette needs 768 bytes and a blend table
    // 65536. Read from offset 600 it has only 100 bytes left, too few for a shade table as well.
    write("short.pal", Bytes(700, 1));
    // A copy whose source is its own target gets a different message from a copy of a missing
    // table, so both are listed for each kind. In makepalookup, giving remappal twice counts as
    // breaking the "exactly one" rule just as giving remappal and remapself together does.
    static const MessageCase cases[] = {
        {"basepalette 256 { raw { file x } } echo next",
         "Error: basepalette: Invalid basepal number on line main.def:1\nnext\n"},
        {"basepalette 3 { raw { offset 1 } }", "Error: basepalette: No filename provided on line main.def:1\n"},
        {"basepalette 3 { raw { file short.pal offset -1 } }",
         "Error: basepalette: Invalid file offset on line main.def:1\n"},
        {"basepalette 3 { raw { file short.pal shiftleft 8 } }",
         "Error: basepalette: Invalid left shift provided on line main.def:1\n"},
        {"basepalette 3 { raw { file none.pal } }",
         "Error: basepalette: Failed opening \"none.pal\" on line main.def:1\n"},
        {"basepalette 3 { raw { file short.pal } }", "Error: basepalette: Read failed on line main.def:1\n"},
        {"basepalette 3 { raw { file short.pal offset 9999 } }",
         "Error: basepalette: Read failed on line main.def:1\n"},
        {"basepalette 3 { copy 3 }", "Error: basepalette: Invalid source basepal number on line main.def:1\n"},
        {"basepalette 3 { copy 9 }", "Error: basepalette: Source basepal does not exist on line main.def:1\n"},
        {"palookup 300 { }", "Error: palookup: Invalid pal number on line main.def:1\n"},
        {"palookup 5 { raw { file short.pal offset 600 } }", "Error: palookup: Read failed on line main.def:1\n"},
        {"palookup 5 { copy 5 }", "Error: palookup: Invalid source pal number on line main.def:1\n"},
        {"palookup 5 { copy 77 }", "Error: palookup: Source palookup does not exist on line main.def:1\n"},
        {"palookup 5 { makepalookup { red 9 } }", "Error: palookup: Invalid remappal on line main.def:1\n"},
        {"palookup 5 { makepalookup { remappal 300 } }", "Error: palookup: Invalid remappal on line main.def:1\n"},
        {"blendtable 256 { }", "Error: blendtable: Invalid blendtable number on line main.def:1\n"},
        {"blendtable 3 { raw { file short.pal } }", "Error: blendtable: Read failed on line main.def:1\n"},
        {"blendtable 3 { copy 44 }", "Error: blendtable: Source blendtable does not exist on line main.def:1\n"},
        {"blendtable 3 { copy 3 }", "Error: blendtable: Invalid source blendtable number on line main.def:1\n"},
        {"blendtable 3 { glblend { forward { src ONE dst ZERO alpha 0.5 } both { top SRC_ALPHA } } } echo ok", "ok\n"},
        {"numalphatables 5", "Error: numalphatables: Invalid value on line main.def:1\n"},
        {"undefbasepaletterange 5 2", "Error: undefbasepaletterange: Invalid range on line main.def:1\n"},
        {"undefpalookuprange 0 256", "Error: undefpalookuprange: Invalid range on line main.def:1\n"},
        {"undefblendtablerange -1 3", "Error: undefblendtablerange: Invalid range on line main.def:1\n"},
        {"makepalookup { red 1 }", "Error: missing 'palette number' for palookup definition near line main.def:1\n"},
        {"makepalookup { pal 252 }",
         "Error: 'palette number' out of range (1 .. 251) for palookup definition near line main.def:1\n"},
        {"makepalookup { pal 0 }",
         "Error: 'palette number' out of range (1 .. 251) for palookup definition near line main.def:1\n"},
        {"makepalookup { pal 9 remappal 1 remapself }",
         "Error: must have exactly one of either 'remappal' or 'remapself' for palookup definition near line "
         "main.def:1\n"},
        {"makepalookup { pal 9 remappal 1 remappal 2 }",
         "Error: must have exactly one of either 'remappal' or 'remapself' for palookup definition near line "
         "main.def:1\n"},
        {"makepalookup { pal 9 remappal 252 }",
         "Error: 'remap palette number' out of range (max=251) for palookup definition near line main.def:1\n"},
    };
    expectTranscripts(this, cases, sizeof cases / sizeof cases[0], run);
    // Shade table 0 undefined: the tables built from it are refused.
    EXPECT_EQ("Error: palookup: Shade tables not loaded on line main.def:2\n",
              run("palookup 0 { undef }\npalookup 6 { copy 0 }"));
    // Undefining table 0 also withdraws the loaded flag for the shade tables. This step comes last
    // because the other cases need those tables; the next test gets them back from loadpalette()
    // in SetUp.
    EXPECT_EQ(0, paletteLoadedFlags & PALETTE_LOADED_SHADES);
}

TEST_F(DefsTest, TextureAndModelMessages)
{
    // The definitions below check that a named file exists and do not decode it at that point, so
    // plain text will do as a picture.
    write("tex.png", "not really a picture");
    static const MessageCase cases[] = {
        {"definetexture 5 0 0 0 1 1 nothere.png", "Error: file \"nothere.png\" does not exist\n"},
        {"definetexture 5 0 0 0 1 1 tex.png", ""},
        {"defineskybox 5 0 0 a b tex.png tex.png tex.png tex.png",
         "Error: file \"a\" does not exist\nError: file \"b\" does not exist\n"},
        {"definetint 3 1 2 3 0", ""},
        {"definemodel m.md3 1.0 0 definemodelframe f 10 5",
         "Warning: definemodelframe: backwards tile range on line main.def:1\n"},
        {"definemodelskin 0 nothere.png", "Error: file \"nothere.png\" does not exist\n"},
        {"model m.md3 { frame { tile0 10 tile1 5 } }",
         "Warning: model: frame: backwards tile range on line main.def:1\n"},
        {"model m.md3 { frame { name x } }", "Error: model: frame: Invalid tile range on line main.def:1\n"},
        {"model m.md3 {\nanim { frame1 b }\n}",
         "Error: missing 'start frame' for anim definition near line main.def:2\n"},
        {"model m.md3 { anim { frame0 a fps 10 } }",
         "Error: missing 'end frame' for anim definition near line main.def:1\n"},
        {"model m.md3 { skin { pal 0 } }", "Error: missing 'skin filename' for skin definition near line main.def:1\n"},
        {"model m.md3 { glow { file nothere.png } }", "Error: file \"nothere.png\" does not exist\n"},
        {"model m.md3 { hud { tile 40000 nobob } }", "Error: hud: Invalid tile range on line main.def:1\n"},
        {"model m.md3 { scale 2.0 shade 1 zadd 0.5 yoffset 1 flags 2 hud { tile 5 xadd 1 fov 90 } }", ""},
        {"texture 100 {\npal 0 { file tex.png }\n}", ""},
        {"texture 100 {\npal 0 {\n}\n}", "Error: missing 'file name' for texture definition near line main.def:2\n"},
        {"texture 100 { pal 300 { file tex.png } }",
         "Error: missing or invalid 'palette number' for texture definition near line main.def:1\n"},
        {"texture 30704 {\npal 0 { }\ndetail { }\n}",
         "Error: missing or invalid 'tile number' for texture definition near line main.def:1\n"},
        {"tile 100 { glow { } }", "Error: missing 'file name' for texture definition near line main.def:1\n"},
        {"tile 100 { normal { file nothere.png scale 2 } }", "Error: file \"nothere.png\" does not exist\n"},
        {"skybox { tile 5 front tex.png }", "Error: skybox: missing 'right face filename' near line main.def:1\n"
                                            "Error: skybox: missing 'back face filename' near line main.def:1\n"
                                            "Error: skybox: missing 'left face filename' near line main.def:1\n"
                                            "Error: skybox: missing 'top face filename' near line main.def:1\n"
                                            "Error: skybox: missing 'bottom face filename' near line main.def:1\n"},
        {"skybox { ft tex.png rt tex.png bk tex.png lf tex.png up tex.png dn nothere.png }",
         "Error: skybox: missing 'tile number' near line main.def:1\nError: file \"nothere.png\" does not exist\n"},
        {"highpalookup { pal 3 file tex.png }",
         "Error: missing or invalid 'base palette number' for highpalookup definition near line main.def:1\n"},
        {"highpalookup { basepal 0 pal 252 }",
         "Error: missing or invalid 'palette number' for highpalookup definition near line main.def:1\n"},
        {"highpalookup { basepal 0 pal 3 }",
         "Error: missing 'file name' for highpalookup definition near line main.def:1\n"},
        {"highpalookup { basepal 0 pal 3 file nothere.png }", "Error: file \"nothere.png\" does not exist\n"},
        {"tint { red 300 }", "Error: tint: missing 'palette number' near line main.def:1\n"},
        {"tint { pal 3 r 1 g 2 b 3 sr 4 sg 5 sb 6 flags 1 }", ""},
        {"undefmodel 30704", "Error: undefmodel: Invalid tile number on line main.def:1\n"},
        {"undefmodelof 5", "Warning: undefmodelof: currently non-functional.\n"},
        {"undefmodelof -5", "Error: undefmodelof: Invalid tile number on line main.def:1\n"},
        {"undefmodelrange 9 2", "Warning: undefmodelrange: backwards tile range on line main.def:1\n"},
        {"undeftexture 40000", "Error: undeftexture: Invalid tile number on line main.def:1\n"},
        {"undeftexturerange 0 40000", "Error: undeftexturerange: Invalid tile range on line main.def:1\n"},
        {"alphahack 5 0.5 alphahackrange 9 40000 0.5",
         "Error: alphahackrange: Invalid tile range on line main.def:1\n"},
    };
    expectTranscripts(this, cases, sizeof cases / sizeof cases[0], run);
}

TEST_F(DefsTest, TextureOriginalSizeMakesABlankTile)
{
    // The content is not a picture, so the tile's size can only come from orig_sizex and
    // orig_sizey.
    write("tex.png", "present");
    run("texture 100 { pal 0 { file tex.png orig_sizex 64 orig_sizey 32 } }");
    EXPECT_EQ(64, tileSizes[100].x);
    EXPECT_EQ(32, tileSizes[100].y);
    // The size class packs the two base-2 logarithms: 64 is 2 to the 6th for the low four bits, 32
    // is 2 to the 5th for the high four, which gives 0x56.
    EXPECT_EQ(0x56, tileSizeClass[100]);
    run("texture 101 { pal 0 { file tex.png orig_sizex 64 } }");
    EXPECT_EQ(0, tileSizes[101].x) << "without orig_sizey the tile is unchanged";
    run("texture 102 { pal 0 { file nothere.png orig_sizex 64 orig_sizey 32 } }");
    EXPECT_EQ(0, tileSizes[102].x) << "a missing file leaves the tile alone";
}

TEST_F(DefsTest, DummyTilesAndTheirFamily)
{
    // A defined symbol can stand wherever a number is expected, so FOO creates tile 5.
    run("define FOO 5 dummytile FOO 16 16");
    EXPECT_EQ(16, tileSizes[5].x);
    EXPECT_EQ(16, tileSizes[5].y);

    run("dummytile 100 32 32");
    EXPECT_EQ(32, tileSizes[100].x);
    EXPECT_EQ(0, tileAnims[100].frames);
    // The tile still has its 32 x 32 size from the run before, which is what makes an ignored
    // definition visible. The next steps build on one another in the same way, so their order
    // matters.
    run("dummytile 100 -5 32");
    EXPECT_EQ(32, tileSizes[100].x) << "a negative width changes nothing";
    run("dummytile 100 0 32");
    EXPECT_EQ(0, tileSizes[100].x) << "a zero width removes the tile";
    run("dummytile 100 65536 8");
    EXPECT_EQ(0, tileSizes[100].x) << "sizes are taken as 16-bit values: 65536 is 0";

    // A tile whose pixels are in the cache gets a new size: the old block must not be read with it.
    ASSERT_EQ(1, tileEnsureLoaded(50));
    run("dummytile 50 64 64");
    // The cached block holds 8 x 4 = 32 bytes while the new size calls for 64 x 64 = 4096, so the
    // pointer has to be dropped together with the old size.
    EXPECT_EQ(nullptr, tilePixels[50]);
    EXPECT_EQ(64, tileSizes[50].x);

    // Both ends of a range are included, so this makes the four tiles 200 to 203. The next range
    // removes only 201 and 202, and 203 has to keep its width.
    run("dummytilerange 200 203 4 6");
    for (int t = 200; t <= 203; t++)
        EXPECT_EQ(6, tileSizes[t].y) << t;
    run("dummytilerange 201 202 0 6");
    EXPECT_EQ(0, tileSizes[201].x);
    EXPECT_EQ(4, tileSizes[203].x);
    run("undefinetile 200 undefinetilerange 203 203");
    EXPECT_EQ(0, tileSizes[200].x);
    EXPECT_EQ(0, tileSizes[203].x);

    // The order after the tile is width, height, x offset, y offset. The range form takes a first
    // and a last tile and gives the same four values to each tile between them, so tiles 8 and 9
    // both get 30, 40, 5 and 6.
    run("setuptile 7 10 20 -3 4 setuptilerange 8 9 30 40 5 6");
    EXPECT_EQ(10, tileSetupSizeX[7]);
    EXPECT_EQ(20, tileSetupSizeY[7]);
    EXPECT_EQ(-3, tileSetupOffsetX[7]);
    EXPECT_EQ(4, tileSetupOffsetY[7]);
    EXPECT_EQ(40, tileSetupSizeY[9]);
    EXPECT_EQ(6, tileSetupOffsetY[8]);
    // Each value is stored as soon as it is read. 11 and 22 are therefore in place when "bad"
    // fails to parse, and the rest of the entry is left as it was.
    run("setuptile 12 11 22 bad");
    EXPECT_EQ(22, tileSetupSizeY[12]) << "values read before a failed one are kept";
}

TEST_F(DefsTest, AnimationAndFlagRanges)
{
    // These two bits are flags that share the byte with the speed and the animation type, so
    // setting an animation must not wipe them.
    tileAnims[10].speedType = 0x30;
    run("animtilerange 10 5 3 3");
    EXPECT_EQ(5, tileAnims[10].frames);
    // The type goes in the top two bits and the speed in the low four: 3 << 6 is 0xC0, and with
    // the flags 0x30 and the speed 3 the byte becomes 0xF3. The frame count is the distance
    // between the tiles, here 10 - 5 = 5.
    EXPECT_EQ(0xC0 | 0x30 | 3, tileAnims[10].speedType) << "backward, speed 3, flags kept";
    run("animtilerange 20 24 99 2");
    EXPECT_EQ(4, tileAnims[20].frames);
    EXPECT_EQ(0x80 | 15, tileAnims[20].speedType) << "speed is clamped to 15";

    // Unlike dummytilerange, this keyword cuts the range to the valid tiles instead of refusing
    // it: -5 to 40000 becomes 0 to 30703, and entry 30704 has to stay untouched.
    run("texhitscanrange -5 40000 nofullbrightrange 3 4");
    EXPECT_EQ(0x20, tileAnims[0].speedType & 0x20);
    EXPECT_EQ(0x20, tileAnims[30703].speedType & 0x20);
    EXPECT_EQ(0, tileAnims[30704].speedType & 0x20);
    EXPECT_EQ(0x10, tileAnims[4].speedType & 0x10);
    EXPECT_EQ(0, tileAnims[5].speedType & 0x10);
}

TEST_F(DefsTest, SingleTileArtImportTakesPixelsFromTheFirstPixelByte)
{
    // One tile of 3 x 2 gives six pixel bytes. The images that follow are variations of it: cut
    // short, with a second tile added, and with an empty tile.
    datawriter::ArtFile one;
    one.first = 0;
    one.tiles.push_back(datawriter::patternTile(3, 2, 40));
    one.tiles[0].anim = 0x00000205;
    Bytes exact = datawriter::artFileBytes(one);
    // The cut lengths below count on a 24-byte header, so the test stops here if the writer's
    // layout ever differs.
    ASSERT_EQ(24u + 6u, exact.size());
    write("exact.art", exact);
    // Two of the six pixels are present, so the header can be read but the picture is incomplete.
    Bytes header(exact.begin(), exact.begin() + 26); // the header and two pixels only
    write("short.art", header);
    datawriter::ArtFile two = one;
    two.tiles.push_back(datawriter::patternTile(1, 1, 3));
    write("two.art", datawriter::artFileBytes(two));
    datawriter::ArtFile empty = one;
    empty.tiles[0] = datawriter::ArtTile();
    Bytes emptyBytes = datawriter::artFileBytes(empty);
    // A header for an empty tile has no pixels behind it and ends at 24 bytes, so two bytes are
    // added to reach the minimum length.
    emptyBytes.resize(26); // the shortest image the check accepts
    write("empty.art", emptyBytes);

    EXPECT_EQ("", run("dummytilefrompic 70 exact.art"));
    EXPECT_EQ(3, tileSizes[70].x);
    EXPECT_EQ(one.tiles[0].pixels, pixelsOf(70)) << "the pixels start right after the 24-byte header";
    EXPECT_EQ(0, tileAnims[70].frames) << "dummytilefrompic clears the animation";

    // Here a positive result means that the tile was changed: 1 with pixels, 2 removed, 3 blank
    // because pixels are missing. Negative results are refusals, with a separate value each for
    // too many tiles, a file of an unusable form and a file that can't be opened.
    EXPECT_EQ(1, defsImportTileImage("exact.art", 71, 255));
    // The script keyword above cleared the animation, while this direct call keeps it: the word
    // 0x00000205 has 5 in its lowest bits, the frame count.
    EXPECT_EQ(5, tileAnims[71].frames) << "the ART animation word is unpacked";
    EXPECT_EQ(3, defsImportTileImage("short.art", 72, 255));
    EXPECT_EQ(3, tileSizes[72].x) << "a header without all pixels makes a blank tile";
    EXPECT_EQ(-768, defsImportTileImage("two.art", 73, 255));
    EXPECT_EQ("Error: \"two.art\" has more than one tile, in importtile definition near line main.def:1\n",
              run("dummytilefrompic 73 two.art"));
    // The tile gets a size first, since a removal would not show on a tile that is already empty.
    tileSetSize(74, 4, 4);
    EXPECT_EQ(2, defsImportTileImage("empty.art", 74, 255));
    EXPECT_EQ(0, tileSizes[74].x) << "an ART tile of size 0 removes the tile";
    write("tiny.bin", Bytes(10, 0));
    EXPECT_EQ(-256, defsImportTileImage("tiny.bin", 75, 255));
    EXPECT_EQ(-1, defsImportTileImage("nothere.art", 75, 255));
}

// A picture written by Pillow in the format of the name's extension; pixelsExpr gives each (x, y) its RGBA.
bool makePicture(const std::string &name, int width, int height, const char *pixelsExpr)
{
    // The Python program is passed inside double quotes of a shell command, and the newlines in it
    // are real because the loops need them. The pixel expression must therefore hold no double
    // quote, dollar sign or backtick, and the name no single quote. Each putpixel line evaluates
    // the expression with its own x and y.
    std::string cmd = "/usr/bin/python3 -c \"from PIL import Image\nim = Image.new('RGBA', (" + std::to_string(width) +
                      ", " + std::to_string(height) + "))\nfor y in range(" + std::to_string(height) +
                      "):\n  for x in range(" + std::to_string(width) + "):\n    im.putpixel((x, y), " + pixelsExpr +
                      ")\nim.save('" + name + "')\"";
    // Python exits with a nonzero status on an exception, so a failed save comes back as false.
    return system(cmd.c_str()) == 0;
}

TEST_F(DefsTest, TileFromTexturePicturesWithAlpha)
{
    if (!pillowPresent())
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL (tools/install-deps)";
    // Colours of the sample palette's grey and red ramps; alpha rises along x.
    ASSERT_TRUE(
        makePicture("pic.png", 4, 3, "(252 if y == 0 else 8*x, 252 if y == 0 else 0, 252 if y == 0 else 0, 60*x)"));
    // An offset that is not 0 beforehand shows that the import really resets it.
    tileAnims[50].xOffset = 9;
    // Alpha is 60 times x, so the four columns have 0, 60, 120 and 180. With a cut at 128 only the
    // last column is opaque; the other three turn into index 255, the transparent colour.
    EXPECT_EQ("", run("tilefromtexture 50 { file pic.png alphacut 128 texhitscan }"));
    ASSERT_EQ(4, tileSizes[50].x);
    ASSERT_EQ(3, tileSizes[50].y);
    Bytes pixels = pixelsOf(50);
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 3; y++)
        {
            int alpha = 60 * x;
            int expect = 255;
            if (alpha >= 128)
                expect = paletteFindNearest(y == 0 ? 252 : 8 * x, y == 0 ? 252 : 0, y == 0 ? 252 : 0, 255);
            // Tile pixels are stored column by column, so with a height of 3 the pixel at x 3, y 1
            // is at index 3 * 3 + 1 = 10.
            EXPECT_EQ(expect, pixels[(size_t)(x * 3 + y)]) << "pixel " << x << "," << y << " (rows become columns)";
        }
    EXPECT_EQ(0, tileAnims[50].xOffset) << "a picture's offsets are 0 unless given";
    EXPECT_EQ(0x20, tileAnims[50].speedType & 0x20);

    // The CRC that ifcrc compares is that of the pixels the tile holds now, not that of the
    // picture file. The script gets it as a signed number, so a CRC with its top bit set is
    // written as a negative value.
    Bytes now = pixelsOf(50);
    uint32_t crc = crc32OfBuffer(now.data(), now.size(), 0);
    run("tilefromtexture 50 { file pic.png xoff 7 ifcrc " + std::to_string((int32_t)(crc + 1)) + " }");
    EXPECT_EQ(0, tileAnims[50].xOffset) << "ifcrc with another CRC drops the definition";
    // The refused definition left the pixels as they were, so the CRC taken before it still
    // matches here.
    run("tilefromtexture 50 { file pic.png xoff 7 ifcrc " + std::to_string((int32_t)crc) + " }");
    EXPECT_EQ(7, tileAnims[50].xOffset);

    // Tile sizes are int16: a picture wider than that is refused instead of wrapping to a negative width.
    ASSERT_TRUE(makePicture("wide.tga", 32768, 1, "(1, 2, 3, 255)"));
    // A known size lets the check below tell a refused picture from one that removed or resized
    // the tile.
    tileSetSize(53, 5, 5);
    EXPECT_EQ("Error: \"wide.tga\" is 32768 x 1 pixels, more than a tile can hold\n",
              run("tilefromtexture 53 { file wide.tga }"));
    EXPECT_EQ(5, tileSizes[53].x);

    // Without a base palette no picture can be matched.
    paletteLoadedFlags &= (uint8_t)~PALETTE_LOADED_PALETTE;
    // The palette flag stays cleared for the rest of the test, so this check has to come last.
    // SetUp loads the palette again for the next one.
    EXPECT_EQ("Error: No palette loaded, in tilefromtexture definition near line main.def:1\n",
              run("tilefromtexture 52 { file pic.png }"));
}

TEST_F(DefsTest, CopyTile)
{
    Bytes source = pixelsOf(50);
    // The copy takes over the source's offset and flags, so both get values that can be recognised
    // on the destination.
    tileAnims[50].xOffset = 3;
    tileAnims[50].speedType = 0x10;
    // copytile refuses a palette without a shade table, so palette 1 has to be built before the
    // copy.
    run("makepalookup { pal 1 red 20 }");
    ASSERT_NE(nullptr, shadeTables[1]);
    EXPECT_EQ("", run("copytile 60 { tile 50 pal 1 texhitscan }"));
    ASSERT_EQ(8, tileSizes[60].x);
    ASSERT_EQ(4, tileSizes[60].y);
    Bytes copied = pixelsOf(60);
    ASSERT_EQ(source.size(), copied.size());
    // The pixel value indexes the first 256 bytes of the table, its row for shade 0, so the copy
    // is recoloured but not darkened.
    for (size_t i = 0; i < source.size(); i++)
        EXPECT_EQ(shadeTables[1][source[i]], copied[i]) << "pixel " << i << " goes through shade table 1";
    EXPECT_EQ(3, tileAnims[60].xOffset);
    // Bit 0x10 comes from the source tile and bit 0x20 from texhitscan in the block: the new flag
    // is added to the inherited ones instead of replacing them.
    EXPECT_EQ(0x30, tileAnims[60].speedType & 0x30);
    // The offset is kept in a signed byte, so 200 is held at 127 instead of wrapping to -56.
    // Without a pal entry the pixels are copied unchanged.
    run("copytile 61 { tile 50 xoff 200 }");
    EXPECT_EQ(127, tileAnims[61].xOffset) << "offsets are clamped";
    EXPECT_EQ(source, pixelsOf(61));
    run("copytile 60 { }");
    EXPECT_EQ(0, tileSizes[60].x) << "an empty block removes the destination";
}

TEST_F(DefsTest, ArtFilePlacement)
{
    // The file's own numbering starts at 0. With "tile 300" its two tiles land on 300 and 301
    // instead.
    datawriter::ArtFile art;
    art.first = 0;
    art.tiles.push_back(datawriter::patternTile(4, 4, 2));
    art.tiles.push_back(datawriter::patternTile(2, 2, 5));
    write("extra.art", datawriter::artFileBytes(art));
    EXPECT_EQ("", run("artfile { file extra.art tile 300 }"));
    EXPECT_EQ(4, tileSizes[300].x);
    EXPECT_EQ(art.tiles[1].pixels, pixelsOf(301));
    // The error does not end the block: the bad start is dropped and the file is loaded at its own
    // numbers, which the next line checks.
    EXPECT_EQ("Error: artfile: Invalid tile number on line main.def:1\n", run("artfile { file extra.art tile 40000 }"));
    EXPECT_EQ(art.tiles[0].pixels, pixelsOf(0)) << "an invalid tile keeps the file's own range";
    // Two tiles starting at 30703 would need 30704. The whole file is refused, so even the tile
    // that would have fitted stays empty.
    EXPECT_EQ("Error: artfile: tiles 30703 to 30704 pass the last tile (30703) near line main.def:1\n",
              run("artfile { file extra.art tile 30703 }"));
    EXPECT_EQ(0, tileSizes[30703].x);
    EXPECT_EQ("Error: file name \"/tmp/extra.art\" refused (absolute or \"..\") on line main.def:1\n",
              run("artfile { file /tmp/extra.art }"));
}

// A KVX file: each level a little-endian byte count and that many bytes, then a 768-byte palette.
Bytes kvxFile(const std::vector<Bytes> &levels, int32_t claimedFirst = -1)
{
    Bytes out;
    for (size_t i = 0; i < levels.size(); i++)
    {
        // Only the first level's byte count can be falsified, and its data stays as it is. The
        // default of -1 writes the true size, and later levels have their true size in either
        // case.
        datawriter::putLE32(out, (uint32_t)(i == 0 && claimedFirst >= 0 ? claimedFirst : (int32_t)levels[i].size()));
        out.insert(out.end(), levels[i].begin(), levels[i].end());
    }
    out.insert(out.end(), 768, 7);
    return out;
}

// The colour depends on the position, so two models or levels that were mixed up or shifted would
// differ in their bytes.
Bytes cube(int32_t n)
{
    return voxelCubeModel(n, [](int32_t x, int32_t y, int32_t z) { return (uint8_t)(x + y + z); });
}

TEST_F(DefsTest, Voxels)
{
    // The number of cubes is the number of levels of detail, each a separate model from the
    // largest to the smallest.
    write("a.kvx", kvxFile({cube(4), cube(2), cube(1)}));
    write("b.kvx", kvxFile({cube(3)}));
    // The claimed size is close to the largest int32 value, so adding to it or allocating it
    // before a check against the real file length would go wrong.
    write("huge.kvx", kvxFile({cube(3)}, 0x7FFFFFF0));
    EXPECT_EQ("", run("voxel a.kvx { tile 5 tile0 7 tile1 9 scale 0.5 rotate }\ndefinevoxel b.kvx\n"
                      "definevoxeltiles 20 21"));
    // The single tile and the range of one block share the voxel, so 5 and 7 to 9 all refer to
    // slot 0. Tile 10 is just past the range and keeps -1, the value for no voxel. The definevoxel
    // that follows takes slot 1.
    EXPECT_EQ(0, tileVoxelIndex[5]);
    EXPECT_EQ(0, tileVoxelIndex[8]);
    EXPECT_EQ(-1, tileVoxelIndex[10]);
    // The scale is kept with 16 fraction bits: 0.5 * 65536 is 32768.
    EXPECT_EQ(32768, voxelScale[0]);
    EXPECT_EQ(1, defsVoxelRotate[0] & 1);
    ASSERT_NE(nullptr, voxelMipData[0][0]);
    EXPECT_EQ(0, memcmp(cube(2).data(), voxelMipData[0][1], cube(2).size())) << "the second level, byte for byte";
    EXPECT_EQ(nullptr, voxelMipData[0][3]) << "three levels in the file";
    EXPECT_EQ(1, tileVoxelIndex[20]);
    EXPECT_EQ(1, tileVoxelIndex[21]);

    // With both resets done the next voxel starts from slot 0 again; the tests that look at
    // voxelMipData[0] depend on that.
    defsResetVoxelSlots();
    engineResetRenderState();
    EXPECT_EQ("Failure loading voxel file \"huge.kvx\"\n", run("definevoxel huge.kvx"))
        << "a level size beyond the file is refused";
    EXPECT_EQ("Warning: voxel: backwards tile range on line main.def:1\nError: voxel: Invalid tile range on line "
              "main.def:1\n",
              run("voxel b.kvx { tile1 4 }"))
        << "tile1 without tile0 fails the range check";
    // definevoxeltiles binds tiles to the model named by the definevoxel before it. A voxel block
    // does not count as one, so here the line is ignored with a warning.
    EXPECT_EQ("Warning: Ignoring voxel tiles definition.\n", run("voxel b.kvx { tile 3 } definevoxeltiles 1 2"));

    defsResetVoxelSlots();
    engineResetRenderState();
    // The slots in use are kept as one bit each: slot 1023 is bit 7 of byte 127. Setting the bits
    // by hand fills the table without loading 1024 models.
    for (int i = 0; i < 1024; i++)
        voxelDefined[i >> 3] |= (uint8_t)(1 << (i & 7));
    EXPECT_EQ("Maximum number of voxels (1024) already defined.\n", run("definevoxel b.kvx"));
    // The bits set above mark slots that hold no model, so they are cleared as soon as the message
    // has been checked.
    engineResetRenderState();
}

// Copying bytes works at offsets that are not aligned for the type. The caller has to keep at + 4
// within the buffer, because nothing here checks it.
void put32(Bytes &b, size_t at, int32_t v)
{
    memcpy(b.data() + at, &v, 4);
}

// The two-byte form for the x-y table, with the same demand on the offset: at + 2 must not pass
// the end.
void put16(Bytes &b, size_t at, int16_t v)
{
    memcpy(b.data() + at, &v, 2);
}

// Levels with one fault each, made from an 8 x 8 x 8 cube: 24-byte header, 9 x offsets (int32), 8 x 9 x-y
// offsets (int16) from byte 60, slabs of 11 bytes (top, length 8, faces, 8 colours) from byte 204.
TEST_F(DefsTest, DamagedVoxelLevelsAreRefused)
{
    // Each table starts where the one before it ends: 24 + 9 * 4 = 60, and 60 + 8 * 9 * 2 = 204.
    constexpr size_t XO = 24, XYO = 60, SLABS = 204;
    struct Case
    {
        const char *what;
        // The entries are lambdas without captures, which convert to this plain pointer. Each gets
        // its own copy of the level and may resize it.
        void (*damage)(Bytes &);
    };
    // The faults sit right at a limit where possible. A pivot has 8 fraction bits, so 8 << 8 =
    // 2048 is the far edge and 2049 is beyond it. An x size of 0x7FFFFFFF needs 0x80000000 table
    // entries of 4 bytes, which is 0 in 32 bits. Eight slabs of 11 bytes fill 88 bytes, so offset
    // 89 is one too many, and a first end of 13 leaves 2 bytes for a 3-byte slab header.
    static const Case cases[] = {
        {"a header without offset tables", [](Bytes &b) { b.resize(24); }},
        {"a fuzzer's 24-byte level",
         [](Bytes &b)
         {
             static const uint8_t found[24] = {0xbc, 0x01, 0x00, 0x01, 0x1f, 0x14, 0x02, 0x00, 0x00, 0x6c, 0x1d, 0x01,
                                               0x1f, 0x6c, 0x1f, 0x00, 0x6c, 0x1d, 0x01, 0x1f, 0x6c, 0x1d, 0x01, 0x1f};
             b.assign(found, found + 24);
         }},
        {"the tables cut short", [](Bytes &b) { b.resize(XYO + 10); }},
        {"x size 0", [](Bytes &b) { put32(b, 0, 0); }},
        {"y size negative", [](Bytes &b) { put32(b, 4, -8); }},
        {"z size over 256", [](Bytes &b) { put32(b, 8, 257); }},
        {"x size so large that its table wraps", [](Bytes &b) { put32(b, 0, 0x7FFFFFFF); }},
        {"x pivot beyond the model", [](Bytes &b) { put32(b, 12, (8 << 8) + 1); }},
        {"z pivot negative", [](Bytes &b) { put32(b, 20, -1); }},
        {"an x offset inside the tables", [](Bytes &b) { put32(b, XO, 10); }},
        {"x offsets decreasing", [](Bytes &b) { put32(b, XO + 4 * 3, 100); }},
        {"the last x offset past the level", [](Bytes &b) { put32(b, XO + 4 * 8, 1 << 20); }},
        {"a negative x-y offset", [](Bytes &b) { put16(b, XYO, -2); }},
        {"x-y offsets decreasing", [](Bytes &b) { put16(b, XYO + 2 * 3, 1); }},
        {"an x-y offset past its column", [](Bytes &b) { put16(b, XYO + 2 * 8, 89); }},
        {"a slab longer than its column", [](Bytes &b) { b[SLABS + 11 * 20 + 1] = 200; }},
        {"a slab header cut by its column's end", [](Bytes &b) { put16(b, XYO + 2 * 1, 13); }},
        {"the level one byte short", [](Bytes &b) { b.resize(b.size() - 1); }},
    };
    Bytes sound = cube(8);
    // The undamaged level has to pass first; otherwise the refusals below would say nothing about
    // the faults.
    ASSERT_EQ(0, voxelCheckLevel(sound.data(), (int32_t)sound.size()));
    for (const Case &c : cases)
    {
        Bytes level = sound;
        c.damage(level);
        // With 0 as the first argument this asks for a negative result.
        EXPECT_GT(0, voxelCheckLevel(level.data(), (int32_t)level.size())) << c.what;
        // The byte count is taken from the damaged data, so the file around it is well formed and
        // only the level itself is at fault. The sound level behind it shows that reading goes on
        // after a refusal.
        write("bad.kvx", kvxFile({level, cube(4)}));
        defsResetVoxelSlots();
        engineResetRenderState();
        EXPECT_EQ("Voxel file \"bad.kvx\": level 0 is damaged and was refused\n", run("voxel bad.kvx { tile 5 }"))
            << c.what;
        EXPECT_EQ(nullptr, voxelMipData[0][0]) << c.what << ": the renderer draws the face sprite";
        EXPECT_NE(nullptr, voxelMipData[0][1]) << c.what << ": the sound second level stays";
        EXPECT_EQ(0, tileVoxelIndex[5]) << c.what << ": the tile keeps its model";
    }
    // The roles are reversed here: the full-size level is sound and the second one is damaged, so
    // only the second may be missing afterwards.
    write("second.kvx", kvxFile({cube(8), Bytes(24, 1)}));
    defsResetVoxelSlots();
    engineResetRenderState();
    EXPECT_EQ("Voxel file \"second.kvx\": level 1 is damaged and was refused\n", run("definevoxel second.kvx"));
    EXPECT_NE(nullptr, voxelMipData[0][0]);
    EXPECT_EQ(nullptr, voxelMipData[0][1]);
    engineResetRenderState();
}

TEST_F(DefsTest, MultiPanelSkies)
{
    // Both blocks name the same sky, so the second one edits the record that the first one made.
    // Its three entries are all out of range, which is why the first block's values must still be
    // there: 3 means 1 << 3 = 8 panels, and both 5 and panel 16 are too large.
    EXPECT_EQ("", run("multipsky -1 { lognumtiles 3 panel 2 4 horizfrac 32768 yoffset 12 yscale 5 }\n"
                      "multipsky -1 { lognumtiles 5 tile 16 1 tile 3 9 }"));
    DefsParallaxSky *sky = defsGetParallaxSky(-1);
    EXPECT_EQ(3, sky->lognumtiles) << "5 is ignored";
    EXPECT_EQ(4, sky->tileOffsets[2]);
    EXPECT_EQ(0, sky->tileOffsets[3]) << "offset 9 is ignored";
    EXPECT_EQ(32768, sky->horizfrac);
    EXPECT_EQ(12, sky->yoffset);
    EXPECT_EQ(5, sky->yscale);
    // A second block for the same tile must not add a second record.
    EXPECT_EQ(1, defsParallaxSkyCount);
}

TEST_F(DefsTest, PaletteEffects)
{
    Bytes colors(768);
    for (int i = 0; i < 768; i++)
        colors[(size_t)i] = (uint8_t)(i * 5 / 8);
    // Ten zero bytes stand in front of the colours, so the offset in the script has to be honoured
    // for the values to match.
    Bytes withHeader(10 + colors.size(), 0);
    std::copy(colors.begin(), colors.end(), withHeader.begin() + 10);
    write("pal.raw", withHeader);
    EXPECT_EQ("", run("basepalette 3 { raw { file pal.raw offset 10 shiftleft 2 } } basepalette 4 { copy 3 }"));
    ASSERT_NE(nullptr, basePalettes[3]);
    // Entry 100 is 100 * 5 / 8 = 62, and shifted left by 2 it becomes 248. Had the offset been
    // ignored, entry 90 would be read here, which is 56 and gives 224.
    EXPECT_EQ((uint8_t)(colors[100] << 2), basePalettes[3][100]);
    EXPECT_EQ(0, memcmp(basePalettes[3], basePalettes[4], 768));
    run("undefbasepaletterange 3 4");
    EXPECT_EQ(nullptr, basePalettes[3]);

    // The size is 32 shades of 256 entries each, and the shade count of 32 checked below fits that
    // length.
    Bytes shades(8192);
    for (size_t i = 0; i < shades.size(); i++)
        shades[i] = (uint8_t)(i * 3);
    write("shades.raw", shades);
    // The remap reverses the colour numbers. Being only 256 bytes long, it holds one row and needs
    // the shading of table 0 to become a full table.
    Bytes remap(256);
    for (int i = 0; i < 256; i++)
        remap[(size_t)i] = (uint8_t)(255 - i);
    write("remap.raw", remap);
    EXPECT_EQ("", run("palookup 5 { raw { file shades.raw } nofloorpal }"));
    EXPECT_EQ(32, numshades);
    EXPECT_EQ(0, memcmp(shadeTables[5], shades.data(), 8192));
    EXPECT_EQ(1, shadeTableFlags[5]);
    EXPECT_EQ("", run("palookup 6 { raw { file remap.raw noshades } }"));
    ASSERT_NE(nullptr, shadeTables[6]);
    // Entry 1 of the remap is 255 - 1 = 254, so colour 1 has to look like colour 254 of table 0.
    EXPECT_EQ(shadeTables[0][254], shadeTables[6][1]) << "row 0 of the built table maps through the remap";

    // Shade tables of another shade count exist: a 32-shade file may not replace one of them.
    numshades = 16;
    EXPECT_EQ("Error: palookup: 32 shades do not match the 16 shades already loaded on line main.def:1\n",
              run("palookup 7 { raw { file shades.raw } }"));
    // The count has to return to 32 before the next keywords, because the tables that exist have
    // 32 rows and new ones are built to this count.
    numshades = 32;

    // Neither makepalookup nor the fogpal keyword is told nofloorpal here, yet both set the flag.
    // Inside a palookup block the floorpal word decides, and there the flag ends up 0.
    run("makepalookup { pal 20 red 63 }");
    ASSERT_NE(nullptr, shadeTables[20]);
    EXPECT_EQ(1, shadeTableFlags[20]);
    run("fogpal 21 0 0 63");
    EXPECT_EQ(1, shadeTableFlags[21]);
    run("palookup 22 { fogpal { r 9 } floorpal }");
    EXPECT_EQ(0, shadeTableFlags[22]);

    // A blend table has one result for each pair of colours, 256 * 256 = 65536 bytes.
    Bytes blend(65536, 9);
    write("blend.raw", blend);
    EXPECT_EQ("", run("blendtable 8 { raw { file blend.raw } } blendtable 9 { copy 8 }"));
    ASSERT_NE(nullptr, blendTables[9]);
    EXPECT_EQ(9, blendTables[9][1234]);
    run("undefblendtablerange 8 9");
    EXPECT_EQ(nullptr, blendTables[8]);
    // Removing table 0 also withdraws the loaded flag for blending, as it does for the shade
    // tables.
    run("blendtable 0 { undef }");
    EXPECT_EQ(0, paletteLoadedFlags & PALETTE_LOADED_BLEND);

    run("numalphatables 31");
    EXPECT_EQ(31, alphaTableCount);
    // The range is cut to the tables that may carry the flag, 1 to 255. Table 0 is left out even
    // though the script's range covers it.
    run("nofloorpalrange -3 400");
    EXPECT_EQ(0, shadeTableFlags[0]);
    EXPECT_EQ(1, shadeTableFlags[255]);
    // Three ways of treating a value that is too large meet here. A sprite colour keeps its low 8
    // bits, so 300 becomes 44. A 2D colour is held to 0..63 and then multiplied by 4, so 63 and 99
    // both give 252 and -1 gives 0. The index range stops at entry 255 although 0 to 100 asks for
    // more. The spritecol for tile -1 must do nothing.
    run("spritecol 12 300 4 spritecol -1 1 1 2dcol 7 63 99 -1 2dcolidxrange 250 0 100");
    EXPECT_EQ(44, tileSpriteColors[12][0]);
    EXPECT_EQ(252, map2dColors[7][0]);
    EXPECT_EQ(252, map2dColors[7][1]);
    EXPECT_EQ(0, map2dColors[7][2]);
    for (int i = 250; i <= 255; i++)
        EXPECT_EQ(i - 250, map2dColorIndex[i]) << i;
}

TEST_F(DefsTest, ModulesAndMapInfoRecords)
{
    // One block may list several digests. Each becomes a record of its own, and all of them get
    // the block's file and title, so the two modules together make three records.
    write("mod1.def", "mapinfo { mapfile a.map maptitle \"A\" mapmd4 ffeeddccbbaa99887766554433221100 "
                      "mapmd4 00112233445566778899aabbccddeeff mhkfile a.mhk }\n");
    write("mod2.def", "mapinfo { mapmd4 80000000000000000000000000000000 }\n");
    defsModuleListAdd("mod1.def");
    defsModuleListAdd("mod2.def");
    defsModuleListAdd("absent.def");
    ConsoleCapture console;
    // The modules are loaded before the main file, and what they define stays in effect although
    // the main file is missing and the result is -1. A missing module only gives a warning.
    EXPECT_EQ(-1, defsLoadAll("nomain.def"));
    EXPECT_EQ("Loading module \"mod1.def\"\nLoading module \"mod2.def\"\nWarning: Failed including absent.def as "
              "module\n",
              console.take());
    ASSERT_EQ(3, mapHackEntryCount);
    // The records are ordered by digest, not by the order of definition, which was ff, 00, 80. The
    // bytes have to be compared as unsigned: as signed values 80 and ff would both come before 00.
    EXPECT_EQ(0x00, mapHackEntries[0].md4[0]);
    EXPECT_EQ(0x80, mapHackEntries[1].md4[0]);
    EXPECT_EQ(0xff, mapHackEntries[2].md4[0]);
    EXPECT_STREQ("a.mhk", mapHackEntries[0].mhkFile);
    EXPECT_STREQ("a.mhk", mapHackEntries[2].mhkFile);
    EXPECT_STREQ("A", mapHackEntries[2].title);
    EXPECT_EQ(nullptr, mapHackEntries[1].mhkFile);
}

TEST_F(DefsTest, IncludeDefaultUsesTheGameShellsName)
{
    write("gt.def", "echo default\n");
    // Without a hook there is no name to include, and the keyword passes without a message.
    EXPECT_EQ("", run("includedefault"));
    defsDefaultNameHook = [] { return "gt.def"; };
    EXPECT_EQ("default\n", run("#includedefault"));
}

TEST_F(DefsTest, WindowCloseEndsTheLoadAtTheNextKeyword)
{
    static int seen = 0;
    seen = 0;
    ConsoleCapture console;
    // The sink has to be set after the capture exists, so that it is the one in use. It adds each
    // text to the capture's buffer itself, which keeps console.take() working below. Because it
    // runs while the script is being loaded, the quit flag goes up in the middle of the load.
    osdSetEchoSink(
        [](const char *text)
        {
            ConsoleCapture::text() += text;
            if (!strcmp(text, "stop\n"))
                sysQuitRequested = 1;
        });
    write("main.def", "echo one\necho stop\necho never\ndummytile 5 8 8\n");
    defsLoadAll("main.def");
    // The echo that raised the flag is finished, and nothing after it runs: no "never", and no
    // tile 5. The empty line at the end is the loader's closing newline.
    EXPECT_EQ("Loading \"main.def\"\none\nstop\n\n", console.take());
    EXPECT_EQ(0, tileSizes[5].x);
    (void)seen;
}

TEST_F(DefsTest, TreeInsideAZip)
{
    if (access("/usr/bin/zip", X_OK) != 0)
        GTEST_SKIP() << "needs /usr/bin/zip (tools/install-deps)";
    ASSERT_EQ(0, system("mkdir -p pack/defs"));
    write("pack/top.def", "echo top\ninclude defs/inner.def\n");
    write("pack/defs/inner.def", "echo inner\ndummytile 9 4 4\ninclude defs/none.def\n");
    write("pack/defs/pal.raw", Bytes(768, 2));
    // The tree is deleted once it has been packed, so a file that is found can only have come from
    // the archive. The directory changes happen in the shell that system() starts and do not move
    // the test itself.
    ASSERT_EQ(0, system("cd pack && /usr/bin/zip -q -r ../mod.zip top.def defs && cd .. && rm -rf pack"));
    ASSERT_EQ(GROUP_ADDED_ARCHIVE, groupFileAdd("mod.zip"));
    ConsoleCapture console;
    EXPECT_EQ(0, defsLoadAll("top.def"));
    // Names in an include count from the root of the tree, not from the including file's
    // directory, so inner.def has to write defs/none.def. The warning gives inner.def with its
    // path.
    EXPECT_EQ("Loading \"top.def\"\ntop\ninner\nWarning: Failed including defs/none.def on line defs/inner.def:3\n\n",
              console.take());
    EXPECT_EQ(4, tileSizes[9].x);
    // The main file of this run lies on disk while the data it names is in the archive; one load
    // may use both.
    EXPECT_EQ("", run("basepalette 2 { raw { file defs/pal.raw } } definetexture 1 0 0 0 1 1 defs/pal.raw"));
    EXPECT_EQ(2, basePalettes[2][0]);
}

// A picture inside a group file is game data: the file checks find it there as well as on disk.
TEST_F(DefsTest, FilesInsideAGroupFileExist)
{
    // The group stores the name in capitals and the script asks for it in small letters, so the
    // lookup has to ignore case.
    write("pics.grp", datawriter::groupFileBytes({{"SKIN.TGA", Bytes(64, 7)}}));
    ASSERT_EQ(0, groupFileAdd("pics.grp"));
    EXPECT_EQ("",
              run("definemodelskin 0 skin.tga model m.md3 { skin { pal 0 file skin.tga } glow { file skin.tga } }"));
    // The opposite case: a name found neither in the group nor on disk still gives the error, so
    // the checks above have not simply been skipped.
    EXPECT_EQ("Error: file \"other.tga\" does not exist\n", run("definemodelskin 0 other.tga"));
}

#if THORNVEL_GL
// thornvel-gl hands the values to its renderer's definers.
struct GlCalls
{
    // The hooks are plain function pointers and can't capture anything, so they share one static
    // log. It lives on between tests and has to be cleared before use.
    static std::string &log()
    {
        static std::string l;
        return l;
    }
};

TEST_F(DefsTest, OpenGlDefinersReceiveTheValues)
{
    write("tex.png", "present");
    GlCalls::log().clear();
    glRenderer.hightile_setReplacement =
        [](int32_t tile, int32_t pal, const char *file, float, float xs, float, float, float, int32_t flags)
    {
        // The script's scale arrives as its reciprocal.
        GlCalls::log() += "replace " + std::to_string(tile) + " " + std::to_string(pal) + " " + file + " " +
                          std::to_string((int)lroundf(1.0f / xs)) + " " + std::to_string(flags) + "\n";
        return 0;
    };
    glRenderer.hightile_setTint = [](int32_t pal, int32_t r, int32_t, int32_t, int32_t, int32_t, int32_t sb, int32_t)
    { GlCalls::log() += "tint " + std::to_string(pal) + " " + std::to_string(r) + " " + std::to_string(sb) + "\n"; };
    glRenderer.model_clearTileBinding = [](int32_t tile) { GlCalls::log() += "clear " + std::to_string(tile) + "\n"; };
    run("texture 7 { pal 2 { file tex.png scale 3 nocompress } } tint { pal 4 red 300 sb 9 } undefmodelrange 3 4");
    // The log also fixes the order, which follows the script. A tint value above 255 is held
    // there, so 300 arrives as 255, nocompress arrives as flag 1, and the range calls the hook
    // once for each of its two tiles.
    EXPECT_EQ("replace 7 2 tex.png 3 1\ntint 4 255 9\nclear 3\nclear 4\n", GlCalls::log());
    // The renderer's table is global and SetUp does not touch it, so the hooks are taken out again
    // for the tests that follow.
    glRenderer.hightile_setReplacement = nullptr;
    glRenderer.hightile_setTint = nullptr;
    glRenderer.model_clearTileBinding = nullptr;
}
#endif

} // namespace
