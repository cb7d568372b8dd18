// kesh_sounds.h -- the car racer's nine sound banks, "bnk_00_00" to "bnk_08_00": every sample
// the cue table names (and the two fallbacks) as a tone of its own, at 22,050 or 44,100 Hz,
// the samples of looping cues encoded as loops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mksndbank/sndbank_builder.h"

namespace kesh_sounds
{
struct Tone
{
  double hz;
  uint32_t rate;
  double seconds;
  bool loops;
};
// Samples in bank b (0-8) and the tone of one of them.
int SampleCount(int bank);
Tone SampleTone(int bank, int sample);
// The bank's ".sh" and ".sb" (no stream data).
mksndbank::Bank BuildBank(int bank);
// Their paths in the data image: "PS2Sound/Banks/bnk_%02d_00.sh" and ".sb".
std::string BankPath(int bank, const char* ext);
} // namespace kesh_sounds
