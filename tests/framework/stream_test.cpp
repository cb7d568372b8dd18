// stream_test.cpp -- streamed sample channels: a looped stream joins its end to its start with no
// gap even when reads finish late, and a one-shot stream plays to its end and stops.
#include "framework/source/MC_CSound.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One file in memory; an asynchronous read completes after a number of polls.
struct MemoryFile
{
  std::vector<int16_t> samples;
  size_t pos = 0; // bytes
  int polls_left = 0;
  int latency = 2;
  int reads = 0;
} g_file;

const MC::StreamSource MEMORY_SOURCE = {
    [](const char*) { return 1; },
    [](int, int* c, int* r, int* b)
    {
      *c = 1;
      *r = 48000;
      *b = 16;
      return true;
    },
    [](int) { return int(g_file.samples.size() * 2); },
    [](int, void* dst, int bytes)
    {
      const size_t left = g_file.samples.size() * 2 - g_file.pos;
      const size_t n = std::min(left, size_t(bytes));
      std::memcpy(dst, reinterpret_cast<const uint8_t*>(g_file.samples.data()) + g_file.pos, n);
      g_file.pos += n;
      g_file.polls_left = g_file.latency;
      g_file.reads++;
      return int(n);
    },
    [](int) { return g_file.polls_left-- <= 0; },
    [](int) { g_file.pos = 0; },
    [](int) {},
};

class StreamTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MC::SetStreamSource(&MEMORY_SOURCE);
    MC::DFSound_ResetEvents();
    MC::DFSound_Init();
    g_file = MemoryFile{};
  }
  void TearDown() override
  {
    m_channel.Release();
    MC::SetStreamSource(nullptr);
    MC::DFSound_ResetEvents();
    MC::DFSound_Deinit();
  }
  // Mixes frames of 800 samples; returns the left output.
  std::vector<int16_t> Mix(int frames)
  {
    std::vector<int16_t> out, l(800), r(800);
    for (int f = 0; f < frames; f++)
    {
      MC::DFSound_Mix(l.data(), r.data(), 800, 1);
      out.insert(out.end(), l.begin(), l.end());
    }
    return out;
  }
  MC::CSound m_channel;
};

TEST_F(StreamTest, LoopedStreamHasNoGap)
{
  // 50,000 samples: the file ends inside a 32 KB half, so the end read is short.
  for (int i = 0; i < 50000; i++)
    g_file.samples.push_back(int16_t(i % 30000 + 1));
  ASSERT_TRUE(m_channel.Stream("music.wav", true));
  const std::vector<int16_t> out = Mix(300); // 240,000 samples: almost five loops
  size_t start = 0;
  while (start < out.size() && out[start] == 0)
    start++;
  ASSERT_LT(start, size_t(2400)) << "the stream starts once its first read is done";
  for (size_t i = start; i < out.size(); i++)
    ASSERT_EQ(out[i], g_file.samples[(i - start) % 50000]) << "sample " << i;
}

TEST_F(StreamTest, OneShotStreamEnds)
{
  for (int i = 0; i < 40000; i++)
    g_file.samples.push_back(int16_t(i % 1000 + 1));
  g_file.latency = 0;
  ASSERT_TRUE(m_channel.Stream("speech.wav", false));
  const std::vector<int16_t> out = Mix(120);
  size_t start = 0;
  while (start < out.size() && out[start] == 0)
    start++;
  for (size_t i = start; i < start + 40000; i++)
    ASSERT_EQ(out[i], g_file.samples[i - start]) << i;
  EXPECT_FALSE(m_channel.IsStreaming());
  EXPECT_FALSE(m_channel.IsPlaying());
}
} // namespace
