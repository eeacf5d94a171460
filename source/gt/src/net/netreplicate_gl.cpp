// thornvel-gl's network game: every machine runs its world, the server replicates players and sprites.
#include "netreplicate.h"

#include "actordata.h"
#include "baselayer.h"
#include "changecount.h"
#include "game.h"
#include "gamestate.h"
#include "gametic.h"
#include "netconnect.h"
#include "network.h"
#include "playerlogic.h"
#include "rotatesprite.h"
#include "screentext.h"
#include "sectors.h"
#include "tilelabels.h"
#include "util.h"
#include "view.h"
#include "hud.h"
#include "frame.h"

#include <lz4.h>

#include "osd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps the worlds of a network game in step: the server numbers a picture of its sprites and
// sectors every tenth tic and sends each client the difference from the last one that client
// acknowledged. Net_ReplicationTic drives the sending, and Net_HandleReplicationPacket routes what
// arrives to the receiver of its type. A client applies a difference only if it starts from the
// snapshot it holds, then reports the new number in its next player update, which lets the server
// move on. Net_ReserveNetworkSprites must run at level start, since it makes snapshot 0, the base
// for the first differences. Progress is shared through g_netRep, while the large buffers stay in
// buf.
constexpr int32_t KEY_ESCAPE = 0x01;

// The order matters as well as the contents: Net_FillSnapshot walks the statuses from left to
// right, so when a snapshot is full the sprites of the later ones are left out. Loops over the
// array stop at 1024, which must stay last.
const int16_t g_netReplicatedStatuses[8] = {4, 6, 1, 2, 5, 0, NET_PARKED_STATUS, 1024};
NetReplication g_netRep;
// When set, it replaces the whole waiting frame, including its presentation; null draws the normal
// screen.
void (*Net_WaitFrameHook)(void) = nullptr;

