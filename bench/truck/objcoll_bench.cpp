// objcoll_bench.cpp -- one object-collision pass (objcoll_Update) on the demo track: 12 trucks
// of six spheres with rigid bodies, bunched over places 18-20 of the road, among 100 objects of
// one sphere (posts and cones by the road and on it), all colliding with the world and with
// each other at level 3. Each pass starts from the same places. Real clock; the track is the
// generator's demo loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"

namespace
{
constexpr int TRUCKS = 12, OBJECTS = 100, ALL = TRUCKS + OBJECTS;
// The static image: records are reached by 32-bit addresses.
uint8_t g_heap[8 << 20];
WorldOb g_obs[ALL];
RigidBody g_bodies[TRUCKS];
CollSphere g_truckSpheres[TRUCKS][6];
CollSphere g_objectSpheres[OBJECTS];
CollSphereSet g_sets[ALL];
float g_start[ALL][3];
constexpr float INV_INERTIA[9] = {0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f};

void Place(int i, float place, float across, float y)
{
  const float a = 2.0f * 3.14159265f * place / 60.0f;
  g_start[i][0] = (6000.0f + across) * std::cos(a);
  g_start[i][1] = y;
  g_start[i][2] = (6000.0f + across) * std::sin(a);
}

bool Load()
{
  static bool loaded = false;
  if (loaded)
    return true;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  if (truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) == nullptr)
    return false;
  truck_support::TakeDebugLog();
  worldcoll_SetMaxClass(3);
  const CollDescriptor d{COLLDESC_WORLD, 1, 0, 0, 3, 0, 1.0f, 0.3f, 0.5f};
  for (int i = 0; i < ALL; ++i)
  {
    WorldOb* ob = &g_obs[i];
    worldob_Init(ob);
    const bool truck = i < TRUCKS;
    if (truck)
    {
      // Two rows of three wheels' worth, 12 ft long.
      for (int k = 0; k < 6; ++k)
        g_truckSpheres[i][k] = {0,
                                static_cast<uint16_t>(k),
                                2.0f,
                                {k % 2 ? 2.5f : -2.5f, 2.0f, 4.0f * static_cast<float>(k / 2 - 1)}};
      g_sets[i] = {6, g_truckSpheres[i]};
      ob->localSphere[1] = 2.0f, ob->localSphere[3] = 7.5f;
      Place(i, 18.0f + 0.04f * static_cast<float>(i), 10.0f + 12.0f * static_cast<float>(i % 4),
            0.5f);
      rbody_Init(&g_bodies[i], &ob->orient, INV_INERTIA, 0, 1.0f, 0.0f);
      ob->body = &g_bodies[i];
    }
    else
    {
      const int k = i - TRUCKS;
      g_objectSpheres[k] = {0, 0, 1.0f, {0, 1.0f, 0}};
      g_sets[i] = {1, &g_objectSpheres[k]};
      ob->localSphere[1] = 1.0f, ob->localSphere[3] = 1.0f;
      Place(i, 17.5f + 0.03f * static_cast<float>(k), 3.0f + 9.0f * static_cast<float>(k % 7),
            0.0f);
    }
    std::memcpy(ob->orient.pos, g_start[i], 12);
    worldob_Add(ob, nullptr);
    worldob_UpdateBounds(ob, 1);
    SysColl* sc = syscoll_Alloc(0);
    if (sc == nullptr || syscoll_Init(sc, &d, nullptr, nullptr, ob, &g_sets[i], nullptr) != 1)
      return false;
  }
  loaded = true;
  return true;
}

void BM_ObjCollUpdate(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the demo track or its records did not set up");
    return;
  }
  uint32_t hits = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    for (int i = 0; i < ALL; ++i)
    {
      std::memcpy(g_obs[i].orient.pos, g_start[i], 12);
      if (i < TRUCKS)
      {
        const float v[3] = {0, -1.0f, 20.0f};
        rbody_SetVelocities(&g_bodies[i], v, nullptr);
      }
      worldob_UpdateBounds(&g_obs[i], 0);
    }
    state.ResumeTiming();
    objcoll_Update();
    hits = 0;
    for (const WorldOb& ob : g_obs)
      hits += static_cast<const ObjColl*>(ob.collision.get())->hits != 0;
  }
  state.counters["records_hit"] = static_cast<double>(hits);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ObjCollUpdate)->Unit(benchmark::kMicrosecond);
} // namespace
