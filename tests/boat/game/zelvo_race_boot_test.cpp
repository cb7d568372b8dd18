// zelvo_race_boot_test.cpp -- the boat racer booted from its own disc, headless on the virtual
// clock, through a whole race by input script: START at the title prompt, CROSS through the
// option, track and boat choices (RIGHT twice for track 4, LEFT once for boat 4), the game seed
// alone, the race on the data image's generated point-to-point track with one human and fifteen
// computer boats, its countdown, checkpoint and finish texts in the log and on screen (PNG frames
// in PNG_DIR), race over and the high-score stage; the script's RIGHT and LEFT picking
// another track and boat; and two players on one machine, each with half the screen. The
// countdown's digits and the split screen's HUD are held against small golden pictures of the
// HUD's colours in tests/boat/game/golden (UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tests/support/boat/hud_log.h"

namespace
{
namespace fs = std::filesystem;

using hudlog::HudMessages;

// Pixels of the countdown's box (the screen's centre band) near a colour: the countdown's
// orange (255, 128, 0), the "GO!" red (255, 0, 0) and the "TIME EXTENDED!" green (0, 255, 0).
// Also the place's cyan (0, 255, 255).
struct Colours
{
  size_t orange = 0, red = 0, green = 0, cyan = 0;
};
struct Box
{
  uint32_t x0, y0, x1, y1;
};
constexpr Box CENTRE{200, 60, 440, 220};
// The band of the centre box the countdown's digits take (rows 107-156). Below it, on the
// horizon, the course's first booster, a small orange pickup, can show a pixel or two from the
// back of the grid.
constexpr Box DIGITS{200, 60, 440, 190};

// Calls fn(r, g, b) for each pixel of a box of a screenshot; false when there is none.
template <class Fn> bool ForEachPixel(const fs::path& png, Box box, Fn fn)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (png.empty() || !gstest::ReadPng(png.string(), w, h, px))
    return false;
  for (uint32_t y = box.y0; y < box.y1 && y < h; ++y)
    for (uint32_t x = box.x0; x < box.x1 && x < w; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      fn(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
    }
  return true;
}

Colours CountColours(const fs::path& png, Box box = CENTRE)
{
  Colours c;
  ForEachPixel(png, box,
               [&](uint32_t r, uint32_t g, uint32_t b)
               {
                 c.orange += r > 200 && g > 80 && g < 180 && b < 60;
                 c.red += r > 200 && g < 60 && b < 60;
                 c.green += g > 200 && r < 60 && b < 60;
                 c.cyan += r < 60 && g > 200 && b > 200;
               });
  return c;
}

// Pixels of a box left black (nothing drawn over the cleared frame).
size_t BlackPixels(const fs::path& png, Box box)
{
  size_t n = 0;
  if (!ForEachPixel(png, box, [&](uint32_t r, uint32_t g, uint32_t b) { n += r + g + b < 24; }))
    return SIZE_MAX;
  return n;
}

// Pixels of a box in the sky's own colours (pale: blue over green over red, bright blue, red
// above 120, where the textured water's deep blue keeps red low) and pixels left near black:
// below the horizon the course's water and banks cover both.
struct Ground
{
  size_t sky = 0, dark = 0, total = 0;
};
Ground GroundPixels(const fs::path& png, Box box)
{
  Ground c;
  ForEachPixel(png, box,
               [&](uint32_t r, uint32_t g, uint32_t b)
               {
                 c.sky += b >= g && g >= r && b > 150 && r > 120;
                 c.dark += r + g + b < 60;
                 ++c.total;
               });
  return c;
}

fs::path Shot(const fs::path& dir, int field)
{
  char name[32];
  std::snprintf(name, sizeof name, "01-zelvo-%06d.png", field);
  return fs::exists(dir / name) ? dir / name : fs::path();
}

const fs::path GOLDEN = "tests/boat/game/golden";

// A box of a shot with only the HUD's text colours kept (the countdown's orange, the "GO!" red,
// the place's cyan), everything else black: what the HUD drew, whatever world lies behind it.
// Against GOLDEN/NAME.png: at most one pixel in 500 may differ by more than 16 in a channel.
void ExpectHudGolden(const fs::path& shot, Box box, const std::string& name)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(!shot.empty() && gstest::ReadPng(shot.string(), w, h, px)) << name << ": no shot";
  ASSERT_TRUE(box.x1 <= w && box.y1 <= h) << name;
  const uint32_t bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  std::vector<uint32_t> got(size_t{bw} * bh, 0xFF000000u);
  for (uint32_t y = 0; y < bh; ++y)
    for (uint32_t x = 0; x < bw; ++x)
    {
      const uint32_t p = px[size_t{box.y0 + y} * w + box.x0 + x];
      const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
      const bool orange = r > 200 && g > 80 && g < 180 && b < 60;
      const bool red = r > 200 && g < 60 && b < 60;
      const bool cyan = r < 60 && g > 200 && b > 200;
      if (orange || red || cyan)
        got[size_t{y} * bw + x] = p | 0xFF000000u;
    }
  const fs::path golden = GOLDEN / (name + ".png");
  // Through the display's filters: a channel may be a little off, and a few pixels more.
  EXPECT_EQ(
      gstest::MatchGoldenPng(golden.string(), bw, bh, got,
                             {.alpha = false, .tolerance = 16, .allowance = got.size() / 500}),
      "")
      << name;
}
} // namespace

