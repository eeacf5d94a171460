// The game's music: play results and messages, one source at a time, the digital voice's looping, pause,
// volume, seek and tell, the slots with music on and off and in GT, the CD tracks, the replacement probes,
// user maps' music, the start-up and the shell's hooks.
#include "music_fixture.h"

#include "funckeys.h"

#include <cstring>
#include <unistd.h>

using namespace musictest;

namespace
{

// Adds nothing to MusicWorld; TEST_F takes the suite's name from the fixture class.
class Music : public MusicWorld
{
};

TEST_F(Music, PlayResultsAndTheirMessages)
{
    // Three bytes are too few to tell what kind of file this is, and the play treats it as empty.
    write("short.mid", "MTh");
    write("badsong.mid", "MThd\x00\x00\x00\x06\x00\x05\x00\x01\x00\x60");
    write("noise.raw", "not a sound file at all");
    write("song.mid", longNoteSong());
    write("tone.wav", toneWav(440));
    // The result tells how far a play came: 2 when the file does not open, 3 when it is too short,
    // 5 when the contents were read but could not be played, 0 when the music started. Result 4, a
    // short read, has the next test to itself.
    struct Case
    {
        const char *name;
        int32_t result;
        const char *message;
    } cases[] = {
        {"missing.mid", 2, "^10^S0S_PlayMusic(): error: can't open \"missing.mid\" for playback!\n"},
        {"short.mid", 3, "^10^S0S_PlayMusic(): error: empty music file \"short.mid\"\n"},
        {"badsong.mid", 5, ""},
        {"noise.raw", 5, ""},
        {"song.mid", 0, ""},
        {"tone.wav", 0, ""},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.result, S_PlayMusic(c.name, 1)) << c.name;
        // Taking the text also empties it, so each case is judged by its own lines.
        const std::string printed = console.take();
        // For a row without a message just the absence of an S_PlayMusic line is checked, so other
        // console output does not fail the case.
        if (c.message[0])
            EXPECT_NE(std::string::npos, printed.find(c.message)) << c.name << " printed: " << printed;
        else
            EXPECT_EQ(std::string::npos, printed.find("S_PlayMusic")) << c.name << " printed: " << printed;
    }
}

TEST_F(Music, ShortReadOfAGroupCutAfterItWasOpened)
{
    const datawriter::Bytes song = longNoteSong();
    const datawriter::Bytes group = datawriter::groupFileBytes({{"CUT.MID", song}});
    write("CUT.GRP", group);
    // The group is added while the file is whole, so its directory is read with the song's full
    // size. The song is the last thing in the group: the group's size less the song's is the
    // header and directory, and 10 more leaves ten bytes of song to read.
    ASSERT_GE(groupFileAdd("CUT.GRP"), 0);
    // The directory still promises the whole song; the file now ends 10 bytes into it.
    ASSERT_EQ(0, truncate(path("CUT.GRP").c_str(), (off_t)(group.size() - song.size() + 10)));
    EXPECT_EQ(4, S_PlayMusic("CUT.MID", 1));
    char expected[160];
    snprintf(expected, sizeof(expected), "^10^S0S_PlayMusic(): error: read 10 bytes from \"CUT.MID\", expected %d\n",
             (int)song.size());
    EXPECT_NE(std::string::npos, console.take().find(expected));
    // The ten bytes that were read are not handed on to be played.
    EXPECT_FALSE(midiPlaying());
}

