// flow_fakes.cpp -- game-flow services for the engine core's tests: the level heap's block and
// guards, the counters' reset and knobs, the attract abort check. The stand-ins of the game
// flow's own modules are the standin_*.cpp files beside it.
#include "tests/support/boat/flow_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boat/engine/obsys.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/boat/flow_knobs.h"

namespace
{
// A multiple of the 64-byte block alignment, so the heap behind the lower guard starts just as
// aligned.
constexpr uint32_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xA5;
uint8_t* s_block;
uint32_t s_size;
uint32_t s_operator[NVRAM_ADJUSTMENTS];
int s_credits;
int s_needed = 1;
bool s_abortRaised;
} // namespace

namespace boat_fakes::knobs
{
std::vector<std::pair<uint32_t, uint32_t>>* allocLog;
bool refuseOverrun;
uint32_t frames;
uint32_t waits;
bool clearFrames = true;
} // namespace boat_fakes::knobs

namespace boat_fakes
{
void Init(uint32_t levelHeapSize)
{
  console::ee::InitMemory();
  console::ee::InitHeap();
  if (s_block)
    console::ee::HeapFree(s_block);
  s_block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, levelHeapSize + 2 * GUARD));
  if (!s_block)
  {
    std::printf("boat_fakes: no %u bytes for the level heap\n", levelHeapSize);
    std::abort();
  }
  std::memset(s_block, GUARD_BYTE, GUARD);
  // The upper guard starts at the requested size, unrounded: with 100 bytes the heap's top rounds
  // down to 96, and bytes 96 to 99 belong to neither heap nor guard.
  std::memset(s_block + GUARD + levelHeapSize, GUARD_BYTE, GUARD);
  s_size = levelHeapSize;
  levelheap_Init(s_block + GUARD, levelHeapSize);
  ResetCounters();
}

// The allocation log, the frame clear, the stored word and the high scores keep their values here,
// so a test that changes them has to restore them itself.
void ResetCounters()
{
  knobs::frames = 0;
  gameloop_FrameCounter = 0;
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  game_TrackNumber = 0;
  knobs::waits = 0;
  s_credits = 0;
  // No credits against one needed keeps the attract check quiet until SetCredits.
  s_needed = 1;
  s_abortRaised = false;
  knobs::refuseOverrun = false;
  std::memset(s_operator, 0, sizeof(s_operator));
  std::memset(game_Adjustments, 0, sizeof(game_Adjustments));
}

bool GuardsIntact()
{
  // Starts zeroed and is filled on the first call; its first byte tells whether that has happened.
  // Init must have run before, as s_block is read unchecked.
  static uint8_t guard[GUARD];
  if (guard[0] != GUARD_BYTE)
    std::memset(guard, GUARD_BYTE, GUARD);
  return std::memcmp(s_block, guard, GUARD) == 0 &&
         std::memcmp(s_block + GUARD + s_size, guard, GUARD) == 0;
}

uint8_t* LevelBase()
{
  return console::ee::HostPtr<uint8_t>((console::ee::AddrOf(s_block + GUARD) + 31) & ~31u);
}
uint8_t* LevelTop()
{
  return console::ee::HostPtr<uint8_t>(console::ee::AddrOf(s_block + GUARD + s_size) & ~31u);
}
void SetFrameCount(uint32_t count)
{
  knobs::frames = count;
}
uint32_t* OperatorAdjustments()
{
  return s_operator;
}
uint32_t* StoredWord()
{
  static uint32_t word;
  return &word;
}
uint32_t WaitDrawingCalls()
{
  return knobs::waits;
}
void SetCredits(int credits, int needed)
{
  s_credits = credits;
  s_needed = needed;
  // Rearms the check, so the same credits set again can raise a second abort.
  s_abortRaised = false;
}
void LogAllocations(std::vector<std::pair<uint32_t, uint32_t>>* log)
{
  // Only the pointer is kept: the vector must outlive the logging, which null ends.
  knobs::allocLog = log;
}
void RefuseOverruns(bool on)
{
  knobs::refuseOverrun = on;
}
void SetFrameClear(bool on)
{
  knobs::clearFrames = on;
}
uint32_t* OperatorHiscores()
{
  // The operator record's high-score words (an initials word and a time word per entry).
  static uint32_t hiscores[13 * 10 * 2];
  return hiscores;
}
} // namespace boat_fakes

void attract_CheckAbortLoad()
{
  // With 1 credit of 1 needed, the first call requests the abort and later ones do nothing until
  // SetCredits or ResetCounters clears the flag.
  if (s_credits >= s_needed && !s_abortRaised)
  {
    s_abortRaised = true;
    obsys_RequestAbort();
  }
}
