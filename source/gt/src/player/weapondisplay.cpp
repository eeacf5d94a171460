// The weapon display: nothing is drawn until the weapon pictures come.
#include "weapondisplay.h"

void Weapon_DisplayWeapon(void) {}

void Player_DrawScubaMask(void) {}
