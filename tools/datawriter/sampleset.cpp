// The sample data set: one writer per format, run in this order by thornvel-mkdata.
#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "sounddata.h"

namespace datawriter
{

// A new format adds its writer here.
const SampleFormat sampleFormats[] = {
    {"group files", writeSampleGroups},
    {"palettes and shade tables", writeSamplePalettes},
    {"tiles", writeSampleTiles},
    {"maps", writeSampleMaps},
    {"sounds", writeSampleSounds},
};
const int sampleFormatCount = sizeof(sampleFormats) / sizeof(sampleFormats[0]);

} // namespace datawriter
