// gameinit.cpp -- walking a start-up table, the start-up values and the floating-point mode
// mirror.
#include "boat/game/gameinit.h"

#include <cstdio>
#include <cstring>

#include "boat/game/gameinit_state.h"

// Walks a table of start-up functions forwards and undoes it backwards, using each row's started
// flag as the record of what must be shut down. The same code gives out the start-up values held
// in gameinit_State and keeps a floating-point mode in a plain word. Setting a mode writes that
// word, reads it back through the getter and then tells the watch function, if there is one.
uint32_t gameinit_FPUModeWord;

GameInitState gameinit_State;

int gameinit_StartTable(InitTableEntry* table, int rows)
{
  for (int i = 0; i < rows; ++i)
  {
    InitTableEntry& e = table[i];
    if (!e.init)
      continue;
    if (e.init() == 0)
    {
      // The failing row is not yet marked as started, so its own shutdown is not called; only the
      // rows that succeeded are undone.
      gameinit_StopTable(table, rows);
      return 0;
    }
    e.started = 1;
  }
  return 1;
}

void gameinit_StopTable(InitTableEntry* table, int rows)
{
  for (int i = rows - 1; i >= 0; --i)
  {
    if (!table[i].started)
      continue;
    if (table[i].shutdown)
      table[i].shutdown();
    // Clearing the flag makes a second stop do nothing for this row.
    table[i].started = 0;
  }
}

int32_t gameinit_GetStartArgA()
{
  return gameinit_State.startValueA;
}

int32_t gameinit_GetStartArgB()
{
  return gameinit_State.startValueB;
}

const char* gameinit_StartText()
{
  return gameinit_State.text;
}

int32_t gameinit_EngineStarted()
{
  return gameinit_State.engineStarted;
}

// ---- floating-point mode -----------------------------------------------------------------------

namespace
{
void (*s_fpuModeWatch)(int mode) = nullptr;
} // namespace

void gameinit_SetFPUModeWatch(void (*watch)(int mode))
{
  s_fpuModeWatch = watch;
}

int gameinit_GetFPUMode()
{
  switch ((gameinit_FPUModeWord & 0x300u) >> 8)
  {
  case 0:
    return 0;
  case 2:
    return 1;
  case 3:
    return 2;
  default:
    return 3;
  }
}

int gameinit_SetFPUMode(int mode)
{
  const int previous = gameinit_GetFPUMode();
  if (mode == 2)
    gameinit_FPUModeWord = 0x300;
  else if (mode == 1)
    gameinit_FPUModeWord = 0x200;
  else if (mode == 0)
    gameinit_FPUModeWord = 0;
  // Mode 7, for example, leaves the word as it was, so the read-back differs and the banner is
  // printed.
  if (gameinit_GetFPUMode() != mode)
  {
    static const char BANNER[] = "!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!\n";
    std::printf("%s", BANNER);
    std::printf("##### gameinit_SetFPUMode()\n");
    std::printf("##### FPU Mode Change DID NOT STICK !!!!!\n");
    std::printf("%s", BANNER);
  }
  if (s_fpuModeWatch)
    s_fpuModeWatch(gameinit_GetFPUMode());
  return previous;
}
