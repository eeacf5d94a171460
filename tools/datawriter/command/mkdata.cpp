// thornvel-mkdata <outdir>: writes the sample data, one set per game kind in <outdir>/<kind>/.
#include "datawriter.h"

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: thornvel-mkdata <outdir>\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < datawriter::sampleFormatCount; i++)
    {
        if (!datawriter::sampleFormats[i].write(dir))
        {
            fprintf(stderr, "thornvel-mkdata: could not write the %s into %s\n", datawriter::sampleFormats[i].name,
                    dir.c_str());
            return 1;
        }
    }
    return 0;
}
