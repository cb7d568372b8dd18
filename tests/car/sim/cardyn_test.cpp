// cardyn_test.cpp -- the car step: the engine table in 16-bit arithmetic, the gearboxes, clutch
// and drivetrain, the rear contact states, the steering yaw torques, air control, the crash
// tests and the controls before the start; then cars on a flat floor and on the generated ring
// driven under the whole step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/race.h"
#include "car/sim/colldata.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "tests/car/sim/coll_fixture.h"
#include "tests/support/car/sim_fakes.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
const Matrix33 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Car type 0 (engine 0, handling 0) set up at a pose, on a 60 Hz clock at tick 0.
CarState Car(Vec3 at = {0, 1.6f, 0}, const Matrix33& heading = IDENTITY, uint8_t kind = 1)
{
  g_gravity = 32.2f;
  CarState car{};
  car.slot = 0;
  car.inUse = 1;
  car.driverKind = kind;
  car.automatic = 1;
  car.weightChoice = 2;
  car.respawnSequence = -1;
  car.posePosition = at;
  car.poseOrientation = heading;
  car.stepLength = 1.0f / 60;
  car.stepTimeScale = 1;
  car_Setup(&car);
  return car;
}

void Step(CarState* car, int ticks = 1)
{
  for (int i = 0; i < ticks; i++)
  {
    car->stepLength = 1.0f / 60;
    car_StepPhysics(car);
    car->tick++;
    car->carTime = float(car->tick) / 60;
  }
}

bool Finite(const CarState& car)
{
  const float v[] = {car.position.x,        car.position.y,        car.position.z,
                     car.velocity.x,        car.velocity.y,        car.velocity.z,
                     car.angularVelocity.x, car.angularVelocity.y, car.angularVelocity.z,
                     car.engineSpeed};
  for (float f : v)
    if (!std::isfinite(f))
      return false;
  return true;
}

// Every test's car stands on a wide floor, mapped for the test's length.
class CarStep : public testing::Test
{
protected:
  const collfix::World floor{collfix::Of({collfix::Floor(-2000, -2000, 2000, 2000, 0)})};

  void SetUp() override
  {
    sim_fakes::Reset();
    g_gameType = 0;
    g_humanNoCrash = 0;
    g_allHumansFinished = 0;
    g_crosswind = 0;
  }
};

// 16-bit lookups: rows by throttle value 14 r, columns by 1150 rpm, both clamped at the table's
// ends, then the handling and engine scales (2.2 for engine 0 and handling 0).
TEST_F(CarStep, TorqueTableInSixteenBitArithmetic)
{
  const CarState car = Car();
  struct Case
  {
    int16_t rpm, throttle, torque;
  };
  for (const Case& c : {
           Case{0, 128, 499},      // row 8 with rt 13: 200 + 30 x 13 / 14 = 227
           Case{0, 0, 66},         // 30
           Case{1150, 126, 543},   // row 9 reads row 8 at rt 13: 220 + 30 x 13 / 14 = 247
           Case{12650, 0, -176},   // column 10 at rc 1149 reaches column 11's -80
           Case{20000, 126, -176}, // and stays there
           Case{-500, 0, 112},     // column 0, rc -500: 30 + 500 x 50 / 1149 = 51
           Case{-2300, 0, 66},     // below column 0: rc 0
           Case{575, 56, 200},     // 90 + 575 x 2 / 1149 = 91 (truncated)
           Case{575, 63, 226},     // 91 + (115 - 91) x 7 / 14 = 103
       })
    EXPECT_EQ(car_TorqueTable(&car, c.rpm, c.throttle, g_carTorqueCurve), c.torque)
        << c.rpm << " rpm, throttle " << c.throttle;
}

