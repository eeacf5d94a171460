// Stacked-sector drawing. The view's own drawrooms pass only scans; the scan phase here walks level by level
// through the stacked ceilings and floors it saw, picks a sector to draw each group's far side from, and the drawing
// phase draws the levels farthest first with their own masked passes, the viewer's level last.
#include "stackdraw.h"

#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "geometry.h"
#include "hooks.h"
#include "maskedpass.h"
#include "sectorquery.h"
#include "spriteshape.h"
#include "stacksector.h"
#include "util.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Sprite entries gathered per level slot. The group array runs parallel to this one and means
// something only for entries of kind STACK_SPRITE_IN_GROUP; the other kinds store 0 there.
uint16_t renderStackLevelSprites[STACK_LEVEL_SLOTS][STACK_LEVEL_SPRITES];
uint8_t renderStackLevelSpriteGroups[STACK_LEVEL_SLOTS][STACK_LEVEL_SPRITES];
uint16_t renderStackLevelSpriteCounts[STACK_LEVEL_SLOTS];
int16_t renderStackGroupSector[256];
int16_t renderStackGroupDistance[256];

namespace
{

constexpr int32_t LEVELS_PER_SIDE = 8;

// Working state of renderStackDrawLevels: the scan phase fills the group lists and level ranges,
// and the drawing phase walks them back from the deepest level. A group is accepted at most once
// over both sides, so 256 places per side suffice.
struct StackDrawState
{
    int16_t groups[2][256]; // accepted groups per side, in acceptance order
    int32_t groupCount[2];
    int32_t levelFirst[2][LEVELS_PER_SIDE]; // [first, end) of each level's groups in groups[side]
    int32_t levelEnd[2][LEVELS_PER_SIDE];
    int32_t deepestLevel[2]; // -1 when the side reached no level
    // One bit per group, shared by both sides, so a group accepted on side 0 is refused on side 1.
    // Group 10 is bit 2 of byte 1.
    uint8_t taken[256 / 8];
    // The sectors seen by the view's own pass, put back before side 1 is scanned because scanning
    // side 0 can overwrite renderSectorSeen.
    uint8_t savedSeen[MAX_SECTORS / 8];
    uint8_t unionSeen[MAX_SECTORS / 8];
    // Pictures replaced by STACK_HIDDEN_PICTURE, by side and sector. An entry is meaningful only
    // between hiding and restoring.
    int16_t savedPictures[2][MAX_SECTORS];
};
StackDrawState stack;

bool glActive(void)
{
#if THORNVEL_GL
    return renderMode == 3;
#else
    return false;
#endif
}

// Slots count outwards from the viewer's slot 8: side 0 runs from 7 down to 0, side 1 from 9 up to
// 16. Side 1 at level 2 gives 8 + 1 * 3 = 11.
int32_t levelSlot(int32_t side, int32_t level)
{
    return STACK_VIEWER_LEVEL + (2 * side - 1) * (level + 1);
}

bool slotFull(int32_t slot)
{
    return renderStackLevelSpriteCounts[slot] >= STACK_LEVEL_SPRITES;
}

// Does no bounds check itself, so callers must test slotFull for the same slot first.
void slotAppend(int32_t slot, uint16_t entry, uint8_t group)
{
    uint16_t &n = renderStackLevelSpriteCounts[slot];
    renderStackLevelSprites[slot][n] = entry;
    renderStackLevelSpriteGroups[slot][n] = group;
    n++;
}

bool groupBoundsValid(int32_t g)
{
    return renderStackGroupBoundsValid[g >> 3] & (1 << (g & 7));
}

// The far-side chain of a group: its floors when looking up through ceilings, its ceilings when looking down.
int16_t farChainHead(int32_t g, int32_t side)
{
    return StackGroupChains.head[g][side ^ 1];
}

int16_t chainNext(int32_t s, int32_t cf)
{
    return StackGroupChains.next[s][cf];
}

// The quick scan of one sector: 1 when it formed a run of visible walls.
bool quickScanFormsRun(int16_t s)
{
#if THORNVEL_GL
    if (glActive())
        return glRenderer.glpoly_scanSectorQuick && glRenderer.glpoly_scanSectorQuick(s) > 0;
#endif
    // Both counts start at zero so that the test below reflects sector s alone; the results of an
    // earlier scan are lost.
    renderSegmentCount = 0;
    renderBunchCount = 0;
    renderScanSector(s);
    return renderBunchCount > 0;
}

// Chooses the sector the far side of group g is drawn from, nearest to the viewer, and its distance key.
void chooseStartSector(int32_t g, int32_t side)
{
    // A far-side sector that contains the viewer in x and y wins at once with key 0. Otherwise
    // each sector is measured by its nearest wall point, and one that beats the best distance so
    // far becomes the candidate if its quick scan forms a run.
    int32_t vx = renderView.x, vy = renderView.y;
    int16_t head = farChainHead(g, side);
    int32_t candidate = -1, best = INT32_MAX, key = -1;
    // Bounds the walk, so a chain that loops back on itself still ends.
    int32_t guard = 0;
    for (int16_t s = head; s >= 0 && s < sectorCount && guard < MAX_SECTORS; s = chainNext(s, side ^ 1), guard++)
    {
        if (sectorContainsPoint(vx, vy, s))
        {
            candidate = s;
            key = 0;
            break;
        }
        const Sector &sec = sectorArray[s];
        bool nearer = false;
        int32_t nearest = best;
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            int32_t p[2];
            wallNearestPoint(vx, vy, (int16_t)w, p);
            // Distance is the sum of the x and y differences, not the straight line: offsets of 30
            // and 40 give 70. It is summed in 64 bits and then capped so that it fits the 32-bit
            // comparison.
            int64_t d = llabs((int64_t)p[0] - vx) + llabs((int64_t)p[1] - vy);
            int32_t distance = d > INT32_MAX ? INT32_MAX : (int32_t)d;
            if (distance < nearest)
            {
                nearest = distance;
                nearer = true;
            }
        }
        if (!nearer)
            continue;
        best = nearest;
        if (quickScanFormsRun(s))
        {
            candidate = s;
            key = nearest;
        }
    }
    // Without a candidate both values become -1; scanSide and drawGroup take a negative sector as
    // nothing to draw from.
    renderStackGroupSector[g] = (int16_t)candidate;
    renderStackGroupDistance[g] = (int16_t)(candidate >= 0 ? key : -1);
}

