// The tile label table holds its numbering rules in every game kind, and the sample actors come from it.
#include "samplelabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace datawriter;

namespace
{

// Puts each problem on an indented line of its own. No problems give an empty string, which the
// unchanged case of CheckerReportsBrokenRules relies on when it compares with "".
std::string joined(const std::vector<std::string> &problems)
{
    std::string s;
    for (const std::string &p : problems)
        s += "  " + p + "\n";
    return s;
}

// Runs the checker over the table as it stands. Tez and Cindra are not in the loop; the next test
// ties their numbers to Brax's row by row.
TEST(TileLabelTable, RulesHoldForTheFirstGameGtAndHt)
{
    for (GameKind kind : {GameKind::Brax, GameKind::Gt, GameKind::Ht})
    {
        std::vector<std::string> problems = checkTileLabels(kind);
        EXPECT_TRUE(problems.empty()) << "kind " << (int)kind << ":\n" << joined(problems);
    }
}

// ASSERT_EQ ends the test at the first row that differs, so one run reports one mismatch.
TEST(TileLabelTable, TezAndCindraUseTheFirstGameNumbers)
{
    for (int i = 0; i < labelRowCount; i++)
    {
        ASSERT_EQ(labelTile(GameKind::Brax, labelRows[i]), labelTile(GameKind::Tez, labelRows[i]));
        ASSERT_EQ(labelTile(GameKind::Brax, labelRows[i]), labelTile(GameKind::Cindra, labelRows[i]));
    }
}

TEST(TileLabelTable, HtMovesOnlyUfo1)
{
    // Counting the differing rows over the whole table catches any second label that moves between
    // GT and HT, which the two fixed UFO1 numbers below would miss.
    int differ = 0;
    for (int i = 0; i < labelRowCount; i++)
        differ += labelTile(GameKind::Gt, labelRows[i]) != labelTile(GameKind::Ht, labelRows[i]);
    EXPECT_EQ(1, differ);
    EXPECT_EQ(5270, labelTile(GameKind::Gt, "UFO1"));
    EXPECT_EQ(5260, labelTile(GameKind::Ht, "UFO1"));
}

// The checker finds what it is there for: each case changes one row of a copy of the table.
TEST(TileLabelTable, CheckerReportsBrokenRules)
{
    // One edit and the text it must provoke. In `first` and `gt`, -1 leaves that number alone,
    // while 0 is written into the row. A null `expect` means that no kind may report a problem.
    struct Case
    {
        const char *label;
        int32_t first, gt;
        const char *expect;
    };
    const Case cases[] = {
        {"BLOOD", 0, -1, "does not follow"},                // a first-game row without its number
        {"DRONE", -1, 0, "GT rule names it"},               // a label that GT code uses, without a GT tile
        {"GTTILE11", -1, 12, "has the GT tile 12"},         // a GTTILE row off its number
        {"ATOMICHEALTH", -1, 5596, "anchor ATOMICHEALTH"},  // an anchor moved
        {"UFO2", -1, 5260, "stands on 5260"},               // HT's UFO1 tile taken in GT
        {"SCRAP2", -1, 3846, "among the tiles of APLAYER"}, // a GT row inside the player's frames
        {"DESTRUCTO", -1, 37, "id -36 is not the row"},     // a bare id lost
        {"BLANK", 562, -1, "literal tile 562"},             // a row on a literal tile
        {"WATERDRIPSPLASH", -1, -1, nullptr},               // unchanged: no problem
    };
    std::vector<LabelRow> rows(labelRows, labelRows + labelRowCount);
    for (const Case &c : cases)
    {
        // A fresh copy for every case keeps the edits from piling up, so a reported problem comes
        // from that case's row alone.
        std::vector<LabelRow> changed = rows;
        for (LabelRow &r : changed)
            if (std::string(r.label) == c.label)
            {
                if (c.first >= 0)
                    r.firstNumber = c.first;
                if (c.gt >= 0)
                    r.gtNumber = c.gt;
            }
        // The problems of all three kinds are pooled. An expected text may therefore come from any
        // one of them, and other problems beside it do no harm, but the unchanged case needs all
        // three to be silent.
        std::string all;
        for (GameKind kind : {GameKind::Brax, GameKind::Gt, GameKind::Ht})
            all += joined(checkTileLabelRows(kind, changed));
        if (c.expect)
            EXPECT_NE(std::string::npos, all.find(c.expect)) << c.label << " should give \"" << c.expect << "\":\n"
                                                             << all;
        else
            EXPECT_EQ("", all) << c.label;
    }
}

TEST(TileLabelTable, DefinesNameEveryLabelOfTheKind)
{
    std::string brax = defsConText(GameKind::Brax), gt = defsConText(GameKind::Gt), ht = defsConText(GameKind::Ht);
    // The leading newline ties the match to the start of a line and the trailing one ends the
    // number, so 14050 would not pass for 1405. Searches that end in a space after the label
    // accept or rule out any number.
    EXPECT_NE(std::string::npos, brax.find("\ndefine APLAYER 1405\n"));
    EXPECT_NE(std::string::npos, brax.find("\ndefine LIZTROOP "));
    EXPECT_EQ(std::string::npos, brax.find("\ndefine UFO1 "));
    EXPECT_NE(std::string::npos, gt.find("\ndefine APLAYER 3845\n"));
    EXPECT_NE(std::string::npos, gt.find("\ndefine UFO1 5270\n"));
    EXPECT_NE(std::string::npos, ht.find("\ndefine UFO1 5260\n"));
    EXPECT_EQ(std::string::npos, gt.find("\ndefine LIZTROOP "));
    EXPECT_NE(std::string::npos, gt.find("\ndefine RPG_WEAPON 5\n"));
    EXPECT_NE(std::string::npos, brax.find("\ndefine RPG_WEAPON 4\n"));
    // One line per label the kind has, and 17 weapons.
    auto lines = [](const std::string &s) { return (int)std::count(s.begin(), s.end(), '\n') - 1; };
    // The lambda takes one off the newline count for a line that is no define: 724 labels and 17
    // weapons make 741, so the text must hold 742 newlines.
    EXPECT_EQ(724 + 17, lines(brax));
    EXPECT_EQ(1411 - 49 + 17, lines(gt));
}

TEST(SampleActors, ArtHoldsEveryUsedFrameOncePerKind)
{
    for (int k = 0; k < gameKindCount; k++)
    {
        GameKind kind = gameKinds[k].kind;
        // Filled by the first loop and read by the second. insert().second is false for a tile
        // already present, which exposes overlap within a file as well as between files.
        std::set<int32_t> covered;
        for (const ArtFile &f : sampleActorArt(kind))
            for (size_t t = 0; t < f.tiles.size(); t++)
                EXPECT_TRUE(covered.insert(f.first + (int32_t)t).second) << "tile " << f.first + t << " twice";
        // lastFrame is inclusive: a use with lastFrame 0 needs just the label's own tile, one with
        // 3 needs four tiles in a row.
        for (const SampleTileUse &u : sampleTileUses())
            for (int f = 0; f <= u.lastFrame; f++)
                EXPECT_TRUE(covered.count(labelTile(kind, u.label) + f)) << u.label << " + " << f;
    }
}

TEST(SampleActors, ScriptNamesTilesOnlyByLabel)
{
    std::string script = sampleActorScript();
    for (const char *label : {"APLAYER", "DRONE", "TEDDYBEAR", "SNAKEP", "BLOOD", "JIBS6"})
        EXPECT_NE(std::string::npos, script.find(label)) << label;
    // The space after the name stops a longer action name that merely begins with this one from
    // satisfying the search.
    for (int i = 0; i < sampleActionCount; i++)
        EXPECT_NE(std::string::npos, script.find(std::string("action ") + sampleActions[i].name + " "))
            << sampleActions[i].name;
}

} // namespace

