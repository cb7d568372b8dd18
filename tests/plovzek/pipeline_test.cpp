// pipeline_test.cpp -- the tube racer's 3D pipeline on the generated pipeline ROM: start modes
// and the run word, the reset's empty banks, culling (far limit, near test, sides, far model),
// the output layout drawn by the list's command 7, the caps, the record bound and the depth list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plovzek/plovzek_runner.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSceneGen.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"

using namespace plovzek_test;

namespace
{
void Data(int i, int v)
{
  AdspDataWrite(i, v);
}
uint16_t DataWord(int i)
{
  return static_cast<uint16_t>(AdspDataRead(i));
}
void Data32(int i, int32_t v)
{
  Data(i, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16));
  Data(i + 1, v & 0xFFFF);
}
// Word i of program-RAM bank `bank` (1 or 2).
uint16_t Out(int bank, int i)
{
  const uint8_t* p = BoardAdspProgramRam(bank - 1) + 2 * i;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct Object
{
  int model = plov_scene::BLOCK, farModel = plov_scene::FAR_BLOCK;
  int32_t x = 0, y = 0, z = 2000;
  int32_t farLimit = 100000, nearLimit = 100000;
  int radius = 200, offset = 0;
  uint16_t flags = 0;
};

void PutObject(int k, const Object& o)
{
  const int base = PLOVZEK_ADSP_FIRST_RECORD + PLOVZEK_ADSP_RECORD_WORDS * k;
  Data(base, o.model);
  Data(base + 1, o.farModel);
  for (int i = 0; i < 9; i++)
    Data(base + 2 + i, i % 4 == 0 ? 0x4000 : 0);
  Data32(base + 11, o.x);
  Data32(base + 13, o.y);
  Data32(base + 15, o.z);
  Data32(base + 17, o.farLimit);
  Data32(base + 19, o.nearLimit);
  Data(base + 21, o.radius);
  Data(base + 22, o.offset);
  Data(base + 23, o.flags);
}
void EndObjects(int k)
{
  Data(PLOVZEK_ADSP_FIRST_RECORD + PLOVZEK_ADSP_RECORD_WORDS * k, 0xFFFF);
}
uint16_t Flags(int k)
{
  return DataWord(PLOVZEK_ADSP_FIRST_RECORD + PLOVZEK_ADSP_RECORD_WORDS * k + 23);
}

class PlovzekPipeline : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FreshBoard();
    const std::vector<uint16_t> rom = plov_scene::Rom();
    for (size_t i = 0; i < rom.size(); i++)
    {
      PlovzekAdspDataRom()[2 * i] = static_cast<uint8_t>(rom[i]);
      PlovzekAdspDataRom()[2 * i + 1] = static_cast<uint8_t>(rom[i] >> 8);
    }
    // The view: at the origin looking along +z, screen scales 512 x 320, two lights.
    for (int i = 0; i < 9; i++)
      Data(0x1FF5 + i, i % 4 == 0 ? 0x4000 : 0);
    Data(0x1FE4, 512);
    Data(0x1FE5, 320);
    Data(0x1FF1, -16383);
    Data(0x1FF3, -8000);
  }
  // The 68010's start write; returns the bank the run wrote.
  int Start()
  {
    M68kWrite16(0x80BFFE, 0);
    return g_plovzek.adspRunBank;
  }
};

