// drives_test.cpp -- scripted 10-second drives of every car record on the generated road, through
// the simulation DSP's step entry as the 68010 starts it: full throttle from rest in automatic,
// braking, a steering step and a wall hit. The output block of every step goes into a hash per
// drive, every hundredth step's block into a row (tests/tarnvelo/golden/sim_drives.csv,
// compared exactly; UPDATE_GOLDEN=1 rewrites it), and each drive's physics is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
constexpr uint32_t IN = 0x613E00, OUT = 0x613C00;
constexpr int STEPS = 1000; // of 0.01 s
constexpr int OUT_WORDS = 54;

void Work16(uint32_t a, uint16_t v)
{
  BoardWorkRam()[a - 0x900000] = static_cast<uint8_t>(v >> 8);
  BoardWorkRam()[a - 0x900000 + 1] = static_cast<uint8_t>(v);
}
// The host feed's step word (320: 0.01 s) and steering position.
void Feed(int steer)
{
  BoardWorkRam()[0xE5C] = 5;
  Work16(0x900D6C, 0);
  Work16(0x900D6E, 320 >> 4);
  Work16(0x900D46, static_cast<uint16_t>(steer));
  Work16(0x900F92, 0);
}
int16_t Out(int offset)
{
  return static_cast<int16_t>(SimRamRead16(OUT + static_cast<uint32_t>(offset)));
}
void In(int offset, int value)
{
  SimRamWrite16(IN + static_cast<uint32_t>(offset), static_cast<uint16_t>(value));
}

enum Script
{
  THROTTLE,
  BRAKE,
  STEER,
  WALL
};
const char* const SCRIPT_NAMES[] = {"throttle", "brake", "steer", "wall"};

struct Drive
{
  std::string rows;
  uint64_t hash = 14695981039346656037ull; // FNV-1a over every step's output words
  std::vector<int> shiftSteps;             // steps at which the gear went up
  std::vector<float> shiftSpeeds;          // and the engine speed on the step before
  int speedAt5 = 0, speedAtEnd = 0;
  int firstWallStep = -1;
  bool event = false, crash = false;
  float endPosition[3] = {};
  float maxYaw = 0;
  float maxEngineSpeed = 0;
  float upShift = 0; // the car record's
};

Drive DriveCar(int car, Script script)
{
  BoardAllocate();
  SimResetState();
  g_simModel = SimDspModel{};
  const std::vector<uint16_t> road = tarn_road::Words(96);
  for (size_t i = 0; i < road.size(); i++)
    SimRamWrite16(0x614000 + 2 * static_cast<uint32_t>(i), road[i]);
  // Placed 2 feet above record 12 (the wall drive: record 21, 12.5 feet left of its middle,
  // steering left into the wall beside record 25 after a second).
  In(14, script == WALL ? 21 : 12);
  In(20, script == WALL ? 500 : 0);
  In(24, -80);
  In(26, -1);
  In(72, car);
  g_simResetPending = 1;
  Drive d;
  int lastGear = 0;
  float lastEngineSpeed = 0;
  for (int step = 0; step < STEPS; step++)
  {
    const double t = step * 0.01;
    int steer = 0, throttle = 4096, brake = 0;
    if (script == BRAKE && t >= 5.0)
      throttle = 0, brake = 4096;
    if (script == STEER && t >= 3.0)
      steer = 400;
    if (script == WALL && t >= 1.0)
      steer = 1000;
    Feed(steer);
    In(28, 0);
    In(30, brake);
    In(32, throttle);
    In(34, 1);
    In(36, 1);                     // automatic
    In(38, 1);                     // engine running
    In(40, Out(60) < 700 ? 1 : 0); // the starter until the engine turns
    In(42, 30000);
    In(72, car);
    SimRamWrite16(SIM_STEP_WORD, 1);
    std::ostringstream row;
    row << car << "," << SCRIPT_NAMES[script] << "," << step;
    for (int w = 0; w < OUT_WORDS; w++)
    {
      const uint16_t v = SimRamRead16(OUT + 2 * static_cast<uint32_t>(w));
      d.hash = (d.hash ^ (v & 0xFF)) * 1099511628211ull;
      d.hash = (d.hash ^ (v >> 8)) * 1099511628211ull;
      row << "," << static_cast<int16_t>(v);
    }
    if (step % 100 == 99)
      d.rows += row.str() + "\n";
    const SimDspModelState& s = g_simModel.s;
    if (s.gear > lastGear && lastGear > 0)
    {
      d.shiftSteps.push_back(step);
      d.shiftSpeeds.push_back(lastEngineSpeed);
    }
    lastGear = s.gear;
    lastEngineSpeed = s.engineSpeed;
    d.maxEngineSpeed = std::max(d.maxEngineSpeed, s.engineSpeed);
    if (step == 499)
      d.speedAt5 = Out(58);
    for (int w = 0; w < 4 && d.firstWallStep < 0; w++)
      if (s.surface[w] == 5)
        d.firstWallStep = step;
    d.event = d.event || Out(96) != 0;
    d.crash = d.crash || Out(86) != 0;
    d.maxYaw = std::max(d.maxYaw, std::abs(s.omega[2]));
  }
  d.speedAtEnd = Out(58);
  d.upShift = g_simModel.s.upShift;
  SimDspPosition(d.endPosition);
  return d;
}

