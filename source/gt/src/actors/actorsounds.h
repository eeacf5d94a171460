// The sounds actors make by themselves: the alert of an actor that wakes up or is spawned awake.
#pragma once

// Plays the sprite's alert sound; nothing for a sprite without health.
void Actor_PlayWakeSound(int sprite);
