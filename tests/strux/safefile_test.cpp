// thornvel-gl's file wrappers: whole and short reads, failing closes, the name slots at 19 and 20, bad types.
#include "safefile.h"

#include "capture.h"
#include "files_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using SafeFile = FilesTest;

// Fills every free descriptor below the target with /dev/null, so that the next open gets the target; the
// fillers are closed by the destructor.
struct DescriptorFiller
{
    std::vector<int> fillers;
    explicit DescriptorFiller(int target)
    {
        for (int fd = 0; fd < target; fd++)
            if (fcntl(fd, F_GETFD) == -1)
            {
                int n = open("/dev/null", O_RDONLY);
                if (n != fd)
                {
                    dup2(n, fd);
                    close(n);
                }
                fillers.push_back(fd);
            }
    }
    ~DescriptorFiller()
    {
        for (int fd : fillers)
            close(fd);
    }
};

TEST_F(SafeFile, WholeReadAndSize)
{
    scratch.write("ten.bin", std::string("0123456789"));
    const std::string path = scratch.file("ten.bin");
    ConsoleCapture console;
    int32_t fd = SafeOpenRead(path.c_str(), 1);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(SafeFileName(fd), path.c_str());
    EXPECT_EQ(SafeFileSize(fd), 10);
    char buf[10];
    EXPECT_EQ(SafeFileRead(fd, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    SafeFileClose(fd);
    EXPECT_EQ(SafeFileName(fd), nullptr) << "a successful close frees the path";
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(SafeFilePresent(path.c_str()), 1);
    EXPECT_EQ(SafeFilePresent(scratch.file("none").c_str()), 0);
    EXPECT_EQ(SafeFileSize(-1), -1);
    EXPECT_EQ(fileDescriptorSize(fd), -1) << "a closed descriptor has no size";
    SafeFileClose(-5);
    EXPECT_EQ(console.take(), "") << "negative descriptors are ignored";
}

TEST_F(SafeFile, ErrorsPrintTheirMessages)
{
    ConsoleCapture console;
    EXPECT_EQ(SafeOpenRead(scratch.file("x").c_str(), 2), -1);
    EXPECT_EQ(console.take(), "SafeOpenRead: Illegal filetype specified\n");
    const std::string missing = scratch.file("missing.cfg");
    EXPECT_LT(SafeOpenRead(missing.c_str(), 0), 0);
    EXPECT_EQ(console.take(), "Error opening " + missing + ": " + strerror(ENOENT) + "\n");
}

// A short read closes the descriptor before it reports; with 19 the path is named, with 20 it is not.
TEST_F(SafeFile, ShortReadClosesAndForgets)
{
    scratch.write("short.bin", std::string("abc"));
    const std::string path = scratch.file("short.bin");
    for (int target : {19, 20})
    {
        ConsoleCapture console;
        int32_t fd;
        {
            DescriptorFiller filler(target);
            fd = SafeOpenRead(path.c_str(), 0);
        }
        ASSERT_EQ(fd, target);
        if (target < 20)
        {
            EXPECT_STREQ(SafeFileName(fd), path.c_str());
        }
        else
        {
            EXPECT_EQ(SafeFileName(fd), nullptr) << "descriptors from 20 up have no slot";
        }
        char buf[8];
        EXPECT_EQ(SafeFileRead(fd, buf, 8), 3);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
        EXPECT_EQ(SafeFileName(fd), nullptr) << "and its path forgotten";
        const std::string reason = strerror(0);
        const std::string expected = target < 20
                                         ? "File read failure " + reason + " reading 8 bytes from file " + path + ".\n"
                                         : "File read failure " + reason + " reading 8 bytes.\n";
        EXPECT_EQ(console.take(), expected);
    }
}

TEST_F(SafeFile, FailingCloseNamesTheFile)
{
    scratch.write("c.bin", std::string("c"));
    const std::string path = scratch.file("c.bin");
    for (int target : {19, 20})
    {
        ConsoleCapture console;
        int32_t fd;
        {
            DescriptorFiller filler(target);
            fd = SafeOpenRead(path.c_str(), 0);
        }
        ASSERT_EQ(fd, target);
        // Closed behind the wrapper's back: its own close then fails.
        close(fd);
        SafeFileClose(fd);
        if (target < 20)
        {
            EXPECT_EQ(console.take(), "Unable to close file " + path + "\n");
            EXPECT_STREQ(SafeFileName(fd), path.c_str()) << "a failed close keeps the path";
        }
        else
            EXPECT_EQ(console.take(), "Unable to close file\n");
    }
    // A new open on the number replaces the kept path.
    scratch.write("d.bin", std::string("d"));
    const std::string other = scratch.file("d.bin");
    int32_t fd;
    {
        DescriptorFiller filler(19);
        fd = SafeOpenRead(other.c_str(), 0);
    }
    ASSERT_EQ(fd, 19);
    EXPECT_STREQ(SafeFileName(19), other.c_str());
    SafeFileClose(fd);
}

} // namespace
