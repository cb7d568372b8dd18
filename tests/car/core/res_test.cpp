// res_test.cpp -- data sets read from the stand-in port server's image and linked in place:
// sharing, handles, trimming, held sets, linking models and placements, refused sets and slots.
#include <gtest/gtest.h>

#include <cstring>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/car_fakes.h"
#include "tests/support/car/heap_check.h"
#include "tools/mkcarsets/set_builder.h"
#include "tests/support/car/port_disc.h"

namespace
{
// Loads data sets through res_Load from a fake file server and checks the slot table, the linked
// model, picture and placement tables, and the heap. The server's files are registered once for
// the suite and outlive each test, so a test that swaps a file for a damaged one puts a good one
// back. Slots, in contrast, are emptied after each test, which lets tests count on low slot
// numbers and on an unchanged largest free block. The CarChunk test needs none of this: it drives
// the chunk functions directly on static blocks.
constexpr int TRACK1 = RES_FIRST_TRACK;
constexpr int TRACK1_ROAD = RES_FIRST_ROAD;
constexpr int CAR1 = RES_FIRST_CAR;
constexpr int ATTRACT = 40;

// The path comes from the row's name in the file table, so tests name a set by its row. Adding a
// row again replaces its bytes for later loads, which the refusal tests rely on.
void AddSet(int fileIndex, const carset::Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[fileIndex], bytes, false);
}

// The models are deliberately out of name order, so that the linker's sorting shows.
// SIXTEEN_CHARS_XY fills all 16 bytes of a name and leaves no room for a terminating zero.
carset::Bytes CarSet()
{
  carset::Set s;
  s.models = {{"BODY", 2.0f, 2},
              {"HOODSHEEN", 1.0f, 1},
              {"BRAKE_FL", 0.5f, 1},
              {"WHEEL_FL", 0.5f, 2},
              {"SIXTEEN_CHARS_XY", 1.0f, 1}};
  s.pictures = {{"paint"}, {"glass"}};
  return carset::Build(s);
}

// TREE1 is both a model and a placement, while BARRIER has no model in the set. Three PLHD records
// and two placements give counts that cannot be mistaken for one another.
carset::Bytes TrackSet()
{
  carset::Set s;
  s.models = {{"TREE1", 4.0f, 1}};
  s.pictures = {{"road"}, {"sky"}};
  s.plhdRecords = 3;
  s.placements = {{"TREE1", 1, 0, 2}, {"BARRIER", 3, 0, 4}};
  s.worldHeader = true;
  return carset::Build(s);
}

class CarRes : public ::testing::Test
{
protected:
  // Every row first gets an empty set, so any row can be loaded; the rows with content then
  // replace theirs. Rows 1 and 5 are filled with different letters, which lets a test tell from
  // the first byte of a buffer which file it holds.
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddSet(i, carset::Empty());
    AddSet(CAR1, CarSet());
    AddSet(TRACK1, TrackSet());
    AddSet(TRACK1_ROAD, carset::Bytes(1000, 7)); // no display data: never parsed
    AddSet(1, carset::Bytes(12283, 's'));
    AddSet(5, carset::Bytes(12514, 'f'));
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  void SetUp() override
  {
    car_fakes::Reset();
    m_largest = heap_LargestFree(nullptr);
  }
  // The loop visits empty slots as well, so both calls must accept a slot with nothing in it. The
  // hold is dropped before the unload so that a set retained by a test does not carry over into
  // the next one.
  void TearDown() override
  {
    for (int i = 0; i < RES_SLOT_COUNT; ++i)
    {
      res_Release(i);
      res_Unload(i, 0);
    }
    // The limit is a global that loads raise, so the next test has to start from zero again.
    g_displaySetLimit = 0;
    EXPECT_EQ(heap_LargestFree(nullptr), m_largest) << "every buffer went back";
    EXPECT_EQ(car_test::CheckHeapChain(g_mainHeap), "");
  }
  // Only the difference between two calls means anything, as loads before the first call have been
  // counted too.
  static size_t Reads() { return fake_server::Get().reads.size(); }
  uint32_t m_largest = 0;
};

