// A scratch game directory with a palette and a few ART tiles, and a runner of .def scripts with their transcript.
#pragma once

#include "baselayer.h"
#include "cache1d.h"
#include "capture.h"
#include "defs.h"
#include "engine.h"
#include "imagedata.h"
#include "imagetest.h"
#include "palette.h"
#include "tiles.h"
#include "util.h"
#include "zip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The engine keeps its tiles, palettes, voxels and module list in process-wide globals, so SetUp
// puts them back to a known start before each test. Within one test nothing is reset between
// scripts.
class DefsTest : public ::testing::Test
{
  protected:
    ScratchDirectory dir;

    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        crc32MakeTables();
        groupFilesShutdown();
        archiveFreeAll();
        searchPathClear();
        snprintf(modDirectory, sizeof(modDirectory), "/");
        // A flag left at 1 by an earlier test would end the next load at its first keyword.
        sysQuitRequested = 0;
        paletteFreeAll();
        numshades = 0;
        alphaTableCount = 0;
        paletteVisibleShades = 0;
        datawriter::writeFile("palette.dat", datawriter::paletteDatBytes(datawriter::samplePaletteDat()));
        datawriter::ArtFile art;
        art.first = 50;
        art.tiles.push_back(datawriter::patternTile(8, 4, 1)); // 50
        art.tiles.push_back(datawriter::patternTile(2, 3, 9)); // 51
        art.tiles[1].anim = 0x0C1234C3;
        datawriter::writeFile("tiles000.art", datawriter::artFileBytes(art));
        ConsoleCapture quiet;
        loadpalette();
        tileResetMapArt();
        // Sizes set by an earlier test must go before the ART file is loaded; afterwards tiles 50
        // and 51 come from tiles000.art.
        for (int32_t t = 0; t < TILE_COUNT; t++)
            tileRemove(t);
        loadpics("tiles%03i.art", 4 << 20);
        defsFreeMapHackEntries();
        defsFreeParallaxSkies();
        defsResetVoxelSlots();
        engineResetRenderState();
        nameListFree(&defsModuleList);
        defsDefaultNameHook = nullptr;
    }
    void TearDown() override
    {
        groupFilesShutdown();
        archiveFreeAll();
        nameListFree(&defsModuleList);
        sysQuitRequested = 0;
    }

    // A failed ASSERT here returns from this helper only; the calling test is marked failed but
    // runs on.
    static void write(const std::string &name, const std::string &text)
    {
        ASSERT_TRUE(datawriter::writeFile(name, datawriter::bytesOf(text))) << name;
    }
    static void write(const std::string &name, const datawriter::Bytes &data)
    {
        ASSERT_TRUE(datawriter::writeFile(name, data)) << name;
    }

    // Loads the text as the main file main.def; the console transcript without the loader's own lines.
    static std::string run(const std::string &text)
    {
        write("main.def", text);
        ConsoleCapture console;
        defsLoadAll("main.def");
        std::string said = console.take();
        const std::string head = "Loading \"main.def\"\n";
        if (said.compare(0, head.size(), head) == 0)
            said.erase(0, head.size());
        // The loader ends its output with a newline of its own, so exactly one is dropped:
        // "hello\n\n" becomes "hello\n", and the message's own newline stays in the expected text.
        if (!said.empty() && said.back() == '\n')
            said.pop_back();
        return said;
    }

    // The tile's texels read from their source.
    static datawriter::Bytes pixelsOf(int32_t tile)
    {
        // A removed tile has size 0, which gives an empty result rather than a read.
        int32_t n = tileSizes[tile].x * tileSizes[tile].y;
        if (n <= 0)
            return {};
        datawriter::Bytes out((size_t)n);
        tileReadPixels(tile, n, out.data());
        return out;
    }
};
