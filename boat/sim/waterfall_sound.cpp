// waterfall_sound.cpp -- the roar of the nearest waterfall, driven from the chase camera. Kept
// apart from the records so that a test of the camera can stand in for it alone.
#include <cmath>

#include "boat/sim/game.h"
#include "boat/sim/waterfall.h"

namespace
{
constexpr int kSound = 0;
} // namespace

void waterfall_UpdateSound(float x, float, float z)
{
  float best = -1.0f;
  for (int i = 0; i < WATERFALL_MAX; ++i)
  {
    const Waterfall& w = *waterfall_Record(i);
    if (!w.inUse || (w.flags & WATERFALL_SILENT))
      continue;
    const float dx = x - w.lip[0], dz = z - w.lip[2];
    const float d = dx * dx + dz * dz;
    if (d <= 1000000.0f && (best < 0.0f || d < best))
      best = d;
  }
  if (best < 0.0f)
  {
    waterfall_StopSound();
    return;
  }
  const float u = (1000.0f - std::sqrt(best)) / 1000.0f;
  float g = 0.0f;
  if (u > 0.0f)
    g = std::pow(1.29f * u, 8.0f) / (std::pow(1.24f * u, 9.0f) + 1.0f);
  float volume = 0.5f * (1000000.0f - best) / 1000000.0f + g;
  if (volume > 1.0f)
    volume = 1.0f;
  const int v = static_cast<int>(volume * 255.0f);
  const int a = static_cast<int>(g * 145.0f);
  if (!waterfall_SoundOn)
  {
    audio_Call(kSound, v, a, 10, 0);
    waterfall_SoundOn = 1;
  }
  else
  {
    audio_SetIdParamB(kSound, v);
    audio_SetIdParamA(kSound, a);
  }
}

void waterfall_StopSound()
{
  if (waterfall_SoundOn)
    audio_StopId(kSound);
  waterfall_SoundOn = 0;
}

int waterfall_SoundPlaying()
{
  return waterfall_SoundOn;
}
