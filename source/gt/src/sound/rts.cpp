// Taunt banks (RTS files): the default bank, the directory, lumps read into the cache and the taunts played.
#include "rts.h"

#include "cache.h"
#include "cache1d.h"
#include "fx.h"
#include "gametic.h"
#include "grpinfo.h"
#include "mixer.h"
#include "osd.h"
#include "settings.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

char g_rtsBankName[256] = "";

namespace
{

// The lumps of one loaded bank with their cache pointers and lock bytes. The cache keeps the addresses of both
// for as long as it holds a block, so a replaced bank's arrays are kept (their locks freed), never released.
struct RtsBank
{
    int32_t count = 0;
    RtsLump *lumps = nullptr;
    void **data = nullptr;
    uint8_t *locks = nullptr;
};

// Replaced by every Rts_LoadBank; the file stays open for the run.
struct RtsState
{
    RtsBank bank;
    GroupHandle file = -1;
} rts;

// Replaced banks whose blocks the cache may still hold; kept to the end of the run (never destroyed, so that the
// cache's pointers stay valid during exit too).
std::vector<RtsBank> &retiredBanks(void)
{
    static std::vector<RtsBank> *banks = new std::vector<RtsBank>;
    return *banks;
}

void retireBank(void)
{
    RtsBank &b = rts.bank;
    bool inCache = false;
    for (int32_t i = 0; i < b.count; i++)
        inCache = inCache || b.data[i];
    free(b.lumps);
    b.lumps = nullptr;
    if (inCache)
    {
        // Lock 0 hands the blocks back to the cache, which then never writes the old pointers again.
        memset(b.locks, 0, (size_t)b.count);
        retiredBanks().push_back(b);
    }
    else
    {
        // The cache holds no block of this bank (never read, or evicted since): nothing points here.
        free(b.data);
        free(b.locks);
    }
    b = {};
    if (rts.file >= 0)
        groupFileClose(rts.file);
    rts.file = -1;
    g_rtsBankName[0] = 0;
}

bool validEntry(int32_t i)
{
    return (uint32_t)i + 1 < (uint32_t)rts.bank.count;
}

} // namespace

const char *Rts_DefaultFileName(void)
{
    if (GameFlags & GAMEBIT_BRAX)
        return "BRAX.RTS";
#if !THORNVEL_GL
    if (GameFlags & GAMEBIT_CINDRA)
        return fileCanOpen("CINDRA.RTS", 0) ? "CINDRA.RTS" : fileCanOpen("TEZ.RTS", 0) ? "TEZ.RTS" : "CINDRA.RTS";
    if (GameFlags & GAMEBIT_TEZ)
        return fileCanOpen("TEZ.RTS", 0) ? "TEZ.RTS" : fileCanOpen("CINDRA.RTS", 0) ? "CINDRA.RTS" : "TEZ.RTS";
#endif
    if (GameFlags & GAMEBIT_GT)
        return "GULCHER.RTS";
    return "BRAX.RTS";
}

void Rts_LoadBank(const char *fileName)
{
    retireBank();
    if (!fileName)
        return;
    GroupHandle h = groupFileOpenModDirFirst(fileName, 0);
    if (h < 0)
        return;
    osdWriteFormatted("RTS file \"%s\" loaded\n", fileName);
    uint8_t header[12];
    if (kread(h, header, 12) != 12 || memcmp(header, "IWAD", 4))
    {
        osdWriteFormatted("RTS file \"%s\" too short or doesn't have IWAD id\n", fileName);
        groupFileClose(h);
        return;
    }
    const int32_t count = (int32_t)readLE32(header + 4);
    const int32_t directory = (int32_t)readLE32(header + 8);
    const int64_t length = groupFileLength(h);
    // The count and the offset come from the file: a directory that does not lie inside it is refused whole.
    if (count < 0 || directory < 0 || (int64_t)directory + (int64_t)count * 16 > length ||
        (count > 0 && klseek(h, directory, 0) != directory))
    {
        osdWriteFormatted("RTS file \"%s\" has its directory outside the file\n", fileName);
        groupFileClose(h);
        return;
    }
    std::vector<uint8_t> directoryBytes((size_t)count * 16);
    if (count > 0 && kread(h, directoryBytes.data(), count * 16) != count * 16)
    {
        osdWriteFormatted("RTS file \"%s\" has its directory outside the file\n", fileName);
        groupFileClose(h);
        return;
    }
    RtsBank &b = rts.bank;
    b.count = count;
    b.lumps = (RtsLump *)memoryCalloc((size_t)count + 1, sizeof(RtsLump));
    b.data = (void **)memoryCalloc((size_t)count + 1, sizeof(void *));
    b.locks = (uint8_t *)memoryCalloc((size_t)count + 1, 1);
    for (int32_t i = 0; i < count; i++)
    {
        const uint8_t *e = directoryBytes.data() + (size_t)i * 16;
        const int32_t offset = (int32_t)readLE32(e), size = (int32_t)readLE32(e + 4);
        RtsLump &l = b.lumps[i];
        memcpy(l.name, e + 8, 8);
        l.name[8] = 0;
        l.handle = h;
        l.position = offset;
        // A lump whose data lie outside the file keeps its number but never plays.
        const bool inside = offset >= 0 && size > 0 && (int64_t)offset + size <= length;
        l.size = inside ? size : 0;
    }
    rts.file = h;
    snprintf(g_rtsBankName, sizeof(g_rtsBankName), "%s", fileName);
}

