// The four snapshot tables that name the saved game state, their hooks and stashes, and the check that a state
// read from outside is sound before the game follows its indices.
#include "snapshot.h"

#include "actordata.h"
#include "actorphysics.h"
#include "concompile.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "hooks.h"
#include "levelentry.h"
#include "levelsetup.h"
#include "levelstate.h"
#include "maprecords.h"
#include "mapfile.h"
#include "network.h"
#include "osd.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectors.h"
#include "sectors.h"
#include "spawn.h"
#include "spritesound.h"
#include "stacksector.h"
#include "util.h"
#include "view.h"

#include <cstring>
#include <iterator>

// While this is 0, the autoAim value read from the save stays; otherwise sv_restoreplayers
// replaces it for the local player after all the records are in place.
uint8_t svLocalAimOverride = 0;
#if THORNVEL_GL
int32_t (*svModelAnimClock)(void) = nullptr;
#endif

// One player's part of the player stash.
#pragma pack(push, 1)
struct PlayerStashRecord
{
    // Copied as raw bytes from the slot, so a loaded name may fill all 32 bytes; sv_restoreplayers
    // forces the terminator.
    char name[32];
    int32_t colour;
    int32_t team;
    uint8_t frags[16];
    PlayerState state;
};
#pragma pack(pop)
// The fields before the state take 32 + 4 + 4 + 16 = 56 bytes and PlayerState the other 1252. A
// change to PlayerState's size stops the build here, because it would shift everything saved after
// the first record.
static_assert(sizeof(PlayerStashRecord) == 1308);
constexpr int32_t PLAYER_STASH_SIZE = MAX_PLAYERS * (int32_t)sizeof(PlayerStashRecord);
// 16 players of 1308 bytes each. Slots without a player take their full room too, so the row has a
// fixed length.
static_assert(PLAYER_STASH_SIZE == 20928);
// The hooks copy whole quotes of this size, so each quote buffer must hold at least 128 bytes. The
// last byte is forced to 0 on loading, which leaves 127 for text.
constexpr int32_t QUOTE_SIZE = 128;

