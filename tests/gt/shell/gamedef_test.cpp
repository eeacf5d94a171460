// The game's .def tokens: the pass of each token, music slots, sound records, cutscenes and includes.
#include "gamedef.h"

#include "anim.h"
#include "levels.h"
#include "shell_fixture.h"
#include "sounds.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class GameDefTest : public ShellTest
{
  protected:
    ConsoleLog log;
    void SetUp() override
    {
        ShellTest::SetUp();
        searchPathAdd(tree.path("work").c_str(), 0);
        tree.write("work/song.ogg", "music");
        tree.write("work/boom.wav", "sound");
    }
    void TearDown() override
    {
        for (LevelRecord &l : g_levels)
        {
            free(l.musicFileName);
            l.musicFileName = nullptr;
        }
        for (SoundRecord &s : g_sounds)
        {
            free(s.fileName);
            s = SoundRecord{};
        }
        g_highestSoundIdx = -1;
        g_globalGameFlags = 0;
        Anim_FreeDefs();
        ShellTest::TearDown();
    }
    std::string load(const std::string &text, int32_t prePass)
    {
        tree.write("work/test.def", text);
        log.take();
        Game_LoadDefFile("test.def", prePass);
        return log.take();
    }
};

TEST_F(GameDefTest, MusicSlots)
{
    struct Case
    {
        const char *id;
        int32_t slot; // -1: invalid
    } cases[] = {
        {"e1l1", 0},       {"E7L64", 447},   {"e2L3", 66}, {"intro", MUSIC_SLOT_INTRO},
        {"briefing", 449}, {"loading", 450}, {"E8L1", -1}, {"E1L65", -1},
        {"E0L1", -1},      {"Intro", -1},    {"X1L1", -1}, {"E1", -1},
    };
    for (const Case &c : cases)
    {
        std::string out = load(std::string("music { id \"") + c.id + "\" file \"song.ogg\" }\n", 0);
        if (c.slot < 0)
        {
            EXPECT_NE(std::string::npos, out.find("Error: invalid music ID on line test.def:1\n")) << c.id << out;
        }
        else
        {
            ASSERT_NE(nullptr, g_levels[c.slot].musicFileName) << c.id;
            EXPECT_STREQ("song.ogg", g_levels[c.slot].musicFileName);
            free(g_levels[c.slot].musicFileName);
            g_levels[c.slot].musicFileName = nullptr;
        }
    }
    EXPECT_NE(std::string::npos, load("\n\nmusic { file \"song.ogg\" }\n", 0)
                                     .find("Error: missing ID for music definition near line test.def:3\n"));
    std::string missing = load("music { id \"e1l2\" file \"nosuch.ogg\" }\n", 0);
    EXPECT_EQ(nullptr, g_levels[1].musicFileName) << "a file that does not exist sets nothing";
    EXPECT_NE(std::string::npos, missing.find("Error: file \"nosuch.ogg\" does not exist"));
}

