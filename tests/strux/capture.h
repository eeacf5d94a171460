// Collects what the console prints while a test runs.
#pragma once

#include "osd.h"

#include <string>

// The text is static because the sink is a plain function with no object to write to. All captures
// share it, so they must not overlap.
struct ConsoleCapture
{
    static std::string &text()
    {
        static std::string t;
        return t;
    }
    static void sink(const char *s) { text() += s; }
    ConsoleCapture()
    {
        text().clear();
        osdSetEchoSink(sink);
    }
    // Clears the sink instead of restoring an earlier one.
    ~ConsoleCapture() { osdSetEchoSink(nullptr); }
    std::string take()
    {
        std::string t = text();
        text().clear();
        return t;
    }
};
