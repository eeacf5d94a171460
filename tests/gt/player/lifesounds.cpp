// The sound layer of the death, timer and vehicle tests: what is started and stopped on sprites, recorded.
#include "lifeworld.h"

#include "spritesound.h"

std::vector<std::string> &lifeSoundCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite)
{
    lifeSoundCalls().push_back("play " + std::to_string(sound) + " @" + std::to_string(sprite));
    return -1;
}

void S_StopSpriteSound(int32_t sound, int32_t sprite)
{
    lifeSoundCalls().push_back("stop " + std::to_string(sound) + " @" + std::to_string(sprite));
}
