// contact_bench.cpp -- one tick's contacts of a field of six cars on the real clock: each car's
// body test over the polygons of its corners' cells, its four wheels' ground from their cached
// cells, and its four wheels' frames and tyre forces; the polygons a body test weighs are
// counted beside it. On the largest generated track's road set, and on a crowded world whose
// every cell under a car lists the 36 polygons a cell may hold, so each body test weighs 144.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "car/core/race.h"
#include "car/sim/carcontact.h"
#include "car/sim/cartype.h"
#include "car/sim/collquery.h"
#include "car/sim/tyre.h"
#include "tests/car/sim/contact_step.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
constexpr int TRACK = 10; // a ring

void Map(std::vector<uint8_t>& file)
{
  g_collisionData = file.data();
  g_collisionBytes = static_cast<uint32_t>(file.size());
  coll_MapData();
}

void Place(CarState* car, int slot, const Vec3& at, const Vec3& ahead)
{
  g_gravity = 32.2f;
  *car = {};
  car->carType = static_cast<uint8_t>(slot * 2);
  car->weightChoice = 2;
  car->slot = static_cast<int16_t>(slot);
  car->driverKind = CAR_DRIVER_COMPUTER;
  car->respawnSequence = -1;
  car->posePosition = at;
  car->poseOrientation = {{ahead.z, 0, -ahead.x, 0, 1, 0, ahead.x, 0, ahead.z}};
  car_SetupType(car);
  car->tickLength = 1.0f / 60;
  car->tickRate = 60;
  car->velocity = {0, 0, 90};
  car->speed = 90;
  for (CarWheel& w : car->wheels)
    w.spin = 90 / w.radius;
}

// Two abreast in three rows near the start, heading along the ring, the outer ones a few feet
// from the wall.
struct Road
{
  std::vector<uint8_t> file = cartrack::BuildRoad(TRACK);
  CarState cars[CAR_SLOTS];
  Road()
  {
    Map(file);
    const float r = cartrack::RingRadius(TRACK);
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      const float a = 0.012f * float(s / 2), d = s % 2 ? 12.0f : -6.0f;
      const Vec3 out = {std::cos(a), 0, std::sin(a)};
      Place(&cars[s], s, {(r + d) * out.x, 1.6f, (r + d) * out.z}, {-out.z, 0, out.x});
    }
  }
};

// Each car over the corner of four 16-unit cells, each cell holding 36 stacked plates inside it
// (clear of its edges by the builder's margin, so that no plate is listed by a neighbour), the
// highest 0.8 under the front wheels.
struct Crowded
{
  std::vector<uint8_t> file;
  CarState cars[CAR_SLOTS];
  Crowded()
  {
    cartrack::CollWorld w;
    for (int s = 0; s < CAR_SLOTS; s++)
      for (int cx = 0; cx < 2; cx++)
        for (int cz = 0; cz < 2; cz++)
          for (int k = 0; k < COLL_CELL_MAX; k++)
          {
            const float x0 = 64.0f * float(s) + 16.0f * float(cx) + 1.5f,
                        z0 = 16.0f * float(cz) + 1.5f;
            const float y = -0.25f * float(k);
            cartrack::CollPoly p;
            p.points = {
                {x0, y, z0}, {x0 + 12.5f, y, z0}, {x0 + 12.5f, y, z0 + 12.5f}, {x0, y, z0 + 12.5f}};
            p.normal = {0, 1, 0};
            p.flags = 0x0010;
            w.polygons.push_back(p);
          }
    std::string why;
    file = cartrack::BuildCollision(w, &why);
    if (file.empty())
      std::fprintf(stderr, "contact bench: the crowded world: %s\n", why.c_str());
    Map(file);
    for (int s = 0; s < CAR_SLOTS; s++)
      Place(&cars[s], s, {64.0f * float(s) + 16.0f, 1.6f, 16.0f}, {0, 0, 1});
  }
};

// The polygons gathered for a car's body test.
int Candidates(const CarState& car)
{
  CollNode* cells[4];
  int quadrants[4], n = 0, count = 0;
  for (const Vec3& p : car.cornerPoint)
  {
    int q;
    CollNode* cell = coll_FindCell(nullptr, coll_CellCoord(p.x), coll_CellCoord(p.z), &q);
    bool seen = !cell;
    for (int k = 0; k < n; k++)
      seen = seen || (cells[k] == cell && quadrants[k] == q);
    if (seen)
      continue;
    cells[n] = cell;
    quadrants[n++] = q;
    uint16_t out[COLL_CELL_MAX];
    count += coll_CellCandidates(cell, q, 0, out);
  }
  return count;
}

void Tick(CarState* cars)
{
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    contact_step::Contacts(&cars[s]);
    contact_step::WheelForces(&cars[s]);
    benchmark::DoNotOptimize(cars[s].wheelForce);
  }
}

template <typename World> void BM_SixCarContactTick(benchmark::State& state)
{
  static World world;
  Map(world.file);
  for (auto _ : state)
    Tick(world.cars);
  int polygons = 0;
  for (const CarState& car : world.cars)
    polygons += Candidates(car);
  state.counters["polygons/body test"] = double(polygons) / CAR_SLOTS;
}
BENCHMARK(BM_SixCarContactTick<Road>);
BENCHMARK(BM_SixCarContactTick<Crowded>);
} // namespace
