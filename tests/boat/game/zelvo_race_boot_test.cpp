// zelvo_race_boot_test.cpp -- the boat racer booted from its own disc, headless on the virtual
// clock, through a whole race by input script: START at the title prompt, CROSS through the
// option, track and boat choices (RIGHT twice for track 4, LEFT once for boat 4), the game seed
// alone, the race on the data image's generated point-to-point track with one human and fifteen
// computer boats, race over and the high-score stage; and the script's RIGHT and LEFT picking
// another track and boat.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/boot_run.h"

TEST(ZelvoRace, AWholeRaceFromTheSeedToTheResults)
{
  std::string script = bootrun::Press(60, "START") + bootrun::Press(500, "RIGHT") +
                       bootrun::Press(510, "RIGHT") + bootrun::Press(850, "LEFT");
  for (int field : {200, 300, 600, 900, 1200, 1500})
    script += bootrun::Press(field, "CROSS");
  const bootrun::Result r = bootrun::Run(
      {.disc = "zelvo_game",
       .script = script,
       // The race is over near field 4,450; the high-score stage follows at once.
       .frames = 5400,
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"STATEMGR: Switching to STATEMGR_GAMESEED mode!\n",
              "STATEMGR: race loading screen: track 4, boat 4, finish_easy\n",
              "STATEMGR: Switching to STATEMGR_RACE mode!\n", "STATEMGR: race over: place ",
              "STATEMGR: Switching to STATEMGR_HISCORE mode!\n",
              "console: frame limit of 5400 fields reached"});
  EXPECT_EQ(r.out.find("no track object"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has no physics"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
}

TEST(ZelvoRace, TheScriptPicksTheTrackAndTheBoatAndTheTimeRunsOut)
{
  // On the track screen RIGHT six times (no group flags: the highlight stops at track 4) and
  // LEFT twice back to track 10 (a loop), on the boat screen RIGHT once (boat 8 -> 3); the human
  // never opens the throttle, so the time runs out: race over without a finish, and the stream
  // of the way back to attract mode.
  std::string script = bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                       bootrun::Press(300, "CROSS");
  for (int i = 0; i < 6; ++i)
    script += bootrun::Press(480 + 10 * i, "RIGHT");
  script += bootrun::Press(540, "LEFT") + bootrun::Press(550, "LEFT");
  script += bootrun::Press(600, "CROSS") + bootrun::Press(850, "RIGHT") +
            bootrun::Press(900, "CROSS") + bootrun::Press(1200, "CROSS") +
            bootrun::Press(1500, "CROSS");
  const bootrun::Result r = bootrun::Run(
      {.disc = "zelvo_game",
       .script = script,
       // The time runs out near field 7,150; the stream of the way back follows at once.
       .frames = 8400,
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: Switching to STATEMGR_GAMESEED mode!\n",
                                 "STATEMGR: race loading screen: track 10, boat 3, ",
                                 "STATEMGR: Switching to STATEMGR_RACE mode!\n",
                                 "STATEMGR: race over: place 16, finish 0.00, best ",
                                 "end_race2.lin"});
  EXPECT_EQ(r.out.find("STATEMGR_HISCORE"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no track object"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("THE LOOPED FINISHLINE"), std::string::npos) << r.out;
}
