// kesh_crash_test.cpp -- the car racer's crash screen on a disc run: a program built with a
// test-only fault (SELECT held, TRIANGLE twice) waits for L1+R1 on the first controller, then
// shows "Crash - pre-alpha" and the backtrace resolved through the disc's map, for ever.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

constexpr int FRAMES = 130;
// The fault comes in the start prompt's frames.
const std::string FAULT = "30 0 press SELECT\n" + bootrun::Press(32, "TRIANGLE", 2) +
                          bootrun::Press(36, "TRIANGLE", 2) + "40 0 release SELECT\n";

size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The console's rows (8 lines high from line 8 of the frame, each line of it shown on two of
// the picture's) that hold its white ink.
int InkedRows(uint32_t w, uint32_t h, const std::vector<uint32_t>& px)
{
  int rows = 0;
  for (int row = 0; row < 24; ++row)
  {
    bool inked = false;
    const uint32_t top = (8 + 8 * row) * 2, bottom = (16 + 8 * row) * 2;
    for (uint32_t y = top; y < bottom && y < h && !inked; ++y)
      for (uint32_t x = 0; x < w && !inked; ++x)
        inked = (px[size_t(y) * w + x] & 0xFFFFFF) == 0xFFFFFF;
    rows += inked;
  }
  return rows;
}

TEST(KeshCrash, TheScreenWaitsForL1AndR1Together)
{
  // No press and L1 alone leave the crashed program waiting; the screen never comes.
  for (const std::string& press : {std::string(), bootrun::Press(60, "L1")})
  {
    const bootrun::Result r =
        bootrun::Run({.disc = "kesh_crash",
                      .script = FAULT + press,
                      .frames = FRAMES,
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
    EXPECT_EQ(WEXITSTATUS(r.status), 3) << "a crashed run fails" << r.out;
    EXPECT_NE(r.out.find("took exception cause 3: the run failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("crashed: press L1+R1 to show info\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Crash - "), std::string::npos) << press << r.out;
    EXPECT_NE(r.out.find("console: frame limit of 130 fields reached"), std::string::npos);
  }
}

TEST(KeshCrash, L1AndR1ShowTheBacktraceThroughTheMap)
{
  const fs::path shots = fs::path(PNG_DIR) / "crash";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const std::string script =
      FAULT + "60 0 press L1\n60 0 press R1\n" + "64 0 release L1\n64 0 release R1\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_crash",
                    .script = script,
                    .frames = FRAMES,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(WEXITSTATUS(r.status), 3) << "a crashed run fails" << r.out;
  // The outermost caller first, the faulting function last; each address resolved to its
  // function by the map, its object in brackets.
  const char* const lines[] = {"crashed: press L1+R1 to show info\n",
                               "Crash - pre-alpha\n",
                               " main (kesh_crash_main",
                               " game_MainLoop (main.cpp.o)\n",
                               " padRead (ps2pad.cpp.o)\n",
                               " ps2CheatUpdate (ps2Helper.cpp.o)\n",
                               " KeshCrashFault (kesh_crash_main.c\n",
                               " KeshCrashWrite (kesh_crash_main.c\n"}; // cut to 40
  bootrun::ExpectInOrder(r.out, std::vector<std::string>(std::begin(lines), std::end(lines)));
  EXPECT_EQ(r.out.find("unknown address"), std::string::npos) << r.out;
  // Thirty frames are drawn, then the program stays in its loop until the frame limit.
  EXPECT_EQ(Count(r.out, "Crash - pre-alpha\n"), 30u);
  EXPECT_NE(r.out.find("console: frame limit of 130 fields reached"), std::string::npos);

  // The last picture: the clear colour, the title and one line per backtrace entry.
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  const fs::path last = bootrun::ShotBetween(shots, "kesh", FRAMES - 10, FRAMES);
  ASSERT_TRUE(golden::ReadPng(last.string(), w, h, px)) << last;
  EXPECT_EQ(px[size_t(h / 2) * w + w / 2] & 0xFFFFFF, 0x804040u) << "the clear colour";
  const size_t from = r.out.rfind("Crash - pre-alpha\n");
  const size_t shown = Count(r.out.substr(from, r.out.find("console: ", from) - from), "\n");
  EXPECT_EQ(InkedRows(w, h, px), static_cast<int>(shown));
  // The title's band, which no code address changes.
  constexpr uint32_t BAND_W = 240, BAND_H = 30;
  std::vector<uint32_t> band;
  for (uint32_t y = 0; y < BAND_H; ++y)
    band.insert(band.end(), px.begin() + y * w, px.begin() + y * w + BAND_W);
  EXPECT_EQ(golden::MatchGoldenPng(std::string(GOLDEN_DIR) + "/kesh-crash-title.png", BAND_W,
                                   BAND_H, band),
            "")
      << last;
}
} // namespace
