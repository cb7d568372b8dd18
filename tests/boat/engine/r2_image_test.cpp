// r2_image_test.cpp -- the world data file through the disk image: one synchronous read per
// 64 KB window, and a recorded linear-load phase replayed after the image's file changed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "boat/engine/flow.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
using namespace r2test;

class BoatR2Image : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    Folder();
    fake_server::Start();
    eeRpcInit(0);
    diInit();
    ps2FileInit();
    ASSERT_GE(diOpenImage("host0:ZELVO.IMG"), 0);
  }
};

// A world whose file ends on a window boundary: 40 entries of mixed sizes and a pad.
std::vector<Entry> World(uint8_t salt)
{
  std::vector<Entry> e;
  for (int i = 0; i < 40; ++i)
  {
    char name[12];
    std::snprintf(name, sizeof(name), "GOBJECT_%03d", i);
    Entry x = Data(name, 4 * static_cast<size_t>(1000 + 997 * (i % 7)), {{"", 4}});
    for (uint8_t& b : x.data)
      b = static_cast<uint8_t>(b + salt);
    e.push_back(x);
  }
  e.push_back(Data("_PAD_______", 4));
  // Grow the pad until the file ends on a window boundary.
  for (;;)
  {
    Bytes bytes;
    std::string error;
    r2build::Build(e, {}, &bytes, &error);
    const size_t rest = bytes.size() % 0x10000;
    if (rest == 0)
      break;
    e.back().data.resize(e.back().data.size() + 0x10000 - rest);
  }
  return e;
}

// Reads every entry's record whole, in directory order.
std::vector<Bytes> ReadAll()
{
  std::vector<Bytes> out;
  for (uint32_t i = 0; i < r2_EntryCount(); ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    Bytes b(r2_EntrySize(&info));
    EXPECT_EQ(
        r2_ReadAt(b.data(), static_cast<uint32_t>(b.size()), static_cast<int32_t>(info.offset)), 1);
    out.push_back(b);
  }
  return out;
}

TEST_F(BoatR2Image, OneSynchronousReadPerWindow)
{
  Reset();
  const std::vector<Entry> world = World(0);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(r2build::Build(world, {}, &bytes, &error));
  ASSERT_EQ(bytes.size() % 0x10000, 0u);
  fake_server::AddFile("world.r2", bytes, false);
  fake_server::Get().reads.clear();
  ASSERT_EQ(r2_Open("world.r2"), 1);
  EXPECT_EQ(r2_EntryCount(), 41u);
  const std::vector<Bytes> records = ReadAll();
  for (uint32_t i = 0; i < 40; ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    EXPECT_EQ(std::memcmp(records[i].data() + 4, world[i].data.data(), world[i].data.size()), 0);
  }
  std::set<int32_t> windows;
  for (const fake_server::Read& r : fake_server::Get().reads)
  {
    EXPECT_EQ(r.size, 0x10000);
    EXPECT_EQ(r.offset % 0x10000, 0);
    windows.insert(r.offset);
  }
  const size_t touched = 1 + (bytes.size() - 0x200000) / 0x10000;
  EXPECT_EQ(fake_server::Get().reads.size(), touched) << "each window read once";
  EXPECT_EQ(windows.size(), touched);
  r2_Shutdown();
}

// Turns between a few places of the file (a shared record and the records that refer to it)
// read each of their windows once; a fifth place retags the least recently used window only.
TEST_F(BoatR2Image, TurnsBetweenPlacesReadEachWindowOnce)
{
  Reset();
  const std::vector<Entry> world = World(3);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(r2build::Build(world, {}, &bytes, &error));
  fake_server::AddFile("turns.r2", bytes, false);
  ASSERT_EQ(r2_Open("turns.r2"), 1);
  fake_server::Get().reads.clear();
  // Five entries, each inside one window of its own.
  std::vector<uint32_t> picks;
  std::set<uint32_t> seen;
  for (uint32_t i = 0; i < 40 && picks.size() < 5; ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    const uint32_t window = info.offset / 0x10000;
    const uint32_t last = (info.offset + r2_EntrySize(&info) - 1) / 0x10000;
    if (window == last && seen.insert(window).second)
      picks.push_back(i);
  }
  ASSERT_EQ(picks.size(), 5u);
  auto read = [&](uint32_t i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    Bytes b(r2_EntrySize(&info));
    EXPECT_EQ(
        r2_ReadAt(b.data(), static_cast<uint32_t>(b.size()), static_cast<int32_t>(info.offset)), 1);
    EXPECT_EQ(std::memcmp(b.data() + 4, world[i].data.data(), world[i].data.size()), 0) << i;
  };
  // The first touches fill the windows with the four places (whatever the open read before).
  for (size_t k = 0; k < 4; ++k)
    read(picks[k]);
  const size_t first = fake_server::Get().reads.size();
  EXPECT_LE(first, 4u);
  for (int turn = 0; turn < 3; ++turn)
    for (size_t k = 1; k < 4; ++k)
    {
      read(picks[0]);
      read(picks[k]);
    }
  EXPECT_EQ(fake_server::Get().reads.size(), first) << "the turns read no window again";
  // A fifth place takes the least recently used window (the second place's, last used in the
  // last turn but two); the others stay.
  read(picks[4]);
  EXPECT_EQ(fake_server::Get().reads.size(), first + 1);
  read(picks[0]);
  read(picks[2]);
  read(picks[3]);
  EXPECT_EQ(fake_server::Get().reads.size(), first + 1);
  read(picks[1]);
  EXPECT_EQ(fake_server::Get().reads.size(), first + 2);
  r2_Shutdown();
}

TEST_F(BoatR2Image, RecordedPhaseReplaysTheSameBytes)
{
  Reset();
  Bytes original;
  std::string error;
  ASSERT_TRUE(r2build::Build(World(0), {}, &original, &error));
  fake_server::AddFile("world.r2", original, false);

  llSetMode(1);
  llOpen("phase.lin");
  ASSERT_GE(s_ll._fd, 0);
  ASSERT_EQ(r2_Open("world.r2"), 1);
  const uint32_t check = r2_GetCheckValue();
  const std::vector<Bytes> recorded = ReadAll();
  llClose();
  r2_Shutdown();

  std::ifstream lin(Folder() / "phase.lin", std::ios::binary);
  const Bytes stream((std::istreambuf_iterator<char>(lin)), {});
  ASSERT_GT(stream.size(), 0x10000u);
  fake_server::AddFile("lins\\phase.lin", stream, false);

  // The image's world file changes; the replay still delivers the recorded bytes.
  Bytes changed;
  ASSERT_TRUE(r2build::Build(World(9), {}, &changed, &error));
  fake_server::AddFile("world.r2", changed, false);
  Reset();
  llSetMode(2);
  llOpen("phase.lin");
  ASSERT_GE(s_ll._fd, 0);
  fake_server::Get().reads.clear();
  ASSERT_EQ(r2_Open("world.r2"), 1);
  EXPECT_EQ(r2_GetCheckValue(), check);
  EXPECT_EQ(ReadAll(), recorded);
  llClose();
  llSetMode(0);
  r2_Shutdown();

  // Off again: the changed file is read.
  Reset();
  ASSERT_EQ(r2_Open("world.r2"), 1);
  EXPECT_NE(ReadAll(), recorded);
  r2_Shutdown();
}
} // namespace
