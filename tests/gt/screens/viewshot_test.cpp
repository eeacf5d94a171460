// Whole frames of the player view written as PNG files and read back with Pillow: a room with an actor seen
// from its front, and the same room with a mirror that shows the player's own body.
#include "viewfixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

using viewtest::ViewWorld;

bool havePillow()
{
    return system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

struct Scratch
{
    std::string path;
    Scratch()
    {
        char name[] = "/tmp/thornvel-view-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch()
    {
        const std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << path;
    }
};

// Counts, with Pillow, the pixels of the PNG in columns x1 .. x2 - 1 whose palette colour has the hue (colour
// index / 32); -1 when the file is no 320 x 200 image.
int64_t pixelsOfHue(const std::string &png, const uint8_t *palette, int32_t hue, int32_t x1, int32_t x2)
{
    std::string colours;
    for (int32_t c = 0; c < 256; c++)
        colours += "(" + std::to_string(palette[c * 3]) + "," + std::to_string(palette[c * 3 + 1]) + "," +
                   std::to_string(palette[c * 3 + 2]) + "):" + std::to_string(c) + ",";
    const std::string command = "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open('" + png +
                                "').convert('RGB')\nif im.size != (320, 200): print(-1); sys.exit()\nidx = {" +
                                colours + "}\nprint(sum(1 for y in range(200) for x in range(" + std::to_string(x1) +
                                "," + std::to_string(x2) + ") if idx.get(im.getpixel((x, y)), 255) != 255 and " +
                                "idx.get(im.getpixel((x, y))) // 32 == " + std::to_string(hue) + "))\"";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    long long n = -1;
    if (fscanf(p, "%lld", &n) != 1)
        n = -1;
    pclose(p);
    return n;
}

struct ViewShots : ViewWorld
{
    Scratch scratch;
    int16_t enemy = 4200;

    viewtest::LockedFrames frames;

    void SetUp() override
    {
        ViewWorld::SetUp();
        frames.use(world);
        // Front frame purple, the others cyan: the actor faces the camera.
        giveTile(enemy, 64, 96, renderfixture::colour(5, 31));
        for (int k = 1; k < 5; k++)
            giveTile(enemy + k, 64, 96, renderfixture::colour(6, 31));
        g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
        giveActorCode(enemy);
        const int32_t action = addAction(0, 1, 5);
        const int i = addSprite(enemy, 2500, 0, 0, 1);
        spriteArray[i].ang = 1024;
        spriteArray[i].extra = 30;
        g_actor[i].scriptWord[4] = action;
        giveTile(APLAYER, 64, 96, renderfixture::colour(4, 31));
        ps().position[0] = ps().previousPosition[0] = -1000;
        ps().position[2] = ps().previousPosition[2] = -8192;
        totalclock.ticks = 8;
        totalclock.fixed = (int64_t)8 << 32;
        g_lastTicClock.fixed = (int64_t)4 << 32;
    }

    std::string shoot(const char *name)
    {
        const std::string png = scratch.path + "/" + name + ".png";
        EXPECT_EQ(0, world.writePng(png));
        // THORNVEL_VIEW_SHOTS names a folder that keeps a copy to look at.
        if (const char *keep = getenv("THORNVEL_VIEW_SHOTS"))
            world.writePng(std::string(keep) + "/" + name + ".png");
        return png;
    }

    int64_t hueCount(const std::string &png, int32_t hue, int32_t x1 = 0, int32_t x2 = 320)
    {
        return pixelsOfHue(png, world.palette, hue, x1, x2);
    }
};

TEST_F(ViewShots, ActorSeenFromTheFront)
{
    if (!havePillow())
        GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
    Screen_DrawPlayerView(0);
    const std::string png = shoot("view_actor");
    EXPECT_GT(hueCount(png, 5, 140, 180), 400) << "the front frame is drawn in the middle of the view";
    EXPECT_EQ(0, hueCount(png, 5, 0, 120)) << "and nowhere else";
    EXPECT_EQ(0, hueCount(png, 6)) << "no other direction frame";
    EXPECT_EQ(0, hueCount(png, 4)) << "the own body is hidden";
}

TEST_F(ViewShots, MirrorShowsThePlayer)
{
    if (!havePillow())
        GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
    // The east wall's middle is a one-way mirror into a dummy sector behind it.
    WorldBuilder b;
    b.sector({{-4096, -4096}, {4096, -4096}, {4096, -2048}, {4096, 2048}, {4096, 4096}, {-4096, 4096}}, -16384, 0);
    b.sector({{4096, -2048}, {6144, -2048}, {6144, 2048}, {4096, 2048}}, -16384, 0);
    b.link();
    renderfixture::dressSector(0);
    renderfixture::dressSector(1);
    const int16_t mirrorWall = 2;
    ASSERT_EQ(1, wallArray[mirrorWall].backsector);
    // The mirror's own picture has no pixels: the reflection drawn before the main view stays visible.
    setTestTile(MIRROR, 0, 0, nullptr);
    wallArray[mirrorWall].maskpicnum = (int16_t)MIRROR;
    wallArray[mirrorWall].cstat |= 0x30;
    g_mirrors[0] = {mirrorWall, 1};
    g_mirrorCount = 1;
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == enemy)
            spriteDelete(i);
    spriteArray[player].x = ps().position[0];
    spriteArray[player].z = 0;
    // The first frame sees the mirror's picture; the second draws the reflection.
    Screen_DrawPlayerView(0);
    EXPECT_TRUE(tileDrawnBits[MIRROR >> 3] & (1 << (MIRROR & 7)));
    Screen_DrawPlayerView(0);
    const std::string png = shoot("view_mirror");

    EXPECT_GT(hueCount(png, 4, 100, 220), 50) << "the player's body is seen in the mirror";
    EXPECT_EQ(0, g_view.displayMirror);
    EXPECT_EQ(0, renderMirrorActive);
}

} // namespace
