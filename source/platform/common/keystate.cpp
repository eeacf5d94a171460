// The key states, the ring of pressed keys and the typed-character queue of both platform layers.
#include "keystate.h"

#include "baselayer.h"

#include <cstring>

uint8_t keyStatus[256] = {};
InputKeyCallback inputKeyCallback = nullptr;
InputMouseCallback inputMouseCallback = nullptr;
char inputKeyNames[256][24] = {};

namespace
{

// Process lifetime; the character queue is emptied by inputResetCharQueue.
struct KeyState
{
    uint8_t chars[64] = {};
    uint8_t charRead = 0, charWrite = 0;
    uint8_t pressedRing[64] = {}; // the keys pressed, newest last; kept for whoever wants them
    uint8_t pressedWrite = 0;
    uint8_t unshown[256] = {};    // pressed since the last frame shown
    uint8_t releaseDue[256] = {}; // let go before a frame showed the press
    int32_t releasesDue = 0;
} ks;

} // namespace

void inputRecordKey(int32_t code, int32_t pressed)
{
    code &= 255;
    keyStatus[code] = pressed ? 1 : 0;
    if (ks.releaseDue[code])
    {
        ks.releaseDue[code] = 0;
        ks.releasesDue--;
    }
    if (pressed)
    {
        ks.unshown[code] = 1;
        ks.pressedRing[ks.pressedWrite] = (uint8_t)code;
        ks.pressedWrite = (ks.pressedWrite + 1) & 63;
    }
}

void inputReleaseKey(int32_t code)
{
    code &= 255;
    if (keyStatus[code] && ks.unshown[code])
    {
        if (!ks.releaseDue[code])
        {
            ks.releaseDue[code] = 1;
            ks.releasesDue++;
        }
        return;
    }
    keyStatus[code] = 0;
    if (inputKeyCallback)
        inputKeyCallback(code, 0);
}

void inputKeepKeyDown(int32_t code)
{
    code &= 255;
    if (ks.releaseDue[code])
    {
        ks.releaseDue[code] = 0;
        ks.releasesDue--;
    }
}

void inputKeysSeen(void)
{
    memset(ks.unshown, 0, sizeof(ks.unshown));
}

void inputApplyHeldReleases(void)
{
    if (!ks.releasesDue)
        return;
    for (int code = 0; code < 256; code++)
        if (ks.releaseDue[code] && !ks.unshown[code])
        {
            ks.releaseDue[code] = 0;
            ks.releasesDue--;
            // A screen may have taken the key already (cleared it); the callback still hears it go up.
            keyStatus[code] = 0;
            if (inputKeyCallback)
                inputKeyCallback(code, 0);
        }
}

void inputReleaseAllKeys(void)
{
    for (int code = 0; code < 256; code++)
        if (keyStatus[code] || ks.releaseDue[code])
        {
            keyStatus[code] = 0;
            ks.releaseDue[code] = 0;
            if (inputKeyCallback)
                inputKeyCallback(code, 0);
        }
    ks.releasesDue = 0;
}

int inputCharQueueHasRoom(void)
{
    return (uint8_t)((ks.charWrite + 1) & 63) != ks.charRead;
}

void inputCharQueuePut(uint8_t c)
{
    if (!inputCharQueueHasRoom())
        return;
    ks.chars[ks.charWrite] = c;
    ks.charWrite = (ks.charWrite + 1) & 63;
}

uint8_t inputNextChar(void)
{
    if (ks.charRead == ks.charWrite)
        return 0;
    uint8_t c = ks.chars[ks.charRead];
    ks.charRead = (ks.charRead + 1) & 63;
    return c;
}

int inputCharPending(void)
{
    return ks.charRead != ks.charWrite ? 1 : 0;
}

void inputResetCharQueue(void)
{
    ks.charRead = ks.charWrite = 0;
}
