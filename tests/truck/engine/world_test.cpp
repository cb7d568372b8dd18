// world_test.cpp -- the world file read through klvrn: header checks, the directory (trusted
// no further than the file and the heap), patched sizes and references from piece files, the
// check value, look-ups, the engine's start-up table, the file slots and replay without seeks.
#include <algorithm>
#include <cstring>

#include "port/ps2File.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/file.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"

namespace
{
using namespace truck_test;

// Starts from the undamaged demo world, so the used count and check value can be compared with
// those worked out from the same entry list that built the disc.
TEST(TruckWorld, PatchedSizesCheckValueAndLookUps)
{
  const std::vector<Entry> world = Demo();
  OpenWorld("world", world);
  EXPECT_EQ(r2_UsedEntries(), world.size());
  EXPECT_EQ(r2_GetCheckValue(), truckworld::CheckValue(world));
  R2EntryInfo info;
  r2_GetEntryInfo(r2_FindEntry("hmttunnelh1"), &info);
  EXPECT_STREQ(info.name, "HMTTUNNELH1") << "lower-case names are found";
  // 608 + 36 = 644 bytes must be reported for this entry.
  EXPECT_EQ(info.size, 608u + 36) << "the patched size";
  // Indices run from 0 to the used count less 1. The first one past the end gives null, which is
  // what ends a loop over the entries.
  EXPECT_EQ(r2_EntryAt(static_cast<int32_t>(r2_UsedEntries())), nullptr);
  EXPECT_NE(r2_EntryAt(static_cast<int32_t>(r2_UsedEntries()) - 1), nullptr);
  EXPECT_EQ(r2_FindEntryIndex("NOSUCHENTRY"), -1);
  EXPECT_EQ(r2_FindEntryIndex("SHORT"), -1);
  // The references of a patched entry come from its piece file, the others' from gd3.r2.
  for (const char* name : {"HMTTUNNELH1", "GTRUCK_BODY"})
  {
    const R2IndexRecord* rec = r2_FindEntry(name);
    R2Reference refs[8];
    ASSERT_TRUE(r2_ReadReferences(refs, rec)) << name;
    // Index 1 is the second reference. The first letter tells the two cases apart: H for the
    // patched entry, G for the other.
    EXPECT_STREQ(refs[1].name, name[0] == 'H' ? "GTRUCK_BODY" : "TROAD_DIRAA") << name;
  }
  // The index lies at the high end from boot, below every later mark.
  EXPECT_GE(reinterpret_cast<uint8_t*>(r2_EntryAt(0)), static_cast<uint8_t*>(level_GetMark()));
}

// gd3.r2 of the demo world with its bytes changed.
std::vector<mkgdf::Input> Damaged(void (*change)(mkgdf::Bytes&))
{
  // The change runs on the finished bytes of files[0], after the builder is done, so nothing it
  // computed is adjusted to match the damage. EXPECT is used because gtest's ASSERT macros cannot
  // return from a function with a result.
  std::vector<mkgdf::Input> files;
  std::string error;
  EXPECT_TRUE(truckworld::Files(Demo(), &files, &error));
  change(files[0].bytes);
  return files;
}

// Copies the value in the host's byte order. memcpy lets the offset be unaligned, and b must
// already reach at + 4.
void Put32(mkgdf::Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(&b[at], &v, 4);
}

// Two outcomes are kept apart: a bad header makes r2_Open return 1, while a bad directory still
// opens with 0 and loses entries. One entry out of range costs only itself, but a count that
// cannot fit leaves the index empty.
TEST(TruckWorld, RefusedHeadersAndUntrustedDirectories)
{
  struct Case
  {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(mkgdf::Bytes&);
    int open;
    const char* message;
    uint32_t used;
  };
  const uint32_t all = static_cast<uint32_t>(Demo().size());
  const Case cases[] = {
      {"byte 19 not NUL", [](mkgdf::Bytes& b) { b[19] = 'X'; }, 1,
       ">>> Invalid R2 header signature: 'Tobiq Ferneld Rules'\n", 0},
      {"header size 137", [](mkgdf::Bytes& b) { Put32(b, 20, 137); }, 1,
       ">>> Unsupported R2 header size: 137\n", 0},
      {"version 1", [](mkgdf::Bytes& b) { Put32(b, 24, 1); }, 1, ">>> Unsupported R2 version: 1\n",
       0},
      {"count past the file", [](mkgdf::Bytes& b) { Put32(b, 44, 0x7FFFFFF); }, 0,
       ">>> R2 directory of 134217727 entries does not fit the file or the level heap.\n", 0},
      {"an entry leaving the file",
       [](mkgdf::Bytes& b) { Put32(b, 0x200000 + 76 * 2 + 4, 0x7FFFF0); }, 0, ">>> R2 entry 2 ",
       all - 1},
  };
  for (const Case& c : cases)
  {
    std::vector<mkgdf::Input> files = Damaged(c.change);
    // The boot steps are spelled out here because OpenWorld asserts that r2_Open returns 0, which
    // the refused headers do not.
    ASSERT_TRUE(truck_support::BootArchive("damaged", files)) << c.what;
    sys_Shutdown();
    ASSERT_EQ(truck_support::StartEngine(), 1);
    // Empties the start-up text, so the message looked for below can only come from r2_Open.
    truck_support::TakeDebugLog();
    EXPECT_EQ(r2_Open("gd3.r2"), c.open) << c.what;
    EXPECT_NE(truck_support::TakeDebugLog().find(c.message), std::string::npos) << c.what;
    EXPECT_EQ(r2_UsedEntries(), c.used) << c.what;
    // An opened world file keeps its slot, even with an empty index; a refused one must give it
    // back.
    EXPECT_EQ(file_SlotsInUse(), c.open ? 0 : 1) << c.what;
    if (c.used == 0)
    {
      EXPECT_EQ(r2_FindEntry("GTRUCK_BODY"), nullptr) << "the engine runs on with an empty index";
    }
  }
}

TEST(TruckWorld, StartUpRunsTheTableInOrderAndStopsAtAFailure)
{
  OpenWorld("startup", Demo());
  // OpenWorld has already taken the calls of its own start, so the engine is started again to
  // record a fresh list.
  sys_Shutdown();
  ASSERT_EQ(truck_support::StartEngine(), 1);
  std::vector<std::string> order;
  for (const std::string& c : truck_support::TakeCalls())
    if (c.rfind("init ", 0) == 0)
      order.push_back(c.substr(5));
  const std::vector<std::string> stood = {"samplebanks", "sound", "streams"};
  EXPECT_EQ(order, stood) << "the stand-ins' entries, in table order";
  int i = 0;
  for (const SysStartupEntry* e = sys_StartupTable(); i < SYS_STARTUP_ENTRIES; ++e, ++i)
    EXPECT_NE(e->init, nullptr);
  EXPECT_STREQ(sys_StartupTable()[0].name, "obsys");
  EXPECT_STREQ(sys_StartupTable()[8].name, "file");
  truck_support::FailEntry("samplebanks");
  sys_Shutdown();
  // Drops the calls made by the shutdown, leaving only those of the failing start.
  truck_support::TakeCalls();
  EXPECT_EQ(truck_support::StartEngine(), 0);
  const std::vector<std::string> calls = truck_support::TakeCalls();
  EXPECT_EQ(calls.back(), "stream_Shutdown") << "a failed entry shuts the engine down";
  // Sound follows samplebanks in the table, so its init must not run once samplebanks has failed.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "init sound"), 0);
  EXPECT_FALSE(sys_IsStarted());
  truck_support::FailEntry("");
}

TEST(TruckFiles, SlotsOpenCloseAndWholeFiles)
{
  OpenWorld("files", Demo(), {{"empty.bin", {}}, {"five.bin", {1, 2, 3, 4, 5}}});
  // Frees the slot held by the world file; the counts of 0 and the handle of 0 below depend on it.
  r2_Close();
  void* buffer = nullptr;
  void* mark = level_GetMark();
  EXPECT_EQ(file_LoadWhole("five.bin", &buffer), 5);
  EXPECT_EQ(static_cast<uint8_t*>(buffer)[4], 5);
  // The buffer lies just below the old mark: 5 + 1 = 6 bytes, rounded up to 8.
  EXPECT_EQ(static_cast<uint8_t*>(mark) - static_cast<uint8_t*>(buffer), 8)
      << "size + 1 rounded up";
  EXPECT_EQ(file_LoadWhole("empty.bin", &buffer), 0);
  EXPECT_EQ(file_LoadWhole("missing.bin", &buffer), -3) << "a failed open is no slot";
  EXPECT_EQ(file_LoadWhole(nullptr, &buffer), -1);
  EXPECT_EQ(file_LoadWhole("five.bin", nullptr), -2);
  EXPECT_EQ(file_SlotsInUse(), 0);
  // The port layer's first slot is 0: closing it frees it for good.
  for (int round = 0; round < 3; ++round)
  {
    FileSlot* a = file_Open("five.bin", "rb");
    ASSERT_NE(a, nullptr) << round;
    EXPECT_EQ(a->handle, 0);
    file_Close(a);
  }
  truck_support::TakeDebugLog();
  EXPECT_EQ(file_Open("five.bin", "wb"), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("\"rb\" only"), std::string::npos);
  // No slot is in use at this point, so FILE_SLOTS allocations fill the table exactly and the next
  // one must fail.
  std::vector<FileSlot*> slots;
  for (int i = 0; i < FILE_SLOTS; ++i)
    slots.push_back(file_AllocSlot());
  EXPECT_EQ(file_AllocSlot(), nullptr) << "a full table gives no slot";
  EXPECT_NE(truck_support::TakeDebugLog().find("all 10 file slots"), std::string::npos);
  for (FileSlot* s : slots)
    file_Close(s);
  const uint32_t free = level_BytesFree();
  // Leaves at most 4 bytes free, too few for the 8 that five.bin takes. The load then fails after
  // the file was opened, and its slot must still be released.
  levelheap_Alloc(free - 4, 0);
  EXPECT_EQ(file_LoadWhole("five.bin", &buffer), -7);
  EXPECT_EQ(file_SlotsInUse(), 0);
}
} // namespace
