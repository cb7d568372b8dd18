// road_bench.cpp -- the ground search on the real clock, on the game disk's loop: a car's
// search (its four wheels and four body corners, 8 queries) from the tree nodes its last
// search left, the car moved 0.7 ft along the centre line each time (140 ft/s at a 5 ms
// tick), eight cars spread round the track. Goal: at least 2 million queries a second (8 cars
// x 8 queries in well under the 5 ms tick).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/sim/road.h"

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
} // namespace
