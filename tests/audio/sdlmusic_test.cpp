// thornvel-gl's music driver: texts, volumes, start-up, songs through an external command (our recorder), and
// MIDI played by SDL_mixer itself.
#include "capture.h"
#include "midiwriter.h"
#include "sdlmusic.h"
#include "sdlmusic_priv.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

std::string &printed()
{
    static std::string text;
    return text;
}

int recordPrint(const char *format, ...)
{
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    printed() += buffer;
    return n;
}

struct MusicTest : ::testing::Test
{
    MusicSeams saved = musicSeams;
    void SetUp() override
    {
        printed().clear();
        musicSeams.print = recordPrint;
        unsetenv("QUILLON_MUSIC_CMD");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        MUSIC_Close();
        Mix_CloseAudio();
        if (SDL_WasInit(SDL_INIT_EVERYTHING))
            SDL_Quit();
        musicSeams = saved;
        unsetenv("QUILLON_MUSIC_CMD");
        unsetenv("TMPDIR");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void openAudio(void)
    {
        ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
        ASSERT_EQ(0, Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024)) << Mix_GetError();
    }
};

datawriter::Bytes song(const char *name)
{
    for (const datawriter::NamedFile &f : datawriter::sampleMusicFiles())
        if (f.name == name)
            return f.data;
    return {};
}

} // namespace

TEST_F(MusicTest, TextsAndVolumes)
{
    const struct
    {
        int32_t code;
        const char *text;
    } texts[] = {{-2, ""}, {0, "OK; no error."}, {1, "MIDI error."}, {2, "Unknown error."}, {-3, "Unknown error."}};
    for (const auto &t : texts)
        EXPECT_STREQ(t.text, MUSIC_DescribeError(t.code)) << t.code;
    // Without SDL_mixer's audio nothing can be halted.
    EXPECT_EQ(-1, MUSIC_HaltSong());
    EXPECT_STREQ("Need FX system initialized, too. Sorry.", MUSIC_DescribeError(-1));

    openAudio();
    EXPECT_EQ(0, MUSIC_HaltSong());
    const struct
    {
        int32_t volume, mixer;
    } volumes[] = {{-5, 0}, {0, 0}, {1, 0}, {128, 64}, {255, 127}, {300, 127}};
    for (const auto &v : volumes)
    {
        MUSIC_ApplyVolume(v.volume);
        EXPECT_EQ(v.mixer, Mix_VolumeMusic(-1)) << v.volume;
    }
}

