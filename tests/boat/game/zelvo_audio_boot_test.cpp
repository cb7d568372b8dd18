// zelvo_audio_boot_test.cpp -- the boat racer booted from its own disc with its sound to a WAV
// file, headless on the virtual clock: the title prompt is silent, and SQUARE there (the clock
// paused) plays the options screen's sound as the pause bank's version of it, at the driver's
// level of 8159 a side; a game started in attract mode plays the front end's start sound at
// its volume 225. All through the program's own manager, driver and port server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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
} // namespace
