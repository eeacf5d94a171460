// Hash tables: chained buckets for names, one flat cell array with in-array chains for integers.
#include "hash.h"

#include "osd.h"
#include "util.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Two table kinds live here. The string table hangs chains of allocated entries off a bucket
// array; its bucket hash folds case, so exact and case-blind lookups walk the same chain. The
// integer table keeps its keys inside one fixed array, where a chain may hold keys of several home
// cells and a lookup starts at the key's own home. Both need their size or count chosen and their
// setup called first; until then adds, finds and deletes print a message and do nothing, and finds
// return -1.
uint32_t hash_getcode(const char *name)
{
    // Bytes are lower-cased before mixing so that names differing only in case share a bucket;
    // hash_findcase depends on this.
    uint32_t h = 5381;
    for (const uint8_t *p = (const uint8_t *)name; *p; p++)
        h = (h * 33) ^ (uint8_t)tolower(*p);
    return h;
}

void hash_setup(HashTable *table)
{
    // A second setup frees the old entries first, and that walk uses the current size, so size
    // must not change while items is set.
    if (table->items)
        hash_dropBuckets(table);
    table->items = (HashEntry **)memoryCalloc((size_t)table->size, sizeof(HashEntry *));
}

void hash_add(HashTable *table, const char *name, int32_t value, int32_t replace)
{
    if (!table->items)
    {
        sysWriteString("hash_add(): table not initialized!\n");
        return;
    }
    // link points at the pointer that leads to the current entry, so the same store appends to an
    // empty bucket and to the end of a chain.
    HashEntry **link = &table->items[hash_getcode(name) % (uint32_t)table->size];
    for (; *link; link = &(*link)->next)
    {
        if (!strcmp((*link)->name, name))
        {
            // With replace zero the first value added for a name stays, and the call gives no sign
            // of it.
            if (replace)
                (*link)->value = value;
            return;
        }
    }
    HashEntry *e = (HashEntry *)memoryAlloc(sizeof(HashEntry));
    e->name = memoryStrdup(name);
    e->value = value;
    e->next = nullptr;
    *link = e;
}

int32_t hash_find(const HashTable *table, const char *name)
{
    if (!table->items)
    {
        sysWriteString("hash_find(): table not initialized!\n");
        return -1;
    }
    for (HashEntry *e = table->items[hash_getcode(name) % (uint32_t)table->size]; e; e = e->next)
        if (!strcmp(e->name, name))
            return e->value;
    return -1;
}

int32_t hash_findcase(const HashTable *table, const char *name)
{
    if (!table->items)
    {
        sysWriteString("hash_findcase(): table not initialized!\n");
        return -1;
    }
    for (HashEntry *e = table->items[hash_getcode(name) % (uint32_t)table->size]; e; e = e->next)
        if (!strcasecmp(e->name, name))
            return e->value;
    return -1;
}

void hash_delete(HashTable *table, const char *name)
{
    if (!table->items)
    {
        sysWriteString("hash_delete(): table not initialized!\n");
        return;
    }
    for (HashEntry **link = &table->items[hash_getcode(name) % (uint32_t)table->size]; *link; link = &(*link)->next)
    {
        if (!strcmp((*link)->name, name))
        {
            // Writing through link unhooks a bucket's first entry and a later one alike; the entry
            // owns its name, so both blocks are freed.
            HashEntry *e = *link;
            *link = e->next;
            free(e->name);
            free(e);
            return;
        }
    }
}

void hash_forEach(const HashTable *table, void (*callback)(const char *name, int32_t value))
{
    if (!table->items || table->size <= 0)
        return;
    // Entries come in bucket order, not insertion order. The callback must not delete the entry it
    // is given, because e->next is read after it returns.
    for (int32_t i = 0; i < table->size; i++)
        for (HashEntry *e = table->items[i]; e; e = e->next)
            callback(e->name, e->value);
}

void hash_dropBuckets(HashTable *table)
{
    for (int32_t i = 0; i < table->size; i++)
    {
        HashEntry *e = table->items[i];
        while (e)
        {
            // The successor is saved before the entry holding it is freed.
            HashEntry *next = e->next;
            free(e->name);
            free(e);
            e = next;
        }
    }
    free(table->items);
    // Null marks the table as not set up, so a later hash_setup may use a different size.
    table->items = nullptr;
}

void hash_release(HashTable *table)
{
    // Unlike hash_dropBuckets, this accepts a null table and one that was never set up or was
    // already released.
    if (!table || !table->items)
        return;
    hash_dropBuckets(table);
}

// ---- integer table -------------------------------------------------------

static uint32_t inthashCode(int32_t key)
{
    uint32_t h = 5381, k = (uint32_t)key;
    for (int i = 0; i < 4; i++)
        h = (h * 33) ^ ((k >> (i * 8)) & 0xFF);
    return h;
}

void inthash_setup(IntHashTable *table)
{
    if (table->count == 0)
    {
        sysWriteString("inthash_add(): count is zero!\n");
        return;
    }
    // Setting up again discards the old cells; zeroed cells have a null next, which is what marks
    // them free.
    free(table->items);
    table->items = (IntHashCell *)memoryCalloc((size_t)table->count, sizeof(IntHashCell));
}

