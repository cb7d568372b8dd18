// track_fuzz.cpp -- fuzz target over track objects (sectors, edges, connections, visible and
// connection lists, light definitions, spheres, instances' sound emitters): the set-up walks
// them as they come; on a
// track it accepts, objects move through it, their membership updates and their crossings
// fire tripwires. Nothing may be read or written outside the object and the level heap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 20];
TwsRecord g_things[4];
int g_owner;

void WriteSeeds()
{
  mktrucktrack::Track loop = mktrucktrack::LoopFixture();
  fuzz_seeds::Write("loop", mktrucktrack::Build(loop));
  mktrucktrack::Track small = loop;
  small.sectors.resize(3);
  small.connections = {{0, 1, {7}}, {1, 2, {8, 9}}, {2, 0, {}}};
  for (auto& s : small.sectors)
  {
    s.forwardList = {0, 1, 2};
    s.backwardList.clear();
  }
  fuzz_seeds::Write("three", mktrucktrack::Build(small));
  // An instance carrying sound emitters, whose count the walk reads before their records.
  mktrucktrack::Track loud = loop;
  mktrucktrack::Track::Placed p{{100.0f, 0.0f, 0.0f}, 0, 0, 0, ""};
  p.emitters = {{2, {{0, 16, 5}}}, {1, {{0, 4, 0}}}};
  loud.placed.push_back(p);
  fuzz_seeds::Write("sounds", mktrucktrack::Build(loud));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  const std::vector<uint8_t> bytes(data, data + size);
  if (truck_support::LoadTrack(bytes) != nullptr)
  {
    for (int i = 0; i < 4; ++i)
    {
      tws_Init(&g_things[i], &g_owner, static_cast<uint32_t>(i % 3));
      g_things[i].radius = 1.0f + 10.0f * static_cast<float>(i);
    }
    // Round the fixture's ring and through the origin, in steps that skip sectors.
    for (int step = 0; step < 40; ++step)
      for (int i = 0; i < 4; ++i)
      {
        TwsRecord& t = g_things[i];
        const float a = 0.3f * static_cast<float>(step * (i + 1));
        const float r = i == 3 ? 0.0f : 105.0f + 5.0f * static_cast<float>(i);
        t.centre[0] = r * __builtin_cosf(a);
        t.centre[2] = r * __builtin_sinf(a);
        Sector* before = t.sector.get();
        tws_Update(&t);
        world_CheckTripwires(before, t.sector.get(), truck_support::tripwire_Dispatch);
      }
    for (TwsRecord& t : g_things)
      tws_Clear(&t);
    sector_UnloadCache();
  }
  truck_support::TakeTripwires();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
