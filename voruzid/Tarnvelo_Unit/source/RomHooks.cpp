// RomHooks.cpp -- the JSR watch of the polygon driving board: native handlers for routines that
// wait for hardware not emulated cycle by cycle, the race-running and steering facts, and the
// steering wheel in the menus.
#include "voruzid/Tarnvelo_Unit/include/RomHooks.h"

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/mc68000/m68k.h"

RomHook g_romHooks[ROM_HOOKS];

namespace
{
void PutWork16(uint32_t address, uint16_t v)
{
  uint8_t* p = BoardWorkRam() + (address - 0x900000);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

int Nothing(int)
{
  return 0;
}
int SetFlag0x900E5A(int)
{
  PutWork16(0x900E5A, 1);
  return 0;
}
int SetFlag0x900D68(int)
{
  PutWork16(0x900D68, 1);
  return 0;
}
int FlipFrame(int)
{
  GspFlipFrame();
  GspHostAcknowledge();
  return 0;
}
int Acknowledge(int)
{
  GspHostAcknowledge();
  return 0;
}
int SimReset(int)
{
  g_simResetPending = 1;
  return 0;
}
int RaceStarts(int)
{
  g_input.steeringEnabled = 1;
  g_input.gameRunning = 1;
  return 0;
}
int RaceEnds(int)
{
  g_input.gameRunning = 0;
  return 0;
}

// The menu wheel in thirds, 0..28, centred at 14.
int32_t WheelStep()
{
  int32_t wheel = g_input.menuWheel;
  wheel = wheel < 0 ? 0 : wheel > 86 ? 86 : wheel;
  return wheel / 3;
}
// The menus' wheel value, never 0: (w - 14) x 1188, or 1188 at the centre.
int32_t WheelValue()
{
  const int32_t v = (WheelStep() - 14) * 1188;
  return v == 0 ? 1188 : v;
}
int WheelToMenuWord(int)
{
  const int32_t w = WheelStep();
  PutWork16(0x900D46, static_cast<uint16_t>(((w << 10) / 14) - 0x400));
  g_m68k.d[4] = static_cast<uint32_t>(w);
  return 0;
}
int WheelToRegisters(int)
{
  const uint32_t v = static_cast<uint32_t>(WheelValue());
  g_m68k.d[2] = v;
  g_m68k.d[6] = v;
  return 0;
}
int WheelToFrame(int)
{
  // Through the page table: A6 - 4 is whatever the program's frame pointer says.
  M68kWrite32(g_m68k.a[6] - 4, static_cast<uint32_t>(WheelValue()));
  return 0;
}
int DestroyGraphicsProgram(int)
{
  GspDestroyHle();
  return 0;
}

constexpr RomHook HOOK_TABLE[15] = {
    {0x023CC8, 0x023D0E, SetFlag0x900E5A, 1},
    {0x026F24, 0x027C08, FlipFrame, 2},
    {0x023D10, 0x023D56, SetFlag0x900D68, 1},
    {0x026DD2, 0x026DD2, Acknowledge, 2},
    {0x021582, 0x021628, Nothing, 1},
    {0x023BCC, 0x023BCC, SimReset, 2},
    {0x027D10, 0x027D50, Nothing, 1},
    {0x030722, 0x030722, RaceStarts, 2},
    {0x033266, 0x033266, RaceEnds, 2},
    {0x033090, 0x033090, WheelToMenuWord, 2},
    {0x0321E8, 0x0321E8, WheelToRegisters, 2},
    {0x031B78, 0x031B78, WheelToFrame, 2},
    {0x04AA4C, 0x04AA4C, DestroyGraphicsProgram, 1},
    {0x029504, 0x0295D0, Nothing, 1},
    {0x0242EA, 0x024336, Nothing, 1},
};
} // namespace

uint32_t BoardCheckRomHook(uint32_t callSite, uint32_t target)
{
  for (const RomHook& h : g_romHooks)
  {
    if (h.type == 0)
      break;
    if (h.type == 1 && h.address == target)
    {
      h.handler(1);
      return h.value;
    }
    if (h.type == 2 && h.address == callSite)
    {
      h.handler(2);
      return target;
    }
  }
  return target;
}

void BoardResetHooks()
{
  BoardResetSoundChannels();
  for (RomHook& h : g_romHooks)
    h.type = 0;
  for (int i = 0; i < 15; i++)
    g_romHooks[i] = HOOK_TABLE[i];
}

void GspHostAcknowledge()
{
  PutWork16(0x900F04, 1);
  GspClearHostInterrupt();
}
