// Writes the seeds of fuzz_snapshot (the tables of a small running world) and fuzz_snapshotdiff (a flag byte,
// then the diffs of its first tics) into DIR/fuzz_<name>/.
#include "snapshotworld.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: make_snapshot_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    snapshotWorldSetUp();
    mkdir((dir + "/fuzz_snapshot").c_str(), 0755);
    mkdir((dir + "/fuzz_snapshotdiff").c_str(), 0755);
    FILE *f = fopen((dir + "/fuzz_snapshot/world.bin").c_str(), "wb");
    if (!f)
        return 1;
    sv_writeplayerblocks(f, nullptr);
    fclose(f);
    for (int packed = 0; packed < 2; packed++)
    {
        snapshotWorldSetUp();
        svdiffpacked = (uint8_t)packed;
        sv_allocbuffers(false);
        sv_writeplayerblocks(nullptr, svsnapshot);
        FILE *d =
            fopen((dir + (packed ? "/fuzz_snapshotdiff/packed.bin" : "/fuzz_snapshotdiff/plain.bin")).c_str(), "wb");
        if (!d)
            return 1;
        fputc(packed, d);
        for (int t = 0; t < 4; t++)
        {
            snapshotWorld().tic(t);
            sv_writediff(d);
        }
        fclose(d);
    }
    return 0;
}
