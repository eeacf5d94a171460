// Map hacks: the .mhk directives into the sprite extension records, found beside the map or by its digest.
#include "maphack.h"

#include "defs.h"
#include "mapfile.h"
#include "maprecords.h"
#include "osd.h"
#include "scriptfile.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

// Reads map hack scripts, which adjust single sprites, into the sprite extension records.
// mhkLoadForMap first tries the script named after the map, then the listed entry whose digest
// equals mapMd4, so the map has to be loaded before it is called. mhkParseFile clears the records
// and works through the script, where a sprite directive selects the record that later directives
// change. The ids below connect the keyword table, the parser's switch and the warning texts.
enum MhkToken : int32_t
{
    MHK_SPRITE = 0,
    MHK_ANGLEOFF = 1,
    MHK_NOMODEL = 2,
    MHK_NOMODELANIM = 3,
    MHK_PITCH = 4,
    MHK_ROLL = 5,
    MHK_MDXOFF = 6,
    MHK_MDYOFF = 7,
    MHK_MDZOFF = 8,
    MHK_AWAY1 = 9,
    MHK_AWAY2 = 10,
    MHK_LIGHT = 11,
};

// Several spellings share one id, so the parser treats "angoff" and "angleoff" alike.
const KeywordEntry mhkKeywords[] = {
    {"sprite", MHK_SPRITE},
    {"angleoff", MHK_ANGLEOFF},
    {"angoff", MHK_ANGLEOFF},
    {"notmd2", MHK_NOMODEL},
    {"notmd3", MHK_NOMODEL},
    {"notmd", MHK_NOMODEL},
    {"nomd2anim", MHK_NOMODELANIM},
    {"nomd3anim", MHK_NOMODELANIM},
    {"nomdanim", MHK_NOMODELANIM},
    {"pitch", MHK_PITCH},
    {"roll", MHK_ROLL},
    {"mdxoff", MHK_MDXOFF},
    {"mdyoff", MHK_MDYOFF},
    {"mdzoff", MHK_MDZOFF},
    {"away1", MHK_AWAY1},
    {"away2", MHK_AWAY2},
    {"light", MHK_LIGHT},
};

// The first row that matches wins.
int32_t matchDirective(const char *token)
{
    for (const KeywordEntry &k : mhkKeywords)
        if (!strcasecmp(token, k.text))
            return k.id;
    return -1;
}

// Wording for the warning about a directive without a sprite. The default serves the two away
// directives, the only other ids the parser passes here.
const char *ignoredText(int32_t id)
{
    switch (id)
    {
    case MHK_ANGLEOFF:
        return "angle offset";
    case MHK_NOMODEL:
        return "not-MD2/MD3";
    case MHK_NOMODELANIM:
        return "no-MD2/MD3-anim";
    case MHK_PITCH:
        return "pitch";
    case MHK_ROLL:
        return "roll";
    case MHK_MDXOFF:
        return "mdxoff";
    case MHK_MDYOFF:
        return "mdyoff";
    case MHK_MDZOFF:
        return "mdzoff";
    default:
        return "moving away";
    }
}

} // namespace