// The MIDI driver and the digital voice are separate players, so starting one has to stop the
// other. A play that fails must do neither.
TEST_F(Music, OneSourceAtATimeAndFailuresLeaveThePreviousMusic)
{
    write("song.mid", longNoteSong());
    write("tone.wav", toneWav(440));

    ASSERT_EQ(0, S_PlayMusic("song.mid", 1));
    EXPECT_TRUE(midiPlaying());
    // A MIDI song has no mixer voice, which -1 and a cleared active flag express.
    EXPECT_EQ(-1, g_musicVoice);
    EXPECT_EQ(0, g_musicVoiceActive);

    ASSERT_EQ(0, S_PlayMusic("tone.wav", 1));
    // Kept because g_musicVoice is reset later: the checks below need this very voice, to see it
    // survive the failed play and end with the MIDI song.
    const int32_t voice = g_musicVoice;
    EXPECT_TRUE(digitalPlaying());
    EXPECT_FALSE(midiPlaying()) << "the digital song stops the MIDI song";

    EXPECT_EQ(2, S_PlayMusic("missing.ogg", 1));
    EXPECT_TRUE(digitalPlaying()) << "a failed play leaves the voice playing";
    EXPECT_EQ(voice, g_musicVoice);

    ASSERT_EQ(0, S_PlayMusic("song.mid", 1));
    EXPECT_TRUE(midiPlaying());
    EXPECT_FALSE(MV_IsVoiceActive(voice)) << "the MIDI song stops the digital voice";
    EXPECT_EQ(-1, g_musicVoice);
    EXPECT_EQ(0, g_musicVoiceActive);

    S_HaltMusic();
    EXPECT_FALSE(midiPlaying());
    EXPECT_FALSE(digitalPlaying());
}

// A digital song loops even when it is played with flag 0, and stopping all voices for the sound
// effects must not end the music.
TEST_F(Music, DigitalSongLoopsWhateverTheFlagAndSurvivesStopAll)
{
    // A tenth of a second: far shorter than the captures below.
    write("blip.wav", toneWav(1000, 0.1));
    ASSERT_EQ(0, S_PlayMusic("blip.wav", 0));
    // One second is captured from a tone of a tenth. A half-scale sine has an RMS near 11585 at
    // full volume, so 1000 leaves wide room for the volume settings and still rules out silence.
    EXPECT_GT(heardRms(RATE), 1000) << "still heard after ten times its length";
    EXPECT_TRUE(digitalPlaying());
    ASSERT_EQ(0, MV_StopAllVoices());
    EXPECT_TRUE(digitalPlaying()) << "the music voice's priority spares it";
    EXPECT_GT(heardRms(), 1000);
}

TEST_F(Music, PauseVolumeSeekAndTellOfTheDigitalVoice)
{
    // The test needs an Ogg Vorbis file, which is made with an outside program, so it is skipped
    // where that program is not installed.
    if (!haveEncoders())
        GTEST_SKIP() << "oggenc is missing (tools/install-deps installs it)";
    // Vorbis tells its position in sample frames.
    const datawriter::Bytes ogg = encodeVorbis(root, toneWav(500, 4.0, 0.5));
    ASSERT_FALSE(ogg.empty());
    write("tone.ogg", ogg);
    ASSERT_EQ(0, S_PlayMusic("tone.ogg", 1));
    // The reference for the half-volume check. It has to be clearly above silence first, since
    // with a level of zero the later comparison would pass without any sound.
    const double full = heardRms();
    EXPECT_GT(full, 1000);

    S_SetMusicPaused(1);
    EXPECT_EQ(1, g_musicPaused);
    EXPECT_LT(heardRms(), 1) << "paused";
    // The position is read, the mixer runs for 8192 more frames, and the position must be the
    // same.
    const uint32_t pausedAt = S_TellMusic();
    captureRead(SETTLE);
    EXPECT_EQ(pausedAt, S_TellMusic()) << "a paused voice does not advance";
    S_SetMusicPaused(0);
    EXPECT_GT(heardRms(), 1000) << "resumed";

    S_ApplyMusicVolume(128);
    const double half = heardRms();
    // 128 / 255 is 0.502, and the tolerance accepts 0.4 to 0.6 of the full level.
    EXPECT_NEAR(full / 2, half, full * 0.1) << "volume 128 is about half of 255";
    S_ApplyMusicVolume(255);

    // Three unpaused heardRms() calls of 12288 frames and these 48000 make about 85000 of the
    // song's 192000 frames, so the position is far from zero and has not yet looped.
    captureRead(RATE);
    EXPECT_GT(S_TellMusic(), 0u);
    S_SeekMusic(0);
    // The limit is 48000 / 4 = 12000 frames instead of exactly zero, still far below the position
    // before the seek.
    EXPECT_LT(S_TellMusic(), (uint32_t)RATE / 4) << "the seek went back to the start";
    EXPECT_EQ(0, g_soundErrorCode);

    S_HaltMusic();
    EXPECT_EQ(0u, S_TellMusic()) << "nothing to tell without a digital voice";
    EXPECT_EQ(0, g_musicPaused);
}

