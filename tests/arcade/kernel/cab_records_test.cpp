// cab_records_test.cpp -- the battery RAM's records: the code, the layout, counters,
// histograms, tables and the writer, on a fresh board.
#include <cstring>
#include <vector>

#include "cabinet/nvram/ee.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using Records = CabKernel;

uint8_t* Bram()
{
  return board::MapBram();
}

TEST(CabCode, Lengths)
{
  const int cases[][2] = {{95, 103}, {120, 128}, {18, 24}, {20, 26}, {12, 18}, {8, 13}};
  for (const auto& c : cases)
    EXPECT_EQ(EeRecordLength(c[0]), c[1]) << c[0];
}

TEST(CabCode, CorrectsOnePositionInEveryPlaneAndDetectsTwo)
{
  uint8_t data[95], record[103], back[95];
  for (int i = 0; i < 95; i++)
    data[i] = uint8_t(i * 37 + 11);
  EeEncode(data, 95, record);
  EXPECT_EQ(EeDecode(record, 95, back), 1);
  EXPECT_EQ(std::memcmp(back, data, 95), 0);
  // One position, several planes.
  uint8_t damaged[103];
  std::memcpy(damaged, record, 103);
  damaged[50] ^= 0xA5;
  EXPECT_EQ(EeDecode(damaged, 95, back), -1);
  EXPECT_EQ(std::memcmp(back, data, 95), 0);
  // A damaged check byte: the data are whole.
  std::memcpy(damaged, record, 103);
  damaged[64] ^= 0x01;
  EXPECT_EQ(EeDecode(damaged, 95, back), -1);
  EXPECT_EQ(std::memcmp(back, data, 95), 0);
  // Two positions in one plane.
  std::memcpy(damaged, record, 103);
  damaged[10] ^= 0x04;
  damaged[77] ^= 0x04;
  EXPECT_EQ(EeDecode(damaged, 95, back), -2);
}

TEST(CabCode, SyndromePastTheRecordIsUncorrectable)
{
  // Three flips in one plane at positions whose XOR lies beyond the record's 24 bytes give
  // an odd syndrome naming no byte of it.
  uint8_t data[18] = {}, record[24], back[18];
  EeEncode(data, 18, record);
  record[9] ^= 1;  // 01001
  record[18] ^= 1; // 10010
  record[5] ^= 1;  // 00101: 9 ^ 18 ^ 5 = 30
  EXPECT_EQ(EeDecode(record, 18, back), -2);
}

TEST_F(Records, BlankBatteryRamGetsDefaultsAndTheSignature)
{
  EXPECT_LT(ee_init(), 0);
  EXPECT_EQ(ee_get(0), 0xA0);
  ee_finish();
  for (int copy : {0, 103})
  {
    uint8_t data[95];
    ASSERT_EQ(EeDecode(Bram() + copy, 95, data), 1);
    EXPECT_EQ(data[91] | data[92] << 8 | data[93] << 16 | uint32_t(data[94]) << 24, 0x80CE7B51u);
  }
  EXPECT_EQ(ee_init(), 1);
  EXPECT_EQ(ee_get(0), 0xA0);
}

TEST_F(Records, CountersRoundTripThroughTheBatteryRam)
{
  ee_init();
  EXPECT_EQ(ee_get(68), -1);
  EXPECT_EQ(ee_set(68, 1), -1);
  std::vector<uint32_t> values;
  for (int n = 0; n < EE_COUNTERS; n++)
  {
    // As large as each counter's field holds.
    const uint32_t v = 0x9E3779B1u * uint32_t(n + 1);
    ee_set(n, v);
    values.push_back(uint32_t(ee_get(n)));
    EXPECT_NE(values.back(), 0u) << n;
  }
  for (int n = 0; n < EE_COUNTERS; n++)
    EXPECT_EQ(uint32_t(ee_get(n)), values[size_t(n)]) << "counter " << n << " overlaps";
  ee_finish();
  ASSERT_EQ(ee_init(), 1);
  for (int n = 0; n < EE_COUNTERS; n++)
    EXPECT_EQ(uint32_t(ee_get(n)), values[size_t(n)]) << n;
  EXPECT_EQ(ee_add(2, 5), int32_t(values[2] + 5) & 0xFFFFF);
}

TEST_F(Records, DamagedCopyAIsCorrectedOrReplacedByCopyB)
{
  ee_init();
  ee_set(1, 0x1234567);
  ee_finish();
  Bram()[40] ^= 0x5A; // one position of copy A, several planes: B is the better
  ASSERT_EQ(ee_init(), 1);
  EXPECT_EQ(ee_get(1), 0x1234567);
  EXPECT_EQ(g_ee_stats.dirty & 0x2, 0x2); // copy A to be rewritten
  ee_finish();
  EXPECT_EQ(ee_init(), 1);
  // Both damaged once: corrected, both rewritten.
  Bram()[40] ^= 0x5A;
  Bram()[103 + 7] ^= 0x81;
  EXPECT_EQ(ee_init(), 0);
  EXPECT_EQ(ee_get(1), 0x1234567);
  EXPECT_EQ(g_ee_stats.dirty & 0x6, 0x6);
  ee_finish();
  Bram()[10] ^= 0x10;
  Bram()[60] ^= 0x10; // two positions in one plane: A is unusable
  EXPECT_EQ(ee_init(), 1);
  EXPECT_EQ(ee_get(1), 0x1234567);
}

