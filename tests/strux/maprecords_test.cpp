// Sprite lists: the documented orders and results, and random operations checked against a model.
#include "maprecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{

// Checks the doubly linked sprite lists through their public calls, then reads the raw head,
// previous and next arrays to see what those calls did. SetUp clears the hooks and relinks the
// lists, so a test starts with no sprite in use and the first insertion returns 0. The chain
// readers turn a list into a vector, and the expectations compare order as well as membership. The
// last test drives random operations through both the real lists and a simple model and compares
// the two at intervals. The lists, records and hooks are globals, so hooks are cleared again after
// a test.
struct SpriteListTest : ::testing::Test
{
    void SetUp() override
    {
        engineHooks = {};
        spriteListsInitDefault();
    }
    void TearDown() override { engineHooks = {}; }
};

// Walks a chain from its head and checks its back links; returns the members in order.
std::vector<int> walk(int16_t head, const int16_t *prev, const int16_t *next)
{
    // The back link expected of the head is -1, and p then trails one sprite behind s. A chain
    // holding every sprite has MAX_SPRITES members, so one more means a sprite was met twice and
    // the links form a loop. The failure is recorded without aborting, and the members collected
    // so far are returned.
    std::vector<int> out;
    int p = -1;
    for (int s = head; s >= 0; s = next[s])
    {
        EXPECT_EQ(prev[s], p) << "back link of sprite " << s;
        out.push_back(s);
        p = s;
        if (out.size() > (size_t)MAX_SPRITES)
        {
            ADD_FAILURE() << "chain does not end";
            break;
        }
    }
    return out;
}

// Works for SPRITE_FREE too: the free list is one more status list with its own head.
std::vector<int> statusList(int status)
{
    return walk(spriteLists.statusHead[status], spriteLists.statusPrev, spriteLists.statusNext);
}

// SPRITE_NO_SECTOR is a valid argument here, since sprites outside the map are chained on a list
// of their own.
std::vector<int> sectorList(int sector)
{
    return walk(spriteLists.sectorHead[sector], spriteLists.sectorPrev, spriteLists.sectorNext);
}

TEST_F(SpriteListTest, ResetPutsEverySpriteOnTheFreeListInOrder)
{
    // Set before a second reset, so the later check can tell relinking the lists from wiping the
    // records.
    spriteArray[7].picnum = 123;
    spriteListsInitDefault();
    std::vector<int> free = statusList(SPRITE_FREE);
    // An assertion rather than an expectation, because the loop below indexes the vector up to
    // MAX_SPRITES.
    ASSERT_EQ(free.size(), (size_t)MAX_SPRITES);
    for (int i = 0; i < MAX_SPRITES; i++)
        ASSERT_EQ(free[i], i);
    EXPECT_EQ(sectorList(SPRITE_NO_SECTOR).size(), (size_t)MAX_SPRITES);
    EXPECT_EQ(spriteArray[100].statnum, SPRITE_FREE);
    EXPECT_EQ(spriteArray[100].sectnum, SPRITE_NO_SECTOR);
    EXPECT_EQ(spriteArray[7].picnum, 123) << "the reset touches only the list fields";
    EXPECT_EQ(spriteCount, 0);
}

TEST_F(SpriteListTest, InsertionsHandOutIndicesInOrderUntilFull)
{
    for (int i = 0; i < MAX_SPRITES; i++)
        ASSERT_EQ(spriteInsert(i % 7, i % 3), i);
    EXPECT_EQ(spriteInsert(0, 0), -1) << "no free sprite left";
    EXPECT_EQ(spriteCount, MAX_SPRITES);
    EXPECT_EQ(spriteLists.statusHead[SPRITE_FREE], -1);
    // Sector 3 receives the indices 3, 10, 17 and so on. That is one per full group of seven, plus
    // one if the remainder reaches past 3: 17 sprites would give 2, and 18 would give 3.
    EXPECT_EQ(sectorList(3).size(), (size_t)(MAX_SPRITES / 7 + (MAX_SPRITES % 7 > 3)));
}

