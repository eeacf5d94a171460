// Writes the seeds of fuzz_snapshot (the tables of a small running world), fuzz_snapshotdiff (a flag byte, then
// the diffs of its first tics), fuzz_savegame (a save of that world) and fuzz_saveheader (its header with a
// picture, and an automatic save's header) into DIR/fuzz_<name>/.
#include "snapshotworld.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    savegameWorldSetUp();
    mkdir((dir + "/fuzz_savegame").c_str(), 0755);
    mkdir((dir + "/fuzz_saveheader").c_str(), 0755);
    SaveEntry e = {};
    snprintf(e.fileName, sizeof(e.fileName), "%s/fuzz_savegame/world.qsv", dir.c_str());
    snprintf(e.name, sizeof(e.name), "Seed");
    if (G_SavePlayer(&e, 0))
        return 1;
    // Headers: one with a picture (its block cut after a few bytes), one of an automatic save without.
    static uint8_t picture[SAVE_PICTURE_COLUMNS * SAVE_PICTURE_ROWS];
    for (size_t i = 0; i < sizeof(picture); i++)
        picture[i] = (uint8_t)(i % 251);
    tilePixels[SAVE_SCREENSHOT_TILE] = picture;
    SaveEntry p = {};
    snprintf(p.fileName, sizeof(p.fileName), "%s/fuzz_saveheader/picture.qsv", dir.c_str());
    snprintf(p.name, sizeof(p.name), "Picture");
    if (G_SavePlayer(&p, 0))
        return 1;
    tilePixels[SAVE_SCREENSHOT_TILE] = nullptr;
    SaveEntry a = {};
    snprintf(a.fileName, sizeof(a.fileName), "%s/fuzz_saveheader/automatic.qsv", dir.c_str());
    snprintf(a.name, sizeof(a.name), "Automatic");
    if (G_SavePlayer(&a, 1))
        return 1;
    for (const char *name : {"/fuzz_saveheader/picture.qsv", "/fuzz_saveheader/automatic.qsv"})
        if (truncate((dir + name).c_str(), name[17] == 'p' ? 4096 : 332) != 0)
            return 1;
    return 0;
}
