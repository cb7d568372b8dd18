// pipeline_test.cpp -- the 3D pipeline's memories, start trigger and bank choice, object scan,
// culling, far-to-near order, nearest objects and walk, output layout and copy into processor
// RAM; the simulation DSP's RAM, step, reset,
// exchange areas and exchange with work RAM; and a 68010 program that drives both.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/tarnvelo/board_runner.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/Tarnvelo_Unit/include/DspPort.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
using namespace tarnvelo_test;

uint16_t Bank(int bank, int word)
{
  const uint8_t* p = BoardAdspProgramRam(bank - 1) + 2 * word;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void SetWork32(uint32_t address, uint32_t v)
{
  SetWork16(address, static_cast<uint16_t>(v >> 16));
  SetWork16(address + 2, static_cast<uint16_t>(v));
}
int RecordWord(int n, int w)
{
  return ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * (n - 1) + w;
}
void SetRom(int i, int v)
{
  BoardAdspDataRom()[2 * i] = static_cast<uint8_t>(v);
  BoardAdspDataRom()[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}
// Word writes as the 68010 makes them, through the page table.
void Write16(uint32_t a, uint16_t v)
{
  g_boardPages[a >> 20].write16(a, v);
}
uint16_t Read16(uint32_t a)
{
  return g_boardPages[a >> 20].read16(a);
}

class Pipeline : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BoardAllocate();
    AdspDataWrite(RecordWord(1, 0), -1); // an empty object list
  }
};

TEST_F(Pipeline, StartWritesTheFlaggedBankAndLeavesTheStatus)
{
  EXPECT_EQ(g_adsp.bank, 1);
  EXPECT_EQ(AdspDataRead(ADSP_STATUS_WORD), -1) << "the board reset leaves 0xFFFF";
  SetWork16(0x900040, 1);
  Write16(0x80BFFE, 0);
  EXPECT_EQ(g_adsp.bank, 2);
  EXPECT_EQ(Read16(0x80BFFE), 0xFFFF);
  EXPECT_EQ(Read16(0x80FFFE), 0xFFFF) << "the same data word";
  EXPECT_EQ(Work16(0x900040), 0);
  // An empty list: just the two terminators, k = 2, e = 3.
  EXPECT_EQ(Bank(2, 0), 3);
  EXPECT_EQ(Bank(2, 1), 2);
  EXPECT_EQ(Bank(2, 2), 0xFFFF);
  EXPECT_EQ(Bank(2, 3), 0xFFFF);
  EXPECT_EQ(Read16(0x810002), 2) << "the 68010 reads the current bank";
  EXPECT_EQ(Work16(0x900178), 1);
  // The flag now 0: the next start writes bank 1.
  Write16(0x80BFFE, 0);
  EXPECT_EQ(g_adsp.bank, 1);
  EXPECT_EQ(Bank(1, 1), 2);
  EXPECT_EQ(Work16(0x900040), 1);
}

TEST_F(Pipeline, WritesThatStartNothing)
{
  const struct
  {
    uint32_t address;
    uint32_t value;
    bool isLong;
    uint16_t word8191;
  } cases[] = {
      {0x80FFFE, 0, false, 0},      // the same word through the second view
      {0x80BFFE, 1, false, 1},      // not 0
      {0x80BFFC, 0, true, 0},       // a long write
      {0x81BFFE, 0, false, 0xFFFF}, // the port area
  };
  for (const auto& c : cases)
  {
    AdspResetState();
    SetWork16(0x900040, 1);
    if (c.isLong)
      g_boardPages[8].write32(c.address, c.value);
    else
      Write16(c.address, static_cast<uint16_t>(c.value));
    EXPECT_EQ(static_cast<uint16_t>(AdspDataRead(ADSP_STATUS_WORD)), c.word8191)
        << std::hex << c.address;
    EXPECT_EQ(Work16(0x900040), 1) << std::hex << c.address;
    EXPECT_EQ(g_adsp.bank, 1);
  }
  // H bit 0 holds the pipeline; bit 4 resets it instead (the view matrix back to identity).
  AdspDataWrite(8181, 0x1234);
  g_adspPort.h = 1;
  Write16(0x80BFFE, 0);
  EXPECT_EQ(AdspDataRead(ADSP_STATUS_WORD), 0);
  EXPECT_EQ(AdspDataRead(8181), 0x1234);
  g_adspPort.h = 0x10;
  Write16(0x80BFFE, 0);
  EXPECT_EQ(AdspDataRead(ADSP_STATUS_WORD), -1);
  EXPECT_EQ(AdspDataRead(8181), 0x4000);
  EXPECT_EQ(AdspDataRead(8182), 0);
  EXPECT_EQ(AdspDataRead(8180), static_cast<int16_t>(0xC001));
  EXPECT_EQ(Work16(0x900040), 1) << "a reset copies nothing";
}

