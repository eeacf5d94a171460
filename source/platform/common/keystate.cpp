// The key states, the ring of pressed keys and the typed-character queue of both platform layers.
#include "keystate.h"

#include "baselayer.h"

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
} ks;

} // namespace

void inputRecordKey(int32_t code, int32_t pressed)
{
    code &= 255;
    keyStatus[code] = pressed ? 1 : 0;
    if (pressed)
    {
        ks.pressedRing[ks.pressedWrite] = (uint8_t)code;
        ks.pressedWrite = (ks.pressedWrite + 1) & 63;
    }
}

void inputReleaseAllKeys(void)
{
    for (int code = 0; code < 256; code++)
        if (keyStatus[code])
        {
            keyStatus[code] = 0;
            if (inputKeyCallback)
                inputKeyCallback(code, 0);
        }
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
