// The spawn entry: gives a sprite its game identity, new at a spawner or placed by the map.
#pragma once

// With a spawner j (0 or above) creates a sprite of the given tile at j; with j = -1 readies the given map sprite
// in place. Returns the sprite's index (also when the set-up hides or parks it), or -1 when nothing was created.
int Spawn_Sprite(int j, int tileOrSprite);