TEST_F(Pipeline, MemoriesAsThe68010SeesThem)
{
  // Data RAM twice through 0x808000-0x80FFFF, the current bank through 0x810000-0x817FFF.
  Write16(0x808010, 0xBEEF);
  EXPECT_EQ(Read16(0x80C010), 0xBEEF);
  EXPECT_EQ(AdspDataRead(8), static_cast<int16_t>(0xBEEF));
  EXPECT_EQ(BoardAdspDataRam()[16], 0xEF) << "low byte first";
  g_boardPages[8].write32(0x810020, 0x12345678);
  EXPECT_EQ(g_boardPages[8].read32(0x810020), 0x12345678u);
  EXPECT_EQ(Read16(0x810020), 0x1234);
  EXPECT_EQ(Read16(0x814022), 0x5678);
  EXPECT_EQ(Bank(1, 0x10), 0x1234);
  // Byte reads give the word's low byte, for even and odd addresses, the port range included.
  EXPECT_EQ(g_boardPages[8].read8(0x810020), 0x34);
  EXPECT_EQ(g_boardPages[8].read8(0x810021), 0x34);
  EXPECT_EQ(g_boardPages[8].read8(0x818020), 0x34);
  EXPECT_EQ(g_boardPages[8].read32(0x818020), 0x12345678u);
  // Below 0x808000: 0, writes ignored.
  Write16(0x807FFE, 0x5555);
  EXPECT_EQ(Read16(0x807FFE), 0);
  EXPECT_EQ(g_boardPages[8].read32(0x800000), 0u);
}

void LoadScene(std::array<uint32_t, tarn_scene::HEADERS>* models = nullptr)
{
  const std::vector<uint16_t> rom = tarn_scene::Rom(models);
  for (size_t i = 0; i < rom.size(); i++)
    SetRom(static_cast<int>(i), rom[i]);
}
void SetData32(int i, int32_t v)
{
  AdspDataWrite(i, static_cast<int>(static_cast<uint32_t>(v) >> 16));
  AdspDataWrite(i + 1, v & 0xFFFF);
}
int32_t Data32(int i)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(AdspDataRead(i))) << 16 |
                              static_cast<uint16_t>(AdspDataRead(i + 1)));
}
// Record n: header index, identity rotation, world position, bias, flags.
void PutRecord(int n, int header, int32_t x, int32_t y, int32_t z, int bias, uint16_t flags)
{
  AdspDataWrite(RecordWord(n, 0), header);
  for (int i = 0; i < 9; i++)
    AdspDataWrite(RecordWord(n, 1 + i), i % 4 == 0 ? 0x4000 : 0);
  SetData32(RecordWord(n, 10), x);
  SetData32(RecordWord(n, 12), y);
  SetData32(RecordWord(n, 14), z);
  AdspDataWrite(RecordWord(n, 16), bias);
  AdspDataWrite(RecordWord(n, 17), flags);
}
void IdentityView()
{
  for (int i = 0; i < 9; i++)
    AdspDataWrite(8181 + i, i % 4 == 0 ? 0x4000 : 0);
}

