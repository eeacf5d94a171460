// The JSON library: parser rules, writers, building and reading, the checker, pools, and Python's json module.
#include "json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Feeds text, hand-built nodes and deliberately damaged trees to the JSON library and compares
// what comes back with literal tables, with a model of the node and string pools, and with
// Python's reading of the same files. Text typically goes through decode into linked nodes and
// then through the encoders back into text. Most tests hold a Doc, whose document owns the nodes,
// so they can leave trees undeleted until it goes out of scope. Tests that depend on where nodes
// and strings are placed create their own document with known block and chunk sizes. Encoded text
// must be handed back to the document it came from, so the helpers copy it into a std::string
// first.
struct Doc
{
    JsonDocument *doc = jsonCreateDocument(0, 0, 16);
    ~Doc() { jsonFreeDocument(doc); }
    std::string compact(const JsonNode *n)
    {
        char *t = jsonEncodeCompact(doc, n);
        std::string s = t;
        jsonFreeText(doc, t);
        return s;
    }
    std::string indented(const JsonNode *n, const char *indent)
    {
        char *t = jsonEncode(doc, n, indent);
        std::string s = t;
        jsonFreeText(doc, t);
        return s;
    }
};

TEST(JsonParse, AcceptsAndRefuses)
{
    struct Case
    {
        const char *text;
        bool ok;
    } cases[] = {
        {" [1, 2.5e3] ", true},
        {"[1,]", false},
        {"01", false},
        {"1.", false},
        {"\"\\u0000\"", false},
        {"\"\\ud83d\\ude00\"", true},
        {"\"\\ude00\"", false},
        {"\"\\ud83d\"", false},
        {"\"\\ud83d\\u0041\"", false},
        {"1 x", false},
        {"{\"a\":1}", true},
        {"{a:1}", false},
        {"{\"a\":1,}", false},
        {"-0", true},
        {"-", false},
        {"1e+2", true},
        {"1e", false},
        {".5", false},
        {"+1", false},
        {"\"\\/\"", true},
        {"\"\\q\"", false},
        {"\"\x01\"", false},
        {"\"\xc0\xaf\"", false},
        {"\"\xed\xa0\x80\"", false},
        {"\"\xf4\x90\x80\x80\"", false},
        {"\"\xe2\x82\xac\"", true},
        {"", false},
        {"  ", false},
        {"true", true},
        {"truex", false},
        {"nul", false},
        {"[[],{}]", true},
        {"\"a", false},
        {"\"\\u00E9\"", true},
        {"\"\\u00g9\"", false},
        {"\f1", false},
    };
    Doc d;
    for (const Case &c : cases)
    {
        // The validator and the decoder must give the same verdict on every row, so a rule changed
        // in one of them alone shows up here.
        EXPECT_EQ(c.ok, jsonValidate(d.doc, c.text) == 1) << "validate: " << c.text;
        JsonNode *n = jsonDecode(d.doc, c.text);
        EXPECT_EQ(c.ok, n != nullptr) << "decode: " << c.text;
        if (n)
            jsonDeleteNode(d.doc, n);
    }
}

TEST(JsonParse, ValuesAndEscapes)
{
    Doc d;
    JsonNode *a = jsonDecode(d.doc, " [1, 2.5e3] ");
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(2, jsonChildCount(a));
    EXPECT_EQ(1.0, jsonArrayElement(a, 0, nullptr)->value.number);
    EXPECT_EQ(2500.0, jsonArrayElement(a, 1, nullptr)->value.number);

    JsonNode *s = jsonDecode(d.doc, "\"\\ud83d\\ude00\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(std::string("\xF0\x9F\x98\x80\"\\/\b\f\n\r\t\xC3\xA9"), s->value.string);

    JsonNode *o = jsonDecode(d.doc, "{\"k\": true, \"K\": false, \"n\": null, \"x\": -1.5e-2, \"s\": \"t\"}");
    ASSERT_NE(nullptr, o);
    // The defaults here are the opposite of the stored values, so a lookup that missed the member
    // or mixed up "k" and "K" would fail.
    EXPECT_EQ(1, jsonGetBool(o, "k", 0));
    EXPECT_EQ(0, jsonGetBool(o, "K", 1));
    EXPECT_EQ(JSON_NULL, jsonFindMember(o, "n")->tag);
    EXPECT_DOUBLE_EQ(-0.015, jsonGetNumber(o, "x", 0.0));
    EXPECT_STREQ("t", jsonGetString(o, "s", "none"));
    EXPECT_STREQ("none", jsonGetString(o, "absent", "none"));
    EXPECT_EQ(o->value.children.head, jsonFindMemberNoCase(o, "K")); // first match ignoring case
    EXPECT_EQ(o->value.children.head->next, jsonFindMember(o, "K"));
    // A member of another kind gives the default instead of reading the wrong part of the value.
    EXPECT_STREQ("dflt", jsonGetString(o, "x", "dflt"));
    // The cast makes the default an int32_t, so this goes through the integer form of the getter;
    // "s" holds a string and the default must come back.
    EXPECT_EQ(7, jsonGetNumber(o, "s", (int32_t)7));
    char message[256];
    EXPECT_EQ(1, jsonCheck(o, message));
}

