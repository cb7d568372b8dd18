// helper_test.cpp -- the launcher's argument parser, time base, memory figure and key
// combinations.
#include "port/ps2Helper.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"

namespace
{
using namespace console::ee;

// Parses an argument line given as the arguments after argv[0].
void Parse(std::vector<std::string> args)
{
  static std::vector<std::string> s_storage;
  static std::vector<char*> s_argv;
  s_storage = std::move(args);
  s_storage.insert(s_storage.begin(), "cdrom0:\\HUB.ELF;1");
  s_argv.clear();
  for (std::string& s : s_storage)
    s_argv.push_back(s.data());
  s_argv.push_back(nullptr);
  ps2ParseArgs(static_cast<int>(s_storage.size()), s_argv.data());
}

struct ParseCase
{
  std::vector<std::string> args;
  uint8_t bCd, bNoSound, bDi, bDiProf, bLinearSave, bLinearLoad, bNoLogo;
  float heapSize;
};

TEST(Ps2ParseArgs, LinesAgainstSettings)
{
  const ParseCase cases[] = {
      // No argument: parsed as "-ll" alone (disc, disk image, linear-load replay).
      {{}, 1, 0, 1, 0, 0, 1, 0, 28},
      // One empty argument is a line without options: no replay.
      {{""}, 1, 0, 1, 0, 0, 0, 0, 28},
      {{"-hdd"}, 0, 0, 1, 0, 0, 0, 0, 28},
      {{"-nodi"}, 1, 0, 0, 0, 0, 0, 0, 28},
      {{"-nosound"}, 1, 1, 1, 0, 0, 0, 0, 28},
      {{"-diprof"}, 1, 0, 1, 1, 0, 0, 0, 28},
      {{"-sle"}, 1, 0, 1, 0, 1, 0, 0, 28},
      {{"-ll"}, 1, 0, 1, 0, 0, 1, 0, 28},
      {{"-nologo"}, 1, 0, 1, 0, 0, 0, 1, 28},
      // What a port program passes when it returns, from the disc and from the host.
      {{"", "-ll", "", "-nologo"}, 1, 0, 1, 0, 0, 1, 1, 28},
      {{"-hdd", "-ll", "-nodi", "-nologo"}, 0, 0, 0, 0, 0, 1, 1, 28},
      // Options are substrings anywhere in the joined line.
      {{"x-llz"}, 1, 0, 1, 0, 0, 1, 0, 28},
      {{"foo-hddbar"}, 0, 0, 1, 0, 0, 0, 0, 28},
      {{"-nodiprof"}, 1, 0, 0, 0, 0, 0, 0, 28},
      {{"-nosound-diprof"}, 1, 1, 1, 1, 0, 0, 0, 28},
      // Options of other programs change nothing here.
      {{"-pal", "-loader", "-vrv", "-clb", "-cd", "-nostream"}, 1, 0, 1, 0, 0, 0, 0, 28},
      // Heap size: decimal, hexadecimal after "0x", nothing or no number behind "=".
      {{"-heap=20"}, 1, 0, 1, 0, 0, 0, 0, 20},
      {{"-heap=0x20"}, 1, 0, 1, 0, 0, 0, 0, 32},
      {{"-heap="}, 1, 0, 1, 0, 0, 0, 0, 0},
      {{"-heap=", "-hdd"}, 0, 0, 1, 0, 0, 0, 0, 0},
      {{"-heap=abc"}, 1, 0, 1, 0, 0, 0, 0, 0},
      {{"-heap=12", "-ll"}, 1, 0, 1, 0, 0, 1, 0, 12},
      {{"-heap"}, 1, 0, 1, 0, 0, 0, 0, 28},
  };
  for (const ParseCase& c : cases)
  {
    std::string line;
    for (const std::string& a : c.args)
      line += "[" + a + "]";
    SCOPED_TRACE("arguments " + line);
    Parse(c.args);
    EXPECT_EQ(GSettings.argc, static_cast<int32_t>(c.args.size() + 1));
    EXPECT_STREQ(GSettings.argv[0], "cdrom0:\\HUB.ELF;1");
    EXPECT_EQ(GSettings.bCd, c.bCd);
    EXPECT_EQ(GSettings.bNoSound, c.bNoSound);
    EXPECT_EQ(GSettings.bDi, c.bDi);
    EXPECT_EQ(GSettings.bPal, 0);
    EXPECT_EQ(GSettings.bDiProf, c.bDiProf);
    EXPECT_EQ(GSettings.bLinearSave, c.bLinearSave);
    EXPECT_EQ(GSettings.bLinearLoad, c.bLinearLoad);
    EXPECT_EQ(GSettings.bNoLogo, c.bNoLogo);
    EXPECT_EQ(GSettings.width, 640);
    EXPECT_EQ(GSettings.height, 448);
    EXPECT_EQ(GSettings.heapSize, c.heapSize);
  }
}

TEST(Ps2ParseArgs, StartedByAnotherProgramOnlyWithAReturnLine)
{
  const struct
  {
    std::vector<std::string> args;
    int started;
  } cases[] = {
      {{}, 0},
      {{"-ll"}, 0},
      {{"-hdd", "-nodi"}, 0},
      {{"", "-ll", "", "-nologo"}, 1}, // a port program returning
      {{"-cd", "-clb"}, 1},            // a classic program returning
      {{"-hdd", "-dvd", "-clb", "-pal"}, 1},
      {{"-loader", "-vrv"}, 0}, // the port programs' flags mean nothing here
  };
  for (const auto& c : cases)
  {
    Parse(c.args);
    EXPECT_EQ(ps2StartedByProgram(), c.started) << c.args.size() << " arguments";
  }
}

TEST(Ps2ParseArgs, HeapSizeTakesTheFirstEqualsSignAfterTheKeyAndRestoresTheLine)
{
  char line[] = "-heapsize -x=0x1f -y=3 ";
  EXPECT_EQ(ps2ParseHeapSize(line, "-heap", 7), 31);
  EXPECT_STREQ(line, "-heapsize -x=0x1f -y=3 ");
  char no_equals[] = "-heap 12";
  EXPECT_EQ(ps2ParseHeapSize(no_equals, "-heap", 7), 7);
  char absent[] = "-hdd ";
  EXPECT_EQ(ps2ParseHeapSize(absent, "-heap=", 28), 28);
  char negative[] = "-heap=-4";
  EXPECT_EQ(ps2ParseHeapSize(negative, "-heap=", 28), -4);
}

TEST(Ps2ParseArgsDeathTest, ReplayAndRecordTogetherStopTheLauncher)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The message goes to the console's output, stdout.
  EXPECT_DEATH((dup2(2, 1), Parse({"-ll", "-sle"})),
               "assert failed: !\\(GSettings.bLinearLoad && GSettings.bLinearSave\\), "
               "ps2Helper\\[148\\]");
}

