// zelvo_audio_boot_test.cpp -- the boat racer booted from its own disc with its sound to a WAV
// file, headless on the virtual clock: the title prompt is silent, and SQUARE there (the clock
// paused) plays the options screen's sound as the pause bank's version of it, at the driver's
// level of 8159 a side; a game started in attract mode plays the front end's start sound at
// its volume 225; a race counts down with the announcer's four lines a second apart and
// starts its first zone's music on the stream at full volume. All through the program's own
// manager, driver and port server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;
constexpr size_t FIELD = 800; // WAV frames a field (48,000 Hz, 60 fields a second)

// The WAV's left channel (the headless back end's canonical 44-byte header).
std::vector<int16_t> LeftChannel(const fs::path& wav)
{
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> left;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
  {
    int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    left.push_back(v);
  }
  return left;
}

struct Heard
{
  int peak = 0;
  double hz = 0;
};

// Fields [from, to): the peak and the tone by rising zero crossings.
Heard Listen(const std::vector<int16_t>& s, size_t from, size_t to)
{
  Heard h;
  size_t first = 0, last = 0, rising = 0;
  for (size_t i = from * FIELD + 1; i < to * FIELD && i < s.size(); ++i)
  {
    h.peak = std::max(h.peak, std::abs(static_cast<int>(s[i])));
    if (s[i - 1] < 0 && s[i] >= 0)
    {
      if (!rising++)
        first = i;
      last = i;
    }
  }
  if (rising > 20)
    h.hz = 48000.0 * static_cast<double>(rising - 1) / static_cast<double>(last - first);
  return h;
}

// The amplitude of the tone hz in fields [from, to) (Goertzel's filter).
double ToneAmplitude(const std::vector<int16_t>& s, size_t from, size_t to, double hz)
{
  const double c = 2 * std::cos(2 * 3.14159265358979323846 * hz / 48000.0);
  double s1 = 0, s2 = 0;
  for (size_t i = from * FIELD; i < to * FIELD && i < s.size(); ++i)
  {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2);
  return 2 * std::sqrt(power) / static_cast<double>((to - from) * FIELD);
}

TEST(ZelvoAudioBoot, TheOptionsSoundAtTheTitlePlaysAsItsPauseVersion)
{
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-audio-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r = bootrun::Run({.disc = "zelvo_game",
                                          .script = bootrun::Press(60, "SQUARE"),
                                          .frames = 200,
                                          .wav = wav.string(),
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>Error"), std::string::npos) << "the audio system is on\n" << r.out;
  const std::vector<int16_t> left = LeftChannel(wav);
  fs::remove(wav);
  ASSERT_GE(left.size(), 190 * FIELD);
  // Nothing sounds before the press; the options sound's bank-41 sound 16 is heard as its
  // pause version 25 (a 22,050 Hz sample at pitch 1881) at half of full scale a side.
  EXPECT_LT(Listen(left, 0, 60).peak, 50);
  const Heard options = Listen(left, 66, 80);
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  EXPECT_NEAR(options.hz, zelvosound::ToneHz(41, 25) * played, 8.0);
  EXPECT_GT(std::abs(options.hz - zelvosound::ToneHz(41, 16) * played), 100.0);
  EXPECT_NEAR(options.peak, zelvosound::kToneAmplitude * 8159.0 / 16384.0, 600.0);
  // A quarter of a second, then silence again.
  EXPECT_LT(Listen(left, 100, 190).peak, 50);
}

TEST(ZelvoAudioBoot, AGameStartedInAttractModePlaysTheFrontEndsStartSound)
{
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-audio-start-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = bootrun::Press(60, "START") + bootrun::Press(200, "CROSS"),
                    .frames = 240,
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<int16_t> left = LeftChannel(wav);
  fs::remove(wav);
  ASSERT_GE(left.size(), 230 * FIELD);
  EXPECT_LT(Listen(left, 0, 200).peak, 50) << "the title's START makes no sound";
  // Game id 0x161 is sound 1 + 353 % 64 of bank 40, played at 225 of 255: the voice at
  // 225/255 x 254/255 of 16383 x 0.5 a side.
  const Heard start = Listen(left, 205, 210);
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  EXPECT_NEAR(start.hz, zelvosound::ToneHz(40, 1 + 0x161 % 64) * played, 8.0);
  EXPECT_NEAR(start.peak,
              zelvosound::kToneAmplitude * (225.0 / 255.0) * (254.0 / 255.0) * 8191.5 / 16384.0,
              600.0);
}

TEST(ZelvoAudioBoot, ARaceCountsDownAndStartsItsZoneMusic)
{
  // Through the front end to track 4 on boat 4, as the race boot test goes.
  std::string script = bootrun::Press(60, "START") + bootrun::Press(500, "RIGHT") +
                       bootrun::Press(510, "RIGHT") + bootrun::Press(850, "LEFT");
  for (int field : {200, 300, 600, 900})
    script += bootrun::Press(field, "CROSS");
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-audio-race-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r = bootrun::Run({.disc = "zelvo_game",
                                          .script = script,
                                          .frames = 1500,
                                          .wav = wav.string(),
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: Switching to STATEMGR_RACE mode!\n"});
  const std::vector<int16_t> left = LeftChannel(wav);
  fs::remove(wav);
  ASSERT_GE(left.size(), 1490 * FIELD);
  // The countdown's lines (game ids 61, 60, 59 and 62) in track 4's bank (bank 4), each heard
  // at the announcer's volume 255 a second after the one before.
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  std::vector<size_t> heardAt;
  for (int id : {61, 60, 59, 62})
  {
    const double hz = zelvosound::ToneHz(4, 1 + id % 64) * played;
    size_t at = 0;
    for (size_t f = 900; f + 5 < 1480 && !at; ++f)
      if (ToneAmplitude(left, f, f + 5, hz) > 5000)
        at = f;
    ASSERT_NE(at, 0u) << "countdown line " << id << " not heard";
    EXPECT_NEAR(ToneAmplitude(left, at + 3, at + 8, hz),
                zelvosound::kToneAmplitude * 8159.0 / 16384.0, 800.0);
    heardAt.push_back(at);
  }
  for (size_t k = 1; k < heardAt.size(); ++k)
    EXPECT_NEAR(static_cast<double>(heardAt[k] - heardAt[k - 1]), 60.0, 4.0) << k;
  // Track 4's first zone plays music track 270: nothing of it before the race, then from the
  // last line on the stream at 16383 (the music volume at 255), the track's own level.
  const double music =
      zelvosound::MusicHz(270) * (3763 / 4096.0 * 48000.0 / zelvosound::kMusicRate);
  EXPECT_LT(ToneAmplitude(left, 0, heardAt[0], music), 300.0);
  const size_t from = heardAt[3] + 20;
  ASSERT_LT(from + 10, 1480u);
  for (size_t f = from; f + 10 <= 1480; f += 10)
    EXPECT_NEAR(ToneAmplitude(left, f, f + 10, music), zelvosound::kMusicAmplitude, 1000.0) << f;
}
} // namespace
