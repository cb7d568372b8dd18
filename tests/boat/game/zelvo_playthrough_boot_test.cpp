// zelvo_playthrough_boot_test.cpp -- the demo disc played through by one input script, headless
// on the virtual clock, as a player would from the launcher's menu: the boat racer's entry, the
// title prompt, attract mode's title still and its first demo race, a start from the demo into
// the main menu, one player, track 4 and boat 4, a race against fifteen computer boats to the
// finish, initials "ABC", the high-score table, back to attract mode, the pause overlay's
// EXIT GAME with autosave and the launcher's menu; then the entry again (the launcher now hands
// over the save with "-vrv"), where the menu's high scores show the new entry, and out again.
// The race's loading phases replay from the disc's recorded streams. PNG frames and a WAV of the
// whole session stay in the build tree (PNG_DIR/playthrough/, PNG_DIR/playthrough.wav).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;
using bootrun::Press;

// Pixels of the rectangle [x0, x1) x [y0, y1) brighter than a dark grey.
size_t CountLit(const fs::path& png, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (png.empty() || !gstest::ReadPng(png.string(), w, h, px))
    return 0;
  size_t n = 0;
  for (uint32_t y = y0; y < y1 && y < h; ++y)
    for (uint32_t x = x0; x < x1 && x < w; ++x)
    {
      const uint32_t p = px[size_t{y} * w + x];
      n += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) > 240;
    }
  return n;
}

std::vector<uint8_t> ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The amplitude of one tone (Goertzel) in the left channel of a 48 kHz stereo 16-bit WAV over
// [from, from + seconds).
double ToneAmplitude(const std::string& wav, double from, double seconds, double hz)
{
  const size_t data = wav.find("data");
  if (data == std::string::npos)
    return 0;
  const size_t first = static_cast<size_t>(from * 48000), n = static_cast<size_t>(seconds * 48000);
  const double c = 2 * std::cos(2 * M_PI * hz / 48000);
  double s1 = 0, s2 = 0;
  for (size_t i = first; i < first + n; ++i)
  {
    const size_t at = data + 8 + 4 * i;
    if (at + 2 > wav.size())
      return 0;
    const auto v = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                        (static_cast<uint8_t>(wav[at + 1]) << 8));
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(n);
}

// "zelvo.sav": the hand-off block from its size word (8 bytes), then the save image, whose
// settings record holds the high-score tables from byte 16: 13 tracks of 10 entries
// {u8 boat, three initials, f32 time}.
struct Entry
{
  int boat = -1;
  std::string initials;
  float time = 0;
};
Entry SavedEntry(const std::vector<uint8_t>& save, int track, int row)
{
  Entry e;
  const size_t at = 8 + 16 + (10 * size_t(track) + size_t(row)) * 8;
  if (save.size() < at + 8)
    return e;
  e.boat = save[at];
  e.initials.assign(reinterpret_cast<const char*>(&save[at + 1]), 3);
  std::memcpy(&e.time, &save[at + 4], 4);
  return e;
}

// The boat racer's part of each launch, in its own fields: START at the title prompt, CROSS in
// attract mode for the main menu, then `then`; at the end back to attract mode (TRIANGLE from
// the main menu), START for the pause overlay, EXIT GAME (three down), YES (up).
std::string Leave(int from)
{
  return Press(from, "START") + Press(from + 30, "DOWN") + Press(from + 50, "DOWN") +
         Press(from + 70, "DOWN") + Press(from + 90, "CROSS") + Press(from + 110, "UP") +
         Press(from + 130, "CROSS");
}