// ---------------------------------------------------------------------------------------------
// Time base
// ---------------------------------------------------------------------------------------------
int s_hookCalls = 0;
void CountHook()
{
  s_hookCalls++;
}

float SecondsOfCycles(uint64_t cycles)
{
  const auto t = static_cast<float>(static_cast<uint32_t>(cycles >> 16));
  return 14.0f * t / 65536.0f + 95.0f * t / 19660800.0f;
}

TEST(Ps2TimeBase, CountsVirtualVerticalBlanksAndCycles)
{
  InitKernel();
  ps2SetVBlankHook(CountHook);
  const uint64_t start_micros = ConsoleTimeMicros();
  SetCycleCount(0);
  const int handler = AddIntcHandler(INTC_VBLANK_START, ps2VBlankHandler, -1);
  ASSERT_GT(handler, 0);
  EnableIntc(INTC_VBLANK_START);
  const uint64_t first_field = VBlankCount();
  constexpr int FIELDS = 600;
  for (int i = 0; i < FIELDS; i++)
    WaitVBlankStart();
  const float seconds = ps2GetSeconds();
  const uint64_t elapsed_micros = ConsoleTimeMicros() - start_micros;
  RemoveIntcHandler(INTC_VBLANK_START, handler);
  ps2SetVBlankHook(nullptr);

  EXPECT_EQ(ps2GetFrameCount(), VBlankCount() - first_field);
  EXPECT_EQ(ps2GetFrameCount(), static_cast<uint64_t>(FIELDS));
  EXPECT_EQ(s_hookCalls, FIELDS);
  // Every cycle since the start is counted once: in the total or in the running counter.
  const uint64_t cycles = elapsed_micros * CPU_CLOCK_HZ / 1000000;
  EXPECT_NEAR(seconds, SecondsOfCycles(cycles), 1e-3);
  // 600 NTSC fields are 10.01 s of console time; the formula assumes a 300 MHz counter where
  // this console's runs at 294.912 MHz, so it reads about 1.7 % short.
  EXPECT_NEAR(seconds, 10.01 * 294.912 / 299.9977, 0.01);
  // The seconds go on from the running counter between blanks.
  EXPECT_GE(ps2GetSeconds(), seconds);
}

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------
TEST(Ps2Memory, UsedFigureFollowsTheHeapAndAllocationsComeFromMainMemory)
{
  const auto image_end = static_cast<int64_t>(reinterpret_cast<uintptr_t>(_end));
  EXPECT_EQ(ps2GetMemoryUsed(), static_cast<int64_t>(HeapUsed()) + image_end + 1048576);
  const int32_t before = ps2GetMemoryUsed();
  void* block = ps2Malloc(1 << 20, "test");
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(IsRamRange(AddrOf(block), 1 << 20));
  EXPECT_GE(ps2GetMemoryUsed() - before, 1 << 20);
  HeapFree(block);
  EXPECT_EQ(ps2GetMemoryUsed(), before);
}

