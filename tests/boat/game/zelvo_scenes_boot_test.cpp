// zelvo_scenes_boot_test.cpp -- the boat racer's race as a player sees it, from the demo disc's
// launcher by one input script, headless on the virtual clock: the default choices (track 10,
// boat 8) left on the centred stick's part throttle, whose line round the loop's inner bank runs
// over a booster a minute in. Three frames, each held at half size against its golden: the grid
// at "GO!" under the track's night sky, with the boats and the shores; the boat's spray on the
// water a second before the pickup, a catalogue object on the bank; and the booster's notice
// with the lit boost lamp. And track 8 from a card with every track open, where a cascade pours
// off the bank ahead of the grid, its sheet and its mist in view from the start. The frames stay
// under zelvo_frames/scenes and zelvo_frames/cascade in the build tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/boat/game/card_folder.h"
#include "tests/boat/game/scene_shot.h"
#include "tests/support/boot_run.h"
#include "tools/mkzelvodata/open_card.h"

namespace
{
namespace fs = std::filesystem;
using bootrun::Press;

// The launcher's boat racer entry, START at the title prompt, CROSS for the main menu and for
// one player; the track screen's RIGHT six times stops at track 4, LEFT twice goes back to
// track 10; CROSS, and CROSS for the highlighted boat. No input after: part throttle.
std::string TheDefaultChoices()
{
  std::string script = "[hub]\n" + Press(30, "CROSS") + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS");
  for (int i = 0; i < 6; ++i)
    script += Press(480 + 10 * i, "RIGHT");
  return script + Press(540, "LEFT") + Press(550, "LEFT") + Press(600, "CROSS") +
         Press(900, "CROSS");
}
} // namespace

TEST(ZelvoScenes, TheDefaultRaceShowsItsSkyItsSprayAndABoosterTaken)
{
  // Frames every 30 fields from the program's first (1, 31, ...): "GO!" shows near field 1,244,
  // the booster is taken near 5,090.
  constexpr int kGo = 1261, kSpray = 5041, kBooster = 5101;
  const fs::path shots = fs::path(PNG_DIR) / "scenes";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = TheDefaultChoices(),
                    .frames = kBooster + 120, // the launcher's fields count too
                    .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: race loading screen: track 10, boat 8, ",
                                 "HUD: GO! at frame ", "HUD: BOOSTER +", "frame limit of "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  for (const auto& [field, name] :
       {std::pair{kGo, "scene_go_night_sky"}, std::pair{kSpray, "scene_spray"},
        std::pair{kBooster, "scene_booster_taken"}})
    EXPECT_EQ(zelvo_test::MatchSceneShot(shots, field, name), "");
}

TEST(ZelvoScenes, TrackEightsCascadePoursBesideTheGrid)
{
  const zelvo_test::CardFolder cards("cascade");
  std::string log;
  std::vector<uint8_t> save = zelvo_test::MakeOwnSave(cards, log);
  ASSERT_FALSE(save.empty()) << log;
  ASSERT_TRUE(zelvo_card::OpenEveryGroup(save)) << log;
  zelvo_test::WriteSave(cards, save);

  // The entry again, START, CROSS for the main menu and for one player; LEFT three times from
  // the highlighted track 10 is track 8; CROSS, and CROSS for the highlighted boat (8).
  std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(300, "CROSS") + Press(500, "LEFT") +
            Press(510, "LEFT") + Press(520, "LEFT") + Press(680, "CROSS") + Press(900, "CROSS");
  constexpr int kShot = 1441;
  const fs::path shots = fs::path(PNG_DIR) / "cascade";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = script,
       .frames = kShot + 60,
       .env = cards.Env() + " CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string(),
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"Loaded the Savedata from MC\n",
                                 "STATEMGR: race loading screen: track 8, boat 8, ",
                                 "HUD: GO! at frame ", "frame limit of "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  EXPECT_EQ(zelvo_test::MatchSceneShot(shots, kShot, "scene_cascade"), "");
}