namespace
{

// Lives for the process: the stashes through which data behind per-slot pointers is saved, and the values the
// tables carry that the world keeps in another form.
struct SnapshotStashes
{
    // Plain bytes rather than an array of records: the hooks move each PlayerStashRecord in and
    // out with memcpy, so its packed layout sets no alignment demands here.
    uint8_t playerStash[PLAYER_STASH_SIZE] = {};
    // One bit per quote, set when the quote had a buffer at stashing. Without it a loader could
    // not tell an absent quote from stale bytes in the stash.
    uint8_t quoteBits[MAXQUOTES / 8] = {};
    // Takes the loaded state of a slot that has no PlayerState of its own, so that the restore
    // loop needs no special case. The contents are not used afterwards.
    PlayerState scratchPlayer = {};
    // The world keeps no tail of the free list; the row carries the one found at writing.
    int16_t freeListTail = -1;
    // Per-sprite byte array and the pointers that the indirect rows name.
    Wall *walls = wallStore;
    // The table rows hold the addresses of these pointer members, not of the arrays. That lets the
    // tables stay constant while sv_preparetables redirects the rows to the current arrays.
    Sector *sectors = sectorStore;
    Sprite *sprites = spriteStore;
    SpriteExt *spriteExts = spriteExtStore;
    // Unlike the four pointers above, this one is not refreshed by sv_preparetables; it keeps
    // naming g_spriteSpecialHit.
    uint8_t *spriteBytes = g_spriteSpecialHit;
    // The level keeps its geometry links as records; the tables carry them as seven arrays of int32.
    struct
    {
        // The suffix 1 stands for index 0 of a record's pairs and the suffix 2 for index 1. The
        // order of the seven rows in svgm_anms follows this declaration.
        int32_t sector[MAX_GEOMETRY_SECTORS], viewSector1[MAX_GEOMETRY_SECTORS], x1[MAX_GEOMETRY_SECTORS];
        int32_t y1[MAX_GEOMETRY_SECTORS], x2[MAX_GEOMETRY_SECTORS], y2[MAX_GEOMETRY_SECTORS];
        int32_t viewSector2[MAX_GEOMETRY_SECTORS];
    } geometry = {};
} st;

// The quotes row reaches the stash through this pointer, and a null pointer empties an indirect
// row. sv_allocquotestash therefore has to run before that row is walked.
uint8_t *svquotestash = nullptr;

// Reports and raises the flag but does not stop the table walk itself. It returns void so that a
// hook can report and leave in one statement, before it uses the bad value.
void noteUnsound(const char *what, int32_t index, int32_t value)
{
    osdWriteFormatted("Savegame state: %s %d holds %d, outside its range.\n", what, index, value);
    svHookFailed = 1;
}

// ---- hooks ----

void sv_rebuildstack(void)
{
    // Runs on loading, after the group and link rows have been read. All the tests come before the
    // rebuild, because the rebuild works from these numbers and they may come from a damaged file.
    if (stackGroupCount < 0 || stackGroupCount > MAX_STACK_GROUPS)
        return noteUnsound("stacked-sector group count", 0, stackGroupCount);
    // Index 0 and 1 of each pair are checked alike, and -1 is accepted as "no group". The limit is
    // the capacity MAX_STACK_GROUPS, not the current group count.
    for (int32_t s = 0; s < sectorCount; s++)
        for (int cf = 0; cf < 2; cf++)
            if (StackSectorGroups[s][cf] < -1 || StackSectorGroups[s][cf] >= MAX_STACK_GROUPS)
                return noteUnsound("stacked-sector group of sector", s, StackSectorGroups[s][cf]);
    // A link names another wall, so its limit is the current wallCount; -1 means that there is no
    // link.
    for (int32_t w = 0; w < wallCount; w++)
        for (int cf = 0; cf < 2; cf++)
            if (StackWallLinks[w][cf] < -1 || StackWallLinks[w][cf] >= wallCount)
                return noteUnsound("stacked-sector link of wall", w, StackWallLinks[w][cf]);
    // Reached only when the count, the groups and the links have all passed. The mode depends on
    // whether the loaded map has any groups: 2 with at least one, 1 with none.
    stackRebuildGroups(stackGroupCount > 0 ? 2 : 1);
}

// Does nothing, but gives svgm_scri its hook row. Removing that row would break the assertion that
// the table has two rows after its name.
void sv_emptyhook(void) {}

void packGeometryLinks(void)
{
    // Copies all the records, not just the first geometryCount, because the rows that carry them
    // have a fixed length.
    for (int32_t i = 0; i < MAX_GEOMETRY_SECTORS; i++)
    {
        const GeometrySector &g = g_view.geometry[i];
        st.geometry.sector[i] = g.sector;
        st.geometry.viewSector1[i] = g.viewSector[0];
        st.geometry.x1[i] = g.offsetX[0];
        st.geometry.y1[i] = g.offsetY[0];
        st.geometry.x2[i] = g.offsetX[1];
        st.geometry.y2[i] = g.offsetY[1];
        st.geometry.viewSector2[i] = g.viewSector[1];
    }
}

void unpackGeometryLinks(void)
{
    for (int32_t i = 0; i < MAX_GEOMETRY_SECTORS; i++)
    {
        GeometrySector &g = g_view.geometry[i];
        // Sector numbers were widened to 32 bits for the table and are narrowed again here. A
        // value outside 16 bits would change in the cast; the range check in checkEffects sees the
        // narrowed number.
        g.sector = (int16_t)st.geometry.sector[i];
        g.viewSector[0] = (int16_t)st.geometry.viewSector1[i];
        g.offsetX[0] = st.geometry.x1[i];
        g.offsetY[0] = st.geometry.y1[i];
        g.offsetX[1] = st.geometry.x2[i];
        g.offsetY[1] = st.geometry.y2[i];
        g.viewSector[1] = (int16_t)st.geometry.viewSector2[i];
    }
}

// The animation list names its values by tagged references; the saved form is each reference's byte offset from
// the first sector record (walls counted after all 4096 sectors), converted on saving and checked on reading.
// The table's first save hook also packs the geometry links for their rows, and its first load hook after them
// (the fog mode's) unpacks them.
int32_t animationOffsets[MAX_SECTOR_ANIMATIONS];

void sv_animptrstooffsets(void)
{
    // Placed in this hook because it runs on saving before the geometry rows further down the
    // table are written.
    packGeometryLinks();
    // Entries past the count are stored as 0, so leftover references from finished animations are
    // neither converted nor saved.
    for (int32_t i = 0; i < MAX_SECTOR_ANIMATIONS; i++)
        animationOffsets[i] = i < g_animations.count ? Sector_AnimationRefToOffset(g_animations.value[i]) : 0;
}

void sv_animoffsetstoptrs(void)
{
    // The count row has already been read at this point and may hold anything, so it is bounded
    // before it limits a loop over fixed arrays.
    if (g_animations.count < 0 || g_animations.count > MAX_SECTOR_ANIMATIONS)
        return noteUnsound("sector animation count", 0, g_animations.count);
    for (int32_t i = 0; i < g_animations.count; i++)
    {
        // The hook is also flagged for saving, where it turns the offsets just made back into the
        // same references. An offset that names no animatable value ends the hook and makes the
        // read fail; entries before it have then been replaced already.
        const SectorAnimationRef ref = Sector_AnimationRefFromOffset(animationOffsets[i]);
        if (ref.kind < 0 || !Sector_AnimationValue(ref))
            return noteUnsound("sector animation value", i, animationOffsets[i]);
        g_animations.value[i] = ref;
    }
}

void sv_restorefogmode(void)
{
    // This hook follows both the geometry rows and the level flags, so both are complete here.
    // Moved above either, it would work from the values of the state being replaced.
    unpackGeometryLinks();
    // Any non-zero fourth level flag selects fog mode 2, and zero selects mode 0.
    Game_SetFogMode(g_levelFlags[3] ? 2 : 0);
}

void sv_allocquotestash(void)
{
    // Allocated on the first save or load and then reused, so that the address the quotes row
    // reads through stays valid between walks.
    if (!svquotestash)
        svquotestash = (uint8_t *)memoryCalloc(MAXQUOTES, QUOTE_SIZE);
}

void sv_stashquotes(void)
{
    // The bits are cleared first, or a quote that has since lost its buffer would still count as
    // present. The stash bytes of absent quotes are left as they were, since the bits decide what
    // is restored.
    memset(st.quoteBits, 0, sizeof(st.quoteBits));
    for (int32_t i = 0; i < MAXQUOTES; i++)
        if (g_quotes[i])
        {
            // Quote 10, for example, sets bit 2 of byte 1 (10 >> 3 = 1, 10 & 7 = 2), and its text
            // goes to offset 10 * 128 = 1280 of the stash.
            st.quoteBits[i >> 3] |= (uint8_t)(1 << (i & 7));
            memcpy(svquotestash + (size_t)i * QUOTE_SIZE, g_quotes[i], QUOTE_SIZE);
        }
}

void sv_restorequotes(void)
{
    // Quotes whose bit is clear are skipped, so a buffer that already exists for such a quote
    // keeps its present text.
    for (int32_t i = 0; i < MAXQUOTES; i++)
        if (st.quoteBits[i >> 3] & (1 << (i & 7)))
        {
            // The quote may have no buffer in the running game even though the save holds one, so
            // the buffer must exist before the copy.
            Con_EnsureQuoteBuffer(i);
            memcpy(g_quotes[i], svquotestash + (size_t)i * QUOTE_SIZE, QUOTE_SIZE);
            // A quote from a file may lack its terminator.
            g_quotes[i][QUOTE_SIZE - 1] = 0;
        }
}

void sv_stashplayers(void)
{
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
    {
        // Starts from zeros, so a slot without a PlayerState saves a zero state instead of what an
        // earlier save left in the stash.
        PlayerStashRecord r = {};
        const PlayerSlot &slot = g_player[i];
        memcpy(r.name, slot.name, sizeof(r.name));
        r.colour = slot.colour;
        r.team = slot.team;
        memcpy(r.frags, slot.frags, sizeof(r.frags));
        if (g_playerState[i])
            r.state = *g_playerState[i];
        memcpy(st.playerStash + (size_t)i * sizeof(r), &r, sizeof(r));
    }
}

void sv_restoreplayers(void)
{
    // Every player of the chain gets its records first, so that none of them loads into scratch.
    for (int32_t i = 0, steps = 0; i >= 0 && i < MAX_PLAYERS && steps < MAX_PLAYERS; i = g_playerListNext[i], steps++)
        Player_Allocate(i);
    // Runs over all the slots, not just the chain. Slots without a PlayerState still get their
    // name, colour, team and frags, while the state goes to the scratch record.
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
    {
        PlayerStashRecord r;
        memcpy(&r, st.playerStash + (size_t)i * sizeof(r), sizeof(r));
        PlayerSlot &slot = g_player[i];
        memcpy(slot.name, r.name, sizeof(slot.name));
        slot.name[sizeof(slot.name) - 1] = 0;
        slot.colour = r.colour;
        slot.team = r.team;
        memcpy(slot.frags, r.frags, sizeof(slot.frags));
        PlayerState *ps = g_playerState[i] ? g_playerState[i] : &st.scratchPlayer;
        *ps = r.state;
    }
    // Has to come after the loop, which would otherwise overwrite the setting with the saved
    // value. The index and the record are tested because the local player may have no state.
    if (svLocalAimOverride && g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
        g_playerState[g_myPlayer]->autoAim = (uint8_t)g_settings.cl_autoaim;
}

#if THORNVEL_GL
int32_t modelClock(void)
{
    // While no clock function is installed, the modelAnimClock variable supplies the time.
    return svModelAnimClock ? svModelAnimClock() : modelAnimClock;
}

// Model animation start times are stored relative to the model clock, a set time staying non-zero.
void sv_prespriteextsave(void)
{
    // Changes the live times in place, so sv_postspriteext must run after the row is written. With
    // the clock at 5000, a start of 4800 is stored as -200. A start of 5000 would give 0, which
    // means "not set", so it is stored as 1 and comes back as 5001.
    const int32_t now = modelClock();
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteExtArray[i].modelAnimTime)
        {
            int32_t t = spriteExtArray[i].modelAnimTime - now;
            spriteExtArray[i].modelAnimTime = t ? t : 1;
        }
}

// On saving this undoes sv_prespriteextsave; on loading it ties the times to the present clock. A
// stored -200 read when the clock is 300 becomes 100, so the animation is still 200 ms old.
void sv_postspriteext(void)
{
    const int32_t now = modelClock();
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteExtArray[i].modelAnimTime)
            spriteExtArray[i].modelAnimTime += now;
}
#endif