// The generated scene's cube three times: record 1 far away (its second, flat model), 2 not
// enabled, 3 near with a bias of -5. View positions are half the world's scale.
TEST_F(Pipeline, RecordsCulledOrderedAndDrawnIntoTheDocumentedOutput)
{
  std::array<uint32_t, tarn_scene::HEADERS> models;
  LoadScene(&models);
  IdentityView();
  PutRecord(1, tarn_scene::CUBE, 0, 0, 8000, 32767, 0x1000);
  PutRecord(2, tarn_scene::CUBE, 0, 0, 2000, 0, 0x0201);
  PutRecord(3, tarn_scene::CUBE, 300, 0, 1000, -5, 0x1000);
  AdspDataWrite(RecordWord(4, 0), -1);
  SetWork32(0x90016A, 0xFFF00000);
  SetWork32(0x90016E, 0xFFF80000);
  g_gspPort.address = 0xFFC12340;
  Write16(0x80BFFE, 0);

  EXPECT_EQ(g_adsp.scanCount, 3);
  EXPECT_EQ(g_adsp.objectCount, 2);
  EXPECT_EQ(AdspDataRead(RecordWord(2, 17)), 0x0200) << "bit 0 cleared outside the pipeline";
  EXPECT_EQ(AdspDataRead(RecordWord(1, 17)), 0x3001) << "visible, the second model";
  EXPECT_EQ(AdspDataRead(RecordWord(3, 17)), 0x1001);
  EXPECT_EQ(g_adsp.firstRecord, 1);
  EXPECT_EQ(AdspDataRead(RecordWord(1, 24)), 3);
  EXPECT_EQ(AdspDataRead(RecordWord(3, 24)), 0);
  // The walk puts z back without radius and bias: 4000 and 500; x of record 3 is 150.
  EXPECT_EQ(Data32(RecordWord(1, 22)), 4000);
  EXPECT_EQ(Data32(RecordWord(3, 22)), 500);
  EXPECT_EQ(Data32(RecordWord(3, 18)), 150);
  EXPECT_EQ(g_adsp.model, static_cast<int32_t>(models[tarn_scene::CUBE]))
      << "the last object's first model";

  // The far cube shows its front face (a square: one segment, 4 + 5 + 2 words), the near one
  // its front and left faces; then k, the order far to near, e.
  ASSERT_EQ(g_adsp.run.polygons, 3);
  const int k = Bank(1, 1);
  EXPECT_EQ(Bank(1, 0), k + 4);
  EXPECT_EQ(Bank(1, 2), 54 & 31) << "the flat cube's z face";
  EXPECT_EQ(Bank(1, 12), 0xFFFF);
  EXPECT_EQ(Bank(1, k), 0xFFFF);
  EXPECT_EQ(Bank(1, k + 1), 1) << "the far cube first";
  EXPECT_EQ(Bank(1, k + 4), 0xFFFF);
  // The polygon data went to processor RAM at the work-RAM address, which moved past it.
  for (int i = 2; i < k; i++)
    EXPECT_EQ(GspRamRead16(0xFFF00000u + 0x10u * (i - 2)), Bank(1, i)) << i;
  EXPECT_EQ(Work32(0x90016A), 0xFFF00000u + (k - 2) * 0x10u);
  EXPECT_EQ(GspRamRead16(0xFFF80000), 0xFFFF);
  EXPECT_EQ(g_gspPort.address, 0xFFC12340u) << "the host address is put back";

  // The graphics program draws them from the bank in its drawing order.
  GspHleState& s = GspHleInstance();
  s.polygonCount = 0;
  GspDrawPipelinePolygons(s);
  EXPECT_EQ(s.polygonCount, 3);
}

