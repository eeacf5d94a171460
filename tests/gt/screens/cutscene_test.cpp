// The cutscene player: the built-in definitions, lookup, the cue-list parser's limit, playback of files our
// writer makes (frames shown, cues, keys, the slowdown stop, refused files) and the frame's zoom rules.
#include "sequencefixture.h"

#include "anmwriter.h"
#include "gamedef.h"
#include "samplelabels.h"

#include "frame.h"
#include "glrenderer.h"
#include "palette.h"
#include "scriptfile.h"

#include <cmath>

using namespace datawriter;

namespace
{
// Plays animation files built by the writer through Anim_PlayCutscene and checks the pictures,
// sounds, console text and return value. A test writes a file, makes or finds the definition of
// the same name, which carries the frame delay and the sound cues, and then plays it; a name
// without a definition is reported and not played. Each picture is drawn through the tile
// TILE_CUTSCENE_FRAME and collected in frames. Frames and inputs gather over a whole test, so a
// test that plays again clears frames before counting them.
struct Cutscene : seqtest::Sequence
{
    // An animation of n records, record k filling the image with colour k + 1.
    static Bytes filled(int32_t n)
    {
        AnmImage a;
        a.pages.resize(1);
        for (int32_t k = 0; k < n; k++)
        {
            // Four long runs of 0x3FFF bytes make 65532, and 4 more fill the 65536-byte image
            // exactly, so a picture depends on its own record alone.
            AnmRecord r;
            for (int i = 0; i < 4; i++)
                r.runs.longFill(0x3FFF, (uint8_t)(k + 1));
            r.runs.fill(4, (uint8_t)(k + 1)).end();
            a.pages[0].push_back(r);
        }
        for (int i = 0; i < 256; i++)
            a.palette[i][0] = (uint8_t)i, a.palette[i][1] = (uint8_t)(255 - i), a.palette[i][2] = 7;
        return anmFileBytes(a);
    }
    CutsceneDef *define(const char *name, uint8_t delay, std::vector<CutsceneSoundCue> cues = {})
    {
        CutsceneDef *d = Anim_CreateDef(name);
        d->frameDelay = delay;
        if (!cues.empty())
        {
            // The definition keeps this pointer after the call, so the cues need a block of their
            // own; the vector's storage is gone once define returns.
            d->cues = (CutsceneSoundCue *)malloc(sizeof(CutsceneSoundCue) * cues.size());
            memcpy(d->cues, cues.data(), sizeof(CutsceneSoundCue) * cues.size());
            d->cueCount = (uint16_t)cues.size();
        }
        return d;
    }
    uint8_t colourOfFrame(size_t i) const { return frames.at(i)[1000]; }
};
} // namespace

TEST_F(Cutscene, DefaultsHoldTheThirtyRows)
{
    // Cues have to match in order, also where two share a frame, as at 40 in vol4e3.anm. The value
    // 0xFFFF is no sound to play: it stops all sounds.
    const struct
    {
        const char *name;
        int delay;
        std::vector<std::pair<int, int>> cues;
    } rows[] = {
        {"logo.anm", 9, {{1, FLY_BY}, {19, PIPEBOMB_EXPLODE}}},
        {"bas.anm", 10, {}},
        {"vol4e2.anm", 14, {{11, BRAX_UNDERWATER}, {20, VOL4ENDSND1}, {39, VOL4ENDSND2}, {50, 0xFFFF}}},
        {"vol4e3.anm", 10, {{1, BOSS4_DEADSPEECH}, {40, VOL4ENDSND1}, {40, BRAX_UNDERWATER}, {50, BIGBANG}}},
        {"vol42a.anm", 18, {{1, INTRO4_B}, {12, SHORT_CIRCUIT}, {18, INTRO4_5}, {34, SHORT_CIRCUIT}}},
        {"cineov2.anm",
         18,
         {{1, WIND_AMBIENCE},
          {26, ENDSEQVOL2SND1},
          {36, ENDSEQVOL2SND2},
          {54, THUD},
          {62, ENDSEQVOL2SND3},
          {75, ENDSEQVOL2SND4},
          {81, ENDSEQVOL2SND5},
          {115, ENDSEQVOL2SND6},
          {124, ENDSEQVOL2SND7}}},
        {"cineov3.anm",
         10,
         {{1, WIND_REPEAT},
          {98, BRAX_GRUNT},
          {102, THUD},
          {102, SQUISHED},
          {124, ENDSEQVOL3SND3},
          {134, ENDSEQVOL3SND2},
          {158, PIPEBOMB_EXPLODE}}},
        {"gulcher.anm", 9, {{1, 478}}},
        {"gt_outro.anm", 9, {{1, 35}}},
        {"lvl1.anm", 20, {}},
        {"lvl13.anm", 20, {}},
        {"radlogo.anm", 10, {}},
    };
    for (const auto &row : rows)
    {
        const CutsceneDef *d = Anim_LookupDef(row.name);
        ASSERT_NE(nullptr, d) << row.name;
        EXPECT_EQ(row.delay, d->frameDelay) << row.name;
        EXPECT_EQ(0, d->flags) << row.name;
        ASSERT_EQ(row.cues.size(), d->cueCount) << row.name;
        for (size_t i = 0; i < row.cues.size(); i++)
        {
            EXPECT_EQ(row.cues[i].first, d->cues[i].frame) << row.name << " cue " << i;
            EXPECT_EQ(row.cues[i].second, d->cues[i].sound) << row.name << " cue " << i;
        }
    }
    EXPECT_EQ(nullptr, Anim_LookupDef("lvl14.anm"));
}