void inthash_add(IntHashTable *table, int32_t key, int32_t value, int32_t replace)
{
    if (!table->items)
    {
        sysWriteString("inthash_add(): table not initialized!\n");
        return;
    }
    IntHashCell *cells = table->items;
    // The unsigned modulo keeps the index in range for negative keys too.
    IntHashCell *home = &cells[inthashCode(key) % (uint32_t)table->count];
    // A free home means that the key is absent, since a stored key is always reachable from its
    // home cell. The new cell points to itself, ending a chain of one.
    if (!home->next)
    {
        *home = {key, value, home};
        return;
    }
    IntHashCell *cell = home;
    for (;;)
    {
        if (cell->key == key)
        {
            if (replace)
                cell->value = value;
            return;
        }
        if (cell->next == cell)
            break;
        cell = cell->next;
    }
    // The walk ended on the chain's last cell, which may belong to a chain begun by another home.
    // Probing starts just after it and wraps: with 8 cells and the last at index 7, step 1 tries
    // index 0. Count - 1 steps reach every other cell once.
    IntHashCell *last = cell;
    int32_t idx = (int32_t)(last - cells);
    for (int32_t step = 1; step < table->count; step++)
    {
        IntHashCell *probe = &cells[(idx + step) % table->count];
        if (!probe->next)
        {
            *probe = {key, value, probe};
            // The new cell is already its own end, so linking it here extends the chain without
            // breaking the end marker.
            last->next = probe;
            return;
        }
    }
    sysWriteString("inthash_add(): table full!\n");
}

int32_t inthash_find(const IntHashTable *table, int32_t key)
{
    if (!table->items)
    {
        sysWriteString("inthash_find(): table not initialized!\n");
        return -1;
    }
    const IntHashCell *cell = &table->items[inthashCode(key) % (uint32_t)table->count];
    if (!cell->next)
        return -1;
    for (;;)
    {
        if (cell->key == key)
            return cell->value;
        // The self-link test must come before advancing, or an absent key would loop on the last
        // cell forever.
        if (cell->next == cell)
            return -1;
        cell = cell->next;
    }
}

void inthash_delete(IntHashTable *table, int32_t key)
{
    if (!table->items)
    {
        sysWriteString("inthash_delete(): table not initialized!\n");
        return;
    }
    IntHashCell *cells = table->items;
    IntHashCell *home = &cells[inthashCode(key) % (uint32_t)table->count];
    if (!home->next)
        return;
    // prev stays null when the key sits in its home cell, which does not prove that the cell
    // starts its chain.
    IntHashCell *prev = nullptr, *cell = home;
    for (;;)
    {
        if (cell->key == key)
            break;
        if (cell->next == cell)
            return;
        prev = cell;
        cell = cell->next;
    }
    // The home cell may sit inside a chain that another key started.
    if (!prev)
        for (int32_t i = 0; i < table->count && !prev; i++)
            if (cells[i].next == cell && &cells[i] != cell)
                prev = &cells[i];

    // Cells behind the removed one may be the home cells of keys stored further on, so a plain
    // unlink would strand them: cut the chain here and put the keys behind it back in.
    int32_t tailCount = 0;
    // Counts the cells behind the removed one, so that the buffer can be sized before they are
    // cleared.
    for (IntHashCell *c = cell; c->next != c; c = c->next)
        tailCount++;
    IntHashCell *tail = cell->next == cell ? nullptr : cell->next;
    // The part in front of the cut gets a new end marker; its keys stay reachable because their
    // paths do not pass the removed cell.
    if (prev)
        prev->next = prev;
    *cell = {0, 0, nullptr};
    if (!tail)
        return;
    struct Pair
    {
        int32_t key, value;
    };
    Pair small[16];
    Pair *moved = tailCount <= 16 ? small : (Pair *)memoryAlloc(sizeof(Pair) * (size_t)tailCount);
    int32_t n = 0;
    for (IntHashCell *c = tail;;)
    {
        // next is read before the cell is cleared; a cell that pointed to itself was the last one.
        IntHashCell *next = c->next;
        moved[n++] = {c->key, c->value};
        *c = {0, 0, nullptr};
        if (next == c)
            break;
        c = next;
    }
    // Adding starts only after the whole tail is cleared, so each key can take its own home or
    // join the chain now there. The cells just freed leave enough room for all of them.
    for (int32_t i = 0; i < n; i++)
        inthash_add(table, moved[i].key, moved[i].value, 1);
    if (moved != small)
        free(moved);
}

void inthash_loop(const IntHashTable *table, void (*callback)(int32_t key, int32_t value))
{
    if (!table->items)
    {
        sysWriteString("inthash_loop(): table not initialized!\n");
        return;
    }
    for (int32_t i = 0; i < table->count; i++)
        callback(table->items[i].key, table->items[i].value);
}

void inthash_free(IntHashTable *table)
{
    // The keys and values lie inside the array, so one free releases everything, and a repeated
    // call is harmless because free accepts null.
    free(table->items);
    table->items = nullptr;
}
