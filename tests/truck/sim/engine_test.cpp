// engine_test.cpp -- the speed-based engine: gear rpm, the torque curve's over-speed cut, engine
// braking, neutral, and the end-of-step rpm, pitch and volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "truck/engine/gfx.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
WorldOb s_ob;
PhysTruck s_truck;
PhysControls s_controls;

const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f, 0.5f, 2,  2};

class TruckEngine : public ::testing::Test
{
protected:
  void SetUp() override
  {
    surface_ModuleInit();
    physdata_ModuleInit();
    float layout[WHEEL_LAYOUT_FLOATS];
    std::memcpy(layout, LAYOUT, sizeof(layout));
    s_ob = WorldOb{};
    s_ob.orient.rot[0] = s_ob.orient.rot[4] = s_ob.orient.rot[8] = 1.0f;
    physics_InitTruck(&s_truck, &s_ob, layout);
    dp = physdata_Get(0);
    s_controls = PhysControls{};
    s_truck.controls = &s_controls;
    gameloop_Clock.frameCounter = 0, gameloop_Clock.frameCounterF = 0.0f;
    gameloop_Clock.tickRate = 2, gameloop_Clock.tickRateF = 2.0f;
  }
  // The truck moving straight ahead at v ft/s, its rear wheels rolling with it.
  void Roll(float v)
  {
    s_truck.forwardSpeed = s_truck.absForwardSpeed = s_truck.horizontalSpeed = v;
    for (int i = 2; i < 4; ++i)
      s_truck.wheels[i].spin = v / s_truck.wheels[i].radius;
  }
  const TruckPhysData* dp = nullptr;
  PhysTruck& t = s_truck;
};

TEST_F(TruckEngine, GearRpm)
{
  const float top = t.topSpeed;
  const struct
  {
    int gear;
    float speed, want;
  } cases[] = {
      {1, 0.0f, 0.0f},
      {1, 0.1f * 0.3f * top, 0.1f},   // the gear's low speed
      {1, 0.05f * 0.3f * top, 0.05f}, // below it, a line from 0
      {1, 0.3f * top, 1.0f},          // the gear's top
      {1, 0.6f * top, 2.0f},          // over-revving: on up the same line
      {2, 0.8f * 0.3f * top, 0.1f},   // second starts at 0.8 of first's top
      {2, 0.55f * top, 1.0f},
      {4, 0.81f * 0.8f * top, 0.3f}, // fourth's shift rpm is 0.3
      {4, top, 1.0f},
      {0, 0.3f * top, 1.0f}, // reverse: first's range times its ratio
  };
  for (const auto& c : cases)
    EXPECT_NEAR(physics_GetGearRpm(c.gear, dp, c.speed, top), c.want, 1e-4f)
        << "gear " << c.gear << " at " << c.speed;
  EXPECT_EQ(physics_GetGearRpm(1, dp, 10.0f, 0.0f), 0.0f) << "no speed range";
}

TEST_F(TruckEngine, NeutralGivesNoDrive)
{
  s_controls.gear = 0;
  Roll(100.0f);
  float out = 5.0f;
  EXPECT_EQ(physics_GetDriveForce(&t, 0, &out, 0, 0.7f), 0.7f) << "the rpm is the throttle";
  EXPECT_EQ(out, 0.0f);
  EXPECT_EQ(physics_GetEngineBraking(&t, 0.0f, 1.0f), 0.0f);
  const struct
  {
    float throttle, rpm;
  } cases[] = {{0.0f, 0.1f}, {0.5f, 0.5f}, {1.0f, 0.95f}};
  for (const auto& c : cases)
  {
    t.engineRpm = c.rpm;
    physics_UpdateEngine(&t, c.throttle);
    // The idle shake moves it at most 0.075.
    EXPECT_NEAR(t.engineRpm, c.rpm, 0.076f) << c.throttle;
  }
}

