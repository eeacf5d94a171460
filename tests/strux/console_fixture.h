// A fresh console for each test, its output captured, the headless clock at 0 and the default hooks.
#pragma once

#include "capture.h"
#include "osd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern uint64_t nullPlatformMilliseconds;

class ConsoleTest : public ::testing::Test
{
  protected:
    ConsoleCapture cap;
    void SetUp() override
    {
        osdShutdown();
        osdSetRenderHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        osdSetBuiltinFont(nullptr);
        nullPlatformMilliseconds = 0;
        osdStartup();
        cap.take();
    }
    void TearDown() override { osdShutdown(); }
    // Output of one console line.
    std::string run(const char *line)
    {
        cap.take();
        osdExecuteLine(line);
        return cap.take();
    }
    // A cvar's value as the console shows it (what was printed before is dropped).
    int32_t cvarInt(const char *name)
    {
        std::string out = run(name);
        size_t q = out.find("\" is \"");
        return q == std::string::npos ? -99999 : atoi(out.c_str() + q + 6);
    }
    // Types a text into the input line.
    static void type(const std::string &text)
    {
        for (char c : text)
            osdOnChar((uint8_t)c);
    }
    static void openConsole() { osdShowConsole(1); }
};