// ---------------------------------------------------------------------------------------------
// Key combinations
// ---------------------------------------------------------------------------------------------
constexpr uint32_t SEL = PS2_BUTTON_SELECT;
constexpr uint32_t TRI = PS2_BUTTON_TRIANGLE;
constexpr uint32_t CRO = PS2_BUTTON_CROSS;
constexpr uint32_t SQU = PS2_BUTTON_SQUARE;
constexpr uint32_t CIR = PS2_BUTTON_CIRCLE;
constexpr uint32_t UP = 0x1000;

std::string s_calls;
void CallUd()
{
  s_calls += "ud;";
}
void CallLr()
{
  s_calls += "lr;";
}
void CallUu()
{
  s_calls += "uu;";
}

struct CheatCase
{
  const char* what;
  std::vector<uint32_t> frames; // port-1 buttons, one word per frame
  std::string calls;            // callbacks run, in order
  int frames_with_result;       // frames for which the update answered 1
};

TEST(Ps2Cheat, TwoSeparatePressesWhileSelectIsHeld)
{
  const CheatCase cases[] = {
      {"u then d", {SEL, SEL | TRI, SEL, SEL | CRO, SEL}, "ud;", 1},
      {"holding the button between presses counts once",
       {SEL, SEL | TRI, SEL | TRI, SEL | TRI, SEL, SEL | CRO},
       "ud;",
       1},
      {"a button still held hides the next press",
       {SEL, SEL | TRI, SEL | TRI | CRO, SEL, SEL | TRI},
       "uu;",
       1},
      {"releasing SELECT forgets the first press",
       {SEL, SEL | TRI, 0, SEL, SEL | CRO, SEL, SEL | CRO},
       "",
       0},
      {"no SELECT, no combination", {TRI, 0, CRO, 0}, "", 0},
      {"a press before SELECT is not a letter",
       {TRI, SEL | TRI, SEL, SEL | TRI, SEL, SEL | TRI},
       "uu;",
       1},
      {"unregistered combination resets without a call",
       {SEL, SEL | CIR, SEL, SEL | CIR, SEL, SEL | TRI, SEL, SEL | CRO},
       "ud;",
       1},
      {"another button restarts the combination",
       {SEL, SEL | TRI, SEL, SEL | UP, SEL, SEL | SQU, SEL, SEL | CIR},
       "lr;",
       1},
      {"two new presses at once: TRIANGLE wins", {SEL, SEL | TRI | CRO, SEL, SEL | CRO}, "ud;", 1},
      {"repeats", {SEL, SEL | TRI, SEL, SEL | CRO, SEL, SEL | TRI, SEL, SEL | CRO}, "ud;ud;", 2},
  };
  for (const CheatCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ps2CheatClear();
    EXPECT_EQ(ps2CheatRegister("ud", CallUd), 2);
    EXPECT_EQ(ps2CheatRegister("lrx", CallLr), 2);
    EXPECT_EQ(ps2CheatRegister("uu", CallUu), 2);
    ps2CheatUpdate(0, 0); // start from nothing held
    s_calls.clear();
    int results = 0;
    uint32_t previous = 0;
    for (uint32_t current : c.frames)
    {
      results += ps2CheatUpdate(previous, current);
      previous = current;
    }
    ps2CheatUpdate(previous, 0);
    EXPECT_EQ(s_calls, c.calls);
    EXPECT_EQ(results, c.frames_with_result);
  }
}

TEST(Ps2Cheat, ClearEmptiesTheTable)
{
  ps2CheatClear();
  ps2CheatRegister("ud", CallUd);
  ps2CheatClear();
  s_calls.clear();
  const uint32_t frames[] = {SEL, SEL | TRI, SEL, SEL | CRO, 0};
  uint32_t previous = 0;
  int results = 0;
  for (uint32_t current : frames)
  {
    results += ps2CheatUpdate(previous, current);
    previous = current;
  }
  EXPECT_EQ(results, 0);
  EXPECT_EQ(s_calls, "");
}

TEST(Ps2CheatDeathTest, UnknownLetterStopsTheLauncher)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((dup2(2, 1), ps2CheatRegister("ux", CallUd)),
               "assert failed: 0, ps2Helper\\[256\\]");
}
} // namespace