// Bytes in use of a sector bit set, rounded up: 9 sectors need 2 bytes.
int32_t seenBytes(void)
{
    return (sectorCount + 7) >> 3;
}

void orSeenInto(uint8_t *into)
{
    for (int32_t i = 0; i < seenBytes(); i++)
        into[i] |= renderSectorSeen[i];
}

// The view's arguments, copied from renderView once before the first pass so that every pass and
// hook call gets the same view. The angle is held twice: the fine one for drawrooms, the other for
// the sprite hook.
struct ViewCall
{
    int32_t x, y, z, angle, horizon;
    int16_t angle2048;
};

void drawFrom(const ViewCall &v, int16_t sector)
{
    drawrooms(v.x, v.y, v.z, v.angle, v.horizon, sector);
}

// Accepts the groups of one level seen in the visited sectors; the number accepted.
int32_t acceptLevelGroups(int32_t side, int32_t level)
{
    // Groups are appended in sector order, so the level's range stays contiguous. Looking up reads
    // ceilings and looking down reads floors; a group seen through several sectors is taken at the
    // first one that passes the tests.
    stack.levelFirst[side][level] = stack.groupCount[side];
    bool gl = glActive();
    for (int32_t i = 0; i < sectorCount; i++)
    {
        if (!(renderSectorSeen[i >> 3] & (1 << (i & 7))))
            continue;
        int32_t g = stackGetSectorGroup(i, side);
        if (g < 0 || g >= 256 || (stack.taken[g >> 3] & (1 << (g & 7))))
            continue;
        // The bounds bits are required only without the GL renderer, since renderStackPrepare sets
        // up the bounds tables just for that case.
        if (!gl && !groupBoundsValid(g))
            continue;
        const Sector &sec = sectorArray[i];
        uint16_t flags = side == 0 ? sec.ceilingflags : sec.floorflags;
        // z grows downwards, so the viewer must be at or below the ceiling, or at or above the
        // floor. Flag bit 2 waives this height test.
        bool visible = side == 0 ? renderView.z >= sec.ceilingz : renderView.z <= sec.floorz;
        if (!(flags & 2) && !visible)
            continue;
        stack.taken[g >> 3] |= (uint8_t)(1 << (g & 7));
        stack.groups[side][stack.groupCount[side]++] = (int16_t)g;
    }
    stack.levelEnd[side][level] = stack.groupCount[side];
    return stack.levelEnd[side][level] - stack.levelFirst[side][level];
}

