// pcm_boot_test.cpp -- a classic program's own sound reaches the speakers: the probe game,
// booted from the test disc, mixes a steady tone after a silent start; the headless audio
// backend's WAV shows the silence, then the tone at its frequency and level on each side.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

constexpr double RATE = 48000.0;

struct Wav
{
  std::vector<int16_t> left, right;
};

// The samples of a 16-bit stereo PCM WAV; empty when the file is not one.
Wav ReadWav(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  Wav w;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return w;
  auto u32 = [&](size_t at)
  {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  };
  for (size_t at = 12; at + 8 <= b.size();)
  {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(b.data() + at, "data", 4) == 0)
    {
      const size_t end = std::min<size_t>(b.size(), at + 8 + size);
      for (size_t s = at + 8; s + 4 <= end; s += 4)
      {
        w.left.push_back(int16_t(b[s] | b[s + 1] << 8));
        w.right.push_back(int16_t(b[s + 2] | b[s + 3] << 8));
      }
      return w;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

size_t FirstLoud(const std::vector<int16_t>& s, int threshold)
{
  for (size_t i = 0; i < s.size(); i++)
    if (std::abs(int(s[i])) > threshold)
      return i;
  return s.size();
}

// Frequency from the rising zero crossings and the peak over [from, from + n).
void Measure(const std::vector<int16_t>& s, size_t from, size_t n, double* hz, int* peak)
{
  int crossings = 0, top = 0;
  size_t first = 0, last = 0;
  for (size_t i = from + 1; i < from + n; i++)
  {
    top = std::max(top, std::abs(int(s[i])));
    if (s[i - 1] < 0 && s[i] >= 0)
    {
      if (crossings == 0)
        first = i;
      last = i;
      crossings++;
    }
  }
  *hz = crossings > 1 ? (crossings - 1) * RATE / double(last - first) : 0.0;
  *peak = top;
}

// Boots a disc headless with the given arguments and input script for `frames` fields and
// returns the WAV the audio backend wrote.
Wav BootToWav(const std::string& disc, const std::string& args, const std::string& script_text,
              int frames)
{
  const std::string tag = std::to_string(getpid());
  const fs::path tmp = fs::temp_directory_path();
  const fs::path wav = tmp / ("fw-pcm-boot-" + tag + ".wav");
  const fs::path cards = tmp / ("fw-pcm-boot-cards-" + tag);
  fs::remove_all(cards);
  fs::remove(wav);
  const bootrun::Result r = bootrun::Run({.disc = disc,
                                          .args = args,
                                          .script = script_text,
                                          .frames = frames,
                                          .env = "CONSOLE_MEMCARD_DIR=" + cards.string(),
                                          .wav = wav.string(),
                                          .unset = {"CONSOLE_WAV_CONTINUE"}});
  const std::string& out = r.out;
  const int status = r.status;
  Wav w = ReadWav(wav);
  fs::remove(wav);
  fs::remove_all(cards);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("ZOR2: DirectPCM_Play();\n"), std::string::npos) << out;
  return w;
}
} // namespace

TEST(PcmBoot, ProbeToneReachesTheWav)
{
  const Wav w =
      BootToWav("fwtest", "-game tone120 -cd", "10 0 press CROSS\n14 0 release CROSS\n", 600);
  ASSERT_FALSE(w.left.empty());
  // 600 fields at 59.94 Hz: ten seconds of sound, none lost or doubled.
  EXPECT_NEAR(double(w.left.size()), 600 / 59.94 * RATE, RATE / 30);
  // The tone starts on the 120th pass (two seconds in), a little later for the buffers ahead.
  const size_t onset = std::min(FirstLoud(w.left, 256), FirstLoud(w.right, 256));
  ASSERT_LT(onset, w.left.size()) << "the WAV is silent";
  EXPECT_GT(onset, size_t(1.9 * RATE));
  EXPECT_LT(onset, size_t(2.5 * RATE));
  int before = 0;
  for (size_t i = 0; i < onset; i++)
    before = std::max({before, std::abs(int(w.left[i])), std::abs(int(w.right[i]))});
  EXPECT_LE(before, 8) << "sound before the tone";
  // The sides keep their own tones; the core input's volume (0x3FFF) halves the mixed 8192.
  struct Side
  {
    const char* name;
    const std::vector<int16_t>* s;
    double hz;
  };
  for (const Side& side : {Side{"left", &w.left, 1000.0}, Side{"right", &w.right, 1500.0}})
  {
    SCOPED_TRACE(side.name);
    const std::vector<int16_t>& s = *side.s;
    double hz;
    int peak;
    Measure(s, onset + 4800, 48000, &hz, &peak);
    EXPECT_NEAR(hz, side.hz, side.hz / 100);
    EXPECT_NEAR(peak, 4096, 300);
    // No gap and no seam to the end: every 5 ms keeps the level, and no step is steeper than
    // the sine's own (4096 * 2 pi * 1500 / 48000 = 804 at the most).
    int worst_window = 1 << 16, worst_step = 0;
    for (size_t at = onset + 240; at + 240 <= s.size(); at += 240)
    {
      int top = 0;
      for (size_t i = at; i < at + 240; i++)
      {
        top = std::max(top, std::abs(int(s[i])));
        worst_step = std::max(worst_step, std::abs(int(s[i]) - int(s[i - 1])));
      }
      worst_window = std::min(worst_window, top);
    }
    EXPECT_GT(worst_window, 3500);
    EXPECT_LT(worst_step, 900);
  }
}

