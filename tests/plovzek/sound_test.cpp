// sound_test.cpp -- the tube racer's sound-call table: its 96 records in call order, which of
// them name samples and what the others do.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "voruzid/Plovzek_Unit/include/PlovzekSound.h"

// Walks the table once to check its invariants, then looks up single records by call number. The
// first pass sorts records into those that play a sample file and those that don't, and gathers
// the call numbers in a set that the later absence checks reuse. The lookups scan from the start,
// so they don't depend on the table being sorted. A second test checks that the instance accessor
// hands out one object that is also the interpreter's sound class.
TEST(PlovzekSound, TableOrderSamplesAndActions)
{
  const MC::SoundCallRecord* t = g_plovzekSoundTable;
  // The end marker stands one past the last record; the assertion inside the loop catches a marker
  // that comes too early.
  ASSERT_EQ(t[PLOVZEK_SOUND_CALLS].call, MC::SOUND_TABLE_END);
  int named = 0, unnamed = 0;
  std::set<uint32_t> calls;
  for (int i = 0; i < PLOVZEK_SOUND_CALLS; i++)
  {
    const MC::SoundCallRecord& r = t[i];
    ASSERT_NE(r.call, MC::SOUND_TABLE_END) << i;
    EXPECT_TRUE(calls.insert(r.call).second) << "call " << r.call << " twice";
    EXPECT_EQ(r.priority, 0);
    // Both pairs that touch 27 are exempt: 17, 27 would pass, but 27, 18 would fail.
    if (i > 0 && r.call != 27 && t[i - 1].call != 27)
    {
      EXPECT_LT(t[i - 1].call, r.call) << "ascending at " << i;
    }
    // A file set on a record with another action lands in the else branch and fails there.
    if (r.file && (r.action == MC::SC_PLAY_LOOP || r.action == MC::SC_MUSIC_ONCE ||
                   r.action == MC::SC_PLAY_ONCE_WAV))
    {
      named++;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.file)),
                "plovzek-" + std::to_string(r.call) + ".wav");
      EXPECT_EQ(r.param, 0);
    }
    else
    {
      unnamed++;
      EXPECT_EQ(r.file, 0u) << r.call;
    }
  }
  EXPECT_EQ(named, 83);
  EXPECT_EQ(unnamed, 13);
  // 27 stands between 17 and 18.
  for (int i = 0; i < PLOVZEK_SOUND_CALLS; i++)
    if (t[i].call == 27)
    {
      EXPECT_EQ(t[i - 1].call, 17u);
      EXPECT_EQ(t[i + 1].call, 18u);
    }
  // Numbers without a record, and the groups' actions.
  for (uint32_t n : {2u, 3u, 9u, 30u, 31u, 32u, 34u, 35u, 109u})
    EXPECT_EQ(calls.count(n), 0u) << n;
  const auto find = [&](uint32_t n) -> const MC::SoundCallRecord&
  {
    for (int i = 0; i < PLOVZEK_SOUND_CALLS; i++)
      if (t[i].call == n)
        return t[i];
    // An unknown number yields the end marker's record, so the reference stays inside the table.
    return t[PLOVZEK_SOUND_CALLS];
  };
  EXPECT_EQ(find(0).action, uint32_t{MC::SC_RESET});
  EXPECT_EQ(find(1).action, uint32_t{MC::SC_HIGH_PRIORITY});
  for (uint32_t n : {10u, 12u})
    EXPECT_EQ(find(n).action, uint32_t{MC::SC_PLAY_LOOP}) << n;
  for (uint32_t n : {13u, 15u, 16u, 17u, 27u, 18u, 20u, 22u, 24u, 28u, 29u, 38u, 40u, 45u, 49u})
    EXPECT_EQ(find(n).action, uint32_t{MC::SC_MUSIC_ONCE}) << n;
  for (uint32_t n : {23u, 26u, 36u, 37u, 42u, 53u, 55u, 77u, 101u, 103u, 108u})
    EXPECT_EQ(find(n).action, uint32_t{MC::SC_PLAY_ONCE_WAV}) << n;
  // Pairs of stop call and stopped call: record 11 carries 10 in its param. With calls 0 and 1
  // these eleven make up the 13 unnamed records.
  const uint32_t stops[][2] = {{11, 10}, {14, 12}, {19, 18}, {21, 20}, {25, 24},  {33, 29},
                               {39, 38}, {41, 40}, {46, 45}, {54, 53}, {102, 101}};
  for (const auto& s : stops)
  {
    EXPECT_EQ(find(s[0]).action, uint32_t{MC::SC_KILL}) << s[0];
    EXPECT_EQ(find(s[0]).param, static_cast<int32_t>(s[1])) << s[0];
  }
}

TEST(PlovzekSound, TheClassHandsItsTable)
{
  // Only LoadSoundTable differs from the interpreter's operations.
  Plovzek_Sound& sound = PlovzekSoundInstance();
  EXPECT_EQ(&sound, &PlovzekSoundInstance());
  EXPECT_NE(dynamic_cast<MC::Sound65*>(&sound), nullptr);
}