// Both rear wheels on contact states 1 or 2 give 1.5 times the torque; an automatic out of
// fourth 0.925 times; a crashed car reads the closed-throttle row.
TEST_F(CarStep, EngineTorqueByRearContactGearAndCrash)
{
  struct Case
  {
    int32_t rear2, rear3;
    int16_t gear;
    uint8_t automatic, crashed;
    float torque;
  };
  for (const Case& c :
       {Case{1, 2, 4, 1, 0, 499 * 1.5f}, Case{2, 8, 4, 1, 0, 499},
        Case{0, 0, 1, 1, 0, 499 * 0.925f}, Case{0, 0, 1, 0, 0, 499}, Case{0, 0, 4, 1, 1, 66}})
  {
    CarState car = Car();
    car.wheelContact[2] = c.rear2;
    car.wheelContact[3] = c.rear3;
    car.gear = c.gear;
    car.automatic = c.automatic;
    car.crashed = c.crashed;
    car.throttle = 1;
    car.engineSpeed = 0;
    EXPECT_FLOAT_EQ(car_EngineTorque(&car), c.torque) << c.rear2 << " " << c.rear3;
  }
}

// Neutral, or the clutch at 0.8 or above, lets the engine rev free: step x 2.5 x torque; in gear
// with the clutch in, the engine and the rear wheels meet and the clutch passes the torque.
TEST_F(CarStep, ClutchAndNeutral)
{
  struct Case
  {
    int16_t gear;
    float clutch;
    bool free;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 0.8f, true}, Case{2, 0.95f, true},
                        Case{1, 0, false}, Case{1, 0.5f, false}})
  {
    CarState car = Car();
    car.tickLength = 1.0f / 60;
    car.gear = c.gear;
    car.clutch = c.clutch;
    car.engineSpeed = 300;
    car.engineTorque = 400;
    car.gearRatio = 3.1f * 1.1f;
    car.totalRatio = car.gearRatio * 3.3f;
    car.rearWheelSpeed = 20;
    car_Drivetrain(&car);
    if (c.free)
    {
      EXPECT_FLOAT_EQ(car.engineSpeed, 300 + 400 * 2.5f / 60) << c.gear << " " << c.clutch;
      EXPECT_EQ(car.clutchTorque, 0);
      EXPECT_EQ(car.driveTorque, 0);
      EXPECT_EQ(car.drivelineInvInertia, car.rearAxleInvInertia);
    }
    else
    {
      // The engine turns faster than the wheels: the clutch drags it down by its capacity.
      const float capacity = 1.25f * (0.8f - c.clutch) * 1000;
      EXPECT_FLOAT_EQ(car.clutchTorque, capacity) << c.clutch;
      EXPECT_FLOAT_EQ(car.engineSpeed, 300 + (400 - capacity) * 2.5f / 60);
      EXPECT_FLOAT_EQ(car.driveTorque, capacity * car.totalRatio);
      EXPECT_LT(car.drivelineInvInertia, car.rearAxleInvInertia);
    }
  }
  // Below idle the engine is held at 1000 rpm first.
  CarState car = Car();
  car.gear = 0;
  car.engineSpeed = 0;
  car.engineTorque = 0;
  car_Drivetrain(&car);
  EXPECT_FLOAT_EQ(car.engineSpeed, CAR_IDLE_SPEED);
}

