// field_fuzz.cpp -- fuzz target over random fields on the generated loop: the input chooses each
// of six cars' configuration bytes (any byte: the set-up takes those past their tables back to
// 0), driver kind, grid place, gearbox kind and the game type and switches, then a hundred
// ticks of controls (steering, throttle, brake, clutch, gear, air control, each car's own), all
// through the whole vehicle step with its contacts, the car-to-car check, the snapshots and the
// racer synchronisation. No step may leave a position, velocity or spin that is not finite, and
// no car's step may be 0.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/racer.h"
#include "tests/support/car/sim_fakes.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
constexpr int TRACK = 10; // a ring

struct Loop
{
  std::vector<uint8_t> file = cartrack::BuildRoad(TRACK);
  float radius = cartrack::RingRadius(TRACK);
};

bool Finite(const Vec3& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void Check(bool ok)
{
  if (!ok)
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Loop loop;
  g_collisionData = loop.file.data();
  g_collisionBytes = static_cast<uint32_t>(loop.file.size());
  coll_MapData();
  fuzz_bytes::Reader in{data, size};
  sim_fakes::Reset();
  g_gravity = 32.2f;
  g_gameType = in.Byte() % 7;
  g_humanNoCrash = in.Byte() & 1;
  g_crosswind = static_cast<int8_t>(in.Byte());
  g_matrixScaleSwitch = in.Byte() & 1;
  g_handlingOption = in.Byte() % 3;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    CarState& car = g_cars[s];
    car = {};
    car.slot = static_cast<int16_t>(s);
    uint8_t* bytes[6] = {&car.carType,    &car.gearboxChoice, &car.tuneChoice,
                         &car.driveLevel, &car.gripChoice,    &car.weightChoice};
    for (uint8_t* b : bytes)
      *b = in.Byte();
    const uint8_t kind = in.Byte();
    car.inUse = (kind & 3) != 0;
    car.driverKind = kind & 4 ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
    car.automatic = kind >> 3 & 1;
    car.solid = car.solidEstablished = 1;
    car.respawnSequence = -1;
    car.stepTimeScale = 1;
    // On the ring at a place the input picks, heading along it, up to 8 ft over the road.
    const float a = float(in.Byte()) * 6.2831853f / 256.0f;
    const float across = in.Signed(0.15f), up = float(in.Byte() & 15) * 0.5f + 1.6f;
    const Vec3 out = {std::cos(a), 0, std::sin(a)};
    car.posePosition = {(loop.radius + across) * out.x, up, (loop.radius + across) * out.z};
    car.poseOrientation = {{out.x, 0, out.z, 0, 1, 0, -out.z, 0, out.x}};
    car_Setup(&car);
    g_raceSetup[s].kind = car.driverKind == CAR_DRIVER_HUMAN ? RACE_KIND_HUMAN : RACE_KIND_COMPUTER;
  }
  g_raceTick = -static_cast<int32_t>(in.Byte() & 31);
  for (int tick = 0; tick < 100; tick++)
  {
    g_raceTick++;
    g_raceTime = float(g_raceTick) / 60;
    for (CarState& car : g_cars)
    {
      if (!car.inUse)
        continue;
      car.steerInput = in.Unit();
      car.throttleInput = float(in.Byte()) / 255.0f;
      car.brakeInput = float(in.Byte()) / 255.0f;
      car.clutchInput = float(in.Byte()) / 255.0f;
      const uint8_t g = in.Byte();
      car.gearInput = static_cast<int8_t>(g % 6 - 1);
      car.airControlButton = g >> 7;
      car.tick = g_raceTick;
      car.carTime = g_raceTime;
      car.stepLength = 1.0f / 60;
      car_StepPhysics(&car);
      car_StoreStepSnapshot(car.slot);
      Check(car.tickLength > 0 && std::isfinite(car.tickRate));
      Check(Finite(car.position) && Finite(car.velocity) && Finite(car.angularVelocity));
      Check(std::isfinite(car.engineSpeed));
      for (const CarWheel& w : car.wheels)
        Check(std::isfinite(w.spin));
    }
    car_LatchDisplayState();
    race_SyncRacers();
  }
  coll_Unmap();
  g_collisionData = nullptr;
  return 0;
}
