// kesh_crash_main.cpp -- the car racer's program with a fault to show its crash screen: SELECT
// held with TRIANGLE pressed twice (the button-sequence hook of the pad's read) writes through
// a bad pointer, from inside the game's frame.
#include "car/core/flow.h"
#include "car/core/main.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"

// Global, so that the link map names them on the screen.
void KeshCrashWrite();
void KeshCrashFault();
int* volatile g_keshCrashPointer = reinterpret_cast<int*>(16);

[[gnu::noinline]] void KeshCrashWrite()
{
  *g_keshCrashPointer = 1;
}

[[gnu::noinline]] void KeshCrashFault()
{
  KeshCrashWrite();
  asm volatile("" ::: "memory"); // keeps the call a call
}

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  g_argc = argc;
  g_argv = argv;
  ps2ParseArgs(argc, argv);
  if (GSettings.bNoSound)
    g_soundOff = 1;
  game_Init();
  g_startupDone = 1;
  ps2CheatRegister("uu", KeshCrashFault);
  game_MainLoop();
  return 0;
}