TEST(Drives, TenSecondsOfEveryCar)
{
  std::ostringstream csv;
  csv << "car,drive,step";
  for (int w = 0; w < OUT_WORDS; w++)
    csv << ",w" << 2 * w;
  csv << "\n";
  std::ostringstream hashes;
  for (int car = 0; car < SIM_CAR_RECORDS; car++)
  {
    Drive drives[4];
    for (int k = 0; k < 4; k++)
    {
      drives[k] = DriveCar(car, static_cast<Script>(k));
      csv << drives[k].rows;
      hashes << car << "," << SCRIPT_NAMES[k] << ",hash," << std::hex << drives[k].hash << std::dec
             << "\n";
    }
    const Drive& full = drives[THROTTLE];
    EXPECT_GT(full.speedAt5, 60) << "car " << car << " drives off";
    EXPECT_GT(full.speedAtEnd, full.speedAt5) << car;
    // Up-shifts at full throttle: past the car's up-shift speed, at least a second apart.
    const float upShift = full.upShift;
    EXPECT_EQ(full.shiftSteps.empty(), full.maxEngineSpeed < upShift) << "car " << car;
    for (size_t i = 0; i < full.shiftSteps.size(); i++)
    {
      EXPECT_GE(full.shiftSpeeds[i], upShift) << "car " << car;
      if (i > 0)
      {
        EXPECT_GE(full.shiftSteps[i] - full.shiftSteps[i - 1], 100)
            << "car " << car << ": up-shifts 1 s apart";
      }
    }
    EXPECT_FALSE(full.crash) << car;
    const Drive& braked = drives[BRAKE];
    EXPECT_EQ(braked.speedAt5, full.speedAt5) << "the same first five seconds";
    EXPECT_LT(braked.speedAtEnd, braked.speedAt5 / 4) << "car " << car << " brakes";
    const Drive& steered = drives[STEER];
    EXPECT_GT(steered.maxYaw, 0.3f) << "car " << car << " turns";
    const float dx = steered.endPosition[0] - full.endPosition[0],
                dy = steered.endPosition[1] - full.endPosition[1];
    EXPECT_GT(dx * dx + dy * dy, 30.0f * 30.0f) << "car " << car << " leaves the straight line";
    const Drive& wall = drives[WALL];
    EXPECT_GE(wall.firstWallStep, 100) << "car " << car << " reaches the wall";
    EXPECT_TRUE(wall.event || wall.crash) << "car " << car << ": the wall bounces the car";
  }
  csv << hashes.str();
  const std::string path = "tests/tarnvelo/golden/sim_drives.csv";
  EXPECT_EQ(gstest::MatchGoldenText(path, csv.str()), "");
}
} // namespace