TEST_F(Music, PauseOfAMidiSong)
{
    write("song.mid", longNoteSong());
    ASSERT_EQ(0, S_PlayMusic("song.mid", 1));
    S_SetMusicPaused(1);
    EXPECT_FALSE(midiPlaying());
    // The call sets a state and does not flip one: if it flipped, this second pause would start
    // the song again.
    S_SetMusicPaused(1);
    EXPECT_FALSE(midiPlaying()) << "the same flag again changes nothing";
    S_SetMusicPaused(0);
    EXPECT_TRUE(midiPlaying());
}

// A slot is episode * 64 + level, both counted from 0. A start that works makes the slot current;
// one that fails returns 1 and leaves the current slot alone.
TEST_F(Music, SlotsWithMusicOnOffAndInGt)
{
    write("e1l1.mid", longNoteSong());
    write("menu.wav", toneWav(300));
    // The same song serves two slots, the second being 2 * 64 + 5 = 133, the sixth level of the
    // third episode. Slot 3 gets a name with no file behind it, and slot 7, used below, gets no
    // name.
    setMusic(0 * 64 + 0, "e1l1.mid");
    setMusic(2 * 64 + 5, "e1l1.mid");
    setMusic(MUSIC_SLOT_MENU, "menu.wav");
    setMusic(3, "missing.mid");

    // A slotAfter of -1 means that the slot set before the call must still be there. With music
    // off the start succeeds and records the slot, but nothing plays.
    struct Case
    {
        const char *what;
        int32_t gameFlags, musicOn, slot;
        int32_t result, slotAfter;
        bool midi, digital;
    } cases[] = {
        {"a level's song", 0x01, 1, 0, 0, 0, true, false},
        {"episode 3 level 6", 0x01, 1, 2 * 64 + 5, 0, 2 * 64 + 5, true, false},
        {"the menu's song", 0x01, 1, MUSIC_SLOT_MENU, 0, MUSIC_SLOT_MENU, false, true},
        {"no name in the record", 0x01, 1, 7, 1, -1, false, false},
        {"a name that cannot open", 0x01, 1, 3, 1, -1, false, false},
        {"music off records the slot", 0x01, 0, 2 * 64 + 5, 0, 2 * 64 + 5, false, false},
        {"GT changes nothing", 0x40, 1, 0, 1, -1, false, false},
        {"slot past the records", 0x01, 1, 512, 1, -1, false, false},
        {"negative slot", 0x01, 1, -1, 1, -1, false, false},
    };
    for (const Case &c : cases)
    {
        // Silence and markers first: a song, slot, episode or level left by the previous case
        // could otherwise pass for this one's result.
        S_HaltMusic();
        g_musicSlot = -1;
        g_settings.musicEpisode = g_settings.musicLevel = -5;
        GameFlags = formGameFlags(c.gameFlags);
        g_settings.mus_enabled = c.musicOn;
        // Both starts must give the same result for each row, including the failures.
        EXPECT_EQ(c.result, S_StartLevelMusic(c.slot)) << c.what;
        EXPECT_EQ(c.result, S_StartSpecialMusic(c.slot)) << c.what;
        EXPECT_EQ(c.slotAfter, g_musicSlot) << c.what;
        if (c.slotAfter >= 0)
        {
            // The slot taken apart again: 133 >> 6 = 2 and 133 & 63 = 5.
            EXPECT_EQ(c.slotAfter >> 6, g_settings.musicEpisode) << c.what;
            EXPECT_EQ(c.slotAfter & 63, g_settings.musicLevel) << c.what;
        }
        EXPECT_EQ(c.midi, midiPlaying()) << c.what;
        EXPECT_EQ(c.digital, digitalPlaying()) << c.what;
    }
}