// ---- rows ----

constexpr int32_t textLength(const char *t)
{
    // Counts without the terminator, which matches how text rows are written: "blK:udnt" gives 8.
    // Being constexpr, it lets the tables be built at compile time.
    int32_t n = 0;
    while (t[n])
        n++;
    return n;
}

constexpr SaveFieldSpec str(const char *text)
{
    // Text is handled as elements of one byte, so the count is the length of the text.
    return SaveFieldSpec{SV_STRING, text, nullptr, 1, textLength(text), nullptr, 0, 0};
}

constexpr SaveFieldSpec row(uint32_t flags, const void *ptr, uint32_t size, int32_t count)
{
    // For a fixed number of elements; such a row occupies size * count bytes. Capacity stays 0
    // because it has a meaning only for rows with a count source.
    return SaveFieldSpec{flags, ptr, nullptr, size, count, nullptr, 0, 0};
}

// A row whose element count is the 16-bit or 32-bit variable; capacity bounds what a file may say.
constexpr SaveFieldSpec counted(uint32_t flags, const void *ptr, uint32_t size, const void *countVar, int32_t capacity)
{
    // The literal count is left at 0, since the number comes from countVar when the row is walked.
    // The row that loads countVar therefore has to stand earlier in the table.
    return SaveFieldSpec{flags, ptr, nullptr, size, 0, countVar, capacity, 0};
}

constexpr SaveFieldSpec strided(uint32_t flags, const void *ptr, uint32_t size, int32_t count, uint32_t stride)
{
    // Picks one field out of an array of records: size is what goes to the file for each element,
    // stride the distance between elements in memory. It serves files-only rows.
    return SaveFieldSpec{flags, ptr, nullptr, size, count, nullptr, 0, stride};
}

