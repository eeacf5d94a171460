// Writes the seeds of fuzz_demo (demos of the snapshot targets' world: diffs and seeds, compressed and plain) and
// fuzz_olddemo (old demos of one and two players, one naming a user map) into DIR/fuzz_<name>/.
#include "snapshotworld.h"

#include "blockstream.h"
#include "consolecmds.h"
#include "demo.h"
#include "gamestate.h"
#include "maprecords.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Output callback for lzwWriteStream: user must point to the byte vector being built, and the full
// length is returned because insert takes all of the bytes.
int32_t append(void *user, const void *buffer, int32_t length)
{
    std::vector<uint8_t> &out = *(std::vector<uint8_t> *)user;
    out.insert(out.end(), (const uint8_t *)buffer, (const uint8_t *)buffer + length);
    return length;
}

// Builds the whole file in memory: a 542-byte header, 132 bytes with the map name, one byte per
// player, then the compressed input records.
bool writeOldDemo(const std::string &path, int players, int tics, const char *mapName)
{
    // Names start at byte 30 and take 32 bytes each, so the header has room for exactly 16
    // players.
    std::vector<uint8_t> b(542, 0);
    writeLE32(&b[0], (uint32_t)(players * tics));
    b[4] = 117;
    b[7] = 1;
    b[10] = (uint8_t)players;
    for (int p = 0; p < players; p++)
        snprintf((char *)&b[30 + 32 * p], 32, "Seed %d", p);
    // The name follows four zero bytes and is cut to 127 characters plus its NUL; an empty name
    // leaves the block all zero.
    std::vector<uint8_t> extra(132, 0);
    snprintf((char *)&extra[4], 128, "%s", mapName);
    b.insert(b.end(), extra.begin(), extra.end());
    for (int p = 0; p < players; p++)
        b.push_back((uint8_t)p);
    std::vector<uint8_t> records;
    for (int i = 0; i < players * tics; i++)
    {
        const uint8_t r[10] = {(uint8_t)(i % 7), (uint8_t)(i % 5), (uint8_t)(i * 3), 0, (uint8_t)i, 0, 4, 0, 0, 0};
        records.insert(records.end(), r, r + 10);
    }
    // Tics per block, chosen so that a block holds at most 2520 records: 2520 tics for one player,
    // 1260 for two. The last block takes whatever tics remain.
    const int perBlock = 2520 / players;
    for (int t = 0; t < tics; t += perBlock)
        lzwWriteStream(records.data() + (size_t)t * players * 10, players * 10,
                       tics - t < perBlock ? tics - t : perBlock, &b, append);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first in the test so that the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: make_demo_seeds DIR\n");
        return 2;
    }
    // The path is made absolute because the chdir below would change what a relative DIR means
    // when the old demos are written at the end. DIR must already exist.
    char *absolute = realpath(argv[1], nullptr);
    if (!absolute)
        return 1;
    const std::string dir = absolute;
    free(absolute);
    mkdir((dir + "/fuzz_demo").c_str(), 0755);
    mkdir((dir + "/fuzz_olddemo").c_str(), 0755);
    if (chdir((dir + "/fuzz_demo").c_str()) != 0)
        return 1;
    snprintf(modDirectory, sizeof(modDirectory), "/");
    savegameWorldSetUp();
    // The world's player stands on a live sprite: a dead one records nothing.
    spriteArray[g_playerState[0]->spriteIndex].extra = 100;
    // The kept image lets both passes record from the same starting world.
    std::vector<uint8_t> start((size_t)sv_imagesize());
    sv_captureimage(start.data());
    for (int packed = 0; packed < 2; packed++)
    {
        sv_restoreimage(start.data());
        // A leftover file is removed so that the rename below picks up this pass's recording.
        unlink("qdemo001.qdm");
        demorec_diffs = 1;
        demorec_difftics = 20;
        demorec_diffcompress = demorec_synccompress = packed;
        demorec_seeds = 1;
        G_BeginDemoWrite();
        if (g_settings.demoMode != 1)
            return 1;
        InputRecord &input = *g_player[0].input;
        for (int t = 0; t < 50; t++)
        {
            input.velocityX = (int16_t)(t * 37);
            input.turning = (t % 3) << 16;
            input.bits = (uint32_t)t;
            snapshotWorld().tic(t);
            Game_NextSeed();
            Demo_RecordTic();
        }
        G_CloseDemoWrite();
        // Renaming also frees the recording's name for the second pass.
        if (rename("qdemo001.qdm", packed ? "packed.qdm" : "plain.qdm") != 0)
            return 1;
    }
    const std::string old = dir + "/fuzz_olddemo/";
    return writeOldDemo(old + "one.dmo", 1, 40, "") && writeOldDemo(old + "two.dmo", 2, 30, "") &&
                   writeOldDemo(old + "usermap.dmo", 1, 10, "maps/user.map")
               ? 0
               : 1;
}