TEST_F(MusicTest, StartupLooksForTheConfigurationFiles)
{
    TempDir dir;
    const std::string names[3] = {dir.file("a.cfg"), dir.file("b.cfg"), dir.file("c.cfg")};
    for (int32_t i = 0; i < 3; i++)
        musicSeams.configFiles[i] = names[i].c_str();

    // None there; an empty command counts as none.
    setenv("QUILLON_MUSIC_CMD", "", 1);
    EXPECT_EQ(-1, MUSIC_Startup());
    EXPECT_EQ("Error: couldn't open any of the following files:\n" + names[0] + "\n" + names[1] + "\n" + names[2] +
                  "\n",
              printed());

    // Any one of them will do, the last too; a second start-up is refused.
    FILE *f = fopen(names[2].c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    printed().clear();
    EXPECT_EQ(0, MUSIC_Startup());
    EXPECT_EQ("", printed());
    EXPECT_EQ(-1, MUSIC_Startup());
    EXPECT_STREQ("Music system is already initialized.", MUSIC_DescribeError(-1));
    EXPECT_EQ(0, MUSIC_Close());
    EXPECT_EQ(0, MUSIC_Startup());
}

namespace
{

// The recorder: writes its words (after the pipe's name), the mode of the file it was given and the file's
// bytes in hex into the named pipe, one line each.
const char *const RECORDER = "#!/usr/bin/python3\n"
                             "import os, sys\n"
                             "song = sys.argv[-1]\n"
                             "data = open(song, 'rb').read()\n"
                             "mode = os.stat(song).st_mode & 0o777\n"
                             "with open(sys.argv[1], 'w') as pipe:\n"
                             "    pipe.write(repr(sys.argv[2:-1]) + '\\n' + oct(mode) + '\\n' + song + '\\n'\n"
                             "               + data.hex() + '\\n')\n";

std::string readPipe(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

// One record from the pipe; the limit guards against a recorder that never starts, it is no timing assertion.
std::string nextRecord(const std::string &pipe)
{
    std::future<std::string> reader = std::async(std::launch::async, readPipe, pipe);
    if (reader.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        // Lets the blocked open return.
        int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        return "";
    }
    return reader.get();
}

std::string hex(const datawriter::Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

TEST_F(MusicTest, ExternalCommandGetsEachSongInAPrivateFile)
{
    TempDir dir;
    const std::string recorder = dir.file("recorder.py");
    const std::string pipe = dir.file("record.pipe");
    {
        FILE *f = fopen(recorder.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs(RECORDER, f);
        fclose(f);
    }
    ASSERT_EQ(0, chmod(recorder.c_str(), 0700));
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string planted = dir.file("planted");
    setenv("TMPDIR", dir.path.c_str(), 1);
    // Words with shell syntax reach the command as they are.
    const std::string command = recorder + " " + pipe + " a;b $(touch " + planted + ") `id`";
    setenv("QUILLON_MUSIC_CMD", command.c_str(), 1);
    openAudio();
    ASSERT_EQ(0, MUSIC_Startup());
    EXPECT_EQ("Setting music command to \"" + command + "\".\n", printed());

    const datawriter::Bytes songs[2] = {song("emidi.mid"), song("plain.mid")};
    ASSERT_FALSE(songs[0].empty());
    ASSERT_FALSE(songs[1].empty());
    std::string file;
    for (int32_t i = 0; i < 2; i++)
    {
        ASSERT_EQ(0, MUSIC_PlaySong(songs[i].data(), (int32_t)songs[i].size(), 0)) << printed();
        const std::string record = nextRecord(pipe);
        const std::string words = "['a;b', '$(touch', '" + planted + ")', '`id`']\n";
        ASSERT_EQ(0u, record.find(words)) << record;
        const std::string rest = record.substr(words.size());
        ASSERT_EQ(0u, rest.find("0o600\n")) << rest;
        const std::string path = rest.substr(6, rest.find('\n', 6) - 6);
        if (i == 0)
            file = path;
        EXPECT_EQ(file, path) << "the same file, rewritten";
        EXPECT_EQ(path, MUSIC_SongFilePath());
        EXPECT_EQ(hex(songs[i]) + "\n", rest.substr(6 + path.size() + 1)) << "song " << i;
    }
    struct stat st = {};
    EXPECT_NE(0, access(planted.c_str(), F_OK)) << "no shell ran the words";
    const std::string directory = file.substr(0, file.rfind('/'));
    EXPECT_EQ(0u, directory.find(dir.path + "/thornvel-music-"));
    ASSERT_EQ(0, lstat(directory.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);

    // A link planted in place of the file is not followed: the song is refused, the target untouched.
    const std::string victim = dir.file("victim");
    {
        FILE *f = fopen(victim.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs("keep", f);
        fclose(f);
    }
    ASSERT_EQ(0, MUSIC_HaltSong());
    ASSERT_EQ(0, unlink(file.c_str()));
    ASSERT_EQ(0, symlink(victim.c_str(), file.c_str()));
    printed().clear();
    EXPECT_EQ(-1, MUSIC_PlaySong(songs[0].data(), (int32_t)songs[0].size(), 0));
    EXPECT_EQ(0u, printed().find("MUSIC_PlaySong: fopen: ")) << printed();
    EXPECT_EQ("keep", readPipe(victim));

    EXPECT_EQ(0, MUSIC_Close());
    // The close removes the file (here the planted link, not what it points to) and the directory.
    EXPECT_NE(0, lstat(file.c_str(), &st));
    EXPECT_NE(0, lstat(directory.c_str(), &st));
    EXPECT_EQ("keep", readPipe(victim));
}

TEST_F(MusicTest, OnlyLoopFlagOneRepeats)
{
    TempDir dir;
    const std::string recorder = dir.file("recorder.py");
    const std::string pipe = dir.file("record.pipe");
    {
        FILE *f = fopen(recorder.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs(RECORDER, f);
        fclose(f);
    }
    ASSERT_EQ(0, chmod(recorder.c_str(), 0700));
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    setenv("TMPDIR", dir.path.c_str(), 1);
    setenv("QUILLON_MUSIC_CMD", (recorder + " " + pipe).c_str(), 1);
    openAudio();
    ASSERT_EQ(0, MUSIC_Startup());
    const datawriter::Bytes data = song("plain.mid");
    ASSERT_EQ(0, MUSIC_PlaySong(data.data(), (int32_t)data.size(), 1));
    const std::string first = nextRecord(pipe);
    EXPECT_NE("", first);
    // Repeating forever: the command runs again after it ends.
    EXPECT_EQ(first, nextRecord(pipe));
    EXPECT_EQ(0, MUSIC_HaltSong());

    // Any other flag plays once: the song is over when the command ends.
    for (int32_t loop : {0, 2})
    {
        ASSERT_EQ(0, MUSIC_PlaySong(data.data(), (int32_t)data.size(), loop));
        EXPECT_EQ(first, nextRecord(pipe)) << loop;
        // The limit guards against a song that never ends, it is no timing assertion.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Mix_PlayingMusic() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        EXPECT_EQ(0, Mix_PlayingMusic()) << loop;
    }
}

namespace
{

// The final output SDL_mixer hands the device: its bytes counted and its loudest sample kept.
struct PostMix
{
    std::mutex lock;
    std::condition_variable changed;
    int64_t bytes = 0;
    int32_t loudest = 0;
};
PostMix post;

void postMix(void *, Uint8 *stream, int length)
{
    std::lock_guard<std::mutex> hold(post.lock);
    const int16_t *s = (const int16_t *)stream;
    for (int i = 0; i < length / 2; i++)
        post.loudest = std::max(post.loudest, std::abs((int32_t)s[i]));
    post.bytes += length;
    post.changed.notify_all();
}

// Resets the loudest sample, then waits for that much more output.
int32_t loudestOver(int64_t bytes)
{
    std::unique_lock<std::mutex> hold(post.lock);
    post.loudest = 0;
    const int64_t until = post.bytes + bytes;
    post.changed.wait_for(hold, std::chrono::seconds(60), [&] { return post.bytes >= until; });
    return post.loudest;
}

} // namespace

TEST_F(MusicTest, MidiFromMemoryPlaysUntilHalted)
{
    TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("device.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    openAudio();
    if (MUSIC_Startup() != 0)
        GTEST_SKIP() << "no MIDI configuration file (tools/install-deps installs freepats): " << printed();
    Mix_SetPostMix(postMix, nullptr);
    MUSIC_ApplyVolume(255);
    {
        // The caller's copy goes at once: the driver plays its own.
        datawriter::Bytes data = song("emidi.mid");
        ASSERT_EQ(0, MUSIC_PlaySong(data.data(), (int32_t)data.size(), 1)) << Mix_GetError();
        std::fill(data.begin(), data.end(), 0);
    }
    const int64_t second = 22050 * 4;
    EXPECT_GT(loudestOver(3 * second), 100) << "the song is heard";
    EXPECT_EQ(0, MUSIC_HaltSong());
    EXPECT_EQ(0, Mix_PlayingMusic());
    loudestOver(second / 4);
    EXPECT_EQ(0, loudestOver(second)) << "silent after the halt";
    Mix_SetPostMix(nullptr, nullptr);
}