constexpr SaveFieldSpec hook(uint32_t flags, void (*fn)(void))
{
    // Carries no data. Its place among the rows matters, since it decides which rows have been
    // read or are still to be written when the function runs.
    return SaveFieldSpec{flags, nullptr, fn, 0, 0, nullptr, 0, 0};
}

constexpr SaveFieldSpec end()
{
    return SaveFieldSpec{SV_END, nullptr, nullptr, 0, 0, nullptr, 0, 0};
}

// Rows marked with this keep their live value when the state is restored from the snapshot, as the
// snapshot has no copy of them.
constexpr uint32_t N = SV_NOSNAPSHOT;

// Rows are identified by position alone, so adding, removing or resizing one shifts everything
// behind it in the file. The player chain stands in this first table because sv_restoreplayers
// follows it while the last one is read.
const SaveFieldSpec svgm_udnt[] = {
    str("blK:udnt"),
    row(0, &g_numPlayers, 4, 1),
    row(0, &g_spawnPointCount, 4, 1),
    row(0, &g_spawnPoints, sizeof(g_spawnPoints), 1),
    row(N, &g_settings.episode, 4, 1),
    row(N, &g_settings.level, 4, 1),
    row(N, &g_levelState.userMapFlag, 1, 1),
    row(N, &g_settings.skill, 4, 1),
    row(N, &g_settings.musicEpisode, 4, 1),
    row(N, &g_settings.musicLevel, 4, 1),
    row(N, &g_levelState.secretReturnLevel, 2, 1),
    row(N, &g_settings.secretLevel, 2, 1),
    row(N, &g_settings.respawnMonsters, 4, 1),
    row(N, &g_settings.respawnItems, 4, 1),
    row(N, &g_settings.respawnInventory, 4, 1),
    row(0, &g_settings.godMode, 1, 1),
    row(0, &g_settings.cl_autorun, 4, 1),
    row(N, &g_settings.monstersOff, 4, 1),
    row(N, &g_settings.lastLevel, 2, 1),
    row(0, &g_levelState.episodeEndCheat, 1, 1),
    row(N, &g_settings.gameType, 4, 1),
    row(N, &g_settings.markers, 4, 1),
    row(N, &g_settings.friendlyFire, 4, 1),
    row(N, &g_settings.noExits, 4, 1),
    row(N, &g_levelState.spareSetting, 4, 1),
    row(0, &g_settings.pause, 2, 1),
    row(N, g_levelState.mapFileName, sizeof(g_levelState.mapFileName), 1),
    row(0, g_playerListNext, sizeof(g_playerListNext), 1),
    row(0, &g_randomSeed, 4, 1),
    row(0, &g_globalRandom, 4, 1),
    end(),
};

// Each count row precedes the arrays that it sizes. The extra element of sectorHead heads the "no
// sector" chain, and that of statusHead the free list. The two sprite extension hooks must enclose
// the extension row, since the times are relative only between them.
const SaveFieldSpec svgm_swsp[] = {
    str("blK:swsp"),
    row(N, &wallCount, 2, 1),
    counted(SV_INDIRECT | SV_COUNT16, &st.walls, sizeof(Wall), &wallCount, MAX_WALLS),
    row(N, &sectorCount, 2, 1),
    counted(SV_INDIRECT | SV_COUNT16, &st.sectors, sizeof(Sector), &sectorCount, MAX_SECTORS),
    row(SV_INDIRECT, &st.sprites, sizeof(Sprite), MAX_SPRITES),
    row(N, &stackGroupCount, 4, 1),
    counted(SV_COUNT16, StackSectorGroups, sizeof(StackSectorGroups[0]), &sectorCount, MAX_SECTORS),
    counted(SV_COUNT16, StackWallLinks, sizeof(StackWallLinks[0]), &wallCount, MAX_WALLS),
    hook(SV_LOADHOOK | SV_NODIFFHOOK, sv_rebuildstack),
    row(0, &spriteCount, 4, 1),
    row(0, &st.freeListTail, 2, 1),
    row(0, spriteLists.sectorHead, 2, MAX_SECTORS + 1),
    row(0, spriteLists.sectorPrev, 2, MAX_SPRITES),
    row(0, spriteLists.sectorNext, 2, MAX_SPRITES),
    row(0, spriteLists.statusHead, 2, MAX_STATUS + 1),
    row(0, spriteLists.statusPrev, 2, MAX_SPRITES),
    row(0, spriteLists.statusNext, 2, MAX_SPRITES),
#if THORNVEL_GL
    hook(SV_SAVEHOOK, sv_prespriteextsave),
#endif
    row(SV_INDIRECT, &st.spriteExts, sizeof(SpriteExt), MAX_SPRITES),
    row(SV_INDIRECT, &st.spriteBytes, 1, MAX_SPRITES),
#if THORNVEL_GL
    hook(SV_LOADHOOK | SV_SAVEHOOK, sv_postspriteext),
#endif
    row(N, &g_cyclerCount, 4, 1),
    counted(SV_COUNT32, g_cyclers, sizeof(CyclerRecord), &g_cyclerCount, MAX_CYCLERS),
    row(N, &g_animatedWallCount, 4, 1),
    counted(SV_COUNT32, g_animatedWalls, sizeof(AnimatedWall), &g_animatedWallCount, MAX_ANIMATED_WALLS),
    row(N, &g_mirrorCount, 4, 1),
    strided(N, &g_mirrors[0].wall, 2, MAX_MIRRORS, sizeof(MirrorRecord)),
    strided(N, &g_mirrors[0].sector, 2, MAX_MIRRORS, sizeof(MirrorRecord)),
    row(0, &g_moveThingsCount, 4, 1),
    end(),
};

