// JSON documents: node pools and string chunks, the parser, the writers, lookups and the consistency check.
#include "json.h"

#include "util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <strings.h>

// A run of nodes that is allocated once and does not move or shrink until the document is freed,
// so node pointers stay valid however many blocks follow. freeCount equals stacked plus capacity
// minus fresh: with 512 nodes, three taken and one given back, that is 1 + 512 - 3 = 510.
struct JsonNodeBlock
{
    int32_t freeCount;
    int32_t capacity;
    // The free nodes as a stack whose bottom part, nodes[fresh] at the top down to the last node, is not written
    // out: the stack proper holds only the nodes given back above it.
    JsonNode **freeStack;
    // Cannot pass fresh, since a node must have been handed out before it can be given back, so
    // freeStack needs no more than capacity entries.
    int32_t stacked; // entries written in freeStack
    int32_t fresh;   // nodes[fresh..] have not been handed out since the block was last made free
    JsonNode *nodes;
    JsonNodeBlock *next, *prev;
    int32_t order; // creation order: the list runs from the highest to 0
};

// An append-only run of NUL-terminated strings. Deleting a node does not lower used; the bytes
// come back when jsonResetDocument sets it to 0. Since the bytes do not move, keys and string
// values can point straight into them.
struct JsonStringChunk
{
    int32_t used;
    int32_t capacity;
    JsonStringChunk *next, *prev;
    char *bytes;
    int32_t order; // creation order: the list runs from the highest to 0
};

// ---- pool indexes -----------------------------------------------------------

namespace
{

// Values by creation order in a max tree: the last entry whose value reaches a need, in logarithmic time.
struct LastReaching
{
    // Entries not set yet hold 0, and lastFind asks for at least 1, so they cannot be found.
    int32_t *max = nullptr; // max[leaves + i] is entry i; max[k] the larger of max[2k] and max[2k + 1]
    int32_t leaves = 0;     // a power of two, 0 before the first entry
};

// Stores a value and repairs the maxima on the path from its leaf to the root. With 16 leaves,
// setting entry 20 first doubles the tree to 32, then writes max[52] and updates 26, 13, 6, 3 and
// 1.
void lastSet(LastReaching &t, int32_t i, int32_t value)
{
    if (i >= t.leaves)
    {
        int32_t leaves = t.leaves ? t.leaves : 16;
        while (i >= leaves)
            leaves *= 2;
        // The new leaves past the copied ones count on being zero. The inner nodes are rebuilt
        // below, because doubling the leaf count moves every leaf to a new position.
        int32_t *max = (int32_t *)memoryCalloc((size_t)leaves * 2, sizeof(int32_t));
        if (t.leaves)
            memcpy(max + leaves, t.max + t.leaves, sizeof(int32_t) * (size_t)t.leaves);
        free(t.max);
        t.max = max;
        t.leaves = leaves;
        for (int32_t k = leaves - 1; k > 0; k--)
            max[k] = max[2 * k] > max[2 * k + 1] ? max[2 * k] : max[2 * k + 1];
    }
    int32_t k = t.leaves + i;
    t.max[k] = value;
    for (k /= 2; k > 0; k /= 2)
    {
        int32_t m = t.max[2 * k] > t.max[2 * k + 1] ? t.max[2 * k] : t.max[2 * k + 1];
        // An unchanged maximum here means the ancestors are right already, so the climb can end
        // early.
        if (t.max[k] == m)
            break;
        t.max[k] = m;
    }
}

// The highest entry with a value of at least need (need > 0), or -1.
int32_t lastFind(const LastReaching &t, int64_t need)
{
    // max[1] is the maximum of the whole tree, so a need it does not reach is answered without a
    // descent.
    if (!t.leaves || t.max[1] < need)
        return -1;
    int32_t k = 1;
    // Goes right whenever the right half reaches the need, which makes the highest index win. If
    // it does not, the left half must, because the parent's maximum did. With entries 50, 5, 12, 4
    // and a need of 10 among 16 leaves, k runs 1, 2, 4, 9, 18 and the answer is 18 - 16 = 2.
    while (k < t.leaves)
        k = t.max[2 * k + 1] >= need ? 2 * k + 1 : 2 * k;
    return k - t.leaves;
}

// One slot of the address table: the block that overlaps the span of addresses numbered key.
struct AddressSlot
{
    uintptr_t key;
    JsonNodeBlock *block; // null: an empty slot
};

} // namespace

// Lives with its document: what finds the first block with a free node, the block a node belongs to and the first
// chunk with room, without walking the lists.
struct JsonPoolIndex
{
    JsonNodeBlock **blockAt = nullptr; // by creation order
    int32_t blockCount = 0;
    LastReaching blockFree;            // 1 for a block with a free node
    JsonNodeBlock *takeFrom = nullptr; // the first block with a free node; null when it must be looked up
    // The block found by the latest address lookup, tried first because neighbouring nodes tend to
    // be given back together. It may stay set across a reset, since blocks live as long as the
    // document.
    JsonNodeBlock *lastGiven = nullptr;
    // Addresses are cut into spans of 2^spanShift bytes, no longer than a block, so a span meets at most two.
    AddressSlot *slots = nullptr;
    uint32_t slotBits = 0;
    uint32_t slotsUsed = 0;
    uint32_t spanShift = 0;
    JsonStringChunk **chunkAt = nullptr; // by creation order
    int32_t chunkCount = 0;
    LastReaching chunkRoom; // bytes left in each chunk; the list's first chunk may be behind (headStale)
    bool headStale = false;
};

