// zelvo_steered_boot_test.cpp -- races from the demo disc's launcher to their finish by one input
// script each, headless on the virtual clock: the boat racer's entry, the title prompt, the main
// menu, one player and the highlighted boat 8. Track 1 (RIGHT once from the highlighted track
// 10), raced once round its loop: its checkpoints are laid for a good run, so that the centred
// stick's part throttle runs out of time before the second, while the throttle held from the
// countdown makes all five and a finish that enters the track's default table. Track 10, the
// default choices, three laps on the throttle with the first lap leant into the loop's turn:
// computer boats finish ahead, the time enters the track's default table, and the race's sound
// is a stereo mix that no single tone rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boat/hud_log.h"
#include "tests/support/boot_run.h"

namespace
{
using bootrun::Press;

std::string Stick(int field, int x)
{
  return std::to_string(field) + " 0 stick left " + std::to_string(x) + " 128\n";
}

// Fields of the program's own count; "GO!" comes near field 1,240 and the race clock runs at
// 60 fields a second from it. The throttle (R1) from the countdown's last second on.
std::string TrackOneOnTheThrottle()
{
  std::string script = "[hub]\n" + Press(30, "CROSS") + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS") + Press(480, "RIGHT") +
            Press(600, "CROSS") + Press(900, "CROSS");
  return script + "1195 0 press R1\n";
}

// The track screen's entries: RIGHT six times stops at track 4, LEFT twice goes back to track 10.
// The throttle (R1) from the countdown's last second on; from the signal the stick leans a little
// right (0x8C) into the loop's turn, riding its inner bank round the first lap (some 46 s), then
// centres. Leant all race long, or leant without the throttle, the boat runs onto a bank among
// the computer boats and the time runs out.
std::string TrackTenSteered()
{
  std::string script = "[hub]\n" + Press(30, "CROSS") + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS");
  for (int i = 0; i < 6; ++i)
    script += Press(480 + 10 * i, "RIGHT");
  script += Press(540, "LEFT") + Press(550, "LEFT") + Press(600, "CROSS") + Press(900, "CROSS");
  return script + "1195 0 press R1\n" + Stick(1250, 0x8C) + Stick(4000, 0x80);
}

// The place and the finish time of the race-over line.
std::pair<int, double> Result(const std::string& out)
{
  const size_t over = out.find("STATEMGR: race over: place ");
  if (over == std::string::npos)
    return {0, 0.0};
  const size_t finish = out.find("finish ", over + 27);
  return {std::atoi(out.c_str() + over + 27),
          finish == std::string::npos ? 0.0 : std::atof(out.c_str() + finish + 7)};
}

// The race's sound from a 48 kHz, 16-bit stereo WAV over [from, from + seconds): how far the
// channels differ (the energy of left less right against that of their mean, in dB) and the
// largest share of the energy that one tone carries in a block of 65,536 samples (a
// Hann-windowed spectrum, a tone being its bin and the bins either side).
struct Mix
{
  double sideDb = -1e9;
  double topToneShare = 1.0;
  bool whole = false;
};

Mix MeasureMix(const std::string& wav, double from, double seconds)
{
  constexpr size_t BLOCK = 65536;
  Mix m;
  const size_t data = wav.find("data");
  if (data == std::string::npos)
    return m;
  auto sample = [&](size_t i, int channel)
  {
    const size_t at = data + 8 + 4 * i + 2 * static_cast<size_t>(channel);
    return static_cast<double>(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                                    (static_cast<uint8_t>(wav[at + 1]) << 8)));
  };
  const auto first = static_cast<size_t>(from * 48000);
  const size_t blocks = static_cast<size_t>(seconds * 48000) / BLOCK;
  if (data + 8 + 4 * (first + blocks * BLOCK) > wav.size() || blocks == 0)
    return m;
  double side = 0, mid = 0, top = 0;
  std::vector<std::complex<double>> x(BLOCK);
  for (size_t b = 0; b < blocks; ++b)
  {
    for (size_t i = 0; i < BLOCK; ++i)
    {
      const double l = sample(first + b * BLOCK + i, 0), r = sample(first + b * BLOCK + i, 1);
      side += (l - r) * (l - r);
      mid += 0.25 * (l + r) * (l + r);
      const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / BLOCK);
      x[i] = 0.5 * (l + r) * hann;
    }
    // In-place radix-2 transform.
    for (size_t i = 1, j = 0; i < BLOCK; ++i)
    {
      size_t bit = BLOCK >> 1;
      for (; j & bit; bit >>= 1)
        j ^= bit;
      j ^= bit;
      if (i < j)
        std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= BLOCK; len <<= 1)
    {
      const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
      for (size_t i = 0; i < BLOCK; i += len)
      {
        std::complex<double> t = 1;
        for (size_t k = 0; k < len / 2; ++k, t *= w)
        {
          const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * t;
          x[i + k] = u + v;
          x[i + k + len / 2] = u - v;
        }
      }
    }
    std::vector<double> power(BLOCK / 2);
    double total = 0;
    for (size_t k = 1; k < BLOCK / 2; ++k)
      total += power[k] = std::norm(x[k]);
    double most = 0;
    for (size_t k = 2; k + 1 < BLOCK / 2; ++k)
      most = std::max(most, power[k - 1] + power[k] + power[k + 1]);
    top = std::max(top, total > 0 ? most / total : 1.0);
  }
  m.sideDb = side > 0 && mid > 0 ? 10 * std::log10(side / mid) : -1e9;
  m.topToneShare = top;
  m.whole = true;
  return m;
}

