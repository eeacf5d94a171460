// Prints from several threads at once: every line arrives whole, once, while the main thread draws and relays.
// Built under ThreadSanitizer by tools/test (build-tsan), where any unlocked access is reported.
#include "capture.h"
#include "osd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kThreads = 4;
constexpr int kLines = 1500;

int32_t attributesSeen = 0;
void drawString(int32_t, int32_t, const char *text, int32_t length, int32_t, int32_t)
{
    for (int32_t i = 0; i < length; i++)
    {
        int32_t shade, palette;
        attributesSeen += osdTextAttributes(text + i, &shade, &palette);
    }
}
void drawChar(int32_t, int32_t, char, int32_t, int32_t) {}
void drawCursor(int32_t, int32_t, int32_t, int32_t) {}

TEST(ConsoleThreads, ConcurrentPrintsArriveWhole)
{
    osdShutdown();
    osdStartup();
    osdSetRenderHooks(drawChar, drawString, drawCursor, nullptr, nullptr, nullptr, nullptr, nullptr);
    osdSetScreenSize(640, 480);
    osdShowConsole(1);
    ConsoleCapture cap;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back(
            [t]
            {
                for (int n = 0; n < kLines; n++)
                {
                    switch (n % 3)
                    {
                    case 0:
                        osdWriteFormatted("^%dthread %d line %d of the formatted path\n", t + 1, t, n);
                        break;
                    case 1:
                        sysWriteFormatted("thread %d line %d of the engine path\n", t, n);
                        break;
                    default:
                    {
                        char text[64];
                        snprintf(text, sizeof(text), "thread %d line %d of the plain path\n", t, n);
                        osdWriteString(text);
                        break;
                    }
                    }
                }
            });
    }
    // The main thread keeps drawing and once lays the text out anew while the others print.
    for (int i = 0; i < 200; i++)
    {
        osdRender();
        if (i % 20 == 0)
            osdOnKey(0xC9, 1); // scrolled back, the prompt looks at the lines in use
        if (i == 100)
            osdSetScreenSize(320, 240);
    }
    for (std::thread &th : threads)
        th.join();

    std::map<std::pair<int, int>, int> seen;
    std::istringstream in(cap.take());
    std::string line;
    int bad = 0;
    while (std::getline(in, line))
    {
        int t = -1, n = -1;
        const char *s = line.c_str();
        if (s[0] == '^')
            s += 2;
        if (sscanf(s, "thread %d line %d of the", &t, &n) == 2 && t >= 0 && t < kThreads && n >= 0 && n < kLines)
            seen[{t, n}]++;
        else
            bad++;
    }
    EXPECT_EQ(bad, 0) << "every line arrives whole";
    EXPECT_EQ(seen.size(), (size_t)(kThreads * kLines)) << "every line arrives";
    for (const auto &entry : seen)
        EXPECT_EQ(entry.second, 1) << "thread " << entry.first.first << " line " << entry.first.second;
    osdShutdown();
}

} // namespace