// One record at a time against the cube's header (radius 175, detail distance 3000, far
// distance 20000); view positions are half the world's.
TEST_F(Pipeline, CullingByDistanceDetailAndView)
{
  LoadScene();
  IdentityView();
  const struct
  {
    const char* what;
    int32_t x, y, z;
    uint16_t flags;
    uint16_t after; // flags afterwards
    bool placed;    // view position written
  } cases[] = {
      {"just beyond the far distance", 0, 0, 20001, 0x1000, 0x1000, false},
      {"the same, never culled by distance", 0, 0, 20001, 0x1002, 0x3003, true},
      {"far, no level of detail", 0, 0, 20001, 0x1006, 0x1007, true},
      {"at the far distance", 0, 0, 20000, 0x1000, 0x3001, true},
      {"within the detail distance", 0, 0, 3000, 0x3000, 0x1001, true},
      {"p.z 50, radius 175", 0, 0, 100, 0x1000, 0x1001, true},
      {"behind: p.z + r = 99", 0, 0, -152, 0x1000, 0x1000, true},
      {"p.z + r = 100", 0, 0, -150, 0x1000, 0x1001, true},
      {"right: p.x - 9r/8 = p.z/2", 2 * 696, 0, 2000, 0x1000, 0x3001, true},
      {"right, one more", 2 * 697, 0, 2000, 0x1000, 0x3000, true},
      {"left, -(p.x + 9r/8) = p.z/2", -2 * 696, 0, 2000, 0x1000, 0x3001, true},
      {"left, one more", -2 * 697, 0, 2000, 0x1000, 0x3000, true},
      {"above", 0, 2 * 697, 2000, 0x1000, 0x3000, true},
      {"below", 0, -2 * 696, 2000, 0x1000, 0x3001, true},
  };
  for (const auto& c : cases)
  {
    PutRecord(1, tarn_scene::CUBE, c.x, c.y, c.z, 0, c.flags);
    AdspDataWrite(RecordWord(2, 0), -1);
    SetData32(RecordWord(1, 18), 0x12345678);
    AdspDataWrite(RecordWord(1, 24), 77);
    AdspRunObjectList();
    EXPECT_EQ(static_cast<uint16_t>(AdspDataRead(RecordWord(1, 17))), c.after) << c.what;
    EXPECT_EQ(Data32(RecordWord(1, 18)) != 0x12345678, c.placed) << c.what;
    EXPECT_EQ(g_adsp.firstRecord, (c.after & 1) ? 1 : 0) << c.what;
    if (c.placed)
    {
      EXPECT_EQ(AdspDataRead(RecordWord(1, 24)), 0) << c.what;
    }
  }
  // A header of radius 60 (index 6, an empty model at word 0x8000): p.z = 50 passes the near
  // test (110), 39 does not.
  SetRom(9 * 6, 60);
  SetRom(9 * 6 + 3, 0x7FFF);
  SetRom(9 * 6 + 5, 1);
  SetRom(9 * 6 + 7, 1);
  SetRom(0x8003, 0x8004);
  for (const auto& [z, visible] : {std::pair{100, 1}, std::pair{78, 0}})
  {
    PutRecord(1, 6, 0, 0, z, 0, 0x1000);
    AdspRunObjectList();
    EXPECT_EQ(AdspDataRead(RecordWord(1, 17)) & 1, visible) << z;
    EXPECT_EQ(Data32(RecordWord(1, 22)), visible ? z / 2 : z / 2 + 60) << z;
  }
  // The viewer's position counts, and the view rotation turns the offset.
  PutRecord(1, tarn_scene::CUBE, 1000, 0, 0, 0, 0x1000);
  SetData32(8169, 1000);
  SetData32(8173, -2000);
  const int16_t quarter[9] = {0, 0, 0x4000, 0, 0x4000, 0, -0x4000, 0, 0};
  for (int i = 0; i < 9; i++)
    AdspDataWrite(8181 + i, quarter[i]);
  Write16(0x80BFFE, 0);
  EXPECT_EQ(Data32(RecordWord(1, 18)), -1000);
  EXPECT_EQ(Data32(RecordWord(1, 22)), 175) << "z with the radius: not visible, not walked";
  EXPECT_EQ(AdspDataRead(RecordWord(1, 17)) & 1, 0);
}

