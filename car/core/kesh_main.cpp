// kesh_main.cpp -- the car racer's program entry (KESH.ELF).
#include "car/core/flow.h"
#include "car/core/main.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"

// Brings up the kernel, parses the arguments before the sound setting is read, then enters a loop
// that never returns.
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
  game_MainLoop();
  return 0;
}
