// mcsave_test.cpp -- the card status refresh of the boat racer's build: the multitap flag, the
// slot records polled frame by frame, the title directory's entry kept at the first refresh,
// the changed check against it, and a card pulled marking its slot changed.
#include "car/profiles/mcsave.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"

void llSetMode(int) {}
void* mem_Alloc(uint32_t)
{
  return nullptr;
}

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, size_t size)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < size; i++)
    out.put(static_cast<char>(i * 5 + 3));
}

int FramesUntil(const std::function<bool()>& done, int limit)
{
  for (int i = 1; i <= limit; i++)
  {
    ee::WaitVBlankStart();
    mcRefreshStatus();
    if (done())
      return i;
  }
  return -1;
}

TEST(McSave, RefreshKeepsTheTitleEntryAndFollowsTheCards)
{
  const fs::path dir = fs::temp_directory_path() / ("mcsave_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path title = dir / "slot1" / "BASLUS-37580";
  WriteFile(title / "icon.sys", 964);
  WriteFile(title / "BASLUS-37580", 9);
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_MEMCARD_DIR", dir.string());
  // The card in slot 1 goes at its 20th operation, after the first queries and checks.
  console::SetSetting("CONSOLE_FAULTS", "card0=pull:20");
  ee::InitKernel();
  padInit();
  mcInit();

  EXPECT_EQ(mcTitleEntryKept(), 0);
  ASSERT_GT(FramesUntil([] { return g_mcSlots[0].checked != 0; }, 10), 0);
  EXPECT_EQ(mcTitleEntryKept(), 1);
  EXPECT_EQ(mcMultitap, 0);
  EXPECT_EQ(g_mcSlots[0].present, 1);
  EXPECT_EQ(mcSlotChanged(0), 0);
  // The same card: its title entry is the kept one. Slot 2 has no card: it counts as changed.
  EXPECT_EQ(mcCardChanged(0), 0);
  EXPECT_EQ(mcCardChanged(1), 1);

  // The card is pulled: its slot reads changed for good, and so does the check.
  ASSERT_GT(FramesUntil([] { return g_mcSlots[0].present == 0; }, 400), 0);
  EXPECT_EQ(mcSlotChanged(0), 1);
  EXPECT_EQ(mcSlotChanged(1), 0);
  EXPECT_EQ(mcCardChanged(0), 1);
  fs::remove_all(dir);
}
} // namespace
