// A scratch directory on the search path for tests of the group-file system, reset after each test.
#pragma once

#include "cache1d.h"
#include "datawriter.h"
#include "zip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

struct ScratchDirectory
{
    std::string path;
    ScratchDirectory()
    {
        char templ[] = "/tmp/thornvel-files-XXXXXX";
        path = mkdtemp(templ);
    }
    ~ScratchDirectory()
    {
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << path;
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
    void write(const std::string &name, const datawriter::Bytes &data) const
    {
        ASSERT_TRUE(datawriter::writeFile(file(name), data)) << "writing " << name;
    }
    void write(const std::string &name, const std::string &text) const { write(name, datawriter::bytesOf(text)); }
};

// Each test starts with no group files, archives or search paths, and the scratch directory searched.
class FilesTest : public ::testing::Test
{
  protected:
    ScratchDirectory scratch;
    void SetUp() override
    {
        reset();
        ASSERT_EQ(0, searchPathAdd(scratch.path.c_str(), 0));
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        groupFilesShutdown();
        archiveFreeAll();
        searchPathClear();
        pathSearchMode = 0;
        snprintf(modDirectory, sizeof(modDirectory), "/");
    }
    // The whole contents of an open file, read in pieces of the given size.
    static std::string readAll(GroupHandle h, int32_t piece = 4096)
    {
        std::string out;
        std::string buf((size_t)piece, '\0');
        for (;;)
        {
            int32_t r = kread(h, buf.data(), piece);
            if (r <= 0)
                break;
            out.append(buf.data(), (size_t)r);
        }
        return out;
    }
    static std::string readFile(const char *name, int32_t mode = 0)
    {
        GroupHandle h = groupFileOpen(name, mode);
        if (h < 0)
            return "<not found>";
        std::string s = readAll(h);
        groupFileClose(h);
        return s;
    }
};