TEST_F(CarRes, AResidentSetIsSharedUnlessForcedNew)
{
  const int a = res_Load(ATTRACT, 0, 0, 0, nullptr);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(res_IsReady(a));
  const size_t reads = Reads();
  EXPECT_EQ(res_Load(ATTRACT, 0, 0, 0, nullptr), a);
  EXPECT_EQ(Reads(), reads) << "nothing read for a shared set";
  // The second argument forces a new copy even though the file is resident.
  const int b = res_Load(ATTRACT, 1, 0, 0, nullptr);
  EXPECT_NE(b, a);
  EXPECT_GT(Reads(), reads) << "force new reads the file again";
  // With two copies resident, the search answers the first one loaded.
  EXPECT_EQ(res_Find(ATTRACT), a);
  // Two slots hold the file at this point, so the -1 below shows that both were unloaded and not
  // just the first.
  res_UnloadFile(ATTRACT);
  EXPECT_EQ(res_Find(ATTRACT), -1);
}

TEST_F(CarRes, HandleCopiesAreSharedOnlyWhenEitherKindIsAsked)
{
  // The fourth argument selects the kind of copy: 1 asks for one behind a heap handle, 0 for a
  // plain one, and -1 accepts either.
  const int h = res_Load(RES_FIRST_FONT_TEX, 0, 0, 1, nullptr);
  ASSERT_GE(h, 0);
  EXPECT_EQ(g_dataSetSlots[h].viaHandle, 1);
  // For a handle copy res_GetData answers the handle, and res_Buffer follows it to the bytes. Code
  // that reads the set must use res_Buffer.
  EXPECT_EQ(res_Buffer(h), heap_Deref(static_cast<uint32_t*>(res_GetData(h))));
  EXPECT_EQ(res_Load(RES_FIRST_FONT_TEX, 0, 0, -1, nullptr), h);
  // A resident handle copy does not satisfy a request for a plain one, so the file gets a second
  // slot.
  const int plain = res_Load(RES_FIRST_FONT_TEX, 0, 0, 0, nullptr);
  EXPECT_NE(plain, h);
  EXPECT_EQ(g_dataSetSlots[plain].viaHandle, 0);
  EXPECT_TRUE(res_IsReady(h));
}

TEST_F(CarRes, ASetWithoutDisplayDataIsLinkedAtOnceAndNeverReady)
{
  const int s = res_Load(TRACK1_ROAD, 0, 0, 0, nullptr);
  ASSERT_GE(s, 0);
  // Loaded and ready are separate states: a set without display data is complete as soon as it is
  // read, but it has nothing to draw and so never answers ready.
  EXPECT_EQ(res_IsLoaded(s), 1);
  EXPECT_EQ(res_IsReady(s), 0);
  // Sizes are trimmed to a multiple of 32: 1,000 bytes need 32 units, which is 1,024.
  EXPECT_EQ(g_dataSetSlots[s].size, 1024u) << "trimmed to the 1,000-byte file";
  EXPECT_EQ(std::string(g_gameFileTable.name[TRACK1_ROAD]), "track1road.lzs");
}

TEST_F(CarRes, BuffersAreReservedRoundedAndTrimmedUnlessKept)
{
  // 11,704 bytes reach into a sixth unit of 2,048, so the buffer is 6 * 2,048 = 12,288 bytes.
  EXPECT_EQ(g_gameFileTable.reservedSize[0], 11704u);
  const int kept = res_Load(0, 0, 0, 0, nullptr);
  EXPECT_EQ(g_dataSetSlots[kept].size, 12288u) << "keepSize: the whole 2,048-rounded buffer";
  const int trimmed = res_Load(CAR1, 0, 0, 0, nullptr);
  EXPECT_EQ(g_dataSetSlots[trimmed].size, (CarSet().size() + 31) & ~31u);
  // The heap's own size must agree with the slot's, which shows that the block itself shrank and
  // not only the number recorded for it.
  EXPECT_EQ(heap_GetSize(res_GetData(trimmed)), g_dataSetSlots[trimmed].size);
}

