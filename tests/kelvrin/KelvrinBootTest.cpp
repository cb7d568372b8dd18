// KelvrinBootTest.cpp -- the off-road program booted from a disc with each game's name: it
// loads that game's archive, runs its frames on the console, the title's tune plays until
// START begins a race, whose countdown beeps and engine loop reach the WAV, and the race's
// picture is shown (golden pictures
// tests/kelvrin/golden/boot_*.png; UPDATE_GOLDEN=1 rewrites them, from the project root).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

// The left channel of a 16-bit stereo PCM WAV; empty when the file is not one.
std::vector<int16_t> ReadLeft(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> left;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0)
    return left;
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
        left.push_back(int16_t(b[s] | b[s + 1] << 8));
      return left;
    }
    at += 8 + size + (size & 1);
  }
  return left;
}

TEST(KelvrinBoot, EachGameNameRunsItsGameAndStartBeginsARaceThatIsHeard)
{
  for (const char* game : {"kelvrin", "kelvrint"})
  {
    SCOPED_TRACE(game);
    const fs::path dir =
        fs::temp_directory_path() / ("kelvrin-boot-" + std::to_string(getpid()) + "-" + game);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const bootrun::Result r =
        bootrun::Run({.disc = "kelvrin",
                      .args = std::string("-game ") + game,
                      .script = "[kelvrin]\n30 0 press START\n34 0 release START\n40 0 press R1\n",
                      .frames = 330,
                      .env = "CONSOLE_SCREENSHOTS=" + (dir / "shots").string() +
                             " CONSOLE_SCREENSHOT_EVERY=1000 CONSOLE_PICTURES_FROM=280",
                      .wav = (dir / "out.wav").string()});
    EXPECT_EQ(r.status, 0) << r.out;
    bootrun::ExpectInOrder(r.out, {std::string("Requested GameName:") + game + "\n",
                                   std::string("Loaded resfile:") + game + ".sr\n"});
    EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
    // Every field of the race drawn anew (the countdown's cars stand still).
    EXPECT_NE(r.out.find("gs: from field 280: 51 new pictures in 51 fields presented"),
              std::string::npos)
        << r.out;
    // The title's tune from the start; START (field 30) stops it for the start tone and the
    // countdown's beeps a second apart; from GO (field 211) the engine's loop goes on. The
    // WAV starts with the program's load, some 0.4 s before the game's first field.
    const std::vector<int16_t> left = ReadLeft(dir / "out.wav");
    ASSERT_GT(left.size(), 48000u * 5);
    auto peak = [&left](double from, double to)
    {
      int p = 0;
      for (size_t i = size_t(from * 48000); i < size_t(to * 48000) && i < left.size(); ++i)
        p = std::max(p, std::abs(int(left[i])));
      return p;
    };
    EXPECT_GT(peak(0.1, 0.8), 1000);
    EXPECT_GT(peak(1.6, 1.9), 1000); // the first beep, a second after START
    EXPECT_LT(peak(1.95, 2.5), 200); // quiet until the next
    EXPECT_GT(peak(2.5, 2.9), 1000);
    for (double t = 3.8; t < 5.4; t += 0.1)
      EXPECT_GT(peak(t, t + 0.1), 1000) << "the engine at " << t << " s";
    // The game's own picture (the race has begun and scrolls).
    const std::string golden = std::string("tests/kelvrin/golden/boot_") + game + ".png";
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(gstest::ReadPng((dir / "shots" / "last.png").string(), w, h, px));
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 40u);
    EXPECT_EQ(gstest::MatchGoldenPng(golden, w, h, px, {.alpha = false}), "");
    fs::remove_all(dir);
  }
}
} // namespace
