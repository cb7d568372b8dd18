// sound_test.cpp -- the DirectSound-style layer's mixer: gains, masks, steps, exact output
// counts, one-shot ends and loops with their events, the play list's limit and the events.
#include "framework/source/MC_DFSound.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
MC::WAVEFORMATEX Format(int channels, uint32_t rate)
{
  MC::WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = uint16_t(channels);
  f.nSamplesPerSec = rate;
  f.nBlockAlign = uint16_t(2 * channels);
  f.wBitsPerSample = 16;
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

class SoundTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MC::DFSound_ResetEvents();
    ASSERT_EQ(MC::DFSound_Init(), 1);
  }
  void TearDown() override
  {
    for (auto* b : m_buffers)
      MC::Release(b);
    MC::DFSound_ResetEvents();
    MC::DFSound_Deinit();
  }
  MC::DIRECTSOUNDBUFFER* Make(int channels, uint32_t rate, const std::vector<int16_t>& samples)
  {
    const MC::WAVEFORMATEX f = Format(channels, rate);
    auto* b = MC::CreateSoundBufferFromFormat(&f, uint32_t(samples.size() * 2), nullptr);
    std::copy(samples.begin(), samples.end(), b->memory);
    b->SetFrequency(rate);
    m_buffers.push_back(b);
    return b;
  }
  std::vector<MC::DIRECTSOUNDBUFFER*> m_buffers;
};

TEST(SoundGainTest, VolumesToGains)
{
  const struct
  {
    int32_t volume, gain;
  } cases[] = {{0, 256},    {-100, 228}, {-600, 128},    {-2400, 16},
               {-10000, 0}, {600, 510},  {10000, 32767}, {1000000, 32767}};
  for (const auto& c : cases)
    EXPECT_EQ(MC::VolumeToGain(c.volume), c.gain) << c.volume;
}

TEST_F(SoundTest, ToneAtUnityAndAtMinusSixDecibels)
{
  std::vector<int16_t> tone(4800);
  for (size_t i = 0; i < tone.size(); i++)
    tone[i] = int16_t(std::lround(20000 * std::sin(2 * M_PI * 1000 * double(i) / 48000)));
  auto* b = Make(1, 48000, tone);
  b->SetVolume(0);
  b->Play(0, 0, MC::DSBPLAY_LOOPING);
  std::vector<int16_t> l(1000), r(1000);
  MC::DFSound_Mix(l.data(), r.data(), 1000, 1);
  for (int i = 0; i < 1000; i++)
    ASSERT_EQ(l[size_t(i)], tone[size_t(i)]) << i;
  b->SetVolume(-600);
  MC::DFSound_Mix(l.data(), r.data(), 1000, 1);
  for (int i = 0; i < 1000; i++)
  {
    ASSERT_EQ(l[size_t(i)], int16_t((int32_t(tone[size_t(1000 + i)]) * 128) >> 8)) << i;
    ASSERT_EQ(r[size_t(i)], l[size_t(i)]);
  }
  // Output mask 1: nothing on the right.
  b->SetOutputMask(1);
  MC::DFSound_Mix(l.data(), r.data(), 1000, 1);
  for (int16_t v : r)
    ASSERT_EQ(v, 0);
}

TEST_F(SoundTest, SaturationAndClampedGain)
{
  auto* a = Make(1, 48000, std::vector<int16_t>(64, 30000));
  auto* b = Make(1, 48000, std::vector<int16_t>(64, 30000));
  a->Play(0, 0, 1);
  b->Play(0, 0, 1);
  int16_t l[16], r[16];
  MC::DFSound_Mix(l, r, 16, 1);
  EXPECT_EQ(l[0], 32767);
  b->Stop();
  a->SetVolume(10000); // far beyond 16 bits: clamped, so it saturates instead of wrapping
  MC::DFSound_Mix(l, r, 16, 1);
  EXPECT_EQ(l[0], 32767);
  EXPECT_EQ(r[15], 32767);
}

TEST_F(SoundTest, StepsAndExactCounts)
{
  auto* mono = Make(1, 22050, std::vector<int16_t>(100, 1));
  auto* stereo = Make(2, 22050, std::vector<int16_t>(100, 1));
  EXPECT_EQ(mono->step, 117u);
  EXPECT_EQ(stereo->step, 235u);

  // Exactly the count asked for: the samples after it are untouched.
  auto* b = Make(1, 48000, std::vector<int16_t>(64, 1000));
  b->Play(0, 0, 1);
  std::vector<int16_t> l(32, 0x5555), r(32, 0x5555);
  MC::DFSound_Mix(l.data(), r.data(), 13, 1);
  for (int i = 0; i < 13; i++)
    EXPECT_EQ(l[size_t(i)], 1000);
  for (int i = 13; i < 32; i++)
  {
    EXPECT_EQ(l[size_t(i)], 0x5555) << i;
    EXPECT_EQ(r[size_t(i)], 0x5555) << i;
  }
}