TEST(ZelvoPlaythrough, FromTheLaunchersMenuThroughARaceToTheNewHighScoreAfterARestart)
{
  const fs::path shots = fs::path(PNG_DIR) / "playthrough";
  const fs::path cards = fs::path(PNG_DIR) / "playthrough_cards";
  const fs::path wavPath = fs::path(PNG_DIR) / "playthrough.wav";
  for (const fs::path& p : {shots, cards})
  {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  // The first launch: START at the title prompt; attract mode shows its title still for 1800
  // ticks, then loads and runs its first demo race (stage 5), in which CROSS starts a game. One
  // player (the main menu's default), track 4 (RIGHT twice), boat 4 (LEFT once); the human runs
  // at the centred stick's part throttle and finishes behind a computer boat, in a time that
  // makes the track's table;
  // initials A, B, C (the cursor starts on J: nine to the left is A) and the end, where three
  // letters leave the cursor; CROSS leaves the table for the track screen, TRIANGLE twice goes
  // back to attract mode.
  constexpr int kStart = 2300;        // the start from the demo race
  constexpr int kMenu = kStart - 200; // the presses after it, on the old (attract-less) times
  std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(kStart, "CROSS") + Press(kMenu + 300, "CROSS") +
            Press(kMenu + 500, "RIGHT") + Press(kMenu + 510, "RIGHT") +
            Press(kMenu + 600, "CROSS") + Press(kMenu + 850, "LEFT") + Press(kMenu + 900, "CROSS");
  const int initials = kMenu + 9060;
  for (int i = 0; i < 9; ++i)
    script += Press(initials + 10 * i, "LEFT");
  script += Press(initials + 100, "CROSS") + Press(initials + 120, "RIGHT") +
            Press(initials + 140, "CROSS") + Press(initials + 160, "RIGHT") +
            Press(initials + 180, "CROSS") + Press(initials + 200, "CROSS");
  const int table = initials + 200;
  script += Press(table + 300, "CROSS") + Press(table + 600, "TRIANGLE") +
            Press(table + 800, "TRIANGLE") + Leave(table + 1000);
  // The second launch: the main menu's high scores (LEFT from one player), RIGHT four times from
  // track 0 to track 4's table, whose camera shows the lower half, then the upper half with the
  // new entry; TRIANGLE back to the main menu and again to attract mode.
  script += "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n";
  script += Press(60, "START") + Press(200, "CROSS") + Press(260, "LEFT") + Press(280, "CROSS");
  for (int i = 0; i < 4; ++i)
    script += Press(500 + 20 * i, "RIGHT");
  script += Press(1100, "TRIANGLE") + Press(1200, "TRIANGLE") + Leave(1300) + "[hub]\n";
  constexpr int kFields = 16760;

  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = script,
                    .frames = kFields,
                    .env = "CONSOLE_SCREENSHOT_EVERY=50 CONSOLE_SCREENSHOTS=" + shots.string() +
                           " CONSOLE_MEMCARD_DIR=" + cards.string(),
                    .wav = wavPath.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out,
      {"hub: menu ready", "launch: cdrom0:\\ZELVO.ELF\n", "Gameloop started.\n",
       "ATTRACT: stage 0 for 1800 ticks at field ", "**QT**:bdatavalid:0\n",
       "ATTRACT: stage 5 for 3150 ticks at field ",
       "STATEMGR: Switching to STATEMGR_GAMESEED mode!\n",
       "STATEMGR: race loading screen: track 4, boat 4, ",
       "STATEMGR: Switching to STATEMGR_RACE mode!\n", "HUD: GO! at frame ",
       "HUD: finish summary at frame ",
       // One human and fifteen computer boats.
       "STATEMGR: race over: place ", ", finish ",
       "STATEMGR: Switching to STATEMGR_HISCORE mode!\n", "launch: cdrom0:\\HUB.ELF",
       "hub: menu ready",
       // The second launch takes the card's save through the launcher.
       "launch: cdrom0:\\ZELVO.ELF\n", "Loaded the Savedata from MC\n", "**QT**:bdatavalid:1\n",
       "STATEMGR: Switching to STATEMGR_HISCORE mode!\n", "launch: cdrom0:\\HUB.ELF",
       "hub: menu ready", "frame limit of " + std::to_string(kFields) + " fields reached"});
  // Every phase of this play-through was recorded at build time and replays read for read.
  for (const char* lin :
       {"booting.lin", "pausmen.lin", "begin_trackdemo_5.lin", "menu_tracks.lin", "menu_boats.lin",
        "track_04.lin", "boat_04.lin", "track_04_post.lin", "end_race.lin", "end_race_hiscore.lin",
        "menu_hiscore.lin", "wkj_opti.lin"})
    EXPECT_EQ(r.out.find(std::string("failed to open lin: ") + lin), std::string::npos) << lin;
  EXPECT_EQ(r.out.find("ran short"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("hand-off block damaged"), std::string::npos) << r.out;
  // Track 4 carries no trigger volume: its race reports no sensor entry.
  const size_t world = r.out.find("RACE: world track 4: ");
  ASSERT_NE(world, std::string::npos) << r.out;
  const size_t entries = r.out.find("sensor entries ", world);
  ASSERT_NE(entries, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(entries, 17), "sensor entries 0;") << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;

  // The card: the race's time in track 4's table, in the upper half (the default table runs
  // from a good run to the whole time allowance), with the initials and the boat, kept through
  // the second launch (whose exit stored the tables it had loaded again).
  const std::vector<uint8_t> save = ReadAll(cards / "slot1" / "BASLUS-37580" / "zelvo.sav");
  ASSERT_EQ(save.size(), 4864u);
  int row = 0;
  while (row < 10 && SavedEntry(save, 4, row).initials != "ABC")
    ++row;
  ASSERT_LT(row, 5) << "the new entry is not in the upper half of track 4's table";
  const Entry entry = SavedEntry(save, 4, row);
  EXPECT_EQ(entry.boat, 4);
  const size_t finish = r.out.find(", finish ", r.out.find("race over: place "));
  ASSERT_NE(finish, std::string::npos);
  EXPECT_NEAR(entry.time, std::stof(r.out.substr(finish + 9)), 0.01);

  // Frames: the launcher, the race, the table after it, the launcher again, the second launch's
  // table of track 4 from the menu, the launcher at the end.
  for (const char* first : {"01-hub-000001.png", "02-zelvo-000001.png", "03-hub-000001.png",
                            "04-zelvo-000001.png", "05-hub-000001.png"})
    EXPECT_TRUE(fs::exists(shots / first)) << first;
  // Attract mode before the start: the title still whole (its lettering lit, not the debug
  // screen), then the demo race's world from its script's camera.
  EXPECT_EQ(r.out.find("Static screen here."), std::string::npos);
  EXPECT_GT(CountLit(bootrun::ShotBetween(shots, "02-zelvo", 950, 1050), 64, 24, 576, 424), 25000u);
  const std::string demoMark = "ATTRACT: stage 5 for 3150 ticks at field ";
  const size_t demoAt = r.out.find(demoMark);
  ASSERT_NE(demoAt, std::string::npos);
  const int demo = std::stoi(r.out.substr(demoAt + demoMark.size()));
  ASSERT_LT(demo + 300, kStart) << "the demo race runs a while before the start";
  EXPECT_GT(CountLit(bootrun::ShotBetween(shots, "02-zelvo", demo + 300, kStart), 0, 0, 640, 448),
            100000u);
  // The first initials slot (x 175-235, y 262-328): empty before A is entered, its letter after.
  EXPECT_LT(CountLit(bootrun::ShotBetween(shots, "02-zelvo", initials + 40, initials + 100), 175,
                     262, 235, 328),
            20u);
  EXPECT_GT(CountLit(bootrun::ShotBetween(shots, "02-zelvo", initials + 110, initials + 160), 175,
                     262, 235, 328),
            150u);
  // The table's rows (x 15-600, y 58-245) after the race; after the restart its lower half, then
  // its upper half with the new entry.
  EXPECT_GT(
      CountLit(bootrun::ShotBetween(shots, "02-zelvo", table + 250, table + 300), 15, 58, 600, 245),
      3000u);
  EXPECT_GT(CountLit(bootrun::ShotBetween(shots, "04-zelvo", 620, 690), 15, 58, 600, 245), 3000u);
  EXPECT_GT(CountLit(bootrun::ShotBetween(shots, "04-zelvo", 1050, 1100), 15, 58, 600, 245), 3000u);

  // The race's sound: the announcer's countdown (game ids 61, 60, 59, 62 in track 4's bank 4)
  // a second apart, then its first zone's music track at full level until the next zone's.
  std::ifstream wavIn(wavPath, std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(wavIn)), {});
  const double played = 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  constexpr double FIELD = 1 / 60.0;
  std::vector<double> heardAt;
  // From the start in the demo race on (the launcher's fields before it only move it later).
  double from = kStart * FIELD;
  const double until = from + 60;
  for (int id : {61, 60, 59, 62})
  {
    const double hz = zelvosound::ToneHz(4, 1 + id % 64) * played;
    double at = 0;
    for (double t = from; t < until && at == 0; t += FIELD)
      if (ToneAmplitude(wav, t, 5 * FIELD, hz) > 5000)
        at = t;
    ASSERT_NE(at, 0.0) << "countdown line " << id << " not heard";
    heardAt.push_back(at);
    from = at + 0.5;
  }
  for (size_t k = 1; k < heardAt.size(); ++k)
    EXPECT_NEAR(heardAt[k] - heardAt[k - 1], 1.0, 4 * FIELD) << k;
  // Track 4's zone list starts with music track 270; the boat's run crossing the first music
  // line moves it on to 271. Where the run brings the boat there depends on the race, so the
  // switch is found in the sound, not at a fixed time after "GO!". (Windows of half a second:
  // the two tracks' tones lie only 7 Hz apart.)
  const double first = zelvosound::MusicHz(270), second = zelvosound::MusicHz(271);
  auto level = [&](double t, double hz) { return ToneAmplitude(wav, t, 0.5, hz); };
  const double go = heardAt.back();
  double moved = 0;
  for (double t = go + 0.5; t < go + 60 && moved == 0; t += 5 * FIELD)
    if (level(t, second) > 0.75 * zelvosound::kMusicAmplitude)
      moved = t;
  ASSERT_GT(moved, go + 1.5) << "the race's first zone music did not play, or never moved on";
  for (double t = go + 0.5; t + 0.6 < moved; t += 0.5)
  {
    EXPECT_GT(level(t, first), 0.6 * zelvosound::kMusicAmplitude) << t - go << " s after GO!";
    EXPECT_LT(level(t, first * 0.85), 1000.0) << t - go << " s after GO!";
  }
  EXPECT_GT(level(moved + 1, second), 0.6 * zelvosound::kMusicAmplitude);
  EXPECT_LT(level(moved + 1, first), 2500.0) << "the next zone's music replaces the first's";
}
} // namespace
