// The actor mover: awake actors (status 1) and the special lists walked before them.
#pragma once

void G_MoveActors(void);
