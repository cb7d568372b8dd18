// zelvo_steered_boot_test.cpp -- track 1 raced to its finish from the demo disc's launcher by one
// input script, headless on the virtual clock: the boat racer's entry, the title prompt, the
// main menu, one player, track 1 (RIGHT once from the highlighted track 10) and the highlighted
// boat 8. Left alone at the centred stick's part throttle the boat runs onto a bank at the
// course's later bends and the time runs out; two leans of the stick take it round them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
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
// 60 fields a second from it. The leans: left at 50 s into the bend after the third checkpoint,
// left again at 66 s past the fourth, each let go once the boat points down the next reach.
std::string TrackOneSteered()
{
  std::string script = "[hub]\n" + Press(30, "CROSS") + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS") + Press(480, "RIGHT") +
            Press(600, "CROSS") + Press(900, "CROSS");
  for (const auto& [from, to, x] : {std::tuple{4241, 4481, 96}, std::tuple{5201, 5561, 112}})
    script += Stick(from, x) + Stick(to, 0x80);
  return script;
}
} // namespace

TEST(ZelvoSteered, TrackOneSteeredRoundItsBendsFinishesBehindAComputerBoat)
{
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = TrackOneSteered(),
                    .frames = 8400,
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: race loading screen: track 1, boat 8, ", "HUD: GO! at frame ",
                          "HUD: finish summary at frame ", "STATEMGR: race over: place "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  // Every checkpoint passed in time, then the finish.
  std::vector<std::string> names;
  for (const auto& m : hudlog::TimingMessages(r.out))
    names.push_back(m.first);
  std::vector<std::string> expected = {"3", "2", "1", "GO!"};
  for (int checkpoint = 0; checkpoint < 5; ++checkpoint)
    expected.insert(expected.end(), {"TIME EXTENDED!", "checkpoint split"});
  expected.push_back("finish summary");
  EXPECT_EQ(names, expected) << r.out;
  // Part throttle is not enough to win: a computer boat finishes ahead.
  const size_t over = r.out.find("STATEMGR: race over: place ");
  ASSERT_NE(over, std::string::npos);
  const int place = std::atoi(r.out.c_str() + over + 27);
  EXPECT_GE(place, 2) << r.out.substr(over, 80);
  EXPECT_LE(place, 16) << r.out.substr(over, 80);
}
