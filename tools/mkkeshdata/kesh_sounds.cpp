// kesh_sounds.cpp -- the tones of the car racer's sound banks.
#include "tools/mkkeshdata/kesh_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "car/sound/cues.h"

namespace kesh_sounds
{
namespace
{
constexpr double PI = 3.14159265358979323846;

// The place of (bank, sample) among all samples of all banks: the tone's step.
int GlobalIndex(int bank, int sample)
{
  int index = 0;
  for (int b = 0; b < bank; ++b)
    index += SampleCount(b);
  return index + sample;
}

bool SampleLoops(int bank, int sample)
{
  if (bank == 0 && sample == cues::FALLBACK_LOOP)
    return true;
  for (int c = 0; c < cues::COUNT; ++c)
    if (cues::CUE_TABLE[static_cast<size_t>(c)] == cues::Id(bank, sample) &&
        cues::LOOP_FLAGS[static_cast<size_t>(c)])
      return true;
  return false;
}
} // namespace

int SampleCount(int bank)
{
  int count = bank == 0 ? cues::FALLBACK_ONE_SHOT + 1 : 0;
  for (int32_t id : cues::CUE_TABLE)
    if (id != cues::NONE && (id >> 16) == bank)
      count = std::max(count, (id & 0xFFFF) + 1);
  // A bank no cue plays still holds one tone, so that every bank file loads.
  return std::max(count, 1);
}

Tone SampleTone(int bank, int sample)
{
  const int g = GlobalIndex(bank, sample);
  Tone t;
  // 50 Hz apart: any two cues tell apart within a twentieth of a second.
  t.hz = 200.0 + 50.0 * g;
  t.rate = g % 2 == 0 ? 44100 : 22050;
  t.loops = SampleLoops(bank, sample);
  t.seconds = t.loops ? 0.5 : 0.25;
  return t;
}

mksndbank::Bank BuildBank(int bank)
{
  std::vector<mksndbank::SoundInput> sounds;
  for (int s = 0; s < SampleCount(bank); ++s)
  {
    const Tone t = SampleTone(bank, s);
    mksndbank::SoundInput in;
    in.pcm.rate = t.rate;
    in.pcm.channels = 1;
    // A whole number of periods, so that a loop closes without a click.
    const double periods = std::max(1.0, std::round(t.hz * t.seconds));
    const auto frames = static_cast<size_t>(std::lround(periods * t.rate / t.hz));
    for (size_t i = 0; i < frames; ++i)
      in.pcm.samples.push_back(static_cast<int16_t>(
          std::lround(9000.0 * std::sin(2 * PI * t.hz * static_cast<double>(i) / t.rate))));
    in.flags = t.loops ? mksndbank::kLoops : 0;
    sounds.push_back(std::move(in));
  }
  return mksndbank::BuildBank(bank, sounds, {});
}

std::string BankPath(int bank, const char* ext)
{
  char path[64];
  std::snprintf(path, sizeof(path), "PS2Sound/Banks/bnk_%02d_00.%s", bank, ext);
  return path;
}
} // namespace kesh_sounds