// The script words in these records are checked later by checkSprites, not by a hook here.
const SaveFieldSpec svgm_scri[] = {
    str("blK:scri"),
    row(0, g_actor, sizeof(ActorData), MAX_SPRITES),
    hook(SV_LOADHOOK | SV_SAVEHOOK, sv_emptyhook),
    end(),
};

// Data kept in another form follows one pattern: a save hook fills the stash, the rows carry it,
// and a load hook after them puts it back. Keep that order when adding rows. The closing text is
// compared on reading, so a file whose layout has drifted is noticed at the end.
const SaveFieldSpec svgm_anms[] = {
    str("blK:anms"),
    row(0, &g_animations.count, 4, 1),
    row(0, g_animations.sector, 2, MAX_SECTOR_ANIMATIONS),
    row(0, g_animations.goal, 4, MAX_SECTOR_ANIMATIONS),
    row(0, g_animations.velocity, 4, MAX_SECTOR_ANIMATIONS),
    hook(SV_SAVEHOOK, sv_animptrstooffsets),
    row(0, animationOffsets, 4, MAX_SECTOR_ANIMATIONS),
    hook(SV_LOADHOOK | SV_SAVEHOOK, sv_animoffsetstoptrs),
    row(0, &g_levelState.cameraScreenWord, 4, 1),
    row(0, g_movingSectorPoints.points, sizeof(g_movingSectorPoints.points[0]), MOVING_SECTOR_POINTS),
    row(0, &DeletionRing.writePosition, 4, 1),
    row(N, &g_spriteQueueSize, 4, 1),
    counted(SV_COUNT32, DeletionRing.sprites, 2, &g_spriteQueueSize, DELETION_RING_MAX),
    row(0, automapSectorSeen, sizeof(automapSectorSeen), 1),
    row(N, &g_cloudySkyCount, 4, 1),
    row(0, g_cloudySkySectors, sizeof(g_cloudySkySectors), 1),
    row(0, &g_levelState.cloudX, 2, 1),
    row(0, &g_levelState.cloudY, 2, 1),
    row(0, &g_levelThunder, 4, 1),
    row(0, &g_levelNukeButton, 4, 1),
    row(0, g_levelState.wallFlags, 1, MAX_WALLS),
    row(0, g_sectorLocks, 1, MAX_SECTORS),
    row(0, g_jailDoors.sound, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.speed, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.distance, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.remaining, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.direction, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.state, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.sector, 4, MAX_JAIL_DOORS),
    row(0, g_jailDoors.tag, 4, MAX_JAIL_DOORS),
    row(0, &g_jailDoorCount, 4, 1),
    row(0, g_sectorShadeMark, 1, MAX_SECTORS),
    row(0, g_minecarts.speed, 4, MAX_MINECARTS),
    row(0, g_minecarts.distance, 4, MAX_MINECARTS),
    row(0, g_minecarts.remaining, 4, MAX_MINECARTS),
    row(0, g_minecarts.direction, 4, MAX_MINECARTS),
    row(0, g_minecarts.state, 4, MAX_MINECARTS),
    row(0, g_minecarts.sector, 4, MAX_MINECARTS),
    row(0, g_minecarts.innerSector, 4, MAX_MINECARTS),
    row(0, g_minecarts.sound, 4, MAX_MINECARTS),
    row(0, &g_minecartCount, 4, 1),
    row(0, &g_ambientEffectCount, 4, 1),
    row(0, g_ambientSoundNumbers, 2, AMBIENT_SOUND_SLOTS),
    row(0, g_ambientSoundDistances, 2, AMBIENT_SOUND_SLOTS),
    row(0, &g_levelState.inventoryWords[0], 4, 1),
    row(0, &g_levelState.inventoryWords[1], 4, 1),
    row(0, &g_levelState.inventoryWords[2], 4, 1),
    row(0, &g_levelState.levelProgress, 4, 1),
    row(0, g_torches.sector, 4, MAX_TORCHES),
    row(0, g_torches.shade, 4, MAX_TORCHES),
    row(0, g_torches.type, 4, MAX_TORCHES),
    row(0, &g_torchCount, 4, 1),
    row(0, g_lightnings.sector, 4, MAX_LIGHTNINGS),
    row(0, g_lightnings.shade, 4, MAX_LIGHTNINGS),
    row(0, &g_lightningCount, 4, 1),
    row(0, st.geometry.sector, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.viewSector1, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.x1, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.y1, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.x2, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.y2, 4, MAX_GEOMETRY_SECTORS),
    row(0, st.geometry.viewSector2, 4, MAX_GEOMETRY_SECTORS),
    row(0, &g_view.geometryCount, 4, 1),
    row(0, &g_windTime, 4, 1),
    row(0, &g_earthquakeTime, 4, 1),
    row(0, &g_levelState.shortWords[0], 2, 1),
    row(0, &g_levelState.shortWords[1], 2, 1),
    row(0, &g_levelState.shortWords[2], 2, 1),
    row(0, &g_levelState.shortWords[3], 2, 1),
    row(0, &g_levelState.shortWords[4], 2, 1),
    row(0, &g_levelState.byteWords[0], 1, 1),
    row(0, &g_levelState.byteWords[1], 1, 1),
    row(0, &g_levelState.byteWords[2], 1, 1),
    row(0, &g_levelState.byteWords[3], 1, 1),
    row(0, &g_levelFlags[0], 1, 1),
    row(0, &g_levelFlags[1], 1, 1),
    row(0, &g_levelFlags[2], 1, 1),
    row(0, &g_levelFlags[3], 1, 1),
    hook(SV_LOADHOOK, sv_restorefogmode),
    hook(SV_LOADHOOK | SV_SAVEHOOK | SV_NOSNAPSHOT, sv_allocquotestash),
    hook(SV_SAVEHOOK, sv_stashquotes),
    row(N, st.quoteBits, sizeof(st.quoteBits), 1),
    row(SV_INDIRECT, &svquotestash, QUOTE_SIZE, MAXQUOTES),
    hook(SV_LOADHOOK, sv_restorequotes),
    hook(SV_SAVEHOOK, sv_stashplayers),
    row(0, st.playerStash, 1, PLAYER_STASH_SIZE),
    hook(SV_LOADHOOK, sv_restoreplayers),
    str("savegame_end"),
    end(),
};

