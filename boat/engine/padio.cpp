// padio.cpp -- the pad helpers.
#include "boat/engine/padio.h"

#include "boat/engine/flow.h"
#include "port/ps2pad.h"

// Turns the per-frame pad records into steering, throttle and button values, and game events into
// vibration strengths. Reads go through the pad of controls_CurrentPlayer, where a menu flag and
// the active configuration decide which buttons override the analog values. Configurations are
// stored first and take effect when padio_UseRaceConfig copies them over. The remaining entry
// points hold plain values, return fixed results or do nothing.
PadioPad padio_Pads[2];

namespace
{
constexpr uint32_t STRENGTH[8] = {0, 2, 4, 8, 80, 100, 150, 200};
constexpr uint32_t LEVELS[5] = {7, 4, 7, 6, 3};
int s_menu = 1;
int s_stored[2];
int s_active[2];
int s_vibrationOff;
uint32_t s_levels[2][5] = {{7, 4, 7, 6, 3}, {7, 4, 7, 6, 3}};
float s_values[8];
uint32_t s_masks[2];
uint32_t s_handler;

int Pad(int pad)
{
  // Anything but 1 means pad 0, so -1 or 2 still indexes the two-entry tables in range.
  return pad == 1 ? 1 : 0;
}
} // namespace

void padio_Reset()
{
  s_menu = 1;
  s_stored[0] = s_stored[1] = s_active[0] = s_active[1] = 0;
  s_vibrationOff = 0;
  for (auto& pad : s_levels)
    for (int e = 0; e < 5; ++e)
      pad[e] = LEVELS[e];
  for (float& v : s_values)
    v = 0.0f;
  s_masks[0] = s_masks[1] = s_handler = 0;
}

float padio_GetAnalog(int axis)
{
  PadioPad& p = padio_Pads[Pad(controls_CurrentPlayer)];
  if (!p.connected)
    return 0.5f;
  if (axis == 0)
  {
    if (s_menu)
      return p.steering;
    // Outside menus the direction buttons override the stick, and left wins when both are held.
    if (p.buttons & PADIO_LEFT)
      return 0.0f;
    if (p.buttons & PADIO_RIGHT)
      return 1.0f;
    return p.steering;
  }
  // The middle of the range is lifted to 0.7 and written back to the shared record: 0.5 becomes
  // 0.7 while 0.3 stays. This happens in menus too, although they are answered 0.5.
  if (p.throttle >= 0.35f && p.throttle <= 0.65f)
    p.throttle = 0.7f;
  if (s_menu)
    return 0.5f;
  if (s_active[Pad(controls_CurrentPlayer)] == 0)
  {
    if (p.buttons & PADIO_THROTTLE_FULL_0)
      return 1.0f;
    if (p.buttons & PADIO_THROTTLE_NONE_0)
      return 0.0f;
    return p.throttle;
  }
  if (p.buttons & PADIO_THROTTLE_FULL)
    return 1.0f;
  if (p.buttons & PADIO_THROTTLE_NONE)
    return 0.0f;
  return p.throttle;
}

uint32_t padio_GetButtons()
{
  const PadioPad& p = padio_Pads[Pad(controls_CurrentPlayer)];
  return p.connected ? p.buttons : 0;
}

int padio_CountPads()
{
  return (padio_Pads[0].connected ? 1 : 0) + (padio_Pads[1].connected ? 1 : 0);
}

void padio_SetPadConfig(int pad, int value)
{
  s_stored[Pad(pad)] = value;
}
int padio_GetPadConfig(int pad)
{
  return s_stored[Pad(pad)];
}
int padio_GetActiveConfig(int pad)
{
  return s_active[Pad(pad)];
}
void padio_UseRaceConfig()
{
  s_menu = 0;
  s_active[0] = s_stored[0];
  s_active[1] = s_stored[1];
}
void padio_UseMenuConfig()
{
  s_menu = 1;
  s_active[0] = s_active[1] = 10;
}
void padio_SetMenuConfig()
{
  // The menu flag is left alone, so during a race padio_GetAnalog still applies button overrides,
  // now with the pair used for non-zero configurations.
  s_active[0] = s_active[1] = 10;
}

void padio_Vibrate(int event, int pad)
{
  if (s_vibrationOff || event < 0 || event > 4)
    return;
  // Two lookups: at the start-up levels event 1 has level 4, hence strength 80, and event 0 has
  // level 7, hence 200.
  padq_Vibrate(Pad(pad), static_cast<int>(STRENGTH[s_levels[Pad(pad)][event]]));
}

void padio_SetVibrationLevel(int event, uint32_t level, int pad)
{
  // The cap keeps the level a valid STRENGTH index; a negative argument arrives as a huge unsigned
  // number and becomes 7.
  if (event >= 0 && event < 5)
    s_levels[Pad(pad)][event] = level > 7 ? 7 : level;
}

uint32_t padio_GetVibrationLevel(int event, int pad)
{
  return event >= 0 && event < 5 ? s_levels[Pad(pad)][event] : 0;
}

void padio_SetVibrationOff(int flag)
{
  s_vibrationOff = flag;
}

void padio_StopVibration(int pad)
{
  (void)pad;
  for (int p = 0; p < 2; ++p)
    if (padio_Pads[p].connected)
      padq_StopVibration(p);
}

void padio_SetVibrationValue(uint32_t index, float value)
{
  s_values[index > 7 ? 7 : index] = value;
}

float padio_GetVibrationValue(uint32_t index)
{
  return s_values[index > 7 ? 7 : index];
}

int padio_Update()
{
  return controls_ReadPadUnlock();
}
uint32_t padio_GetAuxButtons()
{
  return 0;
}
int padio_Open()
{
  return 1;
}
void padio_InitHook() {}
void padio_ResetHook() {}
int padio_MenuQuery()
{
  return 1;
}
void padio_CreditsHook() {}
void padio_CoinHook() {}
void padio_LampOn() {}
void padio_LampOff() {}
void padio_SetOutputMasks(uint32_t a, uint32_t b)
{
  s_masks[0] = a;
  s_masks[1] = b;
}
void padio_GetOutputMasks(uint32_t* a, uint32_t* b)
{
  if (a)
    *a = s_masks[0];
  if (b)
    *b = s_masks[1];
}
void padio_SetOutputHandler(uint32_t handler)
{
  s_handler = handler;
}
uint32_t padio_GetOutputHandler()
{
  return s_handler;
}
int hook_HiscoreQuery()
{
  return 1;
}
void hook_RaceOver() {}
void hook_LoadingPicture() {}
int hook_SelectValueA()
{
  return 0;
}
int hook_SelectValueB()
{
  return 0;
}
void hook_StateReset() {}