namespace
{

// Snapshot buffers and the difference buffer live until exit.
struct Buffers
{
    // Allocated on first use by Net_GetSnapshot and reused when the numbers come round again. Slot
    // 0 is the level's base.
    NetSnapshot *snapshots[NET_SNAPSHOT_COUNT] = {};
    uint8_t diff[NET_DIFF_MAX] = {};
    // One type byte and a 32-bit uncompressed length, then the LZ4 block at its worst-case size,
    // so that compressing even the largest difference fits.
    uint8_t packet[5 + LZ4_COMPRESSBOUND(NET_DIFF_MAX)] = {};
    uint8_t received[NET_DIFF_MAX] = {};
    NetSectorRecord *sectors[NET_SNAPSHOT_COUNT] = {}; // each snapshot's sectors, MAX_SECTORS records
    int32_t sectorCounts[NET_SNAPSHOT_COUNT] = {};
    uint8_t sectorDiff[NET_SECTOR_DIFF_MAX] = {};
    uint32_t banned[NET_BANNED_MAX] = {};
    int32_t bannedCount = 0;
    // Taken by Net_DeathBeforeDraw and sent by Net_DeathAfterDraw, so the two calls must enclose
    // the same death.
    int32_t seedBeforeDeath = 0; // the server's generator before a death's draw
} buf;

bool isServer()
{
    return g_netServerHost != nullptr;
}

// The loopback tests' hook, read from the environment once: THORNVEL_REPLICATION_LOG names a file for a line per
// filled snapshot (server) and per applied difference (client); THORNVEL_NET_COMMANDS holds "tic:command" entries
// split by ';' that the console runs at those tics of the level.
struct TestHook
{
    bool read = false;
    FILE *log = nullptr;
    std::vector<std::pair<int32_t, std::string>> commands;
    NetSnapshot *scratch = nullptr;
} hook;

// Runs its body once however often it is called, so each user of the hook calls it first instead
// of relying on a start-up order.
void readHook(void)
{
    if (hook.read)
        return;
    hook.read = true;
    if (const char *path = getenv("THORNVEL_REPLICATION_LOG"))
        hook.log = fopen(path, "w");
    if (const char *list = getenv("THORNVEL_NET_COMMANDS"))
    {
        std::string all = list;
        for (size_t start = 0; start < all.size();)
        {
            // With "30:a;90:b" the first turn takes "30:a" and stores {30, "a"}, and the second
            // starts behind the ';' and stores {90, "b"}. atoi stops at the colon, and only the
            // first colon splits, so a command may hold more of them. An entry without a colon is
            // dropped.
            size_t end = all.find(';', start);
            if (end == std::string::npos)
                end = all.size();
            const std::string entry = all.substr(start, end - start);
            const size_t colon = entry.find(':');
            if (colon != std::string::npos)
                hook.commands.push_back({atoi(entry.c_str()), entry.substr(colon + 1)});
            start = end + 1;
        }
    }
}

// Projectiles (status 4) and effects (status 5): each machine's world moves and ends its own, so that a client's
// stay apart from the server's between differences. The log leaves them out.
bool transient(const NetSpriteRecord &r)
{
    // Copied out as bytes because the record is packed and its Sprite may lie at an unaligned
    // address.
    int16_t status;
    memcpy(&status, &r.sprite.statnum, sizeof(status));
    return status == 4 || status == 5;
}

// FNV-1a over the records that are not transient. With identity set only index, status and picture
// count, so two logs can agree on which sprites exist while the full hash still shows that their
// values differ.
uint32_t hashRecords(const NetSnapshot *s, bool identity)
{
    uint32_t h = 2166136261u;
    auto mix = [&h](const void *p, size_t n)
    {
        for (size_t k = 0; k < n; k++)
            h = (h ^ ((const uint8_t *)p)[k]) * 16777619u;
    };
    for (int32_t k = 0; k < s->count; k++)
    {
        const NetSpriteRecord &r = s->records[k];
        if (transient(r))
            continue;
        mix(&r.index, 2);
        mix(&r.sprite.statnum, 2);
        mix(&r.sprite.picnum, 2);
        if (identity)
            continue;
        // The values whose change makes the server send the record.
        mix(r.actor + 40, 4);
        mix(r.actor + 56, 4);
        mix(r.actor + 64, 8);
        mix(r.actor + 72, 12);
        mix(r.actor + 86, 2);
        mix(r.actor + 89, 1);
        mix(&r.sprite.owner, 2);
        mix(&r.sprite.sectnum, 2);
        mix(&r.sprite.xsize, 2);
        // Sprites of status 6 are left out here for the same reason as in Net_SpriteRecordChanged:
        // their movement alone doesn't cause a record to be sent, so their places may differ
        // between machines.
        if (r.sprite.statnum != 6)
        {
            mix(&r.sprite.x, 12);
            mix(&r.sprite.velx, 6);
        }
    }
    return h;
}

// The count and hashes of the records that last, then one of every sector's heights, the heights of the doors
// (sectors of type 20) and the actors' records (status 1 and 2) with their places, "-" for none.
void logSnapshot(const char *what, int32_t number, const NetSnapshot *s)
{
    readHook();
    if (!hook.log || !s)
        return;
    int32_t lasting = 0;
    for (int32_t k = 0; k < s->count; k++)
        lasting += !transient(s->records[k]);
    uint32_t heights = 2166136261u;
    std::string doors, actors;
    // Large enough for the longer of the two items: a comma, six integers of at most 11 characters
    // and five colons make 72 characters, plus the terminator.
    char item[96];
    for (int32_t k = 0; k < sectorCount; k++)
    {
        const Sector &sec = sectorArray[k];
        // Each height is fed in byte by byte, lowest first, so the hash depends on the values and
        // not on how the machine stores them.
        for (const int32_t v : {sec.ceilingz, sec.floorz})
            for (int32_t b = 0; b < 4; b++)
                heights = (heights ^ (uint8_t)(v >> (8 * b))) * 16777619u;
        // The two top bits are masked off first, because the top one marks an open door: a door
        // counts as type 20 both open and shut.
        if ((sec.lotag & 0x3fff) == 20)
        {
            snprintf(item, sizeof(item), "%s%d:%d:%d", doors.empty() ? "" : ",", k, sec.ceilingz, sec.floorz);
            doors += item;
        }
    }
    for (int32_t k = 0; k < s->count; k++)
    {
        Sprite r;
        memcpy(&r, &s->records[k].sprite, sizeof(r));
        if (r.statnum != 1 && r.statnum != 2)
            continue;
        snprintf(item, sizeof(item), "%s%d:%d:%d:%d:%d:%d", actors.empty() ? "" : ",", s->records[k].index, r.statnum,
                 r.picnum, r.x, r.y, r.z);
        actors += item;
    }
    // The fields are parted by single spaces, so the "-" for an empty list keeps the number of
    // columns the same on each line.
    fprintf(hook.log, "%s %d %d %08x %08x %08x %s %s\n", what, number, lasting, hashRecords(s, true),
            hashRecords(s, false), heights, doors.empty() ? "-" : doors.c_str(), actors.empty() ? "-" : actors.c_str());
    // Written out at once, so the lines so far are in the file even if the process ends abruptly.
    fflush(hook.log);
}

// False on the server as well as in a game without a connection, so !isClient() doesn't mean that
// this machine is the server.
bool isClient()
{
    return !isServer() && g_netClientConnected;
}

// Gate for packets that touch the world: they are ignored until this machine's player is in the
// level. On a client Net_EnteredGame sets the flag.
bool ownGameStarted()
{
    const PlayerState *ps = g_playerState[g_myPlayer];
    return ps && (ps->modeFlags & PLAYERMODE_GAME);
}

// A player index of a packet: 0..15 with a PlayerState.
bool playerOk(int32_t p)
{
    // The range is tested before the array is read, so an index straight from a packet may be
    // passed in. Slots without a PlayerState are refused too, which lets callers use the pointer
    // unchecked.
    return p >= 0 && p < MAX_PLAYERS && g_playerState[p] != nullptr;
}

bool spriteOk(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

int32_t connectedPlayers()
{
    return g_numPlayers;
}

// Packet fields lie at odd offsets, so they are read and written through memcpy. No byte order is
// converted: both ends must store integers alike.
int32_t getI32(const uint8_t *at)
{
    uint32_t v;
    memcpy(&v, at, 4);
    return (int32_t)v;
}

void putI32(uint8_t *at, int32_t v)
{
    memcpy(at, &v, 4);
}

// The ActorData bytes a record carries: 0-43, 56-59 and 64-89.
struct ActorPart
{
    // `from` is the first byte and `to` the one after the last. The gaps between parts are zero in
    // a captured record, and applying a record leaves this machine's own bytes there untouched.
    size_t from, to;
};
constexpr ActorPart ACTOR_PARTS[] = {{0, 44}, {56, 60}, {64, 90}};

// Must pass before Net_ApplySpriteRecord is called, since that links the sprite into the lists the
// record names without checking the numbers itself.
bool recordValid(const NetSpriteRecord &r)
{
    if (!spriteOk(r.index) || !Net_IsReplicatedStatnum(r.sprite.statnum))
        return false;
    // A parked record has no sector to check; Net_ApplySpriteRecord ignores it.
    if (r.sprite.statnum == NET_PARKED_STATUS)
        return true;
    return r.sprite.sectnum >= 0 && r.sprite.sectnum < sectorCount && r.sprite.picnum >= 0 &&
           r.sprite.picnum < MAX_TILES;
}

void linkIntoSector(int32_t i, int32_t sector)
{
    spriteLinkSector(i, sector);
}

} // namespace

// True on a server from the moment its host exists, even with nobody connected. In single play it
// is false, which makes Net_IsReplicatedSprite false for every sprite and leaves snapshots empty.
bool Net_IsNetworked(void)
{
    return isServer() || g_netClientConnected;
}

bool Net_IsReplicatedStatnum(int32_t status)
{
    for (const int16_t s : g_netReplicatedStatuses)
    {
        if (s == 1024)
            break;
        if (s == status)
            return true;
    }
    return false;
}

bool Net_IsReplicatedSprite(int32_t sprite)
{
    return Net_IsNetworked() && spriteOk(sprite) && Net_IsReplicatedStatnum(spriteArray[sprite].statnum);
}

// Puts a sprite into the pool that Net_TakeParkedSprite draws from, instead of on the free list. A
// sprite that is already parked or free is left alone, so parking twice does no harm.
void Net_ParkSprite(int32_t sprite)
{
    if (!spriteOk(sprite))
        return;
    Sprite &s = spriteArray[sprite];
    if (s.statnum == NET_PARKED_STATUS || s.statnum == SPRITE_FREE)
        return;
    spriteChangeStatus(sprite, NET_PARKED_STATUS);
    // The sprite leaves its sector list while sectnum still names that sector; only then is the
    // field overwritten.
    if (s.sectnum >= 0 && s.sectnum < MAX_SECTORS)
        spriteUnlinkSector(sprite);
    spriteTrackedSet(s.sectnum, SPRITE_NO_SECTOR);
}

// Takes the head of the parked list and links it to the given status and sector, or returns -1
// when the pool is empty or an argument is out of range. Only the lists are dealt with: the other
// fields still hold what the sprite had before, and the caller has to fill them.
int32_t Net_TakeParkedSprite(int32_t sector, int32_t status)
{
    if (sector < 0 || sector >= MAX_SECTORS || status < 0 || status >= MAX_STATUS)
        return -1;
    const int32_t i = spriteLists.statusHead[NET_PARKED_STATUS];
    if (!spriteOk(i))
        return -1;
    spriteChangeStatus(i, status);
    linkIntoSector(i, sector);
    return i;
}

// Prepares a level for replication: parks half of the unused sprites, sets all acknowledgements
// and counters to the start and captures snapshot 0. The level's sprites must be in place already,
// because both the count and the base are taken from them.
void Net_ReserveNetworkSprites(void)
{
    // Counted by walking the status lists. The limit on steps ends the walk even if a list were to
    // loop back on itself.
    int32_t count = 0;
    for (int32_t status = 0; status < MAX_STATUS; status++)
        for (int32_t i = spriteLists.statusHead[status], steps = 0; spriteOk(i) && steps < MAX_SPRITES;
             i = spriteLists.statusNext[i], steps++)
            count++;
    // Half of the free sprites go to the pool and half stay for ordinary insertion: with 6000
    // free, 3000 are parked. The loop stops early if the free list runs out.
    const int32_t take = (MAX_SPRITES - count) / 2;
    for (int32_t n = 0; n < take; n++)
    {
        const int32_t i = spriteTakeFree(NET_PARKED_STATUS);
        if (i < 0)
            break;
        // A sprite freed by a status change may still be on a sector list.
        if (spriteArray[i].sectnum >= 0 && spriteArray[i].sectnum < MAX_SECTORS)
            spriteUnlinkSector(i);
        spriteTrackedSet(spriteArray[i].sectnum, SPRITE_NO_SECTOR);
        spriteCount++;
    }
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        g_netRep.acknowledged[p] = 0;
    g_netRep.snapshotNumber = 0;
    g_netRep.ticCounter = 0;
    // Acknowledgement 0 refers to this base. It remains unchanged during the level because
    // Net_SendWorldSnapshot uses only the numbers 1 to 63. The parked sprites are not part of it.
    NetSnapshot *base = Net_GetSnapshot(0, true);
    Net_ClearSnapshot(base);
    Net_FillSnapshot(base);
    Net_FillSectorState(0);
}

// ---- snapshots ----

NetSnapshot *Net_GetSnapshot(int32_t number, bool create)
{
    if (number < 0 || number >= NET_SNAPSHOT_COUNT)
        return nullptr;
    // Number 0 is made even when create is false, so a difference from the base finds a snapshot,
    // if only an empty one. Other numbers give null until they have been filled once, which is how
    // a made-up acknowledgement is recognised.
    if (!buf.snapshots[number] && (create || number == 0))
    {
        buf.snapshots[number] = (NetSnapshot *)calloc(1, sizeof(NetSnapshot));
        if (!buf.snapshots[number])
            memoryAllocFailed();
    }
    return buf.snapshots[number];
}

void Net_ClearSnapshot(NetSnapshot *snapshot)
{
    if (snapshot)
        memset(snapshot, 0, sizeof(*snapshot));
    Net_SnapshotRefilled(-1);
}

void Net_SnapshotRefilled(int32_t)
{
    // Both numbers are reset whichever snapshot changed, since only one pair is held at a time.
    // Without this a reused number would return the difference made from its former contents.
    g_netRep.diffFrom = g_netRep.diffTo = -1;
}

void Net_CaptureSpriteRecord(int32_t sprite, NetSpriteRecord *record)
{
    // Zeroed first so that the bytes outside the actor parts are equal in every record;
    // Net_NetworkedSpritesHash hashes them along with the rest.
    memset(record, 0, sizeof(*record));
    if (!spriteOk(sprite))
        return;
    const uint8_t *actor = (const uint8_t *)&g_actor[sprite];
    for (const ActorPart &part : ACTOR_PARTS)
        memcpy(record->actor + part.from, actor + part.from, part.to - part.from);
    // The record is packed: its Sprite is copied as bytes.
    memcpy(&record->sprite, &spriteArray[sprite], sizeof(Sprite));
    record->index = (int16_t)sprite;
}

// Collects the replicated sprites status by status and sorts them by index, the order
// Net_DiffSnapshots depends on. Parked sprites are skipped although their status is in the list,
// so parking a sprite looks like a deletion to the clients. Past 1024 records the remaining
// sprites are dropped.
void Net_FillSnapshot(NetSnapshot *snapshot)
{
    if (!snapshot)
        return;
    snapshot->count = 0;
    for (const int16_t status : g_netReplicatedStatuses)
    {
        if (status == 1024)
            break;
        for (int32_t i = spriteLists.statusHead[status], steps = 0; spriteOk(i) && steps < MAX_SPRITES;
             i = spriteLists.statusNext[i], steps++)
            if (Net_IsReplicatedSprite(i) && spriteArray[i].statnum != NET_PARKED_STATUS &&
                snapshot->count < NET_SNAPSHOT_RECORDS)
                Net_CaptureSpriteRecord(i, &snapshot->records[snapshot->count++]);
    }
    std::sort(snapshot->records, snapshot->records + snapshot->count,
              [](const NetSpriteRecord &a, const NetSpriteRecord &b) { return a.index < b.index; });
    Net_SnapshotRefilled(-1);
}

// Decides whether a sprite present in both snapshots is sent again. Only the fields compared here
// trigger that; others, such as cstat or actor bytes 0 to 39, travel along when one of these has
// changed. A field that has to reach clients on its own must be added here.
int32_t Net_SpriteRecordChanged(const NetSpriteRecord *a, const NetSpriteRecord *b)
{
    static const size_t words32[] = {40, 56, 64, 68};
    for (const size_t at : words32)
        if (memcmp(a->actor + at, b->actor + at, 4))
            return 1;
    if (memcmp(a->actor + 72, b->actor + 72, 12) || memcmp(a->actor + 86, b->actor + 86, 2) ||
        a->actor[89] != b->actor[89])
        return 1;
    Sprite s, t;
    memcpy(&s, &a->sprite, sizeof(s));
    memcpy(&t, &b->sprite, sizeof(t));
    if (s.owner != t.owner || s.statnum != t.statnum || s.sectnum != t.sectnum || s.picnum != t.picnum ||
        s.xsize != t.xsize || s.ysize != t.ysize)
        return 1;
    // For status 6 neither place nor velocity counts, so such a sprite isn't resent just for
    // moving.
    if (s.statnum != 6 &&
        (s.x != t.x || s.y != t.y || s.z != t.z || s.velx != t.velx || s.vely != t.vely || s.velz != t.velz))
        return 1;
    return 0;
}

size_t Net_DiffSnapshots(int32_t from, int32_t to)
{
    // Players who acknowledged the same snapshot share one difference: the second call finds it
    // still in the buffer and only returns its length.
    if (from == g_netRep.diffFrom && to == g_netRep.diffTo)
        return g_netRep.diffLength;
    const NetSnapshot *a = Net_GetSnapshot(from, false), *b = Net_GetSnapshot(to, false);
    if (!a || !b)
        return 0;
    // The counts bound the writes to deletedIndex and to buf.diff, both sized for exactly this
    // maximum.
    const int32_t ac = std::clamp(a->count, 0, NET_SNAPSHOT_RECORDS),
                  bc = std::clamp(b->count, 0, NET_SNAPSHOT_RECORDS);
    uint8_t *out = buf.diff + 16;
    int32_t changed = 0, deleted = 0;
    int32_t deletedIndex[NET_SNAPSHOT_RECORDS];
    int32_t i = 0, j = 0;
    // A merge of two lists sorted by index. From {3, 5, 9} to {3, 7, 9}: 3 is compared, 5 is only
    // in the old list and is deleted, 7 is only in the new one and is sent whole, 9 is compared.
    // When one list ends, the rest of the other is all new or all deleted.
    while (i < ac || j < bc)
    {
        if (j < bc && (i >= ac || b->records[j].index < a->records[i].index))
        {
            memcpy(out + sizeof(NetSpriteRecord) * changed++, &b->records[j++], sizeof(NetSpriteRecord));
        }
        else if (i < ac && (j >= bc || a->records[i].index < b->records[j].index))
        {
            deletedIndex[deleted++] = a->records[i++].index;
        }
        else
        {
            if (Net_SpriteRecordChanged(&a->records[i], &b->records[j]))
                memcpy(out + sizeof(NetSpriteRecord) * changed++, &b->records[j], sizeof(NetSpriteRecord));
            i++;
            j++;
        }
    }
    // The deleted indices follow directly behind the last changed record, whose place is known
    // only now; the header is filled in last for the same reason. With two changed records and one
    // deletion the length is 16 + 2 * 136 + 4 = 292.
    out += sizeof(NetSpriteRecord) * changed;
    for (int32_t k = 0; k < deleted; k++)
        putI32(out + 4 * k, deletedIndex[k]);
    putI32(buf.diff, changed);
    putI32(buf.diff + 4, deleted);
    putI32(buf.diff + 8, from);
    putI32(buf.diff + 12, to);
    g_netRep.diffFrom = from;
    g_netRep.diffTo = to;
    g_netRep.diffLength = 16 + sizeof(NetSpriteRecord) * changed + 4 * (size_t)deleted;
    return g_netRep.diffLength;
}

const uint8_t *Net_DiffBuffer(void)
{
    return buf.diff;
}

// Makes this machine's sprite the one in the record. The status and sector lists are changed
// first, while the sprite still holds its old numbers; the copy at the end then writes the numbers
// the lists already agree with. Copying first would lose track of which lists the sprite is on.
void Net_ApplySpriteRecord(int32_t sprite, const NetSpriteRecord *record)
{
    if (!spriteOk(sprite) || record->sprite.statnum == NET_PARKED_STATUS)
        return;
    const int32_t status = record->sprite.statnum, sector = record->sprite.sectnum;
    Sprite &s = spriteArray[sprite];
    if (s.statnum == NET_PARKED_STATUS)
    {
        spriteChangeStatus(sprite, status);
        linkIntoSector(sprite, sector);
    }
    else if (s.statnum == SPRITE_FREE)
    {
        // A sprite free here leaves the free list as an insertion takes it.
        spriteUnlinkStatus(sprite);
        spriteLinkStatus(sprite, status);
        if (s.sectnum >= 0 && s.sectnum < MAX_SECTORS)
            spriteUnlinkSector(sprite);
        linkIntoSector(sprite, sector);
        spriteCount++;
    }
    else
    {
        spriteChangeStatus(sprite, status);
        // A sprite in use but in no sector has no list to leave, so it is only linked; one that
        // has a sector is moved.
        if (s.sectnum == SPRITE_NO_SECTOR)
            linkIntoSector(sprite, sector);
        else
            spriteChangeSector(sprite, sector);
    }
    uint8_t *actor = (uint8_t *)&g_actor[sprite];
    for (const ActorPart &part : ACTOR_PARTS)
        memcpy(actor + part.from, record->actor + part.from, part.to - part.from);
    // The copy below goes past spriteTrackedSet, so the change is reported separately here.
    spriteChanged(sprite);
    memcpy(&s, &record->sprite, sizeof(Sprite));
}

int32_t Net_ApplySnapshotDiff(const uint8_t *diff, size_t length)
{
    if (length < 16)
        return -1;
    const int32_t changed = getI32(diff), deleted = getI32(diff + 4), from = getI32(diff + 8), to = getI32(diff + 12);
    if (changed < 0 || changed > NET_SNAPSHOT_RECORDS || deleted < 0 || deleted > NET_SNAPSHOT_RECORDS || from < 0 ||
        from >= NET_SNAPSHOT_COUNT || to < 0 || to >= NET_SNAPSHOT_COUNT)
        return -1;
    // The length must match the counts exactly, so the loops below can walk to the end without
    // checking each step.
    if (length != 16 + sizeof(NetSpriteRecord) * (size_t)changed + 4 * (size_t)deleted)
        return -1;
    // Say the server sends 0 to 5 and then 0 to 6 before it has heard back. The client applies the
    // first and holds 5, so the second no longer fits and is ignored. Once the server has read
    // acknowledgement 5 it sends differences from there.
    int32_t &ack = g_netRep.acknowledged[g_myPlayer];
    if (ack != from)
        return 0;
    // Written through the reference into g_netRep, from where Net_SendPlayerUpdate reports it to
    // the server.
    ack = to;
    const uint8_t *at = diff + 16;
    for (int32_t k = 0; k < changed; k++, at += sizeof(NetSpriteRecord))
    {
        NetSpriteRecord r;
        memcpy(&r, at, sizeof(r));
        if (!recordValid(r))
            continue;
        const Sprite &s = spriteArray[r.index];
        // A sprite of this machine's own (a player's) is never replaced.
        if (s.statnum != SPRITE_FREE && !Net_IsReplicatedStatnum(s.statnum))
            continue;
        Net_ApplySpriteRecord(r.index, &r);
    }
    for (int32_t k = 0; k < deleted; k++, at += 4)
    {
        // Net_IsReplicatedSprite checks the range as well as the status, so a wild index or a
        // sprite already gone is passed over, and a player's sprite is not deleted.
        const int32_t i = getI32(at);
        if (Net_IsReplicatedSprite(i))
            A_DeleteSprite(i);
    }
    readHook();
    if (hook.log)
    {
        if (!hook.scratch)
            hook.scratch = (NetSnapshot *)memoryCalloc(1, sizeof(NetSnapshot));
        // The world as it stands after the difference, logged under the number the server used for
        // its "snap" line, so that the two logs can be compared line by line.
        Net_FillSnapshot(hook.scratch);
        logSnapshot("ack", to, hook.scratch);
    }
    return 1;
}

void Net_ReceiveSnapshotDiff(const uint8_t *packet, size_t length)
{
    if (length < 5 || packet[0] != NET_REP_SNAPSHOT_DIFF)
        return;
    // Read as unsigned, so a negative length becomes a huge one and is refused by the same upper
    // limit.
    const uint32_t size = (uint32_t)getI32(packet + 1);
    if (size < 16 || size > NET_DIFF_MAX || length - 5 > (size_t)INT32_MAX)
        return;
    // LZ4 writes no more than the given size and returns a negative number for a damaged block. A
    // block that unpacks to less than announced is refused as well.
    const int n = LZ4_decompress_safe((const char *)packet + 5, (char *)buf.received, (int)(length - 5), (int)size);
    if (n < 0 || (uint32_t)n != size)
        return;
    Net_ApplySnapshotDiff(buf.received, size);
}

void Net_SendWorldSnapshot(void)
{
    if (!isServer() || connectedPlayers() <= 1)
        return;
    int32_t &n = g_netRep.snapshotNumber;
    // The numbers run from 1 to 63 and then start at 1 again, leaving 0 to the base.
    n = n >= NET_SNAPSHOT_COUNT - 1 ? 1 : n + 1;
    NetSnapshot *snapshot = Net_GetSnapshot(n, true);
    Net_ClearSnapshot(snapshot);
    Net_FillSnapshot(snapshot);
    Net_FillSectorState(n);
    logSnapshot("snap", n, snapshot);
    for (int32_t p = 1; p < MAX_PLAYERS; p++)
    {
        if (!g_player[p].connected || g_netRep.acknowledged[p] == n)
            continue;
        // The sectors first: the client takes them while it still holds the acknowledged snapshot.
        if (const size_t sectors = Net_DiffSectorStates(g_netRep.acknowledged[p], n))
            Net_SendPlayerPacket(p, g_netProtocol.channelControl, buf.sectorDiff, sectors);
        // A length of 0 means that a snapshot is missing. An unchanged world still gives the
        // 16-byte header, which goes out and moves the client's acknowledgement on.
        const size_t length = Net_DiffSnapshots(g_netRep.acknowledged[p], n);
        if (length == 0)
            continue;
        const int packed = LZ4_compress_default((const char *)buf.diff, (char *)buf.packet + 5, (int)length,
                                                LZ4_compressBound((int)NET_DIFF_MAX));
        if (packed <= 0)
            return;
        buf.packet[0] = NET_REP_SNAPSHOT_DIFF;
        putI32(buf.packet + 1, (int32_t)length);
        Net_SendPlayerPacket(p, g_netProtocol.channelControl, buf.packet, 5 + (size_t)packed);
    }
}

// ---- sector states ----

namespace
{

// No map's heights come near these, nor a move's step per clock unit: the step of a tic stays far from overflow.
constexpr int32_t NET_HEIGHT_LIMIT = 1 << 30;
constexpr int32_t NET_VELOCITY_LIMIT = 1 << 16;

bool heightOk(int32_t z)
{
    return z > -NET_HEIGHT_LIMIT && z < NET_HEIGHT_LIMIT;
}

// Velocity 0 stands for a plane at rest and so is no move. The limits are inclusive for velocity,
// so -65536 passes and -65537 does not, and exclusive for the goal.
bool moveOk(int32_t goal, int32_t velocity)
{
    return velocity != 0 && velocity >= -NET_VELOCITY_LIMIT && velocity <= NET_VELOCITY_LIMIT && heightOk(goal);
}

// The server's move of the plane, or none: a move this machine started on its own stops where the server's is.
void applyMove(int32_t sector, int16_t kind, int32_t goal, int32_t velocity)
{
    // The speed is passed without its sign, so -256 becomes 256. moveOk has bounded it before,
    // which keeps the negation from overflowing.
    if (moveOk(goal, velocity))
        Sector_SetAnimation(sector, {kind, (int16_t)sector}, goal, velocity < 0 ? -velocity : velocity);
    else
        Sector_StopAnimation({kind, (int16_t)sector});
}

void captureSectorRecords(NetSectorRecord *records, int32_t count)
{
    // The records of all sectors are written first with goals and velocities 0, and the running
    // animations are then entered into them. A plane without an animation thus reads as still, and
    // Net_DiffSectorStates can compare whole records as bytes.
    count = std::clamp(count, 0, MAX_SECTORS);
    for (int32_t k = 0; k < count; k++)
    {
        const Sector &sec = sectorArray[k];
        NetSectorRecord r = {};
        r.index = (int16_t)k;
        r.lotag = sec.lotag;
        r.ceilingz = sec.ceilingz;
        r.floorz = sec.floorz;
        memcpy(&records[k], &r, sizeof(r));
    }
    for (int32_t a = 0; a < g_animations.count && a < MAX_SECTOR_ANIMATIONS; a++)
    {
        const SectorAnimationRef ref = g_animations.value[a];
        // Animations of other kinds, or of sectors beyond the count, have no place in a record.
        if (ref.index < 0 || ref.index >= count || (ref.kind != ANIM_CEILING_Z && ref.kind != ANIM_FLOOR_Z))
            continue;
        NetSectorRecord &r = records[ref.index];
        if (ref.kind == ANIM_CEILING_Z)
        {
            r.ceilingGoal = g_animations.goal[a];
            r.ceilingVelocity = g_animations.velocity[a];
        }
        else
        {
            r.floorGoal = g_animations.goal[a];
            r.floorVelocity = g_animations.velocity[a];
        }
    }
}

} // namespace

// Must be called for each number whose sprite snapshot is filled, so that both describe the same
// moment. The array is allocated once per number for the largest possible map and then reused.
void Net_FillSectorState(int32_t number)
{
    if (number < 0 || number >= NET_SNAPSHOT_COUNT)
        return;
    if (!buf.sectors[number])
        buf.sectors[number] = (NetSectorRecord *)memoryCalloc(MAX_SECTORS, sizeof(NetSectorRecord));
    buf.sectorCounts[number] = std::clamp((int32_t)sectorCount, 0, MAX_SECTORS);
    captureSectorRecords(buf.sectors[number], buf.sectorCounts[number]);
}

size_t Net_DiffSectorStates(int32_t from, int32_t to)
{
    if (from < 0 || from >= NET_SNAPSHOT_COUNT || to < 0 || to >= NET_SNAPSHOT_COUNT || !buf.sectors[from] ||
        !buf.sectors[to])
        return 0;
    // Records are matched by position, as record k describes sector k. A sector the older state
    // lacks is sent without being compared. For `to` 18 the refresh adds sectors 2, 18, 34 and so
    // on, since 18 modulo 16 is 2.
    const NetSectorRecord *a = buf.sectors[from], *b = buf.sectors[to];
    const int32_t ac = buf.sectorCounts[from], bc = buf.sectorCounts[to];
    uint8_t *out = buf.sectorDiff + NET_SECTOR_DIFF_HEADER;
    int32_t n = 0;
    // Each machine moves its doors and lifts too, and a client's copy may part from the server's (a remote player
    // that stands a little elsewhere there works a door the server's does not): each snapshot also carries every
    // sixteenth sector as it is, so that every sector is put right within sixteen snapshots.
    for (int32_t k = 0; k < bc; k++)
        if (k >= ac || k % NET_SECTOR_REFRESH_STRIDE == to % NET_SECTOR_REFRESH_STRIDE ||
            memcmp(&a[k], &b[k], sizeof(NetSectorRecord)) != 0)
            memcpy(out + sizeof(NetSectorRecord) * n++, &b[k], sizeof(NetSectorRecord));
    // Possible on a small map: with three sectors, none changed, snapshot 10 refreshes none of
    // them. The caller then sends only the sprite difference.
    if (n == 0)
        return 0;
    buf.sectorDiff[0] = NET_REP_SECTOR_DIFF;
    putI32(buf.sectorDiff + 1, from);
    putI32(buf.sectorDiff + 5, to);
    putI32(buf.sectorDiff + 9, n);
    return NET_SECTOR_DIFF_HEADER + sizeof(NetSectorRecord) * (size_t)n;
}

// Checks the whole packet before touching a sector. It leaves the acknowledgement as it is: moving
// it here would make Net_ApplySnapshotDiff ignore the sprite difference of the same pair.
int32_t Net_ApplySectorDiff(const uint8_t *packet, size_t length)
{
    if (length < NET_SECTOR_DIFF_HEADER || packet[0] != NET_REP_SECTOR_DIFF)
        return -1;
    const int32_t from = getI32(packet + 1), to = getI32(packet + 5), n = getI32(packet + 9);
    // Two records, for instance, need exactly 13 + 2 * 28 = 69 bytes.
    if (from < 0 || from >= NET_SNAPSHOT_COUNT || to < 0 || to >= NET_SNAPSHOT_COUNT || n < 0 || n > MAX_SECTORS ||
        length != NET_SECTOR_DIFF_HEADER + sizeof(NetSectorRecord) * (size_t)n)
        return -1;
    // The sprite difference of the same pair follows and moves the acknowledgement on.
    if (g_netRep.acknowledged[g_myPlayer] != from)
        return 0;
    const uint8_t *at = packet + NET_SECTOR_DIFF_HEADER;
    for (int32_t k = 0; k < n; k++, at += sizeof(NetSectorRecord))
    {
        NetSectorRecord r;
        memcpy(&r, at, sizeof(r));
        if (r.index < 0 || r.index >= sectorCount || !heightOk(r.ceilingz) || !heightOk(r.floorz))
            continue;
        Sector &sec = sectorArray[r.index];
        // The heights are set before the moves, so a door in motion carries on from the server's
        // height toward the server's goal.
        sectorTrackedSet(sec.lotag, r.lotag);
        sectorTrackedSet(sec.ceilingz, r.ceilingz);
        sectorTrackedSet(sec.floorz, r.floorz);
        applyMove(r.index, ANIM_CEILING_Z, r.ceilingGoal, r.ceilingVelocity);
        applyMove(r.index, ANIM_FLOOR_Z, r.floorGoal, r.floorVelocity);
    }
    return 1;
}

// ---- player positions ----

void Net_CapturePlayerPosition(NetPlayerPosition *record, int32_t player)
{
    *record = NetPlayerPosition{};
    if (!playerOk(player))
        return;
    const PlayerState *ps = g_playerState[player];
    memcpy(record->position, ps->position, sizeof(record->position));
    memcpy(record->previousPosition, ps->previousPosition, sizeof(record->previousPosition));
    memcpy(record->velocity, ps->velocity, sizeof(record->velocity));
    // Angles and horizon values are cut to 16 bits for the packet and widened again with their
    // sign when applied.
    record->angle = (int16_t)ps->angle;
    record->horizon = (int16_t)ps->horizon;
    record->horizonOffset = (int16_t)ps->horizonOffset;
    record->latency = g_netRep.latency[player];
    record->player = (int16_t)player;
    record->deathValue = ps->deadCounter;
    record->inGame = g_player[player].connected;
}

namespace
{

void applyPosition(const NetPlayerPosition &r, int32_t player, bool positionOnly)
{
    // This machine's own player is skipped: its position comes from local play, and an older one
    // echoed by the server would pull it back.
    if (!playerOk(player) || player == g_myPlayer)
        return;
    PlayerState *ps = g_playerState[player];
    memcpy(ps->position, r.position, sizeof(ps->position));
    memcpy(ps->previousPosition, r.previousPosition, sizeof(ps->previousPosition));
    memcpy(ps->velocity, r.velocity, sizeof(ps->velocity));
    ps->angle = r.angle;
    ps->horizon = r.horizon;
    ps->horizonOffset = r.horizonOffset;
    // The server stops here for a client's update, so a client reports its movement but doesn't
    // set latency, death counter or connection state.
    if (positionOnly)
        return;
    g_netRep.latency[player] = r.latency;
    // A counter outside 0 to 2047 leaves the present one in place, while the rest of the record
    // still counts.
    if (r.deathValue >= 0 && r.deathValue <= 2047)
        ps->deadCounter = r.deathValue;
    g_player[player].connected = (uint8_t)r.inGame;
}

} // namespace

void Net_ApplyPlayerPosition(const NetPlayerPosition *record, bool positionOnly)
{
    applyPosition(*record, record->player, positionOnly);
}

void Net_SendPlayerUpdate(void)
{
    if (!isClient())
        return;
    NetPlayerPacket packet = {};
    packet.type = NET_REP_PLAYER_UPDATE;
    packet.acknowledged = g_netRep.acknowledged[g_myPlayer];
    const PlayerSlot &slot = g_player[g_myPlayer];
    // The slot may have no input of its own yet; the local input is then sent instead.
    packet.input = slot.input ? *slot.input : g_localInput;
    Net_CapturePlayerPosition(&packet.position, g_myPlayer);
    Net_SendControlPacket(0, g_netProtocol.channelTic, (const uint8_t *)&packet, sizeof(packet), false);
}

void Net_ReceivePlayerUpdate(const uint8_t *packet, size_t length, int32_t sender)
{
    // Slot 0 is the server's own player, so a remote sender is at least 1.
    if (!isServer() || length != sizeof(NetPlayerPacket) || sender <= 0 || !playerOk(sender))
        return;
    NetPlayerPacket p;
    memcpy(&p, packet, sizeof(p));
    // An acknowledgement names a snapshot only when one was made under that number.
    g_netRep.acknowledged[sender] =
        p.acknowledged >= 0 && p.acknowledged < NET_SNAPSHOT_COUNT && Net_GetSnapshot(p.acknowledged, false)
            ? p.acknowledged
            : 0;
    g_netRep.input[sender] = p.input;
    // The slot comes from the connection and not from the record's player field, so an update
    // moves only the player who sent it.
    applyPosition(p.position, sender, true);
}

void Net_BroadcastPlayerPosition(int32_t player)
{
    if (!isServer() || !playerOk(player))
        return;
    const PlayerState *ps = g_playerState[player];
    // Byte 0 is the type, byte 1 the player, bytes 2 to 13 the position and 14 to 25 the previous
    // one; the last byte stays 0.
    uint8_t packet[NET_POSITION_SIZE] = {NET_REP_POSITION, (uint8_t)player};
    for (int32_t k = 0; k < 3; k++)
    {
        putI32(packet + 2 + 4 * k, ps->position[k]);
        putI32(packet + 14 + 4 * k, ps->previousPosition[k]);
    }
    Net_SendControlPacket(-1, g_netProtocol.channelControl, packet, sizeof(packet), true);
}

void Net_ReceivePosition(const uint8_t *packet, size_t length)
{
    if (length != NET_POSITION_SIZE || !ownGameStarted() || !playerOk(packet[1]))
        return;
    const int32_t player = packet[1];
    // A player new to this machine's game has had no sprite of its own here.
    Player_TakeOwnSprite(player);
    // The respawn comes first and the server's position is written over its result, so that the
    // player ends up where the server put him.
    Player_Respawn(player);
    PlayerState *ps = g_playerState[player];
    for (int32_t k = 0; k < 3; k++)
    {
        ps->position[k] = getI32(packet + 2 + 4 * k);
        ps->previousPosition[k] = getI32(packet + 14 + 4 * k);
    }
    // The sprite is moved too, or it would stay at the respawn's place while the player state is
    // elsewhere.
    if (spriteOk(ps->spriteIndex) && spriteArray[ps->spriteIndex].statnum != SPRITE_FREE)
    {
        Sprite &s = spriteArray[ps->spriteIndex];
        spriteTrackedSet(s.x, ps->position[0]);
        spriteTrackedSet(s.y, ps->position[1]);
        spriteTrackedSet(s.z, ps->position[2]);
    }
}

// ---- map state ----

void Net_SendMapState(void)
{
    if (!isServer() || connectedPlayers() <= 1)
        return;
    // Room for all players, though only the filled part is sent: two records take 28 + 2 * 145 =
    // 318 bytes.
    uint8_t packet[sizeof(NetMapStateHeader) + NET_MAP_RECORD_SIZE * MAX_PLAYERS];
    NetMapStateHeader h = {};
    h.type = NET_REP_MAP_STATE;
    h.randomSeed = (int32_t)g_randomSeed;
    h.value1 = g_globalRandom;
    uint8_t n = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        // Player 0 is the server's own and is included whatever his connected flag says.
        if (!(p == 0 || g_player[p].connected) || !g_playerState[p])
            continue;
        const PlayerState *ps = g_playerState[p];
        NetMapPlayerRecord r = {};
        if (spriteOk(ps->spriteIndex))
        {
            const Sprite &s = spriteArray[ps->spriteIndex];
            r.extra = (uint8_t)s.extra;
            r.cstat = s.cstat;
            r.palette = s.palnum;
            r.hitOwner = g_actor[ps->spriteIndex].hitOwner;
            r.hitTile = g_actor[ps->spriteIndex].hitTile;
        }
        r.weaponBits = (uint16_t)ps->ownedWeapons;
        r.jetpackOn = ps->jetpackOn;
        memcpy(r.frags, g_player[p].frags, sizeof(r.frags));
        memcpy(r.inventory, ps->inventoryAmount, sizeof(r.inventory));
        memcpy(r.ammo, ps->ammo, sizeof(r.ammo));
        r.currentWeapon = (uint8_t)ps->currentWeapon;
        r.flags[0] = ps->weaponHolstered;
        r.flags[1] = ps->scubaOn;
        r.flags[2] = ps->nightVisionOn;
        r.killer = ps->lastAttackerPlayer;
        r.fragCount = ps->frags;
        r.team = ps->team;
        r.airLeft = (uint8_t)ps->airLeft;
        r.latency = g_netRep.latency[p];
        r.lastHealth = ps->lastHealth;
        Net_CapturePlayerPosition(&r.position, p);
        memcpy(packet + sizeof(h) + NET_MAP_RECORD_SIZE * n++, &r, sizeof(r));
    }
    if (n == 0)
        return;
    h.count = n;
    // The header goes in last because the number of records is known only after the walk.
    memcpy(packet, &h, sizeof(h));
    Net_SendControlPacket(-1, g_netProtocol.channelTic, packet, sizeof(h) + NET_MAP_RECORD_SIZE * n, false);
}

