// The game's voices through the capture device: global and positional starts, panning, pitch under water, the
// eight slots with their eviction, the refusals, the finished-voice ring and the device restart.
#include "actordata.h"
#include "capture.h"
#include "fx.h"
#include "gamestate.h"
#include "conscript.h"
#include "grpinfo.h"
#include "levels.h"
#include "maprecords.h"
#include "mixer.h"
#include "playerstate.h"
#include "rts.h"
#include "sounddata.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundvoices.h"
#include "osd.h"
#include "spritesound.h"
#include "tilelabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

constexpr int32_t RATE = 48000;
// These are indices into g_sounds; SetUp gives each its flags. 9 is also the default number of an
// explosion label, which is how the pitch and distance code recognizes it.
constexpr int32_t TONE = 1, LOOP = 2, EXPLOSION = 9, SPEECH = 3, FIXED = 4, FAR = 5;

// The sound records point into this buffer instead of owning a copy, so it is static and outlives
// every test.
datawriter::Bytes &toneFile(void)
{
    // Eight seconds of 1 kHz at half scale: longer than any capture below.
    static datawriter::Bytes bytes = datawriter::wavFileBytes(datawriter::toneSound(1000, RATE, 8 * RATE, 0.5, 16, 1));
    return bytes;
}

// The records keep pointers to their names, so the text needs storage that lasts beyond
// defineSound.
char fileNames[MAXSOUNDS][16];

// Fills in a record that can be played from memory, with no file on disk. The caller gives a
// number below MAXSOUNDS, and the highest index is raised when needed so that the game accepts the
// new number.
void defineSound(int32_t n, uint8_t flags)
{
    SoundRecord &s = g_sounds[n];
    snprintf(fileNames[n], sizeof(fileNames[n]), "s%d.wav", n);
    s.fileName = fileNames[n];
    s.data = toneFile().data();
    s.size = (int32_t)toneFile().size();
    s.volumeScale = VOICE_VOLUME_UNITY;
    s.flags = flags;
    s.priority = 1;
    if (n > g_highestSoundIdx)
        g_highestSoundIdx = n;
}

// The whole sprite is cleared first, so hitag, lotag and a different sector have to be set after
// this call.
void placeSprite(int32_t i, int32_t x, int32_t y, int32_t tile = 100)
{
    Sprite &s = spriteArray[i];
    s = {};
    s.x = x;
    s.y = y;
    s.z = 0;
    s.picnum = (int16_t)tile;
    s.sectnum = 0;
    s.statnum = 0;
}

struct Channels
{
    double left = 0, right = 0;
};

// RMS of each channel of the frames captured from now on.
Channels captureRms(int32_t frames)
{
    // The capture keeps everything read so far, so the size before the read marks where the new
    // frames begin. Samples alternate left and right, which makes a frame two entries.
    size_t from = captureSamples().size();
    captureRead(frames);
    const std::vector<int16_t> &s = captureSamples();
    Channels c;
    size_t n = (s.size() - from) / 2;
    for (size_t i = from; i + 1 < s.size(); i += 2)
    {
        c.left += (double)s[i] * s[i];
        c.right += (double)s[i + 1] * s[i + 1];
    }
    c.left = std::sqrt(c.left / (double)n);
    c.right = std::sqrt(c.right / (double)n);
    return c;
}

// The frequency of one channel of the frames captured from now on, by interpolated rising zero crossings.
double captureFrequency(int32_t frames, int32_t channel)
{
    size_t from = captureSamples().size();
    captureRead(frames);
    const std::vector<int16_t> &s = captureSamples();
    double first = -1, last = -1;
    int32_t crossings = 0;
    // Starts at the channel's second sample so that s[i - 2], the same channel one frame earlier,
    // still belongs to this capture.
    for (size_t i = from + 2 + (size_t)channel; i < s.size(); i += 2)
    {
        int32_t a = s[i - 2], b = s[i];
        if (a < 0 && b >= 0)
        {
            // Places the crossing between two frames on a straight line: with a = -300 and b = 100
            // it lies 0.75 of a frame after a.
            double t = (double)((i - from) / 2) - 1 + (double)-a / (double)(b - a);
            if (first < 0)
                first = t;
            else
                crossings++;
            last = t;
        }
    }
    // The first crossing only starts the span, so this counts whole periods. At 1000 Hz one takes
    // 48 frames, and 499 of them span 23952 frames: 499 * 48000 / 23952 = 1000. Fewer than two
    // crossings give 0.
    return crossings ? crossings * RATE / (last - first) : 0;
}