TEST(JsonParse, FailureLeavesNoNodesBehind)
{
    // One block of 16 nodes: after failed parses the same 16 nodes must still be free for use.
    JsonDocument *doc = jsonCreateDocument(16, 0, 0);
    // Each text goes wrong only after nested values were read. The first holds eleven values
    // before the x, counting the containers; the other two are complete values followed by
    // something that may not be there.
    const char *bad[] = {"[1,2,3,[4,5,{\"a\":[6,7]}], x]", "{\"a\":{\"b\":[1,2,3]}} 1", "[[[[[[[[1]]]]]]]],"};
    for (const char *t : bad)
        EXPECT_EQ(nullptr, jsonDecode(doc, t)) << t;
    // Taking exactly as many nodes as the block holds makes the test sensitive to a single lost
    // node: the sixteenth would then have to come from another block.
    JsonNode *nodes[16];
    for (JsonNode *&n : nodes)
        n = jsonNewNull(doc);
    // All came from the single first block (one span of 16 nodes): no second block was needed.
    JsonNode *low = nodes[0], *high = nodes[0];
    // Sixteen distinct neighbours in one array have their lowest and highest addresses exactly 15
    // nodes apart.
    for (JsonNode *n : nodes)
        low = std::min(low, n), high = std::max(high, n);
    EXPECT_EQ(15, high - low) << "the failed parses must have returned every node to the first block";
    jsonFreeDocument(doc);
}

TEST(JsonParse, NestingIsBounded)
{
    Doc d;
    // The limit is inclusive: exactly JSON_MAX_DEPTH nested arrays must still pass. The longer
    // text is properly closed as well, so depth is the only ground for refusing it.
    std::string ok = std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']');
    std::string over = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(1, jsonValidate(d.doc, ok.c_str()));
    EXPECT_NE(nullptr, jsonDecode(d.doc, ok.c_str()));
    EXPECT_EQ(0, jsonValidate(d.doc, over.c_str())) << "deep nesting must be refused, not recursed into";
    EXPECT_EQ(nullptr, jsonDecode(d.doc, over.c_str()));
}