// Rows after the name row: all but the name and SV_END.
constexpr int32_t rowsAfterName(const SaveFieldSpec *, int32_t n)
{
    // The first parameter only shows at the call which table is meant. A table of 31 entries gives
    // 29.
    return n - 2;
}
// These counts stop the build when a row is added or dropped unnoticed, which would change the
// layout of the saved data.
static_assert(rowsAfterName(svgm_udnt, (int32_t)std::size(svgm_udnt)) == 29);
// The two additional rows with THORNVEL_GL are the hooks around the sprite extensions, which carry
// no data themselves.
static_assert(rowsAfterName(svgm_swsp, (int32_t)std::size(svgm_swsp)) == (THORNVEL_GL ? 29 : 27));
static_assert(rowsAfterName(svgm_scri, (int32_t)std::size(svgm_scri)) == 2);
static_assert(rowsAfterName(svgm_anms, (int32_t)std::size(svgm_anms)) == 87); // 86 and "savegame_end"

// ---- the check of a state read from outside ----

bool inRange(int32_t v, int32_t low, int32_t high)
{
    // Both ends are included, so callers pass count - 1 for an index. A count of 0 then gives the
    // range 0 to -1, which nothing meets.
    return v >= low && v <= high;
}

// Gathers the result of all the checks. Only the first failure is printed, and ok never returns to
// true, so later checks stay quiet and the loops that test ok stop.
struct Checker
{
    bool ok = true;
    bool check(bool good, const char *what, int32_t index, int32_t value)
    {
        if (!good && ok)
        {
            osdWriteFormatted("Savegame state: %s %d holds %d, outside its range.\n", what, index, value);
            ok = false;
        }
        // Returns the result of this one test, not of the whole run, so a caller can leave before
        // it uses the value as an index.
        return good;
    }
    void sector(int32_t s, const char *what, int32_t index, bool noneAllowed = false)
    {
        // Relies on sectorCount, so it says something only after checkMap has bounded that count.
        // With noneAllowed, -1 passes as "no sector".
        check(inRange(s, noneAllowed ? -1 : 0, sectorCount - 1), what, index, s);
    }
    void wall(int32_t w, const char *what, int32_t index) { check(inRange(w, 0, wallCount - 1), what, index, w); }
    void count(int32_t n, int32_t most, const char *what) { check(inRange(n, 0, most), what, 0, n); }
};

void checkMap(Checker &c)
{
    // The counts are tested first and a failure returns at once, because the loops below and the
    // later checks use them as array limits.
    c.count(wallCount, MAX_WALLS, "wall count");
    c.count(sectorCount, MAX_SECTORS, "sector count");
    if (!c.ok)
        return;
    for (int32_t i = 0; i < sectorCount && c.ok; i++)
    {
        const Sector &s = sectorArray[i];
        // A sector needs at least one wall and its whole run must lie inside the array. With 100
        // walls, a first wall of 96 and 4 walls pass (96 to 99), while 5 walls fail and the
        // message shows 96.
        c.check(s.wallcount >= 1 && s.firstwall >= 0 && (int32_t)s.firstwall + s.wallcount <= wallCount,
                "first wall of sector", i, s.firstwall);
    }
    for (int32_t i = 0; i < wallCount && c.ok; i++)
    {
        const Wall &w = wallArray[i];
        // Every wall must have a next point, whereas -1 is allowed for the back wall and back
        // sector, which a wall may lack.
        c.check(inRange(w.nextpoint, 0, wallCount - 1), "next point of wall", i, w.nextpoint);
        c.check(inRange(w.backwall, -1, wallCount - 1), "back wall of wall", i, w.backwall);
        c.check(inRange(w.backsector, -1, sectorCount - 1), "back sector of wall", i, w.backsector);
    }
}

// Walks the lists of one family (status or sector) with a visited mark: no sprite twice, links that agree, the
// list number in the sprite. The "no sector" chain goes stale by design and is never walked.
int32_t walkLists(Checker &c, const int16_t *head, int32_t heads, const int16_t *prev, const int16_t *next,
                  bool statusLists, uint8_t *seen)
{
    // The marks are shared by all the lists of the family, so a sprite that stands on two lists is
    // found as well as one that a loop reaches again. They also bound the walk to MAX_SPRITES
    // steps.
    memset(seen, 0, MAX_SPRITES);
    int32_t total = 0;
    for (int32_t l = 0; l < heads && c.ok; l++)
    {
        // The first sprite of a list must have -1 as its previous link. For the list 5, 3 the walk
        // expects prev[5] = -1 and prev[3] = 5.
        int32_t last = -1;
        for (int32_t i = head[l]; i != -1 && c.ok; i = next[i])
        {
            // The range test must stay first: the other three use the number as an index, and the
            // short circuit keeps them from running with a bad one.
            if (!c.check(inRange(i, 0, MAX_SPRITES - 1), statusLists ? "status list" : "sector list", l, i) ||
                !c.check(!seen[i], "sprite listed twice", i, l) ||
                !c.check(prev[i] == last, "previous link of sprite", i, prev[i]) ||
                !c.check(inRange(next[i], -1, MAX_SPRITES - 1), "next link of sprite", i, next[i]))
                return total;
            seen[i] = 1;
            total++;
            const Sprite &s = spriteArray[i];
            const int32_t number = statusLists ? s.statnum : s.sectnum;
            c.check(number == l, statusLists ? "status of sprite" : "sector of sprite", i, number);
            last = i;
        }
    }
    return total;
}

