// controls.h -- the controls the game reads each frame, the pad layouts and the force feedback
// switches.
#pragma once

#include <cstdint>

// Input check, controls reset, default dead zones; 1.
int controls_ModuleInit();
void controls_ModuleReset();
// Once a frame, from the main loop.
void controls_ReadInputs();
// Pad layout 1 or 2 (the options record's pad_config + 1).
void controls_SetPadLayout(int layout);
int controls_PadLayout();
// The title screen is up: START opens no pause menu.
void controls_SetTitleSeen(int on);
int controls_TitleSeen();

int feedback_ModuleInit();
void feedback_ModuleReset();
// 0, or -1 out of range (the old value kept).
int feedback_SetSwitch(int on);
int feedback_Switch();