// The OrSilence calls differ from the plain starts when there is nothing to play: they stop the
// old music and still make the slot current, provided that it lies within the records.
TEST_F(Music, OrSilenceHaltsAndStillRecordsAndContextPicksGameOrMenu)
{
    write("e1l2.mid", longNoteSong());
    write("menu.wav", toneWav(300));
    setMusic(1, "e1l2.mid");
    setMusic(MUSIC_SLOT_MENU, "menu.wav");

    ASSERT_EQ(0, S_LevelMusicOrSilence(1));
    EXPECT_TRUE(midiPlaying());
    EXPECT_NE(0, S_LevelMusicOrSilence(5)) << "slot 5 has no music";
    EXPECT_FALSE(midiPlaying()) << "silence";
    EXPECT_EQ(5, g_musicSlot) << "the slot is current even so";
    EXPECT_NE(0, S_SpecialMusicOrSilence(600));
    EXPECT_EQ(5, g_musicSlot) << "a slot past the records is never current";

    // Set by hand while nothing plays, so the resume has to find the song through the slot.
    g_musicSlot = 1;
    ps->modeFlags = PLAYERMODE_GAME;
    S_ResumeContextMusic();
    EXPECT_TRUE(midiPlaying()) << "in a game the current slot's music";
    EXPECT_EQ(1, g_musicSlot);

    ps->modeFlags = 0;
    S_ResumeContextMusic();
    EXPECT_TRUE(digitalPlaying()) << "outside a game the menu's";
    EXPECT_EQ(MUSIC_SLOT_MENU, g_musicSlot);

    ps->modeFlags = PLAYERMODE_GAME;
    g_settings.demoMode = 2;
    // Put back to 1 because the resume before this left the menu's slot current, and the check
    // below would pass without any work being done.
    g_musicSlot = 1;
    S_ResumeContextMusic();
    EXPECT_EQ(MUSIC_SLOT_MENU, g_musicSlot) << "demo playback counts as the menu";
}

// Asking for -1 plays the track after the current one; another number asks for that track. The
// current number lives in g_cdMusicTrack.
TEST_F(Music, CdTrackSequence)
{
    GameFlags = formGameFlags(0x40);
    // Each track has its own pitch, 200 + 50 * t Hz, from 300 for track 2 to 700 for track 10, so
    // the captured sound tells which one plays. The data is WAV under an .ogg name: the player
    // goes by the contents.
    for (int32_t t = 2; t <= 10; t++)
    {
        char name[16];
        snprintf(name, sizeof(name), "track%.2d.ogg", t);
        write(name, toneWav(200.0 + 50 * t, 0.5));
    }
    // With no track played yet, the first request for the next one gives track 2.
    g_cdMusicTrack = -1;
    // The sequence runs from 2 to 9 and returns to 2. Track 10 plays when asked for by number and
    // is followed by 2. The numbers 11 and 1 lie outside the tracks and give 2 as well.
    struct Step
    {
        int32_t asked, track;
    } steps[] = {{-1, 2}, {-1, 3},  {-1, 4}, {-1, 5}, {-1, 6}, {-1, 7}, {-1, 8}, {-1, 9},
                 {-1, 2}, {10, 10}, {-1, 2}, {5, 5},  {11, 2}, {1, 2},  {9, 9},  {-1, 2}};
    for (const Step &s : steps)
    {
        EXPECT_EQ(0, S_PlayCdTrack(s.asked)) << "asked " << s.asked;
        EXPECT_EQ(s.track, g_cdMusicTrack) << "asked " << s.asked;
        EXPECT_TRUE(digitalPlaying()) << "track " << s.track;
    }
    // The last step asked for the track after 9. Hearing 300 Hz proves that the file itself is
    // right and not just the stored number.
    EXPECT_NEAR(200.0 + 50 * 2, heardFrequency(), 3) << "track 2 is heard";

    g_settings.mus_enabled = 0;
    EXPECT_EQ(0, S_PlayCdTrack(-1));
    EXPECT_EQ(3, g_cdMusicTrack) << "the number moves on with music off";
    EXPECT_FALSE(digitalPlaying());
    g_settings.mus_enabled = 1;

    remove("track04.ogg");
    // The number moved from 3 to 4, whose file is gone, so the result is the 2 of a file that
    // cannot be opened.
    EXPECT_EQ(2, S_PlayCdTrack(-1)) << "a missing track is the play's result";
}