namespace
{

// Reads in binary and appends by count, so zero bytes survive. A file that cannot be opened yields
// a marker with its path, which then shows up in the failed comparison.
std::string slurpFile(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing " + path + ">";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Each kind's folder holds its defines, the one actor text, its map and tiles; a second run writes the same.
TEST(SampleActors, WriterFillsAFolderPerKindTheSameEveryTime)
{
    // mkdtemp overwrites the X's in place, so these must be writable arrays, and each ends up
    // naming a different folder.
    char a[] = "/tmp/thornvel-actors-XXXXXX", b[] = "/tmp/thornvel-actors-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(a));
    ASSERT_NE(nullptr, mkdtemp(b));
    ASSERT_TRUE(writeSampleActors(a));
    ASSERT_TRUE(writeSampleActors(b));
    for (int k = 0; k < gameKindCount; k++)
    {
        const GameKindInfo &kind = gameKinds[k];
        std::string da = std::string(a) + "/" + kind.name, db = std::string(b) + "/" + kind.name;
        EXPECT_EQ(defsConText(kind.kind), slurpFile(da + "/DEFS.CON"));
        EXPECT_EQ(sampleActorScript(), slurpFile(da + "/ACTORS.CON"));
        std::vector<ArtFile> art = sampleActorArt(kind.kind);
        for (size_t i = 0; i < art.size(); i++)
        {
            char name[32];
            // The position in `art` decides the file name, counting from 20: the first is
            // /tiles020.art, the second /tiles021.art.
            snprintf(name, sizeof(name), "/tiles%03d.art", (int)(20 + i));
            std::string bytes = slurpFile(da + name);
            // If both files were missing this would still fail, since the two markers carry
            // different folder names.
            ASSERT_EQ(bytes, slurpFile(db + name)) << name;
            // Signature, version 1, then the file's first and last tile.
            ASSERT_GE(bytes.size(), 24u);
            EXPECT_EQ(0, bytes.compare(0, 8, "STRUXART"));
            int32_t first, last;
            memcpy(&first, bytes.data() + 16, 4);
            memcpy(&last, bytes.data() + 20, 4);
            EXPECT_EQ(art[i].first, first);
            // The stored last tile is inclusive: a file starting at 100 with 3 tiles must say 102.
            EXPECT_EQ(art[i].first + (int32_t)art[i].tiles.size() - 1, last);
        }
        EXPECT_EQ(slurpFile(da + "/actors.map"), slurpFile(db + "/actors.map"));
    }
    EXPECT_EQ(0, system((std::string("rm -rf ") + a + " " + b).c_str()));
}

} // namespace
