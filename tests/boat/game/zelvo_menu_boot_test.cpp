// zelvo_menu_boot_test.cpp -- the boat racer's main menu and volume screen booted from its disc,
// headless on the virtual clock, by input script: the main menu with one pad (the two-player
// icon greyed), options into the volume screen, the music slider moved and the back button,
// and the volume screen entered again with the music volume as it was before, heard in a WAV as
// the test stream's level, its stop on back and its level again; the effects slider's level and
// the level put back by the back button; from the demo disc's launcher, the chosen track's and
// boat's names called in their own voices. The frames go to PNG_DIR (in the build tree) for a
// person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boat/wav_tones.h"
#include "tests/support/boot_run.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;

struct Picture
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t R(uint32_t x, uint32_t y) const { return px[size_t{y} * w + x] & 0xFF; }
  uint32_t G(uint32_t x, uint32_t y) const { return (px[size_t{y} * w + x] >> 8) & 0xFF; }
  uint32_t B(uint32_t x, uint32_t y) const { return (px[size_t{y} * w + x] >> 16) & 0xFF; }
};

Picture Read(const fs::path& png)
{
  Picture p;
  EXPECT_TRUE(gstest::ReadPng(png.string(), p.w, p.h, p.px)) << png;
  return p;
}

// Near-white pixels of [x0, x1) x [y0, y1): the icons' rings and labels.
size_t White(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
  size_t n = 0;
  for (uint32_t y = y0; y < y1 && y < p.h; ++y)
    for (uint32_t x = x0; x < x1 && x < p.w; ++x)
      n += p.R(x, y) > 200 && p.G(x, y) > 200 && p.B(x, y) > 200;
  return n;
}

// The mean column of the gold slider knob in the rows [y0, y1), -1 when none is drawn.
int KnobX(const Picture& p, uint32_t y0, uint32_t y1)
{
  long sum = 0, n = 0;
  for (uint32_t y = y0; y < y1 && y < p.h; ++y)
    for (uint32_t x = 0; x < p.w; ++x)
      if (p.R(x, y) > 200 && p.G(x, y) > 140 && p.G(x, y) < 220 && p.B(x, y) < 110)
      {
        sum += x;
        ++n;
      }
  return n ? static_cast<int>(sum / n) : -1;
}

constexpr size_t FIELD = 800; // WAV frames a field (48,000 Hz, 60 fields a second)

// The loudest sample of the WAV's left channel in fields [from, to) (the headless back end's
// 44-byte header).
int Peak(const fs::path& wav, size_t from, size_t to)
{
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  int peak = 0;
  for (size_t i = from * FIELD; i < to * FIELD && 44 + 4 * i + 2 <= bytes.size(); ++i)
  {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 4 * i, 2);
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  return peak;
}

