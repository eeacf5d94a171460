// The built-in sound labels and the label-name hash the compiler sets up.
#include "sounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{

TEST(SoundLabels, TableOf138LabelsWithTheirDefaults)
{
    std::set<std::string> names;
    int32_t rows = 0;
    // The table ends at a row without a name, which the checks after the loop expect to carry the
    // number -1.
    for (const SoundLabelEntry *e = g_soundLabels; e->name; e++, rows++)
    {
        EXPECT_TRUE(names.insert(e->name).second) << "twice: " << e->name;
        // This holds only while the label variables have their defaults, so a test that changes
        // one must put it back.
        EXPECT_EQ(e->number, *e->variable) << e->name;
        EXPECT_GE(e->number, 0);
        EXPECT_LT(e->number, MAXSOUNDS);
    }
    EXPECT_EQ(SOUND_LABEL_COUNT, rows);
    EXPECT_EQ(-1, g_soundLabels[SOUND_LABEL_COUNT].number);
    EXPECT_STREQ("KICK_HIT", g_soundLabels[0].name);
    EXPECT_STREQ("BIGBANG", g_soundLabels[SOUND_LABEL_COUNT - 1].name);
    EXPECT_EQ(75, SUBWAY);
    EXPECT_EQ(393, BIGBANG);
}

TEST(SoundLabels, SetByLabelWhileTheHashExists)
{
    S_SetSoundByLabel("SUBWAY", 900);
    EXPECT_EQ(75, SUBWAY) << "no hash: nothing changes";
    S_FillSoundLabelHash();
    S_SetSoundByLabel("SUBWAY", 900);
    EXPECT_EQ(900, SUBWAY);
    S_SetSoundByLabel("SUBWAY", 4096);
    S_SetSoundByLabel("SUBWAY", -1);
    EXPECT_EQ(900, SUBWAY) << "numbers above 4095 are refused";
    S_SetSoundByLabel("subway", 5);
    S_SetSoundByLabel(nullptr, 5);
    EXPECT_EQ(900, SUBWAY) << "names are matched exactly";
    // SUBWAY is restored before the hash is freed, because without the hash the label is no longer
    // found and 900 would stay for later tests.
    S_SetSoundByLabel("SUBWAY", 75);
    S_FreeSoundLabelHash();
    EXPECT_EQ(75, SUBWAY);
}

} // namespace