TEST_F(Cutscene, LookupTriesTheNameThenAnmThenIvf)
{
    // There is no intro.anm, so Intro is found only by the last of the three tries. LOGO below
    // also shows that case does not matter.
    Anim_CreateDef("intro.ivf");
    EXPECT_EQ(Anim_LookupDef("logo.anm"), Anim_LookupDef("LOGO"));
    // Two failed lookups would be equal too, so this proves that the line before compared a real
    // definition.
    EXPECT_NE(nullptr, Anim_LookupDef("logo.anm"));
    EXPECT_EQ(Anim_LookupDef("bas.anm"), Anim_LookupDef("bas"));
    EXPECT_EQ(Anim_LookupDef("intro.ivf"), Anim_LookupDef("Intro"));
    EXPECT_EQ(nullptr, Anim_LookupDef("nothere"));
}

TEST_F(Cutscene, CueListsGrowAndStopAtTheCountsWidth)
{
    // The count is held in 16 bits: 65535 pairs still fit, while one more would wrap it to 0. The
    // parser then gives up the whole list and returns -1, with no block and a count of 0.
    struct Case
    {
        int32_t pairs;
        int32_t expected;
    } cases[] = {{9, 9}, {65535, 65535}, {65536, 0}};
    for (const Case &c : cases)
    {
        std::string text = "{";
        for (int32_t i = 0; i < c.pairs; i++)
            text += " 1 2";
        text += " }";
        ScriptFile *sf = scriptOpenString(text.c_str());
        ASSERT_NE(nullptr, sf);
        char *end = nullptr;
        ASSERT_EQ(0, scriptExpectBlock(sf, &end));
        CutsceneSoundCue *cues = nullptr;
        uint16_t count = 0;
        const int32_t r = Anim_ParseFrameSounds(sf, end, "long.anm", &cues, &count);
        EXPECT_EQ(c.expected, count) << c.pairs << " pairs";
        EXPECT_EQ(c.expected ? 0 : -1, r) << c.pairs << " pairs";
        EXPECT_EQ(c.expected == 0, cues == nullptr);
        free(cues);
        scriptClose(sf);
    }
    EXPECT_NE(std::string::npos, console.take().find("Failed defining sound sequence for anim \"long.anm\".\n"));
}

