// flow_standin.cpp -- the game flow's services until it lands: the diagnostic print into a log
// the tests read, the sample memory and sound start-up entries (recorded), the stream shut-down
// and the mesh memory (a two-ended arena of main memory).
#include <cstdarg>
#include <cstdio>

#include "console/base/log.h"
#include "console/ee/heap.h"
#include "port/ps2LoadEffect.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "truck/engine/flow.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/racer_calls.h"

namespace
{
std::string s_log;
std::vector<std::string> s_calls;
std::string s_failing;
bool s_soundEnabled = true;

// Low end, high end and start of the mesh arena. The free space lies between low, which moves up,
// and high, which moves down; low must not pass high.
uint8_t* s_meshLow = nullptr;
uint8_t* s_meshHigh = nullptr;
uint8_t* s_meshBlock = nullptr;
} // namespace

namespace truck_support
{
std::string TakeDebugLog()
{
  std::string out;
  // Swapping with an empty string empties the log too, so each take returns only what was printed
  // since the last one.
  out.swap(s_log);
  return out;
}

std::vector<std::string> TakeCalls()
{
  std::vector<std::string> out;
  out.swap(s_calls);
  return out;
}

void Record(const std::string& call)
{
  s_calls.push_back(call);
}

void FailEntry(const std::string& name)
{
  // One name at a time: a new name replaces the old, and it keeps failing on every call until
  // replaced.
  s_failing = name;
}

void SetSoundEnabled(bool on)
{
  s_soundEnabled = on;
}

bool EntryOk(const char* name)
{
  // Recorded before the answer is worked out, so an entry told to fail still shows in the calls.
  Record(std::string("init ") + name);
  return s_failing != name;
}

void InitMeshMemory(uint32_t bytes)
{
  // The block is allocated once and reused, so a later call must ask for no more bytes than the
  // first did.
  if (!s_meshBlock)
    s_meshBlock = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, bytes));
  if (!s_meshBlock)
    console::Fatal("truck support: no %u bytes of mesh memory", bytes);
  // Putting both ends back gives up everything allocated before; pointers from earlier
  // meshmem_Alloc calls will be handed out again.
  s_meshLow = s_meshBlock;
  s_meshHigh = s_meshBlock + bytes;
}

void ResetModules()
{
  worldcoll_ModuleReset();
  obsys_ModuleReset();
  particle_ModuleReset();
}
} // namespace truck_support

void debug_Print(const char* format, ...)
{
  char line[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off, and the log gets only the part that fitted.
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  s_log += line;
}

int sound_InitSampleMemory(void* base, uint32_t size)
{
  char call[64];
  std::snprintf(call, sizeof(call), "sound_InitSampleMemory %u", size);
  truck_support::Record(call);
  return base != nullptr && size != 0;
}

int sound_InitBanks()
{
  return truck_support::EntryOk("samplebanks");
}

uint32_t sound_SpawnPriority = 0;

namespace
{
// A constant copy of the starting values: callers can write through the pointer
// sound_GetSpawnDefaults returns, and the reset restores from here.
constexpr SoundSpawnDefaults SPAWN_DEFAULTS = {nullptr, nullptr, 0xFFF7FFC0, 4, 0.5f, 1};
SoundSpawnDefaults s_spawnDefaults = SPAWN_DEFAULTS;
} // namespace

SoundSpawnDefaults* sound_GetSpawnDefaults()
{
  return &s_spawnDefaults;
}

void sound_ResetSpawnDefaults()
{
  sound_SpawnPriority = 0;
  s_spawnDefaults = SPAWN_DEFAULTS;
}

int sound_IsEnabled()
{
  return s_soundEnabled ? 1 : 0;
}

int sound_Init()
{
  return truck_support::EntryOk("sound");
}

int stream_Init()
{
  return 1;
}

int stream_CheckIdle()
{
  return truck_support::EntryOk("streams");
}

void stream_Shutdown()
{
  truck_support::Record("stream_Shutdown");
}

void* meshmem_Alloc(uint32_t bytes, int end)
{
  // Sizes round up to a multiple of 4, so 5 takes 8 bytes and 8 stays 8. This keeps both ends on
  // word boundaries.
  const uint32_t n = (bytes + 3u) & ~3u;
  // A request that exactly fills the gap still succeeds; one word more is fatal, so callers never
  // see null for lack of room.
  if (uint32_t(s_meshHigh - s_meshLow) < n)
    console::Fatal("meshmem_Alloc: the two ends of the mesh memory would cross");
  if (end == 0)
  {
    uint8_t* p = s_meshLow;
    s_meshLow += n;
    return p;
  }
  // The high end moves down first, and its new value is the start of the block.
  s_meshHigh -= n;
  return s_meshHigh;
}

void* meshmem_GetEnd(int end)
{
  return end == 0 ? s_meshLow : s_meshHigh;
}

// Together with meshmem_GetEnd this works as mark and release: putting back an end read earlier
// frees everything allocated from that end since. The pointer is taken unchecked, so it must come
// from the same end and the same arena set-up.
void meshmem_SetEnd(int end, void* pointer)
{
  (end == 0 ? s_meshLow : s_meshHigh) = static_cast<uint8_t*>(pointer);
}

// The game's loading-screen content: the port layer's generic mode set-up.
void loadEffectSetScreen(int mode, const void* argument)
{
  loadEffectSetMode(mode, argument);
}
