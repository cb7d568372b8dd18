// zelvo_temple_boot_test.cpp -- the temple course reached as a new player reaches it, from the
// demo disc's launcher on a fresh card, headless on the virtual clock: a race on track 4 at the
// centred stick's part throttle that makes the track's table, the reserved initials "?QX" that
// open every track group, then track 5, where the player steers into the middle lane and runs
// through the middle drop block's trigger. The race's count line at its finish counts the
// trigger's report.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/boot_run.h"

namespace
{
using bootrun::Press;

std::string Presses(int from, int count, const char* button)
{
  std::string s;
  for (int i = 0; i < count; ++i)
    s += Press(from + 10 * i, button);
  return s;
}

std::string Stick(int field, int x)
{
  return std::to_string(field) + " 0 stick left " + std::to_string(x) + " 128\n";
}

// The count at "sensor entries N" of the race line that follows `from`, or -1.
long SensorEntries(const std::string& out, size_t from)
{
  const std::string key = "sensor entries ";
  const size_t at = out.find(key, from);
  return at == std::string::npos ? -1 : std::stol(out.substr(at + key.size()));
}
} // namespace

TEST(ZelvoTemple, ANewPlayerReachesTheTempleAndSetsOffATrap)
{
  // The launcher's boat racer entry, the title prompt, CROSS in attract mode's first demo race,
  // one player, track 4 (RIGHT twice), boat 4 (LEFT once). The race finishes second at the
  // centred stick and makes the top of the table; the initials' cursor starts on J: 17 right
  // is "?", 10 left "Q", 7 right "X", then the end sign.
  std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(2300, "CROSS") + Press(2400, "CROSS") +
            Press(2600, "RIGHT") + Press(2610, "RIGHT") + Press(2700, "CROSS") +
            Press(2950, "LEFT") + Press(3000, "CROSS");
  constexpr int kInitials = 11160;
  script += Presses(kInitials, 17, "RIGHT") + Press(kInitials + 170, "CROSS") +
            Presses(kInitials + 190, 10, "LEFT") + Press(kInitials + 290, "CROSS") +
            Presses(kInitials + 310, 7, "RIGHT") + Press(kInitials + 380, "CROSS") +
            Press(kInitials + 400, "CROSS");
  // CROSS leaves the table for the track screen, now open throughout: RIGHT six times from its
  // first entry is track 5; CROSS, and CROSS again for the highlighted boat (8).
  constexpr int kTracks = kInitials + 700;
  script += Press(kTracks, "CROSS") + Presses(kTracks + 200, 6, "RIGHT") +
            Press(kTracks + 380, "CROSS") + Press(kTracks + 600, "CROSS");
  // The centred stick drifts to the right of the channel's middle, clear of every trigger; a
  // touch of left (0x76, the first lean past the dead zone) from the start to some 1,300 fields
  // in brings the boat across the middle trigger 6,400 units down the course; from there the
  // centred stick runs on to the finish, some 3,550 frames after the start.
  constexpr int kBoat = kTracks + 600;
  script += Stick(kBoat + 300, 0x76) + Stick(kBoat + 1310, 0x80);
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = script,
                    .frames = kBoat + 7700,
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: race loading screen: track 4, boat 4, ",
                                 "STATEMGR: race over: place ",
                                 "STATEMGR: Switching to STATEMGR_HISCORE mode!\n",
                                 "STATEMGR: race loading screen: track 5, boat 8, "
                                 "all_tracks_unlocked\n",
                                 "HUD: GO! at frame ", "HUD: finish summary at frame ",
                                 "RACE: world track 5: objects 36 placed of ", "RACE: frames ",
                                 "STATEMGR: race over: place "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  // Track 4 has no trigger; on track 5 only a human boat's weight pairs with one (a computer
  // boat's does not), and the trap acts once until it is re-armed: one report.
  const size_t track4 = r.out.find("RACE: world track 4: ");
  const size_t track5 = r.out.find("RACE: world track 5: ");
  ASSERT_NE(track4, std::string::npos) << r.out;
  ASSERT_NE(track5, std::string::npos) << r.out;
  EXPECT_EQ(SensorEntries(r.out, track4), 0) << r.out;
  EXPECT_EQ(SensorEntries(r.out, track5), 1) << r.out;
}
