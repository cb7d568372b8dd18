// board_run_test.cpp -- the `board` program running the test image: board time, resets that
// keep RAM and the run's counts, input at its retrace, the watchdog, what it refuses, and the
// pictures the library draws (against tests/board/golden; UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/support/board_run.h"
#include "tests/support/golden.h"
#include "tests/support/wav_left.h"

namespace
{
// Runs the test image with one of its cases chosen through TESTIMAGE_CASE and stops it after
// `retraces` retraces. The second field of the braces, the disk image, stays empty here; a test
// that needs a disk or another image calls boardrun::Start itself.
boardrun::Result Case(const std::string& name, int retraces, const std::string& script = "",
                      const std::string& env = "")
{
  // Extra settings follow the case name after a space, so `env` may hold several NAME=value pairs
  // separated by spaces.
  return boardrun::Start({BOARD_TEST_IMAGE, "", script, retraces,
                          "TESTIMAGE_CASE=" + name + (env.empty() ? "" : " " + env)});
}

// A picture the board wrote against its golden (alpha aside: the board's PNGs are RGB).
void ExpectGolden(const std::filesystem::path& made, const std::string& name)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  // A fatal failure here leaves this helper but not the test that called it, so later pictures are
  // still compared.
  ASSERT_TRUE(golden::ReadPng(made.string(), w, h, px)) << made;
  // The match returns an empty string on success and otherwise a text, which the failed comparison
  // prints.
  EXPECT_EQ(
      golden::MatchGoldenPng("tests/board/golden/" + name + ".png", w, h, px, {.alpha = false}),
      "");
}

TEST(BoardRun, SixHundredRetracesTakeTenSecondsOfBoardTime)
{
  // At 60 retraces a second, 600 of them take 10.000 s; the limit of 700 leaves the image room to
  // start and print its line.
  const auto r = Case("retraces", 700);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("600 retraces in 10.000 s"), std::string::npos) << r.out;
}

TEST(BoardRun, ResetKeepsRamAndTheRunsCounts)
{
  const auto r = Case("reset", 90, "", "BOARD_TRACE=reset");
  EXPECT_EQ(r.status, 0) << r.out;
  boardrun::ExpectInOrder(r.out, {"first run", "resetting at retrace 30", "reset (requested)",
                                  "after the reset: RAM word 0x5eed0001", "second run retrace 50",
                                  "frame limit of 90 retraces reached"});
  // The limit counts across the reset: 30 retraces before it leave about 60 after it, so the
  // second run prints 50 (80 in all) but must be cut off before its own 60. A count restarted by
  // the reset would let it get there.
  EXPECT_EQ(r.out.find("second run retrace 60"), std::string::npos) << r.out;
}