// Takes the top bits of the product, so the result is below 2^bits. bits must not be 0, as a
// 64-bit shift by 64 is undefined; addressAdd starts the table at 8.
static uint32_t slotOf(uintptr_t key, uint32_t bits)
{
    return (uint32_t)(((uint64_t)key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// Linear probing that wraps at the end of the table. The same key may be entered twice, once for
// each block that touches the span. The loop ends because addressAdd makes sure there are empty
// slots before it enters a block.
static void slotPut(JsonPoolIndex *ix, uintptr_t key, JsonNodeBlock *block)
{
    uint32_t mask = (1u << ix->slotBits) - 1;
    uint32_t i = slotOf(key, ix->slotBits);
    while (ix->slots[i].block)
        i = (i + 1) & mask;
    ix->slots[i] = {key, block};
    ix->slotsUsed++;
}

static void addressSpans(JsonPoolIndex *ix, JsonNodeBlock *block)
{
    uintptr_t first = (uintptr_t)block->nodes >> ix->spanShift;
    // Uses the last byte of the block, not the one past it, so a block ending exactly on a span
    // boundary does not claim the following span.
    uintptr_t last = ((uintptr_t)(block->nodes + block->capacity) - 1) >> ix->spanShift;
    for (uintptr_t key = first; key <= last; key++)
        slotPut(ix, key, block);
}

// Enters a block that blockAt already holds; a block meets at most three spans.
static void addressAdd(JsonPoolIndex *ix, JsonNodeBlock *block)
{
    // Tests for room for three more slots before entering anything. With 256 slots the table grows
    // once 126 are in use, since (126 + 3) * 2 is 258.
    if (!ix->slots || (ix->slotsUsed + 3) * 2 > (1u << ix->slotBits))
    {
        // Grown to keep at most half the slots in use, then every block entered again.
        uint32_t bits = ix->slotBits ? ix->slotBits + 1 : 8;
        // Sizes the table for three slots a block, the worst case, rather than for the slots
        // really used.
        while ((uint64_t)ix->blockCount * 3 * 2 > (1ull << bits))
            bits++;
        free(ix->slots);
        ix->slots = (AddressSlot *)memoryCalloc((size_t)1 << bits, sizeof(AddressSlot));
        ix->slotBits = bits;
        ix->slotsUsed = 0;
        // The new block is entered by this loop too, because blockCreate has put it in blockAt
        // already. Entering it again afterwards would duplicate its slots.
        for (int32_t i = 0; i < ix->blockCount; i++)
            addressSpans(ix, ix->blockAt[i]);
        return;
    }
    addressSpans(ix, block);
}

// Returns the block whose node range holds the address, or null. The search may stop at the first
// empty slot because entries are not removed one by one, so no gap can open in a probe run.
static JsonNodeBlock *addressFind(const JsonPoolIndex *ix, const JsonNode *node)
{
    uintptr_t key = (uintptr_t)node >> ix->spanShift;
    uint32_t mask = (1u << ix->slotBits) - 1;
    for (uint32_t i = slotOf(key, ix->slotBits); ix->slots[i].block; i = (i + 1) & mask)
    {
        JsonNodeBlock *block = ix->slots[i].block;
        // The key alone does not decide: two blocks can share a span, and an address in that span
        // may also lie outside both.
        if (ix->slots[i].key == key && node >= block->nodes && node < block->nodes + block->capacity)
            return block;
    }
    return nullptr;
}

// Releases the index's own arrays. The blocks and chunks they point to are not touched;
// jsonFreeDocument frees those through the lists.
static void indexFree(JsonPoolIndex *ix)
{
    free(ix->blockAt);
    free(ix->blockFree.max);
    free(ix->slots);
    free(ix->chunkAt);
    free(ix->chunkRoom.max);
    free(ix);
}

// ---- pools ----------------------------------------------------------------

static void blockMakeFree(JsonNodeBlock *block)
{
    // Popping hands out the nodes in address order.
    block->freeCount = block->capacity;
    block->stacked = 0;
    block->fresh = 0;
}

// Adds a block at the front of the list and enters it in the index. The steps build on each other:
// the order number comes first, then blockAt, then the span size, and addressAdd last because it
// reads all three.
static JsonNodeBlock *blockCreate(JsonDocument *doc)
{
    JsonPoolIndex *ix = doc->index;
    if (ix->blockCount == INT32_MAX)
        memoryAllocFailed();
    // One allocation holds the block, its free stack and its nodes; a node is zero-filled when it is taken.
    int64_t rounded = ((int64_t)doc->nodeBlockSize + 15) & ~(int64_t)15;
    // The node count is rounded up to a multiple of 16, so a request for 100 gives 112. That also
    // makes the free stack's size a multiple of 16 bytes, which keeps the nodes behind it aligned.
    if (rounded > INT32_MAX)
        memoryAllocFailed();
    int32_t capacity = (int32_t)rounded;
    size_t headBytes = (sizeof(JsonNodeBlock) + 15) & ~(size_t)15;
    size_t stackBytes = sizeof(JsonNode *) * (size_t)capacity;
    char *bytes = (char *)memoryAlloc(headBytes + stackBytes + sizeof(JsonNode) * (size_t)capacity);
    JsonNodeBlock *block = (JsonNodeBlock *)bytes;
    memset(block, 0, sizeof *block);
    block->capacity = capacity;
    block->freeStack = (JsonNode **)(bytes + headBytes);
    block->nodes = (JsonNode *)(bytes + headBytes + stackBytes);
    blockMakeFree(block);
    block->next = doc->blocks;
    if (doc->blocks)
        doc->blocks->prev = block;
    doc->blocks = block;

    block->order = ix->blockCount++;
    // Grows the array when the count reaches a power of two, to twice that count: 1 gives room for
    // 2, 2 for 4, 4 for 8. The index order = count - 1 therefore fits at every count in between.
    if ((ix->blockCount & (ix->blockCount - 1)) == 0)
        ix->blockAt = (JsonNodeBlock **)memoryRealloc(ix->blockAt, sizeof(JsonNodeBlock *) * 2 * ix->blockCount);
    ix->blockAt[block->order] = block;
    lastSet(ix->blockFree, block->order, 1);
    // Set once, from the first block, to the largest power of two that is not above the block's
    // bytes: 24576 bytes give a shift of 14, a span of 16384. It must not change later, because
    // the keys already in the table were made with it.
    if (!ix->spanShift)
    {
        size_t bytes = sizeof(JsonNode) * (size_t)block->capacity;
        while (((size_t)2 << ix->spanShift) <= bytes)
            ix->spanShift++;
    }
    addressAdd(ix, block);
    return block;
}

// A zeroed node from the first block in the list with a free one; a new block at the front when none has.
static JsonNode *nodeTake(JsonDocument *doc, int32_t tag)
{
    JsonPoolIndex *ix = doc->index;
    JsonNodeBlock *block = ix->takeFrom;
    // takeFrom, when set, is the free block with the highest order. It is looked up again only
    // after that block ran out, so most takes skip the tree.
    if (!block)
    {
        int32_t i = lastFind(ix->blockFree, 1);
        block = i >= 0 ? ix->blockAt[i] : blockCreate(doc);
        ix->takeFrom = block;
    }
    // Returned nodes are reused before fresh ones, the latest first. An empty stack with a
    // non-zero freeCount means fresh is still below capacity, so the second branch stays inside
    // the block.
    JsonNode *node = block->stacked ? block->freeStack[--block->stacked] : &block->nodes[block->fresh++];
    block->freeCount--;
    if (!block->freeCount)
    {
        lastSet(ix->blockFree, block->order, 0);
        ix->takeFrom = nullptr;
    }
    // Callers rely on the zeroes: links, key and children start out null, and attach does not set
    // next itself. A reused node would otherwise bring its old links along.
    memset(node, 0, sizeof *node);
    node->tag = tag;
    return node;
}

// Back onto the free stack of the block it came from; a node of no block of this document is left alone.
static void nodeGive(JsonDocument *doc, JsonNode *node)
{
    JsonPoolIndex *ix = doc->index;
    JsonNodeBlock *block = ix->lastGiven;
    if (!block || node < block->nodes || node >= block->nodes + block->capacity)
    {
        // Works from the address alone, as a node holds no reference to its block.
        block = addressFind(ix, node);
        if (!block)
            return;
        ix->lastGiven = block;
    }
    block->freeStack[block->stacked++] = node;
    block->freeCount++;
    // Only the step from full to not full changes what the tree says, so the other returns leave
    // it alone.
    if (block->freeCount == 1)
    {
        lastSet(ix->blockFree, block->order, 1);
        // A block of higher order stands earlier in the list and must be preferred. When takeFrom
        // is null nothing is needed here, because the next nodeTake searches the tree.
        if (ix->takeFrom && block->order > ix->takeFrom->order)
            ix->takeFrom = block;
    }
}

static int32_t chunkRoomLeft(const JsonStringChunk *chunk)
{
    return chunk->capacity - chunk->used;
}

// Room for length + 1 bytes in the first chunk that has it; the bytes are not yet counted as used.
static char *chunkReserve(JsonDocument *doc, size_t length)
{
    JsonPoolIndex *ix = doc->index;
    JsonStringChunk *chunk = doc->chunks;
    if (!chunk || (size_t)chunkRoomLeft(chunk) < length + 1)
    {
        // The head's entry must be made current before the search, or a head without enough room
        // could be picked. It also has to happen before a new chunk takes the head's place, since
        // the flag refers to whichever chunk is first.
        if (ix->headStale)
        {
            lastSet(ix->chunkRoom, doc->chunks->order, chunkRoomLeft(doc->chunks));
            ix->headStale = false;
        }
        int32_t i = length + 1 > (size_t)INT32_MAX ? -1 : lastFind(ix->chunkRoom, (int64_t)length + 1);
        chunk = i >= 0 ? ix->chunkAt[i] : nullptr;
    }
    if (!chunk)
    {
        size_t size = (size_t)doc->stringChunkSize;
        // A string longer than the normal chunk size gets a chunk of its own size: 10000 bytes
        // with 4096-byte chunks need 10001, rounded up to 10008.
        if (length + 1 > size)
            size = length + 1;
        size = (size + 7) & ~(size_t)7;
        if (size > (size_t)INT32_MAX || ix->chunkCount == INT32_MAX)
            memoryAllocFailed();
        // The chunk and its bytes in one allocation.
        size_t headBytes = (sizeof(JsonStringChunk) + 15) & ~(size_t)15;
        char *bytes = (char *)memoryAlloc(headBytes + size);
        chunk = (JsonStringChunk *)bytes;
        memset(chunk, 0, sizeof *chunk);
        chunk->capacity = (int32_t)size;
        chunk->bytes = bytes + headBytes;
        chunk->next = doc->chunks;
        if (doc->chunks)
            doc->chunks->prev = chunk;
        // The new chunk becomes the head, so it is the first one tried for the next string.
        doc->chunks = chunk;
        chunk->order = ix->chunkCount++;
        if ((ix->chunkCount & (ix->chunkCount - 1)) == 0)
            ix->chunkAt =
                (JsonStringChunk **)memoryRealloc(ix->chunkAt, sizeof(JsonStringChunk *) * 2 * ix->chunkCount);
        ix->chunkAt[chunk->order] = chunk;
        lastSet(ix->chunkRoom, chunk->order, chunk->capacity);
    }
    doc->currentChunk = chunk;
    doc->writePosition = chunk->bytes + chunk->used;
    return doc->writePosition;
}

// Counts the string just written at the write position (length bytes and its NUL) as used.
static char *chunkCommit(JsonDocument *doc, size_t length)
{
    JsonPoolIndex *ix = doc->index;
    JsonStringChunk *chunk = doc->currentChunk;
    char *s = doc->writePosition;
    s[length] = 0;
    chunk->used += (int32_t)(length + 1);
    doc->writePosition = nullptr;
    // The list's first chunk takes most strings: its entry is brought up to date only before a search.
    if (chunk == doc->chunks)
        ix->headStale = true;
    else
        lastSet(ix->chunkRoom, chunk->order, chunkRoomLeft(chunk));
    return s;
}

static char *stringCopy(JsonDocument *doc, const char *text)
{
    size_t length = strlen(text);
    char *s = chunkReserve(doc, length);
    memcpy(s, text, length);
    return chunkCommit(doc, length);
}

// A size of zero or less selects the default. The first block is created right away, so the
// address table exists before any lookup and addressFind needs no null test.
JsonDocument *jsonCreateDocument(int32_t nodesPerBlock, int32_t stringChunkSize, int32_t outputSize)
{
    JsonDocument *doc = (JsonDocument *)memoryCalloc(1, sizeof(JsonDocument));
    doc->nodeBlockSize = nodesPerBlock > 0 ? nodesPerBlock : 512;
    doc->stringChunkSize = stringChunkSize > 0 ? stringChunkSize : 4096;
    doc->outputSize = outputSize > 0 ? outputSize : 256;
    // Placement new runs the member initialisers on the allocated bytes. The index holds plain
    // pointers and numbers, so indexFree can release it with free and no destructor call.
    doc->index = new (memoryCalloc(1, sizeof(JsonPoolIndex))) JsonPoolIndex;
    blockCreate(doc);
    return doc;
}

// Makes all nodes and string bytes available again without releasing memory. Every node and string
// pointer obtained from the document before must be dropped, as the next takes overwrite them.
void jsonResetDocument(JsonDocument *doc)
{
    JsonPoolIndex *ix = doc->index;
    for (JsonNodeBlock *block = doc->blocks; block; block = block->next)
    {
        blockMakeFree(block);
        lastSet(ix->blockFree, block->order, 1);
    }
    // With all blocks free, the first in the list is the one of highest order, which is what
    // takeFrom has to name.
    ix->takeFrom = doc->blocks;
    for (JsonStringChunk *chunk = doc->chunks; chunk; chunk = chunk->next)
    {
        chunk->used = 0;
        lastSet(ix->chunkRoom, chunk->order, chunk->capacity);
    }
    ix->headStale = false;
    doc->currentChunk = nullptr;
    doc->writePosition = nullptr;
}

// Accepts null. One free per block or chunk is enough, because the free stack, the nodes and the
// string bytes share their header's allocation. next is read before the header that holds it goes
// away.
void jsonFreeDocument(JsonDocument *doc)
{
    if (!doc)
        return;
    for (JsonNodeBlock *block = doc->blocks, *next; block; block = next)
    {
        next = block->next;
        free(block);
    }
    for (JsonStringChunk *chunk = doc->chunks, *next; chunk; chunk = next)
    {
        next = chunk->next;
        free(chunk);
    }
    indexFree(doc->index);
    free(doc);
}

// ---- UTF-8 ------------------------------------------------------------------

// Length of the valid UTF-8 sequence at s (at most the bytes before end), 0 when none starts there.
static int utf8SequenceLength(const uint8_t *s, const uint8_t *end)
{
    uint8_t c = s[0];
    if (c < 0x80)
        return 1;
    int length;
    uint32_t cp;
    // The lead bytes C0 and C1 are left out because they could only encode values below 0x80 in
    // two bytes, and F5 upward because they would pass 0x10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        length = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4, cp = c & 0x07;
    else
        return 0;
    if (end - s < length)
        return 0;
    for (int i = 1; i < length; i++)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    // Refuses values written longer than needed, such as E0 80 80, and the surrogate range, such
    // as ED A0 80, which encodes 0xD800.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

static int utf8Valid(const char *text)
{
    const uint8_t *s = (const uint8_t *)text, *end = s + strlen(text);
    while (s < end)
    {
        int n = utf8SequenceLength(s, end);
        if (!n)
            return 0;
        s += n;
    }
    return 1;
}

// Writes one to four bytes without a NUL, so out must have room for four. It does not check the
// code point; parseString sorts out surrogates first. 0x20AC becomes E2 82 AC.
static int utf8Encode(uint32_t cp, char *out)
{
    if (cp < 0x80)
    {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = (char)(0xC0 | cp >> 6);
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = (char)(0xE0 | cp >> 12);
        out[1] = (char)(0x80 | (cp >> 6 & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | cp >> 18);
    out[1] = (char)(0x80 | (cp >> 12 & 0x3F));
    out[2] = (char)(0x80 | (cp >> 6 & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

// ---- parser -----------------------------------------------------------------

static void deleteTree(JsonDocument *doc, JsonNode *node);

namespace
{

// The parse position and nesting level shared by the parse functions. They return 1 on success and
// 0 on failure, and the text must be NUL-terminated, since that is what stops every scan.
struct Parser
{
    JsonDocument *doc; // null: validate only
    const char *p;
    int32_t depth;
};

void skipSpace(Parser &ps)
{
    while (*ps.p == ' ' || *ps.p == '\t' || *ps.p == '\n' || *ps.p == '\r')
        ps.p++;
}

// Reads exactly four hex digits in either case and writes *out only when all four are valid.
int hex4(const char *s, uint32_t *out)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
    {
        char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= (uint32_t)(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= (uint32_t)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= (uint32_t)(c - 'A' + 10);
        else
            return 0;
    }
    *out = v;
    return 1;
}

// Parses a quoted string at ps.p; with a document the decoded text goes into the pool (*out).
int parseString(Parser &ps, char **out)
{
    if (*ps.p != '"')
        return 0;
    const char *start = ++ps.p;
    // First pass: find the closing quote; the decoded text is never longer than the raw one.
    const char *q = start;
    while (*q && *q != '"')
    {
        // Steps over the escaped byte so that \" does not end the string. The test of q[1] keeps a
        // backslash before the final NUL from moving the scan past the end.
        if (*q == '\\' && q[1])
            q++;
        q++;
    }
    if (*q != '"')
        return 0;
    size_t rawLength = (size_t)(q - start);
    char *dst = ps.doc ? chunkReserve(ps.doc, rawLength) : nullptr;
    size_t n = 0;
    const uint8_t *s = (const uint8_t *)start, *end = (const uint8_t *)q;
    while (s < end)
    {
        uint8_t c = *s;
        if (c < 0x20)
            return 0;
        if (c == '\\')
        {
            // Needs no bounds test: the first pass skipped escapes in pairs, so a backslash before
            // end has its partner before end as well.
            char e = (char)s[1];
            char one = 0;
            switch (e)
            {
            case '"':
                one = '"';
                break;
            case '\\':
                one = '\\';
                break;
            case '/':
                one = '/';
                break;
            case 'b':
                one = '\b';
                break;
            case 'f':
                one = '\f';
                break;
            case 'n':
                one = '\n';
                break;
            case 'r':
                one = '\r';
                break;
            case 't':
                one = '\t';
                break;
            case 'u':
                break;
            default:
                return 0;
            }
            if (one)
            {
                if (dst)
                    dst[n] = one;
                n++;
                s += 2;
                continue;
            }
            uint32_t cp;
            if (end - s < 6 || !hex4((const char *)s + 2, &cp))
                return 0;
            s += 6;
            // A low surrogate is valid only as the second half of a pair, which the next test
            // consumes.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return 0;
            if (cp >= 0xD800 && cp <= 0xDBFF)
            {
                uint32_t low;
                if (end - s < 6 || s[0] != '\\' || s[1] != 'u' || !hex4((const char *)s + 2, &low) || low < 0xDC00 ||
                    low > 0xDFFF)
                    return 0;
                s += 6;
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            // A zero character would cut the stored string short, as strings here end at their
            // NUL.
            if (cp == 0)
                return 0;
            char buf[4];
            int k = utf8Encode(cp, buf);
            if (dst)
                memcpy(dst + n, buf, (size_t)k);
            n += (size_t)k;
            continue;
        }
        int k = utf8SequenceLength(s, end);
        if (!k)
            return 0;
        if (dst)
            memcpy(dst + n, s, (size_t)k);
        n += (size_t)k;
        s += k;
    }
    ps.p = q + 1;
    if (ps.doc)
        *out = chunkCommit(ps.doc, n);
    return 1;
}

// Walks the JSON number grammar first and converts afterwards, so forms such as +1, .5 or 1. are
// refused although strtod would take them. After a leading 0 the integer part ends: 012 leaves 12
// unread, which the caller then rejects. ps.p moves only on success.
int parseNumber(Parser &ps, double *out)
{
    const char *s = ps.p;
    if (*s == '-')
        s++;
    if (*s == '0')
        s++;
    else if (*s >= '1' && *s <= '9')
        while (*s >= '0' && *s <= '9')
            s++;
    else
        return 0;
    if (*s == '.')
    {
        s++;
        if (!(*s >= '0' && *s <= '9'))
            return 0;
        while (*s >= '0' && *s <= '9')
            s++;
    }
    if (*s == 'e' || *s == 'E')
    {
        s++;
        if (*s == '+' || *s == '-')
            s++;
        if (!(*s >= '0' && *s <= '9'))
            return 0;
        while (*s >= '0' && *s <= '9')
            s++;
    }
    // The grammar ended the number at a byte strtod stops at too.
    *out = strtod(ps.p, nullptr);
    ps.p = s;
    return 1;
}

// Does not look at what follows the word; in nullx the x is left for the caller, which expects a
// comma, a closing bracket or the end. strncmp stops at the text's NUL, so a short text is not
// overrun.
int literal(Parser &ps, const char *word)
{
    size_t n = strlen(word);
    if (strncmp(ps.p, word, n) != 0)
        return 0;
    ps.p += n;
    return 1;
}

// Links child at the end in constant time through the tail pointer. child->next is not written
// here and must be null already.
void attach(JsonNode *parent, JsonNode *child)
{
    child->parent = parent;
    child->prev = parent->value.children.tail;
    if (child->prev)
        child->prev->next = child;
    else
        parent->value.children.head = child;
    parent->value.children.tail = child;
}

// One value at ps.p (whitespace skipped by the caller); *out null when validating.
int parseValue(Parser &ps, JsonNode **out);

// Parses from the opening bracket through the closing one and links the children to node in text
// order. node is null when validating. Members with equal keys are all kept.
int parseContainer(Parser &ps, JsonNode *node, bool object)
{
    char close = object ? '}' : ']';
    ps.p++;
    skipSpace(ps);
    if (*ps.p == close)
    {
        ps.p++;
        return 1;
    }
    for (;;)
    {
        char *key = nullptr;
        if (object)
        {
            // The key is committed to the pool before the value is parsed, because a string value
            // needs the document's single write position.
            if (!parseString(ps, &key))
                return 0;
            skipSpace(ps);
            if (*ps.p != ':')
                return 0;
            ps.p++;
            skipSpace(ps);
        }
        JsonNode *child = nullptr;
        if (!parseValue(ps, ps.doc ? &child : nullptr))
        {
            // A failed child is not linked yet: give it back here, the caller gives back the rest.
            if (child)
                deleteTree(ps.doc, child);
            return 0;
        }
        if (child)
        {
            child->key = key;
            attach(node, child);
        }
        skipSpace(ps);
        if (*ps.p == ',')
        {
            ps.p++;
            skipSpace(ps);
            // Goes back to expecting an entry, not a bracket, so a trailing comma as in [1,] fails
            // in parseValue.
            continue;
        }
        if (*ps.p == close)
        {
            ps.p++;
            return 1;
        }
        return 0;
    }
}

// Dispatches on the first byte; anything that starts no other kind is tried as a number, which
// also turns away the end of the text. A node is taken after its scalar has parsed, so a failed
// scalar leaves *out as it was.
int parseValue(Parser &ps, JsonNode **out)
{
    JsonDocument *doc = ps.doc;
    switch (*ps.p)
    {
    case 'n':
        if (!literal(ps, "null"))
            return 0;
        if (doc)
            *out = nodeTake(doc, JSON_NULL);
        return 1;
    case 't':
    case 'f':
    {
        int value = *ps.p == 't';
        if (!literal(ps, value ? "true" : "false"))
            return 0;
        if (doc)
        {
            *out = nodeTake(doc, JSON_BOOL);
            (*out)->value.boolean = (uint8_t)value;
        }
        return 1;
    }
    case '"':
    {
        char *text = nullptr;
        if (!parseString(ps, &text))
            return 0;
        if (doc)
        {
            *out = nodeTake(doc, JSON_STRING);
            (*out)->value.string = text;
        }
        return 1;
    }
    case '[':
    case '{':
    {
        // Limits the recursion of parseValue and parseContainer, and with it the depth of the
        // trees that later recursive walks get from the parser.
        if (ps.depth >= JSON_MAX_DEPTH)
            return 0;
        bool object = *ps.p == '{';
        JsonNode *node = nullptr;
        // *out is set before the contents are parsed. If they fail, the caller still receives the
        // partly filled container and can give its nodes back.
        if (doc)
            node = *out = nodeTake(doc, object ? JSON_OBJECT : JSON_ARRAY);
        ps.depth++;
        int ok = parseContainer(ps, node, object);
        ps.depth--;
        return ok;
    }
    default:
    {
        double v;
        if (!parseNumber(ps, &v))
            return 0;
        if (doc)
        {
            *out = nodeTake(doc, JSON_NUMBER);
            (*out)->value.number = v;
        }
        return 1;
    }
    }
}

} // namespace

// Returns the root node, or null for null arguments, bad syntax or anything but whitespace after
// the value. The nodes of a failed parse go back to their blocks, while strings already committed
// stay counted until a reset.
JsonNode *jsonDecode(JsonDocument *doc, const char *text)
{
    if (!doc || !text)
        return nullptr;
    Parser ps = {doc, text, 0};
    JsonNode *root = nullptr;
    skipSpace(ps);
    int ok = parseValue(ps, &root);
    if (ok)
    {
        skipSpace(ps);
        ok = *ps.p == 0;
    }
    if (!ok)
    {
        if (root)
            jsonDeleteNode(doc, root);
        return nullptr;
    }
    return root;
}

// Runs the same parser without a document, so it accepts exactly the syntax jsonDecode accepts but
// takes no nodes and no string room.
int jsonValidate(JsonDocument *, const char *text)
{
    if (!text)
        return 0;
    Parser ps = {nullptr, text, 0};
    skipSpace(ps);
    if (!parseValue(ps, nullptr))
        return 0;
    skipSpace(ps);
    return *ps.p == 0;
}

// ---- writers ----------------------------------------------------------------

namespace
{

// A growing, NUL-terminated text buffer. length leaves out the NUL and stays below capacity, and
// capacity must start above 0 or the doubling in outReserve would not end.
struct Output
{
    char *text;
    size_t length;
    size_t capacity;
};

void outReserve(Output &o, size_t more)
{
    // The extra 1 is for the NUL. With capacity 256 and length 250, ten more bytes need 261, so
    // the buffer grows to 512.
    if (o.length + more + 1 <= o.capacity)
        return;
    while (o.length + more + 1 > o.capacity)
        o.capacity *= 2;
    o.text = (char *)memoryRealloc(o.text, o.capacity);
}

void outBytes(Output &o, const char *s, size_t n)
{
    outReserve(o, n);
    memcpy(o.text + o.length, s, n);
    o.length += n;
    o.text[o.length] = 0;
}

void outText(Output &o, const char *s)
{
    outBytes(o, s, strlen(s));
}

void outString(Output &o, const char *text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const uint8_t *s = (const uint8_t *)text, *end = s + strlen(text);
    outBytes(o, "\"", 1);
    while (s < end)
    {
        uint8_t c = *s;
        const char *esc = nullptr;
        switch (c)
        {
        case '"':
            esc = "\\\"";
            break;
        case '\\':
            esc = "\\\\";
            break;
        case '\b':
            esc = "\\b";
            break;
        case '\f':
            esc = "\\f";
            break;
        case '\n':
            esc = "\\n";
            break;
        case '\r':
            esc = "\\r";
            break;
        case '\t':
            esc = "\\t";
            break;
        default:
            break;
        }
        if (esc)
        {
            outText(o, esc);
            s++;
            continue;
        }
        if (c < 0x20)
        {
            char u[7] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 15], 0};
            outText(o, u);
            s++;
            continue;
        }
        int n = utf8SequenceLength(s, end);
        if (n)
        {
            outBytes(o, (const char *)s, (size_t)n);
            s += n;
        }
        else
        {
            // A byte that starts no valid sequence is replaced by U+FFFD and skipped alone. The
            // output is thus valid UTF-8 whatever the input, and reading resumes at the very next
            // byte.
            outBytes(o, "\xEF\xBF\xBD", 3);
            s++;
        }
    }
    outBytes(o, "\"", 1);
}

// Prints up to 16 significant digits and passes the result through the parser's own number
// grammar. Infinity and NaN print as words that fail it, so they come out as null.
void outNumber(Output &o, double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.16g", v);
    Parser ps = {nullptr, buf, 0};
    double ignored;
    if (!parseNumber(ps, &ignored) || *ps.p)
        outText(o, "null");
    else
        outText(o, buf);
}

void outIndent(Output &o, const char *indent, int32_t depth)
{
    for (int32_t i = 0; i < depth; i++)
        outText(o, indent);
}

// Writes node and its children recursively; a null indent gives the compact form. With two spaces,
// {"a":[1]} puts the key at one indent, the 1 at two and the ] back at one. The caller has already
// written the indent of the node's own line.
void outNode(Output &o, const JsonNode *node, const char *indent, int32_t depth)
{
    switch (node->tag)
    {
    case JSON_NULL:
        outText(o, "null");
        return;
    case JSON_BOOL:
        outText(o, node->value.boolean ? "true" : "false");
        return;
    case JSON_STRING:
        outString(o, node->value.string ? node->value.string : "");
        return;
    case JSON_NUMBER:
        outNumber(o, node->value.number);
        return;
    case JSON_ARRAY:
    case JSON_OBJECT:
        break;
    default:
        outText(o, "null");
        return;
    }
    bool object = node->tag == JSON_OBJECT;
    const JsonNode *child = node->value.children.head;
    outBytes(o, object ? "{" : "[", 1);
    // The line break depends on a first child, so an empty container stays {} or [] in the
    // indented form too.
    if (child && indent)
        outBytes(o, "\n", 1);
    for (; child; child = child->next)
    {
        if (indent)
            outIndent(o, indent, depth + 1);
        if (object)
        {
            outString(o, child->key ? child->key : "");
            outText(o, indent ? ": " : ":");
        }
        outNode(o, child, indent, depth + 1);
        if (child->next)
            outBytes(o, ",", 1);
        if (indent)
        {
            outBytes(o, "\n", 1);
            // After the last child the closing bracket is indented at the container's own depth,
            // one less than its children.
            if (!child->next)
                outIndent(o, indent, depth);
        }
    }
    outBytes(o, object ? "}" : "]", 1);
}

// Starts with an empty terminated string, which is what jsonEncode returns for a null node. doc
// supplies just the starting capacity and may be null.
Output outStart(JsonDocument *doc)
{
    Output o;
    o.capacity = doc && doc->outputSize > 0 ? (size_t)doc->outputSize : 256;
    o.text = (char *)memoryAlloc(o.capacity);
    o.text[0] = 0;
    o.length = 0;
    return o;
}

} // namespace

// The text is a separate heap allocation owned by the caller, to be released with jsonFreeText. It
// does not depend on the document's pools, so it survives a reset.
char *jsonEncode(JsonDocument *doc, const JsonNode *node, const char *indent)
{
    Output o = outStart(doc);
    if (node)
        outNode(o, node, indent, 0);
    return o.text;
}

char *jsonEncodeCompact(JsonDocument *doc, const JsonNode *node)
{
    return jsonEncode(doc, node, nullptr);
}

char *jsonEncodeString(JsonDocument *doc, const char *text)
{
    Output o = outStart(doc);
    outString(o, text ? text : "");
    return o.text;
}

void jsonFreeText(JsonDocument *, char *text)
{
    free(text);
}

// ---- check ------------------------------------------------------------------

static int checkFail(char *message, const char *text)
{
    if (message)
        snprintf(message, 256, "%s", text);
    return 0;
}

// Checks a subtree and returns 1, or 0 with the first problem described in message, which must be
// null or hold 256 bytes. node must not be null. The tag is verified before the value, since it
// decides which union member may be read.
int jsonCheck(const JsonNode *node, char *message)
{
    if (node->key && !utf8Valid(node->key))
        return checkFail(message, "key contains invalid UTF-8");
    if (node->tag < 0 || node->tag > 5)
    {
        if (message)
            snprintf(message, 256, "tag is invalid (%u)", (unsigned)node->tag);
        return 0;
    }
    if (node->tag == JSON_STRING)
    {
        if (!node->value.string)
            return checkFail(message, "string_ is NULL");
        if (!utf8Valid(node->value.string))
            return checkFail(message, "string_ contains invalid UTF-8");
    }
    if (node->tag != JSON_ARRAY && node->tag != JSON_OBJECT)
        return 1;
    const JsonNode *head = node->value.children.head, *tail = node->value.children.tail;
    if (!head && tail)
        return checkFail(message, "head is NULL, but tail is not");
    if (head && !tail)
        return checkFail(message, "tail is NULL, but head is not");
    if (!head)
        return 1;
    if (head->prev)
        return checkFail(message, "First child's prev pointer is not NULL");
    const JsonNode *last = nullptr;
    for (const JsonNode *child = head; child; child = child->next)
    {
        if (child == node)
            return checkFail(message, "node is its own child");
        if (child->next == child)
            return checkFail(message, "child->next == child (cycle)");
        if (child->parent != node)
            return checkFail(message, "child does not point back to parent");
        // This also keeps the walk finite: a next link back to an earlier child would need that
        // child's prev to name two different nodes.
        if (child->next && child->next->prev != child)
            return checkFail(message, "child->next does not point back to child");
        if (node->tag == JSON_ARRAY && child->key)
            return checkFail(message, "Array element's key is not NULL");
        if (node->tag == JSON_OBJECT && !child->key)
            return checkFail(message, "Object member's key is NULL");
        if (child->next == head)
            return checkFail(message, "child->next == head (cycle)");
        if (!jsonCheck(child, message))
            return 0;
        last = child;
    }
    if (last != tail)
        return checkFail(message, "tail does not match pointer found by starting at head and following next links");
    return 1;
}

// ---- building -----------------------------------------------------------------

JsonNode *jsonNewNull(JsonDocument *doc)
{
    return nodeTake(doc, JSON_NULL);
}

JsonNode *jsonNewBool(JsonDocument *doc, int value)
{
    JsonNode *n = nodeTake(doc, JSON_BOOL);
    // Reduces any non-zero value to 1, so that a value such as 256 is not lost in the narrower
    // field.
    n->value.boolean = value != 0;
    return n;
}

JsonNode *jsonNewNumber(JsonDocument *doc, double value)
{
    JsonNode *n = nodeTake(doc, JSON_NUMBER);
    n->value.number = value;
    return n;
}

JsonNode *jsonNewString(JsonDocument *doc, const char *text)
{
    JsonNode *n = nodeTake(doc, JSON_STRING);
    n->value.string = stringCopy(doc, text ? text : "");
    return n;
}

JsonNode *jsonNewArray(JsonDocument *doc)
{
    return nodeTake(doc, JSON_ARRAY);
}
JsonNode *jsonNewObject(JsonDocument *doc)
{
    return nodeTake(doc, JSON_OBJECT);
}

static bool isContainer(const JsonNode *n)
{
    return n && (n->tag == JSON_ARRAY || n->tag == JSON_OBJECT);
}

// Writes both of the child's links, so their earlier values do not matter. In an empty parent the
// child becomes the tail as well.
static void linkFirst(JsonNode *parent, JsonNode *child)
{
    child->parent = parent;
    child->prev = nullptr;
    child->next = parent->value.children.head;
    if (child->next)
        child->next->prev = child;
    else
        parent->value.children.tail = child;
    parent->value.children.head = child;
}

void jsonPrependMember(JsonDocument *doc, JsonNode *object, const char *key, JsonNode *node)
{
    // A node that still has a parent is refused, because linking it twice would break the list it
    // is in; jsonDetach must come first. On refusal nothing is changed.
    if (!object || object->tag != JSON_OBJECT || !node || node->parent)
        return;
    node->key = stringCopy(doc, key ? key : "");
    linkFirst(object, node);
}

void jsonAppendMember(JsonDocument *doc, JsonNode *object, const char *key, JsonNode *node)
{
    if (!object || object->tag != JSON_OBJECT || !node || node->parent)
        return;
    // The key is copied into the pool, so the caller's text need not outlive the call. A null key
    // becomes an empty one, as jsonCheck requires members to have a key.
    node->key = stringCopy(doc, key ? key : "");
    node->next = nullptr;
    attach(object, node);
}

void jsonPrependElement(JsonNode *array, JsonNode *node)
{
    if (!array || array->tag != JSON_ARRAY || !node || node->parent)
        return;
    // Array elements must have no key, a rule jsonCheck enforces.
    node->key = nullptr;
    linkFirst(array, node);
}

void jsonAppendElement(JsonNode *array, JsonNode *node)
{
    if (!array || array->tag != JSON_ARRAY || !node || node->parent)
        return;
    node->key = nullptr;
    node->next = nullptr;
    attach(array, node);
}

// Unlinks a node from its parent and returns it with its own children intact, ready to be linked
// elsewhere. The key is dropped too, so a caller that needs it must read it first.
JsonNode *jsonDetach(JsonNode *node)
{
    if (!node)
        return nullptr;
    JsonNode *parent = node->parent;
    if (parent)
    {
        if (node->prev)
            node->prev->next = node->next;
        else
            parent->value.children.head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            parent->value.children.tail = node->prev;
    }
    node->parent = node->prev = node->next = nullptr;
    node->key = nullptr;
    return node;
}

// Gives back the children before the node itself. It does not repair links to siblings or the
// parent, so the top node must be unlinked already, which jsonDeleteNode takes care of. String
// bytes stay in their chunks.
static void deleteTree(JsonDocument *doc, JsonNode *node)
{
    if (isContainer(node))
        for (JsonNode *child = node->value.children.head, *next; child; child = next)
        {
            next = child->next;
            deleteTree(doc, child);
        }
    nodeGive(doc, node);
}

void jsonDeleteNode(JsonDocument *doc, JsonNode *node)
{
    if (!node)
        return;
    jsonDetach(node);
    deleteTree(doc, node);
}

// Returns the node itself, so that callers can go on filling a new array or object through the
// result.
static JsonNode *addMember(JsonDocument *doc, JsonNode *object, const char *key, JsonNode *node)
{
    jsonAppendMember(doc, object, key, node);
    return node;
}

JsonNode *jsonAddBoolMember(JsonDocument *doc, JsonNode *object, const char *key, int value)
{
    return addMember(doc, object, key, jsonNewBool(doc, value));
}
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, double value)
{
    return addMember(doc, object, key, jsonNewNumber(doc, value));
}
// Widening keeps the float's exact value, which shows in the output: 0.1f is written as
// 0.1000000014901161.
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, float value)
{
    return addMember(doc, object, key, jsonNewNumber(doc, (double)value));
}
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, int32_t value)
{
    return addMember(doc, object, key, jsonNewNumber(doc, (double)value));
}
JsonNode *jsonAddStringMember(JsonDocument *doc, JsonNode *object, const char *key, const char *text)
{
    return addMember(doc, object, key, jsonNewString(doc, text));
}
JsonNode *jsonAddArrayMember(JsonDocument *doc, JsonNode *object, const char *key)
{
    return addMember(doc, object, key, jsonNewArray(doc));
}
JsonNode *jsonAddObjectMember(JsonDocument *doc, JsonNode *object, const char *key)
{
    return addMember(doc, object, key, jsonNewObject(doc));
}

template <typename T>
static JsonNode *addNumbers(JsonDocument *doc, JsonNode *object, const char *key, const T *values, int32_t count)
{
    // The array is linked before it is filled; appending elements needs just the array node. A
    // count of zero or less leaves it empty.
    JsonNode *array = jsonAddArrayMember(doc, object, key);
    for (int32_t i = 0; i < count; i++)
        jsonAppendElement(array, jsonNewNumber(doc, (double)values[i]));
    return array;
}

JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const uint16_t *values,
                                   int32_t count)
{
    return addNumbers(doc, object, key, values, count);
}
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const int16_t *values,
                                   int32_t count)
{
    return addNumbers(doc, object, key, values, count);
}
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const uint32_t *values,
                                   int32_t count)
{
    return addNumbers(doc, object, key, values, count);
}
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const int32_t *values,
                                   int32_t count)
{
    return addNumbers(doc, object, key, values, count);
}
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const float *values,
                                   int32_t count)
{
    return addNumbers(doc, object, key, values, count);
}

