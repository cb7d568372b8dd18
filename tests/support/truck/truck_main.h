// truck_main.h -- main's part of the engine start-up until the game flow lands: its two blocks
// of main memory (the level heap's and the sample memory's), the mesh memory and the module
// reset list.
#pragma once

#include <cstdint>

namespace truck_support
{
struct MainBlocks
{
  void* levelHeap;
  uint32_t levelHeapBytes;
  void* samples;
  uint32_t sampleBytes;
};
// Allocates the blocks once (11,010,048 and 8,912,896 bytes unless told otherwise).
MainBlocks AllocateMainBlocks(uint32_t levelHeapBytes = 11010048, uint32_t sampleBytes = 8912896);
// Sets up the mesh memory (a block kept for the run) with both ends at its edges.
void InitMeshMemory(uint32_t bytes = 4u << 20);
// main's start-up: the blocks, the mesh memory and sys_Init; 1 on success.
int StartEngine(uint32_t levelHeapBytes = 11010048);
// The module reset list's engine entries.
void ResetModules();
} // namespace truck_support

// The game flow's GAME module start-up: sets the rigid bodies' rest threshold to 0.0833^2.
int game_ModuleInit();