TEST_F(Cutscene, PlaysEveryRecordButTheLastWithItsCues)
{
    writeFile("logo.anm", anmFileBytes(sampleLogoAnm()));
    EXPECT_EQ(0, Anim_PlayCutscene("logo.anm"));
    ASSERT_EQ(5u, frames.size()) << "records 0 to 4 of six";
    for (size_t i = 0; i < frames.size(); i++)
        EXPECT_EQ(sampleLogoFrame((int32_t)i + 1), Bytes(frames[i].begin(), frames[i].end())) << "frame " << i;
    EXPECT_EQ((std::vector<std::string>{"play " + std::to_string(FLY_BY)}), plays())
        << "the cue at frame 19 is never reached";
    EXPECT_EQ(nullptr, tilePixels[TILE_CUTSCENE_FRAME]) << "the tile no longer points at the decoder's image";
    EXPECT_EQ(1, tileLocks[TILE_CUTSCENE_FRAME]);
    // The 320 x 200 picture is held as a tile of 200 by 320, lying on its side, and is drawn at
    // angle 512, a quarter turn, to stand upright.
    EXPECT_EQ(200, tileSizes[TILE_CUTSCENE_FRAME].x);
    EXPECT_EQ(320, tileSizes[TILE_CUTSCENE_FRAME].y);
    const CutsceneDef *d = Anim_LookupDef("logo.anm");
    EXPECT_EQ(0, d->cacheLock);
    EXPECT_NE(nullptr, d->fileData) << "the file stays in the cache";
    ASSERT_NE(nullptr, basePalettes[6]);
    const AnmImage a = sampleLogoAnm();
    EXPECT_EQ(0, memcmp(basePalettes[6], a.palette, 768)) << "base palette 6 is the file's";
}

TEST_F(Cutscene, TimingCasesOfPlayback)
{
    // A film that runs through shows one picture less than it has records. With a delay of 10 the
    // key at 25 falls after the third picture and before the fourth, so 3 are shown and the result
    // is 1. With a delay of 100 playback gives up after the fourth picture, which still returns 0
    // and is told apart by its warning.
    struct Case
    {
        const char *what;
        int32_t records;
        uint8_t delay;
        int32_t keyAt; // -1: none
        int32_t result;
        size_t framesShown;
        bool slowdown;
    } cases[] = {
        {"two records show record 0 once", 2, 10, -1, 0, 1, false},
        {"ten records show nine", 10, 4, -1, 0, 9, false},
        {"a slow display stops after the fourth frame", 20, 100, -1, 0, 4, true},
        {"a key returns 1 before the next frame", 20, 10, 25, 1, 3, false},
        {"a delay of 0 shows a frame at every pass", 6, 0, -1, 0, 5, false},
    };
    for (const Case &c : cases)
    {
        frames.clear();
        inputs.clear();
        nextInput = 0;
        setClock(0);
        MenuInput_ClearAll();
        // Records and delay make the name unique: t20_100.anm and t20_10.anm get their own
        // definitions and loaded files, so one case cannot replay another's data.
        const std::string name = std::string("t") + std::to_string(c.records) + "_" + std::to_string(c.delay) + ".anm";
        define(name.c_str(), c.delay);
        writeFile(name, filled(c.records));
        if (c.keyAt >= 0)
            keyAt(c.keyAt);
        console.take();
        EXPECT_EQ(c.result, Anim_PlayCutscene(name.c_str())) << c.what;
        EXPECT_EQ(c.framesShown, frames.size()) << c.what;
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_EQ(i + 1, colourOfFrame(i)) << c.what << ": frame " << i;
        const std::string out = console.take();
        EXPECT_EQ(c.slowdown, out.find("WARNING: slowdown in " + name + ", skipping playback\n") != std::string::npos)
            << c.what << "\n"
            << out;
        EXPECT_FALSE(MenuInput_AnyPending()) << c.what << ": input is cleared at the end";
    }
}

TEST_F(Cutscene, CuesAtOneFrameAllStartWhenItIsShown)
{
    // 45 records show 44 pictures, enough to reach the cue at 41. soundLog holds stops as well as
    // plays, while playFrames lists the plays, so the stop at 41 adds no entry there.
    define("cues.anm", 2, {{3, 7}, {40, 11}, {40, 12}, {41, 0xFFFF}});
    writeFile("cues.anm", filled(45));
    EXPECT_EQ(0, Anim_PlayCutscene("cues.anm"));
    EXPECT_EQ((std::vector<std::string>{"play 7", "play 11", "play 12", "stop all"}), soundLog);
    EXPECT_EQ((std::vector<size_t>{3, 40, 40}), playFrames) << "each cue starts once its frame is shown";
}

