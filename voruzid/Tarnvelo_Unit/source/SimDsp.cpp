// SimDsp.cpp -- the simulation DSP's RAM, its exchange areas, step and reset, and the model's
// exchange with the 68010's work RAM.
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"

#include <algorithm>

#include "console/base/fuzz_mark.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/Tarnvelo_Unit/include/DspPort.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

// Carries data between the simulation DSP's big-endian RAM, the host-order blocks in g_sim and the
// 68010's work RAM. Writing 1 to the step word runs SimStep inside that write: a pending reset
// first, then blocks A and B in, the model, and both blocks out. The model calls
// SimExchangeWithCpu in mid-step, and that works on the RAM itself, not on the copies.
SimState g_sim;

namespace
{
constexpr uint32_t SIM_BASE = 0x600000;

// Byte offset of a 68010 address's word, or -1 outside the RAM.
int64_t Offset(uint32_t address)
{
  // The + 2 makes the whole word fit, so an address on the last byte is refused.
  const uint32_t a = address & 0xFFFFFF;
  if (a < SIM_BASE || a - SIM_BASE + 2 > BOARD_SIM_RAM_SIZE)
    return -1;
  return a - SIM_BASE;
}

uint16_t Ram16(uint32_t offset)
{
  return Be16(BoardSimRam() + offset);
}
void PutRam16(uint32_t offset, uint16_t v)
{
  PutBe16(BoardSimRam() + offset, v);
}
} // namespace

uint16_t SimRamRead16(uint32_t address)
{
  const int64_t o = Offset(address);
  return o < 0 ? 0 : Ram16(static_cast<uint32_t>(o));
}

void SimRamWrite16(uint32_t address, uint16_t value)
{
  const int64_t o = Offset(address);
  if (o < 0)
    return;
  PutRam16(static_cast<uint32_t>(o), value);
  if ((address & 0xFFFFFF) == SIM_STEP_WORD && value == 1)
    SimStep();
}

// Turns big-endian words into little-endian ones and back. An odd last byte is copied unswapped.
FUZZ_NO_HOOKS void SimSwapCopy(uint8_t* destination, const uint8_t* source, size_t count)
{
  size_t i = 0;
  for (; i + 1 < count; i += 2)
  {
    const uint8_t a = source[i], b = source[i + 1];
    destination[i] = b;
    destination[i + 1] = a;
  }
  if (i < count)
    destination[i] = source[i];
}

void SimIn()
{
  SimSwapCopy(g_sim.a, BoardSimRam() + SIM_BLOCK_A, SIM_BLOCK_A_BYTES);
  SimSwapCopy(g_sim.b, BoardSimRam() + SIM_BLOCK_B, SIM_BLOCK_B_BYTES);
}

// Copies straight into the RAM, not through SimRamWrite16, so writing a block back can't start
// another step.
void SimOut()
{
  SimSwapCopy(BoardSimRam() + SIM_BLOCK_B, g_sim.b, SIM_BLOCK_B_BYTES);
  SimSwapCopy(BoardSimRam() + SIM_BLOCK_A, g_sim.a, SIM_BLOCK_A_BYTES);
}

// The count word comes from the RAM: the copy stops where block C ends.
int SimFetchObjects()
{
  // A count word of 3 gives (3 + 1) * 64 = 256 bytes.
  const uint32_t n = SimRamRead16(SIM_BASE + SIM_BLOCK_C);
  g_sim.cBytes = std::min((n + 1) * 64, SIM_BLOCK_C_BYTES);
  SimSwapCopy(g_sim.c, BoardSimRam() + SIM_BLOCK_C, g_sim.cBytes);
  return 0;
}

// Block C must be fetched first, since the model builds its road table from g_sim.c.
void SimReset()
{
  SimFetchObjects();
  SimIn();
  SimModelReset();
  SimOut();
  g_simResetPending = 0;
}

void SimStep()
{
  if (g_simResetPending)
    SimReset();
  SimIn();
  SimModelStep();
  SimOut();
}

void SimExchangeWithCpu()
{
  BoardPutWork16(0x900E6C, g_dspPort.r16);
  // Counts 8 down to 1, so the tick difference is measured on every eighth call and reused in
  // between.
  const int8_t c = static_cast<int8_t>(*BoardWork(0x900E5C) - 1);
  if (c > 0)
    *BoardWork(0x900E5C) = static_cast<uint8_t>(c);
  else
  {
    const uint32_t s = BoardWork32(0x900014);
    const uint32_t d = s - BoardWork32(0x900D70);
    // The two long writes overlap by a word: the later one at 0x900D6C replaces the low half of
    // this one.
    BoardPutWork32(0x900D6A, d);
    BoardPutWork32(0x900D70, s);
    BoardPutWork32(0x900D6C, d);
    *BoardWork(0x900E5C) = 8;
  }
  PutRam16(SIM_BLOCK_A + 0, static_cast<uint16_t>((BoardWork32(0x900D6C) << 4) & 0xFFF0));
  const uint16_t v = static_cast<uint16_t>(BoardWork16(0x900D46) << 1);
  BoardPutWork16(0x900D28, v);
  PutRam16(SIM_BLOCK_A + 2, v);
  PutRam16(SIM_BLOCK_A + 4, BoardWork16(0x900F92));
  const int16_t g = static_cast<int16_t>(BoardWork16(0x900D64));
  PutRam16(SIM_BLOCK_A + 6, static_cast<uint16_t>(g));
  const int16_t p = static_cast<int16_t>(BoardWork16(0x900D66));
  // Results are handed over when the flag is nonzero now and was nonzero on the previous call,
  // which 0x900D66 remembers.
  if (g != 0 && p != 0)
  {
    BoardPutWork16(0x900D48, Ram16(SIM_BLOCK_B + 0));
    BoardPutWork16(0x900D4C, Ram16(SIM_BLOCK_B + 2));
    BoardPutWork16(0x900D4A, Ram16(SIM_BLOCK_B + 4));
    BoardPutWork16(0x900E5A, 1);
  }
  BoardPutWork16(0x900D68, g == 0 && p == 0 ? 1 : 0);
  BoardPutWork16(0x900D66, static_cast<uint16_t>(g));
  BoardPutWork32(0x900D74, BoardWork32(0x90246E));
  BoardPutWork16(0x900D4E, 0);
}

void SimResetState()
{
  g_sim = SimState{};
}

void SimModelReset()
{
  g_sim.resets++;
  SimDspInitModel();
}

void SimModelStep()
{
  g_sim.steps++;
  SimDspStepModel();
}
