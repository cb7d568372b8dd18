// zelvo_audio_boot_test.cpp -- the boat racer booted from its own disc with its sound to a WAV
// file, headless on the virtual clock: the title prompt is silent, and SQUARE there (the clock
// paused) plays the options screen's sound as the pause bank's version of it, at the driver's
// level of 8159 a side; a game started in attract mode plays the front end's start sound at
// its volume 225; a race counts down with the announcer's four lines a second apart and
// starts its first zone's music on the stream at full volume; a whole race paused in its
// countdown plays the pause overlay's sounds as the pause bank's versions and holds the
// countdown, its first music line moves the music on to the zone list's next
// track, its radar's interference lines raise and clear the static, and the finish plays the
// results music once. All through the program's own manager, driver and port server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tests/support/boat/wav_tones.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;
using wavtones::FIELD;
using wavtones::LeftChannel;
using wavtones::LoudestNear;
using wavtones::ToneAmplitude;

// The peak of fields [from, to).
int Peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
  int peak = 0;
  for (size_t i = from * FIELD; i < to * FIELD && i < s.size(); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak;
}

// The first field in [from, to) from which the tone hz is heard above `level` over `window`
// fields; 0 when it is not.
size_t FirstHeard(const std::vector<int16_t>& s, size_t from, size_t to, double hz, double level,
                  size_t window = 5)
{
  for (size_t f = from; f + window <= to; ++f)
    if (ToneAmplitude(s, f, f + window, hz) > level)
      return f;
  return 0;
}

// The radar panel's mean saturation (max - min of a pixel's channels) inside a disc of the map:
// the map's fields and water are strongly coloured, its interference grey. -1 without a picture.
double RadarSaturation(const fs::path& png)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!gstest::ReadPng(png.string(), w, h, px) || w < 640 || h < 130)
    return -1;
  constexpr int CX = 560, CY = 75, R = 45;
  double sum = 0;
  int n = 0;
  for (int y = CY - R; y < CY + R; ++y)
    for (int x = CX - R; x < CX + R; ++x)
      if ((x - CX) * (x - CX) + (y - CY) * (y - CY) <= R * R)
      {
        const uint32_t p = px[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
        const int c[3] = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>((p >> 16) & 0xFF)};
        sum += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        ++n;
      }
  return sum / n;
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
  EXPECT_LT(Peak(left, 0, 60), 50);
  // (The chime's pitch by its loudest tone: its partials ring over it at the strike.)
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  const double hz = zelvosound::ToneHz(41, 25) * played;
  const size_t struck = FirstHeard(left, 60, 80, hz, 3000);
  ASSERT_NE(struck, 0u);
  EXPECT_NEAR(LoudestNear(left, struck + 1, struck + 9, hz), hz, 3.0);
  EXPECT_NEAR(ToneAmplitude(left, struck + 2, struck + 7, hz),
              zelvosound::kToneAmplitude * 8159.0 / 16384.0, 800.0);
  EXPECT_LT(ToneAmplitude(left, struck + 1, struck + 9, zelvosound::ToneHz(41, 16) * played),
            300.0);
  // A quarter of a second, then silence again.
  EXPECT_LT(Peak(left, 100, 190), 50);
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
  EXPECT_LT(Peak(left, 0, 200), 50) << "the title's START makes no sound";
  // Game id 0x161 is sound 1 + 353 % 64 of bank 40, played at 225 of 255: the voice at
  // 225/255 x 254/255 of 16383 x 0.5 a side.
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  const double hz = zelvosound::ToneHz(40, 1 + 0x161 % 64) * played;
  const size_t struck = FirstHeard(left, 200, 215, hz, 3000);
  ASSERT_NE(struck, 0u);
  EXPECT_NEAR(LoudestNear(left, struck + 1, struck + 9, hz), hz, 3.0);
  EXPECT_NEAR(ToneAmplitude(left, struck + 2, struck + 7, hz),
              zelvosound::kToneAmplitude * (225.0 / 255.0) * (254.0 / 255.0) * 8191.5 / 16384.0,
              800.0);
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