TEST_F(SoundTest, OddLengthStereoReadsNothingPastItsEnd)
{
  // Memory of exactly 5 words: the sanitizer catches any read of a sixth.
  auto memory = std::make_unique<int16_t[]>(5);
  for (int i = 0; i < 5; i++)
    memory[size_t(i)] = int16_t(100 * (i + 1));
  const MC::WAVEFORMATEX f = Format(2, 48000);
  auto* b = MC::CreateSoundBufferFromFormat(&f, 10, memory.get());
  m_buffers.push_back(b);
  b->SetFrequency(48000);
  b->Play(0, 0, 0);
  int16_t l[8], r[8];
  MC::DFSound_Mix(l, r, 8, 1);
  EXPECT_EQ(l[0], 100);
  EXPECT_EQ(r[0], 200);
  EXPECT_EQ(l[2], 500);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(l[3], 0);
}

TEST_F(SoundTest, OneShotEndAndLoopEvents)
{
  const uint32_t event = MC::CreateEvent();
  ASSERT_NE(event, 0u);
  auto* b = Make(1, 48000, std::vector<int16_t>(20, 7));
  MC::DSBPOSITIONNOTIFY notify{0, event};
  b->SetNotificationPositions(1, &notify);
  b->Play(0, 0, 0);
  int16_t l[32], r[32];
  MC::DFSound_Mix(l, r, 32, 1);
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(l[i], i < 20 ? 7 : 0) << i;
  EXPECT_EQ(MC::WaitForMultipleObjects(1, &event, false, 0), 0u);
  EXPECT_EQ(MC::WaitForMultipleObjects(1, &event, false, 0), 0xFFFFFFFFu);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status & MC::DSBSTATUS_PLAYING, 0u);
  EXPECT_EQ(b->position, 0u);

  // A looping ramp wraps to 0 with no gap and signals on every wrap.
  std::vector<int16_t> ramp(10);
  for (int i = 0; i < 10; i++)
    ramp[size_t(i)] = int16_t(i + 1);
  auto* loop = Make(1, 48000, ramp);
  loop->SetNotificationPositions(1, &notify);
  loop->Play(0, 0, MC::DSBPLAY_LOOPING);
  MC::DFSound_Mix(l, r, 32, 1);
  for (int i = 0; i < 32; i++)
    ASSERT_EQ(l[i], i % 10 + 1) << i;
  EXPECT_EQ(MC::WaitForMultipleObjects(1, &event, false, 0), 0u);

  // Offset 0xFFFFFFFF: never signalled.
  MC::DSBPOSITIONNOTIFY off{MC::DSBPN_OFFSETSTOP, event};
  loop->SetNotificationPositions(1, &off);
  MC::DFSound_Mix(l, r, 32, 1);
  EXPECT_EQ(MC::WaitForMultipleObjects(1, &event, false, 0), 0xFFFFFFFFu);
}

TEST_F(SoundTest, PlayListLimitAndEvents)
{
  for (int i = 0; i < 13; i++)
  {
    auto* b = Make(1, 48000, std::vector<int16_t>(64, 100));
    b->Play(0, 0, 1);
  }
  uint32_t status = 0;
  m_buffers[12]->GetStatus(&status);
  EXPECT_EQ(status & MC::DSBSTATUS_PLAYING, 0u);
  int16_t l[8], r[8];
  MC::DFSound_Mix(l, r, 8, 1);
  EXPECT_EQ(l[0], 1200);

  const uint32_t a = MC::CreateEvent(), b = MC::CreateEvent();
  MC::SetEvent(a);
  MC::SetEvent(b);
  const uint32_t handles[2] = {a, b};
  EXPECT_EQ(MC::WaitForMultipleObjects(2, handles, false, 0), 0u);
  EXPECT_EQ(MC::WaitForMultipleObjects(2, handles, false, 0), 1u);
  EXPECT_EQ(MC::WaitForMultipleObjects(2, handles, false, 0), 0xFFFFFFFFu);
}
} // namespace
