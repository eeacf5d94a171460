// Map hacks: directives into the sprite extension records, their warnings, and finding the file by the map's
// name or by its digest among the mapinfo records.
#include "defs_fixture.h"

#include "mapfile.h"
#include "maphack.h"
#include "maprecords.h"

namespace
{

// Checks that map hack directives reach the sprite extension records, that bad ones are reported
// with file and line, and that the right file is picked for a map. The tests write small script
// files, then call either mhkParseFile by name or mhkLoadForMap, which tries the map's name first
// and then its digest among the mapinfo records. Records, digest and mapinfo entries are global,
// so what one step leaves behind is the starting point of the next check.
class MapHackTest : public DefsTest
{
};

// Returns only what the parse printed. The result code is dropped, so the missing-file check calls
// mhkParseFile itself.
std::string parse(const char *name)
{
    ConsoleCapture console;
    mhkParseFile(name);
    return console.take();
}

TEST_F(MapHackTest, DirectivesAndWarnings)
{
    // An index above the last sprite number, 16383, shows that the clearing covers the whole
    // smoothing array and not just the sprites' part.
    spriteSmoothingArray[16500].sourceFrame = 9;
    write("d.mhk", "sprite 20 angoff 512 notmd\n"
                   "SPRITE 21 PITCH -3 roll 4 mdxoff 5 mdyoff 6 mdzoff 7 nomd3anim away1 away2 light 9 99\n"
                   "unknown 22\n");
    EXPECT_EQ("", parse("d.mhk")) << "no warnings for a well-formed file";
    EXPECT_EQ(512, spriteExtArray[20].angleOffset);
    EXPECT_EQ(0x01, spriteExtArray[20].flags);
    EXPECT_EQ(-3, spriteExtArray[21].pitch);
    EXPECT_EQ(4, spriteExtArray[21].roll);
    EXPECT_EQ(5, spriteExtArray[21].xOffset);
    EXPECT_EQ(6, spriteExtArray[21].yOffset);
    // Three bits, one for each of nomd3anim, away1 and away2.
    EXPECT_EQ(0x0E, spriteExtArray[21].flags & 0x0E);
    EXPECT_EQ(0, spriteExtArray[22].flags) << "an unknown word and the number after it are skipped";
    EXPECT_EQ(0, spriteSmoothingArray[16500].sourceFrame) << "the smoothing records are cleared too";

    struct Case
    {
        const char *text;
        const char *messages;
    } cases[] = {
        {"sprite 20000\npitch 5", "Sprite number out of range 0-16383 on line w.mhk:1\n"
                                  "Ignoring pitch directive because of absent/invalid sprite number on line w.mhk:2\n"},
        {"pitch 5", "Ignoring pitch directive because of absent/invalid sprite number on line w.mhk:1\n"},
        {"sprite -4 angleoff 1 notmd2 nomdanim roll 1 mdxoff 1 mdyoff 1 mdzoff 1 away1 away2",
         "Ignoring angle offset directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring not-MD2/MD3 directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring no-MD2/MD3-anim directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring roll directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring mdxoff directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring mdyoff directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring mdzoff directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring moving away directive because of absent/invalid sprite number on line w.mhk:1\n"
         "Ignoring moving away directive because of absent/invalid sprite number on line w.mhk:1\n"},
    };
    for (const Case &c : cases)
    {
        // The same file name is used for each case, so the messages differ only in the line number
        // and the directive.
        write("w.mhk", c.text);
        EXPECT_EQ(c.messages, parse("w.mhk")) << c.text;
    }
    // Sprite 20 got 512 from d.mhk, and no later case sets it.
    EXPECT_EQ(0, spriteExtArray[20].angleOffset) << "every parse clears the records first";
    spriteExtArray[3].pitch = 7;
    EXPECT_EQ(-1, mhkParseFile("nothere.mhk"));
    EXPECT_EQ(0, spriteExtArray[3].pitch) << "even a parse whose file is missing clears them";
}

TEST_F(MapHackTest, FoundBesideTheMapOrByDigest)
{
    // The directory puts a dot in the path but none in the file name. Everything from that dot on
    // is replaced, so maps.d/e1l1 leads to maps.mhk.
    ASSERT_EQ(0, system("mkdir -p maps.d"));
    write("e1l1.mhk", "sprite 1 pitch 11\n");
    write("maps.mhk", "sprite 1 pitch 22\n");
    write("bydigest.mhk", "sprite 1 pitch 33\n");
    char buffer[256];
    ConsoleCapture console;
    mhkLoadForMap(buffer, sizeof buffer, "e1l1.map");
    EXPECT_EQ("Loaded map hack file \"e1l1.mhk\"\n", console.take());
    EXPECT_EQ(11, spriteExtArray[1].pitch);
    mhkLoadForMap(buffer, sizeof buffer, "maps.d/e1l1");
    EXPECT_EQ("Loaded map hack file \"maps.mhk\"\n", console.take()) << "the last dot of the whole name is used";
    EXPECT_EQ(22, spriteExtArray[1].pitch);

    run("mapinfo { mapmd4 0102030405060708090a0b0c0d0e0f10 mhkfile bydigest.mhk }\n"
        "mapinfo { mapmd4 ffffffffffffffffffffffffffffffff }");
    // Gives the bytes 01 to 10 in hexadecimal, the digest of the first record. There is no
    // other.mhk, so only the digest can find the file.
    for (int i = 0; i < 16; i++)
        mapMd4[i] = (uint8_t)(i + 1);
    ConsoleCapture again; // run() ended the earlier capture
    mhkLoadForMap(buffer, sizeof buffer, "other.map");
    EXPECT_EQ("Loaded map hack file \"bydigest.mhk\"\n", again.take());
    EXPECT_EQ(33, spriteExtArray[1].pitch);
    memset(mapMd4, 0xff, 16);
    mhkLoadForMap(buffer, sizeof buffer, "other.map");
    EXPECT_EQ("", again.take()) << "a record without a file loads nothing";
    // The 33 of the previous map is gone although no file was loaded.
    EXPECT_EQ(0, spriteExtArray[1].pitch);

    // A name that cannot take its new extension in the buffer is not cut into another name.
    char small[8];
    // e1l1.mhk needs 9 bytes with its terminator and does not fit in 8. The file exists and would
    // set the pitch to 11, so the 0 shows that it was not loaded.
    spriteExtArray[1].pitch = 5;
    mhkLoadForMap(small, sizeof small, "e1l1.map");
    EXPECT_EQ(0, spriteExtArray[1].pitch);
    mhkLoadForMap(small, sizeof small, "abcdefgh.map");
    // Nothing was printed by either of the two calls with the small buffer.
    EXPECT_EQ("", again.take());
    // The digest is global and still matches the second record, so it is reset for the tests that
    // follow.
    memset(mapMd4, 0, 16);
}

} // namespace
