// coll_bench.cpp -- the world queries on the real clock over the largest generated track's road
// set (track 5's ring: road, walls, event strips): segment queries like a chase camera's clip
// (focus to eye, 12 units, across the road and into the walls), and the ground under 24 points
// on the road, as six cars' four wheels would ask for it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "car/sim/collquery.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
constexpr int TRACK = 10; // a ring

struct World
{
  std::vector<uint8_t> file = cartrack::BuildRoad(TRACK);
  World()
  {
    g_collisionData = file.data();
    g_collisionBytes = static_cast<uint32_t>(file.size());
    coll_MapData();
  }
};

World& TheWorld()
{
  static World w;
  return w;
}

// A point at angle a on the ring, d units outward, at height y.
Vec3 OnRing(float a, float d, float y)
{
  const float r = cartrack::RingRadius(TRACK) + d;
  return {r * std::cos(a), y, r * std::sin(a)};
}

void BM_SegmentQuery(benchmark::State& state)
{
  TheWorld();
  std::vector<Vec3> starts, ends;
  for (int i = 0; i < 1024; i++)
  {
    const float a = 6.2831853f * float(i) / 1024.0f;
    starts.push_back(OnRing(a, float(i % 31) - 15.0f, 3.0f));
    ends.push_back(
        OnRing(a - 0.01f, float(i % 31) - 15.0f + float(i % 7) * 2.0f, 1.0f + float(i % 5)));
  }
  size_t i = 0, hits = 0;
  for (auto _ : state)
  {
    Vec3 end = ends[i];
    Matrix33 frame;
    hits += coll_QuerySegment(&starts[i], &end, &frame, 0.5f, 1, 6) != nullptr;
    benchmark::DoNotOptimize(end);
    i = (i + 1) & 1023;
  }
  state.counters["queries/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SegmentQuery);

void BM_GroundUnder24Wheels(benchmark::State& state)
{
  TheWorld();
  std::vector<Vec3> wheels;
  for (int car = 0; car < 6; car++)
    for (int w = 0; w < 4; w++)
      wheels.push_back(OnRing(0.05f * float(car) + 0.002f * float(w / 2),
                              float(w % 2) * 3 - 1.5f + float(car), 1.0f));
  size_t found = 0;
  for (auto _ : state)
    for (const Vec3& wheel : wheels)
    {
      Vec3 p = wheel, ground;
      Matrix33 frame;
      found += coll_FindGround(&p, &ground, &frame) != nullptr;
      benchmark::DoNotOptimize(ground);
    }
  state.counters["found share"] = double(found) / double(24 * state.iterations());
}
BENCHMARK(BM_GroundUnder24Wheels);
} // namespace