// The automatic shifts up above 0.25 (3 + throttle) x 662.352 and down below the same share of
// 429.351, one gear a step, then waits a second of car time.
TEST_F(CarStep, AutomaticShiftSpeeds)
{
  struct Case
  {
    float throttle, engineSpeed;
    int16_t gear, after;
  };
  for (const Case& c :
       {Case{1, 662.4f, 1, 2}, Case{1, 662.3f, 1, 1}, Case{1, 429.3f, 2, 1}, Case{1, 429.4f, 2, 2},
        Case{0, 496.8f, 1, 2}, Case{0, 496.7f, 1, 1}, Case{0, 322.0f, 3, 2}, Case{0, 322.1f, 3, 3},
        Case{1, 700, 4, 4}, Case{0, 100, 1, 1}})
  {
    CarState car = Car();
    car.tickLength = 1.0f / 60;
    car.throttle = c.throttle;
    car.engineSpeed = c.engineSpeed;
    car.gear = c.gear;
    car.requestedGear = 1;
    car.carTime = 5;
    car.nextShiftTime = 4;
    car_UpdateEngine(&car);
    EXPECT_EQ(car.gear, c.after) << c.throttle << " " << c.engineSpeed << " " << c.gear;
    EXPECT_EQ(car.nextShiftTime, c.after != c.gear ? 6.0f : 4.0f);
  }
  // Within a second of the last change nothing moves.
  CarState car = Car();
  car.throttle = 1;
  car.engineSpeed = 700;
  car.gear = car.requestedGear = 1;
  car.carTime = 5;
  car.nextShiftTime = 5.5f;
  car_UpdateEngine(&car);
  EXPECT_EQ(car.gear, 1);
}

// -12000 x steering x k above 100 ft/s, 120 x steering x speed x k below, k the steering assist
// plus half the brake (at most 1); nothing with both front wheels off the ground.
TEST_F(CarStep, SteeringYawTorques)
{
  struct Case
  {
    float speed, steer, brake;
    int32_t front;
    float torque;
  };
  for (const Case& c : {Case{150, 1, 0, 0, -1800}, Case{50, 1, 0, 0, -900},
                        Case{150, -0.5f, 2.0f, 1, 6000}, Case{150, 1, 0, CAR_OFF_GROUND, 0}})
  {
    CarState car = Car();
    car.steerAssist = 0.15f;
    car.speed = c.speed;
    car.steerInput = c.steer;
    car.brake = c.brake;
    car.wheelContact[0] = car.wheelContact[1] = c.front;
    car.externalTorque = {};
    car_ApplySteerAssist(&car);
    EXPECT_FLOAT_EQ(car.externalTorque.y, c.torque) << c.speed << " " << c.steer;
  }
}

// All four wheels more than 5 ft up and the button held: air control, but not in battle or
// for a wreck; the human's sticks then pitch and roll the car.
TEST_F(CarStep, AirControl)
{
  PlayerControl pad{};
  pad.stickX = 0.5f;
  pad.stickY = -1;
  sim_fakes::Racer(0).driver = &pad;
  struct Case
  {
    float lowest;
    int gameType;
    uint32_t effects;
    int16_t air;
  };
  for (const Case& c : {Case{5.5f, 0, 0, 1}, Case{5.0f, 0, 0, 0}, Case{5.5f, 6, 0, 0},
                        Case{5.5f, 0, CAR_FX_WRECK, 0}})
  {
    g_gameType = c.gameType;
    CarState car = Car();
    for (float& h : car.wheelHeight)
      h = 8;
    car.wheelHeight[2] = c.lowest;
    car.airControlButton = 1;
    car.effectFlags = c.effects;
    car.speed = 10;
    car.airControlGain = 30;
    for (Vec3& f : car.wheelForce)
      f = {};
    for (Vec3& f : car.cornerForce)
      f = {};
    car.externalTorque = {};
    car_SumTorques(&car);
    EXPECT_EQ(car.airControl, c.air) << c.lowest << " " << c.gameType;
    EXPECT_FLOAT_EQ(car.torqueSum.x, c.air ? 300.0f : 0.0f);
    EXPECT_FLOAT_EQ(car.torqueSum.z, c.air ? 150.0f : 0.0f);
  }
}