// Biased view z 500, 800 and 650 are listed 800, 650, 500; equal z keep their order.
TEST_F(Pipeline, ObjectsListedFarToNear)
{
  LoadScene();
  IdentityView();
  PutRecord(1, tarn_scene::CUBE, 0, 0, 2 * (500 - 175), 0, 0x1000);
  PutRecord(2, tarn_scene::CUBE, 0, 0, 2 * (800 - 175), 0, 0x1000);
  PutRecord(3, tarn_scene::CUBE, 0, 0, 2 * (650 - 175), 0, 0x1000);
  PutRecord(4, tarn_scene::CUBE, 0, 0, 2 * (650 - 175), 0, 0x1000);
  AdspDataWrite(RecordWord(5, 0), -1);
  AdspRunObjectList();
  EXPECT_EQ(g_adsp.firstRecord, 2);
  EXPECT_EQ(AdspDataRead(RecordWord(2, 24)), 3);
  EXPECT_EQ(AdspDataRead(RecordWord(3, 24)), 4);
  EXPECT_EQ(AdspDataRead(RecordWord(4, 24)), 1);
  EXPECT_EQ(AdspDataRead(RecordWord(1, 24)), 0);
  // Linking returns 2 for the new last element, 1 for one put before another.
  for (int n : {5, 6})
    PutRecord(n, tarn_scene::CUBE, 0, 0, 0, 0, 0);
  SetData32(RecordWord(5, 22), 100);
  SetData32(RecordWord(6, 22), 900);
  EXPECT_EQ(AdspLinkObjectByDepth(5, 100), 2);
  EXPECT_EQ(AdspDataRead(RecordWord(1, 24)), 5);
  EXPECT_EQ(AdspLinkObjectByDepth(6, 900), 1);
  EXPECT_EQ(g_adsp.firstRecord, 6);
  EXPECT_EQ(AdspDataRead(RecordWord(6, 24)), 2);
}

TEST_F(Pipeline, NearestObjects)
{
  const int32_t p[3] = {-3, 0x12345, 7};
  const auto distances = []
  {
    std::vector<int> d;
    for (const auto& r : g_adsp.records)
      d.push_back(static_cast<int16_t>(r[0]));
    return d;
  };
  AdspResetBounds();
  AdspRecordNearObject(100, 1, p);
  AdspRecordNearObject(200, 2, p);
  AdspRecordNearObject(150, 3, p);
  EXPECT_EQ(distances(), (std::vector<int>{100, 150, 200, 32767, 32767, 32767}));
  EXPECT_EQ(g_adsp.records[1][1], 3);
  EXPECT_EQ(g_adsp.records[3][1], 0xFFFF);
  EXPECT_EQ(g_adsp.records[1][4] | g_adsp.records[1][5] << 16, 0x12345) << "y low word, then high";
  // Beyond 0xFFFF, or beyond the fifth record, nothing changes; the sixth only takes what the
  // fifth pushes out.
  AdspRecordNearObject(0x10000, 4, p);
  AdspRecordNearObject(300, 5, p);
  AdspRecordNearObject(400, 6, p);
  EXPECT_EQ(distances(), (std::vector<int>{100, 150, 200, 300, 400, 32767}));
  AdspRecordNearObject(500, 7, p);
  EXPECT_EQ(distances(), (std::vector<int>{100, 150, 200, 300, 400, 32767}));
  AdspRecordNearObject(350, 8, p);
  EXPECT_EQ(distances(), (std::vector<int>{100, 150, 200, 300, 350, 400}));
  AdspRecordNearObject(351, 9, p);
  EXPECT_EQ(distances(), (std::vector<int>{100, 150, 200, 300, 350, 400}));
  AdspRecordNearObject(50, 10, p);
  EXPECT_EQ(distances(), (std::vector<int>{50, 100, 150, 200, 300, 350}));
  // Written back after a run in the data-RAM order: distance, record, x high, x low, ...
  AdspStoreResults();
  EXPECT_EQ(AdspDataRead(2393), 50);
  EXPECT_EQ(AdspDataRead(2393 + 1), 10);
  EXPECT_EQ(AdspDataRead(2393 + 2), -1);
  EXPECT_EQ(AdspDataRead(2393 + 3), -3);
  EXPECT_EQ(AdspDataRead(2393 + 4), 1);
  EXPECT_EQ(AdspDataRead(2393 + 5), 0x2345);
}