JsonNode *jsonAddStringArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const char *const *texts,
                                   int32_t count)
{
    JsonNode *array = jsonAddArrayMember(doc, object, key);
    // A null entry becomes an empty string through jsonNewString, so the array keeps count
    // elements and their positions.
    for (int32_t i = 0; i < count; i++)
        jsonAppendElement(array, jsonNewString(doc, texts[i]));
    return array;
}

// ---- reading ------------------------------------------------------------------

JsonNode *jsonFindMember(const JsonNode *object, const char *name)
{
    if (!object || object->tag != JSON_OBJECT || !name)
        return nullptr;
    // Searches in list order, so the first of several members with the same key is returned: for
    // {"a":1,"a":2} that is the 1.
    for (JsonNode *child = object->value.children.head; child; child = child->next)
        if (child->key && strcmp(child->key, name) == 0)
            return child;
    return nullptr;
}

JsonNode *jsonFindMemberNoCase(const JsonNode *object, const char *name)
{
    if (!object || object->tag != JSON_OBJECT || !name)
        return nullptr;
    // Takes the first match in list order and does not prefer one with the exact case.
    for (JsonNode *child = object->value.children.head; child; child = child->next)
        if (child->key && strcasecmp(child->key, name) == 0)
            return child;
    return nullptr;
}

