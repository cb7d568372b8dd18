// physdata_fuzz.cpp -- fuzz target over a truck's physics data object and wheel layout: the
// input's first 80 bytes are the layout's twenty floats, the rest the object of truck 0 as
// sim_fuzz.h builds it. The module reads it over the defaults and the truck is set up from the
// record and the layout; nothing may be written outside the records or read outside the object.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
WorldOb g_ob;
PhysTruck g_truck;

void WriteSeeds()
{
  const float layout[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7, 4,    0,    7,    4,    0,    -6, -4,
                                             0,  -6, 2, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};
  std::vector<uint8_t> in(80);
  std::memcpy(in.data(), layout, 80);
  const uint8_t items[] = {0,    0,    1,    2,    0x00, 0x20, 0xf3, 0x46, 1,    3,    0xcd,
                           0xcc, 0x4c, 0x3e, 0x6f, 0x12, 0x83, 0x3a, 0xcd, 0xcc, 0x4c, 0x3e,
                           1,    0,    7,    1,    0,    0,    1,    0,    0,    0,    0,
                           0,    0,    0,    0x81, 5,    1,    2,    3,    4};
  in.insert(in.end(), items, items + sizeof(items));
  fuzz_seeds::Write("mass_stabaliser_id", in.data(), in.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 80 || size > 8192)
    return 0;
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, data, sizeof(layout));
  truckworld::Entry e;
  e.name = physdata_Default(0).name;
  e.data = sim_fuzz::Stream(data + 80, size - 80, physdata_KeyTable());
  sim_fuzz::Open({e});
  surface_ModuleInit();
  physdata_ModuleInit();
  g_ob = WorldOb{};
  g_ob.orient.rot[0] = g_ob.orient.rot[4] = g_ob.orient.rot[8] = 1.0f;
  g_ob.localSphere[3] = 20.0f;
  physics_InitTruck(&g_truck, &g_ob, layout);
  physics_SteerForRadius(&g_truck, 0.05f);
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