TEST_F(Cutscene, RefusedFilesEndAtOnce)
{
    Bytes dkif = filled(3);
    memcpy(dkif.data(), "DKIF", 4);
    Bytes other = filled(3);
    memcpy(other.data(), "RIFF", 4);
    Bytes shortTables = filled(3);
    // 255 descriptors of 6 bytes need 1530 bytes, while the cut file has 20 left after 0x500.
    shortTables[6] = 0xFF; // 255 pages: the descriptors run past the file
    shortTables.resize(1300);
    Bytes noRecords = filled(0);
    const struct
    {
        const char *name;
        Bytes data; // empty: no file
        const char *message;
    } cases[] = {
        {"absent.anm", {}, ""},
        {"video.anm", dkif, ""},
        {"empty.anm", {1, 2, 3}, "Warning: skipping playback of empty ANM file \"empty.anm\".\n"},
        {"riff.anm", other, "Error: malformed ANM file \"riff.anm\".\n"},
        {"short.anm", shortTables, "Error: malformed ANM file \"short.anm\".\n"},
        {"none.anm", noRecords, "Error: malformed ANM file \"none.anm\".\n"},
    };
    for (const auto &c : cases)
    {
        define(c.name, 5);
        if (!c.data.empty())
            writeFile(c.name, c.data);
        console.take();
        // A refusal returns 0, the same as a film that ran to its end, so the message, the missing
        // frames and the null tile pointer have to tell them apart.
        EXPECT_EQ(0, Anim_PlayCutscene(c.name)) << c.name;
        EXPECT_EQ(c.message, console.take()) << c.name;
        EXPECT_TRUE(frames.empty()) << c.name;
        EXPECT_EQ(nullptr, tilePixels[TILE_CUTSCENE_FRAME]) << c.name;
    }
    EXPECT_EQ(0, Anim_PlayCutscene("undefined.anm"));
    EXPECT_EQ("Animation undefined.anm is undefined!\n", console.take());
}

TEST_F(Cutscene, ALongerFileGetsANewBlock)
{
    // The first showing leaves a small block in the cache under this name. The second file is
    // longer, and reading it into that block would write past the end; the correct last picture
    // and the block size show that the block was replaced.
    define("grow.anm", 1);
    writeFile("grow.anm", filled(2));
    EXPECT_EQ(0, Anim_PlayCutscene("grow.anm"));
    AnmImage big = sampleLogoAnm();
    writeFile("grow.anm", anmFileBytes(big));
    frames.clear();
    EXPECT_EQ(0, Anim_PlayCutscene("grow.anm"));
    ASSERT_EQ(5u, frames.size());
    EXPECT_EQ(sampleLogoFrame(5), Bytes(frames[4].begin(), frames[4].end()));
    EXPECT_GE(Anim_LookupDef("grow.anm")->fileBlockSize, (int32_t)anmFileBytes(big).size() + 1);
}

TEST_F(Cutscene, ZoomRulesOfTheFrame)
{
    // With no aspect given, a 1024 x 1024 screen is narrower than 4:3 and shrinks the picture to
    // 65536 x 3 / 4 = 49152. The aspects 5:4 and 16:9 set 0x400 in the orientation. 5:4 gives
    // 320000 x 65536 / 409600 = 51200, worked out in 64 bits because the product passes the 32-bit
    // range, while 16:9 stays at 65536. Aspects close to 0 would divide by 0 and count as none.
    struct Case
    {
        int32_t width, height;
        double aspectX, aspectY;
        int32_t zoom, orientation;
    } cases[] = {
        {640, 480, 0, 0, 65536, 0x4e},
        {320, 200, 0, 0, 65536, 0x4e},
        {1024, 1024, 0, 0, 49152, 0x4e},
        {320, 200, 4, 3, 65536, 0x4e}, // 4:3 is the tile's own ratio
        {320, 200, 5, 4, (int32_t)(((int64_t)lrint(320.0 * 200 * 5) << 16) / lrint(4.0 * 320 * 320)), 0x44e},
        {320, 200, 16, 9, (320 << 16) / 320, 0x44e},
        {320, 200, 320, 240, 65536, 0x4e},   // the tile's own ratio
        {320, 200, 1e-9, 1e-9, 65536, 0x4e}, // divisors that round to 0
    };
    for (const auto &c : cases)
    {
        xdim = c.width;
        ydim = c.height;
        hudtest::calls().clear();
        CutsceneDef *d = Anim_LookupDef("z.anm") ? Anim_LookupDef("z.anm") : define("z.anm", 1);
        d->aspectX = c.aspectX;
        d->aspectY = c.aspectY;
        writeFile("z.anm", filled(2));
        // Known values to look for afterwards: drawing the frame changes the renderer's aspect,
        // and these have to come back.
        renderSetProjection(65536, 52429);
        Anim_PlayCutscene("z.anm");
        EXPECT_EQ(65536, viewWindow.projectionRange);
        EXPECT_EQ(52429, viewWindow.yxAspect) << "the renderer's aspect is set back after the frame";
        const auto drawn = hudtest::callsOf(TILE_CUTSCENE_FRAME);
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ(c.zoom, drawn[0].zoom) << c.width << "x" << c.height << " aspect " << c.aspectX << ":" << c.aspectY;
        EXPECT_EQ(c.orientation, drawn[0].orientation) << c.width << "x" << c.height;
        EXPECT_EQ(512, drawn[0].angle);
        EXPECT_EQ(160 << 16, drawn[0].x);
        EXPECT_EQ(c.width - 1, drawn[0].cx2);
    }
}

