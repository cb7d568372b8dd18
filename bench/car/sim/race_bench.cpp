// race_bench.cpp -- one race frame of a field of six cars on the real clock: a tick in which
// every car runs the whole vehicle step (controls, engine, the body and wheel contacts with the
// track, the car-to-car check, tyres, integration, crash test) and its end-of-step snapshot,
// the display latch, then the racer synchronisation of the frame. The cars drive round the
// largest generated track's ring two abreast, close enough that the car-to-car check tests
// their corners, over a stretch without event strips (the smooth stretch and the rest of the
// ring); the tyre-force calls a second are counted beside it (four a car step).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/racer.h"
#include "tests/support/car/sim_fakes.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
constexpr int TRACK = 10; // a ring

struct Field
{
  std::vector<uint8_t> file = cartrack::BuildRoad(TRACK);
  float radius = cartrack::RingRadius(TRACK);
  Field()
  {
    g_collisionData = file.data();
    g_collisionBytes = static_cast<uint32_t>(file.size());
    coll_MapData();
    g_gravity = 32.2f;
    sim_fakes::Reset();
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      CarState& car = g_cars[s];
      car = {};
      // Past the event strips of segments 2-6, which would crash or respawn the cars.
      const int segments = std::max(24, int(6.2831853f * radius / 30.0f));
      const float a = 6.2831853f * 7.5f / float(segments) + 0.03f * float(s / 2),
                  d = s % 2 ? 7.0f : -7.0f;
      const Vec3 out = {std::cos(a), 0, std::sin(a)};
      car.carType = static_cast<uint8_t>(2 * s);
      car.weightChoice = 2;
      car.slot = static_cast<int16_t>(s);
      car.inUse = car.solid = car.solidEstablished = 1;
      car.automatic = 1;
      car.driverKind = CAR_DRIVER_COMPUTER;
      car.respawnSequence = -1;
      car.stepTimeScale = 1;
      car.posePosition = {(radius + d) * out.x, 1.6f, (radius + d) * out.z};
      car.poseOrientation = {{out.x, 0, out.z, 0, 1, 0, -out.z, 0, out.x}};
      car_Setup(&car);
      g_raceSetup[s].kind = RACE_KIND_COMPUTER;
    }
    g_raceTick = 0;
  }
  // Steer for the car's lane 40 ft ahead, throttle up to 90 ft/s.
  void Drive(CarState& car) const
  {
    const float lane = radius + (car.slot % 2 ? 7.0f : -7.0f);
    const float a = std::atan2(car.position.z, car.position.x) + 40.0f / lane;
    const Vec3 to = {lane * std::cos(a) - car.position.x, 0, lane * std::sin(a) - car.position.z};
    Vec3 local;
    math_MatMulVec(&to, &local, &car.orientation);
    const float steer = 2.0f * std::atan2(local.x, local.z);
    car.steerInput = steer < -1 ? -1 : steer > 1 ? 1 : steer;
    car.throttleInput = car.speed < 90 ? 1.0f : 0.0f;
    car.brakeInput = car.clutchInput = 0;
    car.gearInput = 1;
  }
  void Frame()
  {
    g_raceTick++;
    g_raceTime = float(g_raceTick) / 60;
    for (CarState& car : g_cars)
    {
      car.tick = g_raceTick;
      car.carTime = g_raceTime;
      car.stepLength = 1.0f / 60;
      Drive(car);
      car_StepPhysics(&car);
      car_StoreStepSnapshot(car.slot);
    }
    car_LatchDisplayState();
    race_SyncRacers();
  }
};

// 40 s of racing a run, from a field built afresh: less than a lap, so no car meets the strips.
void BM_SixCarRaceFrame(benchmark::State& state)
{
  Field field;
  // Under way first: the field has left the grid.
  for (int i = 0; i < 120; i++)
  {
    field.Frame();
    for (const CarState& car : g_cars)
      if (car.crashed && std::getenv("RACE_BENCH_TRACE"))
        std::printf("frame %d car %d crashed at %.1f ft/s, yaw %.2f\n", i, car.slot,
                    double(car.speed), double(car.angularVelocity.y));
  }
  for (auto _ : state)
    field.Frame();
  state.counters["tyre forces/s"] =
      benchmark::Counter(double(4 * CAR_SLOTS), benchmark::Counter::kIsIterationInvariantRate);
  int crashed = 0;
  float slowest = 1e9f;
  for (const CarState& car : g_cars)
  {
    crashed += car.crashed;
    slowest = std::fmin(slowest, car.speed);
  }
  state.counters["crashed"] = crashed;
  state.counters["slowest ft/s"] = slowest;
}
BENCHMARK(BM_SixCarRaceFrame)->Iterations(2400)->Unit(benchmark::kMillisecond);
} // namespace
