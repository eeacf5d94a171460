// JSON documents: pooled trees of nodes, a strict parser, compact and indented writers, lookups and a checker.
// Only thornvel contains the library (defs/defs.cmake lists it for that form alone).
#pragma once

#include <cstdint>

enum : int32_t
{
    JSON_NULL = 0,
    JSON_BOOL = 1,
    JSON_STRING = 2,
    JSON_NUMBER = 3,
    JSON_ARRAY = 4,
    JSON_OBJECT = 5,
};

// Arrays and objects nest at most 512 levels deep (the root container is level 1): the parser recurses once per
// level, so jsonDecode and jsonValidate refuse deeper text instead of running out of stack.
constexpr int32_t JSON_MAX_DEPTH = 512;

struct JsonNode
{
    JsonNode *parent; // null for a root
    JsonNode *prev, *next;
    char *key; // member name; null for array elements and roots
    int32_t tag;
    union
    {
        uint8_t boolean;
        char *string;
        double number;
        struct
        {
            JsonNode *head, *tail;
        } children;
    } value;
};

struct JsonNodeBlock;
struct JsonStringChunk;
struct JsonPoolIndex;

struct JsonDocument
{
    int32_t outputSize;      // initial size of the writers' text buffer
    int32_t nodeBlockSize;   // nodes per pool block
    int32_t stringChunkSize; // bytes per string chunk
    JsonNodeBlock *blocks;
    JsonStringChunk *chunks;
    JsonStringChunk *currentChunk; // the chunk a string is being built in while parsing
    char *writePosition;
    JsonPoolIndex *index; // finds a free node, a node's block and a chunk with room without walking the lists
};

// ---- documents ----

// Nodes per block (512 when 0 or less), bytes per string chunk (4096 when 0 or less), writer buffer size.
JsonDocument *jsonCreateDocument(int32_t nodesPerBlock, int32_t stringChunkSize, int32_t outputSize);
// Every node and string becomes free again; nothing is released.
void jsonResetDocument(JsonDocument *doc);
void jsonFreeDocument(JsonDocument *doc);

// ---- text ----

// The root of the parsed value, or null when the text is not exactly one JSON value or nests deeper than
// JSON_MAX_DEPTH (nothing stays allocated).
JsonNode *jsonDecode(JsonDocument *doc, const char *text);
// 1 when the text is exactly one JSON value; builds nothing.
int jsonValidate(JsonDocument *doc, const char *text);
// Newly allocated text (release with jsonFreeText): indented with the indent string, compact when it is null.
char *jsonEncode(JsonDocument *doc, const JsonNode *node, const char *indent);
char *jsonEncodeCompact(JsonDocument *doc, const JsonNode *node);
// The string quoted and escaped as JSON.
char *jsonEncodeString(JsonDocument *doc, const char *text);
void jsonFreeText(JsonDocument *doc, char *text);
// 1 when the tree is consistent; else 0 and the reason in message (256 bytes) when given.
int jsonCheck(const JsonNode *node, char *message);

// ---- building (new nodes are detached; members copy their key; strings are copied) ----

JsonNode *jsonNewNull(JsonDocument *doc);
JsonNode *jsonNewBool(JsonDocument *doc, int value);
JsonNode *jsonNewNumber(JsonDocument *doc, double value);
JsonNode *jsonNewString(JsonDocument *doc, const char *text);
JsonNode *jsonNewArray(JsonDocument *doc);
JsonNode *jsonNewObject(JsonDocument *doc);

JsonNode *jsonAddBoolMember(JsonDocument *doc, JsonNode *object, const char *key, int value);
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, double value);
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, float value);
JsonNode *jsonAddNumberMember(JsonDocument *doc, JsonNode *object, const char *key, int32_t value);
JsonNode *jsonAddStringMember(JsonDocument *doc, JsonNode *object, const char *key, const char *text);
JsonNode *jsonAddArrayMember(JsonDocument *doc, JsonNode *object, const char *key);
JsonNode *jsonAddObjectMember(JsonDocument *doc, JsonNode *object, const char *key);
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const uint16_t *values,
                                   int32_t count);
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const int16_t *values,
                                   int32_t count);
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const uint32_t *values,
                                   int32_t count);
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const int32_t *values,
                                   int32_t count);
JsonNode *jsonAddNumberArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const float *values,
                                   int32_t count);
JsonNode *jsonAddStringArrayMember(JsonDocument *doc, JsonNode *object, const char *key, const char *const *texts,
                                   int32_t count);

// Attach a detached node (the key is copied into the document's pool).
void jsonPrependMember(JsonDocument *doc, JsonNode *object, const char *key, JsonNode *node);
void jsonAppendMember(JsonDocument *doc, JsonNode *object, const char *key, JsonNode *node);
void jsonPrependElement(JsonNode *array, JsonNode *node);
void jsonAppendElement(JsonNode *array, JsonNode *node);
// Unlinks the node from its parent and clears its key; returns it.
JsonNode *jsonDetach(JsonNode *node);
// Detaches the node and returns it and all its descendants to the pool.
void jsonDeleteNode(JsonDocument *doc, JsonNode *node);

// ---- reading ----

JsonNode *jsonFindMember(const JsonNode *object, const char *name);
JsonNode *jsonFindMemberNoCase(const JsonNode *object, const char *name);
int32_t jsonChildCount(const JsonNode *node);
JsonNode *jsonFirstChild(const JsonNode *node);
// The element at the index, with the steps taken in *steps when given; null past the end or for a non-array.
JsonNode *jsonArrayElement(const JsonNode *array, int32_t index, int32_t *steps);
// The member's value, or the default when there is no such member or it holds another kind of value.
int jsonGetBool(const JsonNode *object, const char *name, int fallback);
const char *jsonGetString(const JsonNode *object, const char *name, const char *fallback);
double jsonGetNumber(const JsonNode *object, const char *name, double fallback);
float jsonGetNumber(const JsonNode *object, const char *name, float fallback);
int32_t jsonGetNumber(const JsonNode *object, const char *name, int32_t fallback);
// Copies up to count numbers of the array (the node's member of that name when name is given); 1 when exactly
// count were copied. Copying stops at the first element that is not a number.
int jsonReadNumberArray(uint16_t *values, int32_t count, const JsonNode *node, const char *name);
int jsonReadNumberArray(int16_t *values, int32_t count, const JsonNode *node, const char *name);
int jsonReadNumberArray(uint32_t *values, int32_t count, const JsonNode *node, const char *name);
int jsonReadNumberArray(int32_t *values, int32_t count, const JsonNode *node, const char *name);
int jsonReadNumberArray(float *values, int32_t count, const JsonNode *node, const char *name);