// Counts by walking the list, as containers store no count; a loop that calls it for each index
// costs quadratic time.
int32_t jsonChildCount(const JsonNode *node)
{
    if (!isContainer(node))
        return 0;
    int32_t count = 0;
    for (JsonNode *child = node->value.children.head; child; child = child->next)
        count++;
    return count;
}

JsonNode *jsonFirstChild(const JsonNode *node)
{
    return isContainer(node) ? node->value.children.head : nullptr;
}

// Follows index links from the head and reports in steps how many it took. Index 5 in a
// three-element array gives null with steps 3; a negative index or a node that is no array gives
// null with steps 0.
JsonNode *jsonArrayElement(const JsonNode *array, int32_t index, int32_t *steps)
{
    int32_t taken = 0;
    JsonNode *child = nullptr;
    if (array && array->tag == JSON_ARRAY && index >= 0)
    {
        child = array->value.children.head;
        while (child && taken < index)
        {
            child = child->next;
            taken++;
        }
    }
    if (steps)
        *steps = taken;
    return child;
}

// A member's value is read only when its tag is the kind asked for: another union member would be garbage.
static const JsonNode *memberOfTag(const JsonNode *object, const char *name, int32_t tag)
{
    const JsonNode *m = jsonFindMember(object, name);
    return m && m->tag == tag ? m : nullptr;
}

