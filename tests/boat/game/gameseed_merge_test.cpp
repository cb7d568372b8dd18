// gameseed_merge_test.cpp -- the merge rules of the group's game seeds.
#include <gtest/gtest.h>

#include <cstring>

#include "boat/game/gameseed.h"

namespace
{
// Copies four bytes, so the initials must be three letters and their terminator. Comparisons below
// use the same four bytes.
SeedHiscore Entry(const char* initials, float time)
{
  SeedHiscore e{};
  std::memcpy(e.initials, initials, 4);
  e.time = time;
  return e;
}

// twoBit and opE merge to the smallest value, so they are set here: left at zero, they would win
// every merge. The high scores are the same for every unit, which lets the tests count shared
// entries.
GameSeed Seed(int32_t track, int32_t boat)
{
  GameSeed s{};
  s.track = track;
  s.boat = boat;
  s.twoBit = 3;
  s.opE = 50;
  for (int i = 0; i < SEED_HISCORES; ++i)
    s.hiscores[i] = Entry("ZZZ", 200.0f + static_cast<float>(i));
  return s;
}

// A seed's position is its unit number, and bit u of the mask admits unit u. The mask is given
// separately, so a table can hold a seed that the merge must ignore.
SeedTable Table(std::initializer_list<GameSeed> seeds, uint16_t mask)
{
  SeedTable t{};
  int u = 0;
  for (const GameSeed& s : seeds)
    t.seeds[u++] = s;
  t.mask = mask;
  t.units = static_cast<uint16_t>(u);
  return t;
}
} // namespace

// Mask 0x2 admits unit 1 alone; unit 0's seed is present but must leave no trace.
TEST(SeedMerge, AloneTheSetUpIsOurSeed)
{
  GameSeed s = Seed(4, 7);
  s.level = 3;
  s.flagsA = 1;
  s.twoBit = 2;
  s.random = 0.3f;
  s.bestTimes[2] = 61.5f;
  s.opF = 37;
  MergedSetup m;
  gameseed_Merge(Table({Seed(0, 0), s}, 0x2), &m);
  EXPECT_EQ(m.track, 4);
  EXPECT_EQ(m.level, 3);
  EXPECT_EQ(m.flagsA, 1);
  EXPECT_EQ(m.twoBit, 2);
  EXPECT_EQ(m.random, 0.3f);
  EXPECT_EQ(m.bestTimes[2], 61.5f);
  EXPECT_EQ(m.bestTimes[0], 0.0f);
  EXPECT_EQ(m.opE, 50);
  EXPECT_EQ(m.opF, 37);
  ASSERT_EQ(m.racerCount, 1);
  EXPECT_EQ(m.racers[0].unit, 1);
  // A racer's key is its unit plus four times its boat: 1 + 4 * 7 = 29.
  EXPECT_EQ(m.racers[0].key, 1 + 4 * 7);
  EXPECT_EQ(m.hiscoreCount, SEED_HISCORES);
}

// The choice goes by a fixed ranking of tracks, not by votes or unit order: 0 wins over two units
// asking for 2, and 1 and 10 give 10 either way round.
TEST(SeedMerge, TracksByPriority)
{
  const struct
  {
    int32_t tracks[3];
    int units;
    int32_t raced;
  } cases[] = {
      {{1, 10}, 2, 10},                  // track 10 before track 1
      {{10, 1}, 2, 10},  {{9, 2}, 2, 2}, // track 9 only when every unit chose it
      {{9, 9, 9}, 3, 9}, {{6, 3, 7}, 3, 7},
      {{2, 0, 2}, 3, 0}, {{77, 5}, 2, 5}, // a number outside the table loses to any track
  };
  for (const auto& c : cases)
  {
    SeedTable t{};
    for (int u = 0; u < c.units; ++u)
      t.seeds[u] = Seed(c.tracks[u], u);
    // One bit for each unit from 0 up: three units give 0x7. The units field stays 0 here, so the
    // mask alone says which seeds count.
    t.mask = static_cast<uint16_t>((1u << c.units) - 1u);
    MergedSetup m;
    gameseed_Merge(t, &m);
    EXPECT_EQ(m.track, c.raced) << c.tracks[0] << " " << c.tracks[1];
  }
}