void Net_ReceiveMapState(const uint8_t *packet, size_t length)
{
    // Shorter than the header is refused before the remainder is taken.
    if (length < sizeof(NetMapStateHeader) || (length - sizeof(NetMapStateHeader)) % NET_MAP_RECORD_SIZE != 0 ||
        !ownGameStarted())
        return;
    NetMapStateHeader h;
    memcpy(&h, packet, sizeof(h));
    // The smallest of the announced count, the records the packet really holds and the number of
    // slots: a count of 5 in a packet with two records gives 2.
    const size_t records = std::min<size_t>({h.count, (length - sizeof(h)) / NET_MAP_RECORD_SIZE, (size_t)MAX_PLAYERS});
    g_globalRandom = h.value1;
    // Only kept here. The running generator takes it over in Net_DeathBeforeDraw.
    g_netRep.randomSeed = h.randomSeed;
    for (size_t k = 0; k < records; k++)
    {
        NetMapPlayerRecord r;
        memcpy(&r, packet + sizeof(h) + NET_MAP_RECORD_SIZE * k, sizeof(r));
        const int32_t p = r.position.player;
        // One bad index drops the whole record, before any part of it is applied. 17 is the number
        // of ammo entries a record carries.
        if (!playerOk(p) || !playerOk(r.killer) || r.currentWeapon >= 17)
            continue;
        PlayerState *ps = g_playerState[p];
        // This leaves out the local player, but the lines after it do not: his weapons, ammo,
        // inventory and frags are taken from the server.
        applyPosition(r.position, p, false);
        if (spriteOk(ps->spriteIndex) && spriteArray[ps->spriteIndex].statnum != SPRITE_FREE)
        {
            Sprite &s = spriteArray[ps->spriteIndex];
            spriteTrackedSet(s.extra, (int16_t)r.extra);
            spriteTrackedSet(s.cstat, r.cstat);
            spriteTrackedSet(s.palnum, r.palette);
            g_actor[ps->spriteIndex].hitTile = r.hitTile;
        }
        ps->ownedWeapons = r.weaponBits;
        // The on/off values are taken only when they are 0 or 1; otherwise the present state
        // stays.
        if (r.jetpackOn <= 1)
            ps->jetpackOn = r.jetpackOn;
        memcpy(g_player[p].frags, r.frags, sizeof(r.frags));
        memcpy(ps->inventoryAmount, r.inventory, sizeof(r.inventory));
        memcpy(ps->ammo, r.ammo, sizeof(r.ammo));
        ps->currentWeapon = (int8_t)r.currentWeapon;
        if (r.flags[0] <= 1)
            ps->weaponHolstered = r.flags[0];
        if (r.flags[1] <= 1)
            ps->scubaOn = r.flags[1];
        if (r.flags[2] <= 1)
            ps->nightVisionOn = r.flags[2];
        ps->lastAttackerPlayer = r.killer;
        ps->frags = r.fragCount;
        if (r.team < 4)
            ps->team = r.team;
        ps->airLeft = r.airLeft;
        g_netRep.latency[p] = r.latency;
        ps->lastHealth = r.lastHealth;
    }
}

