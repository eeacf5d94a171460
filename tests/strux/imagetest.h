// Helpers of the image tests: a scratch working directory and whole-file reads.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Makes a fresh directory and works inside it for the test's duration.
struct ScratchDirectory
{
    // path is empty when the new directory could not be entered; previous is where the destructor
    // goes back to.
    std::string path, previous;
    ScratchDirectory()
    {
        char cwd[4096];
        previous = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        // A writable array, because mkdtemp puts the real name over the X's.
        char pattern[] = "/tmp/thornvel-images-XXXXXX";
        path = mkdtemp(pattern);
        if (chdir(path.c_str()) != 0)
            path.clear();
    }
    ~ScratchDirectory()
    {
        // The directory is left before it is removed; if that fails, it stays on disk.
        if (chdir(previous.c_str()) != 0)
            return;
        std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0)
            return;
    }
};

// A file that cannot be opened reads as empty.
inline std::vector<uint8_t> readWholeFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline bool writeWholeFile(const std::string &path, const std::vector<uint8_t> &data)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)data.data(), (std::streamsize)data.size());
    return (bool)f;
}

inline bool pillowPresent()
{
    // Python exits with 0 when the import works; its output is dropped.
    return system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}