TEST(JsonWrite, NumbersStringsAndForms)
{
    Doc d;
    // JSON has no form for infinities or NaN, so these are written as null. Whole values carry no
    // decimal point, and 0.1 must come out short rather than with all the digits of its binary
    // value.
    struct Case
    {
        double v;
        const char *text;
    } numbers[] = {{0.1, "0.1"},      {INFINITY, "null"}, {-INFINITY, "null"},
                   {NAN, "null"},     {2500, "2500"},     {-3, "-3"},
                   {1e100, "1e+100"}, {0.5, "0.5"},       {123456789012, "123456789012"}};
    for (const Case &c : numbers)
    {
        JsonNode *n = jsonNewNumber(d.doc, c.v);
        EXPECT_EQ(c.text, d.compact(n)) << "number " << c.v;
    }
    char *q = jsonEncodeString(d.doc, "a\"b\\c\b\f\n\r\t\x01\x1f/\xC3\xA9\xFFz\xE2\x82");
    EXPECT_STREQ("\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001F/\xC3\xA9\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\"", q);
    jsonFreeText(d.doc, q);

    JsonNode *o = jsonNewObject(d.doc);
    JsonNode *a = jsonAddArrayMember(d.doc, o, "a");
    jsonAppendElement(a, jsonNewNumber(d.doc, 1));
    jsonAppendElement(a, jsonNewNumber(d.doc, 2));
    // The empty object checks that the indented form keeps empty containers on one line, as {} and
    // not as a brace pair split by a newline.
    jsonAddObjectMember(d.doc, o, "b");
    EXPECT_EQ("{\"a\":[1,2],\"b\":{}}", d.compact(o));
    EXPECT_EQ("{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}", d.indented(o, "  "));
    JsonNode *e = jsonNewArray(d.doc);
    EXPECT_EQ("[]", d.indented(e, "  "));
    JsonNode *lit = jsonNewArray(d.doc);
    jsonAppendElement(lit, jsonNewBool(d.doc, 1));
    jsonAppendElement(lit, jsonNewBool(d.doc, 0));
    jsonAppendElement(lit, jsonNewNull(d.doc));
    jsonAppendElement(lit, jsonNewString(d.doc, "s"));
    EXPECT_EQ("[true,false,null,\"s\"]", d.compact(lit));
}

TEST(JsonBuild, MembersElementsDetachAndDelete)
{
    Doc d;
    JsonNode *o = jsonNewObject(d.doc);
    jsonAddBoolMember(d.doc, o, "b", 1);
    jsonAddNumberMember(d.doc, o, "d", 1.5);
    // 0.25f is exact in binary, as are the other fractions used here, so widening from float adds
    // no stray digits to the expected text.
    jsonAddNumberMember(d.doc, o, "f", 0.25f);
    jsonAddNumberMember(d.doc, o, "i", (int32_t)-7);
    jsonAddStringMember(d.doc, o, "s", "x");
    // The values sit where a wrong element type would show: 65535 does not fit int16_t, -32768
    // does not fit an unsigned type, and 4000000000 does not fit int32_t.
    const uint16_t u16[] = {1, 65535};
    const int16_t i16[] = {-32768, 5};
    const uint32_t u32[] = {4000000000u};
    const int32_t i32[] = {-1, 2, 3};
    const float f[] = {0.5f};
    const char *texts[] = {"p", "q"};
    jsonAddNumberArrayMember(d.doc, o, "u16", u16, 2);
    jsonAddNumberArrayMember(d.doc, o, "i16", i16, 2);
    jsonAddNumberArrayMember(d.doc, o, "u32", u32, 1);
    jsonAddNumberArrayMember(d.doc, o, "i32", i32, 3);
    jsonAddNumberArrayMember(d.doc, o, "f", f, 1);
    jsonAddStringArrayMember(d.doc, o, "t", texts, 2);
    EXPECT_EQ("{\"b\":true,\"d\":1.5,\"f\":0.25,\"i\":-7,\"s\":\"x\",\"u16\":[1,65535],\"i16\":[-32768,5],"
              "\"u32\":[4000000000],\"i32\":[-1,2,3],\"f\":[0.5],\"t\":[\"p\",\"q\"]}",
              d.compact(o));

    int32_t got[3] = {0, 0, 0};
    EXPECT_EQ(1, jsonReadNumberArray(got, 3, o, "i32"));
    EXPECT_EQ(2, got[1]);
    // A failed read is not undone: the two elements that exist are stored, the return value is 0
    // and the third slot keeps its 9. Callers must not take an unchanged array for granted after a
    // 0.
    int32_t three[3] = {9, 9, 9};
    EXPECT_EQ(0, jsonReadNumberArray(three, 3, o, "u16")) << "two elements for a count of 3";
    EXPECT_EQ(1, three[0]);
    EXPECT_EQ(65535, three[1]);
    EXPECT_EQ(9, three[2]);
    int16_t small[1];
    // With a null key the node passed in is itself the array to read. 4000000000 is then clamped
    // to 32767 for int16_t, and the read still counts as a success.
    EXPECT_EQ(1, jsonReadNumberArray(small, 1, jsonFindMember(o, "u32"), nullptr));
    EXPECT_EQ(32767, small[0]) << "out-of-range values saturate";
    float fl[1];
    EXPECT_EQ(0, jsonReadNumberArray(fl, 1, o, "t")) << "strings are not numbers";

    // The optional third argument receives 2 for index 2. An index past the end gives null, and so
    // does a node that is an object rather than an array.
    int32_t steps = -1;
    JsonNode *arr = jsonFindMember(o, "i32");
    EXPECT_EQ(3.0, jsonArrayElement(arr, 2, &steps)->value.number);
    EXPECT_EQ(2, steps);
    EXPECT_EQ(nullptr, jsonArrayElement(arr, 3, nullptr));
    EXPECT_EQ(nullptr, jsonArrayElement(o, 0, nullptr));

    // Detaching clears the key as well as taking the node out of the list, so the same node can go
    // back in under a new name. It must be detached first, because its links can serve only one
    // list at a time.
    JsonNode *moved = jsonDetach(jsonFindMember(o, "s"));
    EXPECT_EQ(nullptr, moved->key);
    jsonPrependMember(d.doc, o, "first", moved);
    jsonPrependElement(arr, jsonNewNumber(d.doc, 0));
    EXPECT_EQ(o->value.children.head, moved);
    EXPECT_EQ(4, jsonChildCount(arr));
    // Deleting a member that is still attached must also unlink it from its parent; the lookup and
    // the check below would notice a leftover link.
    jsonDeleteNode(d.doc, jsonFindMember(o, "i16"));
    EXPECT_EQ(nullptr, jsonFindMember(o, "i16"));
    char message[256];
    EXPECT_EQ(1, jsonCheck(o, message)) << message;
    // The moved node is a string, and the child functions must report no children for it instead
    // of reading its value as a list.
    EXPECT_EQ(0, jsonChildCount(moved));
    EXPECT_EQ(nullptr, jsonFirstChild(moved));
}

