// loadeffect.h -- what the loading screen shows: the boot screen once at start-up, and the last
// frame fading out under the logo before each loading phase.
#pragma once

constexpr int LOADSCREEN_PHASE = 1;
constexpr int LOADSCREEN_BOOT = 8;

// The pictures' names in the archive.
extern const char* const LOADSCREEN_LOGO;
extern const char* const LOADSCREEN_BACKGROUND;
extern const char* const LOADSCREEN_PRESS_START;
