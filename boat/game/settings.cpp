// settings.cpp -- the settings record: gathered before each card write, applied at start-up with
// every value checked against what a store can have written, and the volume screen's undo.
#include "boat/game/settings.h"

#include <cmath>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/padio.h"
#include "boat/engine/track.h"
#include "boat/game/audiodrv.h"
#include "boat/game/menu.h"
#include "boat/game/save.h"
#include "boat/game/audio.h"

SettingsRecord menu_Settings;

static_assert(sizeof(hiscore_Tables) == SETTINGS_HISCORE_BYTES);
static_assert(sizeof(HiscoreEntry) == 8);
static_assert(TRACK_COUNT == SETTINGS_TRACKS && TRACK_GROUPS == SETTINGS_GROUPS);

namespace
{
SettingsRecord& R = menu_Settings;

bool VolumeOk(uint32_t v)
{
  return v >= 1 && v <= 255;
}

// A flag word of 0 or 1 is taken; anything else keeps the current word.
void ApplyFlags(uint32_t* live, const uint32_t* stored, int count)
{
  for (int i = 0; i < count; ++i)
    if (stored[i] <= 1)
      live[i] = stored[i];
}

// Entry byte 0 is the boat; the rest (initials and time) is copied as stored.
void ApplyHiscores(const uint8_t* stored)
{
  uint8_t* live = reinterpret_cast<uint8_t*>(hiscore_Tables);
  std::memcpy(live, stored, SETTINGS_HISCORE_BYTES);
  for (int entry = 0; entry < SETTINGS_HISCORE_BYTES / 8; ++entry)
    if (live[entry * 8] > SETTINGS_LAST_BOAT)
      live[entry * 8] = SETTINGS_LAST_BOAT;
}
} // namespace

void menu_StoreSettings()
{
  R = SettingsRecord{};
  R.padConfig[0] = static_cast<uint32_t>(padio_GetPadConfig(0));
  R.padConfig[1] = static_cast<uint32_t>(padio_GetPadConfig(1));
  R.effectsVolume = static_cast<uint32_t>(audio_driver_GetEffectsVolume());
  R.musicVolume = static_cast<uint32_t>(audio_driver_GetMusicVolume());
  std::memcpy(R.hiscores, hiscore_Tables, SETTINGS_HISCORE_BYTES);
  for (int set = 0; set < 2; ++set)
  {
    std::memcpy(R.groups[set], track_Progress[set].groups, sizeof(R.groups[set]));
    std::memcpy(R.completed[set], track_Progress[set].completed, sizeof(R.completed[set]));
  }
  for (int e = 0; e < SETTINGS_VIBRATION_EVENTS; ++e)
    R.vibration[e] = padio_GetVibrationLevel(e + 1, 0);
  save_Store(&R, sizeof(R));
}

int menu_ApplySavedSettings()
{
  if (!save_Fetch(&R, sizeof(R)))
    return 0;
  if (R.effectsVolume == 0)
    return 1;
  if (R.padConfig[1] < SETTINGS_PAD_CONFIGS)
    padio_SetPadConfig(1, static_cast<int>(R.padConfig[1]));
  if (VolumeOk(R.effectsVolume))
    audio_driver_SetEffectsVolume(static_cast<int>(R.effectsVolume));
  if (VolumeOk(R.musicVolume))
    audio_driver_SetMusicVolume(static_cast<int>(R.musicVolume));
  ApplyHiscores(R.hiscores);
  for (int set = 0; set < 2; ++set)
    ApplyFlags(track_Progress[set].groups, R.groups[set], SETTINGS_GROUPS);
  for (int set = 0; set < 2; ++set)
    ApplyFlags(track_Progress[set].completed, R.completed[set], SETTINGS_TRACKS);
  for (int e = 0; e < SETTINGS_VIBRATION_EVENTS; ++e)
    padio_SetVibrationLevel(e + 1, R.vibration[e] > 7 ? 7u : R.vibration[e], 0);
  return 1;
}

void menu_RestoreVolumes()
{
  const float music = menu_State.volumeAtEntry[0];
  const float effects = menu_State.volumeAtEntry[1];
  menu_Sliders[0].value = music;
  menu_Sliders[1].value = effects;
  // Rounded: the fractions are volume / 255, and truncating 255 x (1 / 255) can give 0.
  audio_driver_SetMusicVolume(static_cast<int>(std::lround(255.0f * music)));
  audio_driver_StopStreamVoice();
  audio_driver_SetEffectsVolume(static_cast<int>(std::lround(255.0f * effects)));
}