TEST(JsonCheck, Messages)
{
    Doc d;
    char message[256];
    struct Case
    {
        // Each function spoils one thing in a fresh {"a":"s","b":2}, where the head is the string
        // and the tail is the number. The lambdas capture nothing, which is what lets them convert
        // to plain function pointers.
        void (*damage)(JsonDocument *, JsonNode *);
        const char *message;
    } cases[] = {
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->key = (char *)"\xff"; },
         "key contains invalid UTF-8"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->tag = 9; }, "tag is invalid (9)"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->value.string = nullptr; }, "string_ is NULL"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->value.string = (char *)"\xc0"; },
         "string_ contains invalid UTF-8"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head = nullptr; }, "head is NULL, but tail is not"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.tail = nullptr; }, "tail is NULL, but head is not"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->prev = o; },
         "First child's prev pointer is not NULL"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head = o; }, "node is its own child"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->next = o->value.children.head; },
         "child->next == child (cycle)"},
        {[](JsonDocument *d, JsonNode *o) { o->value.children.head->parent = jsonNewObject(d); },
         "child does not point back to parent"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.tail->prev = nullptr; },
         "child->next does not point back to child"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.head->key = nullptr; }, "Object member's key is NULL"},
        {[](JsonDocument *, JsonNode *o) { o->value.children.tail = o->value.children.head; },
         "tail does not match pointer found by starting at head and following next links"},
        {[](JsonDocument *, JsonNode *o)
         {
             // The closed loop must be reported rather than followed forever. It is caught at the
             // step from the tail to the head, because the head's prev is null and not the tail.
             o->value.children.tail->next = o->value.children.head;
             o->value.children.head->prev = nullptr;
         },
         "child->next does not point back to child"},
    };
    for (const Case &c : cases)
    {
        // The tree is decoded anew for each case so that damage does not add up. It is not deleted
        // afterwards, since its links can no longer be relied on; the document releases the
        // memory.
        JsonNode *o = jsonDecode(d.doc, "{\"a\":\"s\",\"b\":2}");
        c.damage(d.doc, o);
        // Emptying the buffer keeps the message of the previous case from passing for this one.
        message[0] = 0;
        EXPECT_EQ(0, jsonCheck(o, message)) << c.message;
        EXPECT_STREQ(c.message, message);
    }
    JsonNode *a = jsonDecode(d.doc, "[1,2]");
    a->value.children.head->key = (char *)"k";
    EXPECT_EQ(0, jsonCheck(a, message));
    EXPECT_STREQ("Array element's key is not NULL", message);
    a->value.children.head->key = nullptr;
    // A two-element loop back to the head.
    JsonNode *h = a->value.children.head, *t = a->value.children.tail;
    t->next = h;
    h->prev = nullptr;
    // The message buffer is optional; with null only the verdict comes back. Clearing t->next is
    // enough to repair the list, as the head's prev was null before the damage too.
    EXPECT_EQ(0, jsonCheck(a, nullptr));
    t->next = nullptr;
    EXPECT_EQ(1, jsonCheck(a, nullptr));
}

