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
// main's drawing start-up after the engine's: display, microcode, meshes, graphics, fog and
// textures, the projection, and the frame clock at 30 frames a second.
void StartDrawing();
// The module reset list's engine entries.
void ResetModules();
} // namespace truck_support

// The game flow's GAME module start-up: sets the rigid bodies' rest threshold to 0.0833^2.
int game_ModuleInit();

namespace truck_support
{
// The game flow's loading phase over the file layer's linear loading, main's until the game
// flow lands. Under "-sle" the phase's reads are recorded into the host file NAME; under "-ll"
// they are replayed from the archive's liner "cddata\NAME"; otherwise, or when the liner does
// not open ("failed to open lin: NAME"), the phase reads its files as a direct-access phase.
enum class LoadingPhase
{
  Direct,
  Replay,
  Record,
};
LoadingPhase BeginLoadingPhase(const char* name);
struct LoadingPhaseEnd
{
  LoadingPhase kind;
  int32_t bytes; // replayed or recorded
  int32_t left;  // a replay's liner bytes the phase did not read: a stale recording when not 0
};
// Ends the phase. Whatever it was, later reads come from the archive (a direct-access phase
// for the rest of the run): no later phase is recorded.
LoadingPhaseEnd EndLoadingPhase();
} // namespace truck_support