// Force, speed and yaw crashes outside battle; a roof contact slower than 5 ft/s always, with
// the coin modes told; human cars spared by the switch only from the force test.
TEST_F(CarStep, CrashTests)
{
  struct Case
  {
    const char* what;
    int gameType;
    float force, speed, yaw, up, roofForce;
    uint8_t kind;
    int8_t noCrash;
    uint8_t crashed;
    bool coin;
  };
  for (const Case& c : {
           Case{"force", 0, 400000, 0, 0, 1, 0, 1, 0, 1, false},
           Case{"force in battle", 6, 400000, 0, 0, 1, 0, 1, 0, 0, false},
           Case{"speed", 0, 0, 401, 0, 1, 0, 1, 0, 1, false},
           Case{"yaw", 0, 0, 0, -10.5f, 1, 0, 1, 0, 1, false},
           Case{"human spared", 0, 400000, 0, 0, 1, 0, 2, 1, 0, false},
           Case{"roof", 0, 0, 2, 0, -0.5f, -800, 2, 1, 1, true},
           Case{"roof in battle", 6, 0, 2, 0, -0.5f, -800, 1, 0, 1, true},
           Case{"roof too fast", 0, 0, 6, 0, -0.5f, -800, 1, 0, 0, false},
           Case{"roof light", 0, 0, 2, 0, -0.5f, -600, 1, 0, 0, false},
       })
  {
    sim_fakes::Reset();
    g_gameType = c.gameType;
    g_humanNoCrash = c.noCrash;
    CarState car = Car({0, 1.6f, 0}, IDENTITY, c.kind);
    car.forceSum = {0, c.force, 0};
    for (Vec3& f : car.wheelForce)
      f = {};
    car.speed = c.speed;
    car.angularVelocity = {0, c.yaw, 0};
    car.orientation.at(1, 1) = c.up;
    car.cornerForce[1] = {0, c.roofForce, 0};
    for (float& h : car.wheelHeight)
      h = 0;
    car_CheckCrash(&car);
    EXPECT_EQ(car.crashed, c.crashed) << c.what;
    EXPECT_EQ(sim_fakes::Calls(),
              c.coin ? std::vector<std::string>{"coin 0 0 -1"} : std::vector<std::string>{})
        << c.what;
  }
  // The wheels' own loads are taken off the force sum when three or four carry a share.
  CarState car = Car();
  car.forceSum = {0, 500000, 0};
  for (Vec3& f : car.wheelForce)
    f = {0, 70000, 0};
  car.speed = 0;
  car_CheckCrash(&car);
  EXPECT_EQ(car.crashed, 0) << "500000 - 0.4 x 280000 is below 390000";
}

// Before the start the car is held in neutral with the clutch open and the brake full, whatever
// the inputs; a crashed car's controls are zeroed for the step.
TEST_F(CarStep, ControlsBeforeTheStartAndWhenCrashed)
{
  CarState car = Car();
  car.automatic = 0;
  car.tick = -10;
  car.gearInput = 3;
  car.throttleInput = 1;
  car.clutchInput = 0;
  car.brakeInput = 0;
  car_ReadControls(&car);
  EXPECT_EQ(car.gear, 0);
  EXPECT_EQ(car.requestedGear, 0);
  EXPECT_EQ(car.clutch, 1.0f);
  EXPECT_EQ(car.brake, 1.0f);
  car.tick = 0;
  car_ReadControls(&car);
  EXPECT_EQ(car.gear, 3);
  EXPECT_EQ(car.brake, 0);
  // A racer that has finished holds the car.
  sim_fakes::Racer(0).finished = 1;
  car_ReadControls(&car);
  EXPECT_EQ(car.throttle, 0);
  EXPECT_EQ(car.brake, 0.7f);
  sim_fakes::Racer(0).finished = 0;

  car.crashed = 1;
  car.steerInput = 1;
  car_StepPhysics(&car);
  EXPECT_EQ(car.steerAngle, 0);
  EXPECT_EQ(car.throttle, 0);
  EXPECT_EQ(car.brake, 0);
}