TEST(JsonPools, ResetReusesAndBigStrings)
{
    JsonDocument *doc = jsonCreateDocument(20, 64, 4);
    JsonNode *first = jsonNewString(doc, "abc");
    // With its NUL this string needs 1001 bytes, against a chunk size of 64.
    std::string big(1000, 'x');
    JsonNode *longer = jsonNewString(doc, big.c_str());
    EXPECT_EQ(big, longer->value.string) << "a string longer than a chunk gets a chunk of its own";
    std::vector<JsonNode *> many;
    for (int i = 0; i < 100; i++)
        many.push_back(jsonNewNumber(doc, i));
    // From here on the pointers in first, longer and many refer to nodes the pool may hand out
    // again, so they must not be read.
    jsonResetDocument(doc);
    // After the reset every block is free: some block hands out its first node again.
    JsonNode *again = jsonNewNull(doc);
    EXPECT_EQ(JSON_NULL, again->tag);
    EXPECT_EQ(nullptr, again->parent);
    (void)first;
    jsonFreeDocument(doc);
}

TEST(JsonPools, BlockTooLargeEndsLikeAnyFailedAllocation)
{
    // INT32_MAX nodes round up past what a block can count: the out-of-memory exit, not an overflowed size.
    EXPECT_EXIT(jsonCreateDocument(INT32_MAX, 0, 0), ::testing::ExitedWithCode(1), "");
}

// The pool rules followed step by step: a node comes off the free stack of the first block in the list (the newest
// first) that has one, else from a new block at the front; a deleted node goes back onto its own block's stack; a
// string goes into the first chunk with room for it and its NUL, else into a new chunk at the front.
struct PoolModel
{
    struct Block
    {
        JsonNode *nodes;
        std::vector<JsonNode *> free; // the top is the back
    };
    struct Chunk
    {
        char *bytes;
        size_t used, capacity;
    };
    // blockNodes must be the count after the library's rounding, not the one asked for, because
    // take and give use it to decide which block an address belongs to.
    size_t blockNodes, chunkSize;
    std::vector<Block> blocks; // in list order
    std::vector<Chunk> chunks;

    // Nodes are pushed from last to first, so the lowest address ends on top. A block of 32 hands
    // out node 0 first and node 31 last.
    void fill(Block &b)
    {
        b.free.clear();
        for (size_t i = blockNodes; i-- > 0;)
            b.free.push_back(b.nodes + i);
    }
    // The node the pool must hand out; when the rules call for a new block it starts at the node handed out.
    JsonNode *take(JsonNode *actual)
    {
        for (Block &b : blocks)
            if (!b.free.empty())
            {
                JsonNode *n = b.free.back();
                b.free.pop_back();
                return n;
            }
        // Before the node is accepted as the start of a new block, it must lie outside every known
        // one; otherwise a pool that reused a node wrongly would be recorded as having grown.
        for (Block &b : blocks)
            EXPECT_FALSE(actual >= b.nodes && actual < b.nodes + blockNodes) << "a new block was due";
        blocks.insert(blocks.begin(), Block{actual, {}});
        fill(blocks.front());
        // The node just handed out is node 0 of the new block, which fill put on top, so it has to
        // come off again.
        blocks.front().free.pop_back();
        return actual;
    }
    void give(JsonNode *n)
    {
        // The owner is found by address and the order of the list does not change. A node given
        // back to an early block is therefore reused before free nodes of later blocks.
        for (Block &b : blocks)
            if (n >= b.nodes && n < b.nodes + blockNodes)
            {
                b.free.push_back(n);
                return;
            }
        ADD_FAILURE() << "a node of no block";
    }
    // Where a string of that length must go.
    char *string(char *actual, size_t length)
    {
        for (Chunk &c : chunks)
            if (c.capacity - c.used >= length + 1)
            {
                char *s = c.bytes + c.used;
                c.used += length + 1;
                return s;
            }
        for (Chunk &c : chunks)
            EXPECT_FALSE(actual >= c.bytes && actual < c.bytes + c.capacity) << "a new chunk was due";
        // The capacity is rounded up to a multiple of 8. A string of 70 bytes needs 71 with its
        // NUL, so max(64, 71) + 7 = 78 is masked down to 72, and the byte left over can still take
        // an empty string.
        size_t capacity = (std::max(chunkSize, length + 1) + 7) & ~(size_t)7;
        chunks.insert(chunks.begin(), Chunk{actual, length + 1, capacity});
        return actual;
    }
    void reset()
    {
        // The lists keep their order and their memory; a reset only makes every node and every
        // byte available again.
        for (Block &b : blocks)
            fill(b);
        for (Chunk &c : chunks)
            c.used = 0;
    }
};

