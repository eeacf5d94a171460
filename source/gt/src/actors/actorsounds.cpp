// The sounds actors make by themselves: the alert of an actor that wakes up or is spawned awake.
#include "actorsounds.h"

#include "maprecords.h"

void Actor_PlayWakeSound(int sprite)
{
    if (spriteArray[sprite].extra <= 0)
        return;
    // The alerts of the built-in enemies come with the game's sound labels; the other tiles make no sound.
}
