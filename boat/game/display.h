// display.h -- STAND-IN of the boat racer's display back end until it is built: one frame
// buffer, each frame's context begun with a clear (or keeping an uploaded picture), the finished
// frame shown once the GS is idle, and the 2D clip window. The engine's side of it is declared
// in boat/engine/flow.h (ps2disp_Flip, ps2disp_BeginFrame, gfx_FullScreenClip ...).
#pragma once

// Video mode and the refresh rate the loading-screen content times its pictures by.
void ps2disp_Init(int pal);
void disp_SetRefreshRate(float hertz);
float disp_RefreshRate();
// Clears the frame being built (the title stage's options page).
void ps2disp_ClearScreen();
