// mcwrite_test.cpp -- the boat racer's save files on the simulated card in slot 1: the sealed
// block written as "zelvo.sav" and read back, a card pulled at each of the autosave's
// operations leaving the old or the new save whole and other programs' files untouched, a full
// card losing nothing, and the title directory made on a card without one.
#include "car/profiles/mcsave.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/hw/memcard.h"
#include "port/handoff.h"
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
namespace hw = console::hw;

std::vector<uint8_t> Bytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

uint8_t* Block()
{
  return reinterpret_cast<uint8_t*>(&g_handoffBlock);
}

// A save as the game seals it: the image's bytes from seed, the block's size word and checksum.
void MakeSave(uint8_t seed)
{
  std::memset(Block() + HANDOFF_OPTION_AREA, 0, HANDOFF_BLOCK_SIZE - HANDOFF_OPTION_AREA);
  for (int i = 0; i < 4096; ++i)
    g_handoffBlock.payload[i] = static_cast<uint8_t>(i < 64 ? seed : i * 7);
  handoffSetChecksum(4096);
}

class McWrite : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_dir = fs::temp_directory_path() / ("mcwrite_test_" + std::to_string(getpid()));
    fs::remove_all(s_dir);
    fs::create_directories(s_dir / "slot1");
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_MEMCARD_DIR", s_dir.string());
    ee::InitKernel();
    padInit();
    mcInit();
  }
  static void TearDownTestSuite() { fs::remove_all(s_dir); }
  fs::path Title() const { return s_dir / "slot1" / "BASLUS-37580"; }
  // A title directory the compilation made earlier, with other programs' saves in it.
  void MakeTitleDir()
  {
    fs::remove_all(Title());
    Put(Title() / "BASLUS-37580", std::vector<uint8_t>(9, 'V'));
    Put(Title() / "icon.sys", std::vector<uint8_t>(964, 1));
    Put(Title() / "kesh.sav", std::vector<uint8_t>(81664, 0x4B));
    Put(Title() / "qtgames.sav", std::vector<uint8_t>(24580, 0x51));
    Put(Title() / "zelvo.mc", std::vector<uint8_t>(5120, 0));
    hw::ProcessMemoryCards().Pull(0, 0);
    hw::ProcessMemoryCards().Insert(0, 0);
    g_mcSlots[0].present = 1;
    g_mcSlots[0].hasIcon = 1;
  }
  static fs::path s_dir;
};
fs::path McWrite::s_dir;

TEST_F(McWrite, SavedBlockLoadsBackWholeAndSealed)
{
  MakeTitleDir();
  MakeSave(3);
  const std::vector<uint8_t> saved(Block() + 256, Block() + 5120);
  ASSERT_EQ(handoffSaveToCard(SAVE_ZELVO), 1);
  // The table's size less the option area, from the size word on; its placeholder is gone.
  EXPECT_EQ(Bytes(Title() / "zelvo.sav"), saved);
  EXPECT_FALSE(fs::exists(Title() / "zelvo.mc"));
  EXPECT_EQ(mcTitleEntryKept(), 1);
  EXPECT_EQ(mcCardChanged(0), 0);

  std::memset(Block() + 256, 0, 5120 - 256);
  EXPECT_EQ(handoffLoadSave(SAVE_ZELVO), 1);
  EXPECT_EQ(std::vector<uint8_t>(Block() + 256, Block() + 5120), saved);
  EXPECT_EQ(handoffIsValid(), 1);
  // Other programs' files are never written from here.
  EXPECT_EQ(handoffSaveToCard(SAVE_KESH), -1);
  EXPECT_EQ(handoffSaveToCard(SAVE_QTGAMES), -1);
  EXPECT_EQ(Bytes(Title() / "kesh.sav"), std::vector<uint8_t>(81664, 0x4B));
}

TEST_F(McWrite, ZeroedOrTamperedFileLoadsAsNoSave)
{
  MakeTitleDir();
  for (int damage = 0; damage < 2; ++damage)
  {
    std::vector<uint8_t> file(4864, 0);
    if (damage == 1)
    {
      MakeSave(9);
      file.assign(Block() + 256, Block() + 5120);
      file[200] ^= 0x10;
    }
    Put(Title() / "zelvo.sav", file);
    MakeSave(1); // an earlier save in the block must not show through
    EXPECT_EQ(handoffLoadSave(SAVE_ZELVO), -1) << damage;
    EXPECT_EQ(g_handoffBlock.size, 0u);
    EXPECT_EQ(g_handoffBlock.payload[5], 0);
    EXPECT_EQ(handoffIsValid(), 1); // empty and sealed
  }
}

