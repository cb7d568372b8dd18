// audiodrv_rules_test.cpp -- the sound driver's arithmetic: pitch of a rate, output volumes by
// the effects volume, the pause bank's substitutions, smoothing and the engine crossfade.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "boat/game/audiodrv.h"
#include "boat/game/llstream.h"
#include "port/sound_rpc_ee.h"

// The port layer linked with the driver's library reads through the engine's file reader;
// its linear-load calls are not taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

namespace
{
// The pitch is the rate's share of 44,100 in 4096ths, times 3763 / 4096, in whole numbers. For
// 22,050 that is 2048 x 3763 / 4096 = 1881.5, cut to 1881. The 48,000 row comes to 4095, and a
// rate of 10 is already 0 after the first step.
TEST(AudioDriverRules, PitchOfARate)
{
  EXPECT_EQ(audio_driver_BasePitch(22050), 1881);
  EXPECT_EQ(audio_driver_BasePitch(44100), 3763);
  EXPECT_EQ(audio_driver_BasePitch(11025), 940);
  EXPECT_EQ(audio_driver_BasePitch(48000), 4458 * 3763 / 4096);
  EXPECT_EQ(audio_driver_BasePitch(0), 0);
  EXPECT_EQ(audio_driver_BasePitch(10), 0);
}

// Without a place both sides get half. The product is cut, not rounded: 16383 x 254 / 255 x 0.5 =
// 8159.4 gives 8159. An effects volume of 0 must be held at 0, as e - 1 would be negative there.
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
      {0.5f, 255, 4079}, {0.0f, 255, 0},
  };
  for (const Case& c : cases)
  {
    // Set to 1 so that the rows expecting 0 fail if an output is left unwritten.
    uint32_t l = 1, r = 1;
    audio_driver_OutputVolumes(c.volume, c.effects, &l, &r);
    EXPECT_EQ(l, c.side) << c.volume << " " << c.effects;
    EXPECT_EQ(r, c.side) << c.volume << " " << c.effects;
  }
}

// The place runs from 0 at the left to 1 at the right. The right side takes that share and the
// left the rest, but neither goes below 0.1. At 1.0 the right has all of 16318 and the left still
// 1631, so the two shares add up to more than one.
TEST(AudioDriverRules, APlacedVoiceLeansToItsSideButNeverFallsSilentOnTheOther)
{
  struct Case
  {
    float place;
    uint32_t left, right;
  };
  const Case cases[] = {
      {0.9f, 1631, 14686},                       // 16383 x 254/255 x 0.1 and x 0.9
      {0.1f, 14686, 1631},  {1.0f, 1631, 16318}, // the far side keeps a tenth
      {-3.0f, 16318, 1631},                      // clamped to the left
      {0.5f, 8159, 8159},
  };
  for (const Case& c : cases)
  {
    uint32_t l = 0, r = 0;
    audio_driver_OutputVolumes(1.0f, 255, &l, &r, c.place);
    EXPECT_EQ(l, c.left) << c.place;
    EXPECT_EQ(r, c.right) << c.place;
  }
}

// While paused, only listed sounds of bank 41 play, each as its pause version between 22 and 25,
// and other banks are silent. When not paused, a request for 22 or 25 itself moves up by four, to
// 26 or 29, while 21 and other banks' sounds keep their ids.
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
    // A dropped sound has no played id to compare; the 0 in those rows only fills the column.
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
  // The loop ends on exact equality, so the last step must land on the target itself: from 0.9 a
  // step of 0.3 stops at 1.0 and not 1.2. The limit of 10 ends the loop if the target is never
  // hit.
  while (v != 1.0f && steps.size() < 10)
    steps.push_back(v = audio_driver_Smooth(v, 1.0f, 0.3f));
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_FLOAT_EQ(steps[0], 0.3f);
  EXPECT_FLOAT_EQ(steps[1], 0.6f);
  EXPECT_FLOAT_EQ(steps[2], 0.9f);
  EXPECT_EQ(steps[3], 1.0f);
  // A gap of 0.05 is smaller than the step of 0.1, so the value goes straight to the target; the
  // next line shows a fall limited to one step.
  EXPECT_FLOAT_EQ(audio_driver_Smooth(1.0f, 0.95f, 0.1f), 0.95f);
  EXPECT_FLOAT_EQ(audio_driver_Smooth(1.0f, 0.5f, 0.1f), 0.9f);
}