TEST_F(Music, EndedCdTrackMovesOnInGtOnly)
{
    write("track02.ogg", toneWav(300, 0.5));
    write("track03.ogg", toneWav(400, 0.5));
    GameFlags = formGameFlags(0x40);
    g_cdMusicTrack = -1;
    ASSERT_EQ(0, S_PlayCdTrack(-1));
    // The voice is still active, so this call must leave the track alone.
    S_AdvanceCdTrackIfDone();
    EXPECT_EQ(2, g_cdMusicTrack) << "a playing track stays";
    // The track's voice ends: the per-frame update starts the next one.
    ASSERT_EQ(0, MV_StopVoiceByHandle(g_musicVoice));
    // The advance is reached through the game's regular sound update here, not by a direct call.
    S_UpdatePositionalVoices();
    EXPECT_EQ(3, g_cdMusicTrack);
    EXPECT_TRUE(digitalPlaying());

    ASSERT_EQ(0, MV_StopVoiceByHandle(g_musicVoice));
    // The same ended voice, but without the GT flag the number stays.
    GameFlags = formGameFlags(0x01);
    S_AdvanceCdTrackIfDone();
    EXPECT_EQ(3, g_cdMusicTrack) << "only GT moves on";
    GameFlags = formGameFlags(0x40);
    // An ended voice is not enough either: the music that ended must have been a CD track, and
    // this song was started by its name.
    write("level.wav", toneWav(300, 0.5));
    ASSERT_EQ(0, S_PlayMusic("level.wav", 1));
    ASSERT_EQ(0, MV_StopVoiceByHandle(g_musicVoice));
    S_AdvanceCdTrackIfDone();
    EXPECT_EQ(3, g_cdMusicTrack) << "a song that is no CD track does not move the tracks";

    // This test has no file for track 9, so the number is set even though nothing can be opened.
    S_MaybePlayCdTrack(9);
    EXPECT_EQ(9, g_cdMusicTrack);
    GameFlags = formGameFlags(0x01);
    S_MaybePlayCdTrack(5);
    EXPECT_EQ(9, g_cdMusicTrack) << "only GT plays CD tracks";
}

// Which file S_OpenSoundFile opens, told by its contents.
std::string opened(const char *name, int32_t flags)
{
    // The tests write each file's own name into it, so the text read back names the file that was
    // chosen.
    GroupHandle h = S_OpenSoundFile(name, 0, flags);
    if (h < 0)
        return "<none>";
    char buffer[256] = {};
    const int32_t n = kread(h, buffer, sizeof(buffer) - 1);
    groupFileClose(h);
    return std::string(buffer, n > 0 ? (size_t)n : 0);
}