TEST_F(SpriteListTest, FreeListIsLastInFirstOut)
{
    // Uses up 0 to 9, which leaves 10 at the head of the free list. Deleting 5 puts it in front of
    // 10, so it is handed out next. Deleting 3 and then 8 makes the list 8, 3, 10, and the last
    // three insertions return exactly that order.
    for (int i = 0; i < 10; i++)
        spriteInsert(1, 0);
    EXPECT_EQ(spriteDelete(5), 0);
    EXPECT_EQ(spriteInsert(2, 4), 5);
    EXPECT_EQ(spriteDelete(3), 0);
    EXPECT_EQ(spriteDelete(8), 0);
    EXPECT_EQ(spriteInsert(0, 0), 8);
    EXPECT_EQ(spriteInsert(0, 0), 3);
    EXPECT_EQ(spriteInsert(0, 0), 10);
}

TEST_F(SpriteListTest, RefusedArgumentsChangeNothing)
{
    int s = spriteInsert(2, 3);
    // The calls run, from top to bottom, while the array is initialised, so all of them are over
    // before the first result is compared. Only sprite s, index 0, is in use, which makes s + 1 a
    // free sprite.
    struct Case
    {
        const char *what;
        int result;
    } cases[] = {
        {"insert with status 1024", spriteInsert(0, SPRITE_FREE)},
        {"insert with status -1", spriteInsert(0, -1)},
        {"insert with sector 4097", spriteInsert(MAX_SECTORS + 1, 0)},
        {"insert with sector -1", spriteInsert(-1, 0)},
        {"status 1025", spriteChangeStatus(s, MAX_STATUS + 1)},
        {"sector 4097", spriteChangeSector(s, MAX_SECTORS + 1)},
        {"delete a free sprite", spriteDelete(s + 1)},
        {"status of a free sprite", spriteChangeStatus(s + 1, 0)},
        {"sector of a free sprite", spriteChangeSector(s + 1, 0)},
        {"take free with status 1024", spriteTakeFree(SPRITE_FREE)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, -1) << c.what;
    // A refused call must not have half-finished its work: the count, both lists of s and the free
    // head, still 1, are compared after the whole series.
    EXPECT_EQ(spriteCount, 1);
    EXPECT_EQ(statusList(3), std::vector<int>{s});
    EXPECT_EQ(sectorList(2), std::vector<int>{s});
    EXPECT_EQ(statusList(SPRITE_FREE).front(), 1);
}

TEST_F(SpriteListTest, ChangesToTheSameListKeepTheOrder)
{
    for (int i = 0; i < 3; i++)
        spriteInsert(4, 9);
    std::vector<int> before = statusList(9);
    // Sprite 0 is the tail of both lists. If a change to the same list unlinked it and pushed it
    // again, the order would become 0, 2, 1 instead of staying 2, 1, 0.
    EXPECT_EQ(spriteChangeStatus(0, 9), 0);
    EXPECT_EQ(spriteChangeSector(0, 4), 0);
    EXPECT_EQ(statusList(9), before);
    EXPECT_EQ(sectorList(4), before);
    EXPECT_EQ(before, (std::vector<int>{2, 1, 0})) << "insertion pushes at the head";
}

TEST_F(SpriteListTest, DeletedSpriteKeepsItsFields)
{
    int s = spriteInsert(6, 2);
    spriteArray[s].x = 10;
    spriteArray[s].picnum = 99;
    spriteArray[s].lotag = 7;
    // Deletion relinks the sprite and resets its sector and status, but leaves the other fields
    // readable until the index is reused.
    EXPECT_EQ(spriteDelete(s), 0);
    EXPECT_EQ(spriteArray[s].x, 10);
    EXPECT_EQ(spriteArray[s].picnum, 99);
    EXPECT_EQ(spriteArray[s].lotag, 7);
    EXPECT_EQ(spriteArray[s].sectnum, SPRITE_NO_SECTOR);
    EXPECT_EQ(spriteArray[s].statnum, SPRITE_FREE);
    EXPECT_TRUE(sectorList(6).empty());
}

TEST_F(SpriteListTest, StatusChangeToTheFreeListAndReuse)
{
    int a = spriteInsert(3, 1);
    int b = spriteInsert(3, 1);
    // Unlike spriteDelete, this moves only the status link. The sprite heads the free list while
    // still a member of sector 3's list, and the next insertion has to cope with that state.
    EXPECT_EQ(spriteChangeStatus(a, SPRITE_FREE), 0) << "a used sprite may be moved onto the free list";
    EXPECT_EQ(spriteCount, 2) << "the count is not changed";
    EXPECT_EQ(statusList(SPRITE_FREE).front(), a);
    // Reused, it must leave sector 3's list before it joins sector 5's.
    EXPECT_EQ(spriteInsert(5, 0), a);
    EXPECT_EQ(sectorList(3), std::vector<int>{b});
    EXPECT_EQ(sectorList(5), std::vector<int>{a});
}

TEST_F(SpriteListTest, MovingIntoAndOutOfNoSectorLeavesLiveListsIntact)
{
    for (int i = 0; i < 4; i++)
        spriteInsert(1, 0);
    // Takes 2 out of the middle of 3, 2, 1, 0, so both neighbours need new links. The deletion
    // further down must then unlink it from the no-sector list without touching sector 1's chain
    // again.
    EXPECT_EQ(spriteChangeSector(2, SPRITE_NO_SECTOR), 0);
    EXPECT_EQ(spriteArray[2].sectnum, SPRITE_NO_SECTOR);
    EXPECT_EQ(spriteChangeSector(2, 1), -1) << "a sprite in no sector cannot be moved";
    EXPECT_EQ(sectorList(1), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(spriteDelete(2), 0);
    EXPECT_EQ(sectorList(1), (std::vector<int>{3, 1, 0}));
}

TEST_F(SpriteListTest, ClearRecord)
{
    spriteArray[9].x = 5;
    spriteArray[9].cstat = 0xffff;
    spriteClearRecord(9);
    Sprite want{};
    want.sectnum = SPRITE_NO_SECTOR;
    want.statnum = SPRITE_FREE;
    // Compares the whole record, so a field that keeps an old value fails the test even if no
    // expectation names it.
    EXPECT_EQ(memcmp(&spriteArray[9], &want, sizeof(Sprite)), 0);
}

// A log that lambdas without captures can reach. The vector is built on first use and lives until
// the program ends, so a test has to clear it before recording.
struct HookLog
{
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> c;
        return c;
    }
};

TEST_F(SpriteListTest, HooksRunInPlaceOfTheOperations)
{
    // The hook results differ from what the real insertion and changes would return for these
    // arguments. The deletion hook's -1 is also the real answer for a free sprite, so there the
    // log entry is the proof that the hook ran.
    HookLog::calls().clear();
    engineHooks.hookInsertSprite = [](int sector, int status)
    {
        HookLog::calls().push_back("insert " + std::to_string(sector) + " " + std::to_string(status));
        return 77;
    };
    engineHooks.hookDeleteSprite = [](int sprite)
    {
        HookLog::calls().push_back("delete " + std::to_string(sprite));
        return -1;
    };
    engineHooks.hookChangeSpriteSector = [](int sprite, int sector)
    {
        HookLog::calls().push_back("sector " + std::to_string(sprite) + " " + std::to_string(sector));
        return 5;
    };
    engineHooks.hookChangeSpriteStatus = [](int sprite, int status)
    {
        HookLog::calls().push_back("status " + std::to_string(sprite) + " " + std::to_string(status));
        return 6;
    };
    engineHooks.hookInitSpriteLists = []() { HookLog::calls().push_back("init"); };
    EXPECT_EQ(spriteInsert(-3, 2000), 77) << "arguments go to the hook unchecked";
    EXPECT_EQ(spriteDelete(4), -1);
    EXPECT_EQ(spriteChangeSector(1, 2), 5);
    EXPECT_EQ(spriteChangeStatus(3, 4), 6);
    spriteListsInit();
    EXPECT_EQ(HookLog::calls(),
              (std::vector<std::string>{"insert -3 2000", "delete 4", "sector 1 2", "status 3 4", "init"}));
    EXPECT_EQ(spriteCount, 0);
    EXPECT_EQ(spriteLists.statusHead[0], -1) << "the real lists are untouched";
}

// The model: per list a set of members, the free list as a stack.
struct ListModel
{
    // A key that is absent stands for an empty list. Members are kept as sets because their order
    // is not modelled; only the free list is compared in order.
    std::map<int, std::set<int>> status, sector;
    std::deque<int> freeStack; // front = head
    int count = 0;
};

// An assertion that fails in here ends this function only, and the calling test carries on.
// Comparing the sizes first matters, since building the set would silently drop a sprite that is
// linked twice.
void checkAgainstModel(const ListModel &m)
{
    for (int st = 0; st < MAX_STATUS; st++)
    {
        std::vector<int> got = statusList(st);
        std::set<int> gotSet(got.begin(), got.end());
        ASSERT_EQ(gotSet.size(), got.size()) << "status list " << st << " holds a sprite twice";
        auto it = m.status.find(st);
        ASSERT_EQ(gotSet, it == m.status.end() ? std::set<int>{} : it->second) << "status list " << st;
        for (int s : got)
            ASSERT_EQ(spriteArray[s].statnum, st);
    }
    for (int sc = 0; sc < MAX_SECTORS; sc++)
    {
        std::vector<int> got = sectorList(sc);
        std::set<int> gotSet(got.begin(), got.end());
        ASSERT_EQ(gotSet.size(), got.size()) << "sector list " << sc << " holds a sprite twice";
        auto it = m.sector.find(sc);
        ASSERT_EQ(gotSet, it == m.sector.end() ? std::set<int>{} : it->second) << "sector list " << sc;
        for (int s : got)
            ASSERT_EQ(spriteArray[s].sectnum, sc);
    }
    std::vector<int> free = statusList(SPRITE_FREE);
    ASSERT_EQ(free, std::vector<int>(m.freeStack.begin(), m.freeStack.end())) << "free list order";
    // The loops above stop short of the no-sector list, so free sprites are checked by the sector
    // number in their records.
    for (int s : free)
        ASSERT_EQ(spriteArray[s].sectnum, SPRITE_NO_SECTOR);
    ASSERT_EQ(spriteCount, m.count);
}

TEST_F(SpriteListTest, RandomOperationsAgreeWithAModel)
{
    // A world of few sprites in use keeps the full-list checks quick; the model's invariant covers every list.
    std::mt19937 rng(20261216);
    ListModel m;
    for (int i = 0; i < MAX_SPRITES; i++)
        m.freeStack.push_back(i);
    std::vector<int> used;
    // The seed is fixed and the generator's raw output is reduced with %, so a failing run repeats
    // exactly. Twelve sectors and eight statuses keep lists shared by several sprites, which
    // exercises unlinking at the head, middle and tail.
    for (int step = 0; step < 4000; step++)
    {
        int op = (int)(rng() % 4);
        // With nothing in use there is no sprite to delete or move, so the step becomes an
        // insertion whatever op says.
        if (op == 0 || used.empty())
        {
            int sector = (int)(rng() % 12), status = (int)(rng() % 8);
            int s = spriteInsert(sector, status);
            ASSERT_EQ(s, m.freeStack.front()) << "insert takes the free head";
            m.freeStack.pop_front();
            m.status[status].insert(s);
            m.sector[sector].insert(s);
            m.count++;
            used.push_back(s);
        }
        else
        {
            size_t pick = rng() % used.size();
            int s = used[pick];
            Sprite &sp = spriteArray[s];
            if (op == 1)
            {
                // The model is updated from the record before the real call, because the call
                // overwrites these numbers. Afterwards the erase would look in the new list and
                // leave a stale member in the old one.
                m.status[sp.statnum].erase(s);
                m.sector[sp.sectnum].erase(s);
                ASSERT_EQ(spriteDelete(s), 0);
                m.freeStack.push_front(s);
                m.count--;
                used.erase(used.begin() + (long)pick);
            }
            else if (op == 2)
            {
                // The status drawn may be the current one. Erasing and reinserting then leaves the
                // model's set as it was, matching a change that succeeds without effect.
                int status = (int)(rng() % 8);
                m.status[sp.statnum].erase(s);
                ASSERT_EQ(spriteChangeStatus(s, status), 0);
                m.status[status].insert(s);
            }
            else
            {
                int sector = (int)(rng() % 12);
                m.sector[sp.sectnum].erase(s);
                ASSERT_EQ(spriteChangeSector(s, sector), 0);
                m.sector[sector].insert(s);
            }
        }
        // Checks after step 0 and every 250 steps up to 3750, as each check walks all the lists;
        // the call after the loop covers the final state.
        if (step % 250 == 0)
            checkAgainstModel(m);
    }
    checkAgainstModel(m);
}

} // namespace
