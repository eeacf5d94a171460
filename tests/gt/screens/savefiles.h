// Savegame files for the menu tests: header-only saves (with a picture when asked) in a scratch folder that is
// the current directory while a test runs, and a memory cache for the preview picture.
#pragma once

#include "blockstream.h"
#include "cache.h"
#include "cache1d.h"
#include "files_fixture.h"
#include "savegame.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace menutest
{

struct SaveFile
{
    const char *file, *title;
    int32_t obsolete = 0, automatic = 0, picture = 0, players = 1, episode = 0, level = 0, skill = 2;
    const char *map = "";
};

// The picture saves carry: bands a column and a row apart, so that its turn on screen shows.
inline uint8_t savePictureTexel(int32_t column, int32_t row)
{
    return (uint8_t)(4 * 30 + 4 + (column / 25 + row / 40) % 2 * 12 + row % 40 / 8);
}

// A savegame with its header, the table offset and, when asked, a picture; nothing else, which is all the
// menus read.
inline void writeSave(const std::string &path, const SaveFile &s)
{
    SaveHeader h = {};
    memcpy(h.magic, "QLNSAVEGAME", 11);
    h.majorVersion = 1;
    h.minorVersion = 7;
    h.pointerSize = (uint8_t)(4 | (s.automatic ? 0x80 : 0));
    h.byteVersion = (uint16_t)(G_SaveByteVersion() + (s.obsolete ? 1 : 0));
    memcpy(h.title, s.title, strnlen(s.title, sizeof(h.title)));
    h.numPlayers = (uint8_t)s.players;
    h.episode = (uint8_t)s.episode;
    h.level = (uint8_t)s.level;
    h.skill = (uint8_t)s.skill;
    snprintf(h.mapName, sizeof(h.mapName), "%s", s.map);
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(&h, sizeof(h), 1, f);
    const int32_t offset = s.picture ? 1 : 0;
    fwrite(&offset, 4, 1, f);
    if (s.picture)
    {
        std::vector<uint8_t> pixels(SAVE_PICTURE_COLUMNS * SAVE_PICTURE_ROWS);
        for (int32_t c = 0; c < SAVE_PICTURE_COLUMNS; c++)
            for (int32_t r = 0; r < SAVE_PICTURE_ROWS; r++)
                pixels[(size_t)c * SAVE_PICTURE_ROWS + r] = savePictureTexel(c, r);
        fileWriteCompressed(pixels.data(), SAVE_PICTURE_ROWS, SAVE_PICTURE_COLUMNS, f);
    }
    fclose(f);
}

inline SaveHeader readHeader(const std::string &path)
{
    SaveHeader h = {};
    std::ifstream in(path, std::ios::binary);
    in.read((char *)&h, sizeof(h));
    return h;
}

// The scratch folder as the current directory and the save folder, with a cache for the preview picture; both
// go when it does.
struct SaveFolder
{
    ScratchDirectory dir;
    char oldCwd[1024] = "";

    void enter()
    {
        static std::vector<uint8_t> memory((4 << 20) + 16);
        uint8_t *p = memory.data();
        p += (16 - ((uintptr_t)p & 15)) & 15;
        cacheInit(&engineCache, p, 4 << 20);
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        snprintf(modDirectory, sizeof(modDirectory), "/");
    }

    void leave()
    {
        EXPECT_EQ(chdir(oldCwd), 0);
        free(g_saveList.entries);
        free(g_saveList.menu);
        g_saveList = SaveList{};
        for (int32_t tile : {SAVE_PREVIEW_TILE, SAVE_SCREENSHOT_TILE})
        {
            tilePixels[tile] = nullptr;
            tileLocks[tile] = 0;
            tileSetSize(tile, 0, 0);
        }
        engineCache.base = nullptr;
        engineCache.total = 0;
        engineCache.count = 0;
    }

    void saves(std::initializer_list<SaveFile> files)
    {
        for (const SaveFile &f : files)
            writeSave(dir.file(f.file), f);
    }
};

} // namespace menutest