int mhkParseFile(const char *name)
{
    // Cleared before the file is opened, so even a null or missing name removes the previous map's
    // adjustments.
    memset(spriteExtArray, 0, sizeof(SpriteExt) * MAX_SPRITES);
    memset(spriteSmoothingArray, 0, sizeof(SpriteSmoothing) * MAX_SPRITE_SMOOTHING);
    ScriptFile *sf = name ? scriptOpenFile(name) : nullptr;
    if (!sf)
        return -1;
    int32_t sprite = -1;
    while (char *token = scriptNextToken(sf))
    {
        int32_t id = matchDirective(token);
        // Unknown words are skipped singly, so their arguments come through this loop as tokens
        // too. A light directive is recognised but has no effect.
        if (id < 0 || id == MHK_LIGHT)
            continue;
        // Taken before the argument is read, so that a warning gives the line of the directive
        // itself.
        const char *position = sf->tokenStart;
        int32_t value = 0;
        if (id == MHK_SPRITE)
        {
            // Without a readable number the previously selected sprite stays selected.
            if (scriptReadInt32(sf, &value))
                continue;
            if (value >= MAX_SPRITES)
            {
                sysWriteFormatted("Sprite number out of range 0-%d on line %s:%d\n", MAX_SPRITES - 1,
                                  sf->fileName ? sf->fileName : "(null)", scriptLineAt(sf, position));
                // Deselects, so the directives that follow are reported and dropped instead of
                // changing the previous sprite. A negative number is stored as it is and caught by
                // the sprite < 0 test below.
                sprite = -1;
            }
            else
                sprite = value;
            continue;
        }
        bool flag = id == MHK_NOMODEL || id == MHK_NOMODELANIM || id == MHK_AWAY1 || id == MHK_AWAY2;
        // The argument is read even when no sprite is selected, which keeps the token stream in
        // step.
        if (!flag && scriptReadInt32(sf, &value))
            continue;
        if (sprite < 0)
        {
            sysWriteFormatted("Ignoring %s directive because of absent/invalid sprite number on line %s:%d\n",
                              ignoredText(id), sf->fileName ? sf->fileName : "(null)", scriptLineAt(sf, position));
            continue;
        }
        SpriteExt &ext = spriteExtArray[sprite];
        switch (id)
        {
        case MHK_ANGLEOFF:
            ext.angleOffset = (int16_t)value;
            break;
        case MHK_PITCH:
            ext.pitch = (int16_t)value;
            break;
        case MHK_ROLL:
            ext.roll = (int16_t)value;
            break;
        case MHK_MDXOFF:
            ext.xOffset = value;
            break;
        case MHK_MDYOFF:
            ext.yOffset = value;
            break;
        case MHK_MDZOFF:
            ext.zOffset = value;
            break;
        case MHK_NOMODEL:
            // The flags are combined with OR, so "nomodel"-type and "away1" directives for one
            // sprite leave 0x05.
            ext.flags |= 0x01;
            break;
        case MHK_NOMODELANIM:
            ext.flags |= 0x02;
            break;
        case MHK_AWAY1:
            ext.flags |= 0x04;
            break;
        case MHK_AWAY2:
            ext.flags |= 0x08;
            break;
        default:
            break;
        }
    }
    scriptClose(sf);
    return 0;
}

// The buffer is both input and output: with a null mapName it must already hold a terminated name,
// and its extension is replaced in place.
void mhkLoadForMap(char *buffer, size_t size, const char *mapName)
{
    if (!buffer || size == 0)
        return;
    bool fits = true;
    if (mapName)
    {
        size_t n = strlen(mapName);
        fits = n < size;
        if (fits)
            memcpy(buffer, mapName, n + 1);
    }
    if (fits)
    {
        char *dot = strrchr(buffer, '.');
        size_t at = dot ? (size_t)(dot - buffer) : strlen(buffer);
        // A name that does not fit with its new extension is not cut short into another file's name.
        fits = at + 5 <= size;
        if (fits)
            memcpy(buffer + at, ".mhk", 5);
    }
    if (fits && mhkParseFile(buffer) == 0)
    {
        sysWriteFormatted("Loaded map hack file \"%s\"\n", buffer);
        return;
    }
    if (!fits)
        mhkParseFile(nullptr); // every attempt clears the records
    if (mapHackEntryCount <= 0)
        return;
    // Only the digest of the key is filled in, for the comparison to use. The binary search
    // requires mapHackEntries to be sorted in the order of mhkCompareMd4.
    MapHackEntry key = {nullptr, nullptr, {}};
    memcpy(key.md4, mapMd4, 16);
    const MapHackEntry *found = (const MapHackEntry *)bsearch(&key, mapHackEntries, (size_t)mapHackEntryCount,
                                                              sizeof(MapHackEntry), mhkCompareMd4);
    // A matching entry may exist without naming a script.
    if (!found || !found->mhkFile)
        return;
    if (mhkParseFile(found->mhkFile) == 0)
        sysWriteFormatted("Loaded map hack file \"%s\"\n", found->mhkFile);
}
