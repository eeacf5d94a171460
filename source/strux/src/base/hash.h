// String-keyed and integer-keyed hash tables; lookups return -1 when absent.
#pragma once

#include <cstdint>

struct HashEntry
{
    char *name;
    int32_t value;
    HashEntry *next;
};

struct HashTable
{
    int32_t size;      // bucket count, chosen by the owner before hash_setup
    HashEntry **items; // null while not set up
};

void hash_setup(HashTable *table);
void hash_add(HashTable *table, const char *name, int32_t value, int32_t replace);
// Exact, case-sensitive lookup.
int32_t hash_find(const HashTable *table, const char *name);
// The first entry in chain order whose name matches ignoring case.
int32_t hash_findcase(const HashTable *table, const char *name);
void hash_delete(HashTable *table, const char *name);
void hash_forEach(const HashTable *table, void (*callback)(const char *name, int32_t value));
void hash_release(HashTable *table);
void hash_dropBuckets(HashTable *table);
// The bucket hash (5381, x33 XOR lower-cased byte).
uint32_t hash_getcode(const char *name);

struct IntHashCell
{
    int32_t key;
    int32_t value;
    IntHashCell *next; // null: free cell; itself: end of its chain
};

struct IntHashTable
{
    IntHashCell *items;
    int32_t count;
};

void inthash_setup(IntHashTable *table);
void inthash_add(IntHashTable *table, int32_t key, int32_t value, int32_t replace);
int32_t inthash_find(const IntHashTable *table, int32_t key);
void inthash_delete(IntHashTable *table, int32_t key);
void inthash_loop(const IntHashTable *table, void (*callback)(int32_t key, int32_t value));
void inthash_free(IntHashTable *table);
