// DspPort.cpp -- the polygon driving board's DSP port: bank 0 and the simulation DSP's RAM.
#include "voruzid/Tarnvelo_Unit/include/DspPort.h"

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"

// Gives the 68010 an auto-incrementing window onto bank 0 and the simulation DSP's RAM. The
// program writes a bank and a 16-bit address, then moves words through the data register at offset
// 4. Each data access uses the current even address and steps the pair on, so a block needs one
// setup. The remaining registers just hold what was written, r12 and bank their low byte alone.
DspPortState g_dspPort;

void BoardResetDspPort()
{
  g_dspPort = {};
}

// ---- the DSP port (0x850000-0x85C7FF, repeating every 256 bytes) --------------------------------
namespace
{
constexpr uint32_t SIM_STEP_ADDRESS = 0x613E08;

// Banks 0x60-0x6F reach the simulation DSP's RAM (0x64-0x6F lie past it: reads 0, writes
// vanish).
bool IsSimBank(uint32_t bank)
{
  return bank >= 0x60 && bank <= 0x6F;
}

// Bank 0's memory for the data register, null otherwise.
uint8_t* DspPortTarget(uint32_t target)
{
  const uint32_t bank = target >> 16;
  if (bank == 0)
    return BoardDspBank0() + target;
  if (bank != 0xFF && !IsSimBank(bank))
    BoardUnmappedAccess();
  return nullptr;
}

// Bit 0 survives the step, and passing the end of a bank carries into the next: 0xFFFE becomes 0
// and 0xFFFF becomes 1, both with bank + 1.
void DspPortAdvance()
{
  if (g_dspPort.address <= 0xFFFD)
  {
    g_dspPort.address = static_cast<uint16_t>(g_dspPort.address + 2);
    return;
  }
  g_dspPort.address = g_dspPort.address == 0xFFFF ? 1 : 0;
  g_dspPort.bank = static_cast<uint8_t>(g_dspPort.bank + 1);
}

uint32_t DspPortAddress()
{
  return (g_dspPort.address & 0xFFFEu) | static_cast<uint32_t>(g_dspPort.bank) << 16;
}
} // namespace

uint16_t DspPortRead16(uint32_t a)
{
  switch (a & 0xFF)
  {
  case 0:
    return g_dspPort.address | 1;
  case 4:
  {
    const uint32_t target = DspPortAddress();
    uint16_t v = 0;
    // The step word reads as 0 whatever the RAM holds, so a program polling it sees the step as
    // finished.
    if (IsSimBank(target >> 16))
      v = target == SIM_STEP_ADDRESS ? 0 : SimRamRead16(target);
    else if (const uint8_t* p = DspPortTarget(target))
      v = static_cast<uint16_t>(p[0] << 8 | p[1]);
    DspPortAdvance();
    return v;
  }
  case 8:
    return g_dspPort.r8;
  case 0xC:
    return g_dspPort.r12;
  case 0xE:
    return g_dspPort.r14;
  case 0x10:
    return g_dspPort.r16;
  case 0x16:
    return g_dspPort.bank;
  case 0x18:
    return g_dspPort.r24;
  default:
    return 0;
  }
}

void DspPortWrite16(uint32_t a, uint16_t v)
{
  switch (a & 0xFF)
  {
  case 0:
    g_dspPort.address = v;
    break;
  case 4:
  {
    // The target is latched before the advance, because the write may run a whole simulation step
    // before it returns.
    const uint32_t target = DspPortAddress();
    DspPortAdvance();
    if (IsSimBank(target >> 16))
      SimRamWrite16(target, v);
    else if (uint8_t* p = DspPortTarget(target))
    {
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
    }
    break;
  }
  case 8:
    g_dspPort.r8 = v;
    break;
  case 0xC:
    g_dspPort.r12 = static_cast<uint8_t>(v);
    break;
  case 0xE:
    g_dspPort.r14 = v;
    break;
  case 0x10:
    g_dspPort.r16 = v;
    break;
  case 0x16:
    g_dspPort.bank = static_cast<uint8_t>(v);
    break;
  case 0x18:
    g_dspPort.r24 = v;
    break;
  default:
    break;
  }
}
