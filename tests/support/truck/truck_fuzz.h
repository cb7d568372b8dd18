// truck_fuzz.h -- what the truck engine's track fuzz targets share: an input read as 8 bytes of
// seed and a track object, the track loaded as the loader loads it, and the generator their
// queries draw from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"

namespace truck_support
{
struct FuzzRng
{
  uint64_t s;
  uint32_t Next()
  {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  // Uniform in [-span, span].
  float Signed(float span) { return span * (static_cast<float>(Next() % 20001) / 10000.0f - 1.0f); }
  // Uniform in [0, 1].
  float Unit() { return static_cast<float>(Next() % 10001) / 10000.0f; }
};

// The level heap (in the static image: the records hold 32-bit addresses) started over, the
// input's first 8 bytes the generator's seed and the rest a track object; `run(rng, track)` on
// a track the set-up accepts, the sector cache unloaded after it; the logs emptied either way.
template <size_t HeapBytes, class Run>
void FuzzTrack(uint8_t (&heap)[HeapBytes], const uint8_t* data, size_t size, Run run)
{
  if (size < 8)
    return;
  levelheap_Init(heap, HeapBytes, 0);
  FuzzRng rng{0};
  std::memcpy(&rng.s, data, 8);
  const std::vector<uint8_t> bytes(data + 8, data + size);
  if (void* track = LoadTrack(bytes))
  {
    run(rng, static_cast<uint8_t*>(track));
    sector_UnloadCache();
  }
  TakeDebugLog();
  TakeCalls();
}
} // namespace truck_support
