// The sample data: the writers thornvel-mkdata runs, in this order.
#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "midiwriter.h"
#include "samplelabels.h"
#include "sounddata.h"

#include <cerrno>
#include <sys/stat.h>

namespace datawriter
{

namespace
{
// The sound files of every format the game plays, beside the data sets in sounds/.
bool writeSampleSoundFolder(const std::string &directory)
{
    const std::string dir = directory + "/sounds";
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    return writeSampleSounds(dir);
}

// The songs of every MIDI kind the sequencer plays and the FM timbre bank, in music/.
bool writeSampleMusicFolder(const std::string &directory)
{
    const std::string dir = directory + "/music";
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    return writeSampleMusic(dir);
}
} // namespace

// What the command writes: one data set per game kind (each format's own writer serves the tests).
const SampleFormat sampleFormats[] = {
    {"game data sets", writeSampleSets},
    {"sound files of every format", writeSampleSoundFolder},
    {"music and the FM timbre bank", writeSampleMusicFolder},
};
const int sampleFormatCount = sizeof(sampleFormats) / sizeof(sampleFormats[0]);

} // namespace datawriter