// Each level accepts groups from the sectors the previous level saw, picks their start sectors,
// sorts them and scans beyond them to find the next level. It ends at the first level without
// groups or at the last slot of the side.
void scanSide(int32_t side, const ViewCall &v)
{
    stack.deepestLevel[side] = -1;
    for (int32_t level = 0; level < LEVELS_PER_SIDE; level++)
    {
        // Set before any scan, because renderStackAddSprite files sprites under this slot.
        renderStackLevel = levelSlot(side, level);
        int32_t count = acceptLevelGroups(side, level);
        if (count == 0)
        {
            stack.deepestLevel[side] = level - 1;
            return;
        }
        int16_t *groups = &stack.groups[side][stack.levelFirst[side][level]];
        // Quick mode covers only the choice of start sectors, with sprite collection switched off,
        // and both flags are set back before the real scans.
        renderStackScanQuick = 1;
        renderStackCollectSprites = 0;
        for (int32_t i = 0; i < count; i++)
            chooseStartSector(groups[i], side);
        renderStackScanQuick = 0;
        renderStackCollectSprites = 1;
        // Must follow the choice of start sectors, which sets the keys. The drawing phase keeps
        // this order, so the groups of a level are drawn by decreasing key.
        qsort(groups, (size_t)count, sizeof(int16_t), renderStackCompareGroups);

        // The last level is accepted and sorted but not scanned further, as no slot is left for a
        // level behind it.
        bool last = level == LEVELS_PER_SIDE - 1;
        if (count > 1 && !last)
            memset(stack.unionSeen, 0, (size_t)seenBytes());
        for (int32_t i = 0; i < count; i++)
        {
            int32_t g = groups[i];
            // Tags the sprites collected by the next scan with this group.
            renderStackGroup = g;
            if (renderStackGroupSector[g] >= 0 && !last)
            {
                drawFrom(v, (int16_t)(renderStackGroupSector[g] + MAX_SECTORS));
                if (count > 1)
                    orSeenInto(stack.unionSeen);
            }
        }
        if (last)
        {
            stack.deepestLevel[side] = level;
            return;
        }
        // The next level reads renderSectorSeen, so with several groups it must hold the sectors
        // of all of them and not just those of the last scan.
        if (count > 1)
            memcpy(renderSectorSeen, stack.unionSeen, (size_t)seenBytes());
    }
}

void setLevelPictures(int32_t side, int32_t level, int32_t mode)
{
    for (int32_t i = stack.levelFirst[side][level]; i < stack.levelEnd[side][level]; i++)
        renderStackSetGroupPictures(stack.groups[side][i], side, mode);
}

void drawGroup(int32_t g, int32_t side, const ViewCall &v, StackSpriteHook hook, int32_t smoothing)
{
    renderStackGroup = g;
    // Hidden even when the group has no start sector, because setLevelPictures later restores all
    // groups of the level and would otherwise write back pictures that were never saved.
    renderStackSetGroupPictures(g, side, 0);
    int16_t start = renderStackGroupSector[g];
    if (start < 0)
        return;
    renderStackMaskPassUsed = 0;
    // Runs pass 1 and then pass 0 when r_stack_nomaskpass is set, otherwise pass 0 alone. If pass
    // 1 leaves renderStackMaskPassUsed at 0, its drawing stands and pass 0 is skipped; otherwise
    // the sectors it saw are kept for the second pass.
    for (int32_t pass = r_stack_nomaskpass ? 1 : 0; pass >= 0; pass--)
    {
        renderStackMaskPass = pass;
        drawFrom(v, (int16_t)(start + MAX_SECTORS));
        if (pass == 1)
        {
            if (!renderStackMaskPassUsed)
            {
                renderStackMaskPass = 0;
                break;
            }
            memcpy(renderStackDrawnSectors, renderSectorSeen, (size_t)seenBytes());
        }
    }
    // The level's sprites are appended next and the hook runs on that list, so this reset must
    // come before both and the masked pass after them.
    if (renderStackCollectSprites != 1)
        renderSpriteCount = 0;
    renderStackCopyLevelSprites();
    if (hook)
        hook(v.x, v.y, v.z, v.angle2048, smoothing);
    renderMaskedPass();
}

} // namespace

