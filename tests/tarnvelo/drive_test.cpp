// drive_test.cpp -- the vehicle model's engine torque maps and their lookup with the engine sound
// values, the engine torque by gear and surface, and the automatic gearbox's shifting.
#include <gtest/gtest.h>

#include <cmath>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
const int16_t* const kMapA = g_simDspTorqueMaps[0];
const int16_t* const kMapD = g_simDspTorqueMaps[3];

class Drive : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_simModel.s = SimDspModelState{};
    SimDspModelState& s = S();
    s.mapRpmStep = 1000;
    s.gearCount = 4;
    s.finalDrive = 3;
    const float ratios[6] = {-3, 0, 3, 2, 1.5f, 1};
    for (int i = 0; i < 6; i++)
      s.gearRatio[i] = ratios[i];
    const float factors[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; i++)
      s.torqueFactor[i] = factors[i];
    s.upShift = 600;
    s.downShift = 300;
    s.torqueMap = 0;
    s.torqueMapSurface1 = 1;
    s.engineRunning = true;
  }
  static SimDspModelState& S() { return g_simModel.s; }
};
} // namespace

TEST_F(Drive, TorqueMapLookup)
{
  struct Case
  {
    const char* what;
    int rpm, t, running, starter;
    const int16_t* map;
    int torque;
  } cases[] = {
      {"engine off", 600, 64, 0, 0, kMapA, -75},
      {"starter at 0 rpm", 0, 0, 1, 1, kMapA, 75},
      {"starter at 700 rpm", 700, 0, 1, 1, kMapA, 75},
      {"below 500 rpm, no starter", 250, 64, 1, 0, kMapA, (-75 * 250) / 500},
      {"turning backwards", -500, 64, 1, 0, kMapA, (-80 * -500) / 1000},
      {"turning backwards, starter", -500, 64, 1, 1, kMapA, 75 + (-80 * -500) / 1000},
      {"far backwards", -2000, 64, 1, 0, kMapA, 70},
      {"a map point", 3000, 14, 1, 0, kMapA, -12},
      {"999 across the columns", 2999, 0, 1, 0, kMapA, -50},
      {"14 across the rows", 3000, 13, 1, 0, kMapA, -50 + (38 * 13) / 14},
      {"full throttle: rows 8 and 9 at 13/14", 3000, 128, 1, 0, kMapA, 252 + (38 * 13) / 14},
      {"126 the same", 3000, 126, 1, 0, kMapA, 252 + (38 * 13) / 14},
      {"20000 rpm: column 11", 20000, 128, 1, 0, kMapD, -53 + (3 * 13) / 14},
      {"a negative throttle reads row 0", 3000, -64, 1, 0, kMapA, -50},
      {"a throttle past 128 reads rows 8 and 9", 3000, 500, 1, 0, kMapA, 252 + (38 * 13) / 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SimDspTorqueMap(static_cast<int16_t>(c.rpm), static_cast<int16_t>(c.t),
                              static_cast<int16_t>(c.running), static_cast<int16_t>(c.starter),
                              c.map),
              c.torque)
        << c.what;
  EXPECT_EQ(SimDspLerp(-30, -50, 999, 999), -50);
  EXPECT_EQ(SimDspLerp(10, 0, 1, 3), 7) << "toward zero, not 6";
  EXPECT_EQ(SimDspLerp(5, 9, 3, 0), 5);
}

TEST_F(Drive, SoundValues)
{
  SimDspModelState& s = S();
  s.time = 6;
  SimDspTorqueMap(1000, 0, 1, 0, kMapA);
  EXPECT_FLOAT_EQ(s.sound[0], -5);
  EXPECT_FLOAT_EQ(s.sound[2], 20);
  EXPECT_FLOAT_EQ(s.sound[1], static_cast<float>(6 * 2.1666666666666665 + 70));
  s.time = 70;
  SimDspTorqueMap(3000, 0, 1, 1, kMapA);
  EXPECT_FLOAT_EQ(s.sound[0], -50) << "starter";
  EXPECT_FLOAT_EQ(s.sound[2], 40);
  EXPECT_FLOAT_EQ(s.sound[1], 200);
  SimDspTorqueMap(-300, 0, 1, 0, kMapA);
  EXPECT_EQ(s.sound[2], 0);
}

TEST_F(Drive, EngineTorqueByGearSurfaceAndThrottle)
{
  SimDspModelState& s = S();
  s.engineSpeed = static_cast<float>(3000 / 9.549304651466295) + 0.01f; // just over 3000 rpm
  struct Case
  {
    int gear, surface2, surface3;
    bool automatic;
    float throttle, torque;
  } cases[] = {
      {1, 0, 0, false, 1, 287},         // map A, factor 1
      {2, 0, 0, false, 1, 2 * 287},     // factor 2
      {3, 1, 0, false, 1, 4 * 287},     // other gears factor 3; one rear wheel on code 1
      {3, 1, 1, false, 1, 8 * 150},     // both: map B, factor 4
      {1, 0, 0, true, 1, 287 * 0.925f}, // automatic below the top gear
      {4, 0, 0, true, 1, 4 * 287},      // top gear
      {1, 0, 0, false, -2, -50},        // the signed throttle word held to 0
      {1, 0, 0, false, 7.99f, 287},     // and to full
  };
  for (const Case& c : cases)
  {
    s.gear = c.gear;
    s.surface[2] = c.surface2;
    s.surface[3] = c.surface3;
    s.automatic = c.automatic;
    s.throttle = c.throttle;
    SimDspEngineTorque();
    EXPECT_FLOAT_EQ(s.engineTorque, c.torque) << c.gear << " " << c.throttle;
  }
  // An engine speed past the rpm word reads the last column, not a wrapped one.
  s.gear = 1;
  s.automatic = false;
  s.throttle = 1;
  s.surface[2] = s.surface[3] = 0;
  s.engineSpeed = 1e9f;
  SimDspEngineTorque();
  EXPECT_FLOAT_EQ(s.engineTorque, -80);
}

TEST_F(Drive, AutomaticShiftsASecondApart)
{
  SimDspModelState& s = S();
  s.automatic = true;
  s.throttle = 1; // f = 1: up at 600, down at 300
  s.requestedGear = 1;
  s.engineSpeed = 700;
  float lastShift = -10;
  int shifts = 0;
  for (int step = 1; step <= 50; step++)
  {
    s.time = step * 0.1f;
    const int before = s.gear;
    SimDspAutoShift();
    if (s.gear != before)
    {
      if (before != 0)
      {
        EXPECT_EQ(s.gear, before + 1);
        EXPECT_GE(s.time - lastShift, 1.0f);
        shifts++;
      }
      lastShift = s.time;
    }
  }
  EXPECT_EQ(s.gear, 4);
  EXPECT_EQ(shifts, 2); // 0 -> 2 on the first step, then 3 and 4
  // A down-shift waits for the same clock.
  s.gear = 3;
  s.nextShift = s.time + 1.0f;
  s.engineSpeed = 200;
  SimDspAutoShift();
  EXPECT_EQ(s.gear, 3);
  s.time += 1.05f;
  SimDspAutoShift();
  EXPECT_EQ(s.gear, 2);
}

TEST_F(Drive, RequestedGearsAndPick)
{
  SimDspModelState& s = S();
  s.automatic = true;
  s.throttle = 1;
  s.gear = 2;
  s.time = 0.5f;
  s.nextShift = 5; // a shift just happened
  s.requestedGear = -1;
  SimDspAutoShift();
  EXPECT_EQ(s.gear, -1) << "reverse at once";
  s.requestedGear = 0;
  SimDspAutoShift();
  EXPECT_EQ(s.gear, 0);
  // Drive from neutral picks by the axle speed: in gear 1 the driveline turns at 70 x 9 = 630,
  // past 600, in gear 2 at 70 x 6 = 420: gear 2, not the requested 3.
  s.requestedGear = 3;
  s.axleSpeed = 70;
  s.engineSpeed = 400;
  SimDspAutoShift();
  EXPECT_EQ(s.gear, 2);
  SimDspAutoShift();
  EXPECT_EQ(s.gear, 2) << "a requested gear is no command in automatic";
}

TEST_F(Drive, ClutchCapacityAndLockUp)
{
  SimDspModelState& s = S();
  s.dt = 0.01f;
  s.invEngineInertia = 0.5f;
  s.driveInertia = 0.25f;
  s.clutchCapacity = 400;
  s.gear = 1;
  SimDspGearRatio();
  ASSERT_FLOAT_EQ(s.totalRatio, 9);
  const float coupled = 1.0f / (1.0f / 0.25f + 81 / 0.5f);
  // The engine well ahead of a standing axle: the clutch slips at its capacity.
  struct Case
  {
    bool automatic;
    float clutch, engine, axle, capacity;
  } cases[] = {
      {false, 0.4f, 500, 0, 200},  // pedal 0.4: half
      {false, -0.1f, 500, 0, 400}, // released past its rest
      {false, 0.81f, 500, 0, 0},   // pressed
      {false, 0.0f, 500, 0, 400 * 0.8f * 1.25f},
      {true, 0, 100, 0, 0}, // automatic at low engine speed: open
      {true, 0, 235.6185f, 0,
       static_cast<float>(400 * 0.006366203100977531 * (235.6185f - 157.0795f))},
      {true, 0, 500, 0, 400},
  };
  for (const Case& c : cases)
  {
    s.automatic = c.automatic;
    s.clutch = c.clutch;
    s.engineSpeed = c.engine;
    s.axleSpeed = c.axle;
    s.engineTorque = 0;
    SimDspEngineClutch();
    EXPECT_NEAR(s.clutchTorque, c.capacity, 1e-3f)
        << c.automatic << " " << c.clutch << " " << c.engine;
    EXPECT_FLOAT_EQ(s.engineSpeed, c.engine - c.capacity * 0.5f * 0.01f);
    EXPECT_FLOAT_EQ(s.driveTorque, s.clutchTorque * 9);
    if (c.capacity > 0)
    {
      EXPECT_FLOAT_EQ(s.driveSpin, coupled);
    }
  }
  // Just ahead with a strong clutch: it locks, the engine takes the driveline's speed and its
  // torque goes through.
  s.automatic = false;
  s.clutch = 0;
  s.axleSpeed = 50;
  s.engineSpeed = 450.5f;
  s.engineTorque = 100;
  SimDspEngineClutch();
  EXPECT_FLOAT_EQ(s.engineSpeed, 450);
  EXPECT_FLOAT_EQ(s.clutchTorque, 100);
  EXPECT_FLOAT_EQ(s.drivelineSpeed, 450);
  // Engine behind the driveline: the clutch drags it up.
  s.engineSpeed = 300;
  s.engineTorque = 0;
  SimDspEngineClutch();
  EXPECT_FLOAT_EQ(s.clutchTorque, -400);
  EXPECT_FLOAT_EQ(s.engineSpeed, 302);
  // Neutral: the engine runs free.
  s.gear = 0;
  SimDspGearRatio();
  s.engineTorque = 40;
  SimDspEngineClutch();
  EXPECT_FLOAT_EQ(s.engineSpeed, 302 + 40 * 0.5f * 0.01f);
  EXPECT_EQ(s.driveTorque, 0);
  EXPECT_FLOAT_EQ(s.driveSpin, 0.25f);
  // No engine inertia in neutral ratio gives the wheels' own inertia, not NaN.
  s.gear = 1;
  s.gearRatio[2] = 0;
  SimDspGearRatio();
  s.invEngineInertia = 0;
  SimDspEngineClutch();
  EXPECT_TRUE(std::isfinite(s.driveSpin));
  EXPECT_TRUE(std::isfinite(s.engineSpeed));
}

TEST_F(Drive, OutputsAndDriveSplit)
{
  SimDspModelState& s = S();
  g_simModel.out = SimDspOutput{};
  g_simModel.out.gearRpm[1] = 0x1234;
  s.clutchTorque = -123.9f;
  s.axleSpeed = 10;
  s.drivelineSpeed = 90;
  SimDspDrivetrainOutputs();
  EXPECT_EQ(g_simModel.out.clutchTorque, -123);
  const auto A = static_cast<float>(static_cast<double>(3.0f * 10.0f) * 9.549304651466295);
  const int32_t B = static_cast<int32_t>(90 * 9.549304651466295);
  const int expect[6] = {static_cast<int>(-3 * A) - B,   0x1234,
                         static_cast<int>(3 * A) - B,    static_cast<int>(2 * A) - B,
                         static_cast<int>(1.5f * A) - B, static_cast<int>(A) - B};
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(g_simModel.out.gearRpm[i], static_cast<int16_t>(expect[i])) << i;
  EXPECT_EQ(g_simModel.out.gearRpm[2], 0) << "the current gear turns with the driveline";

  struct Case
  {
    uint8_t loadSplit;
    float f2, f3, t2, t3, want2, want3;
  } cases[] = {
      {0, -1000, -100, 5, 7, 5 + 50, 7 + 50}, // halves added to the brake torques
      {1, -300, -100, 5, 7, 5 + 50, 7 + 50},  // little load: halves
      {1, 10, -900, 5, 7, 0, 100},            // wheel 2 unloaded: all to wheel 3
      {1, -900, 0, 5, 7, 100, 0},
      {1, -750, -250, 5, 7, 75, 25},     // by load, the brake torques replaced
      {1, -3e38f, -1e38f, 5, 7, 75, 25}, // loads whose products overflow
  };
  for (const Case& c : cases)
  {
    s.loadSplit = c.loadSplit;
    s.driveTorque = 100;
    s.wheelForce[2][2] = c.f2;
    s.wheelForce[3][2] = c.f3;
    s.torque[2] = c.t2;
    s.torque[3] = c.t3;
    SimDspDriveSplit();
    EXPECT_FLOAT_EQ(s.torque[2], c.want2) << c.f2 << " " << c.f3;
    EXPECT_FLOAT_EQ(s.torque[3], c.want3) << c.f2 << " " << c.f3;
  }
}

TEST_F(Drive, DrivetrainFromRest)
{
  // Full throttle in automatic from rest: the gearbox picks gear 1, the clutch closes as the
  // engine speeds up, and the rear wheels get the coupled inertia.
  SimDspModelState& s = S();
  s.dt = 0.01f;
  s.invEngineInertia = 0.5f;
  s.driveInertia = 0.25f;
  s.clutchCapacity = 400;
  s.automatic = true;
  s.requestedGear = 1;
  s.throttle = 1;
  s.engineSpeed = 100;
  for (int step = 0; step < 300; step++)
  {
    s.time = step * 0.01f;
    SimDspDrivetrain();
    ASSERT_TRUE(std::isfinite(s.engineSpeed) && std::isfinite(s.driveTorque)) << step;
  }
  EXPECT_EQ(s.gear, 1);
  EXPECT_GT(s.engineSpeed, 157.0795f);
  EXPECT_GT(s.driveTorque, 0);
  EXPECT_FLOAT_EQ(s.torque[2], s.torque[3]);
  EXPECT_FLOAT_EQ(s.wheel[2].spinFactor, 2 * s.driveSpin);
}
