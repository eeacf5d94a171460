/*
 * Checks the two hash tables of hash.h, one keyed by strings and one by integers, through the
 * calls a user makes: set up, add, find, delete, walk, free. Each fixture owns one table and
 * releases it after the test, so a test body deals with contents alone. Misuse is checked through
 * the console text that ConsoleCapture collects, and the integer table is also run beside a
 * std::map that serves as the model.
 */
#include "hash.h"

#include "capture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

struct StringTable : ::testing::Test
{
    // Sixteen buckets; the pointer stays null until hash_setup.
    HashTable t = {16, nullptr};
    void SetUp() override { hash_setup(&t); }
    void TearDown() override { hash_release(&t); }
};

TEST_F(StringTable, ExactAndCaseBlindLookups)
{
    hash_add(&t, "Foo", 1, 0);
    hash_add(&t, "foo", 2, 0);
    EXPECT_EQ(hash_find(&t, "foo"), 2);
    EXPECT_EQ(hash_find(&t, "Foo"), 1);
    // The exact lookup misses a name that differs in case alone, although all three spellings have
    // one hash code.
    EXPECT_EQ(hash_find(&t, "FOO"), -1);
    EXPECT_EQ(hash_findcase(&t, "FOO"), 1) << "the entry added first wins";
    EXPECT_EQ(hash_find(&t, "bar"), -1);
}

TEST_F(StringTable, ReplaceFlag)
{
    hash_add(&t, "x", 1, 0);
    hash_add(&t, "x", 5, 0);
    // With the last argument 0 a second add leaves the stored value alone; with 1 it overwrites
    // it.
    EXPECT_EQ(hash_find(&t, "x"), 1);
    hash_add(&t, "x", 5, 1);
    EXPECT_EQ(hash_find(&t, "x"), 5);
}

TEST_F(StringTable, DeleteAndForEachInBucketOrder)
{
    // Forty names in sixteen buckets force some of them to share a bucket, so the delete and the
    // walk meet chains.
    for (int i = 0; i < 40; i++)
        hash_add(&t, ("n" + std::to_string(i)).c_str(), i, 0);
    hash_delete(&t, "n7");
    hash_delete(&t, "absent");
    EXPECT_EQ(hash_find(&t, "n7"), -1);
    // Static because the callback is a plain function pointer and its lambda can capture nothing;
    // cleared so that a repeated run starts empty.
    static std::vector<std::pair<std::string, int>> seen;
    seen.clear();
    hash_forEach(&t, [](const char *name, int32_t value) { seen.emplace_back(name, value); });
    ASSERT_EQ(seen.size(), 39u);
    // Neighbours in the walk may share a bucket, but the bucket number never falls.
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_LE(hash_getcode(seen[i - 1].first.c_str()) % 16, hash_getcode(seen[i].first.c_str()) % 16);
}

TEST(StringTableLifecycle, NotSetUpPrintsAndReturnsMinusOne)
{
    ConsoleCapture cap;
    HashTable t = {8, nullptr};
    hash_add(&t, "a", 1, 0);
    EXPECT_EQ(hash_find(&t, "a"), -1);
    EXPECT_EQ(hash_findcase(&t, "a"), -1);
    hash_delete(&t, "a");
    EXPECT_EQ(cap.take(), "hash_add(): table not initialized!\nhash_find(): table not initialized!\n"
                          "hash_findcase(): table not initialized!\nhash_delete(): table not initialized!\n");
    static int calls = 0;
    hash_forEach(&t, [](const char *, int32_t) { calls++; });
    hash_setup(&t);
    hash_add(&t, "a", 1, 0);
    hash_release(&t);
    hash_forEach(&t, [](const char *, int32_t) { calls++; });
    EXPECT_EQ(calls, 0) << "a released table calls nothing";
    // A second release and a release of null must both pass quietly.
    hash_release(&t);
    hash_release(nullptr);
}

TEST(StringHash, Code)
{
    // h = (h * 33) ^ lower(byte), from 5381.
    EXPECT_EQ(hash_getcode(""), 5381u);
    // 5381 * 33 = 177573, and xor with 97 gives 177604.
    EXPECT_EQ(hash_getcode("a"), (5381u * 33) ^ 'a');
    EXPECT_EQ(hash_getcode("AB"), hash_getcode("ab"));
}

