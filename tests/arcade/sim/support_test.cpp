// support_test.cpp -- the race support beside the cars: the detail governor's level under slow
// and fast frames, and the other cars' engine voices (the nearest within reach, at most 2, or
// 4 in a demo, the dropped ones stopped).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/sim/detail.h"
#include "cabinet/sim/voices.h"

namespace
{
using namespace sim;

TEST(Detail, SlowFramesLowerTheLevelBySixteenthsFastOnesRaiseItByOne)
{
  DetailGovernor g{};
  detail_governor(g, 0, 0);
  EXPECT_EQ(g.level, 64);
  // 64 x 67 % = 42: 0x10000 / 42; the smallest class is held at 2.
  EXPECT_EQ(g.scale[0], 0x10000 / 42);
  EXPECT_EQ(g.scale[5], 0x10000 / 2);
  // A steady 60 Hz (16.7 ms) holds the level once the sum has filled.
  const uint32_t frame60 = uint32_t(16.667 * 256);
  for (int k = 0; k < 200; k++)
    detail_governor(g, 1, frame60);
  const int32_t held = g.level;
  for (int k = 0; k < 100; k++)
    detail_governor(g, 1, frame60);
  EXPECT_EQ(g.level, held);
  // Frames of 100 ms: a sixteenth less each frame once the sum is over, down to 8.
  int32_t last = g.level;
  bool fell = false;
  for (int k = 0; k < 200; k++)
  {
    detail_governor(g, 1, 100 * 256);
    // Under 32 a sixteenth is under one: one a frame, so that the floor is reached.
    const int32_t step = last >= 32 ? last / 16 : 1;
    EXPECT_TRUE(g.level == last || g.level == last - step || g.level == 8) << k;
    fell = fell || g.level < last;
    last = g.level;
  }
  EXPECT_TRUE(fell);
  EXPECT_EQ(g.level, 8);
  EXPECT_EQ(g.scale[0], 0x10000 / 5) << "slow: the divisor only kept from 0";
  EXPECT_EQ(g.scale[5], 0x10000 / 1);
  // Fast frames (8 ms): one up a frame, to 2048 at most, the divisor held to 256.
  for (int k = 0; k < 3000; k++)
    detail_governor(g, 1, 8 * 256);
  EXPECT_EQ(g.level, 2048);
  EXPECT_EQ(g.scale[0], 0x10000 / 256);
}

std::vector<std::string> s_log;
void Play(int32_t c)
{
  s_log.push_back("play " + std::to_string(c));
}
void Stop(int32_t c)
{
  s_log.push_back("stop " + std::to_string(c));
}

TEST(Voices, TheNearestWithinReachAtMostTheLimitNearestFirst)
{
  // The listener at the origin; car 0 is viewed. 0x1F3FF / 128 = 999.99 ft of reach.
  const VoiceCandidate cars[8] = {
      {true, true, 0, 0},   {true, true, 300, 0}, {true, true, 0, -100}, {true, true, 1000.5f, 0},
      {true, true, 50, 50}, {true, false, 10, 0}, {false, true, 5, 0},   {true, true, 200, 900}};
  const float at[2] = {0, 0};
  const struct
  {
    bool demo;
    std::vector<int32_t> want;
  } cases[] = {
      {false, {4, 2}},      // 5 out of the race, 6 not active, 3 out of reach
      {true, {0, 4, 2, 1}}, // a demo: four, the viewed car too
  };
  for (const auto& c : cases)
  {
    EngineVoices v{};
    voices_race_start(v, c.demo);
    int32_t out[4] = {-1, -1, -1, -1};
    const int32_t n = voices_choose(v, cars, 8, 0, c.demo, at, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + n), c.want) << c.demo;
  }
}

TEST(Voices, ACarDroppedFromTheListIsStoppedAndTheCountdownHoldsThem)
{
  s_log.clear();
  EngineVoices v{};
  voices_race_start(v, false);
  VoiceCandidate cars[4] = {
      {true, true, 0, 0}, {true, true, 10, 0}, {true, true, 20, 0}, {true, true, 30, 0}};
  const float at[2] = {0, 0};
  voices_update(v, 1, false, cars, 4, 0, false, at, Play, Stop);
  EXPECT_EQ(s_log, (std::vector<std::string>{"play 1", "play 2"}));
  s_log.clear();
  cars[1].x = 500; // now the farthest
  voices_update(v, 1, false, cars, 4, 0, false, at, Play, Stop);
  EXPECT_EQ(s_log, (std::vector<std::string>{"stop 1", "play 2", "play 3"}));
  EXPECT_EQ(v.state[1], VOICE_SILENT);
  EXPECT_EQ(v.state[3], VOICE_PLAYING);
  s_log.clear();
  voices_update(v, 1, true, cars, 4, 0, false, at, Play, Stop);
  EXPECT_TRUE(s_log.empty()) << "the countdown changes nothing";
  voices_update(v, 0, false, cars, 4, 0, false, at, Play, Stop);
  EXPECT_EQ(s_log, (std::vector<std::string>{"stop 2", "stop 3"}));
}

TEST(Feedback, ActsAtTheTicksRateButNeverSoonerThan10msAfterItLastActed)
{
  // The tick's times from the race start's reset at `from`; the times the update acts.
  struct Case
  {
    const char* what;
    uint32_t from;
    std::vector<uint32_t> ticks, acts;
  } cases[] = {
      {"5 ms ticks: every other one", 0, {5, 10, 15, 20, 25, 30}, {10, 20, 30}},
      {"3 ms ticks: the first past 10 ms each time", 0, {3, 6, 9, 12, 15, 18, 21, 24}, {12, 24}},
      {"a late tick acts once, no burst to catch up", 0, {5, 47, 50, 55, 57}, {47, 57}},
      {"16 ms ticks: every one", 0, {16, 32, 48}, {16, 32, 48}},
      {"a tick in the same ms twice", 0, {10, 10, 19, 20}, {10, 20}},
      {"the clock's wrap", 0xFFFFFFFAu, {0xFFFFFFFFu, 4, 9, 14}, {4, 14}},
  };
  for (const Case& k : cases)
  {
    sim::FeedbackClock f{};
    sim::feedback_reset(f, k.from);
    std::vector<uint32_t> acts;
    for (uint32_t t : k.ticks)
      if (sim::feedback_due(f, t))
        acts.push_back(t);
    EXPECT_EQ(acts, k.acts) << k.what;
  }
}
} // namespace
