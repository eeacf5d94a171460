// The sample data: the writers thornvel-mkdata runs, in this order.
#include "datawriter.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "samplelabels.h"

namespace datawriter
{

// What the command writes: one data set per game kind (each format's own writer serves the tests).
const SampleFormat sampleFormats[] = {
    {"game data sets", writeSampleSets},
};
const int sampleFormatCount = sizeof(sampleFormats) / sizeof(sampleFormats[0]);

} // namespace datawriter