TEST_F(Pipeline, UnendedListsAndCyclesStayBounded)
{
  // No record ends the list: the scan stops at the last record that fits; all visible.
  SetRom(9 * 1, 10); // header 1: radius 10, far distance 0x10000
  SetRom(9 * 1 + 3, 1);
  for (int n = 1; n <= ADSP_LAST_RECORD; n++)
    PutRecord(n, 1, 0, 0, 1000, 0, 0x1000);
  AdspRunObjectList();
  EXPECT_EQ(g_adsp.scanCount, ADSP_LAST_RECORD);
  EXPECT_EQ(g_adsp.objectCount, ADSP_LAST_RECORD);
  EXPECT_EQ(AdspDataRead(RecordWord(ADSP_LAST_RECORD - 1, 24)), ADSP_LAST_RECORD)
      << "equal z: arrival order";
  EXPECT_EQ(Bank(1, 1), 2) << "their model is empty";
  // A drawing order that comes back on itself is walked at most the scan's count of records;
  // one that names a record past the last is left there.
  const struct
  {
    int next1, next2;
    int walked;
  } chains[] = {{2, 1, 3}, {2, 2, 3}, {300, 0, 1}, {-4, 0, 1}, {2, 0, 2}};
  for (const auto& c : chains)
  {
    g_adsp.scanCount = 3;
    g_adsp.firstRecord = 1;
    g_adsp.objectCount = 0;
    AdspDataWrite(RecordWord(1, 24), c.next1);
    AdspDataWrite(RecordWord(2, 24), c.next2);
    AdspResetSortList();
    AdspWalkObjects();
    EXPECT_EQ(g_adsp.objectCount, c.walked) << c.next1 << "," << c.next2;
    EXPECT_EQ(Bank(1, 1), 2);
  }
}

TEST_F(Pipeline, HostCopyDropsWordsOutsideProcessorRam)
{
  const uint16_t words[4] = {0x1111, 0x2222, 0x3333, 0x4444};
  // From 0xFFFFFFE0 the last two words land in RAM's last two, the others would wrap.
  g_gspPort.address = 0xFFFFFFE0;
  GspHostCopy(words, 4);
  EXPECT_EQ(GspRamRead16(0xFFFFFFE0), 0x1111);
  EXPECT_EQ(GspRamRead16(0xFFFFFFF0), 0x2222);
  EXPECT_EQ(GspRamRead16(0xFFC00000), 0) << "nothing wrapped round";
  EXPECT_EQ(g_gspPort.address, 0x20u);
  // Below processor RAM: all dropped.
  g_gspPort.address = 0xFF800000;
  GspHostCopy(words, 4);
  EXPECT_EQ(BoardFrameMemory()[0], 0);
  EXPECT_EQ(g_gspPort.address, 0xFF800040u);
  GspHostCopy(words, 0);
  EXPECT_EQ(g_gspPort.address, 0xFF800040u);
}

// ---- the simulation DSP ----------------------------------------------------------------------
class Sim : public ::testing::Test
{
protected:
  void SetUp() override { BoardAllocate(); }
};

TEST_F(Sim, StepWordAndRamBounds)
{
  const struct
  {
    uint32_t address;
    uint16_t value;
    uint32_t steps;
    uint16_t stored;
  } cases[] = {
      {0x613E08, 2, 0, 2},   // only stores
      {0x613E08, 1, 1, 0},   // steps; the step clears its new-input word
      {0xFF613E08, 1, 1, 0}, // only the low 24 bits count
      {0x613E0A, 1, 0, 1},
  };
  for (const auto& c : cases)
  {
    BoardAllocate();
    SimRamWrite16(c.address, c.value);
    EXPECT_EQ(g_sim.steps, c.steps) << std::hex << c.address << " " << c.value;
    EXPECT_EQ(SimRamRead16(c.address), c.stored);
  }
  // Outside 0x600000-0x63FFFF: reads 0, writes vanish.
  SimRamWrite16(0x63FFFE, 0xABCD);
  EXPECT_EQ(SimRamRead16(0x63FFFE), 0xABCD);
  EXPECT_EQ(BoardSimRam()[0x3FFFE], 0xAB) << "high byte first";
  for (uint32_t a : {0x5FFFFEu, 0x640000u, 0x0u, 0x63FFFFu})
  {
    SimRamWrite16(a, 0x7777);
    EXPECT_EQ(SimRamRead16(a), 0) << std::hex << a;
  }
  // Through the DSP port: the step word reads 0 there, a write of 1 steps.
  const uint32_t steps = g_sim.steps;
  DspPortWrite16(0x850016, 0x61);
  DspPortWrite16(0x850000, 0x3E08);
  DspPortWrite16(0x850004, 1);
  EXPECT_EQ(g_sim.steps, steps + 1);
  DspPortWrite16(0x850000, 0x3E08);
  EXPECT_EQ(DspPortRead16(0x850004), 0);
}

