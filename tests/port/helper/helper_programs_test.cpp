// helper_programs_test.cpp -- the port programs' builds of the argument parser, memory figure,
// allocation wrapper and key-combination registration. Built once per program.
#include "port/ps2Helper.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/ee/heap.h"

#if PORT_PROGRAM == PORT_PROGRAM_HUB
#error "this test is for the port programs' builds"
#endif

namespace
{
std::vector<int> s_modes;          // linear-load modes set, in order
std::vector<uint32_t> s_allocated; // sizes passed to the program's allocator
} // namespace

// The program's services that its build of the module calls.
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
void llSetMode(int mode)
{
  s_modes.push_back(mode);
}
void* mem_Alloc(uint32_t size)
{
  s_allocated.push_back(size);
  return console::ee::HeapAllocAligned(64, size);
}
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
void* heap_Alloc(void* heap, int size)
{
  EXPECT_EQ(heap, nullptr);
  s_allocated.push_back(static_cast<uint32_t>(size));
  return console::ee::HeapAlloc(static_cast<size_t>(size));
}
#endif

namespace
{
void Parse(std::vector<std::string> args)
{
  static std::vector<std::string> s_storage;
  static std::vector<char*> s_argv;
  s_storage = std::move(args);
  s_storage.insert(s_storage.begin(), "cdrom0:\\GAME.ELF");
  s_argv.clear();
  for (std::string& s : s_storage)
    s_argv.push_back(s.data());
  s_argv.push_back(nullptr);
  s_modes.clear();
  ps2ParseArgs(static_cast<int>(s_storage.size()), s_argv.data());
}

struct ParseCase
{
  std::vector<std::string> args;
  uint8_t bCd, bNoSound, bDi, bNoStream, bPal, bDiProf;
  int32_t bLoader, bVrv;
  uint8_t bLinearSave, bLinearLoad; // the car racer: always 32 and 1
  std::vector<int> modes;           // the boat racer's linear-load mode calls
  float heapSize;                   // the car racer only
};

std::string Describe(const std::vector<std::string>& args)
{
  std::string line;
  for (const std::string& a : args)
    line += "[" + a + "]";
  return line;
}

void Check(const ParseCase& c)
{
  SCOPED_TRACE("arguments " + Describe(c.args));
  Parse(c.args);
  EXPECT_EQ(GSettings.bCd, c.bCd);
  EXPECT_EQ(GSettings.bNoSound, c.bNoSound);
  EXPECT_EQ(GSettings.bDi, c.bDi);
  EXPECT_EQ(GSettings.bNoStream, c.bNoStream);
  EXPECT_EQ(GSettings.bPal, c.bPal);
  EXPECT_EQ(GSettings.bDiProf, c.bDiProf);
  EXPECT_EQ(GSettings.bLoader, c.bLoader);
  EXPECT_EQ(GSettings.bVrv, c.bVrv);
  EXPECT_EQ(GSettings.bLinearSave, c.bLinearSave);
  EXPECT_EQ(GSettings.bLinearLoad, c.bLinearLoad);
  EXPECT_EQ(GSettings.width, c.bPal ? 512 : 640);
  EXPECT_EQ(GSettings.height, c.bPal ? 512 : 448);
  EXPECT_EQ(s_modes, c.modes);
  EXPECT_EQ(ps2StartedByProgram(), c.bLoader);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  EXPECT_EQ(GSettings.heapSize, c.heapSize);
#endif
}
} // namespace

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
TEST(Ps2ParseArgsBoatRacer, LinesAgainstSettings)
{
  const ParseCase cases[] = {
      // No "-" in the line: parsed as "-ll"; from the disc replay is forced anyway.
      {{}, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, {2}, 0},
      {{"plain words"}, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, {2}, 0},
      // From the host nothing forces replay.
      {{"-hdd"}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {}, 0},
      {{"-hdd", "-ll"}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, {2}, 0},
      // Record after replay: "-sle" wins, and no assertion in this build.
      {{"-hdd", "-ll", "-sle"}, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, {2, 1}, 0},
      {{"-hdd", "-sle"}, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, {1}, 0},
      // Without the disk image there are no streams.
      {{"-nodi"}, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, {2}, 0},
      {{"-nostream"}, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, {2}, 0},
      {{"-pal", "-nosound", "-diprof"}, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, {2}, 0},
      // What the launcher passes to a port game.
      {{"", "-ll", "", "-loader", "-vrv", ""}, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, {2}, 0},
      {{"-hdd", "", "-nodi", "-loader", "", "-pal"}, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, {}, 0},
  };
  for (const ParseCase& c : cases)
    Check(c);
}
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
TEST(Ps2ParseArgsTruckRacer, LinesAgainstSettings)
{
  const ParseCase cases[] = {
      {{}, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, {}, 0},
      {{"plain"}, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, {}, 0},
      // No forcing of replay from the disc in this build.
      {{"-loader"}, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, {}, 0},
      {{"-hdd", "-ll", "-sle"}, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, {}, 0},
      {{"-nodi"}, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, {}, 0},
      {{"", "-ll", "", "-loader", "-vrv", "-pal"}, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, {}, 0},
  };
  for (const ParseCase& c : cases)
    Check(c);
}
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
TEST(Ps2ParseArgsCarRacer, LinesAgainstSettings)
{
  const ParseCase cases[] = {
      // No argument: "-heap=28".
      {{}, 1, 0, 1, 0, 0, 0, 0, 0, 32, 1, {}, 28},
      {{"-heap=0x10"}, 1, 0, 1, 0, 0, 0, 0, 0, 32, 1, {}, 16},
      {{"-heap=24", "-hdd"}, 0, 0, 1, 0, 0, 0, 0, 0, 32, 1, {}, 24},
      // "-ll" and "-sle" are not options here; the two bytes stay the display settings.
      {{"-ll", "-sle"}, 1, 0, 1, 0, 0, 0, 0, 0, 32, 1, {}, 28},
      {{"-nodi", "-loader", "-vrv", "-pal"}, 1, 0, 0, 1, 1, 0, 1, 1, 32, 1, {}, 28},
  };
  for (const ParseCase& c : cases)
    Check(c);
}
#endif