TEST_F(GameDefTest, Sounds)
{
    load("sound { id 7 file \"boom.wav\" minpitch 40000 maxpitch -40000 priority 300 type 1 distance 123 "
         "volume 0.5 }\n"
         "sound { id 8 file \"boom.wav\" type 0x20 }\n"
         "sound { id 4095 file \"boom.wav\" type 3 }\n",
         0);
    const SoundRecord &s = g_sounds[7];
    ASSERT_NE(nullptr, s.fileName);
    EXPECT_STREQ("boom.wav", s.fileName);
    EXPECT_EQ(32767, s.pitchLow);
    EXPECT_EQ(-32768, s.pitchHigh);
    EXPECT_EQ(123, s.distanceOffset);
    EXPECT_EQ((uint8_t)300, s.priority);
    EXPECT_EQ(0x21, s.flags) << "a looping sound is single-instance";
    EXPECT_EQ(0, s.volume) << "the volume truncated";
#if THORNVEL_GL
    EXPECT_EQ(0.5f, s.volumeScale);
    EXPECT_EQ(1.0f, g_sounds[8].volumeScale);
#else
    EXPECT_EQ(32768, s.volumeScale);
    EXPECT_EQ(65536, g_sounds[8].volumeScale) << "volume 1.0 by default";
#endif
    EXPECT_EQ(0, g_sounds[8].flags) << "0x20 alone is cleared";
    EXPECT_EQ(0x23, g_sounds[4095].flags);
    EXPECT_EQ(4095, g_highestSoundIdx);

    struct Case
    {
        const char *text;
        const char *message;
    } errors[] = {
        {"sound { file \"boom.wav\" }", "Error: missing ID for sound definition near line test.def:1\n"},
        {"sound { id 4096 file \"boom.wav\" }", "Error: invalid sound ID on line test.def:1\n"},
        {"sound { id -2 file \"boom.wav\" }", "Error: invalid sound ID on line test.def:1\n"},
        {"sound { id -1 file \"boom.wav\" }", "Error: missing ID for sound definition near line test.def:1\n"},
    };
    for (const Case &c : errors)
        EXPECT_NE(std::string::npos, load(c.text, 0).find(c.message)) << c.text;
}

TEST_F(GameDefTest, PassesOfTheTokens)
{
    tree.write("work/extra.grp", datawriter::groupFileBytes({{"X.TXT", datawriter::bytesOf("x")}}));
    const std::string text = "loadgrp \"extra.grp\"\ncachesize 4096\nnoautoload\nglobalgameflags 4\n"
                             "music { id \"e1l1\" file \"song.ogg\" }\n"
                             "cutscene \"intro.anm\" { delay 5 sounds { 1 2 } aspect 4 3 }\n"
                             "animsounds \"intro.anm\" { 2 3 }\n"
                             "renamefile sound { id 9 file \"boom.wav\" }\n";
    std::string pre = load(text, 1);
    EXPECT_NE(std::string::npos, pre.find("Using file \"extra.grp\" as game data.\n")) << pre;
    EXPECT_EQ(4096 * 1024, g_tileCacheSize);
    EXPECT_EQ(1, g_noAutoLoad);
    EXPECT_EQ(4, g_globalGameFlags);
    EXPECT_EQ(nullptr, g_levels[0].musicFileName) << "music is not read in the pre-pass";
    EXPECT_EQ(nullptr, Anim_LookupDef("intro")) << "cutscene blocks are skipped in the pre-pass";
    EXPECT_EQ(nullptr, g_sounds[9].fileName);
    EXPECT_EQ(1, groupFileCount());

    g_tileCacheSize = 1;
    g_globalGameFlags = 0;
    std::string main = load(text, 0);
    EXPECT_EQ(1, groupFileCount()) << "loadgrp acts only in the pre-pass";
    EXPECT_EQ(1, g_tileCacheSize);
    EXPECT_EQ(4, g_globalGameFlags) << "globalgameflags in both passes";
    EXPECT_STREQ("song.ogg", g_levels[0].musicFileName);
    CutsceneDef *def = Anim_LookupDef("INTRO");
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(5, def->frameDelay);
    EXPECT_EQ(4.0, def->aspectX);
    ASSERT_EQ(1, def->cueCount);
    EXPECT_EQ(2, def->cues[0].frame) << "animsounds replaces the cues";
    EXPECT_EQ(3, def->cues[0].sound);
    EXPECT_STREQ("boom.wav", g_sounds[9].fileName) << "renamefile is ignored, what follows is read";
}

