// Bookkeeping image: defaults, restore from a stored image of other block sizes, write-back.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <vector>

#include "boat/game/nvram.h"

namespace
{
// A backing store in memory that records the words written to it.
struct MemStore
{
  std::vector<uint32_t> words = std::vector<uint32_t>(NVRAM_WORDS, 0);
  std::map<int, uint32_t> commits;
  int batches = 0;
  NvramStore store{[](void* c, int i)
                   { return static_cast<MemStore*>(c)->words.at(static_cast<size_t>(i)); },
                   [](void* c, uint32_t v, int i) { static_cast<MemStore*>(c)->commits[i] = v; },
                   [](void* c) { return ++static_cast<MemStore*>(c)->batches, 1; }, this};

  void Seal()
  {
    words[1] = NVRAM_MAGIC;
    words[3] = nvram_ImageChecksum(words.data());
  }
};

std::vector<uint32_t> Defaults()
{
  nvram_UseStore(nullptr);
  nvram_Boot();
  return {nvram_Image(), nvram_Image() + NVRAM_WORDS};
}

TEST(Nvram, DefaultsOnTheConsole)
{
  const std::vector<uint32_t> image = Defaults();
  EXPECT_EQ(image[0], 1u);
  EXPECT_EQ(image[1], NVRAM_MAGIC);
  EXPECT_EQ(image[2], 1u);
  const std::pair<int, uint32_t> counts[] = {{4, 86},  {91, 260},  {352, 65},
                                             {418, 1}, {420, 716}, {1137, 182}};
  for (auto [at, n] : counts)
    EXPECT_EQ(image[static_cast<size_t>(at)], n) << at;
  // The checksum never counts itself.
  uint32_t sum = 0;
  for (int i = 0; i < NVRAM_WORDS; ++i)
    sum += i == 3 ? 0 : image[static_cast<size_t>(i)];
  EXPECT_EQ(image[3], sum);

  uint32_t adjust[NVRAM_ADJUSTMENTS];
  nvram_GetAdjustments(adjust);
  EXPECT_EQ(adjust[1], 1u);
  EXPECT_EQ(adjust[11], 105u);
  EXPECT_EQ(std::bit_cast<float>(adjust[7]), 20.0f);
  EXPECT_EQ(std::bit_cast<float>(adjust[59]), 0.8f);
  EXPECT_EQ(adjust[48], 128u);
  // The pricing: not custom, the first record of region 0's first list ("USA 1": 1 credit a
  // coin in slots 1 and 2, 4 in slot 5, 2 to start and continue, at most 32, fractions shown).
  const uint32_t usa1[23] = {0, 1, 1, 0, 0, 4, 1, 0, 0, 2, 2, 32, 0, 1, 1, 1, 0, 0, 4, 0, 0, 0, 0};
  for (int i = 0; i < 23; ++i)
    EXPECT_EQ(adjust[61 + i], usa1[i]) << "adjustment " << 61 + i;

  uint8_t tables[NVRAM_HISCORE_BYTES];
  nvram_LoadHiscores(tables);
  auto time = [&](int track, int place)
  {
    float t;
    std::memcpy(&t, tables + (track * 10 + place) * 8 + 4, 4);
    return t;
  };
  EXPECT_FLOAT_EQ(time(0, 0), 126.53f);
  EXPECT_FLOAT_EQ(time(0, 9), 147.08f);
  EXPECT_FLOAT_EQ(time(5, 0), 225.58f);
  EXPECT_FLOAT_EQ(time(5, 9), 245.53f);
  for (int t = 0; t < 13; ++t)
    for (int p = 1; p < 10; ++p)
      EXPECT_LT(time(t, p - 1), time(t, p));
  EXPECT_EQ(0, std::memcmp(tables + 90 * 8, tables + 80 * 8, 80)); // track 9 repeats track 8

  float best[NVRAM_BEST_TIMES];
  nvram_LoadBestTimes(best);
  EXPECT_EQ(std::bit_cast<uint32_t>(best[64]), 0x4361ab85u);
  uint32_t settings[NVRAM_SETTINGS_WORDS];
  nvram_LoadSettingsBlock(settings);
  EXPECT_EQ(settings[0], 256u);
  EXPECT_EQ(settings[13], 256u);
  EXPECT_EQ(settings[1], 0u);
}

// A stored image laid out with the given adjustment count; every stored word of the other
// blocks is its index plus 7, so that taken words are recognisable.
MemStore StoredWithAdjustments(int adjustCount)
{
  MemStore m;
  m.words[0] = 1;
  m.words[2] = 1;
  int pos = 4;
  const int counts[] = {adjustCount, 260, 65, 1, 716, 182};
  for (int c : counts)
  {
    m.words[static_cast<size_t>(pos)] = static_cast<uint32_t>(c);
    for (int i = 1; i <= c; ++i)
      m.words[static_cast<size_t>(pos + i)] = 1000 + static_cast<uint32_t>(i);
    pos += 1 + c;
  }
  m.Seal();
  return m;
}

TEST(Nvram, AdjustmentBlocksOfOtherSizes)
{
  const std::vector<uint32_t> defaults = Defaults();
  for (int count : {80, 86, 90})
  {
    SCOPED_TRACE(count);
    MemStore m = StoredWithAdjustments(count);
    nvram_UseStore(&m.store);
    nvram_Boot();
    uint32_t adjust[NVRAM_ADJUSTMENTS];
    nvram_GetAdjustments(adjust);
    for (int i = 0; i < NVRAM_ADJUSTMENTS; ++i)
      EXPECT_EQ(adjust[i],
                i < count ? 1001u + static_cast<uint32_t>(i) : defaults[5 + static_cast<size_t>(i)])
          << i;
    // The blocks after it are found by the stored count: the high scores start at their word 1.
    EXPECT_EQ(nvram_Image()[92], 1001u);
    EXPECT_EQ(nvram_Image()[4], 86u);
    EXPECT_EQ(nvram_Image()[3], nvram_ImageChecksum(nvram_Image()));
    // Every word is written back and the batch ended.
    EXPECT_EQ(m.commits.size(), static_cast<size_t>(NVRAM_WORDS));
    EXPECT_EQ(m.batches, 1);
  }
  nvram_UseStore(nullptr);
}

TEST(Nvram, DamagedStoresKeepTheDefaults)
{
  const std::vector<uint32_t> defaults = Defaults();
  MemStore badSum = StoredWithAdjustments(86);
  badSum.words[500] ^= 1;
  MemStore badMagic = StoredWithAdjustments(86);
  badMagic.words[1] = 0x12345678;
  badMagic.words[3] = nvram_ImageChecksum(badMagic.words.data());
  // A count running past the image ends the restore: what came before stays taken.
  MemStore runaway = StoredWithAdjustments(86);
  runaway.words[91] = 8000;
  runaway.Seal();
  MemStore huge = StoredWithAdjustments(86);
  huge.words[4] = 0xFFFFFFF0u;
  huge.Seal();
  for (MemStore* m : {&badSum, &badMagic, &runaway, &huge})
  {
    nvram_UseStore(&m->store);
    nvram_Boot();
    const uint32_t* image = nvram_Image();
    for (int i = 92; i < NVRAM_WORDS; ++i)
      ASSERT_EQ(image[i], defaults[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(image[5], m == &runaway ? 1001u : defaults[5]);
  }
  nvram_UseStore(nullptr);
}

TEST(Nvram, SaveCommitsOnlyChangedWords)
{
  Defaults();
  MemStore m;
  nvram_UseStore(&m.store);
  nvram_GetAdjustments(game_Adjustments);
  nvram_LoadHiscores(nvram_LiveHiscores);
  nvram_LoadBestTimes(nvram_LiveBestTimes);
  nvram_LoadSpareWord(&nvram_LiveSpareWord);
  nvram_LoadStatistics(nvram_LiveStatistics);
  nvram_LoadSettingsBlock(nvram_LiveSettings);
  nvram_Save();
  EXPECT_TRUE(m.commits.empty());
  EXPECT_EQ(m.batches, 6);

  m.batches = 0;
  game_Adjustments[11] = 90;
  nvram_LiveSpareWord = 5;
  nvram_Save();
  EXPECT_EQ(m.commits.size(), 3u);
  EXPECT_EQ(m.commits.at(5 + 11), 90u);
  EXPECT_EQ(m.commits.at(419), 5u);
  EXPECT_EQ(m.commits.at(3), nvram_ImageChecksum(nvram_Image()));
  EXPECT_EQ(nvram_StoredWord(), 5u);
  nvram_UseStore(nullptr);
}

TEST(Nvram, RaceRecords)
{
  std::memset(nvram_LiveStatistics, 0, sizeof(nvram_LiveStatistics));
  nvram_SetGameKind1();
  nvram_RecordRaceStats(1, 9, 3, 1, 0, 2);   // track 9: overall and boat only
  nvram_RecordRaceStats(1, 12, 13, 0, 1, 1); // boat 13: overall and track only
  nvram_RecordRaceStats(1, 10, 0, 0, 0, 5);  // five humans count in no column
  const uint32_t* s = nvram_LiveStatistics;
  EXPECT_EQ(s[0], 3u);
  EXPECT_EQ(s[3], 3u); // game kind 1
  EXPECT_EQ(s[4], 1u);
  EXPECT_EQ(s[5], 1u);
  EXPECT_EQ(s[6], 1u);
  EXPECT_EQ(s[7], 1u);
  EXPECT_EQ(s[8], 1u);
  EXPECT_EQ(s[40 + 11 * 27], 1u); // track 12 is the twelfth record
  EXPECT_EQ(s[40 + 9 * 27], 1u);  // track 10
  EXPECT_EQ(s[364 + 3 * 27], 1u);
  EXPECT_EQ(s[364 + 0 * 27], 1u);
  uint32_t tracks = 0;
  for (int r = 0; r < 12; ++r)
    tracks += s[40 + r * 27];
  EXPECT_EQ(tracks, 2u);
  nvram_CountCoin(5);
  nvram_CountCoin(6);
  EXPECT_EQ(s[39], 1u);
}
} // namespace
