// PlovzekHooks.cpp -- the tube racer's ROM hooks: native routines that run instead of, or
// beside, subroutines of the program. Main-RAM words and the stack are read and written through
// the page table, wherever the program's pointers point.
#include <algorithm>

#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"

PlovzekRomHook g_plovzekHooks[PLOVZEK_ROM_HOOKS];

namespace
{
// The largest word count a list copy takes: the words after the first of a 16 KB bank.
constexpr int32_t LIST_COPY_MAX = 8191;

uint32_t None(uint32_t)
{
  return 0;
}

// The pipeline's output into the display list being built, as one command-7 block: 0x7000, then
// the n words after the first of the bank the window shows, at the host interface's address.
uint32_t ListCopy(uint32_t)
{
  const uint8_t* bank = AdspCurrentBank();
  const int32_t n =
      std::clamp<int32_t>(static_cast<int16_t>(bank[0] | bank[1] << 8), 0, LIST_COPY_MAX);
  uint8_t* image = BoardGspRam();
  const uint64_t at = ((g_gspPort.address + 0x400000u) & 0xFFFFFFFFu) >> 3;
  // Words whose bytes would leave the image are dropped.
  const auto put = [&](uint64_t byte, uint8_t lo, uint8_t hi)
  {
    if (byte + 1 < BOARD_GSP_RAM_SIZE)
    {
      image[byte] = lo;
      image[byte + 1] = hi;
    }
  };
  put(at, 0x00, 0x70);
  for (int32_t k = 1; k <= n; k++)
    put(at + 2 * static_cast<uint64_t>(k), bank[2 * k], bank[2 * k + 1]);
  g_gspPort.address += static_cast<uint32_t>(n + 1) * 16;
  return 0;
}

uint32_t FrameEndService(uint32_t)
{
  if (M68kRead16(0xFFDB48) == 0)
    PlovzekFrameEnd();
  return 0;
}

uint32_t CounterStart(uint32_t)
{
  if (M68kRead16(0xFF9BC8) != 0)
    g_plovzek.counter = -1;
  else
  {
    g_plovzek.counter = 0;
    M68kWrite16(0xFF9BB4, 0);
  }
  return 0;
}

uint32_t CounterStep(uint32_t)
{
  if (g_plovzek.counter < 0)
    return 0;
  g_plovzek.counter++;
  M68kWrite16(0xFF9BB4, g_plovzek.counter >= 51 ? 1 : 0);
  return 0;
}

uint32_t PlayerStart(uint32_t)
{
  g_plovzek.playersInGame = 1;
  g_plovzek.modeFlag = 0;
  return 0;
}

uint32_t PlayerEnd(uint32_t)
{
  g_plovzek.playersInGame = 0;
  g_plovzek.modeFlag = 0;
  return 0;
}

uint32_t ModeStart(uint32_t)
{
  if (!g_plovzek.modeFlag)
  {
    SetInputChannel(4, 128);
    SetInputChannel(2, 128);
  }
  g_plovzek.modeFlag = 1;
  g_plovzek.playersInGame = 1;
  return 0;
}

uint32_t PlayerOn(uint32_t)
{
  g_plovzek.playersInGame = 1;
  return 0;
}

// Runs before the JSR pushes its return address: the long at A7 is the one the called routine
// finds just above its return address.
uint32_t LevelHandOver(uint32_t)
{
  const uint32_t q = static_cast<uint32_t>(g_plovzek.level / 3);
  M68kWrite16(0xFFDE58, q);
  const uint32_t v = q * 496 / 29;
  g_m68k.d[0] = (g_m68k.d[0] & 0xFFFF0000u) | (v & 0xFFFF);
  g_m68k.d[3] = (g_m68k.d[3] & 0xFFFF0000u) | (v & 0xFFFF);
  M68kWrite32(g_m68k.a[7], v + 12);
  return 0;
}

constexpr PlovzekRomHook HOOK_TABLE[PLOVZEK_ROM_HOOKS] = {
    {0x2F018, 0x2F060, ListCopy, 1},      {0x2FD34, 0x2FD6E, None, 1},
    {0x2D2AC, 0x2D34C, None, 1},          {0x2FBCA, 0x2FBCA, FrameEndService, 1},
    {0x2C33E, 0x2C33E, CounterStart, 1},  {0x2C382, 0x2C382, CounterStep, 2},
    {0x24F20, 0x24F20, PlayerStart, 2},   {0x24C96, 0x24C96, PlayerEnd, 2},
    {0x24BD6, 0x24BD6, ModeStart, 2},     {0x24ED8, 0x24ED8, PlayerEnd, 2},
    {0x2A5F6, 0x2A5F6, PlayerOn, 2},      {0x2A6F2, 0x2A6F2, PlayerOn, 2},
    {0x3E46C, 0x3E46C, LevelHandOver, 2}, {0x29782, 0x29782, None, 0},
    {0x296AA, 0x296AA, None, 0},          {0x24500, 0x24500, None, 0},
};
} // namespace

void PlovzekInstallRomHooks()
{
  for (int i = 0; i < PLOVZEK_ROM_HOOKS; i++)
    g_plovzekHooks[i] = HOOK_TABLE[i];
}

uint32_t PlovzekCheckRomHook(uint32_t callSite, uint32_t target)
{
  for (const PlovzekRomHook& h : g_plovzekHooks)
  {
    switch (h.type)
    {
    case 0:
      return target;
    case 1:
      if (h.address == target)
      {
        h.handler(1);
        return h.value;
      }
      break;
    case 2:
      if (h.address == callSite)
      {
        h.handler(2);
        return target;
      }
      break;
    case 4:
      if (h.address == target)
        return h.handler(target) != 0 ? g_m68k.pc | 0x10000000u : target;
      break;
    default:
      break;
    }
  }
  return target;
}

void PlovzekFrameEnd()
{
  M68kWrite16(0xFFDB48, 0xFFFF);
  GspClearHostInterrupt();
  M68kWrite16(0xFF9BAA, static_cast<uint16_t>(M68kRead16(0xFF8014) - M68kRead16(0xFFDB36)));
}