// The merge takes the largest count that any one unit holds, not the sum: "AAA" held twice and
// three times is kept three times, not five, and "BBB" held once by both is kept once.
TEST(SeedMerge, HighScoresKeepEachEntryAsOftenAsItsMostFrequentHolder)
{
  GameSeed a = Seed(0, 0), b = Seed(0, 1);
  // Unit 0 holds "AAA" 130.0 twice, unit 1 three times; both hold "BBB" 140.5 once; "ZZZ" fill
  // their tables alike (times 200..209), so each of those stays once.
  a.hiscores[0] = a.hiscores[1] = Entry("AAA", 130.0f);
  a.hiscores[2] = Entry("BBB", 140.5f);
  b.hiscores[0] = b.hiscores[3] = b.hiscores[5] = Entry("AAA", 130.0f);
  b.hiscores[1] = Entry("BBB", 140.5f);
  b.hiscores[2] = Entry("CCC", 131.0f);
  MergedSetup m;
  gameseed_Merge(Table({a, b}, 0x3), &m);
  auto count = [&](const SeedHiscore& e)
  {
    int n = 0;
    for (int i = 0; i < m.hiscoreCount; ++i)
      n += m.hiscores[i].time == e.time && std::memcmp(m.hiscores[i].initials, e.initials, 4) == 0;
    return n;
  };
  EXPECT_EQ(count(Entry("AAA", 130.0f)), 3);
  EXPECT_EQ(count(Entry("BBB", 140.5f)), 1);
  EXPECT_EQ(count(Entry("CCC", 131.0f)), 1);
  EXPECT_EQ(count(Entry("AAA", 130.5f)), 0);
  EXPECT_EQ(gameseed_MostHeld(Table({a, b}, 0x3), Entry("AAA", 130.0f)), 3);
  // Only unit 0 is admitted now, so its own two copies are the most.
  EXPECT_EQ(gameseed_MostHeld(Table({a, b}, 0x1), Entry("AAA", 130.0f)), 2);
  // The ZZZ entries both units hold (a's 203..209 and b's 204, 206..209) once each.
  int zzz = 0;
  for (int i = 0; i < m.hiscoreCount; ++i)
    zzz += std::memcmp(m.hiscores[i].initials, "ZZZ", 4) == 0;
  EXPECT_EQ(zzz, 7);
  // Twelve entries, more than the ten of a single seed, so the merged list needs more room than a
  // unit's table.
  EXPECT_EQ(m.hiscoreCount, 3 + 1 + 1 + 7);
}

TEST(SeedMerge, FieldRulesOverThreeUnits)
{
  GameSeed s[3] = {Seed(1, 4), Seed(1, 2), Seed(1, 9)};
  // A zero means no time and never counts as the smallest: 0, 40, 45 gives 40. The fourth column
  // is zero in every unit and stays zero.
  const float best[3][5] = {{0, 50, 70, 0, 10}, {40, 0, 60, 0, 12}, {45, 55, 0, 0, 11}};
  for (int u = 0; u < 3; ++u)
    std::memcpy(s[u].bestTimes, best[u], sizeof(best[u]));
  // Smallest wins for level, twoBit and opE, largest for random and tuningA. A flagsA set by one
  // unit is set for all, and the opB bits are joined: 0x4 and 0x1 give 0x5.
  s[0].level = 5, s[1].level = 2, s[2].level = 8;
  s[0].flagsA = 0, s[1].flagsA = 1, s[2].flagsA = 0;
  s[0].twoBit = 3, s[1].twoBit = 1, s[2].twoBit = 3;
  s[0].random = 0.2f, s[1].random = 0.9f, s[2].random = 0.4f;
  s[0].tuningA[3] = 2.0f, s[2].tuningA[3] = 3.0f;
  s[1].opB = 0x4, s[2].opB = 0x1;
  s[0].opE = 90, s[1].opE = 20, s[2].opE = 60;
  // Only one unit sets opF, sim[1] and byteD; its value must survive the zeros of the others.
  s[2].opF = 44;
  s[1].sim[1] = 1.5f;
  s[0].byteD = 7;
  MergedSetup m;
  gameseed_Merge(Table({s[0], s[1], s[2]}, 0x7), &m);
  const float smallest[5] = {40, 50, 60, 0, 10};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(m.bestTimes[i], smallest[i]) << i;
  EXPECT_EQ(m.level, 2);
  EXPECT_EQ(m.flagsA, 1);
  EXPECT_EQ(m.twoBit, 1);
  EXPECT_EQ(m.random, 0.9f);
  EXPECT_EQ(m.tuningA[3], 3.0f);
  EXPECT_EQ(m.opB, 0x5);
  EXPECT_EQ(m.opE, 20);
  EXPECT_EQ(m.opF, 44);
  EXPECT_EQ(m.sim[1], 1.5f);
  EXPECT_EQ(m.byteD, 7);
  ASSERT_EQ(m.racerCount, 3);
  EXPECT_EQ(m.racers[2].key, 2 + 4 * 9);
  // An empty mask merges to the start values.
  gameseed_Merge(Table({s[0]}, 0), &m);
  // m still holds the three-unit result, so these checks also show that the merge resets its
  // output itself. The start values of track, level and opE lie above those used in the seeds
  // here.
  EXPECT_EQ(m.track, 12345);
  EXPECT_EQ(m.level, 12345);
  EXPECT_EQ(m.opE, 123);
  EXPECT_EQ(m.twoBit, 3);
  EXPECT_EQ(m.racerCount, 0);
}
