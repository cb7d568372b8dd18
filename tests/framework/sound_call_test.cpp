// sound_call_test.cpp -- the sound-call interpreter over synthetic samples: table set-up, fades,
// the talk queue, pitch slides, chains, and calls, slots and cycles outside the tables' bounds.
#include "framework/source/MC_Sound.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{
int g_loads = 0;

// Every "Sound\\*.wav" entry is a 48 kHz mono sample of 4,000 samples at 10,000.
bool Loader(const std::string& path, bool, MC::WAVEFORMATEX& format, std::vector<int16_t>& samples)
{
  if (path.rfind("Sound\\", 0) != 0 || path.find("missing") != std::string::npos)
    return false;
  g_loads++;
  format = {1, 1, 48000, 96000, 2, 16, 0};
  samples.assign(4000, 10000);
  return true;
}

uintptr_t Name(const char* text)
{
  return reinterpret_cast<uintptr_t>(text);
}

class TestSound final : public MC::Sound65
{
public:
  void LoadSoundTable() override {}
};

class SoundCallTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MC::SetSampleLoader(Loader);
    MC::DFSound_ResetEvents();
    MC::DFSound_Init();
  }
  void TearDown() override
  {
    MC::Sound65::ReleaseAllSamples();
    MC::DFSound_ResetEvents();
    MC::DFSound_Deinit();
  }
  int16_t MixOne()
  {
    int16_t l[8], r[8];
    MC::DFSound_Mix(l, r, 8, 1);
    return l[0];
  }
};

