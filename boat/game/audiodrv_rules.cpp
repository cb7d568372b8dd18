// audiodrv_rules.cpp -- the sound driver's arithmetic: pitch, output volumes, the pause bank's
// substitutions, smoothing and the main engine's crossfade.
#include <algorithm>
#include <cstdint>

#include "boat/game/audiodrv.h"

int32_t audio_driver_BasePitch(uint32_t rate)
{
  const int64_t scaled = static_cast<int64_t>(rate) * 4096 / 44100;
  return static_cast<int32_t>(scaled * AUDIO_STREAM_PITCH / 4096);
}

void audio_driver_OutputVolumes(float volume, uint32_t effects, uint32_t* left, uint32_t* right,
                                float place)
{
  const float e = effects > 0 ? static_cast<float>(effects - 1) : 0.0f;
  const float v = volume * e / 255.0f;
  // The game's pans (0 for the announcer and most calls) do not place a voice: they would put
  // it hard left. Only a speaker's bearing does.
  const float pan = std::clamp(place, 0.0f, 1.0f);
  *left = static_cast<uint32_t>(16383.0f * v * std::max(1.0f - pan, 0.1f));
  *right = static_cast<uint32_t>(16383.0f * v * std::max(pan, 0.1f));
}

bool audio_driver_PauseSubstitute(uint32_t soundId, bool paused, uint32_t* played)
{
  const uint32_t bank = soundId >> 16, sound = soundId & 0xFFFF;
  if (paused)
  {
    if (bank != AUDIO_PAUSE_BANK)
      return false;
    static constexpr uint32_t kPause[][2] = {{5, 22}, {16, 25}, {19, 24}, {21, 23}};
    for (const auto& p : kPause)
      if (sound == p[0])
      {
        *played = (bank << 16) | p[1];
        return true;
      }
    return false;
  }
  *played = bank == AUDIO_PAUSE_BANK && sound >= 22 ? soundId + 4 : soundId;
  return true;
}

float audio_driver_Smooth(float current, float target, float step)
{
  if (target > current)
    return std::min(current + step, target);
  return std::max(current - step, target);
}

void audio_driver_EngineMix(int rpm, float volume, EngineVoiceMix out[3])
{
  const float r = static_cast<float>(rpm);
  for (int k = 0; k < 3; ++k)
    out[k] = {0.0f, 0.0f, false};
  if (rpm >= 191)
    out[0] = {volume, ((r - 191) * 2 + 127) / 128, true};
  else if (rpm >= 127)
  {
    const float t = (r - 127) / 64;
    out[0] = {t * volume, ((r - 127) * 2) / 128, true};
    out[1] = {(1 - t) * volume, ((r - 127) * 2 + 127) / 128, true};
  }
  else if (rpm >= 63)
  {
    const float t = (r - 63) / 64;
    out[1] = {t * volume, ((r - 63) * 2) / 128, true};
    out[2] = {(1 - t) * volume, ((r - 63) * 2 + 127) / 128, true};
  }
  else
    out[2] = {volume, (r * 2) / 128, true};
}
