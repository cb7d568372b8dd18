// actsys_fuzz.cpp -- fuzz target over a track's instances (static and dynamic, any class, flags,
// delays and places): the first 8 bytes seed the frames, the rest is a track object. On a
// track the set-up accepts, the loader files its instances; then some frames of the activity
// system run with the camera's sector and racers' sectors active under every mask, live
// objects moved across sectors in between. Nothing may be read or written outside the object,
// the level heap and the pools, and every list walk must end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_fuzz.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 22];

using Rng = truck_support::FuzzRng;

void Frames(Rng& r)
{
  if (sector_Count == 0)
    return;
  for (int f = 0; f < 40; ++f)
  {
    actsys_NextFrame();
    actsys_ActivateSector(&sector_Array[r.Next() % sector_Count], 1); // the camera's sector
    for (uint32_t k = r.Next() % 3; k > 0; --k)
      actsys_ActivateSector(&sector_Array[r.Next() % sector_Count],
                            static_cast<uint16_t>(1u << (r.Next() % 3)));
    actsys_Work();
    // Live objects carried elsewhere on the track, as a mover would.
    for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    {
      if ((r.Next() & 7) != 0)
        continue;
      auto* ob = static_cast<WorldOb*>(n);
      const float span = (r.Next() & 1) ? 7000.0f : 160.0f;
      ob->orient.pos[0] = span * (static_cast<float>(r.Next() % 2001) / 1000.0f - 1.0f);
      ob->orient.pos[2] = span * (static_cast<float>(r.Next() % 2001) / 1000.0f - 1.0f);
      worldob_UpdateBounds(ob, 0);
    }
  }
}

void WriteSeeds()
{
  const std::vector<uint8_t> seed = {2, 7, 1, 8, 2, 8, 1, 8};
  const std::vector<uint8_t> demo = mktrucktrack::Build(mktrucktrack::DemoLoop());
  fuzz_seeds::Write("demo", seed, demo.data(), demo.size());
  // The loop with dynamic instances in three sectors, two to a sector.
  mktrucktrack::Track loop = mktrucktrack::LoopFixture();
  for (int s : {2, 5, 9})
  {
    const auto c = mktrucktrack::SectorCentre(loop, s);
    loop.dynamicInstances.push_back({c[0], 0, c[1]});
    loop.dynamicInstances.push_back({c[0] + 1, 0, c[1]});
  }
  const std::vector<uint8_t> bytes = mktrucktrack::Build(loop);
  fuzz_seeds::Write("loop", seed, bytes.data(), bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  truck_support::FuzzTrack(g_heap, data, size,
                           [](Rng& r, uint8_t* track)
                           {
                             if (truck_support::PlaceInstances(track))
                               Frames(r);
                           });
  return 0;
}
