// model_fuzz.cpp -- the vehicle model on random DSP RAM: a random road table (count, records and
// links from the input, optionally over the generated road) and random input blocks through the
// initialisation and steps, and wall bounces from random records. No host crash, every record
// reached inside the native table, every state value behind the outputs finite, and after each
// step the speed within its cap, the gear in range and the flag and constant words as they must be.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/base/fuzz_mark.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
struct Reader
{
  const uint8_t* p;
  const uint8_t* end;
  uint32_t Take(int bytes)
  {
    uint32_t v = 0;
    for (int i = 0; i < bytes && p < end; i++)
      v = v << 8 | *p++;
    return v;
  }
  size_t Left() const { return static_cast<size_t>(end - p); }
};

// The checks run over every state value after every step: their loops are the target's, not
// the model's, and their coverage hooks cost a fifth of an input.

// The caller's line (the builtin also serves compilers whose library lacks source_location).
FUZZ_NO_HOOKS void Check(bool ok, unsigned line = __builtin_LINE())
{
  if (!ok)
  {
    std::fprintf(stderr, "model_fuzz: check at line %u failed\n", line);
    std::abort();
  }
}
FUZZ_NO_HOOKS void Finite(const float* v, int n, unsigned line = __builtin_LINE())
{
  for (int i = 0; i < n; i++)
    Check(std::isfinite(v[i]), line);
}

FUZZ_NO_HOOKS void CheckState()
{
  const SimDspModelState& s = g_simModel.s;
  Check(g_simModel.roadCount >= 0 && g_simModel.roadCount < SIM_ROAD_RECORDS);
  for (int i = 0; i < 4; i++)
  {
    Check(s.road[i] >= 1 && s.road[i] < SIM_ROAD_RECORDS);
    Check(s.road[i] <= std::max(g_simModel.roadCount, 1));
    Finite(s.wheelWorld[i], 3);
    Finite(s.contact[i].f, 9);
    Finite(&s.compression[i], 1);
    Finite(&s.torque[i], 1);
  }
  Finite(s.coarse, 3);
  Finite(s.fine, 3);
  Finite(s.v, 3);
  Finite(s.worldVelocity, 3);
  Finite(s.body.f, 9);
  Finite(&s.dt, 1);
  Finite(&s.steerAngle, 1);
  Finite(&s.time, 1);
  // The running model: body rates and sums, the wheels, the drivetrain.
  Finite(s.omega, 3);
  for (int i = 0; i < 4; i++)
  {
    Finite(s.wheelForce[i], 3);
    Finite(&s.wheel[i].deflection, 1);
    Finite(&s.wheel[i].spin, 1);
    Finite(&s.wheel[i].frictionTorque, 1);
    Finite(&s.wheel[i].grip, 1);
    Finite(&s.wheel[i].spinFactor, 1);
  }
  Finite(s.drag, 3);
  Finite(s.netForce, 3);
  Finite(s.netTorque, 3);
  Finite(s.linAcc, 3);
  Finite(s.angAcc, 3);
  Finite(&s.forceMeasure, 1);
  Finite(&s.slowForceMeasure, 1);
  Finite(&s.engineSpeed, 1);
  Finite(&s.engineTorque, 1);
  Finite(&s.clutchTorque, 1);
  Finite(&s.driveTorque, 1);
  Finite(s.sound, 3);
}

// After a whole step: the speed within its cap, the gear in range, the flag and constant words.
FUZZ_NO_HOOKS void CheckStepOutputs()
{
  const SimDspModelState& s = g_simModel.s;
  const SimDspOutput& out = g_simModel.out;
  Check(std::sqrt(static_cast<double>(s.v[0]) * s.v[0] + static_cast<double>(s.v[1]) * s.v[1] +
                  static_cast<double>(s.v[2]) * s.v[2]) <= 1000.001);
  Check(s.gear >= -1 && s.gear <= 4);
  Check(out.crash == 0 || out.crash == 1);
  Check(out.settled == 0 || out.settled == 1);
  Check(out.sound4 == 32);
  Check(out.zero10 == 0 && out.zero12 == 0);
}