// The race's own count after `label` in its end-of-race lines ("RACE: world ...", "RACE: frames
// ..."); -1 where the label is missing.
int RaceCount(const std::string& out, const std::string& label)
{
  const size_t world = out.find("RACE: world ");
  const size_t at = world == std::string::npos ? world : out.find(label, world);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
}

// What every race counts (the first of each pair of figures: the objects placed, the effects
// started, the particles alive at frame 100, the spray's updates and then its draws, the late
// draws, the shadows), then what track 1 adds: the storm's views and the lens flare's looks and
// draws.
const std::vector<std::string> kEveryRaceCounts = {
    "objects ", "effects ", "particles alive ", "spray ", "updates ", "late draws ", "shadows "};
const std::vector<std::string> kTrackOneCounts = {"storm views ", "flare ", "looks "};

const std::vector<std::string> kUnset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS",
                                         "CONSOLE_RUN_PROGRAMS"};
} // namespace

TEST(ZelvoSteered, TrackOneOnTheThrottleMakesEveryCheckpointAndEntersTheTable)
{
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo", .script = TrackOneOnTheThrottle(), .frames = 10400, .unset = kUnset});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: race loading screen: track 1, boat 8, ", "HUD: GO! at frame ",
                          "HUD: finish summary at frame ", "STATEMGR: race over: place "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  // Every checkpoint passed in time, then the finish (and the winner's message for a win).
  const auto [place, seconds] = Result(r.out);
  std::vector<std::string> names;
  for (const auto& m : hudlog::TimingMessages(r.out))
    names.push_back(m.first);
  std::vector<std::string> expected = {"3", "2", "1", "GO!"};
  for (int checkpoint = 0; checkpoint < 5; ++checkpoint)
    expected.insert(expected.end(), {"TIME EXTENDED!", "checkpoint split"});
  expected.push_back("finish summary");
  if (place == 1)
    expected.push_back("WINNER!");
  EXPECT_EQ(names, expected) << r.out;
  // Track 1's default table runs from 129.75 s (place 1) to 155.00 s (place 10): a good run
  // enters it without beating every entry.
  EXPECT_GE(place, 1) << r.out;
  EXPECT_LE(place, 16) << r.out;
  EXPECT_GT(seconds, 129.75) << r.out;
  EXPECT_LT(seconds, 155.0) << r.out;
  // The race's per-frame and per-race work all ran: its content has the storm and a flare's sun.
  for (const auto& counts : {kEveryRaceCounts, kTrackOneCounts})
    for (const std::string& label : counts)
      EXPECT_GT(RaceCount(r.out, label), 0) << label << r.out;
}

TEST(ZelvoSteered, ThreeLapsOfTrackTenEnterTheTableBehindComputerBoats)
{
  const std::string wavPath = (std::filesystem::temp_directory_path() /
                               ("zelvo-steered-" + std::to_string(getpid()) + ".wav"))
                                  .string();
  const bootrun::Result r = bootrun::Run({.disc = "demo",
                                          .script = TrackTenSteered(),
                                          .frames = 10400,
                                          .wav = wavPath,
                                          .unset = kUnset});
  std::string wav;
  {
    std::ifstream in(wavPath, std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(wavPath);
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: race loading screen: track 10, boat 8, ", "HUD: GO! at frame ",
                          "HUD: finish summary at frame ", "STATEMGR: race over: place "});
  EXPECT_EQ(r.out.find("TIME EXPIRED!"), std::string::npos) << r.out;
  const auto [place, seconds] = Result(r.out);
  EXPECT_GE(place, 2) << r.out;
  // Track 10's default table runs from 121.25 s (place 1) to 145.00 s (place 10): a finish
  // outside it would either beat every entry or enter none.
  EXPECT_GT(seconds, 121.25) << r.out;
  EXPECT_LT(seconds, 145.0) << r.out;
  for (const std::string& label : kEveryRaceCounts)
    EXPECT_GT(RaceCount(r.out, label), 0) << label << r.out;
  // From half a minute in, some 90 s of the race's sound: a stereo mix, the engines, the water
  // and the music placed apart, and no one tone carrying most of any block's energy (at a
  // steady speed the player's engine note is the loudest).
  const Mix mix = MeasureMix(wav, 30.0, 90.0);
  ASSERT_TRUE(mix.whole) << wav.size() << " bytes of WAV";
  std::printf("race mix: left less right %.1f dB against their mean, one tone at most %.3f\n",
              mix.sideDb, mix.topToneShare);
  EXPECT_GT(mix.sideDb, -30.0);
  EXPECT_LT(mix.topToneShare, 0.5);
}
