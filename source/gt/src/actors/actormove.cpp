// The actor mover: awake actors (status 1) and the special lists walked before them.
#include "actormove.h"

// The built-in behaviours and the script runs come with the actor mover; until then actors stand still.
void G_MoveActors(void) {}