TEST_F(Music, ReplacementProbeOrderForMusicAndSounds)
{
    // The plain files live in a group file, so the group's music folder is tried too.
    write("GAME.GRP", datawriter::groupFileBytes({{"SONG.MID", datawriter::bytesOf("song.mid")},
                                                  {"BLAST.VOC", datawriter::bytesOf("blast.voc")}}));
    ASSERT_GE(groupFileAdd("GAME.GRP"), 0);
    // The order has three levels. Places come first: beside the file, then the music folder named
    // after the group, then the plain music folder. In each place the name with its extension
    // joined by an underscore goes before the bare name, and for each name flac goes before ogg.
    const std::vector<std::string> music = {
        "song_mid.flac",
        "song_mid.ogg",
        "song.flac",
        "song.ogg",
        "music/GAME/song_mid.flac",
        "music/GAME/song_mid.ogg",
        "music/GAME/song.flac",
        "music/GAME/song.ogg",
        "music/song_mid.flac",
        "music/song_mid.ogg",
        "music/song.flac",
        "music/song.ogg",
    };
    // Each candidate wins over every later one: all from i on exist, i is opened; then i goes.
    for (const std::string &f : music)
        write(f, f);
    // Removing the winner lets the next candidate show itself, so one pass proves the whole order.
    for (const std::string &f : music)
    {
        EXPECT_EQ(f, opened("song.mid", 1));
        remove(f);
    }
    EXPECT_EQ("song.mid", opened("song.mid", 1)) << "the plain file comes last";

    // Sounds use the same places but just the underscore names, so six candidates remain of the
    // twelve.
    const std::vector<std::string> sounds = {
        "blast_voc.flac",           "blast_voc.ogg",        "music/GAME/blast_voc.flac",
        "music/GAME/blast_voc.ogg", "music/blast_voc.flac", "music/blast_voc.ogg",
    };
    // These stay in place during the whole sound pass, so a probe that took the bare name would
    // open one of them.
    for (const char *ignored : {"blast.flac", "blast.ogg", "music/blast.ogg", "music/GAME/blast.flac"})
        write(ignored, ignored);
    for (const std::string &f : sounds)
        write(f, f);
    for (const std::string &f : sounds)
    {
        EXPECT_EQ(f, opened("blast.voc", 0));
        remove(f);
    }
    EXPECT_EQ("blast.voc", opened("blast.voc", 0)) << "sounds never try name.flac or name.ogg";

    write("song.ogg", "song.ogg");
    // The replacement is there and would win, which shows that the setting alone decides.
    snd_tryformats = 0;
    EXPECT_EQ("song.mid", opened("song.mid", 1)) << "snd_tryformats 0 opens the plain name only";
    snd_tryformats = 1;
    EXPECT_EQ("song.ogg", opened("song.mid", 1));

    // The exact name exists too, and the replacement still goes first.
    write("loose", "loose");
    write("loose.flac", "loose.flac");
    EXPECT_EQ("loose.flac", opened("loose", 1)) << "a name without extension gets one appended";

    // The scripts name their music with a leading '/': the music folder's replacement is still found.
    write("music/title.ogg", "music/title.ogg");
    // The plain file is present as well, so the result shows that the replacement is preferred
    // despite the slash.
    write("title.mid", "title.mid");
    EXPECT_EQ("music/title.ogg", opened("/title.mid", 1));
}

// A replacement name that does not fit must be left out, since a shortened one could name some
// other file.
TEST_F(Music, OverlongNamesAreSkippedNotCut)
{
    const std::string longName = std::string(1100, 'a') + ".mid";
    EXPECT_EQ("<none>", opened(longName.c_str(), 1));
    const std::string nearLimit = std::string(1015, 'b') + ".mid";
    EXPECT_EQ("<none>", opened(nearLimit.c_str(), 1));
    char buffer[MUSIC_PROBE_NAME_SIZE];
    // Fills the name up to three bytes before the end. An extension such as .ogg needs five bytes
    // from the terminator on, counting its own terminator, so it cannot fit.
    memset(buffer, 'c', sizeof(buffer) - 3);
    buffer[sizeof(buffer) - 3] = 0;
    EXPECT_EQ(-1, S_ProbeFlacOgg(buffer, (int32_t)sizeof(buffer) - 3, 0)) << "no room for the extension";
    EXPECT_EQ(0, buffer[sizeof(buffer) - 3]) << "nothing written past the room";
}

