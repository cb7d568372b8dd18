// zelvo_main.cpp -- the boat racer's program entry: its console start-up, the screen, the level
// heap and mesh memory blocks, the engine start-up and the main loop.
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mem.h"
#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"
#include "boat/game/zelvo_start.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"

namespace
{
constexpr uint32_t LEVEL_HEAP_BYTES = 10485760;
constexpr uint32_t MESH_MEMORY_BYTES = 9699328;
constexpr int SCREEN_MODE = 2;
constexpr int TICKS_PER_FRAME = 2;
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  zelvo_ConsoleStartup(argc, argv);
  gfx_InitScreenState();
  gfx_OpenScreen(SCREEN_MODE);
  gfx_FullScreenClip();
  void* levelBlock = mem_Alloc(LEVEL_HEAP_BYTES);
  void* meshBlock = mem_Alloc(MESH_MEMORY_BYTES);
  if (gameinit_Init(levelBlock, LEVEL_HEAP_BYTES, meshBlock, MESH_MEMORY_BYTES, 0, nullptr, 1,
                    TICKS_PER_FRAME))
  {
    gameloop_Run();
    gameinit_Shutdown();
  }
  else
  {
    std::printf("zelvo: the engine did not start\n");
    ps2Stop("the engine did not start");
  }
  return 0;
}
