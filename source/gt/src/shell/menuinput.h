// The menus' questions: up, down, left, right, previous, confirm and escape from every device, and the clears
// that consume what a question tested so that one press acts once.
#pragma once

#include <cstdint>

// 1 when the direction or answer is asked for now.
int32_t MenuInput_Up(void);
int32_t MenuInput_Down(void);
int32_t MenuInput_Left(void);
int32_t MenuInput_Right(void);
int32_t MenuInput_Previous(void);
int32_t MenuInput_Escape(void);
int32_t MenuInput_Confirm(void);
// 1 when a typed character, a mouse button or a joystick button waits.
int32_t MenuInput_AnyPending(void);
int32_t MenuInput_EscapeKeyDown(void);

void MenuInput_ClearUp(void);
void MenuInput_ClearDown(void);
void MenuInput_ClearLeft(void);
void MenuInput_ClearRight(void);
void MenuInput_ClearEscapeKey(void);
void MenuInput_ClearEscape(void);
void MenuInput_ClearConfirm(void);
void MenuInput_ClearAll(void);