// ---- deaths ----

void Net_DeathBeforeDraw(void)
{
    // A client gives up its own generator state for the server's last known one, so the draws that
    // follow match the server's. The server keeps its state and only notes it for the packet.
    if (isClient())
        g_randomSeed = (uint32_t)g_netRep.randomSeed;
    buf.seedBeforeDeath = (int32_t)g_randomSeed;
}

void Net_DeathAfterDraw(int32_t player)
{
    if (!isServer() || !playerOk(player))
        return;
    const PlayerState *ps = g_playerState[player];
    uint8_t packet[NET_DEATH_SIZE] = {NET_REP_DEATH, (uint8_t)player, ps->lastAttackerPlayer};
    packet[3] = spriteOk(ps->spriteIndex) ? (uint8_t)g_actor[ps->spriteIndex].hitTile : 0;
    // The generator as it was before the draw: a client that starts from it draws the same values.
    putI32(packet + 4, buf.seedBeforeDeath);
    packet[8] = (uint8_t)g_myPlayer;
    Net_SendControlPacket(-1, g_netProtocol.channelControl, packet, sizeof(packet), true);
}

void Net_ReceiveDeath(const uint8_t *packet, size_t length)
{
    if (length != NET_DEATH_SIZE || !ownGameStarted() || !playerOk(packet[1]) || !playerOk(packet[2]))
        return;
    PlayerState *ps = g_playerState[packet[1]];
    // Attacker, hit tile and seed are put in place before Player_ProcessDeath runs, so the death
    // is worked out here from the server's values.
    ps->lastAttackerPlayer = packet[2];
    if (spriteOk(ps->spriteIndex))
        g_actor[ps->spriteIndex].hitTile = packet[3];
    g_netRep.randomSeed = getI32(packet + 4);
    Player_ProcessDeath(packet[1]);
}

