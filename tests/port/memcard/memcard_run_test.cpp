// memcard_run_test.cpp -- the memory-card module on the process-wide card library with injected
// faults: new formatted card with a save, a wrong-type card, a short file, a card pulled during a
// read and put back, an unformatted card; slots 3 and 4 stay unqueried without a multitap.
#include "port/ps2memcard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/hw/memcard.h"
#include "port/handoff.h"
#include "port/ps2pad.h"

namespace
{
namespace ee = console::ee;
namespace hw = console::hw;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, size_t size)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < size; i++)
    out.put(static_cast<char>(i * 7 + 1));
}

// Runs frames until done() or the limit; the frames it took, or -1.
int FramesUntil(const std::function<bool()>& done, int limit)
{
  for (int i = 1; i <= limit; i++)
  {
    ee::WaitVBlankStart();
    mcUpdate(0);
    if (done())
      return i;
  }
  return -1;
}

TEST(McRun, CardFaultsShowInTheSlotRecords)
{
  const fs::path dir = fs::temp_directory_path() / ("mc_run_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path title = dir / "slot1" / "BASLUS-37580";
  WriteFile(title / "icon.sys", 964);
  WriteFile(title / "BASLUS-37580", 5000);
  WriteFile(title / "option.sav", 100);
  WriteFile(title / "big.dat", 3000);
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_MEMCARD_DIR", dir.string());
  // Slot 1's operations: the first query (1), its two checks (2-7), the short read (8-10) and
  // the long read's open (11) and first piece (12); the card goes during the second piece.
  console::SetSetting("CONSOLE_FAULTS", "card0=pull:13,card1=wrong-type");
  ee::InitKernel();

  padInit();
  mcInit();
  EXPECT_STREQ(mcGetTitle(), "BASLUS-37580");
  EXPECT_EQ(handoffLoadSave(0), -1); // bound to the module, and no card is known yet

  ASSERT_GT(FramesUntil([] { return g_mcSlots[0].checked && g_mcSlots[1].checked; }, 10), 0);
  const McSlotRecord& s0 = g_mcSlots[0];
  EXPECT_EQ(s0.present, 1);
  EXPECT_EQ(s0.formatted, 1);
  EXPECT_EQ(s0.wrongType, 0);
  EXPECT_EQ(s0.hasIcon, 1);
  EXPECT_EQ(s0.hasSave, 1);
  EXPECT_GT(s0.freeSpace, 7900);
  EXPECT_LT(s0.freeSpace, 8000);
  const McSlotRecord& s1 = g_mcSlots[1];
  EXPECT_EQ(s1.present, 1);
  EXPECT_EQ(s1.wrongType, 1);
  EXPECT_EQ(s1.hasSave, 0);
  EXPECT_EQ(mcIsCardReady(1), 1);

  // A file shorter than asked reads what it has and succeeds.
  std::vector<uint8_t> buffer(4096, 0xEE);
  EXPECT_EQ(mcReadFile("option.sav", buffer.data(), 256), 1);
  EXPECT_EQ(buffer[99], static_cast<uint8_t>(99 * 7 + 1));
  EXPECT_EQ(buffer[100], 0xEE);
  // The card pulled in the middle of a read: the read fails, nothing crashes...
  EXPECT_EQ(mcReadFile("big.dat", buffer.data(), 3000), 0);
  EXPECT_EQ(buffer[1023], static_cast<uint8_t>(1023 * 7 + 1));
  EXPECT_EQ(mcReadFile("missing.dat", buffer.data(), 16), 0);
  // ...and the slot's next query, within 20 frames of the last, records the empty slot.
  const int gone = FramesUntil([&] { return !s0.present; }, 25);
  EXPECT_GT(gone, 0);
  EXPECT_LE(gone, 22);
  EXPECT_EQ(s0.freeSpace, 0);
  EXPECT_EQ(s0.countdown, 49); // 50, less the poll that followed in the same frame
  EXPECT_EQ(handoffLoadSave(0), -1);

  // The card back in: seen within about 50 frames.
  hw::ProcessMemoryCards().Insert(0, 0);
  const int back = FramesUntil([&] { return s0.present != 0; }, 60);
  EXPECT_GT(back, 0);
  EXPECT_LE(back, 52);
  EXPECT_EQ(s0.hasSave, 1);

  // An unformatted card replacing the wrong-type one.
  hw::CardFaults unformatted;
  unformatted.unformatted = true;
  hw::ProcessMemoryCards().Pull(1, 0);
  ASSERT_GT(FramesUntil([&] { return !s1.present; }, 25), 0);
  hw::ProcessMemoryCards().SetFaults(1, 0, unformatted);
  hw::ProcessMemoryCards().Insert(1, 0);
  ASSERT_GT(FramesUntil([&] { return s1.present != 0; }, 60), 0);
  EXPECT_EQ(s1.formatted, 0);
  EXPECT_EQ(s1.freeSpace, 0);
  EXPECT_EQ(s1.wrongType, 0);

  // Without a multitap the third and fourth slots are never queried.
  EXPECT_EQ(g_mcSlots[2].checked, 0);
  EXPECT_EQ(g_mcSlots[3].checked, 0);
  fs::remove_all(dir);
}
} // namespace