// The launch rule after the step: a manual car with the throttle above 0.5 under 600 display
// rpm starts a launch (state 0 becomes 1); otherwise a nonzero state ends with 3. A standing
// manual car in gear with the clutch in stays above 600: each tick the engine is raised to its
// idle before the clutch pulls it down by less than a third, so no launch starts.
TEST_F(CarStep, LaunchStates)
{
  struct Case
  {
    const char* what;
    uint8_t automatic;
    float throttle, clutch;
    uint16_t before, after;
  };
  for (const Case& c : {
           Case{"standing in gear: no launch", 0, 0.51f, 0, 0, 0},
           Case{"600 rpm or more ends it", 0, 0.51f, 0, 2, 3},
           Case{"automatic", 1, 1, 0, 2, 3},
           Case{"throttle at 0.5", 0, 0.5f, 0, 2, 3},
           Case{"clutch out, free revving", 0, 1, 1, 2, 3},
           Case{"nothing to end", 0, 0.5f, 0, 0, 0},
       })
  {
    CarState car = Car();
    car.automatic = c.automatic;
    car.gearInput = 1;
    car.requestedGear = car.gear = 1;
    car.throttleInput = c.throttle;
    car.clutchInput = c.clutch;
    car.brakeInput = 0;
    car.launchState = c.before;
    Step(&car, 3);
    EXPECT_EQ(car.launchState, c.after) << c.what << " at " << car.displayRpm << " rpm";
    if (!c.automatic && c.clutch == 0)
    {
      EXPECT_GE(car.displayRpm, 600) << c.what;
      EXPECT_LT(car.displayRpm, 700) << c.what << ": the clutch pulls the idle down";
    }
  }
}

// Every 1024th tick the orientation's rows are made unit length again (1.00025 under the
// switch).
TEST_F(CarStep, RenormalisesEvery1024Ticks)
{
  for (int8_t sw : {0, 1})
  {
    g_matrixScaleSwitch = sw;
    for (int32_t tick : {1022, 1023, 2047})
    {
      CarState car = Car();
      car.tickLength = 1.0f / 60;
      car.tick = tick;
      car.orientation = {{1.01f, 0, 0, 0, 0.98f, 0, 0, 0, 1.02f}};
      car_IntegratePose(&car);
      const float want = tick == 1022 ? 0.98f : sw ? 1.00025f : 1.0f;
      EXPECT_FLOAT_EQ(car.orientation.at(1, 1), want) << int(sw) << " " << tick;
    }
  }
  g_matrixScaleSwitch = 0;
}