// ---- entering and waiting ----

void Net_EnteredGame(void)
{
    if (!isClient() || !g_playerState[g_myPlayer])
        return;
    // From here on ownGameStarted is true, and map states, positions, deaths and differences are
    // accepted. The server is told after that.
    g_playerState[g_myPlayer]->modeFlags = PLAYERMODE_GAME;
    const uint8_t packet[NET_ENTERED_SIZE] = {NET_REP_ENTERED, (uint8_t)g_myPlayer};
    Net_SendControlPacket(0, g_netProtocol.channelControl, packet, sizeof(packet), true);
}

void Net_ReceiveEnteredGame(const uint8_t *, size_t length, int32_t sender)
{
    if (!isServer() || length != NET_ENTERED_SIZE || sender <= 0 || !playerOk(sender) || !g_playerState[0])
        return;
    PlayerState *ps = g_playerState[sender];
    const int16_t sprite = ps->spriteIndex;
    // The newcomer starts from a copy of the server player's state. His sprite index is saved
    // before and put back after, or both players would share one sprite.
    memcpy(ps, g_playerState[0], sizeof(PlayerState));
    ps->spriteIndex = sprite;
    if (spriteOk(sprite) && spriteArray[sprite].statnum != SPRITE_FREE)
    {
        // Status 10 is not among the replicated ones, so snapshots leave out the player's sprite
        // and differences do not replace it.
        spriteChangeStatus(sprite, 10);
        Sprite &s = spriteArray[sprite];
        ps->lastHealth = (int16_t)ps->maxHealth;
        spriteTrackedSet(s.extra, (int16_t)ps->lastHealth);
        spriteTrackedSet(s.cstat, (uint16_t)257);
        g_actor[sprite].scriptWord[2] = g_actor[sprite].scriptWord[3] = g_actor[sprite].scriptWord[4] = 0;
    }
    // The respawn broadcasts the new position.
    Player_Respawn(sender);
}