// The card goes during operation N of the pause's autosave ("option.sav", then "zelvo.sav")
// over older ones: afterwards each file loads whole, as the new save or (when the save did not
// finish) as the old one, and the other programs' files are as they were.
TEST_F(McWrite, CardPulledAtEachStepLeavesOldOrNewSave)
{
  int completedAt = 0;
  for (uint32_t pullAt = 1; pullAt < 80 && !completedAt; ++pullAt)
  {
    MakeTitleDir();
    std::memset(Block(), 0x11, HANDOFF_OPTION_AREA);
    MakeSave(5);
    ASSERT_EQ(handoffSaveToCard(SAVE_OPTION), 1);
    ASSERT_EQ(handoffSaveToCard(SAVE_ZELVO), 1);
    const std::vector<uint8_t> old(Block() + 256, Block() + 5120);
    std::memset(Block(), 0x22, HANDOFF_OPTION_AREA);
    MakeSave(77);
    const std::vector<uint8_t> fresh(Block() + 256, Block() + 5120);
    hw::CardFaults faults;
    faults.pull_at = pullAt;
    hw::ProcessMemoryCards().SetFaults(0, 0, faults);
    const bool saved = handoffSaveToCard(SAVE_OPTION) == 1 && handoffSaveToCard(SAVE_ZELVO) == 1;
    hw::ProcessMemoryCards().SetFaults(0, 0, {});
    hw::ProcessMemoryCards().Insert(0, 0);
    if (saved && hw::ProcessMemoryCards().IsInserted(0, 0))
      completedAt = static_cast<int>(pullAt);

    // The next boot.
    std::memset(Block(), 0, HANDOFF_OPTION_AREA);
    MakeSave(200);
    ASSERT_EQ(handoffLoadSave(SAVE_OPTION), 1) << pullAt;
    const uint8_t option = Block()[0];
    EXPECT_TRUE(option == 0x22 || (!saved && option == 0x11)) << pullAt;
    EXPECT_EQ(std::vector<uint8_t>(Block(), Block() + HANDOFF_OPTION_AREA),
              std::vector<uint8_t>(HANDOFF_OPTION_AREA, option))
        << pullAt;
    ASSERT_EQ(handoffLoadSave(SAVE_ZELVO), 1) << pullAt;
    const std::vector<uint8_t> got(Block() + 256, Block() + 5120);
    EXPECT_TRUE(got == fresh || (!saved && got == old)) << pullAt;
    EXPECT_EQ(Bytes(Title() / "kesh.sav"), std::vector<uint8_t>(81664, 0x4B)) << pullAt;
    EXPECT_EQ(Bytes(Title() / "qtgames.sav"), std::vector<uint8_t>(24580, 0x51)) << pullAt;
  }
  EXPECT_GT(completedAt, 6);
}

// A card without room for the new file beside the old one is found before anything is written:
// the save fails and both files are as they were.
TEST_F(McWrite, FullCardLosesNothing)
{
  MakeTitleDir();
  std::memset(Block(), 0x11, HANDOFF_OPTION_AREA);
  MakeSave(5);
  ASSERT_EQ(handoffSaveToCard(SAVE_OPTION), 1);
  ASSERT_EQ(handoffSaveToCard(SAVE_ZELVO), 1);
  const std::vector<uint8_t> option = Bytes(Title() / "option.sav");
  const std::vector<uint8_t> save = Bytes(Title() / "zelvo.sav");
  for (int64_t free : {0, 1, 5})
  {
    hw::CardFaults faults;
    faults.free_clusters = free;
    hw::ProcessMemoryCards().SetFaults(0, 0, faults);
    std::memset(Block(), 0x22, HANDOFF_OPTION_AREA);
    MakeSave(77);
    EXPECT_EQ(free < 2 ? handoffSaveToCard(SAVE_OPTION) : handoffSaveToCard(SAVE_ZELVO), -1)
        << free;
    EXPECT_EQ(Bytes(Title() / "option.sav"), option) << free;
    EXPECT_EQ(Bytes(Title() / "zelvo.sav"), save) << free;
    EXPECT_FALSE(fs::exists(Title() / "zelvo.sav.new")) << free;
  }
  hw::ProcessMemoryCards().SetFaults(0, 0, {});
}

TEST_F(McWrite, FirstSaveMakesTheTitleDirectoryWithoutTouchingTheClassicFile)
{
  fs::remove_all(Title());
  Put(Title() / "qtgames.sav", std::vector<uint8_t>(24580, 0x51));
  hw::ProcessMemoryCards().Pull(0, 0);
  hw::ProcessMemoryCards().Insert(0, 0);
  g_mcSlots[0].hasIcon = 0;
  // No icon on the disc: the directory stops at its marker and nothing is saved.
  MakeSave(4);
  EXPECT_EQ(handoffSaveToCard(SAVE_ZELVO), -1);
  EXPECT_EQ(Bytes(Title() / "BASLUS-37580"),
            (std::vector<uint8_t>{'V', 'E', 'X', 'L', 'O', 'R', 'I', 'N', 0}));
  EXPECT_FALSE(fs::exists(Title() / "zelvo.sav"));
  EXPECT_EQ(Bytes(Title() / "qtgames.sav"), std::vector<uint8_t>(24580, 0x51));

  // The title in full-width codes: 25 of them and the two-byte end.
  uint8_t sjis[68] = {};
  mcAsciiToSjis("Corvale Arcade Trovelle 3", sjis);
  EXPECT_EQ(sjis[0], 0x82);
  EXPECT_EQ(sjis[1], 0x62); // 'C'
  EXPECT_EQ(sjis[14], 0x81);
  EXPECT_EQ(sjis[15], 0x40); // the space
  EXPECT_EQ(sjis[48], 0x82);
  EXPECT_EQ(sjis[49], 0x52); // '3'
  EXPECT_EQ(sjis[50] | sjis[51], 0);
  EXPECT_EQ(mcAsciiCharToSjis(0x7F), 0);
}
} // namespace
