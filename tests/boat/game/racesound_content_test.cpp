// racesound_content_test.cpp -- the generated drone engine bank: one looping entry whose samples
// loop on the sound processor, and the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/mkzelvodata/racesound_content.h"
#include "tools/spu2adpcm/adpcm_encode.h"

namespace
{
uint32_t Word(const std::vector<uint8_t>& b, size_t i)
{
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

TEST(DroneBank, OneLoopingEngineNote)
{
  const auto files = zelvoracesound::DroneBankFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].first, "ps2data/sound/bnk_33.sh");
  EXPECT_EQ(files[1].first, "ps2data/sound/bnk_33.sb");
  EXPECT_EQ(files[2].first, "ps2data/sound/bnk_33.ss");
  const std::vector<uint8_t>& sh = files[0].second;
  const std::vector<uint8_t>& sb = files[1].second;
  ASSERT_GE(sh.size(), 4u * 16);
  EXPECT_EQ(Word(sh, 1), 33u); // bank
  EXPECT_EQ(Word(sh, 2), 1u);  // one entry: sound 0, the drone engine's 33:0
  EXPECT_EQ(Word(sh, 3), 0u);  // a sample
  EXPECT_EQ(Word(sh, 4), 0x20000u);
  EXPECT_EQ(Word(sh, 5), 22050u);
  EXPECT_EQ(Word(sh, 6), 444u); // ms
  EXPECT_EQ(Word(sh, 9), 0u);   // from the start of the samples
  // 350 whole blocks: the first starts the loop, the last repeats it.
  ASSERT_EQ(sb.size(), 350u * 16);
  EXPECT_EQ(sb[1] & 0x04, 0x04);
  EXPECT_EQ(sb[sb.size() - 16 + 1] & 0x03, 0x03);
  const std::vector<int16_t> pcm = tools::adpcm::Decode(sb.data(), sb.size());
  int16_t peak = 0;
  for (int16_t s : pcm)
    peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
  EXPECT_GT(peak, 8000);
  EXPECT_TRUE(files[2].second.empty());
  EXPECT_EQ(zelvoracesound::DroneBankFiles(), files);
}
} // namespace