TEST_F(Sim, FirstStepResetsAndFetchesTheObjectArea)
{
  // Object area: n = 2, so three 64-byte records with the count word.
  uint8_t* ram = BoardSimRam();
  ram[0x14000] = 0;
  ram[0x14001] = 2;
  for (int i = 2; i < 3 * 64 + 8; i++)
    ram[0x14000 + i] = static_cast<uint8_t>(i);
  ram[0x13C06] = 0x12; // a word of block B the model leaves alone
  ram[0x13C07] = 0x34;
  SimRamWrite16(SIM_STEP_WORD, 1);
  EXPECT_EQ(g_sim.resets, 1u);
  EXPECT_EQ(g_sim.steps, 1u);
  EXPECT_EQ(g_simResetPending, 0);
  EXPECT_EQ(g_sim.cBytes, 3u * 64);
  EXPECT_EQ(g_sim.c[0], 2) << "words swapped into host order";
  EXPECT_EQ(g_sim.c[1], 0);
  EXPECT_EQ(g_sim.c[2], 3);
  EXPECT_EQ(g_sim.c[3], 2);
  EXPECT_EQ(g_sim.c[3 * 64], 0) << "nothing past the count";
  EXPECT_EQ(g_sim.b[6], 0x34);
  EXPECT_EQ(g_sim.b[7], 0x12);
  EXPECT_EQ(SimRamRead16(0x613C06), 0x1234) << "block B back in place";
  EXPECT_EQ(SimRamRead16(0x613E06), 1) << "the step acknowledges";
  // The second step does not reset; the hook's flag asks for a reset again.
  SimRamWrite16(SIM_STEP_WORD, 1);
  EXPECT_EQ(g_sim.resets, 1u);
  g_simResetPending = 1;
  SimStep();
  EXPECT_EQ(g_sim.resets, 2u);
  EXPECT_EQ(g_sim.steps, 3u);
  // A count past the object area's room is held there.
  ram[0x14000] = 0xFF;
  ram[0x14001] = 0xFF;
  SimFetchObjects();
  EXPECT_EQ(g_sim.cBytes, SIM_BLOCK_C_BYTES);
}

TEST_F(Sim, SwapCopy)
{
  const uint8_t src[5] = {1, 2, 3, 4, 5};
  uint8_t dst[6] = {9, 9, 9, 9, 9, 9};
  SimSwapCopy(dst, src, 5);
  const uint8_t want[6] = {2, 1, 4, 3, 5, 9};
  EXPECT_EQ(std::memcmp(dst, want, 6), 0);
}

