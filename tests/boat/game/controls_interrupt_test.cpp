// controls_interrupt_test.cpp -- the start-button interrupt on scripted pads: a newly pressed
// enabled bit calls the handler with the pad word, which passes the game's start buttons (first
// action and view) to the credits module and reports the START bit as unmapped; held buttons
// and disabled bits do not fire.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/game/controls.h"
#include "tests/support/boat/standins_screens.h"
#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"

void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;
int g_starts = 0;
} // namespace

int credits_OnStartButton()
{
  g_starts++;
  return 0;
}

namespace
{
TEST(ControlsInterrupt, NewlyPressedEnabledStartCallsTheCredits)
{
  const fs::path dir = fs::temp_directory_path() / ("controls_irq_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream script(dir / "input.txt");
    script << "20 0 press cross\n" // the first action: a start button
              "30 0 release cross\n"
              "40 0 press start\n" // the START bit: only the message
              "50 0 release start\n"
              "60 0 press cross\n" // disabled by then
              "70 0 release cross\n";
  }
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", (dir / "input.txt").string());
  ee::InitKernel();
  padInit();
  controls_Init();
  padio_Reset();
  padio_UseMenuConfig();
  controls_SetButtonInterrupt(1, CONTROLS_START | CONTROLS_ACTION1);
  int startsAt30 = -1, startsAt50 = -1;
  testing::internal::CaptureStdout();
  for (int field = 0; field < 80; ++field)
  {
    ee::WaitVBlankStart();
    const uint64_t f = ee::VBlankCount();
    if (f >= 55 && f < 58)
      controls_SetButtonInterrupt(0, CONTROLS_ACTION1);
    controls_ReadPadUnlock();
    if (f >= 30 && startsAt30 < 0)
      startsAt30 = g_starts;
    if (f >= 50 && startsAt50 < 0)
      startsAt50 = g_starts;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // One press gives one call, however long it is held.
  EXPECT_EQ(startsAt30, 1);
  EXPECT_EQ(startsAt50, 1);
  EXPECT_EQ(g_starts, 1);
  const std::string message = "CONTROLS, THE START BUTTON IS NOT MAPPED TO A FUNCTION!\n";
  size_t messages = 0;
  for (size_t at = out.find(message); at != std::string::npos; at = out.find(message, at + 1))
    messages++;
  EXPECT_EQ(messages, 1u);
  EXPECT_EQ(controls_InterruptMask(), 0x1u);
  fs::remove_all(dir);
}
} // namespace
