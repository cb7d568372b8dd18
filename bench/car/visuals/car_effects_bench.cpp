// car_effects_bench.cpp -- a race frame of the cars' effects on the real clock, over the
// generated car, wing and vehicle sets: six player cars built by the car model assembly with
// every effect slot they install (body, brake lights, five sparks, four wheels, the shadow, both
// wings and their flames) running in fx_UpdateCars, each car scraping its corners at speed with
// dust at its four wheels, so that the 200 particles stay in use, its wings unfolding and
// folding every half second with their jets, then fire_Update and the draw list's reset. Goal:
// under 0.3 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/particle.h"
#include "car/visuals/shadow.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int WINGS = RES_FIRST_FRONT_END + 16, VEHICLES = RES_FIRST_FRONT_END + 17;

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  car_test::StartPortDisc();
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    const bool ours =
        i == WINGS || i == VEHICLES || (i >= RES_FIRST_CAR && i < RES_FIRST_PAINT_JOB);
    fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[i],
                         ours ? kesh_content::FileBytes(i) : carset::Empty(), false);
  }
  if (diOpenImage("host0:KESH.IMG") < 0 || res_Load(WINGS, 0, 0, 0, nullptr) < 0 ||
      res_Load(VEHICLES, 0, 0, 0, nullptr) < 0)
    return false;
  g_gameMode = MODE_RACING;
  g_trackIndex = 0;
  g_hiddenMineOption1 = g_hiddenMineOption2 = 0;
  inst_ResetTables();
  for (int s = 0; s < RACE_SLOTS; ++s)
  {
    const int type = (s * 5) % CAR_TYPES;
    g_raceSetup[s] = {
        0, static_cast<int8_t>(type), 0, static_cast<int8_t>(s), 0xB0, RACE_KIND_HUMAN};
    const int set = res_Find(RES_FIRST_CAR + type);
    g_carSlotDataSet[s] =
        static_cast<int8_t>(set >= 0 ? set : res_Load(RES_FIRST_CAR + type, 0, 0, 0, nullptr));
    CarState& car = g_cars[s];
    car = {};
    car.inUse = 1;
    car.carType = static_cast<uint8_t>(type);
    car.typeParams = g_carTypeParams[type];
    car.driverKind = CAR_DRIVER_HUMAN;
    car.respawnSequence = -1;
    car.speed = 180.0f;
    car.velocity = {0, 0, 180.0f};
    for (int w = 0; w < 4; ++w)
    {
      car.wheels[w].spin = 40.0f + float(w) * 10.0f;
      car.wheelContactType[w] = 1; // rough ground: dust and jitter
      car.cornerPoint[w] = {w % 2 ? -2.0f : 2.0f, 0.5f, w < 2 ? 6.0f : -6.0f};
      car.wheelPoint[w] = {car.cornerPoint[w].x, 0.0f, car.cornerPoint[w].z};
    }
    CarRacer& r = g_carRacers[s];
    r = {};
    r.flow.view = static_cast<int8_t>(s == 0 ? 0 : -1);
    r.cameraMode = 2;
    r.orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    r.position = {float(s) * 10.0f, 0.0f, 0.0f};
    r.velocity = {0, 0, 180.0f};
    for (int w = 0; w < 4; ++w)
      r.wheelPositions[w] = {r.position.x + car.cornerPoint[w].x, 0.0f, car.cornerPoint[w].z};
    // Braking, corners scraping, dust at every wheel.
    r.effectFlags = 0x1000 | 0x80 | 0x100 | 0x4000 | 0x2000 | 0xF0000;
    carmodel_ClearPartSlots(s);
  }
  carmodel_ResolveWeaponModels();
  carmodel_ResolveModels(1);
  carmodel_BuildRaceCars();
  fire_Init();
  g_frameSeconds = 1.0f / 60.0f;
  started = 1;
  return true;
}

// The wings out for half a second, then folded for half a second.
void MoveWings(int frame)
{
  for (int s = 0; s < RACE_SLOTS; ++s)
    g_carRacers[s].wingsOut = static_cast<int16_t>((frame / 30) % 2);
}

void Frame(int frame)
{
  MoveWings(frame);
  g_raceTime += 1.0f / 60.0f;
  for (int s = 0; s < RACE_SLOTS; ++s)
    fx_UpdateCars(s);
  fire_Update();
  fx_ResetDrawList();
}

void BM_CarEffectsFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the sets could not be loaded");
    return;
  }
  int frame = 0;
  for (; frame < 120; ++frame)
    Frame(frame);
  double ms = 0;
  int slots = 0, shadows = 0;
  for (auto _ : state)
  {
    MoveWings(frame++);
    const auto t0 = Clock::now();
    for (int s = 0; s < RACE_SLOTS; ++s)
      fx_UpdateCars(s);
    shadows = g_fxDrawCount;
    fire_Update();
    fx_ResetDrawList();
    const auto t1 = Clock::now();
    g_raceTime += 1.0f / 60.0f;
    ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  for (int s = 0; s < RACE_SLOTS; ++s)
    for (const EffectAttachment& e : g_carRacers[s].effectSlots)
      slots += e.update != nullptr;
  state.counters["frame_ms"] = ms / static_cast<double>(state.iterations());
  state.counters["slots"] = slots;
  state.counters["particles"] = fire_CountInUse();
  state.counters["shadows"] = shadows;
}
BENCHMARK(BM_CarEffectsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