TEST_F(Sim, ExchangeWithTheCpu)
{
  g_dspPort.r16 = 0x4321;
  SetWork32(0x900014, 1000);
  SetWork32(0x900D70, 400);
  BoardWorkRam()[0xE5C] = 1; // this call takes the difference
  SetWork16(0x900D46, 0x8123);
  SetWork16(0x900F92, 0x0777);
  SetWork16(0x900D64, 5);
  SetWork16(0x900D66, 3);
  SetWork32(0x90246E, 0xCAFEF00D);
  SetWork16(0x900D4E, 9);
  SimRamWrite16(0x613C00, 0x0A0A);
  SimRamWrite16(0x613C02, 0x0B0B);
  SimRamWrite16(0x613C04, 0x0C0C);
  SimExchangeWithCpu();
  EXPECT_EQ(Work16(0x900E6C), 0x4321);
  EXPECT_EQ(Work32(0x900D6C), 600u);
  EXPECT_EQ(Work32(0x900D70), 1000u);
  EXPECT_EQ(BoardWorkRam()[0xE5C], 8);
  EXPECT_EQ(SimRamRead16(0x613E00), (600 << 4) & 0xFFF0);
  EXPECT_EQ(Work16(0x900D28), 0x0246);
  EXPECT_EQ(SimRamRead16(0x613E02), 0x0246);
  EXPECT_EQ(SimRamRead16(0x613E04), 0x0777);
  EXPECT_EQ(SimRamRead16(0x613E06), 5);
  EXPECT_EQ(Work16(0x900D48), 0x0A0A);
  EXPECT_EQ(Work16(0x900D4C), 0x0B0B);
  EXPECT_EQ(Work16(0x900D4A), 0x0C0C);
  EXPECT_EQ(Work16(0x900E5A), 1);
  EXPECT_EQ(Work16(0x900D68), 0);
  EXPECT_EQ(Work16(0x900D66), 5);
  EXPECT_EQ(Work32(0x900D74), 0xCAFEF00Du);
  EXPECT_EQ(Work16(0x900D4E), 0);
  EXPECT_EQ(g_sim.steps, 0u) << "the exchange's writes step nothing";
  // The next seven calls only count down; both flag words 0 set word 0x900D68.
  SetWork16(0x900D64, 0);
  SetWork16(0x900D66, 0);
  SetWork32(0x900014, 5000);
  for (int i = 0; i < 7; i++)
    SimExchangeWithCpu();
  EXPECT_EQ(BoardWorkRam()[0xE5C], 1);
  EXPECT_EQ(Work32(0x900D70), 1000u);
  EXPECT_EQ(Work16(0x900D68), 1);
  SimExchangeWithCpu();
  EXPECT_EQ(Work32(0x900D6C), 4000u);
}

// ---- a 68010 program -----------------------------------------------------------------------
TEST(PipelineProgram, StartsThePipelineAndStepsTheSimulation)
{
  if (ProgramDir().empty())
    GTEST_SKIP() << "no 68010 assembler in this build";
  ASSERT_TRUE(BootProgram("pipeline"));
  LoadScene();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Work16(0x900200), 0xFFFF);
  EXPECT_EQ(Work16(0x900040), 0);
  // Bank 2 holds each cube's front face (one segment each, 11 words), the far one first (its
  // flat second model, z faces colour 22), k = 24, e = 27.
  EXPECT_EQ(Work16(0x900202), 27);
  EXPECT_EQ(Work16(0x900204), 24);
  EXPECT_EQ(Bank(2, 2), 0x0100 | 22);
  EXPECT_EQ(Bank(2, 13) & 0xFF0, 0x0360) << "shade bits 3, the shaded value 5";
  EXPECT_EQ(Bank(2, 25), 1);
  EXPECT_EQ(Bank(2, 26), 12);
  EXPECT_EQ(Bank(2, 27), 0xFFFF);
  for (int i = 2; i < 24; i++)
    EXPECT_EQ(GspRamRead16(0xFFF00000u + 0x10u * (i - 2)), Bank(2, i)) << i;
  EXPECT_EQ(Work32(0x90016A), 0xFFF00160u);
  EXPECT_EQ(GspRamRead16(0xFFF80000), 0xFFFF);
  EXPECT_EQ(Work16(0x900178), 1);
  EXPECT_EQ(AdspDataRead(RecordWord(2, 17)), 0);
  // One simulation step: the board reset's pending reset first, the steering doubled.
  EXPECT_EQ(g_sim.resets, 1u);
  EXPECT_EQ(g_sim.steps, 1u);
  EXPECT_EQ(Work16(0x900206), 0x0246);
}
} // namespace
