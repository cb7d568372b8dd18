// audiodrv_rules_test.cpp -- the sound driver's arithmetic: pitch of a rate, output volumes by
// the effects volume, the pause bank's substitutions, smoothing and the engine crossfade.
#include <gtest/gtest.h>

#include <vector>

#include "boat/game/audiodrv.h"
#include "boat/game/llstream.h"

// The port layer linked with the driver's library reads through the engine's file reader;
// its linear-load calls are not taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

namespace
{
TEST(AudioDriverRules, PitchOfARate)
{
  EXPECT_EQ(audio_driver_BasePitch(22050), 1881);
  EXPECT_EQ(audio_driver_BasePitch(44100), 3763);
  EXPECT_EQ(audio_driver_BasePitch(11025), 940);
  EXPECT_EQ(audio_driver_BasePitch(48000), 4458 * 3763 / 4096);
  EXPECT_EQ(audio_driver_BasePitch(0), 0);
  EXPECT_EQ(audio_driver_BasePitch(10), 0);
}

TEST(AudioDriverRules, OutputVolumesByEffectsVolume)
{
  struct Case
  {
    float volume;
    uint32_t effects, side;
  };
  const Case cases[] = {
      {1.0f, 255, 8159}, // 16383 x 254/255 x 0.5
      {1.0f, 1, 0},      // e - 1 = 0
      {1.0f, 0, 0},      // never below 0
      {0.5f, 255, 4079},
      {0.0f, 255, 0},
  };
  for (const Case& c : cases)
  {
    uint32_t l = 1, r = 1;
    audio_driver_OutputVolumes(c.volume, c.effects, &l, &r);
    EXPECT_EQ(l, c.side) << c.volume << " " << c.effects;
    EXPECT_EQ(r, c.side) << c.volume << " " << c.effects;
  }
}

TEST(AudioDriverRules, PauseBankSubstitutions)
{
  const uint32_t b41 = 41u << 16, b20 = 20u << 16;
  struct Case
  {
    uint32_t id;
    bool paused, plays;
    uint32_t played;
  };
  const Case cases[] = {
      {b41 | 5, true, true, b41 | 22},   {b41 | 16, true, true, b41 | 25},
      {b41 | 19, true, true, b41 | 24},  {b41 | 21, true, true, b41 | 23},
      {b41 | 3, true, false, 0},         {b20 | 16, true, false, 0},
      {b41 | 22, false, true, b41 | 26}, {b41 | 25, false, true, b41 | 29},
      {b41 | 21, false, true, b41 | 21}, {b20 | 30, false, true, b20 | 30},
  };
  for (const Case& c : cases)
  {
    uint32_t played = 0;
    EXPECT_EQ(audio_driver_PauseSubstitute(c.id, c.paused, &played), c.plays)
        << (c.id & 0xFFFF) << " " << c.paused;
    if (c.plays)
    {
      EXPECT_EQ(played, c.played);
    }
  }
}

TEST(AudioDriverRules, VolumeJumpTakesFourSteps)
{
  float v = 0;
  std::vector<float> steps;
  while (v != 1.0f && steps.size() < 10)
    steps.push_back(v = audio_driver_Smooth(v, 1.0f, 0.3f));
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_FLOAT_EQ(steps[0], 0.3f);
  EXPECT_FLOAT_EQ(steps[1], 0.6f);
  EXPECT_FLOAT_EQ(steps[2], 0.9f);
  EXPECT_EQ(steps[3], 1.0f);
  EXPECT_FLOAT_EQ(audio_driver_Smooth(1.0f, 0.95f, 0.1f), 0.95f);
  EXPECT_FLOAT_EQ(audio_driver_Smooth(1.0f, 0.5f, 0.1f), 0.9f);
}

TEST(AudioDriverRules, EngineCrossfadeByRpm)
{
  struct Case
  {
    int rpm;
    float v0, p0, v1, p1, v2, p2;
  };
  const float V = 0.8f;
  const Case cases[] = {
      {255, V, (64 * 2 + 127) / 128.0f, 0, 0, 0, 0},
      {191, V, 127 / 128.0f, 0, 0, 0, 0},
      {159, 0.5f * V, 64 / 128.0f, 0.5f * V, (64 + 127) / 128.0f, 0, 0},
      {127, 0, 0, V, 127 / 128.0f, 0, 0},
      {95, 0, 0, 0.5f * V, 64 / 128.0f, 0.5f * V, (64 + 127) / 128.0f},
      {63, 0, 0, 0, 0, V, 127 / 128.0f},
      {62, 0, 0, 0, 0, V, 124 / 128.0f},
      {0, 0, 0, 0, 0, V, 0},
  };
  for (const Case& c : cases)
  {
    EngineVoiceMix m[3];
    audio_driver_EngineMix(c.rpm, V, m);
    EXPECT_FLOAT_EQ(m[0].volume, c.v0) << c.rpm;
    EXPECT_FLOAT_EQ(m[1].volume, c.v1) << c.rpm;
    EXPECT_FLOAT_EQ(m[2].volume, c.v2) << c.rpm;
    if (m[0].sounds)
    {
      EXPECT_FLOAT_EQ(m[0].pitch, c.p0) << c.rpm;
    }
    if (m[1].sounds)
    {
      EXPECT_FLOAT_EQ(m[1].pitch, c.p1) << c.rpm;
    }
    if (m[2].sounds)
    {
      EXPECT_FLOAT_EQ(m[2].pitch, c.p2) << c.rpm;
    }
  }
  EngineVoiceMix m[3];
  audio_driver_EngineMix(200, V, m);
  EXPECT_TRUE(m[0].sounds);
  EXPECT_FALSE(m[1].sounds);
  EXPECT_FALSE(m[2].sounds);
}
} // namespace