TEST(JsonPools, BlockAndChunkChoiceFollowsTheListOrder)
{
    // Blocks of 20 nodes round up to 32; chunks of 64 bytes, with longer strings in chunks of their own.
    JsonDocument *doc = jsonCreateDocument(20, 64, 0);
    PoolModel model{32, 64, {}, {}};
    // The model learns a block's address only from a node handed out of it. This first node is
    // spent for that purpose, and resetting both sides lets them start level.
    model.take(jsonNewNull(doc)); // the document's first block
    jsonResetDocument(doc);
    model.reset();
    std::mt19937 rng(99);
    std::vector<JsonNode *> live; // detached roots
    auto randomText = [&](size_t length)
    {
        std::string t;
        for (size_t i = 0; i < length; i++)
            t += (char)('a' + rng() % 26);
        return t;
    };
    auto checkString = [&](JsonNode *n, const std::string &t)
    {
        // Each call moves the model's chunks forward, so it must run exactly once per string and
        // in the order in which the library stored them.
        EXPECT_EQ(model.string(n->value.string, t.size()), n->value.string) << "string of " << t.size() << " bytes";
        EXPECT_EQ(t, n->value.string);
    };
    // The loop stops at the first mismatch, because after it the model and the pool no longer
    // agree and each later step would only repeat the failure.
    for (int step = 0; step < 20000 && !testing::Test::HasFailure(); step++)
    {
        // Long stretches of growth and of shrinking, so that many blocks fill, empty and fill again.
        bool growing = (step / 3000) % 2 == 0;
        // While growing, 60 of 100 draws create a value; while shrinking only 30 do and the rest
        // delete. Steps 0 to 2999 grow, 3000 to 5999 shrink, and so on.
        unsigned op = rng() % 100;
        if (step == 9000 || step == 16000)
        {
            jsonResetDocument(doc);
            model.reset();
            // The reset took back every node, so the old roots must be forgotten or a later step
            // would delete them a second time.
            live.clear();
        }
        else if (op < (growing ? 60u : 30u))
        {
            JsonNode *n;
            switch (rng() % 4)
            {
            case 0:
                n = jsonNewNumber(doc, step);
                EXPECT_EQ(model.take(n), n);
                break;
            case 1:
            {
                // Lengths run from 0 to 99. From 64 on, the NUL no longer fits an ordinary chunk,
                // so both ways of choosing a chunk are used.
                std::string t = randomText(rng() % 100);
                n = jsonNewString(doc, t.c_str());
                EXPECT_EQ(model.take(n), n);
                checkString(n, t);
                break;
            }
            case 2:
            {
                n = jsonNewArray(doc);
                EXPECT_EQ(model.take(n), n);
                int count = 1 + (int)(rng() % 5);
                for (int i = 0; i < count; i++)
                {
                    JsonNode *e = jsonNewNumber(doc, i);
                    EXPECT_EQ(model.take(e), e);
                    jsonAppendElement(n, e);
                }
                break;
            }
            default:
            {
                // Decoded: the array first, then its elements in order; the strings have no escapes.
                std::vector<std::string> texts;
                std::string text = "[";
                int count = 1 + (int)(rng() % 6);
                for (int i = 0; i < count; i++)
                {
                    texts.push_back(i % 2 ? randomText(rng() % 80) : "");
                    // Odd positions are strings and even ones are numbers, for example [0,"ab",2].
                    // The texts entry of an even position is only a filler that keeps the indices
                    // aligned.
                    text += (i ? "," : "") + (i % 2 ? "\"" + texts.back() + "\"" : std::to_string(i));
                }
                n = jsonDecode(doc, (text + "]").c_str());
                ASSERT_NE(nullptr, n) << text;
                EXPECT_EQ(model.take(n), n);
                int i = 0;
                for (JsonNode *e = n->value.children.head; e; e = e->next, i++)
                {
                    // Nodes and strings come from separate pools, so checking the string before
                    // its node does not matter. Only the order within each pool does.
                    if (i % 2)
                        checkString(e, texts[(size_t)i]);
                    EXPECT_EQ(model.take(e), e);
                }
                break;
            }
            }
            live.push_back(n);
        }
        else if (!live.empty())
        {
            size_t at = rng() % live.size();
            JsonNode *n = live[at];
            live.erase(live.begin() + (long)at);
            // The children go back first, in order, then the node itself.
            if (n->tag == JSON_ARRAY)
                for (JsonNode *e = n->value.children.head; e; e = e->next)
                    model.give(e);
            model.give(n);
            // Only nodes return to the pool here. The bytes of a deleted string stay used until
            // the next reset, which is why the model leaves its chunks alone.
            jsonDeleteNode(doc, n);
        }
    }
    // These bounds guard the test itself: with few blocks or chunks the order of the lists would
    // hardly have been exercised.
    EXPECT_GT(model.blocks.size(), 40u) << "the run should have needed many blocks";
    EXPECT_GT(model.chunks.size(), 40u) << "and many chunks";
    jsonFreeDocument(doc);
}

