// A clean compiler for each test: game tables emptied, defaults restored, the console's output captured.
#pragma once

#include "conpriv.h"
#include "concompile.h"
#include "conscript.h"

#include "capture.h"
#include "cache1d.h"
#include "datawriter.h"
#include "grpinfo.h"
#include "levels.h"
#include "sounds.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The opcode word of a keyword on a line.
inline int32_t W(int32_t line, int32_t id)
{
    return Con_OpcodeWord(line, id);
}

// A scratch directory removed after the test.
struct ConScratch
{
    std::string path;
    ConScratch()
    {
        char templ[] = "/tmp/thornvel-con-XXXXXX";
        path = mkdtemp(templ);
    }
    ~ConScratch()
    {
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << path;
    }
    void write(const std::string &name, const std::string &text) const
    {
        ASSERT_TRUE(datawriter::writeFile(path + "/" + name, datawriter::bytesOf(text))) << "writing " << name;
    }
    void write(const std::string &name, const datawriter::Bytes &data) const
    {
        ASSERT_TRUE(datawriter::writeFile(path + "/" + name, data)) << "writing " << name;
    }
};

class ConTest : public ::testing::Test
{
  protected:
    ConsoleCapture cap;
    int32_t result = 0;

    void SetUp() override
    {
        crc32MakeTables();
        resetGameTables();
        resetFiles();
        cap.take();
    }
    void TearDown() override { resetFiles(); }

    static void resetFiles()
    {
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        groupFilesShutdown();
        searchPathClear();
        pathSearchMode = 0;
        snprintf(modDirectory, sizeof(modDirectory), "/");
    }

    static void resetGameTables()
    {
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        g_scriptVersion = 14;
        g_scriptDebug = 0;
        g_loadFromGroupOnly = 0;
        GameFlags = 0;
        Grp_SetName256(&g_mainGroupName, nullptr);
        for (char *&q : g_quotes)
        {
            free(q);
            q = nullptr;
        }
        for (LevelRecord &l : g_levels)
        {
            free(l.name);
            free(l.fileName);
            free(l.musicFileName);
            l = LevelRecord();
        }
        memset(g_volumeNames, 0, sizeof(g_volumeNames));
        memset(g_skillNames, 0, sizeof(g_skillNames));
        g_volumeCount = g_skillCount = 0;
        for (SoundRecord &s : g_sounds)
        {
            free(s.fileName);
            s = SoundRecord();
        }
        g_highestSoundIdx = -1;
    }

    // Compiles the text as the main file "GAME.CON"; the console's output.
    std::string compile(const std::string &text)
    {
        cap.take();
        result = Con_CompileFromText("GAME.CON", text.data(), (int32_t)text.size());
        return withoutRelocations(cap.take());
    }
    // Whether the allocator moves the array when it is resized is its own business: those lines are dropped.
    static std::string withoutRelocations(const std::string &out)
    {
        std::string kept;
        size_t at = 0;
        while (at < out.size())
        {
            size_t end = out.find('\n', at);
            end = end == std::string::npos ? out.size() : end + 1;
            if (out.compare(at, 33, "Relocating compiled code from to ") != 0)
                kept += out.substr(at, end - at);
            at = end;
        }
        return kept;
    }

    // The compiled words from word 3 to the emit position.
    static std::vector<int32_t> words() { return std::vector<int32_t>(g_script + 3, g_script + g_scriptPtr); }
    // The indices of the words whose pointer bit is set, below the emit position.
    static std::vector<int32_t> marked()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < g_scriptPtr; i++)
            if (g_scriptBitmap[i >> 3] & (1 << (i & 7)))
                out.push_back(i);
        return out;
    }
    static int32_t label(const char *name)
    {
        for (int32_t i = 0; i < g_labelCnt; i++)
            if (!strcmp(g_labelName[i], name))
                return i;
        return -1;
    }
    static std::string quote(int32_t n) { return g_quotes[n] ? g_quotes[n] : "<none>"; }
    static std::string text(const char *s) { return s ? s : "<none>"; }
    static int32_t warnings() { return g_con.warningCount; }
    static int32_t errors() { return g_con.errorCount; }
};