// Neighbouring notes fade across 64 rpm steps, from 191 down to 127 and from 127 down to 63. At
// 159, (159 - 127) / 64 = 0.5, so the first two notes share the volume equally. Pitch moves by
// 2/128 per rpm step, which gives the second note (64 + 127) / 128 there.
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
    // The pitch of a voice that doesn't sound is not compared, and the 0 in its column stands for
    // no value.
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
  // The loop skips pitches by the sounds flag, so the flag gets a check of its own: above 191 only
  // the first voice sounds.
  audio_driver_EngineMix(200, V, m);
  EXPECT_TRUE(m[0].sounds);
  EXPECT_FALSE(m[1].sounds);
  EXPECT_FALSE(m[2].sounds);
}
// Bank 20: 1 a looping 1.5 s sample, 2 a 0.25 s sample, 3 parts {1, -1, 2, -1, -1}, 4 an
// alias of 2, 5 an alias of a sound not loaded, 6 parts naming only absent sounds.
std::map<uint32_t, SoundEntry> s_bank;

// Gives the lookup a pointer into the map itself, or null for an id that isn't there. Map elements
// stay where they are when others are added, so the tests can compare these addresses.
const SoundEntry* FromTable(uint32_t id)
{
  auto it = s_bank.find(id);
  return it == s_bank.end() ? nullptr : &it->second;
}

TEST(AudioDriverLookup, SamplesPartsAndAliases)
{
  const uint32_t b = 20u << 16, none = 0xFFFFFFFFu;
  s_bank.clear();
  // Word 2 is the sample rate and word 3 the length in milliseconds. In an alias word 4 is the
  // target's id; in a multi-part sound words 4 to 8 are the part ids, with 0xFFFFFFFF for an empty
  // place.
  s_bank[b | 1] = SoundEntry{{0, SOUND_LOOPS, 22050, 1500, 0, 0, 64, 0, 0, 0}};
  s_bank[b | 2] = SoundEntry{{0, 0, 44100, 250, 0, 0, 128, 0, 0, 0}};
  s_bank[b | 3] =
      SoundEntry{{SOUND_MULTIPART, SOUND_LOOPS, 0, 0, b | 1, none, b | 2, none, none, 0}};
  s_bank[b | 4] = SoundEntry{{SOUND_ALIAS, 0, 0, 0, b | 2, 0, 0, 0, 0, 0}};
  s_bank[b | 5] = SoundEntry{{SOUND_ALIAS, 0, 0, 0, b | 99, 0, 0, 0, 0, 0}};
  s_bank[b | 6] = SoundEntry{{SOUND_MULTIPART, 0, 0, 0, b | 98, none, none, none, b | 97, 0}};
  // Has to be set before any lookup, since aliases and parts are resolved through it as well.
  audio_driver_SetEntryFinder(FromTable);
  struct Case
  {
    uint32_t id;
    int found;
    float seconds;
    int loops;
  };
  // Sound 3 lasts 1.5 + 0.25 = 1.75 s and doesn't loop, although its own flag and its first part's
  // say so. An alias without its target is not found, but a multi-part sound without its parts is
  // found with a length of 0.
  const Case cases[] = {
      {b | 1, 1, 1.5f, 1},  {b | 2, 1, 0.25f, 0},     {b | 3, 1, 1.75f, 0}, // parts never loop
      {b | 4, 1, 0.25f, 0}, {b | 5, 0, 0, 0},         {b | 6, 1, 0.0f, 0},
      {b | 7, 0, 0, 0},     {21u << 16 | 1, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    int bank = -1, sound = -1, loops = -1;
    float seconds = -1;
    ASSERT_EQ(sndLookupSound(c.id, &bank, &sound, &seconds, &loops), c.found) << (c.id & 0xFFFF);
    if (c.found)
    {
      EXPECT_EQ(bank, static_cast<int>(c.id >> 16));
      // An alias reports its own number, not its target's; only the length and looping come from
      // the target.
      EXPECT_EQ(sound, static_cast<int>(c.id & 0xFFFF));
      EXPECT_FLOAT_EQ(seconds, c.seconds) << (c.id & 0xFFFF);
      EXPECT_EQ(loops, c.loops) << (c.id & 0xFFFF);
    }
  }
  // The parts in turn: 1, then 2, then none.
  const uint32_t* parts = &s_bank[b | 3].word[4];
  const SoundEntry* e = nullptr;
  // The result is the place of the part in the list, to be passed back in for the next one, with
  // -1 to start. From place 0 the empty place 1 is skipped, giving 2; -1 means no part is left.
  EXPECT_EQ(sndNextPart(parts, -1, &e), 0);
  EXPECT_EQ(e, &s_bank[b | 1]);
  EXPECT_EQ(sndNextPart(parts, 0, &e), 2);
  EXPECT_EQ(e, &s_bank[b | 2]);
  EXPECT_EQ(sndNextPart(parts, 2, &e), -1);
  // Places 0 and 4 hold ids that aren't in the table, so they are passed over like empty ones.
  EXPECT_EQ(sndNextPart(&s_bank[b | 6].word[4], -1, &e), -1);
  // Takes the test's table out of the driver again, so later lookups don't go to s_bank.
  audio_driver_SetEntryFinder(nullptr);
}
} // namespace
