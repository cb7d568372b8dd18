// step_bench.cpp -- the truck's dynamics step: twelve trucks on the demo track's road, each a
// frame of four sub-steps with its wheel queries at full throttle, turning gently with the
// loop; every 15 frames (two seconds of steps) they are put back on the start of the road (not
// timed), before full throttle takes them off the curving road. Real clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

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
constexpr int TRUCKS = 12;
uint8_t g_heap[8 << 20]; // static image: 32-bit addresses
WorldOb g_obs[TRUCKS];
PhysTruck g_trucks[TRUCKS];
PhysControls g_controls[TRUCKS];

const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

bool Load()
{
  static bool loaded = false;
  if (loaded)
    return true;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) != nullptr;
  truck_support::TakeDebugLog();
  worldcoll_ModuleReset();
  rbody_InitPool();
  surface_ModuleInit();
  physdata_ModuleInit();
  for (int c = 0; c < 4; ++c) // the road, the verges and the walls' surfaces grip
  {
    SurfaceType* s = surface_GetType(c);
    s->peakFriction = 1.0f, s->slipFriction = 0.8f;
  }
  physics_LoadSurfaceFlags();
  gameloop_SetTickRate(2);
  return loaded;
}

// Two rows of six across the road a third of the way round, facing along it.
void Place()
{
  for (int i = 0; i < TRUCKS; ++i)
  {
    WorldOb& ob = g_obs[i];
    tws_Clear(&ob.membership);
    worldob_Init(&ob);
    const float a = 0.05f * static_cast<float>(i / 2), r = 6010.0f + 20.0f * (i % 2);
    const float c = std::cos(a), s = std::sin(a);
    ob.instanceWord = static_cast<uint16_t>(i);
    ob.localSphere[3] = 10.0f;
    ob.orient.pos[0] = r * c, ob.orient.pos[1] = 30.0f, ob.orient.pos[2] = r * s;
    // Forward along the loop (-sin, cos), up y, side = up x forward.
    const float rot[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::memcpy(ob.orient.rot, rot, sizeof(rot));
    float layout[WHEEL_LAYOUT_FLOATS];
    std::memcpy(layout, LAYOUT, sizeof(layout));
    PhysTruck& t = g_trucks[i];
    physics_InitTruck(&t, &ob, layout);
    g_controls[i] = PhysControls{};
    g_controls[i].throttle = 1.0f, g_controls[i].gear = 1;
    g_controls[i].steering = 0.02f;
    t.controls = &g_controls[i];
    physics_PlaceOnGround(&t);
    physics_ResetWheelHistory(&t);
    t.flags |= PT_RELEASED;
    t.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
  }
}

void BM_StepTwelveTrucks(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track did not load");
    return;
  }
  int frame = 0;
  int64_t touching = 0;
  Place();
  for (auto _ : state)
  {
    gameloop_AdvanceFrame(4, 0); // four sub-steps
    for (PhysTruck& t : g_trucks)
    {
      physics_Step(&t);
      physics_UpdateWheelSpheres(&t);
    }
    state.PauseTiming();
    for (const PhysTruck& t : g_trucks)
      touching += t.groundMask == 15;
    if (++frame == 15)
    {
      Place();
      frame = 0;
    }
    state.ResumeTiming();
  }
  // A truck in the air queries little: the mean number on four wheels says what was timed.
  state.counters["on four wheels"] =
      static_cast<double>(touching) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StepTwelveTrucks)->Unit(benchmark::kMicrosecond);
} // namespace