// Counts a ready message for its sender. The server answers only once its own game runs; until
// then the client stays in Net_WaitForPlayers and goes on asking.
void Net_ReceiveReady(const uint8_t *, size_t length, int32_t sender, bool fromServer)
{
    if (length != NET_READY_SIZE)
        return;
    if (fromServer)
    {
        g_player[0].readyCount++;
        return;
    }
    if (!isServer() || sender <= 0 || sender >= MAX_PLAYERS)
        return;
    g_player[sender].readyCount++;
    if (ownGameStarted())
    {
        const uint8_t answer[NET_READY_SIZE] = {NET_REP_READY, (uint8_t)g_myPlayer};
        Net_SendPlayerPacket(sender, g_netProtocol.channelControl, answer, sizeof(answer));
    }
}

namespace
{

void drawWaitingFrame(void)
{
    if (Net_WaitFrameHook)
    {
        Net_WaitFrameHook();
        return;
    }
    // Without a load screen tile or a drawing function only the text is shown. 320 << 15 equals
    // 160 << 16, the middle of a 320-wide screen in 16.16 fixed point.
    if (LOADSCREEN >= 0 && Screen_DrawTile)
        Screen_DrawTile(320 << 15, 200 << 15, 65536, 0, (int16_t)LOADSCREEN, 0, 0, 2 + 8 + 64, 0, 0, 0, 0, xdim - 1,
                        ydim - 1);
    Text_DrawGameText(160 << 16, 100 << 16, "Waiting for server", 0, 0, 2 + 8 + 16, 0, TXF_ANCHOR_HCENTRE);
    renderPresentFrame();
}

} // namespace