// Runs the game's sound code against a capture device in place of a real one. SetUp puts settings,
// player, sectors, sprites and sound records in a known state before the device starts; the tests
// then start voices, pull mixed frames with captureRead and compare them with the slots and lock
// bytes.
class SoundVoices : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        captureInstall(settings);
        g_settings.snd_enabled = 1;
        g_settings.snd_numvoices = 32;
        g_settings.snd_numchannels = 2;
        g_settings.snd_mixrate = RATE;
        g_settings.snd_fxvolume = 255;
        g_settings.snd_speech = 1 | 4;
        g_settings.snd_reversestereo = 0;
        g_settings.parentalLock = 0;
        g_settings.playerCount = 1;
        g_numPlayers = 1;
        GameFlags = 0;
        Player_Allocate(0);
        g_myPlayer = g_viewPlayer = 0;
        ps = g_playerState[0];
        ps->modeFlags = PLAYERMODE_GAME;
        ps->sector = 0;
        ps->soundPitch = 0;
        ps->exitCountdown = 0;
        sectorCount = 2;
        sectorArray[0] = {};
        sectorArray[1] = {};
        sectorArray[1].lotag = 2; // under water
        for (int32_t i = 0; i < 64; i++)
            placeSprite(i, 0, 0);
        // The last two values are the listener's sector and the camera sprite; -1 means none.
        g_soundListener = {0, 0, 0, 0, -1, -1};
        for (SoundRecord &s : g_sounds)
            s = {};
        g_highestSoundIdx = -1;
        defineSound(0, 0);
        defineSound(TONE, 0);
        // SOUND_ONCE makes a second start fail while the first voice plays.
        defineSound(LOOP, SOUND_LOOP | SOUND_ONCE);
        defineSound(SPEECH, SOUND_SPEECH);
        defineSound(FIXED, SOUND_GLOBAL);
        defineSound(FAR, SOUND_FAR);
        defineSound(EXPLOSION, 0);
        // The map has to be built from the labels before any sound starts, since explosions are
        // looked up through it.
        S_MakeDynamicSoundRemap();
        g_soundErrorCode = 0;
        S_InitSoundDevice();
    }
    void TearDown() override
    {
        // Shutting down reports the voices still playing, so the ring is drained next, while the
        // records those entries refer to are still filled in. The next test then starts with an
        // empty ring.
        S_SoundShutdown();
        S_Cleanup();
        captureRemove();
        for (SoundRecord &s : g_sounds)
            s = {};
        g_highestSoundIdx = -1;
    }
    // A global voice also has owner -1, so the zero voice handle is what tells a free slot from
    // one in use. Its distance is 65535, the largest the field holds.
    void expectFree(int32_t sound)
    {
        for (const VoiceSlot &slot : g_sounds[sound].slots)
        {
            EXPECT_EQ(-1, slot.owner);
            EXPECT_EQ(0, slot.voice);
            EXPECT_EQ(65535, slot.distance);
            EXPECT_EQ(0, slot.updateCount);
        }
    }
    CaptureSettings settings;
    PlayerState *ps = nullptr;
};

TEST_F(SoundVoices, GlobalToneIsHeardEquallyInBothChannelsAtVolume111)
{
    ASSERT_TRUE(Fx_Installed());
    EXPECT_EQ(199, g_soundLocks[TONE]) << "start-up leaves every sound evictable until it plays";
    expectFree(TONE);
    int32_t h = S_PlayGlobalSound(TONE);
    ASSERT_GT(h, 0);
    EXPECT_EQ(1, g_sounds[TONE].voiceCount);
    EXPECT_EQ(200, g_soundLocks[TONE]);
    EXPECT_EQ(0, S_IsSoundActive(-1, TONE)) << "200 is not above 200";
    // Asked about one sprite, a single playing voice is enough, even though sprite 5 does not own
    // it.
    EXPECT_EQ(1, S_IsSoundActive(5, TONE));
    EXPECT_EQ(-1, g_sounds[TONE].slots[0].owner);
    EXPECT_EQ(h, g_sounds[TONE].slots[0].voice);
    // Slots store the distance divided by 64, and the nearest distance used is 9216, so 144 means
    // as loud as a sound can be.
    EXPECT_EQ(144, g_sounds[TONE].slots[0].distance);
    captureRead(1024);
    Channels c = captureRms(RATE / 4);
    // The RMS of a sine is its peak over the square root of 2, here about 11585. At 7.30 dB below
    // that each channel measures about 5000.
    double source = 0.5 * 32767 / std::sqrt(2.0);
    EXPECT_NEAR(c.left, c.right, 1.0);
    EXPECT_NEAR(-7.30, 20 * std::log10(c.left / source), 0.15);
}