TEST(ZelvoAudioBoot, AWholeRacePausedInItsCountdownMovesItsMusicOnAndEndsOnTheResultsMusic)
{
  // The race of the test above, paused with START in the middle of its countdown (the pause is
  // allowed until "GO!") for two seconds, then run to the results.
  std::string script = bootrun::Press(60, "START") + bootrun::Press(500, "RIGHT") +
                       bootrun::Press(510, "RIGHT") + bootrun::Press(850, "LEFT");
  for (int field : {200, 300, 600, 900})
    script += bootrun::Press(field, "CROSS");
  constexpr size_t PAUSED = 1150, CURSOR = 1200, RESUMED = 1270, FIELDS = 9800;
  script += bootrun::Press(PAUSED, "START") + bootrun::Press(CURSOR, "DOWN") +
            bootrun::Press(RESUMED, "START");
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-audio-whole-" + std::to_string(getpid()) + ".wav");
  const fs::path shots =
      fs::temp_directory_path() / ("zelvo-audio-whole-" + std::to_string(getpid()) + "-shots");
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = script,
                    .frames = static_cast<int>(FIELDS),
                    .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: Switching to STATEMGR_RACE mode!\n",
                                 "HUD: GO! at frame ", "HUD: finish summary at frame "});
  const std::vector<int16_t> left = LeftChannel(wav);
  fs::remove(wav);
  // Every 30 fields from field 1: shot k is field 30 k + 1.
  std::vector<double> radar;
  for (size_t field = 1; field < FIELDS; field += 30)
  {
    char name[32];
    std::snprintf(name, sizeof name, "01-zelvo-%06zu.png", field);
    radar.push_back(RadarSaturation(shots / name));
  }
  fs::remove_all(shots);
  ASSERT_GE(left.size(), (FIELDS - 10) * FIELD);

  // The countdown: its four lines, one gap of them holding the two seconds paused, the other two
  // a second each; nothing of it while paused.
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  std::vector<size_t> line;
  for (int id : {61, 60, 59, 62})
  {
    const size_t at =
        FirstHeard(left, 900, 1700, zelvosound::ToneHz(4, 1 + id % 64) * played, 5000);
    ASSERT_NE(at, 0u) << "countdown line " << id << " not heard";
    line.push_back(at);
  }
  int held = 0;
  for (size_t k = 1; k < line.size(); ++k)
  {
    const double gap = static_cast<double>(line[k] - line[k - 1]);
    if (gap > 120)
    {
      ++held;
      EXPECT_NEAR(gap, 60.0 + static_cast<double>(RESUMED - PAUSED), 6.0) << k;
      EXPECT_LT(line[k - 1], PAUSED + 4);
      EXPECT_GT(line[k], RESUMED);
    }
    else
      EXPECT_NEAR(gap, 60.0, 4.0) << k;
  }
  EXPECT_EQ(held, 1) << "the pause holds the countdown once";

  // The pause overlay's sounds: while paused only the pause bank's versions play, its opening
  // (the options sound, bank 41's 16) as 25 at the driver's level and its cursor's (19) as 24;
  // the START that closes it plays the selection sound (5) as itself, the game running again.
  auto heard = [&](int sound, size_t from, size_t to)
  { return FirstHeard(left, from, to, zelvosound::ToneHz(41, sound) * played, 3000); };
  const size_t opened = heard(25, PAUSED, PAUSED + 20);
  ASSERT_NE(opened, 0u) << "the overlay's opening sound is not heard";
  EXPECT_NEAR(ToneAmplitude(left, opened + 2, opened + 7, zelvosound::ToneHz(41, 25) * played),
              zelvosound::kToneAmplitude * 8159.0 / 16384.0, 800.0);
  EXPECT_EQ(heard(16, PAUSED - 20, RESUMED), 0u) << "the options sound itself while paused";
  EXPECT_NE(heard(24, CURSOR, CURSOR + 20), 0u) << "the cursor's pause version";
  EXPECT_EQ(heard(19, PAUSED - 20, RESUMED), 0u) << "the cursor sound itself while paused";
  EXPECT_NE(heard(5, RESUMED, RESUMED + 20), 0u) << "the closing selection sound";
  EXPECT_EQ(heard(22, PAUSED - 20, RESUMED + 40), 0u) << "the selection sound's pause version";

  // The zone music: track 4's list starts with track 270; its first music line moves it on to
  // 271, each at the full music level and alone on the stream. Then the results music (track 22
  // when won, 23 when not; two seconds, not looping) takes the stream's place.
  const double k = 3763 / 4096.0 * 48000.0 / zelvosound::kMusicRate;
  const double first = zelvosound::MusicHz(270) * k, second = zelvosound::MusicHz(271) * k;
  const bool won = r.out.find("HUD: WINNER! at frame ") != std::string::npos;
  const double results = zelvosound::MusicHz(won ? 22 : 23) * k;
  const size_t go = line[3];
  // (Windows of 30 fields: the two tracks' tones lie only 7 Hz apart.)
  const double playing = 0.75 * zelvosound::kMusicAmplitude;
  const size_t moved = FirstHeard(left, go, FIELDS, second, playing, 30);
  ASSERT_GT(moved, go + 30) << "the music never moved on";
  const size_t end = FirstHeard(left, moved, FIELDS, results, playing, 30);
  ASSERT_GT(end, moved + 300) << "no results music";
  ASSERT_LT(end + 180, FIELDS);
  auto level = [&](size_t from, double hz) { return ToneAmplitude(left, from, from + 30, hz); };
  for (size_t f = go + 30; f + 40 < moved; f += 30)
  {
    EXPECT_NEAR(level(f, first), zelvosound::kMusicAmplitude, 1000.0) << f;
    EXPECT_LT(level(f, second), 2500.0) << f;
  }
  for (size_t f = moved + 60; f + 40 < end; f += 150)
  {
    EXPECT_NEAR(level(f, second), zelvosound::kMusicAmplitude, 1000.0) << f;
    EXPECT_LT(level(f, first), 2500.0) << f;
  }
  EXPECT_NEAR(level(end + 30, results), zelvosound::kMusicAmplitude, 1000.0);
  EXPECT_LT(level(end + 30, second), 2500.0) << "the results replace the zone music";
  EXPECT_LT(level(end + 150, results), 1000.0) << "the results music plays once";

  // The radar: clear from "GO!" until the music line; grey with interference after the static
  // zone's line for a while; clear again some time before the finish (the clear zone's line).
  auto shot = [&](size_t field) { return radar[(field - 1) / 30]; };
  for (size_t f = go + 30; f < moved; f += 30)
    EXPECT_GT(shot(f), 45.0) << f;
  double greyest = 100;
  size_t greyAt = 0;
  for (size_t f = moved; f < end; f += 30)
    if (shot(f) >= 0 && shot(f) < greyest)
    {
      greyest = shot(f);
      greyAt = f;
    }
  EXPECT_LT(greyest, 40.0) << "no interference";
  // How soon the clear zone comes depends on how the human's boat runs the course. The static
  // zone's level (a third) flickers by up to 45% at random from frame to frame, so a shot in it
  // can read above 45; the clear zone is where the radar reads as clear as it does with no
  // static at all.
  size_t clearAt = 0;
  for (size_t f = greyAt + 30; f < end && !clearAt; f += 30)
    if (shot(f) > 70.0)
      clearAt = f;
  EXPECT_NE(clearAt, 0u) << "the interference at " << greyAt << " stayed";
  // Clear from there on, but for the burst at the waterfall's line (twelve frames: one shot).
  for (size_t f = clearAt; clearAt && f + 30 < end; f += 30)
    EXPECT_TRUE(shot(f) > 45.0 || shot(f + 30) > 45.0) << f << " (clear from " << clearAt << ")";
}
} // namespace
