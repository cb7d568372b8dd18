// console_io_test.cpp -- a program's view: the process-wide pad and card libraries fed by the
// field hook on the kernel's virtual clock, with an input script and an injected slow card.
#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/ee/mc.h"
#include "console/ee/mtap.h"
#include "console/ee/pad.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using namespace console;
namespace fs = std::filesystem;

alignas(64) uint8_t g_area[ee::PAD_AREA_SIZE];

TEST(ConsoleIo, ProgramsReadPadsAndCardsThroughTheFieldHook)
{
  const fs::path dir = fs::temp_directory_path() / ("console_io_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream script(dir / "input.txt");
    script << "8 0 press cross\n11 0 release cross\n14 0 unplug\n";
  }
  SetSetting("CONSOLE_CLOCK", "virtual");
  SetSetting("CONSOLE_VIDEO", "headless");
  SetSetting("CONSOLE_INPUT_SCRIPT", (dir / "input.txt").string());
  SetSetting("CONSOLE_MEMCARD_DIR", (dir / "cards").string());
  SetSetting("CONSOLE_FAULTS", "card0=slow:2");
  ee::InitKernel();

  ASSERT_EQ(ee::PadInit(0), 1);
  ASSERT_EQ(ee::MtapInit(), 1);
  ASSERT_EQ(ee::PadPortOpen(0, 0, g_area), 1);
  std::string seen;
  for (int i = 0; i < 18; i++)
  {
    ee::WaitVBlankStart();
    // A pad manager's loop: wait out running commands, lock a digital pad into analog mode.
    int state;
    while ((state = ee::PadGetState(0, 0)) == ee::PAD_STATE_EXECCMD)
    {
    }
    if (state == ee::PAD_STATE_STABLE)
    {
      uint8_t d[ee::PAD_DATA_SIZE];
      ASSERT_EQ(ee::PadRead(0, 0, d), ee::PAD_DATA_SIZE);
      if (ee::PadCurrentId(0, 0) == ee::PAD_ID_DIGITAL)
      {
        ASSERT_EQ(ee::PadSetMainMode(0, 0, 1, 3), 1);
      }
      seen += (d[3] & 0x40) ? 'o' : 'X';
    }
    else
      seen += std::to_string(state);
  }
  // Plugged at start: found, then stable; three fields of CROSS; then pulled.
  EXPECT_NE(seen.find("oXXXo"), std::string::npos) << seen;
  EXPECT_EQ(seen.back(), '0') << seen;
  EXPECT_EQ(sceMtapGetConnection(0), 0);

  ASSERT_EQ(ee::McInit(), 0);
  int type = 0, free = 0, format = 0, cmd = 0, result = 0;
  ASSERT_EQ(sceMcGetInfo(0, 0, &type, &free, &format), 0);
  const uint64_t before = ee::VBlankCount();
  EXPECT_EQ(sceMcSync(1, &cmd, &result), 0); // slow card: still running
  EXPECT_EQ(sceMcSync(0, &cmd, &result), 1);
  EXPECT_GE(ee::VBlankCount() - before, 2u);
  EXPECT_EQ(cmd, hw::MC_FUNC_GET_INFO);
  EXPECT_EQ(result, hw::MC_RES_CHANGED_CARD);
  EXPECT_EQ(type, hw::CARD_TYPE_CONSOLE);
  EXPECT_EQ(free, 8000);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(sceMcSync(1, &cmd, &result), -1);
  // A program that polls in a loop lets the clock move too.
  ASSERT_EQ(sceMcGetInfo(0, 0, &type, &free, &format), 0);
  int polls = 0;
  while (sceMcSync(1, &cmd, &result) == 0)
    ASSERT_LT(++polls, 10000000);
  EXPECT_EQ(result, hw::MC_RES_OK);

  EXPECT_TRUE(fs::is_directory(dir / "cards" / "slot1"));
  EXPECT_EQ(scePadEnd(), 1);
  fs::remove_all(dir);
}
} // namespace