TEST_F(TruckEngine, TheOverSpeedCut)
{
  s_controls.gear = 2;
  const float gearTop = 0.55f * t.topSpeed;
  // Full throttle at exactly the gear's top: no cut, the curve's value.
  Roll(gearTop);
  float at = 0.0f;
  const float rpm = physics_GetDriveForce(&t, 2, &at, DRIVE_FORWARD_SPEED, 1.0f);
  EXPECT_FLOAT_EQ(rpm, 1.0f);
  const float curve = 0.06f * dp->GRAVITY_FPS[0] * dp->DRIVE_ACCEL[0] * dp->GEAR_RATIO_2ND[0];
  EXPECT_FLOAT_EQ(at, curve);
  // 10 % above: 0.9^9 of the curve (rpm stays in the flat tail), less the engine braking.
  Roll(1.1f * gearTop);
  float over = 0.0f;
  physics_GetDriveForce(&t, 2, &over, DRIVE_FORWARD_SPEED, 1.0f);
  const float braking =
      physics_GetEngineBraking(&t, 1.0f, physics_GetGearRpm(2, dp, 1.1f * gearTop, t.topSpeed));
  EXPECT_NEAR(over + braking, std::pow(0.9f, 9.0f) * curve, 1e-3f);
  // At half throttle the target is half the gear's top: below it no braking, no cut.
  Roll(0.4f * gearTop);
  float part = 0.0f;
  physics_GetDriveForce(&t, 2, &part, DRIVE_FORWARD_SPEED, 0.5f);
  EXPECT_GT(part, 0.0f);
}

TEST_F(TruckEngine, EngineBrakingCurve)
{
  s_controls.gear = 3;
  const float scale = dp->ENGINE_DRAG[0] * dp->GEAR_RATIO_3RD[0];
  const struct
  {
    float t, rpm, e;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},
      {0.0f, 0.05f, 0.25f},
      {0.0f, 0.075f, 0.375f},
      {0.5f, 0.75f, 1.0f},
      {0.0f, 0.95f, 1.6f},
      {0.0f, 1.0f, 1.75f},
      {0.0f, 2.0f, 1.75f},
      // Below the throttle: where the curve starts.
      {0.5f, 0.3f, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(physics_GetEngineBraking(&t, c.t, c.rpm), c.e * scale, 1e-4f)
        << c.t << " " << c.rpm;
  t.flags |= PT_ENGINE_BRAKE;
  EXPECT_NEAR(physics_GetEngineBraking(&t, 0.0f, 0.05f), 5.0f * 0.25f * scale, 1e-4f);
}

TEST_F(TruckEngine, PitchAndVolume)
{
  s_controls.gear = 1;
  // Over-revving past twice the range reads the last over-rev key.
  TruckPhysData& data = *physdata_Get(0);
  data.RPM_UNIT_OVERREV_10K[0] = 0.6f;
  data.RPM_UNIT_OVERREV_5K[0] = 0.8f;
  const struct
  {
    float rpm, pitch;
  } cases[] = {{2.5f, 0.6f}, {1.5f, 0.8f}, {0.5f, 0.5f}};
  for (const auto& c : cases)
  {
    t.groundMask = 15;
    t.engineRpm = c.rpm;
    t.enginePitch = c.pitch;
    data.RPM_UNIT_ACCEL_SCALE[0] = data.RPM_UNIT_DECEL_SCALE[0] = 0.0f; // hold the rpm
    Roll(0.0f);
    physics_UpdateEngine(&t, 1.0f);
    EXPECT_NEAR(t.enginePitch, c.pitch, 1e-5f) << c.rpm;
  }
  // The volume: at most 0.9 before the noise's 0.1.
  float loudest = 0.0f;
  for (uint32_t f = 0; f < 2000; f += 7)
  {
    gameloop_Clock.frameCounter = f;
    t.engineRpm = 3.0f;
    physics_UpdateEngine(&t, 1.0f);
    loudest = std::max(loudest, t.engineVolume);
    EXPECT_LE(t.engineVolume, 1.0f);
  }
  EXPECT_GT(loudest, 0.95f);
}
} // namespace