// The map's extension is exchanged for flac, ogg and mid in that order, and the first file found
// becomes the level's music. If none exists the record gets dethtoll.mid.
TEST_F(Music, UserMapMusicBesideTheMap)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> files;
        std::string map, music;
    } cases[] = {
        {"ogg beside the map", {"maps/e1.ogg"}, "maps/e1.map", "maps/e1.ogg"},
        {"flac before ogg", {"maps/e1.ogg", "maps/e1.flac"}, "maps/e1.map", "maps/e1.flac"},
        {"ogg before mid", {"maps/e1.mid", "maps/e1.ogg"}, "maps/e1.map", "maps/e1.ogg"},
        {"mid", {"maps/e1.mid"}, "maps/e1.map", "maps/e1.mid"},
        {"none of the three", {}, "maps/e1.map", "dethtoll.mid"},
        {"no extension", {"plain.ogg"}, "plain", "plain.ogg"},
        {"normalised", {"maps/e2.ogg"}, "maps/./x/../e2.map", "maps/e2.ogg"},
        {"a dot in a folder only", {"v1.0/e3.ogg"}, "v1.0/e3", "v1.0/e3.ogg"},
    };
    for (const Case &c : cases)
    {
        for (const std::string &f : c.files)
            write(f, "music");
        char buffer[256];
        S_MusicForMapFile(buffer, c.map.c_str(), 7);
        // Stops the test here, because comparing a std::string with a null pointer is undefined.
        ASSERT_NE(nullptr, g_levels[7].musicFileName);
        EXPECT_EQ(c.music, g_levels[7].musicFileName) << c.what;
        // Several cases share the map maps/e1.map, so a file left behind would change the next
        // result.
        for (const std::string &f : c.files)
            remove(f);
    }
}

TEST_F(Music, LongMapNamesGetTheDefaultSong)
{
    // The lengths lie on both sides of two limits: 250 characters, the longest name that gets its
    // own music, and the 256 bytes of the buffer below.
    for (size_t length : {240u, 250u, 251u, 255u, 256u, 300u, 5000u})
    {
        std::string map(length - 4, 'm');
        map += ".map";
        std::string ogg = map.substr(0, map.size() - 3) + "ogg";
        // File systems commonly limit a name to 255 bytes, so files are made for the shorter
        // lengths. The one for 251 does exist, and the default song is expected all the same.
        if (ogg.size() < 255)
            write(ogg, "music");
        char buffer[256];
        // Names of 256 characters and more do not fit in the buffer at all and must end in the
        // default song, without a write past its end.
        S_MusicForMapFile(buffer, map.c_str(), 7);
        const std::string expected = length <= 250 ? ogg : std::string("dethtoll.mid");
        EXPECT_EQ(expected, g_levels[7].musicFileName) << "a map name of " << length << " characters";
        if (ogg.size() < 255)
            remove(ogg);
    }
}

