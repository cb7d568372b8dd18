// tweak_file.h -- the boat racer's tuning file "zq_tweak.bin" as the built-in race-time blocks
// make it, one per track: the seed the tuning targets damage.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "boat/engine/track.h"

namespace boat_tweak
{
inline std::vector<uint8_t> DefaultFile()
{
  std::vector<uint8_t> file(TRACK_COUNT * TRACK_TWEAK_BYTES);
  for (int t = 0; t < TRACK_COUNT; ++t)
    std::memcpy(&file[t * TRACK_TWEAK_BYTES], track_DefaultTweak(t), TRACK_TWEAK_BYTES);
  return file;
}
} // namespace boat_tweak