void renderStackPrepare(void)
{
    if (stackGroupCount <= 0)
        return;
    // From here until the drawing phase, renderStackAddSprite files sprites into the level lists
    // instead of renderSpriteList.
    renderStackActive = 1;
    memset(renderStackLevelSpriteCounts, 0, sizeof(renderStackLevelSpriteCounts));
    memset(renderStackGroupBoundsValid, 0, (size_t)((stackGroupCount + 7) / 8));
    if (glActive())
        return;
    // One entry per group and view column: 8 groups at width 1920 need 15360. The tables only
    // grow, and old contents may be dropped because the valid bits were just cleared.
    int64_t need = (int64_t)stackGroupCount * viewWindow.width;
    if (need > renderStackGroupCapacity)
    {
        free(renderStackGroupTop);
        free(renderStackGroupBottom);
        renderStackGroupTop = (int16_t *)memoryAlloc((size_t)need * sizeof(int16_t));
        renderStackGroupBottom = (int16_t *)memoryAlloc((size_t)need * sizeof(int16_t));
        renderStackGroupCapacity = (int32_t)need;
    }
}

// Returns 1 only when the list that should take the sprite is full; a sprite that is deliberately
// ignored also gives 0. On a map with groups nothing is added directly once the drawing phase has
// cleared renderStackActive.
int32_t renderStackAddSprite(int16_t sprite, int16_t sector)
{
    if (!renderStackActive)
    {
        if (stackGroupCount > 0)
            return 0;
        if (renderSpriteCount >= renderSpriteCapacity)
            return 1;
        Sprite &copy = renderSpriteList[renderSpriteCount++];
        copy = spriteArray[sprite];
        copy.owner = sprite;
        copy.extra = 0;
        return 0;
    }
    if (renderStackMaskPass)
        return 0;
    int32_t level = renderStackLevel;
    if (level < 0 || level >= STACK_LEVEL_SLOTS)
        return 0;
    if (slotFull(level))
        return 1;
    if (renderStackGroup >= 0)
        slotAppend(level, (uint16_t)(sprite | STACK_SPRITE_IN_GROUP), (uint8_t)renderStackGroup);
    else
        slotAppend(level, (uint16_t)sprite, 0);

    const Sprite &sp = spriteArray[sprite];
    if ((sp.cstat & 0x30) == 0x20)
        return 0;
    int32_t cg = stackGetSectorGroup(sector, 0), fg = stackGetSectorGroup(sector, 1);
    if (cg < 0 && fg < 0)
        return 0;
    // A sprite that pokes through a stacked plane is also filed one slot up or down. With the
    // ceiling at -8192, a bottom of -4096 and a height of 8192, the top is -12288 and lies above
    // the ceiling, so the slot above gets an entry too. A full neighbour slot is skipped without
    // changing the result.
    int32_t height = 0;
    int32_t bottom = (int32_t)((int64_t)sp.z + spriteBottomOffset(&sp, &height, 1));
    int64_t top = (int64_t)bottom - height;
    const Sector &sec = sectorArray[sector];
    // Slots 0 and 16 are never scanned, so the neighbours stay inside the table.
    if (cg >= 0 && top < sec.ceilingz && level > 0 && !slotFull(level - 1))
        slotAppend(level - 1, (uint16_t)(sprite | STACK_SPRITE_UP), 0);
    if (fg >= 0 && bottom > sec.floorz && level < STACK_LEVEL_SLOTS - 1 && !slotFull(level + 1))
        slotAppend(level + 1, (uint16_t)(sprite | STACK_SPRITE_DOWN), 0);
    return 0;
}

void renderStackCopyLevelSprites(void)
{
    int32_t level = renderStackLevel;
    if (level < 0 || level >= STACK_LEVEL_SLOTS)
        return;
    for (int32_t i = 0; i < renderStackLevelSpriteCounts[level]; i++)
    {
        if (renderSpriteCount >= renderSpriteCapacity)
            return;
        uint16_t entry = renderStackLevelSprites[level][i];
        // The low 14 bits are the sprite and the top two the kind: 0xC005 is sprite 5 collected
        // inside a group.
        int16_t s = (int16_t)(entry & 0x3fff);
        uint16_t kind = entry & 0xc000;
        const Sprite &sp = spriteArray[s];
        int32_t sector = sp.sectnum;
        if (kind == STACK_SPRITE_IN_GROUP)
        {
            if (renderStackLevelSpriteGroups[level][i] != renderStackGroup)
                continue;
        }
        else if (kind != STACK_SPRITE_PLAIN)
        {
            int32_t cf = kind == STACK_SPRITE_UP ? 0 : 1;
            if (sector < 0 || sector >= sectorCount)
                continue;
            // Only an entry that moved away from the viewer crossed the group now being drawn. An
            // up entry in slot 7 came from slot 8 through that ceiling group and is compared; one
            // in slot 9 came from slot 10 through another group, so it is not.
            bool groupChecked = cf == 0 ? level < STACK_VIEWER_LEVEL : level > STACK_VIEWER_LEVEL;
            if (groupChecked && stackGetSectorGroup(sector, cf) != renderStackGroup)
                continue;
            // The copy is given the sector on the far side of the plane, where this level is
            // drawn; with no sector there, the sprite is left out.
            sector = stackFindSectorAcross(sp.x, sp.y, sector, cf);
            if (sector < 0)
                continue;
        }
        Sprite &copy = renderSpriteList[renderSpriteCount++];
        copy = sp;
        copy.owner = s;
        copy.extra = 0;
        copy.sectnum = (int16_t)sector;
    }
}

