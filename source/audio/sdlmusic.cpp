// thornvel-gl's music driver on SDL_mixer's music player.
#include "sdlmusic.h"
#include "sdlmusic_priv.h"

#include "osd.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

MusicSeams musicSeams = {
    osdWriteFormatted,
    {"/etc/timidity/freepats.cfg", "/etc/timidity/timidity.cfg", "/etc/timidity.cfg"},
};

namespace
{

constexpr size_t MUSIC_ERROR_BYTES = 80;

// Driver state; reset by MUSIC_Close (the song file's directory lives until exit).
struct MusicState
{
    int32_t initialised = 0;
    int32_t external = 0;
    Mix_Music *music = nullptr;
    // A memory song: SDL_mixer reads it while playing, so the copy and its stream live until the halt.
    uint8_t *songCopy = nullptr;
    SDL_RWops *stream = nullptr;
    char errorText[MUSIC_ERROR_BYTES] = {};
    char directory[PATH_MAX] = {};
    char songFile[PATH_MAX] = {};
    int32_t cleanupRegistered = 0;
};
MusicState music;

void setError(const char *text)
{
    snprintf(music.errorText, sizeof(music.errorText), "%s", text);
}

void freeSong(void)
{
    if (music.music)
        Mix_FreeMusic(music.music);
    music.music = nullptr;
    if (music.stream)
        SDL_FreeRW(music.stream);
    music.stream = nullptr;
    free(music.songCopy);
    music.songCopy = nullptr;
}

void removeSongFile(void)
{
    if (music.songFile[0])
        unlink(music.songFile);
    if (music.directory[0])
        rmdir(music.directory);
    music.songFile[0] = 0;
    music.directory[0] = 0;
}

void removeAtExit(void)
{
    removeSongFile();
}

// The song file sits in a directory only this user can enter, made once per run; a fixed name in a shared
// directory would let another user plant a link there or swap the song.
int32_t makeSongFile(void)
{
    if (music.songFile[0])
        return 0;
    const char *root = getenv("TMPDIR");
    if (!root || !root[0])
        root = "/tmp";
    char pattern[PATH_MAX - 32];
    if (snprintf(pattern, sizeof(pattern), "%s/thornvel-music-XXXXXX", root) >= (int)sizeof(pattern))
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!mkdtemp(pattern))
        return -1;
    snprintf(music.directory, sizeof(music.directory), "%s", pattern);
    snprintf(music.songFile, sizeof(music.songFile), "%s/thornvel-music.mid", pattern);
    if (!music.cleanupRegistered)
    {
        atexit(removeAtExit);
        music.cleanupRegistered = 1;
    }
    return 0;
}

// Writes the whole song; -1 with errno set. The first song creates the file, later ones rewrite it.
int32_t writeSongFile(const uint8_t *song, int32_t size, const char **failedStep)
{
    *failedStep = "fopen";
    if (makeSongFile() != 0)
        return -1;
    int fd = open(music.songFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = open(music.songFile, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    *failedStep = "write";
    size_t left = (size_t)size;
    while (left > 0)
    {
        const ssize_t n = write(fd, song + ((size_t)size - left), left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int saved = n < 0 ? errno : EIO;
            close(fd);
            errno = saved;
            return -1;
        }
        left -= (size_t)n;
    }
    if (close(fd) != 0)
        return -1;
    return 0;
}

} // namespace

const char *MUSIC_SongFilePath(void)
{
    return music.songFile;
}

int32_t MUSIC_Startup(void)
{
    const char *command = getenv("QUILLON_MUSIC_CMD");

    if (music.initialised)
    {
        setError("Music system is already initialized.");
        return -1;
    }

    const SDL_version *linked = Mix_Linked_Version();
    if (linked->major * 1000 + linked->minor * 100 + linked->patch <= 1206)
    {
        musicSeams.print("You need at least v%d.%d.%d of SDL_mixer for music\n", 1, 2, 7);
        return -1;
    }

    if (command && command[0])
    {
        music.external = 1;
        musicSeams.print("Setting music command to \"%s\".\n", command);
        // SDL_mixer splits the command into words and runs it without a shell, the song file appended.
        if (Mix_SetMusicCMD(command) == 0)
        {
            music.initialised = 1;
            return 0;
        }
        musicSeams.print("%s: %s\n", "Mix_SetMusicCMD", strerror(errno));
        musicSeams.print("Error setting music command, falling back to timidity.\n");
    }
    else
        music.external = 0;

    for (const char *name : musicSeams.configFiles)
    {
        if (FILE *f = fopen(name, "r"))
        {
            fclose(f);
            music.initialised = 1;
            return 0;
        }
    }
    musicSeams.print("Error: couldn't open any of the following files:\n");
    for (const char *name : musicSeams.configFiles)
        musicSeams.print("%s\n", name);
    return -1;
}

int32_t MUSIC_PlaySong(const uint8_t *song, int32_t size, int32_t loop)
{
    if (!song || size <= 0)
        return -1;
    // One song at a time; the external player of the last one is stopped before its file is rewritten.
    MUSIC_HaltSong();
    freeSong();

    if (music.external)
    {
        const char *step = "fopen";
        if (writeSongFile(song, size, &step) != 0)
        {
            musicSeams.print("%s: %s: %s\n", "MUSIC_PlaySong", step, strerror(errno));
            return -1;
        }
        music.music = Mix_LoadMUS(music.songFile);
        if (!music.music)
        {
            musicSeams.print("Mix_LoadMUS: %s\n", Mix_GetError());
            return -1;
        }
    }
    else
    {
        music.songCopy = (uint8_t *)malloc((size_t)size);
        if (!music.songCopy)
            return -1;
        memcpy(music.songCopy, song, (size_t)size);
        music.stream = SDL_RWFromConstMem(music.songCopy, size);
        if (music.stream)
            music.music = Mix_LoadMUS_RW(music.stream);
        if (!music.music)
        {
            freeSong();
            return -1;
        }
    }

    if (Mix_PlayMusic(music.music, loop == 1 ? -1 : 0) != 0)
    {
        musicSeams.print("Mix_PlayMusic: %s\n", Mix_GetError());
        return -1;
    }
    return 0;
}

int32_t MUSIC_HaltSong(void)
{
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr))
    {
        setError("Need FX system initialized, too. Sorry.");
        return -1;
    }
    if (Mix_PlayingMusic() || Mix_PausedMusic())
        Mix_HaltMusic();
    freeSong();
    return 0;
}

void MUSIC_ResumeSong(void)
{
    if (Mix_PausedMusic())
        Mix_ResumeMusic();
}

void MUSIC_PauseSong(void)
{
    if (Mix_PlayingMusic() && !Mix_PausedMusic())
        Mix_PauseMusic();
}

void MUSIC_ApplyVolume(int32_t volume)
{
    if (volume < 0)
        volume = 0;
    if (volume > 255)
        volume = 255;
    Mix_VolumeMusic(volume / 2);
}

int32_t MUSIC_Close(void)
{
    if (music.external)
        Mix_SetMusicCMD(nullptr);
    music.external = 0;
    MUSIC_HaltSong();
    // Without open audio the halt could not free the song; nothing plays it then.
    freeSong();
    removeSongFile();
    music.initialised = 0;
    return 0;
}

const char *MUSIC_DescribeError(int32_t code)
{
    switch (code)
    {
    case -1:
        return music.errorText;
    case -2:
        return "";
    case 0:
        return "OK; no error.";
    case 1:
        return "MIDI error.";
    default:
        return "Unknown error.";
    }
}