TEST_F(Records, FastSlotBeyondTheRecordsIsTakenAsZero)
{
  ee_init();
  ee_set(17, 0x4242);
  ee_finish();
  // Byte 90 of both copies names slot 40, which would pass lane 2047: re-encode them.
  for (int copy : {0, 103})
  {
    uint8_t rec[103], data[95];
    std::memcpy(rec, Bram() + copy, 103);
    ASSERT_EQ(EeDecode(rec, 95, data), 1);
    data[90] = 40;
    EeEncode(data, 95, Bram() + copy);
  }
  EXPECT_EQ(ee_init(), 1);
  EXPECT_EQ(ee_get(17), 0x4242);
  EXPECT_EQ(g_ee_stats.dirty & 0x6, 0x6);
}

TEST_F(Records, HistogramHalvesOnOverflow)
{
  ee_init();
  ee_hist_set(0, 3, 250);
  ee_hist_set(0, 4, 100);
  ee_hist_add(0, 3, 10);
  EXPECT_EQ(ee_hist_get(0, 3), 130);
  EXPECT_EQ(ee_hist_get(0, 4), 50);
  EXPECT_EQ(ee_hist_get(3, 12), -1);
  EXPECT_EQ(ee_hist_desc(4)->bins, 8);
  EXPECT_EQ(ee_hist_desc(5), nullptr);
  ee_finish();
  ee_init();
  EXPECT_EQ(ee_hist_get(0, 3), 130);
}

TEST_F(Records, TableInsertsShift)
{
  ee_init();
  for (int i = 0; i < 10; i++)
  {
    const EeTableEntry e = {uint32_t(100 + i), {uint8_t(i)}};
    ee_table_insert(2, &e, i);
  }
  const EeTableEntry last = {0xAABBCCDD, {9, 9}};
  ee_table_insert(2, &last, 9);
  int size = 0, step = 0;
  const uint8_t* e9 = ee_table_entry(2, 9, &size, &step);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(e9[0], 0xAA); // big-endian key
  EXPECT_EQ(e9[3], 0xDD);
  const EeTableEntry first = {7, {1}};
  ee_table_insert(2, &first, 0);
  EXPECT_EQ(ee_table_entry(2, 0, nullptr, nullptr)[3], 7);
  EXPECT_EQ(ee_table_entry(2, 1, nullptr, nullptr)[3], 100);
  EXPECT_EQ(ee_table_entry(2, 9, nullptr, nullptr)[3], 108);
  EXPECT_EQ(ee_table_entry(8, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(ee_table_entry(0, 11, nullptr, nullptr), nullptr);
}

TEST_F(Records, WriterWritesInTheBackgroundAByteAFrame)
{
  ee_init();
  ee_finish();
  ee_set(1, 0x77);
  EXPECT_EQ(g_ee_stats.dirty, 0x6);
  ee_flush(); // stages copy A and writes its top byte
  EXPECT_EQ(g_ee_stats.dirty, 0x4);
  for (int i = 0; i < 2 * 104; i++)
    ee_flush();
  EXPECT_EQ(g_ee_stats.dirty, 0);
  EXPECT_EQ(g_ee_stats.started, 0);
}

using StuckRecords = CabKernel;
TEST_F(StuckRecords, StuckLaneCountsVerifyErrors)
{
  Start("bram-stuck=50:0xFF");
  ee_init();
  const uint32_t before = g_ee_stats.verify_errors, failed = g_ee_stats.failures;
  ee_finish();
  // Lane 50 of copy A: four retries, then a failure; the writer goes on.
  EXPECT_GE(g_ee_stats.verify_errors - before, 5u);
  EXPECT_GE(g_ee_stats.failures - failed, 1u);
  EXPECT_EQ(g_ee_stats.dirty, 0);
}
} // namespace

namespace
{
using Walk = CabKernel;

TEST_F(Walk, PassesOnAWholeBatteryRam)
{
  uint32_t result[6] = {};
  EXPECT_EQ(CabBramWalk(result), 0);
  EXPECT_EQ(Bram()[12345], 0); // the walk ends with zeros
}

TEST_F(Walk, StuckLaneFailsWithItsPhaseAndAddress)
{
  Start("bram-stuck=5:0x00");
  uint32_t result[6] = {};
  ASSERT_EQ(CabBramWalk(result), 1);
  EXPECT_EQ(result[5], 1u); // the fill with ones
  EXPECT_EQ(result[4], 0xB6100014u);
  EXPECT_EQ(result[1], 0xFFu);
  EXPECT_EQ(result[3], 0u);
  EXPECT_STREQ(CabBramPhaseText(result[5]), "Fill all of memory with 1's");
}
} // namespace
