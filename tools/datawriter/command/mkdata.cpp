// thornvel-mkdata <outdir>: writes the sample data, one set per game kind in <outdir>/<kind>/.
#include "datawriter.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))
    {
        printf("usage: thornvel-mkdata <outdir>\n");
        return 0;
    }
    if (argc != 2 || !argv[1][0])
    {
        fprintf(stderr, "usage: thornvel-mkdata <outdir>\n");
        return 2;
    }
    std::string dir = argv[1];
    // The encoders get paths under the folder as arguments: one that began with '-' would read as an option.
    if (dir[0] == '-')
        dir = "./" + dir;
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