// Python's json module writes documents and damaged texts; we decode each, write it back in both forms, and
// Python compares meanings and the indented layout.
TEST(JsonCrossCheck, AgainstPythonJson)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "needs /usr/bin/python3 (tools/install-deps)";
    char templ[] = "/tmp/thornvel-json-XXXXXX";
    // mkdtemp fills in the X characters inside templ, so the template has to be a writable array
    // and not a literal.
    std::string dir = mkdtemp(templ);
    std::string script = std::string(THORNVEL_SOURCE_DIR) + "/tests/strux/json_crosscheck.py";
    ASSERT_EQ(0, system(("/usr/bin/python3 " + script + " gen " + dir).c_str()));
    DIR *listing = opendir(dir.c_str());
    ASSERT_NE(nullptr, listing);
    std::vector<std::string> names;
    while (dirent *e = readdir(listing))
    {
        std::string n = e->d_name;
        // The length is tested first, because for a name shorter than five characters, such as
        // ".", the subtraction would wrap around.
        if (n.size() > 5 && n.substr(n.size() - 5) == ".json")
            names.push_back(n);
    }
    closedir(listing);
    ASSERT_GT(names.size(), 300u);
    Doc d;
    for (const std::string &n : names)
    {
        std::ifstream in(dir + "/" + n, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        JsonNode *root = jsonDecode(d.doc, text.c_str());
        // Damaged texts are expected here, so a refusal is no failure by itself; the decoder and
        // the validator only have to agree. A refused text gets no output files.
        EXPECT_EQ(root != nullptr, jsonValidate(d.doc, text.c_str()) == 1) << n;
        if (!root)
            continue;
        char message[256];
        EXPECT_EQ(1, jsonCheck(root, message)) << n << ": " << message;
        std::string base = dir + "/" + n.substr(0, n.size() - 5);
        // Each temporary stream closes at the end of its statement, so both files are complete on
        // disk before the script reads them.
        std::ofstream(base + ".compact", std::ios::binary) << d.compact(root);
        std::ofstream(base + ".indent", std::ios::binary) << d.indented(root, "  ");
        jsonDeleteNode(d.doc, root);
    }
    EXPECT_EQ(0, system(("/usr/bin/python3 " + script + " check " + dir).c_str()));
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

} // namespace