TEST(Ps2ProgramBuild, MemoryFigureReserveAndAllocator)
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  constexpr int64_t RESERVE = 393216;
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  constexpr int64_t RESERVE = 524288;
#else
  constexpr int64_t RESERVE = 1048576;
#endif
  const auto image_end = static_cast<int64_t>(reinterpret_cast<uintptr_t>(_end));
  EXPECT_EQ(ps2GetMemoryUsed(),
            static_cast<int64_t>(console::ee::HeapUsed()) + image_end + RESERVE);
  s_allocated.clear();
  void* block = ps2Malloc(4096, "tag");
  ASSERT_NE(block, nullptr);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  EXPECT_TRUE(s_allocated.empty()); // the system heap
#else
  EXPECT_EQ(s_allocated, std::vector<uint32_t>{4096});
#endif
  console::ee::HeapFree(block);
}

TEST(Ps2ProgramBuild, UnknownCombinationLetterRegistersNothing)
{
  ps2CheatClear();
  EXPECT_EQ(ps2CheatRegister("qd", [] { ADD_FAILURE() << "called"; }), 0);
  EXPECT_EQ(ps2CheatUpdate(0, PS2_BUTTON_SELECT), 0);
  EXPECT_EQ(ps2CheatUpdate(PS2_BUTTON_SELECT, PS2_BUTTON_SELECT | PS2_BUTTON_TRIANGLE), 0);
  EXPECT_EQ(ps2CheatUpdate(PS2_BUTTON_SELECT | PS2_BUTTON_TRIANGLE, PS2_BUTTON_SELECT), 0);
  EXPECT_EQ(ps2CheatUpdate(PS2_BUTTON_SELECT, PS2_BUTTON_SELECT | PS2_BUTTON_CROSS), 0);
}