// A car on a wide floor: full throttle up through the gears, a steered turn, then the brake with
// the clutch open brings it to rest on its wheels.
TEST_F(CarStep, DrivesTurnsAndStopsOnAFloor)
{
  CarState car = Car();
  int16_t topGear = 0;
  for (int t = 0; t < 300; t++)
  {
    car.throttleInput = 1;
    car.gearInput = 1;
    Step(&car);
    topGear = std::max(topGear, car.gear);
    ASSERT_TRUE(Finite(car)) << t;
  }
  EXPECT_GT(car.velocity.z, 120);
  EXPECT_EQ(topGear, 4);
  EXPECT_NEAR(car.position.x, 0, 0.01f) << "straight ahead";
  for (float h : car.wheelHeight)
    EXPECT_LT(h, 0) << "on the floor";
  // Steering +0.5 for two seconds turns the heading toward +x.
  for (int t = 0; t < 120; t++)
  {
    car.steerInput = 0.5f;
    Step(&car);
  }
  EXPECT_GT(car.orientation.at(2, 0), 0.5f);
  EXPECT_LT(car.angularVelocity.y, 0);
  EXPECT_EQ(car.crashed, 0);
  car.steerInput = 0;
  for (int t = 0; t < 600; t++)
  {
    car.throttleInput = 0;
    car.brakeInput = 1;
    car.clutchInput = 1;
    Step(&car);
  }
  const Vec3 rest = car.position;
  Step(&car, 60);
  EXPECT_NEAR(car.velocity.x, 0, 1e-6f);
  EXPECT_NEAR(car.velocity.z, 0, 1e-6f);
  EXPECT_NEAR(car.position.x, rest.x, 1e-3f) << "at rest";
  EXPECT_NEAR(car.position.z, rest.z, 1e-3f);
  EXPECT_NEAR(car.position.y, 0.54f, 0.05f);
  EXPECT_GT(car.orientation.at(1, 1), 0.99f);
  EXPECT_TRUE(Finite(car));
}
// Six cars driven by a fixed script round a generated ring (track 18's): the state hash after 5 and
// 10 s is the same on a second run in the process and equal to the value every build gives.
uint32_t ScriptedRace(uint32_t* atHalf, int* crashed = nullptr, float* slowest = nullptr)
{
  constexpr int RING = 18;
  const std::vector<uint8_t> road = cartrack::BuildRoad(RING);
  g_collisionData = const_cast<uint8_t*>(road.data());
  g_collisionBytes = static_cast<uint32_t>(road.size());
  coll_MapData();
  const float radius = cartrack::RingRadius(RING);
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    // Past the event strips, two abreast.
    const float a = 0.25f + 0.02f * float(s / 2), d = s % 2 ? 7.0f : -7.0f;
    const Vec3 out = {std::cos(a), 0, std::sin(a)};
    const Matrix33 heading = {{out.x, 0, out.z, 0, 1, 0, -out.z, 0, out.x}};
    g_cars[s] = Car({(radius + d) * out.x, 1.6f, (radius + d) * out.z}, heading);
    g_cars[s].slot = static_cast<int16_t>(s);
    g_cars[s].carType = static_cast<uint8_t>(s * 2);
    car_Setup(&g_cars[s]);
  }
  for (int t = 1; t <= 600; t++)
  {
    for (CarState& car : g_cars)
    {
      const float lane = radius + (car.slot % 2 ? 7.0f : -7.0f);
      const float a = std::atan2(car.position.z, car.position.x) + 40.0f / lane;
      const Vec3 to = {lane * std::cos(a) - car.position.x, 0, lane * std::sin(a) - car.position.z};
      Vec3 local;
      math_MatMulVec(&to, &local, &car.orientation);
      car.steerInput = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * std::atan2(local.x, local.z)));
      car.throttleInput = car.speed < 60.0f + 5.0f * float(car.slot) ? 1.0f : 0.0f;
      car.brakeInput = t % 200 < 20 ? 0.6f : 0.0f;
      car.gearInput = 1;
      car.tick = t;
      car.carTime = float(t) / 60;
      car.stepLength = 1.0f / 60;
      car_StepPhysics(&car);
      car_StoreStepSnapshot(car.slot);
    }
    car_LatchDisplayState();
    if (t == 300)
      *atHalf = car_StateHash();
  }
  const uint32_t hash = car_StateHash();
  for (CarState& c : g_cars)
  {
    if (crashed)
      *crashed += c.crashed;
    if (slowest)
      *slowest = std::fmin(*slowest, c.speed);
    c = {};
  }
  return hash;
}

TEST_F(CarStep, AScriptedRaceHashesTheSameOnEveryRunAndBuild)
{
  uint32_t half1 = 0, half2 = 0;
  int crashed = 0;
  float slowest = 1e9f;
  const uint32_t end1 = ScriptedRace(&half1, &crashed, &slowest), end2 = ScriptedRace(&half2);
  EXPECT_EQ(crashed, 0);
  EXPECT_GT(slowest, 40) << "all six still racing";
  EXPECT_EQ(half1, half2);
  EXPECT_EQ(end1, end2);
  std::printf("state hash at 5 s %08x, at 10 s %08x\n", half1, end1);
  EXPECT_EQ(half1, 0xb9eb5e0du);
  EXPECT_EQ(end1, 0xfb01fb67u);
}
} // namespace
