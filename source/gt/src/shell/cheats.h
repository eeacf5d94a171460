// Cheat codes: the running game's table and the typing that enters them.
#pragma once

#include <cstdint>

constexpr int32_t CHEAT_SLOTS = 40;
constexpr int32_t CHEAT_LENGTH = 20;

// The words by slot: lower-case letters, "#" a digit place; "<RESERVED>" cannot be typed.
extern char g_cheatStrings[CHEAT_SLOTS][CHEAT_LENGTH];
// The two prefix keys (scan codes, possibly equal).
extern uint8_t g_cheatKeys[2];
// What was typed since the prefix.
extern char g_cheatBuffer[CHEAT_LENGTH];
extern int32_t g_cheatLength;
// A cheat the console or a menu asked for, carried out by the frame loop: the slot (-1 none) and, for the
// warp, the episode and level; for the skill change, the skill.
extern int32_t g_consoleCheatRequest;
extern int32_t g_consoleCheatArgs[2];
// 0 enemies on, 1 off, 2 restored; the actor mover reads it.
extern int32_t g_monsterToggle;
// HT: 2 halves the enemies, 3 doubles them; the actor mover carries it out.
extern uint8_t g_enemyResize;
// The frame overlays' debug display.
extern int32_t g_debugDisplay;

// Fills the cheat table for the running game.
void Cheat_SetupTable(void);
// Once per frame: the console's request, else one typed character of the cheat being typed.
void Cheat_HandleTyping(void);