// Holds a client back until the server has answered its ready message, the connection is lost, or
// the user quits. The server itself and games for one player return at once.
void Net_WaitForPlayers(void)
{
    if (!isClient() || g_settings.playerCount <= 1)
        return;
    PlayerState *ps = g_playerState[g_myPlayer];
    Screen_SetPlayerPalette(ps, 4, 11);
    // Noted before the first ready message goes out, so an answer can't slip in unnoticed. From
    // 255 the next answer gives 0, which still differs.
    const uint8_t start = g_player[0].readyCount;
    const uint8_t ready[NET_READY_SIZE] = {NET_REP_READY, (uint8_t)g_myPlayer};
    // The count is a byte: the wait ends on a change, which a wrap is too.
    while (isClient() && g_player[0].readyCount == start)
    {
        if (sysQuitRequested || keyStatus[KEY_ESCAPE])
            Game_Exit("");
        // Asking is tied to the frame rate and not to the turns of the loop, which also handles
        // events and the network in between.
        if (timerFrameDue())
        {
            drawWaitingFrame();
            Net_SendControlPacket(0, g_netProtocol.channelControl, ready, sizeof(ready), true);
        }
        sysProcessEvents();
        Net_ServiceWait(NET_WAIT_SERVICE_MS);
    }
    Screen_SetPlayerPalette(ps, 0, 11);
}

