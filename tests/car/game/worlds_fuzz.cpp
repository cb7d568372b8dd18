// worlds_fuzz.cpp -- fuzz target over worlds sets: the input is the set, copied into main memory
// between guarded blocks, bound as the track loader does (chunk index, area index and trees
// checked), its first tree built into instances over a scene set's models, and the visibility
// and fog updated from points the input's last bytes pick. Nothing may be written outside the
// set, and every walk must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "car/core/area.h"
#include "car/core/inst.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcartrack/track_builder.h"

namespace
{
constexpr uint32_t GUARD = 4096;
constexpr uint32_t MAX_SET = 1u << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (fuzz_seeds::Folder())
  {
    for (int track : {0, 5, 10, 18})
      fuzz_seeds::Write("track" + std::to_string(track), cartrack::BuildWorlds(track));
    std::vector<cartrack::Node> nested(3);
    nested[0].name = "A";
    nested[0].child = 1;
    nested[1].name = "B";
    nested[1].child = 2;
    nested[2].name = "C";
    fuzz_seeds::Write("nested", cartrack::BuildWorldsFrom({{"TRACK1", nested}}));
    std::exit(0);
  }
  console::ee::InitMemory();
  console::ee::InitHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 8 || size > MAX_SET)
    return 0;
  const uint32_t bytes = static_cast<uint32_t>(size);
  auto* block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, bytes + 2 * GUARD));
  uint8_t* set = block + GUARD;
  std::memset(block, 0xA5, GUARD);
  std::memcpy(set, data, size);
  std::memset(set + bytes, 0x5A, GUARD);
  inst_ResetTables();
  area_Reset();
  g_trackIndex = data[size - 1] % AREA_TRACKS;
  g_fogLevel = static_cast<int8_t>(data[size - 2] & 3);
  if (!track_BindWorlds(set, bytes) && g_areaIndexCount > 0)
  {
    char name[AREA_NAME_SIZE + 1] = {};
    std::memcpy(name, g_areaIndex[0].name, AREA_NAME_SIZE);
    area_Build(name, -1);
    for (int k = 0; k < 4; k++)
    {
      const Vec3 at{float(int(data[k % size]) - 128) * 16.0f, 20.0f,
                    float(int(data[(k + 4) % size]) - 128) * 16.0f};
      area_UpdateVisibility(0, &at, k == 3);
      area_UpdateFog(0, &at);
      area_FindAt(&at);
      const Vec3 wheels[4] = {at, {at.x + 5, at.y, at.z}, {at.x, at.y, at.z + 9}, at};
      AreaLight light;
      area_LightAt(at, wheels, &light);
      if (light.groundLight[0] & 0x7FF || light.distance < 0.0f)
        std::abort();
    }
  }
  car_test::AbortIfGuardChanged("worlds fuzz", block, 0xA5, GUARD, "lower");
  car_test::AbortIfGuardChanged("worlds fuzz", set + bytes, 0x5A, GUARD, "upper");
  area_Reset();
  console::ee::HeapFree(block);
  return 0;
}
