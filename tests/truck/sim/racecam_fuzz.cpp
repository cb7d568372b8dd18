// racecam_fuzz.cpp -- fuzz target over the race cameras' objects: the input's first byte picks
// the truck's cameras, the track's springs or its confinement, the rest is that object as a
// record stream of any of its keys, kinds and values (more records than the buffers among
// them), read as racecam_LoadDefinitions and the loaders read it; the tables keep their counts
// within their records and their names terminated.
#include <cstdint>
#include <cstring>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "truck/sim/racecam.h"

namespace
{
void WriteSeeds()
{
  // Two cameras with a name and a tether length; then four springs.
  const uint8_t cameras[] = {0, 0, 1,    0,    5, 'C', 'H', 'A', 'S', 'E',  1,   2,
                             0, 0, 0x5c, 0x42, 0, 1,   2,   0,   0,   0x20, 0x41};
  fuzz_seeds::Write("two_cameras", cameras, sizeof(cameras));
  const uint8_t springs[] = {1, 0, 1, 1, 0, 0, 0x0c, 0x43, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0xc0, 0x3f};
  fuzz_seeds::Write("four_springs", springs, sizeof(springs));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 16384)
    return 0;
  const int which = data[0] % 3;
  const RecordField* keys = which == 0   ? racecam_CameraKeys()
                            : which == 1 ? racecam_SpringKeys()
                                         : racecam_ConfineKeys();
  truckworld::Entry e;
  e.name = which == 0 ? "D_TRUKCAM_Z" : which == 1 ? "DZ_SPRINGC1" : "DZ_CONFINE1";
  e.data = sim_fuzz::Stream(data + 1, size - 1, keys);
  sim_fuzz::Open({e});
  racecam_ModuleInit();
  if (which == 0)
  {
    const int n = racecam_LoadDefinitions(2, 'Z');
    const RacecamModule& s = racecam_State;
    if (n < 0 || n > RACECAM_CAMERA_BUFFER || s.truckTable == nullptr ||
        (n > 0 && s.truckCount != n - 1) || (n == 0 && s.truckCount != 4))
      __builtin_trap();
    for (int i = 0; i < s.truckCount; ++i)
      if (std::memchr(s.truckTable[i].name, 0, sizeof(s.truckTable[i].name)) == nullptr)
        __builtin_trap();
    for (int i = 0; i < s.truckCount; ++i)
      racecam_SelectView(i);
  }
  else
  {
    const int n = racecam_LoadDefinitions(1, 'Z');
    if (n != 0 || racecam_State.trackCount != 32)
      __builtin_trap();
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
