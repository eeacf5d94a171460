// Golden frames of the renderer tests: CRC-32 lists under tests/strux/golden/ beside PNGs of the same frames.
// THORNVEL_UPDATE_GOLDEN=1 rewrites the lists and the PNGs; the commit that changes a golden frame says why.
#pragma once

#include "renderfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace golden
{

struct Size
{
    int32_t width, height;
};
inline constexpr Size sizes[] = {{320, 200}, {640, 480}, {1920, 1080}};

struct Entry
{
    const char *name;
    int32_t width;
    uint32_t crc;
};

// Whether thornvel-gl keeps a list of its own (where its rules differ) or checks against thornvel's.
enum class Lists
{
    PerForm,
    Shared,
};

// One pass over a test's views: each frame is checked against its entry, or, with THORNVEL_UPDATE_GOLDEN set,
// the list and the PNGs are written anew. Only thornvel writes PNGs into the source tree; every frame is also
// copied into the build tree (pngPrefix-name.png, pngPrefix-gl-name.png) for a look.
class Run
{
  public:
    // list: the entries read from "golden/<listName>.inc" (or "_gl.inc" for thornvel-gl's own list).
    template <size_t N>
    Run(const Entry (&list)[N], const char *listName, const char *pngPrefix, Lists lists = Lists::PerForm)
        : entries(list), count(N), update(getenv("THORNVEL_UPDATE_GOLDEN") != nullptr), prefix(pngPrefix),
          writesList(!THORNVEL_GL || lists == Lists::PerForm),
          listFile(std::string(THORNVEL_SOURCE_DIR) + "/tests/strux/golden/" + listName +
                   (THORNVEL_GL && lists == Lists::PerForm ? "_gl.inc" : ".inc"))
    {
    }

    static std::string name(const char *view, Size size)
    {
        return std::string(view) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
    }

    void frame(const renderfixture::RenderWorld &world, const char *view, Size size)
    {
        std::string full = name(view, size);
        uint32_t crc = world.checksum();
        char line[128];
        snprintf(line, sizeof(line), "    { \"%s\", %d, 0x%08X },\n", view, size.width, crc);
        listing += line;
        world.writePng(std::string(THORNVEL_BINARY_DIR) + "/" + prefix + (THORNVEL_GL ? "-gl-" : "-") + full + ".png");
        if (update && !THORNVEL_GL)
            world.writePng(std::string(THORNVEL_SOURCE_DIR) + "/tests/strux/golden/" + full + ".png");
        if (!update)
        {
            EXPECT_EQ(crc, lookup(view, size.width)) << full << ": frame differs from its golden image";
        }
    }

    // Writes the list when updating; call once after the last frame.
    void finish()
    {
        if (!update || !writesList)
            return;
        FILE *f = fopen(listFile.c_str(), "w");
        ASSERT_TRUE(f) << listFile;
        fputs(listing.c_str(), f);
        fclose(f);
    }

  private:
    uint32_t lookup(const char *view, int32_t width) const
    {
        for (size_t i = 0; i < count; i++)
            if (std::string(view) == entries[i].name && width == entries[i].width)
                return entries[i].crc;
        return 0;
    }

    const Entry *entries;
    size_t count;
    bool update;
    const char *prefix;
    bool writesList;
    std::string listFile;
    std::string listing;
};

} // namespace golden
