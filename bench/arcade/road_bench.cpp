// road_bench.cpp -- the race simulation on the real clock, on the game disk's loop.
// BM_GroundSearch: a car's search (its four wheels and four body corners, 8 queries) from the
// tree nodes its last search left, the car moved 0.7 ft along the centre line each time
// (140 ft/s at a 5 ms tick), eight cars spread round the track; goal at least 2 million
// queries a second. BM_SimTick: a tick's steps of 8 cars driving round the loop, steered
// toward a lane and held to the path's speed (without the force limit of a crash, so that
// none sits in a recovery flight); goal under 0.2 ms, 4% of the tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/sim/road.h"
#include "cabinet/sim/simtick.h"

namespace
{
std::vector<uint32_t> s_words;
sim::Road s_road{};

bool Load()
{
  if (s_road.node_count)
    return true;
  std::ifstream in(std::string(CONTENT) + "/tracks/loop.rom", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  s_words.resize(bytes.size() / 4 + 1);
  std::memcpy(s_words.data(), bytes.data(), bytes.size());
  const char* why = "";
  return sim::road_prepare(s_road, s_words.data(), bytes.size(), &why);
}

// The car at distance s along section `i` (wrapping), its wheels on the road.
void Place(sim::GroundCar& car, float s)
{
  const int n = s_road.section_count;
  int i = int(s / 5.0f) % n;
  const sim::RoadSection& a = s_road.sections[i];
  const sim::RoadSection& b = s_road.sections[(i + 1) % n];
  const float t = s / 5.0f - float(int(s / 5.0f));
  const float off[4][2] = {{3.9f, 2.75f}, {3.9f, -2.75f}, {-3.9f, 2.75f}, {-3.9f, -2.75f}};
  for (int w = 0; w < 4; w++)
    for (int k = 0; k < 3; k++)
    {
      const float centre = (1 - t) * a.origin[k] + t * b.origin[k];
      const float along = a.frame[k][0] * off[w][0] + a.lateral[k] * off[w][1];
      car.contact[w][k] = centre + along + (k == 2 ? 0.2f : 0);
      car.corner[w][k] = car.contact[w][k] - (k == 2 ? 2.0f : 0);
    }
}

void BM_GroundSearch(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the loop's road did not load");
    return;
  }
  sim::GroundCar cars[8]{};
  float s[8];
  for (int c = 0; c < 8; c++)
  {
    for (int i = 0; i < 3; i++)
      cars[c].orient[i][i] = 1;
    cars[c].mass = 109.472f;
    cars[c].weight = 3525;
    cars[c].dt = 0.005f;
    cars[c].inv_dt = 200;
    sim::corner_offsets(c, cars[c].corner_off);
    s[c] = float(c) * 300.0f;
  }
  const float lap = float(s_road.section_count) * 5.0f;
  for (auto _ : state)
  {
    for (int c = 0; c < 8; c++)
    {
      s[c] += 0.7f;
      if (s[c] >= lap)
        s[c] -= lap;
      Place(cars[c], s[c]);
      sim::road_ground(s_road, cars[c]);
    }
    benchmark::DoNotOptimize(cars[0].wheel[0].compression);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_GroundSearch);

// Toward the lane 9 ft right of the nearest section's centre, easing off where the path is
// slower than the car.
void Steer(sim::Car& car)
{
  const sim::RoadSection& a =
      s_road.sections[sim::road_nearest_section(s_road, car.pos, 0, s_road.section_count - 1)];
  const float side =
      (car.pos[0] - a.origin[0]) * a.lateral[0] + (car.pos[1] - a.origin[1]) * a.lateral[1];
  const float ahead = car.g.orient[0][0] * a.lateral[0] + car.g.orient[1][0] * a.lateral[1];
  const float steer = -(side - 9) * 150 - ahead * 8000;
  car.in.steer = int32_t(steer < -4096 ? -4096 : steer > 4096 ? 4096 : steer);
  const bool fast = car.speed > float(a.path_value);
  car.in.gas = fast ? 0 : 4096;
  car.in.brake = fast ? 2048 : 0;
}

void BM_SimTick(benchmark::State& state)
{
  if (!Load())
  {
    state.SkipWithError("the loop's road did not load");
    return;
  }
  for (int c = 0; c < sim::CAR_COUNT; c++)
  {
    sim::Car& car = sim::g_cars[c];
    car = sim::Car{};
    car.number = c;
    car.model = c;
    car.present = car.collide = true;
    car.driven_here = c > 0;
    const sim::RoadSection& s = s_road.sections[c * 37 % s_road.section_count];
    for (int i = 0; i < 3; i++)
      car.start_pos[i] = s.origin[i] + (c % 2 ? 9.0f : -9.0f) * s.lateral[i];
    car.start_pos[2] -= 0.55f;
    const float h = 0.5f * std::atan2(s.frame[1][0], s.frame[0][0]);
    car.start_quat[0] = std::cos(h);
    car.start_quat[3] = std::sin(h);
    car.in.mode = 1;
    car.in.automatic = true;
    car.in.gas = 4096;
    car.in.steer = 300;
    car.in.crash_setting = 0; // no crash limit: every car steps, none sits in a flight
    sim::car_init(car, s_road);
    car.rec.state = sim::RESET_NONE;
  }
  uint32_t now = 1000;
  for (auto _ : state)
  {
    now += 5;
    for (sim::Car& car : sim::g_cars)
    {
      Steer(car);
      car.in.idle_hold = sim::idle_hold(car);
      sim::step_car(car, s_road, now);
    }
    benchmark::DoNotOptimize(sim::g_cars[0].pos[0]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * sim::CAR_COUNT);
}
BENCHMARK(BM_SimTick);
} // namespace