// Loud runs apart by more than 10 ms of quiet, as [first, last] sample pairs.
static std::vector<std::pair<size_t, size_t>> Bursts(const Wav& w, int threshold)
{
  std::vector<std::pair<size_t, size_t>> bursts;
  for (size_t i = 0; i < w.left.size(); i++)
    if (std::abs(int(w.left[i])) > threshold || std::abs(int(w.right[i])) > threshold)
    {
      if (bursts.empty() || i - bursts.back().second > 480)
        bursts.push_back({i, i});
      bursts.back().second = i;
    }
  return bursts;
}

// A game's sound calls play its archive's entries into the speakers: the probe's three calls
// (90 passes apart from pass 120) play one 0.15 s, 660 Hz tone of 22,050 samples/s as a raw
// entry (taken at 7,120 samples/s: about three times longer and lower), as a WAV-format entry
// and as a stream.
TEST(PcmBoot, SoundCallsPlayRawWavAndStreamedArchiveEntries)
{
  const Wav w =
      BootToWav("fwtest", "-game sound120 -cd", "10 0 press CROSS\n14 0 release CROSS\n", 420);
  ASSERT_FALSE(w.left.empty());
  const auto bursts = Bursts(w, 256);
  ASSERT_EQ(bursts.size(), 3u);
  struct Expect
  {
    const char* name;
    double call_seconds; // when the probe makes the call
    double seconds;      // how long the tone lasts at its rate
    double low_hz, high_hz;
  };
  const Expect expect[] = {{"raw", 2.0, 0.15 * 22050 / 7120, 150, 260},
                           {"wav", 3.5, 0.15, 500, 700},
                           {"stream", 5.0, 0.15, 500, 700}};
  for (size_t k = 0; k < bursts.size(); k++)
  {
    const Expect& e = expect[k];
    SCOPED_TRACE(e.name);
    const auto [from, to] = bursts[k];
    EXPECT_GT(double(from), (e.call_seconds - 0.1) * RATE);
    EXPECT_LT(double(from), (e.call_seconds + 0.6) * RATE);
    // The tone fades out linearly: the loud part is most of it.
    EXPECT_NEAR(double(to - from), 0.95 * e.seconds * RATE, 0.1 * e.seconds * RATE);
    double hz;
    int peak;
    Measure(w.left, from, size_t(0.05 * RATE), &hz, &peak);
    EXPECT_GT(hz, e.low_hz);
    EXPECT_LT(hz, e.high_hz);
  }
}

// While the pause menu holds the game, the UI channel alone reaches the speakers: opening the
// menu plays the UI archive's popup tone and a move in it the scroll tone, each once, 50 ms of
// 22050 Hz samples peaking at about 5950, on both sides alike; nothing sounds before.
TEST(PcmBoot, PauseMenuPlaysTheUiTones)
{
  const Wav w = BootToWav("fwmenu", "-game menu -cd",
                          "200 0 press START\n206 0 release START\n"
                          "300 0 press START\n304 0 release START\n"
                          "360 0 press DOWN\n364 0 release DOWN\n",
                          460);
  ASSERT_FALSE(w.left.empty());
  // Bursts: loud runs apart by more than 10 ms of quiet.
  std::vector<std::pair<size_t, size_t>> bursts;
  for (size_t i = 0; i < w.left.size(); i++)
    if (std::abs(int(w.left[i])) > 64 || std::abs(int(w.right[i])) > 64)
    {
      if (bursts.empty() || i - bursts.back().second > 480)
        bursts.push_back({i, i});
      bursts.back().second = i;
    }
  struct Tone
  {
    const char* name;
    double field; // the press that plays it
    double hz;
  };
  const Tone tones[] = {{"popup", 300, 660}, {"scroll", 360, 1320}};
  ASSERT_EQ(bursts.size(), std::size(tones));
  for (size_t k = 0; k < bursts.size(); k++)
  {
    SCOPED_TRACE(tones[k].name);
    const auto [from, to] = bursts[k];
    const double press = tones[k].field / 59.94;
    EXPECT_GT(from / RATE, press);
    EXPECT_LT(from / RATE, press + 0.4);
    EXPECT_NEAR((to - from) / RATE, 0.050, 0.006);
    double hz;
    int peak;
    Measure(w.left, from, to - from, &hz, &peak);
    EXPECT_NEAR(hz, tones[k].hz, tones[k].hz / 50);
    EXPECT_NEAR(peak, 5950 / 2, 250);
    EXPECT_TRUE(std::equal(w.left.begin() + from, w.left.begin() + to + 1, w.right.begin() + from));
  }
}
