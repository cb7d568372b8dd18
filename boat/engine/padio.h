// padio.h -- the boat racer's pad helpers: the analog steering and throttle values from the
// game flow's per-frame pad read, the game button word, the per-pad control configuration,
// vibration with a per-pad, per-event strength table, and entry points with fixed results for
// outputs the console does not have.
#pragma once

#include <cstdint>

struct PadioPad
{
  int32_t connected;
  uint32_t buttons; // game button word
  float steering;   // 0 full left .. 1 full right
  float throttle;   // 0..1
};

enum : uint32_t
{
  PADIO_LEFT = 0x20,
  PADIO_RIGHT = 0x40,
  PADIO_THROTTLE_FULL = 0x2,
  PADIO_THROTTLE_NONE = 0x800,
  PADIO_THROTTLE_FULL_0 = 0x1000, // configuration 0
  PADIO_THROTTLE_NONE_0 = 0x2000,
};

// Filled by the game flow's pad read each frame.
extern PadioPad padio_Pads[2];

float padio_GetAnalog(int axis);
uint32_t padio_GetButtons();
int padio_CountPads();
void padio_SetPadConfig(int pad, int value);
int padio_GetPadConfig(int pad);
int padio_GetActiveConfig(int pad);
void padio_UseRaceConfig();
void padio_UseMenuConfig();
void padio_SetMenuConfig();
void padio_Vibrate(int event, int pad);
void padio_SetVibrationLevel(int event, uint32_t level, int pad);
uint32_t padio_GetVibrationLevel(int event, int pad);
void padio_SetVibrationOff(int flag);
void padio_StopVibration(int pad);
void padio_SetVibrationValue(uint32_t index, float value);
float padio_GetVibrationValue(uint32_t index);
// Back to the start-up values (menus, configurations 0, levels 7, 4, 7, 6, 3).
void padio_Reset();

int padio_Update();
uint32_t padio_GetAuxButtons();
int padio_Open();
void padio_InitHook();
void padio_ResetHook();
int padio_MenuQuery();
void padio_CreditsHook();
void padio_CoinHook();
void padio_LampOn();
void padio_LampOff();
void padio_SetOutputMasks(uint32_t a, uint32_t b);
void padio_GetOutputMasks(uint32_t* a, uint32_t* b);
void padio_SetOutputHandler(uint32_t handler);
uint32_t padio_GetOutputHandler();
int hook_HiscoreQuery();
void hook_RaceOver();
void hook_LoadingPicture();
int hook_SelectValueA();
int hook_SelectValueB();
void hook_StateReset();
