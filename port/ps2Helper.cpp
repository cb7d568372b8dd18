// ps2Helper.cpp -- launch settings and argument parser, time base, memory figure, allocation
// wrapper and key-combination recogniser.
#include "port/ps2Helper.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"

GSettingsRecord GSettings;

namespace
{
// The launcher is the debug build: a broken precondition stops it with the message. The port
// programs are release builds and go on.
#if PORT_PROGRAM == PORT_PROGRAM_HUB
constexpr bool CHECKED_BUILD = true;
#else
constexpr bool CHECKED_BUILD = false;
#endif

[[noreturn]] void AssertFailed(const char* expression, int line)
{
  std::printf("assert failed: %s, %s[%d]\n", expression, "ps2Helper", line);
  ps2Stop("a check of ps2Helper failed");
}

char s_dataFile[128];

int s_startedByProgram = 0; // see ps2StartedByProgram; set by ps2ParseArgs

bool Has(const std::string& line, const char* option)
{
  return line.find(option) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Time base: written only by the vertical-blank handler, read without a lock.
// ---------------------------------------------------------------------------------------------
std::atomic<uint64_t> s_cycleTotal{0};
std::atomic<uint64_t> s_frameCount{0};
std::atomic<void (*)()> s_vblankHook{nullptr};

// ---------------------------------------------------------------------------------------------
// Key combinations
// ---------------------------------------------------------------------------------------------
Ps2CheatCallback s_cheatTable[4][4];
int s_cheatState = 0;     // presses of the current combination taken: 0, 1 or 2
int s_cheatKeys[2] = {};  // the recorded presses: 0 u, 1 d, 2 l, 3 r
uint32_t s_cheatHeld = 0; // buttons besides SELECT held at the previous call

int CheatLetter(char c)
{
  switch (c)
  {
  case 'u':
    return 0;
  case 'd':
    return 1;
  case 'l':
    return 2;
  case 'r':
    return 3;
  default:
    return -1;
  }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------
void ps2ParseArgs(int argc, char** argv)
{
  std::memset(&GSettings, 0, sizeof GSettings);
  GSettings.argc = argc;
  GSettings.argv = argv;

  std::string line;
  for (int i = 1; i < argc; i++)
  {
    line += argv[i];
    line += ' ';
  }
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  if (line.find('-') == std::string::npos)
    line = "-ll";
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
  if (argc < 2)
    line = "-heap=28";
#else
  if (argc < 2)
    line = "-ll";
#endif

  GSettings.bCd = !Has(line, "-hdd");
  GSettings.bDi = !Has(line, "-nodi");
  GSettings.bNoSound = Has(line, "-nosound");
  GSettings.bDiProf = Has(line, "-diprof");
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  GSettings.bPal = 0;
  GSettings.bLinearSave = Has(line, "-sle");
  GSettings.bLinearLoad = Has(line, "-ll");
  GSettings.bNoLogo = Has(line, "-nologo");
  s_startedByProgram = GSettings.bNoLogo || Has(line, "-clb");
  if (CHECKED_BUILD && GSettings.bLinearLoad && GSettings.bLinearSave)
    AssertFailed("!(GSettings.bLinearLoad && GSettings.bLinearSave)", 148);
#else
  GSettings.bPal = Has(line, "-pal");
  GSettings.bNoStream = Has(line, "-nostream");
  GSettings.bLoader = Has(line, "-loader");
  GSettings.bVrv = Has(line, "-vrv");
  s_startedByProgram = GSettings.bLoader;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // Not linear-load flags here: settings of the car racer's display code.
  GSettings.bLinearSave = 32;
  GSettings.bLinearLoad = 1;
#else
  GSettings.bLinearSave = Has(line, "-sle");
  GSettings.bLinearLoad = Has(line, "-ll");
#endif
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  if (GSettings.bCd)
    GSettings.bLinearLoad = 1;
#endif
  if (!GSettings.bDi)
    GSettings.bNoStream = 1;
#endif

  GSettings.width = GSettings.bPal ? 512 : 640;
  GSettings.height = GSettings.bPal ? 512 : 448;
#if PORT_PROGRAM == PORT_PROGRAM_HUB || PORT_PROGRAM == PORT_PROGRAM_KESH
  GSettings.heapSize = static_cast<float>(ps2ParseHeapSize(line.data(), "-heap=", 28));
#endif
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  // Replay, then record: "-sle" wins when both are given.
  if (GSettings.bLinearLoad)
    llSetMode(2);
  if (GSettings.bLinearSave)
    llSetMode(1);
#endif
}

int ps2StartedByProgram()
{
  return s_startedByProgram;
}

int32_t ps2ParseHeapSize(char* line, const char* key, int32_t def)
{
  char* found = std::strstr(line, key);
  if (!found)
    return def;
  char* equals = std::strchr(found, '=');
  if (!equals)
    return def;
  char* value = equals + 1;
  char* blank = std::strchr(value, ' ');
  if (blank)
    *blank = '\0';
  const int base = std::strncmp(value, "0x", 2) == 0 ? 16 : 10;
  const auto result = static_cast<int32_t>(std::strtol(value, nullptr, base));
  if (blank)
    *blank = ' ';
  return result;
}

// ---------------------------------------------------------------------------------------------
// Time base
// ---------------------------------------------------------------------------------------------
int ps2VBlankHandler(int)
{
  const uint32_t count = console::ee::GetCycleCount();
  console::ee::SetCycleCount(0);
  s_cycleTotal.fetch_add(count, std::memory_order_relaxed);
  s_frameCount.fetch_add(1, std::memory_order_relaxed);
  if (void (*hook)() = s_vblankHook.load(std::memory_order_acquire))
    hook();
  // The console's interrupt thread re-enables interrupts when its handlers return.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return 0;
}

float ps2GetSeconds()
{
  const uint64_t cycles =
      s_cycleTotal.load(std::memory_order_relaxed) + console::ee::GetCycleCount();
  // Kept as the original computes it: a 32-bit signed count of 65,536-cycle units taken as
  // unsigned, two float terms.
  const auto units = static_cast<int32_t>(static_cast<uint32_t>(cycles >> 16));
  const auto t = static_cast<float>(static_cast<uint32_t>(units));
  return 14.0f * t / 65536.0f + 95.0f * t / 19660800.0f;
}

uint64_t sys_GetTimeBase64()
{
  return s_cycleTotal.load(std::memory_order_relaxed) + console::ee::GetCycleCount();
}

uint64_t ps2GetFrameCount()
{
  return s_frameCount.load(std::memory_order_relaxed);
}

void ps2SetVBlankHook(void (*hook)())
{
  s_vblankHook.store(hook, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------
int32_t ps2GetMemoryUsed()
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  constexpr uint32_t RESERVE = 393216;
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  constexpr uint32_t RESERVE = 524288;
#else
  constexpr uint32_t RESERVE = 1048576;
#endif
  // The console's C library reports the heap it has taken and the free bytes inside it, whose
  // difference is the allocated total; this heap owns its whole arena from the start, so its
  // allocated total is that figure directly.
  const auto image_end = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(_end));
  return static_cast<int32_t>(console::ee::HeapUsed() + image_end + RESERVE);
}

void* ps2Malloc(size_t size, const char* tag)
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  (void)tag; // the engine allocator takes a size only
  return mem_Alloc(static_cast<uint32_t>(size));
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
  (void)tag;
  return heap_Alloc(nullptr, static_cast<int>(size));
#else
  (void)tag;
  return console::ee::HeapAlloc(size);
#endif
}

// ---------------------------------------------------------------------------------------------
// Key combinations
// ---------------------------------------------------------------------------------------------
void ps2CheatClear()
{
  std::memset(s_cheatTable, 0, sizeof s_cheatTable);
}

int ps2CheatRegister(const char* code, Ps2CheatCallback callback)
{
  const int first = CheatLetter(code[0]);
  const int second = first < 0 ? -1 : CheatLetter(code[1]);
  if (first < 0 || second < 0)
  {
    if (CHECKED_BUILD)
      AssertFailed("0", 256);
    return 0;
  }
  s_cheatTable[first][second] = callback;
  return 2;
}

int ps2CheatUpdate(uint32_t previousButtons, uint32_t currentButtons)
{
  if (!(currentButtons & PS2_BUTTON_SELECT))
  {
    s_cheatState = 0;
    s_cheatHeld = 0;
    return 0;
  }
  const uint32_t others = currentButtons & ~PS2_BUTTON_SELECT;
  int result = 0;
  if (others && !s_cheatHeld)
  {
    if (CHECKED_BUILD && !(s_cheatState < 2))
      AssertFailed("s_cheatState<2", 202);
    const uint32_t pressed = currentButtons & ~previousButtons;
    int letter = -1;
    if (pressed & PS2_BUTTON_TRIANGLE)
      letter = 0;
    else if (pressed & PS2_BUTTON_CROSS)
      letter = 1;
    else if (pressed & PS2_BUTTON_SQUARE)
      letter = 2;
    else if (pressed & PS2_BUTTON_CIRCLE)
      letter = 3;
    if (letter < 0)
    {
      s_cheatState = 0;
    }
    else
    {
      s_cheatKeys[s_cheatState++] = letter;
      if (s_cheatState == 2)
      {
        if (Ps2CheatCallback callback = s_cheatTable[s_cheatKeys[0]][s_cheatKeys[1]])
        {
          callback();
          result = 1;
        }
        s_cheatState = 0;
      }
    }
  }
  s_cheatHeld = others;
  return result;
}

void ps2SetDataFile(const char* name)
{
  std::snprintf(s_dataFile, sizeof s_dataFile, "%s", name ? name : "");
}

const char* ps2DataFile()
{
  return s_dataFile;
}

void ps2Stop(const char* what)
{
  if (s_dataFile[0])
    console::ee::StopProgram("%s (last data file opened: %s)", what, s_dataFile);
  console::ee::StopProgram("%s", what);
}
