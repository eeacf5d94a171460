// The world's record arrays and the sprite list operations, the only code that changes the lists.
#include "maprecords.h"

#include "changecount.h"

#include <cstring>

Sector sectorStore[MAX_SECTORS];
Wall wallStore[MAX_WALLS];
Sprite spriteStore[MAX_SPRITES];
SpriteExt spriteExtStore[MAX_SPRITE_SMOOTHING];
SpriteSmoothing spriteSmoothingStore[MAX_SPRITE_SMOOTHING];
uint8_t wallBlendStore[MAX_WALLS];

// enginePreInit points these again; they start at the storage so that nothing ever sees a null array.
Sector *sectorArray = sectorStore;
Wall *wallArray = wallStore;
Sprite *spriteArray = spriteStore;
SpriteExt *spriteExtArray = spriteExtStore;
SpriteSmoothing *spriteSmoothingArray = spriteSmoothingStore;
uint8_t *wallBlend = wallBlendStore;

int16_t sectorCount = 0;
int16_t wallCount = 0;
int32_t spriteCount = 0;

SpriteLists spriteLists;
EngineHooks engineHooks = {};

namespace
{

void unlink(int16_t *head, int16_t *prev, int16_t *next, int sprite)
{
    int16_t p = prev[sprite], n = next[sprite];
    if (*head == sprite)
        *head = n;
    if (p >= 0)
        next[p] = n;
    if (n >= 0)
        prev[n] = p;
}

void pushHead(int16_t *head, int16_t *prev, int16_t *next, int sprite)
{
    prev[sprite] = -1;
    next[sprite] = *head;
    if (*head >= 0)
        prev[*head] = (int16_t)sprite;
    *head = (int16_t)sprite;
}

} // namespace

void spriteListsInit(void)
{
    if (engineHooks.hookInitSpriteLists)
    {
        engineHooks.hookInitSpriteLists();
        return;
    }
    spriteListsInitDefault();
}

void spriteListsInitDefault(void)
{
    SpriteLists &l = spriteLists;
    for (int i = 0; i < MAX_SECTORS; i++)
        l.sectorHead[i] = -1;
    l.sectorHead[MAX_SECTORS] = 0;
    for (int i = 0; i < MAX_STATUS; i++)
        l.statusHead[i] = -1;
    l.statusHead[MAX_STATUS] = 0;
    for (int i = 0; i < MAX_SPRITES; i++)
    {
        int16_t p = (int16_t)(i - 1), n = (int16_t)(i + 1 < MAX_SPRITES ? i + 1 : -1);
        l.sectorPrev[i] = l.statusPrev[i] = p;
        l.sectorNext[i] = l.statusNext[i] = n;
        spriteTrackedSet(spriteArray[i].sectnum, SPRITE_NO_SECTOR);
        spriteTrackedSet(spriteArray[i].statnum, SPRITE_FREE);
    }
    spriteCount = 0;
}

void spriteLinkStatus(int sprite, int status)
{
    pushHead(&spriteLists.statusHead[status], spriteLists.statusPrev, spriteLists.statusNext, sprite);
    spriteTrackedSet(spriteArray[sprite].statnum, status);
}

void spriteLinkSector(int sprite, int sector)
{
    pushHead(&spriteLists.sectorHead[sector], spriteLists.sectorPrev, spriteLists.sectorNext, sprite);
    spriteTrackedSet(spriteArray[sprite].sectnum, sector);
}

void spriteUnlinkStatus(int sprite)
{
    unlink(&spriteLists.statusHead[spriteArray[sprite].statnum], spriteLists.statusPrev, spriteLists.statusNext,
           sprite);
}

void spriteUnlinkSector(int sprite)
{
    unlink(&spriteLists.sectorHead[spriteArray[sprite].sectnum], spriteLists.sectorPrev, spriteLists.sectorNext,
           sprite);
}

int spriteTakeFree(int status)
{
    if ((unsigned)status >= (unsigned)MAX_STATUS)
        return -1;
    int16_t sprite = spriteLists.statusHead[MAX_STATUS];
    if (sprite < 0)
        return -1;
    int16_t next = spriteLists.statusNext[sprite];
    spriteLists.statusHead[MAX_STATUS] = next;
    if (next >= 0)
        spriteLists.statusPrev[next] = -1;
    spriteLinkStatus(sprite, status);
    return sprite;
}

int spriteInsert(int sector, int status)
{
    if (engineHooks.hookInsertSprite)
        return engineHooks.hookInsertSprite(sector, status);
    // The sector is checked too: an index past the sector heads would write outside the lists.
    if ((unsigned)sector > (unsigned)MAX_SECTORS)
        return -1;
    int sprite = spriteTakeFree(status);
    if (sprite < 0)
        return -1;
    // A sprite moved onto the free list by a status change is still on its sector list; take it off
    // before it joins another one, or two lists would share it.
    int16_t old = spriteArray[sprite].sectnum;
    if (old >= 0 && old < MAX_SECTORS)
        spriteUnlinkSector(sprite);
    spriteLinkSector(sprite, sector);
    spriteCount++;
    return sprite;
}

int spriteDelete(int sprite)
{
    if (engineHooks.hookDeleteSprite)
        return engineHooks.hookDeleteSprite(sprite);
    Sprite &s = spriteArray[sprite];
    if (s.statnum == SPRITE_FREE)
        return -1;
    spriteUnlinkStatus(sprite);
    if ((unsigned)s.sectnum < (unsigned)MAX_SECTORS)
        spriteUnlinkSector(sprite);
    spriteTrackedSet(s.sectnum, SPRITE_NO_SECTOR);
    pushHead(&spriteLists.statusHead[MAX_STATUS], spriteLists.statusPrev, spriteLists.statusNext, sprite);
    spriteTrackedSet(s.statnum, SPRITE_FREE);
    spriteCount--;
    return 0;
}

int spriteChangeStatus(int sprite, int status)
{
    if (engineHooks.hookChangeSpriteStatus)
        return engineHooks.hookChangeSpriteStatus(sprite, status);
    if ((unsigned)status > (unsigned)MAX_STATUS || spriteArray[sprite].statnum == SPRITE_FREE)
        return -1;
    if (spriteArray[sprite].statnum == status)
        return 0;
    spriteUnlinkStatus(sprite);
    spriteLinkStatus(sprite, status);
    return 0;
}

int spriteChangeSector(int sprite, int sector)
{
    if (engineHooks.hookChangeSpriteSector)
        return engineHooks.hookChangeSpriteSector(sprite, sector);
    if ((unsigned)sector > (unsigned)MAX_SECTORS || spriteArray[sprite].sectnum == SPRITE_NO_SECTOR)
        return -1;
    int16_t old = spriteArray[sprite].sectnum;
    if (old == sector)
        return 0;
    // The "no sector" chain goes stale with the first insertion after a reset (inserts overwrite the links
    // of its members), so it is never relinked: splicing into it would rewrite links of live lists.
    if (old >= 0 && old < MAX_SECTORS)
        spriteUnlinkSector(sprite);
    if (sector < MAX_SECTORS)
        spriteLinkSector(sprite, sector);
    else
        spriteTrackedSet(spriteArray[sprite].sectnum, SPRITE_NO_SECTOR);
    return 0;
}

void spriteClearRecord(int sprite)
{
    spriteChanged(sprite);
    memset(&spriteArray[sprite], 0, sizeof(Sprite));
    spriteArray[sprite].sectnum = SPRITE_NO_SECTOR;
    spriteArray[sprite].statnum = SPRITE_FREE;
}
