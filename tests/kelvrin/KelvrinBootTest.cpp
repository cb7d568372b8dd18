// KelvrinBootTest.cpp -- the off-road program booted from a disc with each game's name: it
// loads that game's archive, runs its frames on the console, START begins a race whose start
// tone and engine loop reach the WAV, and the game's own picture is shown (golden pictures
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
    const bootrun::Result r = bootrun::Run(
        {.disc = "kelvrin",
         .args = std::string("-game ") + game,
         .script = "[kelvrin]\n30 0 press START\n34 0 release START\n",
         .frames = 150,
         .env = "CONSOLE_SCREENSHOTS=" + (dir / "shots").string() +
                " CONSOLE_SCREENSHOT_EVERY=1000 CONSOLE_PICTURES_FROM=100",
         .wav = (dir / "out.wav").string()});
    EXPECT_EQ(r.status, 0) << r.out;
    bootrun::ExpectInOrder(r.out, {std::string("Requested GameName:") + game + "\n",
                                   std::string("Loaded resfile:") + game + ".sr\n"});
    EXPECT_EQ(r.out.find("ASSERTION FAILED"), std::string::npos) << r.out;
    // Every field drawn.
    EXPECT_NE(r.out.find("gs: 150 new pictures in 150 fields presented"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("gs: from field 100: 51 new pictures in 51 fields presented"),
              std::string::npos)
        << r.out;
    // Silence until START (field 30, half a second), then the start tone over the engine's
    // loop (call 0x15: 510 Hz, two zero crossings a period), which goes on.
    const std::vector<int16_t> left = ReadLeft(dir / "out.wav");
    ASSERT_GT(left.size(), 48000u * 2);
    int before = 0;
    for (size_t i = 0; i < 48000 * 45 / 100; ++i)
      before = std::max(before, std::abs(int(left[i])));
    EXPECT_EQ(before, 0);
    int crossings = 0, peak = 0;
    for (size_t i = 48000 + 1; i < 48000 * 2; ++i)
    {
      crossings += (left[i - 1] < 0) != (left[i] < 0);
      peak = std::max(peak, std::abs(int(left[i])));
    }
    EXPECT_GT(peak, 2000);
    EXPECT_NEAR(crossings, 1020, 30);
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