void checkSprites(Checker &c)
{
    // Static to keep these large arrays off the stack, so two checks must not run at the same
    // time. walkLists clears them on each use.
    static uint8_t onStatus[MAX_SPRITES], onSector[MAX_SPRITES];
    const int32_t listed = walkLists(c, spriteLists.statusHead, MAX_STATUS + 1, spriteLists.statusPrev,
                                     spriteLists.statusNext, true, onStatus);
    // The free list is among the status lists, so every sprite, used or not, must be found exactly
    // once. A walk that failed returns a partial count, which is not judged again.
    c.check(!c.ok || listed == MAX_SPRITES, "sprites on status lists", 0, listed);
    // Walks all MAX_SECTORS heads, not just those of the loaded sectors. The head after them
    // belongs to the "no sector" chain and gets only the range check below.
    walkLists(c, spriteLists.sectorHead, MAX_SECTORS, spriteLists.sectorPrev, spriteLists.sectorNext, false, onSector);
    c.check(inRange(spriteLists.sectorHead[MAX_SECTORS], -1, MAX_SPRITES - 1), "no-sector list head", 0,
            spriteLists.sectorHead[MAX_SECTORS]);
    int32_t inUse = 0;
    for (int32_t i = 0; i < MAX_SPRITES && c.ok; i++)
    {
        const Sprite &s = spriteArray[i];
        // Free sprites are not followed, so their remaining fields may hold anything.
        if (s.statnum == SPRITE_FREE)
            continue;
        inUse++;
        if (!c.check(s.sectnum == SPRITE_NO_SECTOR || inRange(s.sectnum, 0, sectorCount - 1), "sector of sprite", i,
                     s.sectnum))
            break;
        // The walk proved that listed sprites carry the right sector number. This covers the other
        // direction: a sprite that names a sector but stands on no list.
        c.check(s.sectnum == SPRITE_NO_SECTOR || onSector[i], "sprite missing from its sector list", i, s.sectnum);
        const ActorData &a = g_actor[i];
        // -1 is accepted for both actor fields and means that there is no owner or no sector.
        c.check(inRange(a.hitOwner, -1, MAX_SPRITES - 1), "hit owner of actor", i, a.hitOwner);
        c.check(inRange(a.stayPutSector, -1, sectorCount - 1), "stay-put sector of actor", i, a.stayPutSector);
        // Scripted actors follow their move, action and ai words into the compiled script. A faller (list 12) of
        // a scripted tile never runs its script: it keeps its angle and its state in those words.
        if (g_script && s.statnum != 12 && s.picnum >= 0 && s.picnum < GAME_TILE_COUNT && g_tile[s.picnum].actorCode)
            for (int w : {1, 4, 5})
                c.check(inRange(a.scriptWord[w], 0, g_scriptSize - 1), "script word of actor", i, a.scriptWord[w]);
    }
    // The saved count has to agree with the sprites actually found in use, since the two are
    // stored independently.
    c.check(!c.ok || inUse == spriteCount, "sprites in use", 0, spriteCount);
}

void checkPlayers(Checker &c)
{
    // At least one player is required, because the chain below starts at player 0.
    c.check(inRange(g_numPlayers, 1, MAX_PLAYERS), "player count", 0, g_numPlayers);
    static uint8_t seen[MAX_PLAYERS];
    memset(seen, 0, sizeof(seen));
    int32_t length = 0;
    for (int32_t i = 0; i != -1 && c.ok; i = g_playerListNext[i])
    {
        // The range test guards the look-up in seen, and the mark turns a looped chain into an
        // error. The restore hook merely stops on a loop; here the state is refused.
        if (!c.check(inRange(i, 0, MAX_PLAYERS - 1) && !seen[i], "player chain entry", length, i))
            return;
        seen[i] = 1;
        length++;
        const PlayerState *ps = g_playerState[i];
        // A player in the chain without a state record still counts towards the length but has
        // nothing more to check.
        if (!ps)
            continue;
        c.check(inRange(ps->spriteIndex, 0, MAX_SPRITES - 1), "sprite of player", i, ps->spriteIndex);
        c.check(inRange(ps->sector, -1, sectorCount - 1), "sector of player", i, ps->sector);
        c.check(inRange(ps->currentWeapon, 0, 16), "weapon of player", i, ps->currentWeapon);
    }
    // With two players, next[0] = 1 and next[1] = -1 give a length of 2. A chain that ends early
    // or runs on past the player count fails here.
    c.check(!c.ok || length == g_numPlayers, "player chain length", 0, length);
}

