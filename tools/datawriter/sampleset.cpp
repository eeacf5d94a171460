// The sample data set: one writer per format, run in this order by thornvel-mkdata.
#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "midiwriter.h"
#include "samplelabels.h"

namespace datawriter
{

// A new format adds its writer here.
const SampleFormat sampleFormats[] = {
    {"group files", writeSampleGroups},
    {"palettes and shade tables", writeSamplePalettes},
    {"tiles", writeSampleTiles},
    {"maps", writeSampleMaps},
    {"actors and tile labels", writeSampleActors},
    {"music and the FM timbre bank", writeSampleMusic},
};
const int sampleFormatCount = sizeof(sampleFormats) / sizeof(sampleFormats[0]);

} // namespace datawriter
