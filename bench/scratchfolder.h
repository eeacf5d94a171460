// A benchmark's scratch folder under /tmp, made once and removed when the process ends normally (children that
// end with _exit leave it to their parent).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder
{
    std::string dir; // empty until made

    // Makes /tmp/thornvel-NAME-XXXXXX; false when it cannot.
    bool make(const char *name)
    {
        std::string pattern = std::string("/tmp/thornvel-") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        dir = pattern;
        return true;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};