struct IntTable : ::testing::Test
{
    // A count of 0 means no size yet: a test sets it before inthash_setup.
    IntHashTable t = {nullptr, 0};
    void TearDown() override { inthash_free(&t); }
};

TEST_F(IntTable, FullTableRefusesTheFifthKey)
{
    t.count = 4;
    inthash_setup(&t);
    ConsoleCapture cap;
    for (int k = 0; k < 4; k++)
        inthash_add(&t, k * 4, k + 10, 0);
    EXPECT_EQ(cap.take(), "");
    inthash_add(&t, 99, 1, 0);
    EXPECT_EQ(cap.take(), "inthash_add(): table full!\n");
    // The refused key must not have displaced one of the four stored.
    EXPECT_EQ(inthash_find(&t, 99), -1);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(inthash_find(&t, k * 4), k + 10);
}

TEST_F(IntTable, NegativeAndZeroKeysAreOrdinary)
{
    t.count = 8;
    inthash_setup(&t);
    inthash_add(&t, -1, 5, 0);
    inthash_add(&t, 0, 6, 0);
    EXPECT_EQ(inthash_find(&t, -1), 5);
    EXPECT_EQ(inthash_find(&t, 0), 6);
    inthash_add(&t, 0, 7, 0);
    EXPECT_EQ(inthash_find(&t, 0), 6);
    inthash_add(&t, 0, 7, 1);
    EXPECT_EQ(inthash_find(&t, 0), 7);
}

TEST_F(IntTable, MessagesWhenNotSetUp)
{
    ConsoleCapture cap;
    // Set-up with a count of 0 fails with a message and leaves the table unusable, so the calls
    // after it complain too.
    inthash_setup(&t);
    inthash_add(&t, 1, 1, 0);
    EXPECT_EQ(inthash_find(&t, 1), -1);
    inthash_delete(&t, 1);
    inthash_loop(&t, [](int32_t, int32_t) {});
    EXPECT_EQ(cap.take(), "inthash_add(): count is zero!\ninthash_add(): table not initialized!\n"
                          "inthash_find(): table not initialized!\ninthash_delete(): table not initialized!\n"
                          "inthash_loop(): table not initialized!\n");
}

// Random adds and deletes (home cells included) against a std::map: every key stays reachable.
TEST_F(IntTable, MatchesMapModelUnderRandomOperations)
{
    for (int size : {7, 16, 61})
    {
        inthash_free(&t);
        t.count = size;
        inthash_setup(&t);
        std::map<int32_t, int32_t> model;
        std::mt19937 rng(size);
        ConsoleCapture cap;
        for (int op = 0; op < 20000; op++)
        {
            // Twice as many keys as cells, some negative: for size 7 they run from -3 to 10.
            int32_t key = (int32_t)(rng() % (size * 2)) - size / 2;
            int choice = rng() % 3;
            // Adds stop while the model is full, so the table never prints its full message; such
            // a turn becomes a lookup.
            if (choice == 0 && (int)model.size() < size)
            {
                int32_t v = (int32_t)(rng() % 1000);
                bool replace = rng() & 1;
                inthash_add(&t, key, v, replace);
                if (!model.count(key) || replace)
                    model[key] = v;
            }
            else if (choice == 1)
            {
                inthash_delete(&t, key);
                model.erase(key);
            }
            else
            {
                auto it = model.find(key);
                // Stored values are 0 to 999, so -1 can mean nothing but a missing key.
                ASSERT_EQ(inthash_find(&t, key), it == model.end() ? -1 : it->second)
                    << "key " << key << " after " << op << " operations, table of " << size;
            }
        }
        for (auto &[k, v] : model)
            ASSERT_EQ(inthash_find(&t, k), v);
        EXPECT_EQ(cap.take(), "");
        static int used;
        used = 0;
        inthash_loop(&t, [](int32_t, int32_t) { used++; });
        EXPECT_EQ(used, size) << "the loop visits every cell, free ones too";
    }
}

} // namespace