TEST_F(PlovzekPipeline, StartModesAndTheRunWord)
{
  PutObject(0, {});
  EndObjects(1);
  const int bank = Start();
  EXPECT_EQ(DataWord(PLOVZEK_ADSP_RUN_WORD), 0xFFFF);
  EXPECT_GT(g_plovzekAdsp.run.polygons, 0);
  EXPECT_EQ(Flags(0) & 1, 1);

  // Run word still -1: a start does nothing.
  std::memset(BoardAdspProgramRam(0), 0x55, BOARD_ADSP_PROGRAM_RAM_SIZE);
  std::memset(BoardAdspProgramRam(1), 0x55, BOARD_ADSP_PROGRAM_RAM_SIZE);
  PlovzekAdspStart();
  EXPECT_EQ(Out(1, 0), 0x5555);
  EXPECT_EQ(Out(2, 0), 0x5555);

  // Held (latch bit 6 cleared): nothing, even with the run word 0.
  AdspPortWrite16(0x818000 + 2 * 6, 0);
  Start();
  EXPECT_EQ(Out(bank, 0), 0x5555);
  EXPECT_EQ(Out(3 - bank, 0), 0x5555);
  AdspPortWrite16(0x818010 + 2 * 6, 0);

  // Reset (latch bit 7 cleared): both banks empty, the view's defaults in data RAM.
  Data(0x1FF5, 0x1234);
  AdspPortWrite16(0x818000 + 2 * 7, 0);
  Start();
  for (int b = 1; b <= 2; b++)
  {
    EXPECT_EQ(Out(b, 0), 3) << b;
    EXPECT_EQ(Out(b, 1), 2) << b;
    EXPECT_EQ(Out(b, 2), 0) << b;
    EXPECT_EQ(Out(b, 3), 0xFFFF) << b;
  }
  EXPECT_EQ(DataWord(0x1FF5), 0x4000);
  EXPECT_EQ(DataWord(0x1FF6), 0);
  EXPECT_EQ(DataWord(0x1FF1), static_cast<uint16_t>(-16383));
  EXPECT_EQ(DataWord(0x1FF4), static_cast<uint16_t>(-16383));
  EXPECT_EQ(DataWord(PLOVZEK_ADSP_RUN_WORD), 0xFFFF);
  // The flag read before the run still picks the window: the next start writes the bank shown.
  EXPECT_EQ(g_plovzek.adspBankFlag, 1);
}

TEST_F(PlovzekPipeline, Culling)
{
  // The view space is half the world's: view z = world z / 2.
  struct Case
  {
    const char* name;
    Object o;
    bool drawn;
    bool far;
  } cases[] = {
      {"at the far limit", {.z = 1000, .farLimit = 1000}, true, false},
      {"one past it", {.z = 1000, .farLimit = 999}, false, false},
      {"z + r = 99", {.z = 98, .radius = 50}, false, false},
      {"z + r = 100", {.z = 100, .radius = 50}, true, false},
      {"right side at the limit", {.x = 600, .z = 1000, .radius = 50}, true, false},
      {"one past it", {.x = 602, .z = 1000, .radius = 50}, false, false},
      {"left side at the limit", {.x = -600, .z = 1000, .radius = 50}, true, false},
      {"one past it", {.x = -602, .z = 1000, .radius = 50}, false, false},
      {"top at the limit", {.y = 600, .z = 1000, .radius = 50}, true, false},
      {"behind", {.z = -1000}, false, false},
      {"beyond the near limit", {.z = 3000, .nearLimit = 2999}, true, true},
      {"at the near limit", {.z = 3000, .nearLimit = 3000}, true, false},
  };
  for (const Case& k : cases)
  {
    SetUp();
    PutObject(0, k.o);
    EndObjects(1);
    Start();
    EXPECT_EQ(Flags(0) & 1, k.drawn ? 1 : 0) << k.name;
    if (k.drawn)
    {
      EXPECT_EQ(g_plovzekAdsp.far, k.far) << k.name;
    }
  }
}