TEST_F(GameDefTest, CutscenesAndFrameSounds)
{
    load("cutscene \"a.anm\" { forcefilter texturefilter }\n", 0);
    CutsceneDef *a = Anim_LookupDef("a.anm");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(10, a->frameDelay) << "a new definition has delay 10";
    EXPECT_EQ(0x5, a->flags);
    struct Case
    {
        const char *list;
        int32_t count;
        const char *message;
    } cases[] = {
        {"1 5 0 7", 0, "Error: frame number must be greater zero on line test.def:1\n"},
        {"5 3 4 3", 0,
         "Error: frame numbers must be in (not necessarily strictly) ascending order (line test.def:1)\n"},
        {"1 4096", 0, "Error: sound number #4096 invalid on line test.def:1\n"},
        {"2 -1 2 5", 2, nullptr},
        {"", 0, "Failed defining sound sequence for anim \"a.anm\".\n"},
    };
    for (const Case &c : cases)
    {
        std::string out = load(std::string("animsounds \"a.anm\" { ") + c.list + " }\n", 0);
        EXPECT_EQ(c.count, a->cueCount) << c.list;
        if (c.message)
        {
            EXPECT_NE(std::string::npos, out.find(c.message)) << c.list << "\n" << out;
        }
    }
    EXPECT_NE(
        std::string::npos,
        load("animsounds \"none.anm\" { 1 2 }\n", 0).find("Error: expected animation filename on line test.def:1\n"));
}

TEST_F(GameDefTest, IncludesAndModules)
{
    tree.write("work/inc.def", "music { id \"e1l3\" file \"song.ogg\" }\n");
    tree.write("work/module.def", "music { id \"e1l4\" file \"song.ogg\" }\n");
    tree.write("work/self.def", "include \"self.def\"\n");
    defsModuleListAdd("module.def");
    std::string out = load("#include \"inc.def\"\ninclude \"missing.def\"\ninclude \"self.def\"\n", 0);
    EXPECT_STREQ("song.ogg", g_levels[2].musicFileName);
    EXPECT_STREQ("song.ogg", g_levels[3].musicFileName) << "command-line modules are read too";
    EXPECT_NE(std::string::npos, out.find("Error: definitions files nested deeper than 32 at self.def\n"))
        << "a file including itself ends";
    Game_LoadDefFile("absent.def", 0);
    EXPECT_STREQ("song.ogg", g_levels[3].musicFileName) << "modules are read when the main file is missing";
}

TEST_F(GameDefTest, DefaultIncludeAndRefusedGroupNames)
{
    GameFlags = GAMEFLAG_GT;
    tree.write("work/gt.def", "music { id \"e2l1\" file \"song.ogg\" }\n");
    load("includedefault\n", 0);
    EXPECT_STREQ("song.ogg", g_levels[64].musicFileName);
    std::string out = load("loadgrp \"/etc/hosts\"\nloadgrp \"../x.grp\"\nloadgrp \"absent.grp\"\n", 1);
    EXPECT_NE(std::string::npos, out.find("Error: file name \"/etc/hosts\" refused")) << out;
    EXPECT_NE(std::string::npos, out.find("Error: file name \"../x.grp\" refused")) << out;
    EXPECT_NE(std::string::npos, out.find("Could not find file \"absent.grp\".\n")) << out;
    EXPECT_EQ(0, groupFileCount());
    EXPECT_EQ(0, pathSearchMode);
}

TEST_F(GameDefTest, CacheSizeBounds)
{
    struct Case
    {
        const char *value;
        int32_t bytes;
    } cases[] = {{"-5", 96 * 1024 * 1024}, {"0", 96 * 1024 * 1024}, {"8", 8192}, {"3000000", INT32_MAX / 1024 * 1024}};
    for (const Case &c : cases)
    {
        g_tileCacheSize = 96 * 1024 * 1024;
        load(std::string("cachesize ") + c.value + "\n", 1);
        EXPECT_EQ(c.bytes, g_tileCacheSize) << c.value;
    }
}

TEST_F(GameDefTest, SetDefFile)
{
    Game_SetDefFile(std::string(400, 'd').c_str());
    EXPECT_EQ(255u, strlen(g_defFileName));
    EXPECT_NE(std::string::npos, log.take().find("Using DEF file \""));
    Game_FreeDefFile();
    EXPECT_EQ(nullptr, g_defFileName);
}

} // namespace