int jsonGetBool(const JsonNode *object, const char *name, int fallback)
{
    const JsonNode *m = memberOfTag(object, name, JSON_BOOL);
    return m ? m->value.boolean : fallback;
}

// The result points into the document's string pool and is valid until the document is reset or
// freed. fallback is returned as passed, so it may be null.
const char *jsonGetString(const JsonNode *object, const char *name, const char *fallback)
{
    const JsonNode *m = memberOfTag(object, name, JSON_STRING);
    return m ? m->value.string : fallback;
}

// The type of fallback selects the overload and with it the conversion: with 2.9 stored, a double
// fallback gives 2.9 and an int32_t one gives 2.
double jsonGetNumber(const JsonNode *object, const char *name, double fallback)
{
    const JsonNode *m = memberOfTag(object, name, JSON_NUMBER);
    return m ? m->value.number : fallback;
}

float jsonGetNumber(const JsonNode *object, const char *name, float fallback)
{
    const JsonNode *m = memberOfTag(object, name, JSON_NUMBER);
    return m ? (float)m->value.number : fallback;
}

// Out-of-range doubles saturate: a plain conversion of them is undefined.
template <typename T> static T toInteger(double v)
{
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(v))
        return 0;
    if (v <= (double)std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    if (v >= (double)std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    // Truncates toward zero, so -2.7 becomes -2. For uint16_t the limits above turn 70000 into
    // 65535 and -3 into 0.
    return (T)v;
}

int32_t jsonGetNumber(const JsonNode *object, const char *name, int32_t fallback)
{
    const JsonNode *m = memberOfTag(object, name, JSON_NUMBER);
    return m ? toInteger<int32_t>(m->value.number) : fallback;
}

template <typename T> static T convertNumber(double v)
{
    return toInteger<T>(v);
}
// Floats skip the clamping and the truncation of the integer path, so fractions survive.
template <> float convertNumber<float>(double v)
{
    return (float)v;
}

// Copies the first count numbers of an array: the member called name, or node itself when name is
// null. Returns 1 only if all count were filled, and further elements are ignored. With count 3
// and [1,2,"x"] the first two values are written, the third keeps its old content and the result
// is 0.
template <typename T> static int readNumbers(T *values, int32_t count, const JsonNode *node, const char *name)
{
    if (name)
        node = jsonFindMember(node, name);
    if (!node || node->tag != JSON_ARRAY)
        return 0;
    int32_t copied = 0;
    for (const JsonNode *child = node->value.children.head; child && copied < count; child = child->next)
    {
        if (child->tag != JSON_NUMBER)
            break;
        values[copied++] = convertNumber<T>(child->value.number);
    }
    return copied == count;
}

int jsonReadNumberArray(uint16_t *values, int32_t count, const JsonNode *node, const char *name)
{
    return readNumbers(values, count, node, name);
}
int jsonReadNumberArray(int16_t *values, int32_t count, const JsonNode *node, const char *name)
{
    return readNumbers(values, count, node, name);
}
int jsonReadNumberArray(uint32_t *values, int32_t count, const JsonNode *node, const char *name)
{
    return readNumbers(values, count, node, name);
}
int jsonReadNumberArray(int32_t *values, int32_t count, const JsonNode *node, const char *name)
{
    return readNumbers(values, count, node, name);
}
int jsonReadNumberArray(float *values, int32_t count, const JsonNode *node, const char *name)
{
    return readNumbers(values, count, node, name);
}