TEST_F(Cutscene, TheSampleSetDefinesAndPlaysItsLogo)
{
    for (const NamedFile &f : sampleSetFiles(GameKind::Brax))
        if (f.name == "logo.anm" || f.name == "brax3d.def")
            writeFile(f.name, f.data);
    // The defaults go in first, so the script's logo.anm has something to replace: its second cue
    // is at frame 3, where the built-in one is at 19.
    Anim_LoadDefaultDefs();
    Game_LoadDefFile("brax3d.def", 0);
    const CutsceneDef *d = Anim_LookupDef("logo.anm");
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(2, d->cueCount) << console.take();
    EXPECT_EQ(3, d->cues[1].frame);
    EXPECT_EQ(0, Anim_PlayCutscene("logo.anm"));
    EXPECT_EQ((std::vector<std::string>{"play 244", "play 14"}), plays());
    EXPECT_EQ((std::vector<size_t>{1, 3}), playFrames);
    EXPECT_EQ(5u, frames.size());
}

#if THORNVEL_GL
namespace
{
// The renderer's hooks are plain function pointers and cannot carry state, so the test's filter
// keeps its mode and its history at file level.
int32_t filterMode = 0;
std::vector<int32_t> filterSets;
int32_t currentFilter(void)
{
    return filterMode;
}
void setFilter(int32_t mode)
{
    filterSets.push_back(mode);
    filterMode = mode;
}
} // namespace

TEST_F(Cutscene, AnmPlaybackSetsTheRequestedFilterAndRestoresIt)
{
    glRenderer.glpoly_textureFilterMode = currentFilter;
    glRenderer.glpoly_setTextureFilterMode = setFilter;
    // Flag 1 asks for mode 5 whatever was set. Flag 4 keeps 5 if it was already on and turns 3
    // into 0. Flag 2 and no flag at all turn 5 into 0.
    const struct
    {
        uint8_t flags;
        int32_t before, during;
    } cases[] = {{1, 0, 5}, {1, 2, 5}, {4, 5, 5}, {4, 3, 0}, {2, 5, 0}, {0, 5, 0}};
    writeFile("filt.anm", filled(3));
    CutsceneDef *d = define("filt.anm", 2);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.flags * 10 + c.before);
        d->flags = c.flags;
        filterMode = c.before;
        filterSets.clear();
        EXPECT_EQ(0, Anim_PlayCutscene("filt.anm"));
        // The mode is set twice even when it does not change, as from 5 to 5, so the list has two
        // entries in each case.
        EXPECT_EQ(filterSets, (std::vector<int32_t>{c.during, c.before}));
        EXPECT_EQ(filterMode, c.before);
    }
    // A file that is no ANM leaves the filter alone.
    writeFile("bad.anm", Bytes{'D', 'K', 'I', 'F', 0, 0, 0, 0});
    define("bad.anm", 2)->flags = 1;
    filterSets.clear();
    Anim_PlayCutscene("bad.anm");
    EXPECT_TRUE(filterSets.empty());
    // The hooks are global and would otherwise keep pointing at these functions in later tests.
    glRenderer.glpoly_textureFilterMode = nullptr;
    glRenderer.glpoly_setTextureFilterMode = nullptr;
}
#endif