TEST_F(CarRes, HeldSetsSurviveUnloadAllAndTheLimitDrops)
{
  const int msg = res_Load(5, 0, 0, 0, nullptr);
  const int held = res_Load(ATTRACT, 0, 0, 0, nullptr);
  const int car = res_Load(CAR1, 0, 0, 0, nullptr);
  res_Retain(held);
  // The limit is one past the highest display set. Slots fill from 0, so the three loads take 0, 1
  // and 2 and the limit is 3; after the unload only slot 1 is held and it falls to 2.
  EXPECT_EQ(g_displaySetLimit, car + 1);
  // Clearing the log here makes the count and the first entry below speak of res_UnloadAll alone.
  car_fakes::Calls().clear();
  res_UnloadAll();
  EXPECT_EQ(res_Find(ATTRACT), held);
  EXPECT_EQ(res_Find(CAR1), -1);
  // The model table points into the set's buffer, so it must be emptied together with it.
  EXPECT_FALSE(g_modelSets[car].records);
  EXPECT_EQ(res_Find(5), -1) << "the message file is not held here";
  EXPECT_EQ(g_displaySetLimit, held + 1);
  EXPECT_TRUE(res_IsReady(held));
  EXPECT_EQ(car_fakes::Count("msg_Init"), 1u);
  EXPECT_EQ(car_fakes::Calls().front(), "game_FreePadPrompt") << "the tables reset first";
  (void)msg;
}

TEST_F(CarRes, ACarSetLinksItsModelsAndInflatesItsSheens)
{
  // The fake object linker fails for this name, which makes the model lose a level: the file gives
  // WHEEL_FL two and the linked record keeps one.
  car_fakes::MissingObjects() = {"WHEEL_FL"};
  const int s = res_Load(CAR1, 0, 0, 0, nullptr);
  ASSERT_TRUE(res_IsReady(s));
  ASSERT_EQ(g_modelSets[s].count, 5);
  const ModelRecord* m = g_modelSets[s].records.get();
  EXPECT_STREQ(m[0].name, "BODY") << "models sorted by name";
  EXPECT_EQ(m[0].lodCount, 2);
  const uint32_t base = console::ee::AddrOf(res_Buffer(s));
  EXPECT_GT(m[0].lods[1].object.addr(), base) << "offsets became addresses";
  EXPECT_EQ(std::memcmp(m[0].lods[1].object.get(), "BODY", 4), 0);
  // Sorted, the names run BODY, BRAKE_FL, HOODSHEEN, SIXTEEN_CHARS_XY, WHEEL_FL, so the wheel is
  // at 4 although the file lists it fourth.
  const ModelRecord& wheel = m[4];
  EXPECT_EQ(std::string(wheel.name, 8), "WHEEL_FL");
  EXPECT_EQ(wheel.lodCount, 1) << "the second level did not link";
  EXPECT_EQ(car_fakes::Count("obj_InflateRound"), 1u);
  EXPECT_EQ(car_fakes::Count("obj_Inflate"), 1u);
  EXPECT_EQ(car_fakes::Count("obj_Link:SIXTEEN_CHARS_XY"), 1u) << "a 16-byte name is bounded";
  // One call for each picture of the set, paint and glass.
  EXPECT_EQ(car_fakes::Count("res_MarkSpecialTextures"), 2u);
  EXPECT_EQ(car_fakes::Count("obj_ResolveMaterials"), 1u);
  EXPECT_EQ(car_fakes::Count("obj_LoadSet:" + std::to_string(s) + ":car1"), 1u);
  EXPECT_EQ(car_fakes::Count("input_ScanPorts"), 1u);
  // Linking turns file offsets into addresses in place. A second pass over the same words would
  // add the base again and send every pointer past the buffer, so the address must stay as it was.
  const uint32_t linked = m[0].lods[1].object.addr();
  res_LinkSet(s, 1, 0);
  EXPECT_EQ(m[0].lods[1].object.addr(), linked) << "a linked set is not relocated twice";
}

