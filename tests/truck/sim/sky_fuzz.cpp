// sky_fuzz.cpp -- fuzz target over the sky definitions object: the input as a record stream of
// any of the definitions' keys, kinds and values (too many records among them), read as the
// module's reset reads it, then each definition's map, time and set-up run: the strings stay
// terminated in their fields, nothing is read outside the object or written outside the table.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "truck/engine/gfx.h"
#include "truck/sim/sky.h"

namespace
{
void WriteSeeds()
{
  // Two records: a name, flags 3, block size 11, a light of speed 0.
  const uint8_t in[] = {0, 0, 1, 0, 4, 'N', 'i', 'g', 'h', 1, 3, 3, 0,  0, 0, 1, 4, 11,
                        0, 0, 0, 0, 0, 1,   19,  0,   0,   0, 0, 1, 23, 1, 0, 0, 0};
  fuzz_seeds::Write("two_records", in, sizeof(in));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 8192)
    return 0;
  truckworld::Entry e;
  e.name = "D_SKYDEFS01";
  e.data = sim_fuzz::Stream(data, size, sky_KeyTable());
  sim_fuzz::Open({e});
  sky_State = SkyModule{};
  sky_ModuleInit();
  sky_ModuleReset();
  gameloop_Clock.framesThisStep = 1;
  gameloop_Clock.tickRate = 2;
  for (int k = 0; k < SKY_DEFINITIONS; ++k)
  {
    const SkyDefinition& d = sky_State.definitions[k];
    if (std::memchr(d.name, 0, sizeof(d.name)) == nullptr ||
        std::memchr(d.domeMesh, 0, sizeof(d.domeMesh)) == nullptr ||
        std::memchr(d.trackSkyMap, 0, sizeof(d.trackSkyMap)) == nullptr)
      __builtin_trap();
    const int index = sky_LoadSun(static_cast<char>('A' + k));
    if (index < 0 || index >= SKY_DEFINITIONS)
      __builtin_trap();
    // The world holds no dome by these names unless the input named one: the set-up keeps to
    // what it found.
    sky_Setup(k);
    if (sky_State.current != nullptr)
    {
      sky_UpdateTime();
      sky_UpdateTime();
    }
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
