// drone_bench.cpp -- the drones on the real clock, on the game disk's loop and its generated
// path sets. BM_DroneTick: simulation ticks with seven drones on their own controls (the
// drone-load pattern of level 0: seven drone steps every four ticks, controls, set choice and
// the car's step each); BM_DroneControls: the seven drones' controls alone, once each;
// BM_PaceFrame: one frame's pacing of eight cars. Goals: a tick under 0.3 ms, the frame's
// pacing under 0.1 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/sim/drone.h"
#include "cabinet/sim/pacing.h"
#include "cabinet/sim/simtick.h"

namespace
{
std::vector<uint32_t> s_road_words, s_area(sim::MP_AREA_BYTES / 4);
sim::Road s_road{};

std::vector<uint8_t> Read(const char* name)
{
  std::ifstream in(std::string(CONTENT) + "/tracks/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The loop, its sets linked, seven drones on the grid and the tick set to step them.
bool Race()
{
  const std::vector<uint8_t> road = Read("loop.rom"), area = Read("loop_dpath.rom"),
                             weights = Read("loop_temp0.rom");
  s_road_words.assign(road.size() / 4 + 1, 0);
  std::memcpy(s_road_words.data(), road.data(), road.size());
  const char* why = "";
  if (!sim::road_prepare(s_road, s_road_words.data(), road.size(), &why) ||
      area.size() != sim::MP_AREA_BYTES)
    return false;
  std::memcpy(s_area.data(), area.data(), area.size());
  sim::mp_attach(sim::g_mp, reinterpret_cast<uint8_t*>(s_area.data()), sim::MP_AREA_BYTES);
  if (!sim::mp_link(sim::g_mp))
    return false;
  sim::mp_weights_take(sim::g_mp, weights.data(), uint32_t(weights.size()));
  sim::DroneWorld& w = sim::g_drone_world;
  w = sim::DroneWorld{};
  w.mp = &sim::g_mp;
  w.speed_scale = 1;
  w.look_ahead = 50;
  int32_t drones[7];
  for (int k = 0; k < 7; k++)
  {
    drones[k] = w.drones[k] = k + 1;
    w.active[k + 1] = true;
  }
  w.drone_count = 7;
  int16_t set[8] = {};
  sim::mp_assign(sim::g_mp, drones, 7, false, set);
  sim::drone_race_start(w, set, 0);
  const sim::MpSet& base = *sim::g_mp.set[0];
  for (sim::Car& c : sim::g_cars)
    c = sim::Car{};
  for (int k = 0; k < 7; k++)
  {
    sim::Car& c = sim::g_cars[k + 1];
    c.number = k + 1;
    c.present = c.collide = c.driven_here = true;
    c.base_fudge = 1;
    c.start_quat[0] = 1;
    c.start_pos[0] = base.p[0].x - 20.0f * float(k / 2 + 1);
    c.start_pos[1] = base.p[0].y + (k & 1 ? 6.0f : -6.0f);
    c.start_pos[2] = base.p[0].z - 0.55f;
    sim::car_init(c, s_road);
  }
  sim::g_tick = sim::TickSetup{-1, {}, 7, 0, 1.0f, true, sim::drone_controls, false, nullptr};
  for (int k = 0; k < 7; k++)
    sim::g_tick.drones[k] = k + 1;
  sim::g_tick_state = {};
  // Twenty seconds in: the field spread over the loop's first bends.
  for (uint32_t now = 5; now <= 20000; now += 5)
    sim::sim_tick(s_road, now, sim::Controls{});
  return true;
}

void BM_DroneTick(benchmark::State& state)
{
  if (!Race())
  {
    state.SkipWithError("the loop or its paths did not load");
    return;
  }
  uint32_t now = 20000;
  for (auto _ : state)
  {
    now += 5;
    sim::sim_tick(s_road, now, sim::Controls{});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DroneTick);

void BM_DroneControls(benchmark::State& state)
{
  if (!Race())
  {
    state.SkipWithError("the loop or its paths did not load");
    return;
  }
  uint32_t now = 20000;
  for (auto _ : state)
  {
    now += 20;
    for (int k = 1; k < 8; k++)
      sim::drone_controls(sim::g_cars[k], now);
  }
}
BENCHMARK(BM_DroneControls);

void BM_PaceFrame(benchmark::State& state)
{
  sim::PaceInput in{};
  in.count = 8;
  in.track = 0;
  in.race_ms = 60000;
  for (int c = 0; c < 8; c++)
  {
    sim::PaceCar& p = in.car[c];
    p.present = true;
    p.human = c == 0;
    p.driven_here = c != 0;
    p.place = (c + 3) % 8;
    p.distance = float(1000 - 100 * p.place);
    p.pos[0] = p.distance;
    p.pos[2] = float(c & 1) * 6;
  }
  sim::PaceState s;
  sim::pace_reset(s);
  for (auto _ : state)
  {
    sim::pace_step(in, s);
    benchmark::DoNotOptimize(s.a[1]);
  }
}
BENCHMARK(BM_PaceFrame);
} // namespace