TEST(ZelvoRace, AWholeRaceFromTheSeedToTheResults)
{
  std::string script = bootrun::Press(60, "START") + bootrun::Press(500, "RIGHT") +
                       bootrun::Press(510, "RIGHT") + bootrun::Press(850, "LEFT");
  for (int field : {200, 300, 600, 900, 1200, 1500})
    script += bootrun::Press(field, "CROSS");
  const fs::path shots = fs::path(PNG_DIR) / "race";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = script,
                    // The human, on the centred stick's part throttle, finishes near field
                    // 8,550 behind a computer boat; the high-score stage follows at once.
                    .frames = 9400,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: Switching to STATEMGR_GAMESEED mode!\n",
                                 "STATEMGR: race loading screen: track 4, boat 4, finish_easy\n",
                                 "STATEMGR: Switching to STATEMGR_RACE mode!\n",
                                 "STATEMGR: race over: place ",
                                 "STATEMGR: Switching to STATEMGR_HISCORE mode!\n",
                                 "console: frame limit of 9400 fields reached"});
  EXPECT_EQ(r.out.find("no track object"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has no physics"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  // The high-score stage's floating scene loads whole (no text-screen fallback).
  EXPECT_EQ(r.out.find("doesn't exist in R2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("The 3d Floating Font could not be loaded!"), std::string::npos) << r.out;

  // The race's text in order: the countdown a second (30 frames) apart, each of the course's
  // five checkpoints extending the time with the split beside it, then the finish summary, not
  // "WINNER!": race control paces the computer boats on the human's own projected time, and a
  // part-throttle run is slower than the track's fast schedule, so some of them finish ahead.
  const auto shown = hudlog::TimingMessages(r.out);
  std::vector<std::string> names;
  for (const auto& m : shown)
    names.push_back(m.first);
  std::vector<std::string> expected = {"3", "2", "1", "GO!"};
  for (int checkpoint = 0; checkpoint < 5; ++checkpoint)
    expected.insert(expected.end(), {"TIME EXTENDED!", "checkpoint split"});
  expected.push_back("finish summary");
  ASSERT_EQ(names, expected) << r.out;
  const size_t place = r.out.find("STATEMGR: race over: place ");
  ASSERT_NE(place, std::string::npos) << r.out;
  EXPECT_GT(std::atoi(r.out.c_str() + place + 27), 1) << r.out.substr(place, 60);
  // Shadows go only under boats the view draws, which always holds the player's own: at least
  // one shadow for each view drawn.
  const size_t late = r.out.find("late draws "), cast = r.out.find("; shadows ");
  ASSERT_TRUE(late != std::string::npos && cast != std::string::npos) << r.out;
  const unsigned long views = std::strtoul(r.out.c_str() + late + 11, nullptr, 10);
  EXPECT_GT(views, 600u);
  EXPECT_GE(std::strtoul(r.out.c_str() + cast + 10, nullptr, 10), views);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_NEAR(shown[i].second - shown[i - 1].second, 30, 1) << shown[i].first;
  for (size_t i = 5; i < shown.size(); ++i)
    EXPECT_GE(shown[i].second, shown[i - 1].second) << shown[i].first;

  // The same through the frames on screen (one picture every 10 fields, two fields a frame):
  // "3" in orange, then "2" and "1" a second apart, each fading before the next comes on (a new
  // digit is a jump of the orange count), then "GO!" in red. Where the pictures fall within a
  // digit's second depends on the field the race's load ended at.
  // The countdown lies in the race's first seconds, well inside the first 3,000 fields.
  std::vector<std::pair<int, Colours>> seen;
  for (int field = 1; field < 3000; field += 10)
    seen.emplace_back(field, CountColours(Shot(shots, field)));
  size_t at = 0;
  while (at < seen.size() && seen[at].second.orange <= 800)
    ++at;
  ASSERT_LT(at, seen.size()) << "no countdown on screen";
  std::vector<int> onsets = {seen[at].first};
  size_t first = seen[at].second.orange;
  int go = -1;
  for (++at; at < seen.size() && go < 0; ++at)
  {
    const Colours& c = seen[at].second;
    if (c.red > 2000)
    {
      EXPECT_EQ(CountColours(Shot(shots, seen[at].first), DIGITS).orange, 0u) << seen[at].first;
      go = seen[at].first;
    }
    else if (c.orange > seen[at - 1].second.orange + 300)
    {
      // The digit before had faded: fewer than 60% of its first picture's pixels were left.
      EXPECT_LT(10 * seen[at - 1].second.orange, 6 * first) << seen[at].first;
      onsets.push_back(seen[at].first);
      first = c.orange;
    }
  }
  ASSERT_EQ(onsets.size(), 3u) << "3, 2, 1";
  ASSERT_GT(go, 0) << "no GO! on screen";
  onsets.push_back(go);
  for (size_t i = 1; i < onsets.size(); ++i)
  {
    EXPECT_GE(onsets[i] - onsets[i - 1], 50) << i;
    EXPECT_LE(onsets[i] - onsets[i - 1], 70) << i;
  }
  EXPECT_GT(CountColours(Shot(shots, onsets[1])).orange, 800u) << "2";
  EXPECT_GT(CountColours(Shot(shots, onsets[2])).orange, 600u) << "1";
  // Each digit as it first shows, and "GO!".
  const char* const digits[] = {"race_countdown_3", "race_countdown_2", "race_countdown_1",
                                "race_countdown_go"};
  for (size_t i = 0; i < 4; ++i)
    ExpectHudGolden(Shot(shots, onsets[i]), CENTRE, digits[i]);
  // The race's view from "GO!" on: track 4's sky (its upper row its lower row's textures
  // mirrored) reaches the top of the screen, so no band of it is left black above the horizon.
  // Below the horizon the world: track 4's textured water and its banks, not the sky's panorama
  // showing through (over half the band when the water is not drawn) nor black. The spray the
  // boats throw up in front of the chase camera can veil the water in a shot as palely as the
  // sky, so two shots in three must show it clear.
  int clear = 0, sampled = 0;
  for (int field = go; field < go + 2400; field += 200)
  {
    const fs::path shot = bootrun::ShotBetween(shots, "zelvo", field, field + 9);
    EXPECT_LT(BlackPixels(shot, {0, 0, 640, 200}), 640u * 200 / 50) << shot;
    const Ground ground = GroundPixels(shot, {0, 260, 640, 440});
    ASSERT_GT(ground.total, 0u) << shot;
    clear += 4 * ground.sky < ground.total;
    ++sampled;
    EXPECT_LT(4 * ground.dark, ground.total) << shot;
  }
  EXPECT_GE(3 * clear, 2 * sampled) << clear << " of " << sampled << " shots show the water";
  // The first checkpoint's notice, in green and blinking (two frames on, two off), where its
  // frame puts it after "GO!", and not before.
  const int extended = go + 2 * (shown[4].second - shown[3].second);
  size_t before = 0, after = 0;
  for (int field = extended - 100; field < extended - 10; field += 10)
    before = std::max(before,
                      CountColours(bootrun::ShotBetween(shots, "zelvo", field, field + 9)).green);
  for (int field = extended - 10; field < extended + 30; field += 10)
    after =
        std::max(after, CountColours(bootrun::ShotBetween(shots, "zelvo", field, field + 9)).green);
  EXPECT_EQ(before, 0u) << extended;
  EXPECT_GT(after, 1500u) << extended;
}

TEST(ZelvoRace, TheScriptPicksTheTrackAndTheBoatAndTheTimeRunsOut)
{
  // On the track screen RIGHT six times (no group flags: the highlight stops at track 4) and
  // LEFT twice back to track 10 (a loop), on the boat screen RIGHT once (boat 8 -> 3); the human
  // holds L1 (no throttle in the race's first pad configuration: the boat coasts out of the
  // start zone and then only reverses), so the time runs out: race over without a finish, and
  // the stream of the way back to attract mode.
  std::string script =
      bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") + bootrun::Press(300, "CROSS");
  for (int i = 0; i < 6; ++i)
    script += bootrun::Press(480 + 10 * i, "RIGHT");
  script += bootrun::Press(540, "LEFT") + bootrun::Press(550, "LEFT");
  script += bootrun::Press(600, "CROSS") + bootrun::Press(850, "RIGHT") +
            bootrun::Press(900, "CROSS") + "1100 0 press L1\n" + bootrun::Press(1200, "CROSS") +
            bootrun::Press(1500, "CROSS");
  const bootrun::Result r = bootrun::Run(
      {.disc = "zelvo_game",
       .script = script,
       // The time runs out near field 4,800; the stream of the way back follows at once.
       .frames = 5800,
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: Switching to STATEMGR_GAMESEED mode!\n",
                          "STATEMGR: race loading screen: track 10, boat 3, ",
                          "STATEMGR: Switching to STATEMGR_RACE mode!\n",
                          "STATEMGR: race over: place 16, finish 0.00, best ", "end_race2.lin"});
  EXPECT_EQ(r.out.find("STATEMGR_HISCORE"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no track object"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("THE LOOPED FINISHLINE"), std::string::npos) << r.out;
  // The countdown, then the race ends on "TIME EXPIRED!" with no finish summary (a booster the
  // coasting boat takes aside).
  const auto shown = hudlog::TimingMessages(r.out);
  ASSERT_GE(shown.size(), 5u) << r.out;
  const char* countdown[] = {"3", "2", "1", "GO!"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(shown[i].first, countdown[i]);
  EXPECT_EQ(shown.back().first, "TIME EXPIRED!");
  for (const auto& m : shown)
    EXPECT_TRUE(m.first != "finish summary" && m.first != "WINNER!") << m.first;
}

TEST(ZelvoRace, TwoPlayersOnOneMachineRaceOnASplitScreen)
{
  // Pad 1 plugged in enables the main menu's two-player entry (RIGHT from one player); both
  // players keep the highlighted boat (track 10, boat 8), player 2 confirming on pad 1. The run
  // stops once the countdown has said "GO!".
  std::string script = "10 1 plug\n" + bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                       bootrun::Press(280, "RIGHT") + bootrun::Press(300, "CROSS") +
                       bootrun::Press(600, "CROSS") + bootrun::Press(900, "CROSS");
  for (int field : {1000, 1100})
    script += std::to_string(field) + " 1 press CROSS\n" + std::to_string(field + 4) +
              " 1 release CROSS\n";
  const fs::path shots = fs::path(PNG_DIR) / "race_two";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = script,
                    .frames = 1600,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"STATEMGR: race loading screen: track 10, boat 8, ",
                                 "STATEMGR: Switching to STATEMGR_RACE mode!\n", "HUD: 3 at frame ",
                                 "HUD: GO! at frame "});
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;

  // Each half (rows 0-223 and 224-447) shows its player's view with a HUD of its own: the
  // countdown in its centre band, the place of two ("1 OF 2") at its right.
  const Box top{200, 90, 440, 200}, bottom{200, 314, 440, 424};
  const Box topPlace{480, 160, 630, 215}, bottomPlace{480, 384, 630, 439};
  int three = -1;
  for (int field = 1; field < 1600 && three < 0; field += 10)
    if (CountColours(Shot(shots, field), top).orange > 600)
      three = field;
  ASSERT_GT(three, 0) << "no countdown on screen";
  const fs::path split = Shot(shots, three + 10);
  // Both halves' countdown and places, as the split screen shows them.
  ExpectHudGolden(split, {0, 0, 640, 448}, "race_split_countdown");
  EXPECT_GT(CountColours(split, top).orange, 600u);
  EXPECT_GT(CountColours(split, bottom).orange, 600u);
  EXPECT_GT(CountColours(split, topPlace).cyan, 150u);
  EXPECT_GT(CountColours(split, bottomPlace).cyan, 150u);
  // Nothing of the countdown between the halves' bands.
  EXPECT_EQ(CountColours(split, {200, 200, 440, 314}).orange, 0u);
  // "GO!" comes some 182 fields after the "3": the first shot showing it in the top half
  // (the shots are 10 fields apart, so where it falls among them moves with the start-up).
  fs::path go;
  for (int field = three + 170; field <= three + 260 && go.empty(); field += 10)
    if (CountColours(Shot(shots, field), top).red > 2000)
      go = Shot(shots, field);
  ASSERT_FALSE(go.empty()) << "no GO! in the top half";
  EXPECT_GT(CountColours(go, bottom).red, 2000u);
}