TEST_F(SoundVoices, SpriteAheadOnTheRightIsInTheRightChannelAndPansAsItCircles)
{
    // The listener faces along x, so a sprite on the positive y axis is to the right. At 2048
    // units it is nearer than the 9216 minimum and is placed at that distance.
    placeSprite(1, 0, 2048);
    int32_t h = S_PlaySpriteSound(TONE, 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(1, g_sounds[TONE].slots[0].owner);
    EXPECT_EQ(144, g_sounds[TONE].slots[0].distance);
    captureRead(1024);
    Channels c = captureRms(4800);
    EXPECT_LT(c.left, 1.0) << "row 32 is the right channel only";
    EXPECT_GT(c.right, 1000.0);
    for (int32_t step = 0; step < 16; step++)
    {
        double a = step * 2 * M_PI / 16;
        // Sixteen steps of 22.5 degrees make a full circle. The radius keeps the sprite inside the
        // minimum distance all the way round, so only the pan changes.
        placeSprite(1, (int32_t)std::lround(2048 * std::cos(a)), (int32_t)std::lround(2048 * std::sin(a)));
        S_UpdatePositionalVoices();
        int32_t distance, angle;
        int32_t listener[3] = {0, 0, 0}, source[3] = {spriteArray[1].x, spriteArray[1].y, 0};
        // The expected pan comes from the same two steps the game takes: distance and angle first,
        // then the mixer's table. A quarter turn is 512 units, and 512 >> 4 is the row 32 named
        // above.
        S_ListenerDistance(1, TONE, -1, 0, listener, source, &distance, &angle);
        int32_t volume, left, right;
        MV_Pan3D(angle >> 4, distance >> 6, &volume, &left, &right);
        captureRead(8192); // the divisions mixed before the new pan leave the ring
        Channels got = captureRms(4800);
        EXPECT_EQ(step + 1, g_sounds[TONE].slots[0].updateCount);
        double total = got.left + got.right;
        ASSERT_GT(total, 0) << step;
        // Comparing the left channel's share of the total cancels the overall volume and checks
        // the pan alone.
        EXPECT_NEAR((double)left / (left + right), got.left / total, 0.02) << "step " << step;
    }
}

TEST_F(SoundVoices, UnderWaterSoundsPlayLowerAndExplosionsLowerStill)
{
    ps->sector = 1;
    placeSprite(1, 0, 2048);
    placeSprite(2, 2048, 0);
    ASSERT_GT(S_PlaySpriteSound(TONE, 1), 0);
    captureRead(2048);
    // 641.7 Hz is 1000 * 2^(-768 / 1200), the tone lowered by 768 cents. Channel 1 is measured
    // because the sprite is on the right and the left channel is silent.
    EXPECT_NEAR(641.7, captureFrequency(RATE / 2, 1), 0.5);
    // The first tone has to stop before the explosion starts, or both would be mixed into the
    // frequency measured next.
    S_StopSpriteSound(TONE, 1);
    EXPECT_EQ(0, g_sounds[TONE].voiceCount);
    ASSERT_GT(S_PlaySpriteSound(EXPLOSION, 2), 0);
    EXPECT_EQ(144, g_sounds[EXPLOSION].slots[0].distance);
    captureRead(2048);
    // 553.5 Hz is 1000 * 2^(-1024 / 1200), which is 1024 cents lower. The explosion is straight
    // ahead, so the left channel carries it as well.
    EXPECT_NEAR(553.5, captureFrequency(RATE / 2, 0), 0.5);
}

TEST_F(SoundVoices, StoppedAmbientLoopLeavesExactSilenceAndClearsTheEmitter)
{
    placeSprite(3, 1024, 0, MUSICANDSFX);
    spriteArray[3].hitag = 4000;
    // The sprite's script word marks the emitter as playing; the stop below has to clear it.
    g_actor[3].scriptWord[0] = 1;
    ASSERT_GT(S_PlaySpriteSound(LOOP, 3), 0);
    EXPECT_EQ(-1, S_PlaySpriteSound(LOOP, 3)) << "single instance";
    // The refused second start must not add a voice or a lock step, or the single stop later could
    // not bring the lock back to 199.
    EXPECT_EQ(1, g_sounds[LOOP].voiceCount);
    EXPECT_EQ(200, g_soundLocks[LOOP]);
    captureRead(4096);
    // Ambient voices are counted during this update, so the counter is checked only after it.
    S_UpdatePositionalVoices();
    EXPECT_EQ(1, g_ambientVoiceCount);
    S_StopSpriteSound(LOOP, 3);
    EXPECT_EQ(0, g_sounds[LOOP].voiceCount);
    EXPECT_EQ(199, g_soundLocks[LOOP]);
    EXPECT_EQ(0, g_actor[3].scriptWord[0]);
    expectFree(LOOP);
    // Frames mixed before the stop may still be waiting in the device, so these are thrown away
    // before silence is demanded.
    captureRead(1024);
    size_t from = captureSamples().size();
    captureRead(RATE / 4);
    for (size_t i = from; i < captureSamples().size(); i++)
        ASSERT_EQ(0, captureSamples()[i]) << i;
}

// A short scene written as scene.wav, cut by sox into its segments and measured by sox and numpy: a global tone,
// a sprite on the right, the same under water, an explosion under water ahead, a stopped ambient loop.
TEST_F(SoundVoices, SceneMeasuredBySoxAndNumpy)
{
    if (!haveMeasuringTools())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    constexpr int32_t SEGMENT = RATE / 4;
    std::vector<int16_t> scene;
    // Adds one segment of steady sound to the scene. Every segment has the same length, so segment
    // i starts at frame i * 12000 and can be cut out by number alone.
    auto record = [&](void)
    {
        captureRead(8192); // the divisions mixed before the change leave the ring
        size_t from = captureSamples().size();
        captureRead(SEGMENT);
        scene.insert(scene.end(), captureSamples().begin() + (ptrdiff_t)from, captureSamples().end());
    };
    ASSERT_GT(S_PlayGlobalSound(TONE), 0);
    record();
    // With owner -1 every voice of the sound is stopped, whichever sprite owns it.
    S_StopSoundVoices(TONE, -1);
    placeSprite(1, 0, 2048);
    ASSERT_GT(S_PlaySpriteSound(TONE, 1), 0);
    record();
    S_StopSpriteSound(TONE, 1);
    ps->sector = 1;
    ASSERT_GT(S_PlaySpriteSound(TONE, 1), 0);
    record();
    S_StopSpriteSound(TONE, 1);
    placeSprite(2, 2048, 0);
    ASSERT_GT(S_PlaySpriteSound(EXPLOSION, 2), 0);
    record();
    S_StopSpriteSound(EXPLOSION, 2);
    ps->sector = 0;
    placeSprite(3, 1024, 0, MUSICANDSFX);
    spriteArray[3].hitag = 4000;
    ASSERT_GT(S_PlaySpriteSound(LOOP, 3), 0);
    captureRead(4096);
    S_StopSpriteSound(LOOP, 3);
    record();
    S_Cleanup();

    TempDir dir;
    const std::string wav = dir.file("scene.wav");
    ASSERT_TRUE(writeWav(wav, scene.data(), scene.size() / 2, 2, RATE));
    std::vector<std::string> segments;
    for (int32_t i = 0; i < 5; i++)
    {
        segments.push_back(dir.file("segment" + std::to_string(i) + ".wav"));
        int status = -1;
        // The s after a number makes sox count samples, which cuts exactly: segment 2 is trim
        // 24000s 12000s.
        const std::string out = runTool("/usr/bin/sox " + wav + " " + segments.back() + " trim " +
                                            std::to_string(i * SEGMENT) + "s " + std::to_string(SEGMENT) + "s",
                                        &status);
        ASSERT_EQ(0, status) << out;
    }
    const std::vector<std::vector<ToneMeasure>> m = measureWavs(segments);
    ASSERT_EQ(5u, m.size());
    for (const std::vector<ToneMeasure> &channels : m)
        ASSERT_EQ(2u, channels.size());

    // The source is a half-scale sine: 9.03 dB below full scale, and the global start 7.30 dB below that.
    const double globalDb = 20 * std::log10(0.5 / std::sqrt(2.0)) - 7.30;
    // sox numbers channels from 1, while the measured lists count from 0, hence the + 1 further
    // down.
    for (int32_t channel : {1, 2})
        EXPECT_NEAR(globalDb, soxRmsDb(segments[0], channel), 0.15) << "channel " << channel;
    EXPECT_NEAR(1000.0, m[0][0].frequency, 0.5);

    // The sprite on the right is heard in the right channel only; the explosion straight ahead in both alike.
    const struct
    {
        int32_t segment, heard;
        bool oneSided;
        double hz;
    } pitched[] = {{1, 1, true, 1000.0}, {2, 1, true, 641.7}, {3, 0, false, 553.5}};
    for (const auto &p : pitched)
    {
        SCOPED_TRACE("segment " + std::to_string(p.segment));
        const ToneMeasure &heard = m[(size_t)p.segment][(size_t)p.heard];
        const ToneMeasure &other = m[(size_t)p.segment][(size_t)(1 - p.heard)];
        EXPECT_GT(heard.rms, 1000.0);
        if (p.oneSided)
            EXPECT_LT(other.rms, 1.0) << "the other channel is silent";
        else
            EXPECT_NEAR(heard.rms, other.rms, heard.rms * 0.01) << "both channels alike";
        EXPECT_NEAR(p.hz, heard.frequency, 0.5) << "numpy";
        // The tolerance is one step of a 4096-point spectrum at 48000 Hz, about 11.7 Hz, which is
        // coarser than the zero crossings used by numpy.
        EXPECT_NEAR(p.hz, soxPeakFrequency(segments[(size_t)p.segment], p.heard + 1), 48000.0 / 4096) << "sox";
    }

    for (const ToneMeasure &c : m[4])
    {
        EXPECT_EQ(0, c.minimum) << "exact zeros after the loop stopped";
        EXPECT_EQ(0, c.maximum);
    }
}

TEST_F(SoundVoices, NinthVoiceEvictsTheFarthestThenTheMostUpdatedThenTheFirst)
{
    // In the second row slots 2 and 4 tie at 400 and slot 4 goes because it has 3 updates against
    // 1. Slot 0 has 9 updates but is nearer, so they do not count.
    struct Case
    {
        const char *name;
        uint16_t distance[8];
        uint16_t updates[8];
        int32_t evicted;
    } cases[] = {
        {"farthest", {150, 151, 400, 152, 153, 154, 155, 156}, {0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {"ties by updates", {300, 151, 400, 152, 400, 154, 155, 156}, {9, 0, 1, 0, 3, 0, 0, 0}, 4},
        {"full ties", {200, 200, 200, 200, 200, 200, 200, 200}, {2, 2, 2, 2, 2, 2, 2, 2}, 0},
    };
    for (const Case &c : cases)
    {
        for (int32_t i = 0; i < 8; i++)
        {
            placeSprite(10 + i, 0, 2048 + 256 * i);
            ASSERT_GT(S_PlaySpriteSound(TONE, 10 + i), 0) << c.name;
        }
        EXPECT_EQ(8, g_sounds[TONE].voiceCount);
        // The first voice sets the lock to 200 and each of the seven others adds one.
        EXPECT_EQ(207, g_soundLocks[TONE]) << "one step per voice that plays";
        for (int32_t i = 0; i < 8; i++)
        {
            // The values are written straight into the slots. No positional update may come
            // between here and the ninth start, since it would work out the distances afresh.
            g_sounds[TONE].slots[i].distance = c.distance[i];
            g_sounds[TONE].slots[i].updateCount = c.updates[i];
        }
        placeSprite(20, 4096, 0);
        int32_t h = S_PlaySpriteSound(TONE, 20);
        ASSERT_GT(h, 0) << c.name;
        EXPECT_EQ(8, g_sounds[TONE].voiceCount) << c.name;
        EXPECT_EQ(20, g_sounds[TONE].slots[c.evicted].owner) << c.name;
        EXPECT_EQ(h, g_sounds[TONE].slots[c.evicted].voice) << c.name;
        EXPECT_EQ(207, g_soundLocks[TONE]) << c.name << ": the evicted voice's end took its step back";
        // Eight voices end, so the lock falls from 207 to 199 and the sound can be evicted again.
        S_StopSoundVoices(TONE, -1);
        EXPECT_EQ(0, g_sounds[TONE].voiceCount);
        EXPECT_EQ(199, g_soundLocks[TONE]);
        expectFree(TONE);
    }
}

TEST_F(SoundVoices, StartsRefusedOrAllowedByTheLimits)
{
    // A positional start goes through S_PlaySpriteSound, the others through S_PlayGlobalSound,
    // which the menu bit and the exit countdown do not hold back. The setup function changes the
    // one piece of state that the row is about; a null one leaves the defaults.
    struct Case
    {
        const char *name;
        int32_t sound;
        int32_t x;
        int32_t tile;
        void (*setup)(PlayerState *);
        bool positional, plays;
        int32_t distance; // of the slot when it plays, 0: not checked
    } cases[] = {
        {"fixed distance far away", FIXED, 200000, 100, nullptr, true, true, 144},
        {"fixed distance near", FIXED, 10, 100, nullptr, true, true, 144},
        {"beyond 32767", TONE, 40000, 100, nullptr, true, false, 0},
        {"beyond 32767 with 0x02", FAR, 40000, 100, nullptr, true, true, 40000 * 15 / 16 / 64},
        {"beyond 32767 from an emitter", TONE, 40000, MUSICANDSFX, nullptr, true, true, 0},
        {"menu bit", TONE, 100, 100, [](PlayerState *p) { p->modeFlags |= PLAYERMODE_MENU; }, true, false, 0},
        {"menu bit, global", TONE, 100, 100, [](PlayerState *p) { p->modeFlags |= PLAYERMODE_MENU; }, false, true, 144},
        {"countdown 78", TONE, 100, 100, [](PlayerState *p) { p->exitCountdown = 78; }, true, false, 0},
        {"countdown 1", TONE, 100, 100, [](PlayerState *p) { p->exitCountdown = 1; }, true, false, 0},
        {"countdown 79", TONE, 100, 100, [](PlayerState *p) { p->exitCountdown = 79; }, true, true, 144},
        {"countdown, global", TONE, 100, 100, [](PlayerState *p) { p->exitCountdown = 40; }, false, true, 144},
        {"speech off", SPEECH, 100, 100, [](PlayerState *) { g_settings.snd_speech = 4; }, true, false, 0},
        {"speech on", SPEECH, 100, 100, nullptr, true, true, 144},
        {"sound off", TONE, 100, 100, [](PlayerState *) { g_settings.snd_enabled = 0; }, false, false, 0},
        {"parental lock", TONE, 100, 100,
         [](PlayerState *)
         {
             g_settings.parentalLock = 1;
             g_sounds[TONE].flags = SOUND_PARENTAL;
         },
         true, false, 0},
    };
    for (const Case &c : cases)
    {
        // A refused start must leave the lock as it was, so the value is kept before the attempt.
        uint8_t lock = g_soundLocks[c.sound];
        placeSprite(5, c.x, 0, c.tile);
        if (c.setup)
            c.setup(ps);
        int32_t h = c.positional ? S_PlaySpriteSound(c.sound, 5) : S_PlayGlobalSound(c.sound);
        EXPECT_EQ(c.plays, h > 0) << c.name;
        EXPECT_EQ(c.plays ? 1 : 0, g_sounds[c.sound].voiceCount) << c.name;
        EXPECT_EQ(c.plays ? 200 : lock, g_soundLocks[c.sound]) << c.name;
        if (c.plays && c.distance)
        {
            // For the far sound 40000 loses a sixteenth and becomes 37500, and 37500 / 64 is
            // stored as 585.
            EXPECT_EQ(c.distance, g_sounds[c.sound].slots[0].distance) << c.name;
        }
        S_StopSoundVoices(c.sound, -1);
        // Everything a setup function may have changed is put back here, so that no row depends on
        // the one before it.
        ps->modeFlags = PLAYERMODE_GAME;
        ps->exitCountdown = 0;
        g_settings.snd_speech = 1 | 4;
        g_settings.snd_enabled = 1;
        g_settings.parentalLock = 0;
        g_sounds[TONE].flags = 0;
    }
    // One speech sound at a time.
    ASSERT_GT(S_PlaySpriteSound(SPEECH, 5), 0);
    // TONE is turned into speech while SPEECH still plays, so it is refused although it is a
    // different sound.
    g_sounds[TONE].flags = SOUND_SPEECH;
    EXPECT_EQ(-1, S_PlaySpriteSound(TONE, 5));
    g_sounds[TONE].flags = 0;
}

TEST_F(SoundVoices, GameStateIndicesOutOfRangeCountAsNone)
{
    placeSprite(1, 0, 2048);
    // This voice plays on through all the rows, so each positional update has a sprite to place
    // while one of the indices is out of range.
    ASSERT_GT(S_PlaySpriteSound(TONE, 1), 0);
    struct Case
    {
        const char *name;
        int32_t cameraSprite, listenerSector, playerSector, ownerSector;
    } cases[] = {
        {"camera sprite beyond the sprites", 20000, -1, 0, 0},
        {"negative camera sprite", -7, -1, 0, 0},
        {"listener sector beyond the map", -1, 9999, 0, 0},
        {"viewed player's sector beyond the map", -1, -1, 4000, 0},
        {"owner deleted", -1, -1, 0, MAX_SECTORS},
    };
    for (const Case &c : cases)
    {
        // Every row sets all four indices again, leaving just one of them wrong. MAX_SECTORS is
        // the sector number of a deleted sprite.
        g_soundListener = {0, 0, 0, 0, c.listenerSector, c.cameraSprite};
        ps->sector = (int16_t)c.playerSector;
        spriteArray[1].sectnum = (int16_t)c.ownerSector;
        S_UpdatePositionalVoices();
        placeSprite(2, 512, 0);
        spriteArray[2].sectnum = (int16_t)c.ownerSector;
        EXPECT_GT(S_PlaySpriteSound(FAR, 2), 0) << c.name;
        S_StopSoundVoices(FAR, -1);
        EXPECT_EQ(0, g_sounds[FAR].voiceCount) << c.name;
    }
    EXPECT_EQ(1, g_sounds[TONE].voiceCount);
    // A sprite number beyond the sprites plays without position.
    EXPECT_GT(S_PlaySpriteSound(FAR, 16384), 0);
    EXPECT_EQ(-1, g_sounds[FAR].slots[0].owner);
    // The spatial call refuses the same sprite number that the sprite call above turned into a
    // start without position.
    EXPECT_EQ(-1, S_PlaySpatialSound(FAR, 16384, nullptr));
    EXPECT_EQ(-1, S_PlayGlobalSound(4095));
    EXPECT_EQ(-1, S_PlayGlobalSound(-1));
    EXPECT_EQ(0, S_IsSoundActive(-1, 4095));
}

TEST_F(SoundVoices, DistanceOfEmittersAndOffsets)
{
    // Along one axis the distance is the gap less a sixteenth: 20000 becomes 18750. An emitter
    // scales that by its hitag: 16383 leaves it unchanged, while -1, read as 65535, takes a
    // quarter, so 37500 becomes 9375. Results below 9216 are raised to it.
    struct Case
    {
        const char *name;
        int32_t tile, x, hitag, lotag, offset;
        uint8_t flags;
        int32_t distance;
    } cases[] = {
        {"plain", 100, 20000, 0, 0, 0, 0, 20000 - 20000 / 16},
        {"offset", 100, 20000, 0, 0, -5000, 0, 20000 - 20000 / 16 - 5000},
        {"offset below zero", 100, 20000, 0, 0, -30000, 0, 9216},
        {"near raised to the loudest", 100, 100, 0, 0, 0, 0, 9216},
        {"emitter hearing radius", MUSICANDSFX, 20000, 16383, 0, 0, 0, 18750},
        {"emitter hitag -1", MUSICANDSFX, 40000, -1, 0, 0, 0, 9375},
        {"emitter lotag 999 unscaled", MUSICANDSFX, 20000, 1, 999, 0, 0, 18750},
        {"0x10 ignores all", MUSICANDSFX, 20000, 1, 0, 0, SOUND_GLOBAL, 9216},
        {"beyond 32 bits", 100, INT32_MAX, 0, 0, 0, 0, INT32_MAX},
    };
    for (const Case &c : cases)
    {
        placeSprite(1, c.x, 0, c.tile);
        spriteArray[1].hitag = (int16_t)c.hitag;
        spriteArray[1].lotag = (int16_t)c.lotag;
        g_sounds[TONE].distanceOffset = (int16_t)c.offset;
        g_sounds[TONE].flags = c.flags;
        // In the last row the two points are 2^32 - 1 apart, more than 32 bits can hold with a
        // sign, and the result has to stop at INT32_MAX instead of wrapping.
        int32_t listener[3] = {c.x == INT32_MAX ? INT32_MIN : 0, 0, 0};
        int32_t source[3] = {c.x, 0, 0};
        int32_t distance = -1, angle = -1;
        EXPECT_EQ(0, S_ListenerDistance(1, TONE, -1, 0, listener, source, &distance, &angle)) << c.name;
        EXPECT_EQ(c.distance, distance) << c.name;
    }
    g_sounds[TONE].distanceOffset = 0;
    g_sounds[TONE].flags = 0;
    int32_t listener[3] = {0, 0, 0}, source[3] = {30000, 0, 0}, distance, angle;
    // An explosion returns 1 and gets the nearest distance here, although a plain sound 30000
    // units away would be at 28125.
    EXPECT_EQ(1, S_ListenerDistance(1, EXPLOSION, -1, 0, listener, source, &distance, &angle));
    EXPECT_EQ(9216, distance);
}

TEST_F(SoundVoices, RingDrainsTauntsMusicAndTwoProducers)
{
    uint32_t before = S_RingWriteCount();
    S_VoiceFinished(-65536);
    EXPECT_EQ(before, S_RingWriteCount()) << "the music voice is never stored";
    S_VoiceFinished(-3); // a taunt lump: no lock byte yet, nothing changes
    S_Cleanup();
    EXPECT_EQ(S_RingWriteCount(), S_RingReadCount());

    // The audio thread and the game thread report ends at once; every entry arrives once.
    g_sounds[TONE].voiceCount = 0;
    // Each drained end takes one from this byte, so it serves as a counter modulo 256 that starts
    // at 0.
    g_soundLocks[TONE] = 0;
    constexpr int32_t EACH = 20000;
    std::atomic<bool> done{false};
    std::thread other(
        [&done]
        {
            for (int32_t i = 0; i < EACH; i++)
            {
                // Waits while 64 or more entries are pending so that the ring is not overrun. This
                // thread only yields, because draining is left to the game thread.
                while (S_RingWriteCount() - S_RingReadCount() >= 64)
                    std::this_thread::yield();
                // The value is the sound number times 8 plus the slot, so this is slot 1 of TONE;
                // the other producer reports slot 2.
                S_VoiceFinished(TONE * 8 + 1);
            }
            done = true;
        });
    for (int32_t i = 0; i < EACH; i++)
    {
        while (S_RingWriteCount() - S_RingReadCount() >= 64)
            S_Cleanup();
        S_VoiceFinished(TONE * 8 + 2);
    }
    // Draining must go on until the other thread is done, or it could wait forever for room in a
    // full ring.
    while (!done)
        S_Cleanup();
    other.join();
    // Entries stored after the last pass of the loop are still in the ring, and after the join no
    // more can arrive.
    S_Cleanup();
    int32_t drained = (uint8_t)(0 - g_soundLocks[TONE]);
    // 40000 ends leave a remainder of 64 modulo 256, so the lock has counted down from 0 through
    // 255 to 192.
    EXPECT_EQ((uint8_t)(2 * EACH), (uint8_t)drained);
    EXPECT_EQ(S_RingWriteCount(), S_RingReadCount());
}

TEST_F(SoundVoices, RestartWithVoicesPlayingLeavesSlotsAndCountersAsAfterAFreshStart)
{
    placeSprite(1, 0, 2048);
    ASSERT_GT(S_PlaySpriteSound(TONE, 1), 0);
    ASSERT_GT(S_PlayGlobalSound(LOOP), 0);
    captureRead(1024);
    S_RegisterConsoleCommands();
    const uint32_t before = S_RingWriteCount();
    // The restart happens with one positional and one global voice still playing, so their ends
    // have to be reported by the shutdown inside the command.
    EXPECT_EQ(0, osdExecuteLine("restartsound"));
    EXPECT_GT(S_RingWriteCount(), before) << "the shutdown reported the stopped voices";
    EXPECT_TRUE(Fx_Installed()) << "the command starts the device again";
    S_Cleanup();
    for (int32_t n : {TONE, LOOP})
    {
        EXPECT_EQ(0, g_sounds[n].voiceCount);
        EXPECT_EQ(199, g_soundLocks[n]);
        expectFree(n);
    }
    int32_t h = S_PlayGlobalSound(TONE);
    ASSERT_GT(h, 0);
    // An old end still in the ring would free the slot that the new voice has just taken, so the
    // drain must leave its handle and its lock alone.
    S_Cleanup();
    EXPECT_EQ(h, g_sounds[TONE].slots[0].voice);
    EXPECT_EQ(200, g_soundLocks[TONE]);
}

TEST_F(SoundVoices, PauseSilencesAndResumesTheVoices)
{
    int32_t h = S_PlayGlobalSound(TONE);
    ASSERT_GT(h, 0);
    S_SetSoundsPaused(1);
    // Frames mixed before the pause leave the device first; only then must the channel be exactly
    // 0.
    captureRead(8192);
    Channels c = captureRms(4800);
    EXPECT_EQ(0, c.left);
    S_SetSoundsPaused(0);
    captureRead(8192);
    EXPECT_NEAR(1000, captureFrequency(RATE / 4, 0), 1.0);
    // The global voice's slot has owner -1, so this call finds it, whereas sprite 7 below matches
    // no slot.
    S_ChangeSoundPitch(TONE, -1, 600);
    EXPECT_EQ(0, g_soundErrorCode);
    S_ChangeSoundPitch(TONE, 7, 600); // no slot of that sprite: nothing
    EXPECT_EQ(0, g_soundErrorCode);
    // A slot whose voice the mixer no longer knows: the stop fails, reports nothing, and the slot is freed anyway.
    g_sounds[FAR].slots[3] = {-1, 30, 144, 0};
    g_sounds[FAR].voiceCount = 1;
    g_soundLocks[FAR] = 200;
    S_StopSoundVoices(FAR, -1);
    EXPECT_EQ(2, g_soundErrorCode);
    EXPECT_EQ(0, g_sounds[FAR].voiceCount);
    // No end arrives through the ring for such a voice, so the stop itself has to take the lock
    // step back.
    EXPECT_EQ(199, g_soundLocks[FAR]);
    expectFree(FAR);
}

TEST_F(SoundVoices, MenuOpenSoundsCycleThroughSeventeenAndGtPlaysOne)
{
    const int32_t order[17] = {17, 38, 200, 6, 69, 0, 1, 2, 3, 109, 156, 9, 13, 14, 213, 7, 219};
    // Some of these numbers already carry loop, once or speech flags from SetUp; defining them
    // again without flags lets each one start freely.
    for (int32_t n : order)
        defineSound(n, 0);
    defineSound(390, 0);
    g_menuSoundCounter = 0;
    // Two full rounds of 17 show that the counter wraps to the first sound and keeps the order.
    for (int32_t round = 0; round < 34; round++)
    {
        S_PlayMenuOpenSound();
        int32_t n = order[round % 17];
        EXPECT_EQ(1, g_sounds[n].voiceCount) << round;
        S_StopSoundVoices(n, -1);
    }
    // With this flag the cycle is not used and sound 390 plays instead.
    GameFlags = GAMEBIT_GT;
    S_PlayMenuOpenSound();
    EXPECT_EQ(1, g_sounds[390].voiceCount);
    GameFlags = 0;
}

TEST(SoundMusic, AnnouncementIsCutToTheQuoteAndANullNameShowsNothing)
{
    Player_Allocate(0);
    g_myPlayer = 0;
    static char name[256];
    memset(name, 'a', 255);
    name[255] = 0;
    // The text is "Playing " followed by the name, so TUNE.MID gives 8 + 8 = 16 characters, and
    // the long name is cut to leave room for the closing NUL.
    struct Case
    {
        const char *name;
        int32_t slot;
        char *music;
        size_t length; // of quote 26 after, 0: untouched
    } cases[] = {
        {"short name", 3, (char *)"TUNE.MID", 16},
        {"255 characters", 3, name, MAXQUOTELEN - 1},
        {"null name", 3, nullptr, 0},
        {"slot beyond the levels", LEVEL_SLOTS, name, 0},
        {"no slot", -1, name, 0},
    };
    for (const Case &c : cases)
    {
        // The quote may not have been allocated yet. When it has, it is emptied, so a length of 0
        // afterwards means nothing was written.
        if (g_quotes[26])
            g_quotes[26][0] = 0;
        g_levels[3].musicFileName = c.music;
        g_musicSlot = c.slot;
        S_AnnounceMusic();
        EXPECT_EQ(c.length, g_quotes[26] ? strlen(g_quotes[26]) : 0) << c.name;
        if (c.length)
        {
            EXPECT_EQ(0, strncmp(g_quotes[26], "Playing ", 8)) << c.name;
        }
    }
    // The level would otherwise keep pointing at this test's name, and the music slot at a level
    // it chose.
    g_levels[3].musicFileName = nullptr;
    g_musicSlot = -1;
}

TEST(SoundRemap, LaterLabelsWinAndExplosionsAreKnownByTheirDefaults)
{
    int32_t saved = PIPEBOMB_EXPLODE, savedBigBang = BIGBANG;
    // Both labels now claim number 700. BIGBANG comes later in the label table, so the map gives
    // its default, 393; once it is moved back, 700 leads to 14, the default of PIPEBOMB_EXPLODE.
    PIPEBOMB_EXPLODE = 700;
    BIGBANG = 700;
    S_MakeDynamicSoundRemap();
    EXPECT_EQ(393, g_dynamicSoundMap[700]);
    BIGBANG = savedBigBang;
    S_MakeDynamicSoundRemap();
    EXPECT_EQ(14, g_dynamicSoundMap[700]);
    // No label holds number 14 any more, so its entry is 0, while 9 was not moved and still maps
    // to itself.
    EXPECT_EQ(0, g_dynamicSoundMap[14]);
    EXPECT_EQ(9, g_dynamicSoundMap[9]);
    PIPEBOMB_EXPLODE = saved;
    // The map is not tied to the variables, so it has to be rebuilt after they are restored.
    S_MakeDynamicSoundRemap();
}

TEST(SoundDevice, WithoutADeviceTheGameGoesOnSilent)
{
    CaptureSettings failing;
    // The device refuses to start, and neither the start-up nor the shutdown may treat that as
    // fatal: the shutdown still returns 0.
    failing.failInit = 1;
    captureInstall(failing);
    g_settings.snd_enabled = 1;
    S_InitSoundDevice();
    EXPECT_FALSE(Fx_Installed());
    EXPECT_EQ(0, S_SoundShutdown());
    captureRemove();
}

} // namespace