int32_t Rts_IsLoaded(void)
{
    return rts.bank.count > 0;
}

int32_t Rts_LumpCount(void)
{
    return rts.bank.count;
}

const RtsLump *Rts_Lump(int32_t entry)
{
    return (uint32_t)entry < (uint32_t)rts.bank.count ? &rts.bank.lumps[entry] : nullptr;
}

int32_t Rts_LumpSize(int32_t i)
{
    return validEntry(i) ? rts.bank.lumps[i + 1].size : 0;
}

uint8_t *Rts_FetchLump(int32_t i)
{
    if (!validEntry(i))
        return nullptr;
    const int32_t e = i + 1;
    RtsBank &b = rts.bank;
    RtsLump &l = b.lumps[e];
    if (l.size <= 0)
        return nullptr;
    uint8_t &lock = b.locks[e];
    if (!b.data[e])
    {
        lock = CACHE_LOCK_FIXED;
        allocateBlock(&b.data[e], l.size, &lock);
        if (klseek(l.handle, l.position, 0) != l.position || kread(l.handle, b.data[e], l.size) != l.size)
        {
            osdWriteFormatted("RTS lump %d of \"%s\" could not be read\n", e, g_rtsBankName);
            lock = CACHE_LOCK_LOADED;
            l.size = 0;
            return nullptr;
        }
    }
    // 255 would wrap to 0 on the next play, which frees a block that is in use.
    else if (lock < CACHE_LOCK_FIXED)
        lock = CACHE_LOCK_FIXED;
    else if (lock < CACHE_LOCK_PERMANENT - 1)
        lock++;
    return (uint8_t *)b.data[e];
}

int32_t Rts_PlayLump(int32_t n, int32_t local)
{
    if (g_settings.parentalLock || !g_settings.snd_enabled || !Rts_IsLoaded() || g_rtsPlayingTime > 0)
        return 0;
    if (!(g_settings.snd_speech & (local ? 1 : 4)))
        return 0;
    // Entry 0 is no taunt: its callback value 0 would read as sound 0, slot 0 when the voice ends.
    if (n < 1)
        return 0;
    uint8_t *data = Rts_FetchLump(n - 1);
    if (!data)
        return 0;
    const int32_t handle =
        Fx_PlaySample3D(data, (uint32_t)Rts_LumpSize(n - 1), -1, 0, 0, 1, 255, VOICE_VOLUME_UNITY, -n);
    if (handle <= 0)
    {
        // No voice will report the end: the play's lock is given back here.
        uint8_t &lock = rts.bank.locks[n];
        if (lock >= CACHE_LOCK_FIXED)
            lock = lock == CACHE_LOCK_FIXED ? CACHE_LOCK_LOADED : (uint8_t)(lock - 1);
    }
    g_rtsPlayingTime = RTS_COOL_DOWN;
    return 1;
}

uint8_t *Rts_LumpLock(int32_t lump)
{
    return (uint32_t)lump < (uint32_t)rts.bank.count ? &rts.bank.locks[lump] : nullptr;
}
