// cab_bramwalk.cpp -- the battery RAM's walk: bit patterns, fills and addresses through every
// byte lane, over the bus.
#include "cabinet/kernel/cab_boot.h"

namespace
{
// Tests the battery RAM, one byte in each 4-byte lane, and stops at the first mismatch with the
// result block filled. CabBramWalk runs phases 0, 1, 2, 4, 5 and 6, and their order matters: phase
// 2 leaves each lane holding the low byte of its index, phase 4 puts back what it changes, and
// phase 5 checks that the pattern is still there.
constexpr uint32_t LANES = 0x8000;
// A walk takes longer than the watchdog gives: it is restarted every so many lanes.
constexpr uint32_t WATCHDOG_LANES = 1024;

const char* const PHASE_TEXTS[8] = {"Walking one bit through address 0",
                                    "Fill all of memory with 1's",
                                    "Write 1's compliment of address to each location",
                                    "Write each location's address",
                                    "Verify refresh",
                                    "Walk a 1 throughout memory",
                                    "Verify location's address is in each location",
                                    "Fill all of memory with 0's"};

uint32_t Lane(uint32_t i)
{
  return CAB_BRAM_BASE + 4 * i;
}

uint8_t Read(uint32_t i)
{
  return cab_io_r8(Lane(i));
}

void Write(uint32_t i, uint8_t v)
{
  // The unlock register is written before each byte, so lane writes have to come through here.
  cab_io_w32(CAB_BRAM_UNLOCK, 0);
  cab_io_w8(Lane(i), v);
}

void Feed(uint32_t i)
{
  if (i % WATCHDOG_LANES == 0)
    cab_io_w32(CAB_WATCHDOG, 0);
}

// Records a mismatch; false when the lane read back what was written.
bool Fails(uint32_t i, uint8_t expected, uint32_t phase, uint32_t result[6])
{
  const uint8_t got = Read(i);
  if (got == expected)
    return false;
  result[0] = 0;
  result[1] = expected;
  result[2] = 0;
  result[3] = got;
  result[4] = Lane(i);
  result[5] = phase;
  return true;
}

bool Fill(uint8_t v, uint32_t phase, uint32_t result[6])
{
  for (uint32_t i = 0; i < LANES; i++)
  {
    Feed(i);
    Write(i, v);
  }
  // Reading starts only once all lanes are written, so a write that disturbs another lane shows up
  // too.
  for (uint32_t i = 0; i < LANES; i++)
  {
    Feed(i);
    if (Fails(i, v, phase, result))
      return false;
  }
  return true;
}
} // namespace

const char* CabBramPhaseText(uint32_t phase)
{
  return PHASE_TEXTS[phase & 7];
}

int CabBramWalk(uint32_t result[6])
{
  // 0.
  for (uint32_t bit = 1; bit <= 0x80; bit <<= 1)
  {
    Write(0, uint8_t(bit));
    if (Fails(0, uint8_t(bit), 0, result))
      return 1;
  }
  // 1.
  if (!Fill(0xFF, 1, result))
    return 1;
  // 2.
  for (uint32_t i = 0; i < LANES; i++)
  {
    Feed(i);
    // The value repeats every 256 lanes: lane 0x123 holds 0x23.
    Write(i, uint8_t(i));
  }
  for (uint32_t i = LANES; i-- > 0;)
  {
    Feed(i);
    if (Fails(i, uint8_t(i), 2, result))
      return 1;
  }
  // 4.
  for (uint32_t i = 0; i < LANES; i++)
  {
    Feed(i);
    // The last lane is paired with lane 0.
    const uint32_t next = (i + 1) % LANES;
    for (uint32_t b = 0; b < 8; b++)
    {
      const uint8_t mask = uint8_t(1u << b);
      const uint8_t first = Read(i), second = Read(next);
      Write(i, first ^ mask);
      // Lane i has one bit flipped and its neighbour the other seven: with b = 0, lanes 5 and 6 go
      // to 0x04 and 0xF8. Only lane i is compared.
      Write(next, second ^ uint8_t(~mask));
      if (Fails(i, first ^ mask, 4, result))
        return 1;
      Write(i, first);
      Write(next, second);
    }
  }
  // 5.
  for (uint32_t i = 0; i < LANES; i++)
  {
    Feed(i);
    if (Fails(i, uint8_t(i), 5, result))
      return 1;
  }
  // 6.
  return Fill(0, 6, result) ? 0 : 1;
}