// The output: count, the -1's position, records, -1, offsets ended by -1; handed to command 7
// as the 68010 does, it draws; the first object's records come first (drawn first, far).
TEST_F(PlovzekPipeline, OutputDrawsThroughTheList)
{
  for (int w = 0; w < 48; w++)
    Data(PLOVZEK_ADSP_SAVED_BLOCKS + w, 0x100 + w);
  PutObject(0, {.model = plov_scene::SEGMENT,
                .farModel = plov_scene::FAR_SEGMENT,
                .z = 1400,
                .radius = 900});
  PutObject(1, {.z = 2500, .flags = 0x8000});
  EndObjects(2);
  const int bank = Start();
  const PlovzekAdspState& a = g_plovzekAdsp;
  EXPECT_EQ(a.objects, 2);
  const int end = Out(bank, 0), k = Out(bank, 1);
  ASSERT_GT(k, 2);
  EXPECT_EQ(Out(bank, k), 0xFFFF);
  EXPECT_EQ(Out(bank, end), 0xFFFF);
  EXPECT_EQ(end - k - 1, a.run.polygons);
  // Offsets name record headers: index - 1 of words whose header is not an end mark; the first
  // object's (key 0x10000000) before the block's.
  std::vector<int> objectOf;
  int images = 0; // the block's sign faces: drawn as images, not counted as polygons
  for (int i = k + 1; i < end; i++)
  {
    const int record = Out(bank, i) + 1;
    ASSERT_GE(record, 2);
    ASSERT_LT(record, k);
    objectOf.push_back(record);
    images += (Out(bank, record) & 0x9000) == 0x1000;
  }
  EXPECT_EQ(DataWord(PLOVZEK_ADSP_RUN_WORD), 0xFFFF);
  for (int w = 0; w < 48; w++)
    EXPECT_EQ(DataWord(PLOVZEK_ADSP_SAVED_BLOCKS + w), 0x100 + w);

  // Command 7 with words 1..end of the output, as hook 0 copies them (the program state made
  // first: its creation writes the list starts).
  PlovzekGspHleInstance().halted = 0;
  const uint32_t list = ((PLOVZEK_LIST0 + 0x400000u) >> 3) + PLOVZEK_FIRST_COMMAND_BYTES;
  std::vector<uint16_t> words = {0x7000};
  for (int i = 1; i <= end; i++)
    words.push_back(Out(bank, i));
  words.push_back(0);
  for (size_t i = 0; i < words.size(); i++)
  {
    BoardGspRam()[list + 2 * i] = static_cast<uint8_t>(words[i]);
    BoardGspRam()[list + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  std::memset(BoardFrameMemory(), 0, BOARD_FRAME_MEMORY_SIZE);
  reinterpret_cast<int32_t*>(BoardGspBFile())[GSP_OFFSET] = static_cast<int32_t>(PLOVZEK_FRAME0);
  g_gsp.savedOffset = PLOVZEK_FRAME0;
  PlovzekGspSetupDrawEnv();
  const uint16_t before = PlovzekGspHleInstance().polygonCount;
  PlovzekGspRunDisplayList(list);
  EXPECT_GT(images, 0);
  EXPECT_EQ(PlovzekGspHleInstance().polygonCount - before, a.run.polygons - images);
  int drawn = 0;
  for (uint32_t i = 0; i < PLOVZEK_FRAME_BYTES; i++)
    drawn += BoardFrameMemory()[i] != 0;
  // The tube's far segment rings the middle of the frame.
  EXPECT_GT(drawn, 10000);
}

// Many segments: the 491st polygon sets the full flag and ends the loop; the records behind are
// not looked at; the words stay under the caps.
TEST_F(PlovzekPipeline, CapsEndTheObjectLoop)
{
  const int n = 80;
  for (int k = 0; k < n; k++)
    PutObject(k, {.model = plov_scene::SEGMENT,
                  .farModel = plov_scene::SEGMENT,
                  .z = 200 + plov_scene::SEGMENT_LENGTH * k,
                  .radius = 900,
                  .flags = 2});
  EndObjects(n);
  const int bank = Start();
  const PlovzekAdspState& a = g_plovzekAdsp;
  EXPECT_TRUE(a.run.overflow);
  EXPECT_LE(a.run.polygons, ADSP_MAX_POLYGONS);
  EXPECT_LT(a.objects, n);
  EXPECT_LE(a.run.words, ADSP_BANK_WORDS);
  EXPECT_EQ(Out(bank, Out(bank, 0)), 0xFFFF);
  // The loop stopped at the object that filled the output: the next record is untouched.
  EXPECT_EQ(Flags(a.objects), 3);
  EXPECT_EQ(Flags(a.objects + 1), 2);
}

// The image polygons' caps: the 491st polygon, or one that would bring words + polygons to 8100,
// sets the full flag and writes nothing.
TEST_F(PlovzekPipeline, ImagePolygonCaps)
{
  const AdspPoint points[4] = {{10, 50}, {20, 50}, {20, 60}, {10, 60}};
  struct Case
  {
    int32_t words, polygons;
    bool emitted;
  } cases[] = {
      {100, 489, true},
      {100, 490, false},
      {8099 - 300, 299, true},
      {8100 - 300, 300, false},
  };
  PlovzekAdspState& a = g_plovzekAdsp;
  for (const Case& k : cases)
  {
    PlovzekAdspResetDepthList();
    a.run = AdspRun{};
    a.run.words = k.words;
    a.run.polygons = k.polygons;
    a.secondCounter = 0;
    std::memset(BoardAdspProgramRam(0), 0, BOARD_ADSP_PROGRAM_RAM_SIZE);
    std::memset(BoardAdspProgramRam(1), 0, BOARD_ADSP_PROGRAM_RAM_SIZE);
    PlovzekAdspEmitPolygon(0x1001, points, 4, 500, 1);
    EXPECT_EQ(a.run.overflow, !k.emitted) << k.words << " " << k.polygons;
    EXPECT_EQ(a.run.polygons, k.polygons + (k.emitted ? 1 : 0));
    EXPECT_EQ(a.secondCounter, k.emitted ? 11 : 0);
    EXPECT_EQ(Out(g_adsp.bank, k.words), k.emitted ? 0x1001 : 0);
    if (k.emitted)
    {
      EXPECT_EQ(Out(g_adsp.bank, k.words + 1), 10);
      EXPECT_EQ(Out(g_adsp.bank, k.words + 8), 60);
      EXPECT_EQ(Out(g_adsp.bank, k.words + 9), 0xFFFF);
      EXPECT_EQ(Out(g_adsp.bank, k.words + 10), 0xFFFF);
      EXPECT_EQ(a.depth.r[4].index, k.words);
    }
  }
}

// No end word: the loop stops at the last record inside data RAM.
TEST_F(PlovzekPipeline, ObjectLoopStopsAtDataRamsEnd)
{
  for (int k = 0; k < PLOVZEK_ADSP_MAX_RECORDS; k++)
    PutObject(k, {.x = 5000, .farLimit = 0, .flags = 1});
  Data(7, 0x7777);
  Start();
  EXPECT_EQ(Flags(0), 0);
  EXPECT_EQ(Flags(PLOVZEK_ADSP_MAX_RECORDS - 1), 0);
  EXPECT_EQ(DataWord(7), 0x7777);
  EXPECT_EQ(g_plovzekAdsp.run.polygons, 0);
}

TEST_F(PlovzekPipeline, DepthList)
{
  PlovzekAdspState& a = g_plovzekAdsp;
  PlovzekAdspResetDepthList();
  const AdspDepthRecord* r = a.depth.r;
  EXPECT_EQ(r[0].farLink, 3);
  EXPECT_EQ(r[0].nearLink, 1);
  EXPECT_EQ(r[1].farLink, 0);
  EXPECT_EQ(r[1].nearLink, 2);
  EXPECT_EQ(r[2].farLink, 1);
  EXPECT_EQ(r[2].nearLink, 3);
  EXPECT_EQ(r[3].farLink, 2);
  EXPECT_EQ(r[3].nearLink, 0);
  // The first object's records all take 0x10000000.
  a.objects = 0;
  a.depthOffset = 5;
  PlovzekAdspWalkObjects(0, 10, 123);
  EXPECT_EQ(r[4].key, PLOVZEK_FIRST_OBJECT_KEY);
  // Later ones their offset plus depth; a key within 16 of its neighbour goes on its near side.
  a.objects = 1;
  a.depthOffset = 0;
  for (int32_t key : {1000, 1010, 500, 800})
    PlovzekAdspWalkObjects(1, key, key);
  std::vector<int32_t> order;
  for (uint16_t at = r[1].nearLink; at != 2 && order.size() < 10; at = r[at].nearLink)
    order.push_back(r[at].key);
  EXPECT_EQ(order, (std::vector<int32_t>{PLOVZEK_FIRST_OBJECT_KEY, 1000, 1010, 800, 500}));
  // At most 495 nodes.
  for (int i = 0; i < 600; i++)
    PlovzekAdspWalkObjects(1, i, i * 7);
  EXPECT_EQ(a.nodes, PLOVZEK_DEPTH_NODES);
  int count = 0;
  for (uint16_t at = r[1].nearLink; at != 2 && count < 1000; at = r[at].nearLink)
    count++;
  EXPECT_EQ(count, PLOVZEK_DEPTH_NODES - 4);
}

TEST_F(PlovzekPipeline, RomWordsStayInTheImage)
{
  PlovzekAdspDataRom()[2 * 0x2FFFF] = 0x34;
  PlovzekAdspDataRom()[2 * 0x2FFFF + 1] = 0x82;
  EXPECT_EQ(PlovzekAdspRomWord(0x2FFFF), static_cast<int16_t>(0x8234));
  EXPECT_EQ(PlovzekAdspRomWord(0x30000), 0);
  EXPECT_EQ(PlovzekAdspRomWord(-1), 0);
}
} // namespace
