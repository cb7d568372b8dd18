// screensize.h -- the player's screen-size level and the border drawn from it at every frame
// present: a positive level shrinks the picture behind black bands (level pixels left and right,
// 0.75 x level top and bottom), a negative one leaves it whole.
#pragma once

// The level, -100..100; 0 at program start.
void fade_SetLevel(int level);
int fade_GetLevel();
// The bands of the current level: left/right width and top/bottom height in pixels.
int fade_BorderX();
int fade_BorderY();
// Draws the bands into the frame being built (the boat racer's present calls it with 0).
void fade_Draw(int arg);