// Hiding and restoring must alternate: a second hide would save the hidden picture over the real
// one. The flag test below is the same in both modes, so planes skipped when hiding are skipped
// when restoring.
void renderStackSetGroupPictures(int32_t group, int32_t side, int32_t mode)
{
    if (group < 0 || group >= 256 || side < 0 || side > 1)
        return;
    int32_t guard = 0;
    for (int16_t s = StackGroupChains.head[group][side]; s >= 0 && s < sectorCount && guard < MAX_SECTORS;
         s = chainNext(s, side), guard++)
    {
        Sector &sec = sectorArray[s];
        uint16_t flags = side == 0 ? sec.ceilingflags : sec.floorflags;
        if (flags & 0x180)
            continue;
        int16_t &picture = side == 0 ? sec.ceilingpicnum : sec.floorpicnum;
        if (mode == 0)
        {
            stack.savedPictures[side][s] = picture;
            picture = STACK_HIDDEN_PICTURE;
        }
        else
            picture = stack.savedPictures[side][s];
    }
}

// A positive result puts b first: keys 100 and 900 give 800. The keys are 16-bit, so the
// difference cannot overflow.
int renderStackCompareGroups(const void *a, const void *b)
{
    int32_t da = renderStackGroupDistance[*(const int16_t *)a & 255];
    int32_t db = renderStackGroupDistance[*(const int16_t *)b & 255];
    return db - da;
}

void renderStackDrawLevels(StackSpriteHook hook, int16_t sector, int32_t mirror, int32_t smoothing)
{
    if (stackGroupCount <= 0)
        return;
    ViewCall v = {renderView.x,    renderView.y, renderView.z, renderView.angleFine, renderView.horizonInput,
                  renderView.angle};

    // Scan phase: every drawrooms below only scans.
    memcpy(stack.savedSeen, renderSectorSeen, (size_t)seenBytes());
    // Cleared once for both sides, not per side, which keeps a group from being hidden and drawn
    // twice.
    memset(stack.taken, 0, sizeof(stack.taken));
    stack.groupCount[0] = stack.groupCount[1] = 0;
    for (int32_t side = 0; side < 2; side++)
    {
        renderStackSide = side;
        if (side == 1)
            memcpy(renderSectorSeen, stack.savedSeen, (size_t)seenBytes());
        scanSide(side, v);
    }

    // Drawing phase, farthest level first.
    renderStackActive = 0;
    renderStackCollectSprites = 0;
    for (int32_t side = 0; side < 2; side++)
    {
        renderStackSide = side;
        // While a level is drawn, the planes leading to the next deeper one stay hidden, and they
        // are restored once its groups are done. With deepest level 2 the order is draw 2, draw 1,
        // restore 2, draw 0, restore 1.
        for (int32_t level = stack.deepestLevel[side]; level >= 0; level--)
        {
            renderStackLevel = levelSlot(side, level);
            renderStackCollectSprites = level == LEVELS_PER_SIDE - 1 ? 1 : 0;
            for (int32_t i = stack.levelFirst[side][level]; i < stack.levelEnd[side][level]; i++)
                drawGroup(stack.groups[side][i], side, v, hook, smoothing);
            if (stack.deepestLevel[side] > level)
                setLevelPictures(side, level + 1, 1);
        }
    }

    // Back to the viewer's own level, outside any group, before its sector is drawn and its
    // sprites are copied.
    renderStackSide = -1;
    renderStackGroup = -1;
    renderStackLevel = STACK_VIEWER_LEVEL;
    renderStackCollectSprites = 0;
    drawFrom(v, (int16_t)(sector + MAX_SECTORS * (mirror ? 1 : 0)));
    renderStackCopyLevelSprites();
    renderStackCollectSprites = 1;
    // The level 0 planes border the viewer's level, so they stay hidden until it has been drawn.
    for (int32_t side = 0; side < 2; side++)
        if (stack.deepestLevel[side] >= 0)
            setLevelPictures(side, 0, 1);
}
