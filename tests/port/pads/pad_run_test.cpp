// pad_run_test.cpp -- the pad manager on the process-wide pad library, driven by an input
// script on the virtual clock: connection, analog lock, release and stick edges, key
// combinations, removal, a second port and a multitap coming and going.
#include "port/ps2pad.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;

int g_combos = 0;
int g_idle = 0;
void OnCombo()
{
  g_combos++;
}
void OnIdle()
{
  g_idle++;
}

struct Frame
{
  uint64_t field;
  int removed0, removed1, multitap, port1, slot1, id;
  int released, step;
};

TEST(PadRun, ScriptedRunGivesTheStatesAndEdges)
{
  const fs::path dir = fs::temp_directory_path() / ("pad_run_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream script(dir / "input.txt");
    script << "20 0 press cross\n"
              "30 0 release cross\n"
              "40 0 stick left 0x80 0xFF\n"
              "50 0 stick left 0x80 0x80\n"
              "60 0 stick left 0x80 0x00\n"
              "65 0 stick left 0x80 0x80\n"
              "70 0 press select\n"
              "71 0 press triangle\n"
              "72 0 release triangle\n"
              "73 0 press triangle\n"
              "74 0 release triangle\n"
              "75 0 release select\n"
              "80 0 unplug\n"
              "90 0 plug\n"
              "110 1 plug\n"
              // A multitap goes in between a controller's plugs, as by hand.
              "128 0 unplug\n"
              "130 0 multitap on\n"
              "131 0 plug\n"
              "132 0.1 plug\n"
              "158 0 unplug\n"
              "160 0 multitap off\n"
              "162 0 plug\n";
  }
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", (dir / "input.txt").string());
  ee::InitKernel();

  padInit();
  ps2CheatClear();
  ps2CheatRegister("uu", OnCombo);
  padSetIdleHook(OnIdle);

  std::vector<Frame> frames;
  for (int i = 0; i < 200; i++)
  {
    ee::WaitVBlankStart();
    padRead();
    Frame f{ee::VBlankCount(),
            padIsRemoved(0),
            padIsRemoved(1),
            g_padMultitapMode,
            g_padPorts[1].port,
            g_padPorts[1].slot,
            ee::PadCurrentId(g_padPorts[0].port, g_padPorts[0].slot),
            padWasReleased(0, PS2_BUTTON_CROSS),
            padStickStep(0)};
    frames.push_back(f);
  }
  auto at = [&](uint64_t field) -> const Frame&
  {
    for (const Frame& f : frames)
      if (f.field >= field)
        return f;
    return frames.back();
  };

  // Pad 0 is plugged from the start: stable, and locked into analog mode by the manager.
  EXPECT_EQ(at(15).removed0, 0);
  EXPECT_EQ(at(15).id, ee::PAD_ID_ANALOG);
  EXPECT_EQ(at(15).removed1, 1); // nothing in port 2 yet

  // Holding CROSS reports nothing; letting go reports one release, in that frame.
  std::vector<uint64_t> releases, steps;
  std::vector<int> stepDirs;
  for (const Frame& f : frames)
  {
    if (f.released)
      releases.push_back(f.field);
    if (f.step)
    {
      steps.push_back(f.field);
      stepDirs.push_back(f.step);
    }
  }
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_GE(releases[0], 30u);
  EXPECT_LE(releases[0], 32u);
  // The stick held down gives one step (-1), held up one step (+1).
  ASSERT_EQ(stepDirs.size(), 2u) << "first step at field " << steps[0];
  EXPECT_EQ(stepDirs[0], -1);
  EXPECT_EQ(stepDirs[1], 1);
  EXPECT_GE(steps[0], 40u);
  EXPECT_GE(steps[1], 60u);
  // SELECT with two TRIANGLE presses runs the registered combination once.
  EXPECT_EQ(g_combos, 1);
  EXPECT_GT(g_idle, 0);

  // Removal shows at once; the controller comes back digital and is locked into analog again.
  EXPECT_EQ(at(80).removed0, 1);
  EXPECT_EQ(at(85).removed0, 1);
  EXPECT_EQ(at(100).removed0, 0);
  EXPECT_EQ(at(100).id, ee::PAD_ID_ANALOG);
  // A second controller in port 2 becomes usable on record 1.
  EXPECT_EQ(at(125).removed1, 0);
  EXPECT_EQ(at(125).port1, 1);

  // A multitap on port 1 re-maps the records to its slots (the second controller is now slot
  // B of port 1); detaching it maps them back.
  EXPECT_EQ(at(150).multitap, 1);
  EXPECT_EQ(at(150).port1, 0);
  EXPECT_EQ(at(150).slot1, 1);
  EXPECT_EQ(at(150).removed1, 0);
  EXPECT_EQ(at(195).multitap, 0);
  EXPECT_EQ(at(195).port1, 1);
  EXPECT_EQ(at(195).slot1, 0);
  EXPECT_EQ(at(195).removed0, 0);

  // The wait for a usable controller ends at once on a stable one.
  dmaPktInit();
  padWaitReady();
  EXPECT_EQ(padGetLastState(), PAD_STATE_STABLE);
  fs::remove_all(dir);
}
} // namespace