TEST_F(CarRes, ATrackSetBindsItsPlacementsAndPaintJobsMarkNothing)
{
  const int s = res_Load(TRACK1, 0, 0, 0, nullptr);
  ASSERT_TRUE(res_IsReady(s));
  ASSERT_EQ(g_trackPlacements.count, 2);
  const uint8_t* rec = g_trackPlacements.records.get();
  uint32_t w7;
  // The word at byte 24 of a record was an offset in the file; after linking it holds the address
  // of the placement's name.
  std::memcpy(&w7, rec + 24, 4);
  EXPECT_EQ(std::memcmp(console::ee::HostPtr<char>(w7), "TREE1", 5), 0);
  EXPECT_EQ(g_plhdSets[s].count, 3);
  res_Unload(s, 0);
  EXPECT_FALSE(g_trackPlacements.records) << "no placements left pointing into a freed buffer";
  car_fakes::Reset();
  res_Load(RES_FIRST_PAINT_JOB, 0, 0, 0, nullptr);
  EXPECT_EQ(car_fakes::Count("res_MarkSpecialTextures"), 0u);
}

TEST_F(CarRes, HostileSetsAreRefusedAndStayUnlinked)
{
  // The bytes are taken by value, so each case damages its own copy and the good set stays intact
  // for the next.
  auto withWord = [](carset::Bytes b, size_t at, uint32_t v)
  {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  const carset::Bytes good = CarSet();
  // The set's first word is the offset of its chunk index and the second the number of entries. An
  // entry has 12 bytes: the id, the chunk's offset at +4 and its record count at +8.
  uint32_t index;
  std::memcpy(&index, good.data(), 4);
  const auto Word = [](const carset::Bytes& b, size_t at)
  {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  struct Case
  {
    const char* what;
    carset::Bytes bytes;
    const char* message;
  };
  // Each case breaks one field. The first model starts at byte 16 with its level count in the
  // upper half of the word at +20, so 0x00070000 means 7 levels where 4 is the most. The last case
  // adds 1 to the models' offset, which stays inside the set but is no longer aligned.
  const Case cases[] = {
      {"cut", carset::Bytes(good.begin(), good.begin() + 40), "index lies outside"},
      {"tiny", carset::Bytes(4, 0), "shorter than its index header"},
      {"entry count", withWord(good, 4, 0x10000000), "index lies outside"},
      {"chunk count", withWord(good, index + 8, 100000), "a chunk lies outside"},
      {"level count", withWord(good, 16 + 20, 0x00070000), "level count is outside 0-4"},
      {"level offset", withWord(good, 16 + 24 + 8, 0x7ffffff0), "object lies outside"},
      {"models off a word", withWord(good, index + 4, Word(good, index + 4) + 1),
       "off a word boundary"},
  };
  for (const Case& c : cases)
  {
    AddSet(CAR1, c.bytes);
    testing::internal::CaptureStdout();
    const int s = res_Load(CAR1, 0, 0, 0, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // A refused set still has its slot and buffer, so the load answers a valid slot and only
    // res_IsLoaded tells of the refusal. The caller must unload it, as the end of the loop does.
    ASSERT_GE(s, 0) << c.what;
    EXPECT_EQ(res_IsLoaded(s), 0) << c.what;
    EXPECT_FALSE(g_modelSets[s].records) << c.what;
    EXPECT_NE(out.find(">>> res: car1.lzs refused"), std::string::npos) << c.what << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << out;
    res_Unload(s, 0);
  }
  AddSet(CAR1, CarSet());
  // A track's placement with an offset past the set.
  carset::Bytes track = TrackSet();
  // The loop walks the index to find the placement chunk by its id, since its position depends on
  // what the builder wrote before it. The damaged word belongs to the first placement and points
  // one byte beyond the end of the set.
  uint32_t tindex, chunks;
  std::memcpy(&tindex, track.data(), 4);
  std::memcpy(&chunks, track.data() + 4, 4);
  for (uint32_t i = 0; i < chunks; ++i)
  {
    uint32_t id, at;
    std::memcpy(&id, track.data() + tindex + 12 * i, 4);
    std::memcpy(&at, track.data() + tindex + 12 * i + 4, 4);
    if (id == CHUNK_PTHD)
      track = withWord(track, at + 28, uint32_t(track.size()) + 1);
  }
  AddSet(TRACK1, track);
  testing::internal::CaptureStdout();
  const int t = res_Load(TRACK1, 0, 0, 0, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("placement's offsets"), std::string::npos);
  EXPECT_EQ(res_IsLoaded(t), 0);
  AddSet(TRACK1, TrackSet());
}

TEST_F(CarRes, SlotNumbersOutsideTheTableDoNothing)
{
  // -1 is what a failed load or search answers, so callers may hand such a result straight to
  // these functions.
  for (int slot : {-1, 64, 1000})
  {
    res_Retain(slot);
    res_Release(slot);
    res_Unload(slot, 0);
    res_LoadFile(slot);
    res_LinkSet(slot, 1, 1);
    res_ResetSlot(slot, 3);
    EXPECT_EQ(res_IsReady(slot), 0);
    EXPECT_EQ(res_IsLoaded(slot), 0);
    EXPECT_EQ(res_GetData(slot), nullptr);
    // 0 is also a valid row, so this answer alone does not tell an invalid slot from one holding
    // row 0.
    EXPECT_EQ(res_GetFileIndex(slot), 0);
  }
  res_Release(res_Find(ATTRACT)); // the -1 of a set that is not resident
  EXPECT_EQ(res_Load(-1, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(res_Load(RES_FILE_COUNT, 0, 0, 0, nullptr), -1);
}

TEST_F(CarRes, WithEverySlotTakenALoadAnswersMinusOneAndReadsNothing)
{
  // Each slot gets a different file, because a repeated one would be shared and take no slot. The
  // answers also show that the lowest free slot is taken first.
  for (int i = 0; i < RES_SLOT_COUNT; ++i)
    ASSERT_EQ(res_Load(RES_FIRST_PAINT_JOB + i, 0, 0, 0, nullptr), i);
  const size_t reads = Reads();
  testing::internal::CaptureStdout();
  EXPECT_EQ(res_Load(ATTRACT, 0, 0, 0, nullptr), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no free slot for attract.lzs"),
            std::string::npos);
  // The slot is looked for before the file is touched, so a refusal costs no read.
  EXPECT_EQ(Reads(), reads);
}

TEST_F(CarRes, LanguagesSwitchInTheMessageBufferAndATooLargeFileIsNotRead)
{
  const int s = res_Load(5, 0, 0, 0, nullptr);
  res_Retain(s);
  // The 12,514-byte file needs seven units of 2,048, which makes 14,336 bytes. That leaves room
  // for the 12,283 bytes of row 1, so the switch can reuse the buffer.
  EXPECT_EQ(g_dataSetSlots[s].size, 14336u);
  // Row 1 replaces row 5 in the same slot, so the slot number and the hold on it stay valid across
  // a change of language.
  res_EnsureLoaded(5, 1);
  EXPECT_EQ(res_GetFileIndex(s), 1);
  EXPECT_EQ(res_IsLoaded(s), 1);
  EXPECT_EQ(static_cast<char*>(res_Buffer(s))[0], 's');
  res_EnsureLoaded(5, 1);
  EXPECT_EQ(res_Find(1), s) << "already loaded: nothing";
  AddSet(2, carset::Bytes(20000, 'i'));
  testing::internal::CaptureStdout();
  res_EnsureLoaded(1, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("texti.lzs is 20000 bytes, its buffer holds 14336"), std::string::npos) << out;
  // The slot keeps its old bytes but no longer counts as loaded, so callers must ask res_IsLoaded
  // before using the text.
  EXPECT_EQ(res_IsLoaded(s), 0);
  EXPECT_EQ(static_cast<char*>(res_Buffer(s))[0], 's') << "nothing was read";
  AddSet(2, carset::Empty());
}

TEST_F(CarRes, EverySetOfTheTableLoadsAndUnloadsLeavingTheHeapAsItWas)
{
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    const int s = res_Load(i, 0, 0, 0, nullptr);
    ASSERT_GE(s, 0) << g_gameFileTable.name[i];
    EXPECT_EQ(res_IsLoaded(s), 1) << g_gameFileTable.name[i];
    // The table's display flag alone decides whether a loaded set becomes ready.
    EXPECT_EQ(res_IsReady(s), g_gameFileTable.hasDisplayData[i]) << i;
    res_Unload(s, 0);
  }
  EXPECT_EQ(std::string(g_gameFileTable.name[8]), "debugfonttex.lzs");
  EXPECT_EQ(std::string(g_gameFileTable.name[39]), "testfontdat.lzs");
  // Paint jobs start at row 77 with twelve to a car, so car 13's twelfth is 77 + 144 + 11 = 232.
  // The names checked here pin rows that are reached by such arithmetic; a row added or removed
  // before them would shift them all.
  EXPECT_EQ(std::string(g_gameFileTable.name[77 + 12 * 12 + 11]), "car13pj12.lzs");
  EXPECT_EQ(std::string(g_gameFileTable.name[251]), "obstacle1.lzs");
  EXPECT_EQ(std::string(g_gameFileTable.name[308]), "obstacle1path.lzs");
  EXPECT_EQ(std::string(g_gameFileTable.name[314]), "track6pathback.lzs");
}

TEST_F(CarRes, TheBootModeAsksForTheIntro)
{
  res_ModeBoot();
  // 2,068 bytes are just over 2 KB and round up to 3.
  EXPECT_EQ(g_profileFileKB, 3);
  // The whole log is compared, so an extra call or a changed order fails as well.
  EXPECT_EQ(car_fakes::Calls(),
            (std::vector<std::string>{"game_FreePadPrompt", "pak_SizeToKB:2068", "mode_Request:4",
                                      "input_SetPortInMenus:-1:1", "input_SetPortFlag:-1:1"}));
}
} // namespace

namespace
{
TEST(CarChunk, BindOnceRelocateAndFind)
{
  const carset::Bytes set = TrackSet();
  alignas(16) static uint8_t blocks[2][4096];
  ASSERT_LE(set.size(), sizeof blocks[0]);
  std::memcpy(blocks[0], set.data(), set.size());
  ChunkIndex index{};
  chunk_Attach(&index, blocks[0]);
  // 99 is a marker that shows whether the search wrote the count.
  uint32_t count = 99;
  auto* placements = static_cast<uint8_t*>(chunk_FindEntry(&index, CHUNK_PTHD, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::memcmp(placements, "TREE1", 5), 0);
  // Attaching a bound block again must not add its address to the offsets a second time.
  chunk_Attach(&index, blocks[0]);
  EXPECT_EQ(chunk_FindEntry(&index, CHUNK_PTHD, nullptr), placements) << "bound once";
  EXPECT_EQ(chunk_FindEntry(&index, ChunkId("GDAT"), &count), nullptr);
  EXPECT_EQ(count, 0u) << "an absent chunk answers 0 and count 0";
  EXPECT_EQ(chunk_FindEntry(nullptr, CHUNK_PTHD, &count), nullptr);

  // The owner moves the block: every address shifts with it.
  std::memcpy(blocks[1], blocks[0], sizeof blocks[0]);
  // The bytes were copied with their bound addresses, which still point into the old block.
  // Relocating shifts them by the distance between the blocks, here 4,096 bytes.
  chunk_Relocate(&index, blocks[0], static_cast<int32_t>(blocks[1] - blocks[0]));
  EXPECT_EQ(index.block.get(), blocks[1]);
  auto* moved = static_cast<uint8_t*>(chunk_FindEntry(&index, CHUNK_PTHD, &count));
  EXPECT_EQ(moved, placements + sizeof blocks[0]);
  // The first letter goes into the highest byte: O is 0x4f and D, the last, is 0x44.
  EXPECT_EQ(ChunkId("OBHD"), 0x4f424844u);
  // An offset equal to the size is accepted, since it is a valid end pointer; one byte more gives
  // null.
  EXPECT_EQ(chunk_OffsetToAddr(blocks[0], 100, 100).get(), blocks[0] + 100) << "the end is kept";
  EXPECT_FALSE(chunk_OffsetToAddr(blocks[0], 100, 101)) << "past the block";
  EXPECT_FALSE(chunk_OffsetToAddr(blocks[0], 100, 0xFFFFFFF0u)) << "no wrap to a low address";
}
} // namespace