void Net_ReplicationTic(void)
{
    readHook();
    g_netRep.ticCounter++;
    // Commands run before anything is sent, so their effect is in this tic's packets. They stay in
    // the list and run again at the same tic of a later level, since the counter starts anew.
    for (const auto &c : hook.commands)
        if (c.first == g_netRep.ticCounter)
            osdExecuteLine(c.second.c_str());
    if (isServer())
    {
        Net_SendMapState();
        // Player states go out every tic, the larger world snapshot only when the world's tic
        // count is a multiple of 10.
        if (g_moveThingsCount % NET_SNAPSHOT_TICS == 0)
            Net_SendWorldSnapshot();
    }
    else if (isClient())
        Net_SendPlayerUpdate();
}

// ---- routing ----

int32_t Net_HandleReplicationPacket(const uint8_t *packet, size_t length, int32_t sender, bool fromServer)
{
    if (!packet || length == 0)
        return 0;
    const uint8_t type = packet[0];
    // Which types are accepted depends on the direction: from a client only updates, ready and
    // entered messages. Any other type returns 0, which tells the caller that the packet isn't the
    // replication's.
    if (!fromServer)
    {
        if (type == NET_REP_PLAYER_UPDATE)
            Net_ReceivePlayerUpdate(packet, length, sender);
        else if (type == NET_REP_READY)
            Net_ReceiveReady(packet, length, sender, false);
        else if (type == NET_REP_ENTERED)
            Net_ReceiveEnteredGame(packet, length, sender);
        else
            return 0;
        return 1;
    }
    switch (type)
    {
    case NET_REP_MAP_STATE:
        Net_ReceiveMapState(packet, length);
        return 1;
    case NET_REP_POSITION:
        Net_ReceivePosition(packet, length);
        return 1;
    case NET_REP_DEATH:
        Net_ReceiveDeath(packet, length);
        return 1;
    case NET_REP_READY:
        Net_ReceiveReady(packet, length, 0, true);
        return 1;
    case NET_REP_SNAPSHOT_DIFF:
        // The apply functions don't check whether the level has started, so it is done here; the
        // other receivers that need it test it themselves. The result is 1 even for an ignored
        // packet, since its type was recognised.
        if (ownGameStarted())
            Net_ReceiveSnapshotDiff(packet, length);
        return 1;
    case NET_REP_SECTOR_DIFF:
        if (ownGameStarted())
            Net_ApplySectorDiff(packet, length);
        return 1;
    default:
        return 0;
    }
}

void Net_RefreshLatency(int32_t player, uint32_t latency)
{
    // Held at the largest 16-bit value: 70000 becomes 65535 and not 4464.
    if (player >= 0 && player < MAX_PLAYERS)
        g_netRep.latency[player] = (uint16_t)std::min<uint32_t>(latency, UINT16_MAX);
}

// ---- bans ----

void Net_BanAddress(uint32_t address)
{
    // An address already listed keeps its place and its age, so repeated bans don't push others
    // out.
    if (Net_IsBanned(address))
        return;
    // A full list forgets its oldest entry.
    if (buf.bannedCount == NET_BANNED_MAX)
    {
        memmove(buf.banned, buf.banned + 1, sizeof(buf.banned[0]) * (NET_BANNED_MAX - 1));
        buf.bannedCount--;
    }
    buf.banned[buf.bannedCount++] = address;
}

bool Net_IsBanned(uint32_t address)
{
    // Only the first bannedCount entries are valid, which is why Net_ClearBans can simply set the
    // count to 0.
    for (int32_t k = 0; k < buf.bannedCount; k++)
        if (buf.banned[k] == address)
            return true;
    return false;
}

void Net_ClearBans(void)
{
    buf.bannedCount = 0;
}

// Unlike hashRecords it takes in whole records, including projectiles and effects, and reads the
// live sprites without the limit of 1024 records.
uint32_t Net_NetworkedSpritesHash(void)
{
    // FNV-1a over the records a snapshot would hold, in index order.
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        const int16_t st = spriteArray[i].statnum;
        if (st == SPRITE_FREE || st == NET_PARKED_STATUS || !Net_IsReplicatedStatnum(st))
            continue;
        NetSpriteRecord r;
        Net_CaptureSpriteRecord(i, &r);
        const uint8_t *b = (const uint8_t *)&r;
        for (size_t k = 0; k < sizeof(r); k++)
            h = (h ^ b[k]) * 16777619u;
    }
    return h;
}