// Writes up to n bytes of the input to DSP RAM.
void Fill(Reader& in, uint32_t offset, size_t n)
{
  uint8_t* ram = BoardSimRam() + offset;
  const size_t k = std::min(n, in.Left());
  if (k == 0)
    return;
  std::memcpy(ram, in.p, k);
  in.p += k;
}

// The generated road of `records` records as DSP RAM holds it (big-endian words from 0x614000,
// past the step word), made once per count: generating and storing it word by word cost more
// than a short input's steps.
void WriteRoad(int records)
{
  constexpr uint32_t kRoad = 0x614000 - 0x600000;
  static std::vector<uint8_t> images[203];
  std::vector<uint8_t>& image = images[records];
  if (image.empty())
  {
    const std::vector<uint16_t> words = tarn_road::Words(records);
    for (uint16_t w : words)
      image.insert(image.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    image.resize(std::min<size_t>(image.size(), BOARD_SIM_RAM_SIZE - kRoad) & ~size_t{1});
  }
  std::memcpy(BoardSimRam() + kRoad, image.data(), image.size());
}

void WriteSeeds()
{
  // The generated road, an input block asking for car 3 on record 5, steps.
  std::vector<uint8_t> seed = {0, 6, 1};
  std::vector<uint8_t> block(76, 0);
  block[14] = 0, block[15] = 5, block[72] = 0, block[73] = 3, block[32] = 0x10;
  seed.insert(seed.end(), block.begin(), block.end());
  for (int i = 0; i < 6; i++)
    seed.insert(seed.end(), {0x01, 0x40, 0x00, 0x10, 0x00, 0x02});
  fuzz_seeds::Write("generated", seed);
  // A foreign table: count 0xFFFF, links everywhere.
  std::vector<uint8_t> foreign = {1, 3, 0};
  foreign.resize(foreign.size() + 76, 0x80);
  for (int r = 0; r < 8; r++)
    for (int b = 0; b < 64; b++)
      foreign.push_back(static_cast<uint8_t>(r * 37 + b * 11));
  foreign[3 + 76] = 0xFF, foreign[3 + 77] = 0xFF;
  fuzz_seeds::Write("foreign", foreign);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  BoardAllocate();
  SimResetState();
  g_simModel = SimDspModel{};
  Reader in{data, data + size};
  const uint32_t mode = in.Take(1);
  const int steps = static_cast<int>(in.Take(1) % 64);
  if (mode & 1)
    WriteRoad(3 + static_cast<int>(in.Take(1)) % 200);
  else
    in.Take(1);
  Fill(in, SIM_BLOCK_A, SIM_BLOCK_A_BYTES);
  if (mode & 2)
    Fill(in, SIM_BLOCK_C, std::min<size_t>(in.Left() / 2, 16 * 64)); // over the header and records
  g_simResetPending = 1;
  SimStep();
  CheckState();
  for (int i = 0; i < steps; i++)
  {
    const uint16_t step = static_cast<uint16_t>(in.Take(2));
    const uint16_t steer = static_cast<uint16_t>(in.Take(2));
    const uint16_t field = static_cast<uint16_t>(in.Take(2));
    BoardWorkRam()[0xE5C] = 5;
    BoardWorkRam()[0xD6C] = 0;
    BoardWorkRam()[0xD6D] = 0;
    BoardWorkRam()[0xD6E] = static_cast<uint8_t>(step >> 8);
    BoardWorkRam()[0xD6F] = static_cast<uint8_t>(step);
    BoardWorkRam()[0xD46] = static_cast<uint8_t>(steer >> 8);
    BoardWorkRam()[0xD47] = static_cast<uint8_t>(steer);
    // One input field of the block changes a step (a word index and a value).
    SimRamWrite16(0x613E00 + 2 * ((field >> 10) % 38), static_cast<uint16_t>(in.Take(2)));
    SimRamWrite16(SIM_STEP_WORD, 1);
    CheckState();
    CheckStepOutputs();
    if (mode & 4)
    {
      g_simModel.s.worldVelocity[0] = static_cast<int16_t>(field) * 0.1f;
      SimDspWallCollision(static_cast<int>(in.Take(2)) % SIM_ROAD_RECORDS);
      CheckState();
    }
  }
  return 0;
}
