// zelvo_temple_boot_test.cpp -- the temple course reached from the demo disc's launcher,
// headless on the virtual clock, with the card a player has after a race on track 4 that made
// its table under the reserved initials "?QX": the card is the game's own save (the launcher in
// and out again), its progress then set as that race and those initials leave it. The title
// prompt, the main menu, one player, track 5 and boat 8, where the player steers into the middle
// lane and runs through the middle drop block's trigger; the run ends once the boat is past the
// last of the three triggers. And the whole of that from a fresh card: the race on track 4 (its
// circling craft cruising), the initials "?QX" entered on the high-score alphabet, then the
// temple and its trigger in the same session. The first run's frames stay under
// zelvo_frames/temple in the build tree; two of them are held against goldens.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "boat/game/settings.h"
#include "tests/boat/game/card_folder.h"
#include "tests/boat/game/scene_shot.h"
#include "tests/support/boot_run.h"
#include "tools/mkzelvodata/open_card.h"

namespace
{
namespace fs = std::filesystem;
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

} // namespace

TEST(ZelvoTemple, APlayerWithEveryTrackOpenReachesTheTempleAndSetsOffATrap)
{
  const zelvo_test::CardFolder cards("temple");
  std::string log;
  std::vector<uint8_t> save = zelvo_test::MakeOwnSave(cards, log);
  ASSERT_FALSE(save.empty()) << log;
  // Track 4 placed in the first three, and "?QX": every track group of one player open.
  ASSERT_TRUE(zelvo_card::OpenEveryGroup(save)) << log;
  zelvo_card::SetWord(save, offsetof(SettingsRecord, completed) + 4 * 4, 1);
  zelvo_card::Seal(save);
  zelvo_test::WriteSave(cards, save);

  // The entry again (the launcher hands the save over), START at the title prompt, CROSS on
  // the title for the main menu, CROSS for one player; on the track screen RIGHT six times from
  // its first entry is track 5; CROSS, and CROSS again for the highlighted boat (8).
  std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS");
  constexpr int kTracks = 300;
  script += Presses(kTracks + 200, 6, "RIGHT") + Press(kTracks + 380, "CROSS") +
            Press(kTracks + 600, "CROSS");
  // The centred stick drifts to the right of the channel's middle, clear of every trigger; a
  // touch of left (0x76, the first lean past the dead zone) from the start to some 1,300 fields
  // in brings the boat across the middle trigger 6,400 units down the course, and on past the
  // last at 7,000.
  constexpr int kBoat = kTracks + 600;
  script += Stick(kBoat + 300, 0x76) + Stick(kBoat + 1310, 0x80);
  const fs::path shots = fs::path(PNG_DIR) / "temple";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = script,
       .frames = kBoat + 2200,
       .env = cards.Env() + " CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string(),
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"Loaded the Savedata from MC\n",
                                 "STATEMGR: race loading screen: track 5, boat 8, "
                                 "all_tracks_unlocked\n",
                                 "HUD: GO! at frame ", "RACE: sensor entries 1 at frame ",
                                 "frame limit of "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  // Only a human boat's weight pairs with a trigger (a computer boat's does not), and the trap
  // acts once until it is re-armed: one report.
  EXPECT_EQ(r.out.find("RACE: sensor entries 2 "), std::string::npos) << r.out;
  // The course as the player sees it, each frame at half size against its golden: from the
  // grid, the track's day sky (clouds over a skyline) mirrored on the calm water with the first
  // drop block ahead; past the middle trigger, the temple's raised lane ahead between its
  // blocks.
  for (const auto& [field, name] :
       {std::pair{1441, "temple_start_day_sky"}, std::pair{2701, "temple_lane"}})
    EXPECT_EQ(zelvo_test::MatchSceneShot(shots, field, name), "");
}

TEST(ZelvoTemple, TheReservedInitialsAfterARaceOnTheIceFieldOpenTheTemple)
{
  // A fresh card: the entry, START at the title prompt, CROSS on the title, CROSS for one
  // player; RIGHT twice from the highlighted track 10 to track 4, CROSS; LEFT to boat 4, CROSS.
  // The centred stick's part throttle finishes the ice field second in 120.96 s, a time for its
  // table.
  std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS") + Press(480, "RIGHT") +
            Press(490, "RIGHT") + Press(600, "CROSS") + Press(900, "LEFT") + Press(1050, "CROSS");
  // The initials on the alphabet (the cursor starts on "J", 19 of 41): 17 right to "?", select,
  // 10 left to "Q", select, 7 right to "X", select; the cursor is then on the end, select.
  int at = 9300;
  for (const auto& [count, button] : std::initializer_list<std::pair<int, const char*>>{
           {17, "RIGHT"}, {10, "LEFT"}, {7, "RIGHT"}})
  {
    for (int i = 0; i < count; ++i, at += 12)
      script += Press(at, button);
    script += Press(at, "CROSS");
    at += 12;
  }
  script += Press(at + 18, "CROSS");
  // CROSS on the table; by field 11,350 the track screen is up, where RIGHT six times from
  // track 10 is track 5; CROSS, and CROSS again for the highlighted boat (8). Then the lean that
  // runs the middle trigger.
  script += Press(11300, "CROSS") + Presses(11500, 6, "RIGHT") + Press(11700, "CROSS") +
            Press(12100, "CROSS") + Stick(12400, 0x76) + Stick(13410, 0x80);
  const zelvo_test::CardFolder cards("reserved");
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = script,
                    .frames = 14400,
                    .env = cards.Env(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  // The ice field's circling craft set on its oval and stepped; the place the race gave is the
  // one the race over line records; the table under "?QX" opens every group.
  bootrun::ExpectInOrder(
      r.out, {"STATEMGR: race loading screen: track 4, boat 4, finish_easy\n", "class13:1,",
              "circling craft 1 set ", "STATEMGR: race over: place 2, finish 120.96,",
              "STATEMGR: Switching to STATEMGR_HISCORE mode!\n",
              "STATEMGR: race loading screen: track 5, boat 8, "
              "all_tracks_unlocked\n",
              "HUD: GO! at frame ", "RACE: sensor entries 1 at frame ", "frame limit of "});
  EXPECT_EQ(r.out.find("circling craft 1 set 0 steps"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
}