TEST_F(SoundCallTest, TableSetUpAndUnknownCalls)
{
  static const MC::SoundCallRecord table[] = {{10, Name("a.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {10, Name("b.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {11, Name("c.wav"), MC::SC_NONE_1, 0, 0},
                                              {255, Name("d.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {600, Name("e.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  g_loads = 0;
  sound.SetSoundTable(table);
  EXPECT_EQ(g_loads, 3); // 10 once, 11, 255; the duplicate and call 600 are not loaded
  EXPECT_EQ(sound.FindSoundCall(10), &table[0]);

  sound.SoundCall(11); // action 1 plays nothing
  EXPECT_FALSE(MC::Sound65::Channel(11).IsPlaying());
  sound.SoundCall(40); // unknown: silent, then behaves as call 255
  EXPECT_FALSE(MC::Sound65::Channel(40).IsPlaying());
  sound.SoundCall(40);
  EXPECT_TRUE(MC::Sound65::Channel(40).IsPlaying());

  // Numbers outside the 512 calls are ignored, not indexed.
  sound.SoundCall(512);
  sound.SoundCall(-1);
  sound.SoundCall(1 << 20);
  sound.SetVolume(512, 0);
  sound.SetFrequency(-5, 100);
}

TEST_F(SoundCallTest, FadeWithDelayOne)
{
  static const MC::SoundCallRecord table[] = {{20, Name("tone.wav"), MC::SC_PLAY_LOOP, 0, 0},
                                              {21, 0, MC::SC_FADE, 20, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(20);
  EXPECT_EQ(MixOne(), 10000);
  sound.SoundCall(21);
  for (int u = 1; u <= 160; u++)
  {
    sound.Update();
    const int16_t v = MixOne();
    if (u < 50)
      ASSERT_NE(v, 0) << u;
    else
      ASSERT_EQ(v, 0) << u;
    ASSERT_EQ(MC::Sound65::Channel(20).m_nPlayState, u < 160 ? 1 : 0) << u;
  }

  // A fade whose channel restarts is dropped without stopping the new sound.
  sound.SoundCall(20);
  sound.SoundCall(21);
  sound.Update();
  sound.SoundCall(20);
  for (int u = 0; u < 200; u++)
    sound.Update();
  EXPECT_EQ(MixOne(), 10000);
}

TEST_F(SoundCallTest, VolumeControl)
{
  static const MC::SoundCallRecord table[] = {{30, Name("x.wav"), MC::SC_PLAY_LOOP, 0, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(30);
  sound.SetVolume(30, 8);
  EXPECT_EQ(MC::Sound65::Channel(30).GetVolume(), 12);
  sound.SetVolume(30, 16);
  EXPECT_EQ(MixOne(), 0);
  sound.SetVolume(30, -1);
  EXPECT_EQ(MixOne(), 0);
}

TEST_F(SoundCallTest, TalkQueueDropsTheOldest)
{
  static MC::SoundCallRecord table[18];
  for (int i = 0; i < 17; i++)
    table[i] = {uint32_t(100 + i), Name("talk.wav"), MC::SC_TALK, 0, 0};
  table[17] = {0xFFFFFFFFu, 0, 0, 0, 0};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(100);
  EXPECT_EQ(sound.m_nTalkCall, 100);
  for (int i = 1; i <= 16; i++)
    sound.SoundCall(100 + i);
  // Call 101 was dropped: after 100 ends, 102 plays next.
  MC::Sound65::Channel(100).Stop();
  sound.Update();
  EXPECT_EQ(sound.m_nTalkCall, 102);
}

TEST_F(SoundCallTest, PitchSlides)
{
  static const MC::SoundCallRecord table[] = {{192, Name("engine.wav"), MC::SC_PLAY_LOOP, 0, 0},
                                              {193, Name("engine.wav"), MC::SC_PLAY_LOOP, 0, 0},
                                              {50, 0, MC::SC_SHIFT_ON, 0x0F, 0},
                                              {51, 0, MC::SC_SHIFT_ON, 0x00, 0},
                                              {52, 0, MC::SC_SHIFT_ON, 0x2F, 0},
                                              {53, 0, MC::SC_SHIFT_OFF, 0x30, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(50);
  EXPECT_TRUE(MC::Sound65::Channel(192).IsPlaying());
  EXPECT_EQ(MC::Sound65::Channel(192).GetVolume(), 10);
  EXPECT_EQ(MC::Sound65::Channel(192).m_buffer->frequency, 22048.0f);
  sound.SoundCall(51);
  sound.Update();
  EXPECT_EQ(sound.m_nShiftCurrent[0], 470);
  for (int u = 0; u < 40; u++)
    sound.Update();
  EXPECT_EQ(MC::Sound65::Channel(192).m_buffer->frequency, 5512.0f);
  // Slides other than 0 and 1 are ignored.
  sound.SoundCall(52);
  sound.SoundCall(53);
  EXPECT_EQ(sound.m_nShiftCurrent[1], -1);
}

TEST_F(SoundCallTest, CyclesAndBadSlotsAreCutOff)
{
  static const char kills[] = {char(70), char(71), 0};
  static const MC::SoundCallRecord table[] = {
      {60, 0, MC::SC_ALIAS, 61, 0}, // alias 60 -> 61 -> 60 ...
      {61, 0, MC::SC_ALIAS, 60, 0},
      {62, 62, MC::SC_RANDOM, 1, 0},               // random range of itself
      {63, Name("s.wav"), MC::SC_SLOT_LOOP, 7, 0}, // exclusive slot 7
      {64, Name("s.wav"), MC::SC_SLOT_ONCE, -1, 0},
      {65, 0, MC::SC_SLOT_FADE, 4, 0},
      {66, 0, MC::SC_RANDOM, 600, 0},                     // random range past the calls
      {67, Name("s.wav"), MC::SC_CHAIN, 900, 0},          // chain to a call past the table
      {68, Name("s.wav"), MC::SC_KILL_AND_PLAY, 4000, 0}, // kill of a call past the table
      {69, Name(kills), MC::SC_KILL_LIST, 0, 0},
      {70, Name("s.wav"), MC::SC_PLAY_LOOP, 0, 0},
      {71, Name("s.wav"), MC::SC_PLAY_LOOP, 0, 0},
      {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(60);
  sound.SoundCall(62);
  sound.SoundCall(63);
  sound.SoundCall(64);
  sound.SoundCall(65);
  sound.SoundCall(66);
  sound.SoundCall(67);
  EXPECT_FALSE(MC::Sound65::Channel(63).IsPlaying());
  sound.SoundCall(68);
  EXPECT_TRUE(MC::Sound65::Channel(68).IsPlaying());
  sound.SoundCall(70);
  sound.SoundCall(71);
  sound.SoundCall(69);
  EXPECT_FALSE(MC::Sound65::Channel(70).IsPlaying());
  EXPECT_FALSE(MC::Sound65::Channel(71).IsPlaying());
}

TEST_F(SoundCallTest, ChainIssuesItsFollowUpAtTheEnd)
{
  static const MC::SoundCallRecord table[] = {{80, Name("first.wav"), MC::SC_CHAIN, 81, 0},
                                              {81, Name("second.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  TestSound sound;
  sound.SetSoundTable(table);
  sound.SoundCall(80);
  EXPECT_TRUE(MC::Sound65::Channel(80).IsPlaying());
  std::vector<int16_t> l(4000), r(4000);
  MC::DFSound_Mix(l.data(), r.data(), 4000, 1);
  EXPECT_TRUE(MC::Sound65::Channel(81).IsPlaying());
}
} // namespace