TEST(BoardRun, ScriptedCoinAndTestSwitchReachTheRegistersAtTheirRetrace)
{
  // A script line is the retrace, the pad number, then the action. The lines for retraces 44 to 46
  // stand after the one for 50, yet must act in retrace order, and pad 1 is plugged in before its
  // button is pressed.
  const auto r = Case("inputs", 60,
                      "30 0 press SELECT\n34 0 release SELECT\n40 0 press START\n"
                      "50 0 release START\n44 1 plug\n45 1 press CIRCLE\n46 1 release CIRCLE\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The inputs are active low: a press clears a bit and a release sets it again. SELECT on pad 0
  // clears bit 0 of MISC (0xfffe), START clears bit 0 of DIAG, and CIRCLE on pad 1 clears bit 3 of
  // MISC (0xfff7). START is held from 40 to 50, so DIAG stays 0xfffe while CIRCLE comes and goes.
  boardrun::ExpectInOrder(
      r.out, {"retrace 0: MISC 0xffff DIAG 0xffff", "retrace 30: MISC 0xfffe DIAG 0xffff",
              "retrace 34: MISC 0xffff DIAG 0xffff", "retrace 40: MISC 0xffff DIAG 0xfffe",
              "retrace 45: MISC 0xfff7 DIAG 0xfffe", "retrace 46: MISC 0xffff DIAG 0xfffe",
              "retrace 50: MISC 0xffff DIAG 0xffff"});
}

TEST(BoardRun, DeveloperSwitchesComeFromTheSetting)
{
  // Switches that are on read as zeros: 0xffff with the bits of 0x0006 cleared is 0xfff9.
  const auto r = Case("inputs", 5, "", "BOARD_DIAG_SWITCHES=0x0006");
  EXPECT_NE(r.out.find("retrace 0: MISC 0xffff DIAG 0xfff9"), std::string::npos) << r.out;
}

TEST(BoardRun, UnrestartedWatchdogResetsAfterASecond)
{
  const auto r = Case("watchdog", 200, "", "BOARD_TRACE=watchdog");
  EXPECT_EQ(r.status, 0) << r.out;
  // 1000 ms is 60 retraces. The first line is the board's trace; the second comes from the image
  // once it runs again, which is why the limit of 200 lies well past the reset.
  boardrun::ExpectInOrder(r.out, {"retrace 60: watchdog not restarted for 1000 ms: reset",
                                  "reset after 1000 ms, ErrorEPC set"});
}

TEST(BoardRun, RefusesBadSettingsAndFilesBeforeItStarts)
{
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("board-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "short.bram") << std::string(1000, '\0');
  {
    // The inner block closes the stream, so the bytes are on disk before the file is used.
    std::ofstream target(dir / "cabinet.bin");
    // The length must be given: the literal starts with a zero byte, and without the 12 the string
    // would be empty.
    target << std::string("\x00\x00\x00\x10\x00\x00\x00\x00\xCE\xFA\xED\xFE", 12);
  }
  fs::permissions(dir / "cabinet.bin", fs::perms::owner_all);
  std::ofstream(dir / "odd.img") << std::string(1000, '\0');
  // This local type hides the Case() helper for the rest of the test, hence the direct calls to
  // boardrun::Start below.
  struct Case
  {
    // `disk` comes last so that the rows without a disk image can leave it out and get an empty
    // string.
    std::string image, env, message, disk;
  } cases[] = {
      {BOARD_TEST_IMAGE, "BOARD_BRAM=" + (dir / "short.bram").string(),
       "holds 1000 bytes, not a battery RAM's 32768"},
      {BOARD_TEST_IMAGE, "BOARD_WATCHDOG_MS=0", "BOARD_WATCHDOG_MS=\"0\" is not allowed"},
      {BOARD_TEST_IMAGE, "BOARD_TRACE=lamps,nothing", "\"nothing\" is not traced"},
      {BOARD_TEST_IMAGE, "BOARD_FAULTS=bram-stuck=40000", "is not a fault"},
      {BOARD_TEST_IMAGE, "BOARD_BATTERY=flat", "BOARD_BATTERY=\"flat\" is not allowed"},
      {(dir / "cabinet.bin").string(), "", "run it with --target"},
      {"--target " + std::string(BOARD_TEST_IMAGE), "", "is not the board's own image"},
      {BOARD_TEST_IMAGE, "", (dir / "odd.img").string() + " is 1000 bytes, not a whole number",
       (dir / "odd.img").string()},
      {BOARD_TEST_IMAGE, "", "cannot open the disk image " + (dir / "none.img").string(),
       (dir / "none.img").string()},
  };
  for (const Case& c : cases)
  {
    const auto r = boardrun::Start({c.image, c.disk, "", 10, c.env + " TESTIMAGE_CASE=retraces"});
    // `status` is a wait status, so the exit code has to be taken out of it; comparing with 0
    // elsewhere needs no such step.
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << c.env << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.env << r.out;
    EXPECT_EQ(r.out.find("retraces in"), std::string::npos) << "the image did not start";
  }
  // A missing file is a blank battery RAM, made for the run.
  const auto r =
      boardrun::Start({BOARD_TEST_IMAGE, "", "", 5,
                       "BOARD_BRAM=" + (dir / "new.bram").string() + " TESTIMAGE_CASE=inputs"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fs::file_size(dir / "new.bram"), 32768u);
  fs::remove_all(dir);
}
TEST(BoardRun, LibraryPicturesArePresentedAtEveryRetrace)
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("board-png-" + std::to_string(getpid()));
  // A directory left by an earlier process with the same id would offer old pictures for
  // comparison.
  fs::remove_all(dir);
  const auto r =
      Case("glide", 10, "", "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=3");
  EXPECT_EQ(r.status, 0) << r.out;
  boardrun::ExpectInOrder(r.out, {"frame 0 swapped", "frame 8 swapped"});
  // Each swap shows at the next retrace, the box 4 pixels further right each frame; the last
  // retrace (9) had no PNG due, so its picture is made for last.png at the end.
  ExpectGolden(dir / "01-board_test_image-000001.png", "glide-retrace1");
  // Pictures start at retrace 1 and come every 3, so the next is 4. It shows frame 3, with the box
  // 12 pixels right of where frame 0 had it.
  ExpectGolden(dir / "01-board_test_image-000004.png", "glide-retrace4");
  ExpectGolden(dir / "last.png", "glide-retrace9");
  fs::remove_all(dir);
}
TEST(BoardRun, TrianglesAreDrawnAsTheEngineSendsThem)
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("board-tri-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const auto r = Case("triangles", 12, "",
                      "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=5");
  EXPECT_EQ(r.status, 0) << r.out;
  // The count is a running total: 6 triangles a frame make 60 after the ten frames 0 to 9.
  boardrun::ExpectInOrder(r.out, {"frame 0: 6 triangles", "frame 9: 60 triangles"});
  // The square face on at retrace 1, turned at retrace 6 (frame 5's 40 degrees, darker).
  ExpectGolden(dir / "01-board_test_image-000001.png", "triangles-retrace1");
  ExpectGolden(dir / "01-board_test_image-000006.png", "triangles-retrace6");
  fs::remove_all(dir);
}
TEST(BoardRun, SoundProcessorIsHeardInTheWav)
{
  const std::string wav =
      (std::filesystem::temp_directory_path() / ("board-" + std::to_string(getpid()) + ".wav"))
          .string();
  const auto r = Case("sound", 230, "", "CONSOLE_WAV=" + wav);
  EXPECT_EQ(r.status, 0) << r.out;
  boardrun::ExpectInOrder(r.out, {"boot done", "hello 0x5555", "version 0x0107",
                                  "retrace 10: 0x8050", "retrace 200: 0x8000"});
  const std::vector<int16_t> left = wavleft::Read(wav);
  std::filesystem::remove(wav);
  // The mix of retrace n is frames 800 (n - 1) on.
  auto span = [&left](uint32_t from, uint32_t to)
  {
    // `from` counts from 1, as 0 would wrap around. The clamp to the recording's length keeps the
    // iterators valid when the file is short. The span excludes `to`: span(2, 10) is samples 800
    // to 7199, the mixes of retraces 2 to 9.
    const size_t a = std::min(left.size(), size_t(from - 1) * 800);
    const size_t b = std::min(left.size(), size_t(to - 1) * 800);
    return std::vector<int16_t>(left.begin() + long(a), left.begin() + long(b));
  };
  // Mean absolute sample value, so exactly 0 means that all samples are zero. An empty span also
  // gives 0, which is why the length is asserted before the silence checks.
  auto loud = [](const std::vector<int16_t>& s)
  {
    double sum = 0;
    for (int16_t v : s)
      sum += std::abs(int(v));
    return s.empty() ? 0 : sum / double(s.size());
  };
  // Estimates the pitch by counting upward zero crossings at 48000 samples a second. Six retraces
  // are 4800 samples, where one crossing is worth 10 Hz; 26 retraces bring that down to about 2.3
  // Hz, hence the tolerances of 25 and 5 below. The span must not be empty.
  auto hz = [](const std::vector<int16_t>& s)
  {
    int up = 0;
    for (size_t i = 1; i < s.size(); i++)
      up += s[i - 1] < 0 && s[i] >= 0;
    return up * 48000.0 / double(s.size());
  };
  // 228 mixes reach exactly to the end of the last span, span(202, 229), so no span below is
  // shortened.
  ASSERT_GE(left.size(), 228u * 800);
  // The spans stop short of the changes and resume about two retraces after them: the command at
  // retrace 10 is followed by a span from 12, the one at 200 by a span from 202.
  EXPECT_EQ(loud(span(2, 10)), 0.0) << "silent before the tune";
  EXPECT_GT(loud(span(12, 70)), 1000.0) << "the tune plays to its stop";
  EXPECT_EQ(loud(span(72, 100)), 0.0) << "and stops";
  const double a = hz(span(102, 108)), b = hz(span(122, 128));
  // Works out at 726 Hz here and 1302 Hz for the next effect; the engine formulas below give 120
  // Hz and 320 Hz.
  EXPECT_NEAR(a, 150 + 0x40 * 9, 25) << "effect 0x8040";
  EXPECT_NEAR(b, 150 + 0x80 * 9, 25) << "effect 0x8080";
  EXPECT_NEAR(hz(span(142, 168)), 20 + 1600 / 16.0, 5) << "engine at rpm 1600";
  EXPECT_NEAR(hz(span(172, 198)), 20 + 4800 / 16.0, 5) << "engine at rpm 4800";
  EXPECT_EQ(loud(span(202, 229)), 0.0) << "the stop-all";
}

// Both cabinets get the same port setting and differ in their id. Port bases are 8 apart, from
// 20000 to 51992, chosen by process id.
TEST(BoardRun, TwoCabinetsOnASegmentHearEachOther)
{
  // On the real clock, so that both run at once; ports of this test process's own.
  const std::string port = std::to_string(20000 + (getpid() % 4000) * 8);
  // Each thread writes its own element, and the results are read after both joins, so no lock is
  // needed.
  boardrun::Result results[2];
  std::thread cabinets[2];
  for (int id = 0; id < 2; id++)
    cabinets[id] = std::thread(
        [&results, &port, id]
        {
          results[id] = Case("net", 150, "",
                             "CONSOLE_CLOCK=real BOARD_NET_PEERS=0-1 BOARD_NET_PORT=" + port +
                                 " BOARD_NET_ID=" + std::to_string(id));
        });
  for (std::thread& t : cabinets)
    t.join();
  for (int id = 0; id < 2; id++)
  {
    const std::string me = "cabinet " + std::to_string(id), other = std::to_string(1 - id);
    const std::string& out = results[id].out;
    EXPECT_NE(out.find(me + " link up"), std::string::npos) << out;
    for (const char* kind : {"unicast", "broadcast", "group"})
      EXPECT_NE(out.find(me + ": " + kind + " from " + other + "\n"), std::string::npos)
          << kind << "\n"
          << out;
    // The group this cabinet did not join, and its own frames, never arrive.
    EXPECT_EQ(out.find("other group"), std::string::npos) << out;
    // The newline ends the match right after the id, so the whole sender number is compared.
    EXPECT_EQ(out.find(" from " + std::to_string(id) + "\n"), std::string::npos) << out;
  }
}
} // namespace
