// screensize.h -- the player's screen-size level and the border drawn from it at every frame
// present: a positive level shrinks the picture behind black bands (level pixels left and right,
// 0.75 x level top and bottom), a negative one leaves it whole.
#pragma once

#include "port/port_program.h"

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer presents every frame through the bands itself: the finished draw buffer goes
// onto the display buffer shrunk by the inset.

// The horizontal border in pixels (0 full screen); the vertical one is 0.75 x it, truncated.
// It keeps its last value.
void screensize_SetInset(int pixels);
int screensize_Inset();
// The same (the pause overlay's screen-size setting calls it so).
void fade_SetLevel(int pixels);
// Presents the finished frame: after a vertical blank when wait is non-zero, black bands of the
// inset on the display buffer, then the whole draw buffer copied into the rest, scaled. A
// negative inset enlarges the picture; what falls outside the display buffer is cut off.
void screensize_Present(int wait);
#else
// The level, -100..100; 0 at program start.
void fade_SetLevel(int level);
int fade_GetLevel();
// The bands of the current level: left/right width and top/bottom height in pixels.
int fade_BorderX();
int fade_BorderY();
// Draws the bands into the frame being built (the boat racer's present calls it with 0).
void fade_Draw(int arg);
#endif