bootrun::Result Boot(const std::string& script, int frames, const fs::path& shots)
{
  fs::remove_all(shots);
  fs::create_directories(shots);
  return bootrun::Run({.disc = "zelvo_game",
                       .script = script,
                       .frames = frames,
                       .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + shots.string(),
                       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
}
} // namespace

TEST(ZelvoMenu, MainMenuGreysTheTwoPlayerIconWithOnePad)
{
  const fs::path shots = fs::path(PNG_DIR) / "menu_main";
  const bootrun::Result r =
      Boot(bootrun::Press(60, "START") + bootrun::Press(200, "CROSS"), 300, shots);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("failed to open lin: wkj_opti.lin"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("doesn't exist in R2"), std::string::npos) << r.out;
  const fs::path shot = bootrun::ShotBetween(shots, "zelvo", 260, 300);
  ASSERT_FALSE(shot.empty());
  const Picture p = Read(shot);
  // The high scores at (-191, -14) from the centre, enabled and not highlighted; two players at
  // (110, 112), disabled: y up, 640 x 448. The white of an icon is its ring and its label.
  const size_t scores = White(p, 30, 195, 130, 285);
  const size_t two = White(p, 405, 55, 505, 145);
  EXPECT_GT(scores, 300u) << shot;
  EXPECT_LT(two, 20u) << shot;
}

TEST(ZelvoMenu, BackOnTheVolumeScreenPutsTheMusicVolumeBack)
{
  // Main menu; RIGHT twice to the options (over the greyed item); the volume screen; LEFT five
  // times on the music slider; back (TRIANGLE); the options again.
  std::string script = bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                       bootrun::Press(260, "RIGHT") + bootrun::Press(270, "RIGHT") +
                       bootrun::Press(300, "CROSS");
  for (int i = 0; i < 5; ++i)
    script += bootrun::Press(470 + 10 * i, "LEFT");
  script += bootrun::Press(560, "TRIANGLE") + bootrun::Press(640, "RIGHT") +
            bootrun::Press(650, "RIGHT") + bootrun::Press(680, "CROSS");
  const fs::path shots = fs::path(PNG_DIR) / "menu_volume";
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-volume-" + std::to_string(getpid()) + ".wav");
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = script,
                    .frames = 880,
                    .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  // Both screens replay their recorded streams read for read (the main menu twice).
  for (const char* lin : {"wkj_opti.lin", "wkj_vol.lin"})
    EXPECT_EQ(r.out.find(std::string("failed to open lin: ") + lin), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ran short"), std::string::npos) << r.out;
  // Heard: the music test stream at full music volume, then at 1 + 254 x 0.9 = 229 of 255 after
  // the five steps, nothing once back has stopped it (after the back sound), and full again.
  // The stream's level is its bass note's (its drums and harmonics come and go with the beat).
  const std::vector<int16_t> left = wavtones::LeftChannel(wav);
  const double bass = zelvosound::MusicHz(350) * (3763 / 4096.0 * 48000.0 / zelvosound::kMusicRate);
  const double full = wavtones::ToneAmplitude(left, 445, 468, bass);
  const double lowered = wavtones::ToneAmplitude(left, 530, 555, bass);
  const int silent = Peak(wav, 600, 640);
  const double reentered = wavtones::ToneAmplitude(left, 845, 878, bass);
  fs::remove(wav);
  ASSERT_GT(full, 1000) << "the test stream plays";
  EXPECT_NEAR(lowered / full, 229.0 / 255.0, 0.03);
  EXPECT_EQ(silent, 0) << "back stops the test stream";
  EXPECT_NEAR(reentered / full, 1.0, 0.03);
  const fs::path entered = bootrun::ShotBetween(shots, "zelvo", 440, 465);
  const fs::path moved = bootrun::ShotBetween(shots, "zelvo", 525, 555);
  const fs::path again = bootrun::ShotBetween(shots, "zelvo", 840, 880);
  ASSERT_FALSE(entered.empty() || moved.empty() || again.empty());
  // The music slider's row: y 25 up from the centre (224).
  const int atEntry = KnobX(Read(entered), 190, 210);
  const int afterMove = KnobX(Read(moved), 190, 210);
  const int afterBack = KnobX(Read(again), 190, 210);
  ASSERT_GT(atEntry, 0) << entered;
  EXPECT_LT(afterMove, atEntry - 15) << moved; // five steps of 0.02 x 195 pixels
  EXPECT_NEAR(afterBack, atEntry, 1) << again;
}

TEST(ZelvoMenu, TheEffectsSliderSetsTheLevelAndBackPutsItBack)
{
  // The volume screen with its music test stream; DOWN to the effects (the stream stopped, the
  // move sound at effects 255); LEFT 25 times (the
  // move sound of each step at the lowered level, half way down at the end); back (TRIANGLE);
  // on the main menu RIGHT, its move sound at the level of the screen's entry again.
  std::string script = bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                       bootrun::Press(260, "RIGHT") + bootrun::Press(270, "RIGHT") +
                       bootrun::Press(300, "CROSS") + bootrun::Press(480, "DOWN");
  for (int i = 0; i < 25; ++i)
    script += bootrun::Press(520 + 10 * i, "LEFT");
  script += bootrun::Press(800, "TRIANGLE") + bootrun::Press(880, "RIGHT");
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-menu-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r = bootrun::Run({.disc = "zelvo_game",
                                          .script = script,
                                          .frames = 920,
                                          .wav = wav.string(),
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  const int stream = Peak(wav, 440, 478);
  const int stopped = Peak(wav, 500, 518);
  // The move sound's level: its chime's pitch, steady under the partials of its strike.
  const std::vector<int16_t> left = wavtones::LeftChannel(wav);
  const double move =
      zelvosound::ToneHz(40, 1 + 359 % 64) * 1881 / 4096.0 * 48000.0 / zelvosound::kToneRate;
  auto level = [&](size_t from, size_t to)
  {
    double most = 0;
    for (size_t f = from; f + 4 <= to; ++f)
      most = std::max(most, wavtones::ToneAmplitude(left, f, f + 4, move));
    return most;
  };
  const double atEntry = level(482, 498);
  const double lowered = level(771, 778); // the last step's sound alone
  const double back = level(882, 897);
  fs::remove(wav);
  EXPECT_GT(stream, 2 * atEntry) << "the music test stream plays on the music item";
  EXPECT_EQ(stopped, 0) << "and stops on the effects item";
  ASSERT_GT(atEntry, 1000) << "the move sound is heard";
  // Effects 1 + 254 x 0.5 = 128: a voice at (128 - 1) / 255 against (255 - 1) / 255.
  EXPECT_NEAR(lowered / atEntry, 127.0 / 254.0, 0.1);
  EXPECT_NEAR(back / atEntry, 1.0, 0.1);
}

TEST(ZelvoMenu, TheChosenTrackAndBoatAreCalledByName)
{
  // From the demo disc's launcher: START, one player, then the screens' defaults: track 10 and
  // boat 8 confirmed, each name called a moment after its confirm sound, in its own voice (the
  // name's formant: id 490 for the loop, 387 for the boat) from the front end's bank.
  const std::string script = "[hub]\n" + bootrun::Press(30, "CROSS", 6) + "[zelvo]\n" +
                             bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                             bootrun::Press(300, "CROSS") + bootrun::Press(600, "CROSS") +
                             bootrun::Press(900, "CROSS");
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-names-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r = bootrun::Run({.disc = "demo",
                                          .script = script,
                                          // up to the race's loading screen
                                          .frames = 1000,
                                          .wav = wav.string(),
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"launch: cdrom0:\\ZELVO.ELF\n", "Gameloop started.\n"});
  const std::vector<int16_t> left = wavtones::LeftChannel(wav);
  fs::remove(wav);
  auto formant = [](uint32_t id)
  {
    return zelvosound::ToneHz(40, zelvosound::NameSound(id)) * 1881 / 4096.0 * 48000.0 /
           zelvosound::kToneRate;
  };
  const double track = formant(490), boat = formant(387);
  // The field whose four-field window holds the most of a tone, and that level.
  auto loudest = [&](double hz, size_t from, size_t to)
  {
    std::pair<size_t, double> best{0, 0};
    for (size_t f = from; f + 4 <= to; ++f)
      if (const double l = wavtones::ToneAmplitude(left, f, f + 4, hz); l > best.second)
        best = {f, l};
    return best;
  };
  const size_t fields = left.size() / wavtones::FIELD;
  const auto [trackAt, trackLevel] = loudest(track, 0, fields);
  const auto [boatAt, boatLevel] = loudest(boat, 0, fields);
  // Each name once, the track's first; at each the other name's formant is not heard. (The
  // formant's harmonic of a name at volume 185 reaches some 300; the screens' other sounds
  // stay under 40 at either formant.)
  ASSERT_GT(trackLevel, 150) << "the track's name is not heard";
  ASSERT_GT(boatLevel, 150) << "the boat's name is not heard";
  EXPECT_LT(trackAt + 200, boatAt) << "the boat is confirmed 300 fields after the track";
  EXPECT_LT(wavtones::ToneAmplitude(left, trackAt, trackAt + 4, boat), trackLevel / 4);
  EXPECT_LT(wavtones::ToneAmplitude(left, boatAt, boatAt + 4, track), boatLevel / 4);
  EXPECT_LT(loudest(track, boatAt - 100, fields).second, trackLevel / 4)
      << "the track's name called again on the boat screen";
}

TEST(ZelvoMenu, TheSelectScreensShowTheChoicesAndEachBoatsOwnModel)
{
  // One player, the track screen with track 10 highlighted, track 10 accepted, then the boat
  // screen: the highlighted boat 8 turning in the preview, then RIGHT to the next boat, then
  // LEFT twice to boat 4, whose name is the longest and starts furthest left: it must sit
  // inside the frame. Each screen is held against its golden whole (the preview's turntable
  // runs on the virtual clock), and the first two previews must differ: every boat has a
  // model of its own.
  const fs::path shots = fs::path(PNG_DIR) / "menu_boats";
  const bootrun::Result r = Boot(bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") +
                                     bootrun::Press(300, "CROSS") + bootrun::Press(600, "CROSS") +
                                     bootrun::Press(900, "RIGHT") + bootrun::Press(1070, "LEFT") +
                                     bootrun::Press(1110, "LEFT"),
                                 1260, shots);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("doesn't exist in R2"), std::string::npos) << r.out;
  const fs::path tracks = bootrun::ShotBetween(shots, "zelvo", 560, 580);
  const fs::path first = bootrun::ShotBetween(shots, "zelvo", 880, 900);
  const fs::path second = bootrun::ShotBetween(shots, "zelvo", 1040, 1060);
  const fs::path longest = bootrun::ShotBetween(shots, "zelvo", 1240, 1260);
  ASSERT_FALSE(tracks.empty() || first.empty() || second.empty() || longest.empty());
  const Picture a = Read(first), b = Read(second);
  ASSERT_EQ(a.px.size(), b.px.size());
  // The preview's box: (190, 170) to (450, 330).
  size_t differ = 0;
  for (uint32_t y = 170; y < 330 && y < a.h; ++y)
    for (uint32_t x = 190; x < 450 && x < a.w; ++x)
      differ += a.px[size_t{y} * a.w + x] != b.px[size_t{y} * b.w + x];
  EXPECT_GT(differ, 2000u) << first << " " << second;
  for (const auto& [shot, name] :
       {std::pair{tracks, "booted_track_select_10"}, std::pair{first, "booted_boat_select_8"},
        std::pair{second, "booted_boat_select_9"}, std::pair{longest, "booted_boat_select_4"}})
  {
    const Picture p = Read(shot);
    EXPECT_EQ(gstest::MatchGoldenPng(
                  "tests/boat/game/golden/" + std::string(name) + ".png", p.w, p.h, p.px,
                  {.alpha = false, .tolerance = 16, .allowance = p.px.size() / 500}),
              "")
        << shot;
  }
}
