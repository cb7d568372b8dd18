// wheels_fuzz.cpp -- fuzz target over a truck's wheel layout: the input's first 80 bytes are
// the layout's twenty floats, each byte after them one frame's controls (steering, throttle,
// brake, gear). The truck is set up from the layout, put on a flat pad of the loop fixture and
// stepped under the controls, released from the second frame. No layout may make the set-up,
// the contact search or the step read or write outside their records, or convert a value out
// of range.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 21];
WorldOb g_ob;
PhysTruck g_truck;
PhysControls g_controls;
bool g_loaded = false;

constexpr int FRAMES = 90;

void Load()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  t.slabs = {{{{{260, 0, -120}, {260, 0, -10}, {340, 0, -10}, {340, 0, -120}}}, 0, 0}};
  t.collisionCell = 10.0f;
  sector_UnloadCache();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  worldcoll_ModuleReset();
  g_loaded = truck_support::LoadTrack(mktrucktrack::Build(t)) != nullptr;
  rbody_InitPool();
  gameloop_SetTickRate(2);
}

void WriteSeeds()
{
  const float layouts[][WHEEL_LAYOUT_FLOATS] = {
      {-4, 0, 7, 4, 0, 7, 4, 0, -6, -4, 0, -6, 2, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2, 2},
      // Lopsided (made symmetric by the set-up), a rear axle ahead of the front one.
      {-6, 1, -5, 3, -1, 9, 2, 0, 8, -7, 0.5f, 4, 3, 1, 2, 0.6f, 1, 0.1f, 0.5f, 3},
      // No wheelbase, no track, zero sizes.
      {0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  const uint8_t drives[][6] = {{0x23, 0x23, 0x2b, 0x33, 0x13, 0x03},
                               {0x27, 0x20, 0x2f, 0x2f, 0x00, 0x10},
                               {0x00, 0x7f, 0x28, 0x48, 0x68, 0x08}};
  for (size_t i = 0; i < 3; ++i)
  {
    std::vector<uint8_t> in(80);
    std::memcpy(in.data(), layouts[i], 80);
    in.insert(in.end(), drives[i], drives[i] + 6);
    fuzz_seeds::Write("layout" + std::to_string(i), in.data(), in.size());
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 80 || size > 80 + FRAMES)
    return 0;
  if (!g_loaded)
    Load();
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, data, sizeof(layout));
  surface_ModuleInit();
  physdata_ModuleInit();
  physics_LoadSurfaceFlags();
  gameloop_ResetFrameTiming();
  // Out of the sectors' lists before its record is made anew.
  tws_Clear(&g_ob.membership);
  worldob_Init(&g_ob);
  g_ob.instanceWord = 3;
  g_ob.orient.pos[0] = 300.0f, g_ob.orient.pos[1] = 4.0f, g_ob.orient.pos[2] = -60.0f;
  g_ob.localSphere[3] = 10.0f;
  physics_InitTruck(&g_truck, &g_ob, layout);
  g_controls = PhysControls{};
  g_truck.controls = &g_controls;
  physics_PlaceOnGround(&g_truck);
  physics_ResetWheelHistory(&g_truck);
  for (size_t f = 80; f < size; ++f)
  {
    const uint8_t b = data[f];
    g_controls.steering = static_cast<float>(static_cast<int>(b & 7) - 3) / 3.0f;
    g_controls.throttle = (b & 0x08) ? 1.0f : 0.0f;
    g_controls.brake = (b & 0x10) ? 1.0f : 0.0f;
    g_controls.gear = static_cast<int16_t>((b >> 5) & 3);
    if (f == 81)
    {
      g_truck.flags |= PT_RELEASED;
      g_truck.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
    }
    gameloop_AdvanceFrame(1 + ((b >> 7) & 1) * 5, 0);
    physics_Step(&g_truck);
    physics_UpdateWheelSpheres(&g_truck);
  }
  worldcoll_ClearHits();
  truck_support::TakeDebugLog();
  return 0;
}
