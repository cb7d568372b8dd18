// loadscr_content.h -- what the boat racer's loading screens show: the boot screen (command 8:
// the default picture with the pulsing studio logo), the scene change (command 1: the last
// frame fades to black, then the logo pulses) and the race screen (command 3: the frame on
// display cross-fades into the chosen track, boat and hint, with the logo). loadscr_Content
// (car/portglue/loadscr.h) prepares a screen under the loading-screen lock; the loading thread
// then draws a frame of it at every vertical blank.
#pragma once

#include <cstdint>

#include "car/portglue/loadscr.h"
#include "port/d2d_main.h"

struct LoadscrState
{
  int32_t phase;       // command 1: 0 while the captured frame fades, 1 once the logo shows
  uint32_t now;        // vertical-blank count of the call or the frame drawn last
  uint32_t pulseStart; // the logo pulse and the race cross-fade count from here
  int32_t logoX, logoY;
  int32_t fadeLength; // command 1: frames of the captured frame's fade
  int32_t logoLoaded; // command 3: the logo is drawn only when it loaded
  D2dSurface main, second, third, captured;
  // What the frame drawn last used (tests read them).
  float logoAlpha;
  float crossFade; // command 3: the race picture's alpha
};
extern LoadscrState loadscr_State;

// The logo's alpha t frames after the pulse start: up over 30 frames, down over the next 30.
float loadscr_PulseAlpha(uint32_t now, uint32_t pulseStart);
// One frame of the command (the loading thread's content hook; installed by loadscr_Content).
void loadscr_DrawFrame(int command);