void checkEffects(Checker &c)
{
    // All the counts come before any of the lists, since each one limits a loop over a fixed array
    // below. A new list with a saved count needs its line here and its loop further down.
    c.count(g_cyclerCount, MAX_CYCLERS, "cycler count");
    c.count(g_animatedWallCount, MAX_ANIMATED_WALLS, "animated wall count");
    c.count(g_mirrorCount, MAX_MIRRORS, "mirror count");
    c.count(g_spawnPointCount, MAX_SPAWN_POINTS, "start point count");
    c.count(g_animations.count, MAX_SECTOR_ANIMATIONS, "sector animation count");
    c.count(g_jailDoorCount, MAX_JAIL_DOORS, "jail door count");
    c.count(g_minecartCount, MAX_MINECARTS, "minecart count");
    c.count(g_torchCount, MAX_TORCHES, "torch count");
    c.count(g_lightningCount, MAX_LIGHTNINGS, "lightning count");
    c.count(g_view.geometryCount, MAX_GEOMETRY_SECTORS, "geometry link count");
    c.count(g_cloudySkyCount, MAX_CLOUDY_SKY_SECTORS, "cloudy sky sector count");
    c.count(g_ambientEffectCount, AMBIENT_SOUND_SLOTS, "ambient sound count");
    c.count(g_spriteQueueSize, DELETION_RING_MAX, "deletion ring size");
    // A position, not a count, so the highest value allowed is one below the capacity.
    c.check(inRange(DeletionRing.writePosition, 0, DELETION_RING_MAX - 1), "deletion ring position", 0,
            DeletionRing.writePosition);
    // Leaves before the loops, which would run past their arrays with a count that failed.
    if (!c.ok)
        return;
    for (int32_t i = 0; i < g_cyclerCount; i++)
        c.sector(g_cyclers[i].sector, "sector of cycler", i);
    for (int32_t i = 0; i < g_animatedWallCount; i++)
        c.wall(g_animatedWalls[i].wall, "wall of animated wall", i);
    for (int32_t i = 0; i < g_mirrorCount; i++)
    {
        c.wall(g_mirrors[i].wall, "wall of mirror", i);
        c.sector(g_mirrors[i].sector, "sector of mirror", i);
    }
    for (int32_t i = 0; i < g_spawnPointCount; i++)
        c.sector(g_spawnPoints[i].sector, "sector of start point", i);
    for (int32_t i = 0; i < g_animations.count && i < MAX_SECTOR_ANIMATIONS; i++)
    {
        c.sector(g_animations.sector[i], "sector of sector animation", i);
        // The reference must still lead to an existing value, because the animation writes through
        // it. The message shows the offset form, the one that stands in the file.
        c.check(Sector_AnimationValue(g_animations.value[i]) != nullptr, "value of sector animation", i,
                Sector_AnimationRefToOffset(g_animations.value[i]));
    }
    for (int32_t i = 0; i < g_jailDoorCount; i++)
        c.sector(g_jailDoors.sector[i], "sector of jail door", i);
    for (int32_t i = 0; i < g_minecartCount; i++)
    {
        c.sector(g_minecarts.sector[i], "sector of minecart", i);
        // A minecart may lack an inner sector, so -1 passes here but not for its own sector.
        c.sector(g_minecarts.innerSector[i], "inner sector of minecart", i, true);
    }
    for (int32_t i = 0; i < g_torchCount; i++)
        c.sector(g_torches.sector[i], "sector of torch", i);
    for (int32_t i = 0; i < g_lightningCount; i++)
        c.sector(g_lightnings.sector[i], "sector of lightning", i);
    for (int32_t i = 0; i < g_view.geometryCount; i++)
    {
        // Reads the unpacked records, not the stash, so it judges the values that the game will
        // use. Either view sector may be -1.
        c.sector(g_view.geometry[i].sector, "sector of geometry link", i);
        c.sector(g_view.geometry[i].viewSector[0], "first view sector of geometry link", i, true);
        c.sector(g_view.geometry[i].viewSector[1], "second view sector of geometry link", i, true);
    }
    for (int32_t i = 0; i < g_cloudySkyCount; i++)
        c.sector(g_cloudySkySectors[i], "cloudy sky sector", i);
    // Only the part of the ring in use is checked, and -1 stands for an empty entry.
    for (int32_t i = 0; i < g_spriteQueueSize; i++)
        c.check(inRange(DeletionRing.sprites[i], -1, MAX_SPRITES - 1), "deletion ring entry", i,
                DeletionRing.sprites[i]);
}

} // namespace

// The order is part of the saved layout and of the error codes, which tell the failing table
// apart. It also lets hooks in the last table rely on the data read by the earlier ones.
const SaveFieldSpec *const svTables[SV_TABLES] = {svgm_udnt, svgm_swsp, svgm_scri, svgm_anms};

void sv_preparetables(void)
{
    // Done before each walk, because the array pointers may have changed since the last one and
    // the rows would otherwise read or fill the old storage.
    st.walls = wallArray;
    st.sectors = sectorArray;
    st.sprites = spriteArray;
    st.spriteExts = spriteExtArray;
    int16_t tail = -1;
    // Follows the free list to its last sprite: for 7, 9, -1 the tail is 9, and an empty list
    // leaves -1. The step limit ends the walk even if the links form a loop.
    for (int32_t i = spriteLists.statusHead[MAX_STATUS], steps = 0; i >= 0 && i < MAX_SPRITES && steps < MAX_SPRITES;
         i = spriteLists.statusNext[i], steps++)
        tail = (int16_t)i;
    st.freeListTail = tail;
}

int32_t sv_validatestate(void)
{
    Checker c;
    // The order is needed: the map check bounds the wall and sector counts that the other three
    // compare against. Each stage runs only if those before it passed, so no stage follows indices
    // that are already known to be wrong.
    checkMap(c);
    if (c.ok)
        checkSprites(c);
    if (c.ok)
        checkEffects(c);
    if (c.ok)
        checkPlayers(c);
    return c.ok ? 0 : -1;
}