TEST_F(Music, StartupMessagesAndTheTimbreBank)
{
    S_HaltMusic();
#if THORNVEL_GL
    // The fixture has already started the driver, so it is closed first to see a fresh start's
    // message.
    MUSIC_Close();
    S_MusicStartup();
    EXPECT_EQ(0u, console.take().find("Initializing music...\n"));
    S_MusicStartup();
    EXPECT_NE(std::string::npos, console.take().find("S_MusicStartup(): failed initializing\n"))
        << "a started driver refuses a second start twice";
#else
    // -2 asks for the automatic choice, and the start writes the driver it picked over it.
    g_settings.mus_device = -2;
    S_MusicStartup();
    EXPECT_EQ(0u, console.take().find("Initializing MIDI driver... "));
    EXPECT_EQ(SoundDriverOPL3, g_settings.mus_device) << "the automatic choice is stored";
    g_settings.mus_device = 9;
    S_MusicStartup();
    EXPECT_EQ(SoundDriverOPL3, g_settings.mus_device) << "a bad driver falls back to the automatic one";
    // Drops the lines of the two starts, so the next search sees what the bank's loading prints.
    console.take();

    write("b3ftimbr.tmb", datawriter::Bytes(100, 0));
    S_MusicStartup();
    EXPECT_NE(std::string::npos, console.take().find("timbre bank \"b3ftimbr.tmb\" has 100 bytes, 3328 needed"));
    write("song.mid", longNoteSong());
    ASSERT_EQ(0, S_PlayMusic("song.mid", 1));
    // A bank of the wrong size is reported and not used, and the song can still be heard without
    // it.
    EXPECT_GT(heardRms(), 50) << "the built-in bank still sounds";

    S_HaltMusic();
    write("b3ftimbr.tmb", datawriter::timbreBankBytes());
    S_MusicStartup();
    // A bank of the full size is taken without any message.
    EXPECT_EQ(std::string::npos, console.take().find("timbre bank"));
#endif
}

TEST_F(Music, LevelMusicIsHeard)
{
    write("e1l1.mid", longNoteSong());
    setMusic(0, "e1l1.mid");
    ASSERT_EQ(0, S_StartLevelMusic(0));
#if THORNVEL_GL
    // SDL_mixer plays to its own dummy device, which the capture does not hear, so the playing
    // state is checked instead of the sound.
    EXPECT_TRUE(midiPlaying()) << "SDL_mixer plays the song";
#else
    EXPECT_GT(heardRms(), 50) << "the FM chip plays into the mix";
    S_HaltMusic();
    EXPECT_LT(heardRms(), 50) << "silent after the halt";
#endif
}

TEST_F(Music, RestartSoundResumesTheContextMusic)
{
    S_RegisterConsoleCommands();
    write("e1l1.mid", longNoteSong());
    setMusic(0, "e1l1.mid");
    ASSERT_EQ(0, S_StartLevelMusic(0));
    // The restart picks its music by context: in a game it is the current slot's song, otherwise
    // the menu's.
    ps->modeFlags = PLAYERMODE_GAME;
    osdExecuteLine("restartsound");
    EXPECT_TRUE(Fx_Installed());
    EXPECT_TRUE(midiPlaying()) << "the level's song plays again after the restart";
    EXPECT_EQ(0, g_musicSlot);

    g_settings.mus_enabled = 0;
    osdExecuteLine("restartsound");
    EXPECT_FALSE(midiPlaying()) << "music off: nothing resumes";
}

TEST_F(Music, FunctionKeyHooksReachMusicAndTaunts)
{
    // Emptied first, so the pointers checked below must come from the install call.
    g_functionKeyHooks = {};
    S_InstallFunctionKeyHooks();
    ASSERT_NE(nullptr, g_functionKeyHooks.startLevelMusic);
    ASSERT_NE(nullptr, g_functionKeyHooks.announceMusic);
    ASSERT_NE(nullptr, g_functionKeyHooks.playTaunt);
    write("e1l1.mid", longNoteSong());
    setMusic(0, "e1l1.mid");
    EXPECT_EQ(0, g_functionKeyHooks.startLevelMusic(0));
    // Slot 9 has no music name, and the hook passes on the failure of the start it calls.
    EXPECT_EQ(1, g_functionKeyHooks.startLevelMusic(9));
    EXPECT_EQ(0, g_functionKeyHooks.playTaunt(1, 1)) << "no bank";
    // The hooks are global, so they are cleared again for the tests that follow.
    g_functionKeyHooks = {};
}

} // namespace
