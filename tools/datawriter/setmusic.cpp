// The loose music and taunt files of each sample set: taunt banks, GT's CD tracks, a user map's song and
// replacement files.
#include "samplelabels.h"
#include "sounddata.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace datawriter
{

namespace
{

const char *defaultBankName(GameKind kind)
{
    switch (kind)
    {
    case GameKind::Tez:
        return "TEZ.RTS";
    case GameKind::Cindra:
        return "CINDRA.RTS";
    case GameKind::Gt:
    case GameKind::Ht:
        return "GULCHER.RTS";
    default:
        return "BRAX.RTS";
    }
}

// Encodes a tone by the tool into the named file; the WAV it starts from goes again.
bool encodedTone(const std::string &path, double hz, double seconds, bool flac)
{
    const std::string wav = path + ".wav";
    if (!writeFile(wav, wavFileBytes(toneSound(hz, 44100, (uint32_t)(seconds * 44100), 0.4, 16, 1))))
        return false;
    const bool ok = flac ? runProgram({"flac", "--silent", "--force", "-o", path, wav})
                         : runProgram({"oggenc", "--quiet", "--serial", "7", "-o", path, wav});
    remove(wav.c_str());
    return ok;
}

bool folder(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

bool writeSampleSetMusic(const std::string &setDirectory, GameKind kind)
{
    const std::string d = setDirectory + "/";
    if (!writeFile(d + defaultBankName(kind), rtsBankBytes(sampleTauntLumps())))
        return false;
    bool ok = true;
    if (kind == GameKind::Gt || kind == GameKind::Ht)
        for (int t = 2; t <= 10 && ok; t++)
        {
            char name[16];
            snprintf(name, sizeof(name), "track%.2d.ogg", t);
            ok = encodedTone(d + name, 200.0 + 40.0 * t, 4.0, false);
        }
    if (kind == GameKind::Brax)
        ok = folder(d + "maps") && writeFile(d + "maps/e1.map", mapFileBytes(sampleLevelMap(kind))) &&
             encodedTone(d + "maps/e1.ogg", 330, 4.0, false) && folder(d + "music") &&
             encodedTone(d + "music/title.ogg", 262, 4.0, false) && encodedTone(d + "kick_wav.flac", 180, 0.3, true);
    if (!ok)
        fprintf(stderr, "thornvel-mkdata: flac and oggenc (tools/install-deps) encode the sets' music\n");
    return ok;
}

} // namespace datawriter
