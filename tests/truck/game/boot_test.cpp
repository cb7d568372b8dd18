// boot_test.cpp -- KLVRN_VX.ELF booted headless from its disc on the virtual clock, driven by
// input scripts: the start-up's lines, the title screen, SQUARE's options with their sound,
// START into the frame loop, the launch options' edition and loading mode, and pad 1 pulled at
// the title and in the loop (the controller-removed screen in both editions' wording).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tools/mktruckdata/truck_sound.h"

namespace
{
namespace fs = std::filesystem;

fs::path FreshShots(const std::string& name)
{
  const fs::path dir = fs::path(PNG_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bootrun::Result Boot(const std::string& args, const std::string& script, int fields,
                     const fs::path& shots = {})
{
  return bootrun::Run(
      {.disc = "klvrn_game",
       .args = args,
       .script = script,
       .frames = fields,
       .env = shots.empty() ? ""
                            : "CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" + shots.string()});
}

// The frame shown at or before `field` against tests/truck/game/golden/NAME.png.
void ExpectGolden(const fs::path& dir, int from, int to, const std::string& golden)
{
  const fs::path shot = bootrun::ShotBetween(dir, "klvrn_vx", from, to);
  ASSERT_FALSE(shot.empty()) << "no frame between fields " << from << " and " << to;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(gstest::ReadPng(shot.string(), w, h, px)) << shot;
  EXPECT_EQ(gstest::MatchGoldenPng("tests/truck/game/golden/" + golden + ".png", w, h, px,
                                   {.alpha = false}),
            "")
      << golden;
}

// The console's recording (CONSOLE_WAV: 48 kHz stereo, 16 bits): its left side.
std::vector<int16_t> ReadWavLeft(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  std::vector<int16_t> left;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
    left.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                        static_cast<uint8_t>(bytes[at + 1]) << 8));
  return left;
}

// Samples of the recording a field (NTSC: 48,000 x 1,001 / 60,000).
constexpr double FIELD_SAMPLES = 800.8;

struct Heard
{
  double rms;
  double hertz; // from the rising zero crossings
};
Heard Listen(const std::vector<int16_t>& v, double fromField, double toField)
{
  const auto a = static_cast<size_t>(fromField * FIELD_SAMPLES);
  const auto b = std::min(v.size(), static_cast<size_t>(toField * FIELD_SAMPLES));
  double sum = 0;
  size_t first = 0, last = 0, crossings = 0;
  for (size_t i = a; i < b; ++i)
  {
    sum += static_cast<double>(v[i]) * v[i];
    if (i > a && v[i - 1] < 0 && v[i] >= 0)
    {
      if (crossings++ == 0)
        first = i;
      last = i;
    }
  }
  const double rms = b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
  const double hertz = crossings > 1 ? 48000.0 * static_cast<double>(crossings - 1) /
                                           static_cast<double>(last - first)
                                     : 0.0;
  return {rms, hertz};
}

// A generated sample's tone as the driver plays it at pitch 128 of the octave range: the
// sample's 24 kHz stretched by the pitch table's step, and the driver's rate-to-pitch scale
// (48,000 / 50,000).
double PlayedHertz(double toneHertz)
{
  return toneHertz * (1.0 + 0.5 * (std::pow(2.0, 1.0 / 127.0) - 1.0)) * 48000.0 / 50000.0;
}

// The title's sound, 0x55C41D57, as the content generates it.
double TitleToneHz()
{
  return trucksound::Find(0x55C41D57)->hertz;
}

constexpr const char* OPEN_LOGO = "***Open* the liner file : l0_logo.lin";

TEST(KlvrnBoot, TheTitleScreenComesUpAndStartEntersTheFrameLoop)
{
  const fs::path shots = FreshShots("title");
  const bootrun::Result r = Boot("", bootrun::Press(100, "START"), 240, shots);
  bootrun::ExpectInOrder(r.out,
                         {OPEN_LOGO, "later: attract_Cycle 14 0",
                          "g_stGameOptionInfo.vibration : 1", "g_stGameOptionInfo.pad_config : 0",
                          "g_stGameOptionInfo.autosave : 1", "Gameloop started."});
  EXPECT_EQ(r.out.find("Game module init failure"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Gameloop exited."), std::string::npos) << "the loop runs on";
  // The general files' banks all load and their records all find their data.
  EXPECT_EQ(r.out.find("***Error***"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Sample: "), std::string::npos) << r.out;
  ExpectGolden(shots, 61, 99, "title");
}

// SQUARE's sound is heard through the driver: silence before, its tone (0x55C41D57's, 0.4 s)
// from the press on, silence again after it.
TEST(KlvrnBoot, SquareOpensTheOptionsWithItsSoundAndStartThenStarts)
{
  const fs::path dir = FreshShots("square_wav");
  const fs::path wav = dir / "console.wav";
  // The menu holds the title until TRIANGLE leaves it (its own sounds come after the listening).
  const bootrun::Result r =
      bootrun::Run({.disc = "klvrn_game",
                    .script = bootrun::Press(100, "SQUARE") + bootrun::Press(140, "START") +
                              bootrun::Press(205, "TRIANGLE") + bootrun::Press(215, "START"),
                    .frames = 260,
                    .wav = wav.string()});
  bootrun::ExpectInOrder(r.out, {"g_stGameOptionInfo.vibration", "Gameloop started."});
  const std::vector<int16_t> left = ReadWavLeft(wav);
  ASSERT_GT(left.size(), 200 * FIELD_SAMPLES);
  EXPECT_LT(Listen(left, 20, 99).rms, 30.0) << "heard before SQUARE";
  const Heard tone = Listen(left, 106, 124);
  EXPECT_GT(tone.rms, 200.0);
  EXPECT_NEAR(tone.hertz, PlayedHertz(TitleToneHz()), 3.0);
  EXPECT_LT(Listen(left, 135, 200).rms, 30.0) << "still heard after its 0.4 s";
}

TEST(KlvrnBoot, SquareAndCrossInOnePassStartTheGame)
{
  const std::string script = "100 0 press SQUARE CROSS\n104 0 release SQUARE CROSS\n";
  const fs::path wav = FreshShots("square_cross_wav") / "console.wav";
  const bootrun::Result r =
      bootrun::Run({.disc = "klvrn_game", .script = script, .frames = 200, .wav = wav.string()});
  bootrun::ExpectInOrder(r.out, {"Gameloop started."});
  const Heard tone = Listen(ReadWavLeft(wav), 106, 124);
  EXPECT_GT(tone.rms, 200.0) << "the options' sound";
  EXPECT_NEAR(tone.hertz, PlayedHertz(TitleToneHz()), 3.0);
  // No TRIANGLE: had the menu opened, it would hold the title and the loop would not start.
}

// The options menu from the title by SQUARE: its list (Game Settings not shown), Controller
// Setup, the bar on the last row, the bonus viewer's INFO, GALLERY and picture view, each left
// by TRIANGLE; the
// vibration switched off on Controller Setup reaches the game.
TEST(KlvrnBoot, TheOptionsMenuShowsItsPagesAndHandsItsSettingsToTheGame)
{
  const fs::path shots = FreshShots("options");
  std::string script = bootrun::Press(100, "SQUARE") + bootrun::Press(130, "CROSS") +
                       bootrun::Press(160, "LEFT") + bootrun::Press(175, "CROSS");
  for (int field = 190; field <= 230; field += 10)
    script += bootrun::Press(field, "DOWN");
  script += bootrun::Press(245, "CROSS") + bootrun::Press(275, "R1") +
            bootrun::Press(305, "CROSS") + bootrun::Press(335, "TRIANGLE") +
            bootrun::Press(345, "TRIANGLE") + bootrun::Press(360, "TRIANGLE") +
            bootrun::Press(375, "START");
  const bootrun::Result r = Boot("", script, 420, shots);
  bootrun::ExpectInOrder(r.out, {"g_stGameOptionInfo.vibration : 0",
                                 "g_stGameOptionInfo.pad_config : 0", "Gameloop started."});
  ExpectGolden(shots, 118, 125, "options_list");
  ExpectGolden(shots, 150, 157, "options_controller");
  ExpectGolden(shots, 238, 242, "options_list_last_row");
  ExpectGolden(shots, 262, 270, "options_bonus_info");
  ExpectGolden(shots, 292, 300, "options_bonus_gallery");
  ExpectGolden(shots, 322, 330, "options_bonus_picture");
}

// The menu's Save to a blank card: "option.sav" and "klvrn.sav" replace their placeholders in
// the title directory, and the next boot takes the settings and the operator's and the high
// scores' files from the card, and Load brings the card's settings back. A card pulled while either
// file is written keeps the save it held byte for byte and leaves every other program's file alone;
// the menu says the save failed, then, the card gone, that auto-save is off, and the game runs
// without it.
TEST(KlvrnBoot, SaveWritesTheCardAndACardPulledMidSaveKeepsWhatItHeld)
{
  const std::string toSave = bootrun::Press(100, "SQUARE") + bootrun::Press(120, "DOWN") +
                             bootrun::Press(130, "CROSS") + bootrun::Press(140, "DOWN") +
                             bootrun::Press(150, "CROSS");
  const fs::path cards = fs::path(PNG_DIR) / "save_cards";
  fs::remove_all(cards);
  fs::create_directories(cards);
  const fs::path title = cards / "slot1" / "BASLUS-37580";
  auto Bytes = [](const fs::path& file)
  {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    const fs::path shots = FreshShots("options_save");
    const std::string script = toSave + bootrun::Press(270, "CROSS") +
                               bootrun::Press(285, "TRIANGLE") + bootrun::Press(300, "START");
    const bootrun::Result r =
        bootrun::Run({.disc = "klvrn_game",
                      .script = script,
                      .frames = 340,
                      .env = "CONSOLE_MEMCARD_DIR=" + cards.string() +
                             " CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" + shots.string()});
    bootrun::ExpectInOrder(r.out, {"Gameloop started."});
    ExpectGolden(shots, 140, 147, "options_save_question");
    ExpectGolden(shots, 200, 210, "options_saving");
    ExpectGolden(shots, 255, 265, "options_saved");
  }
  EXPECT_EQ(fs::file_size(title / "option.sav"), 256u);
  EXPECT_EQ(fs::file_size(title / "klvrn.sav"), 32512u);
  for (const char* gone : {"option.mc", "klvrn.mc", "klvrn.sav.new"})
    EXPECT_FALSE(fs::exists(title / gone)) << gone;
  for (const char* kept : {"zelvo.mc", "kesh.mc", "quarn.mc", "qtgames.sav", "icon.sys"})
    EXPECT_TRUE(fs::exists(title / kept)) << kept;
  {
    const bootrun::Result r = bootrun::Run({.disc = "klvrn_game",
                                            .script = bootrun::Press(100, "START"),
                                            .frames = 160,
                                            .env = "CONSOLE_MEMCARD_DIR=" + cards.string()});
    bootrun::ExpectInOrder(r.out, {"Loaded the GameOptionInfo data form MC",
                                   "Loaded the Savedata from MC", "Gameloop started."});
    // The audits are first written by a race, so a save from the title has none yet.
    for (const char* line :
         {"CheckSum checking ERROR!", "** operator.c:", "** highscore.c:", "**MC**:No memcard"})
      EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  {
    // Vibration switched off, then Load: the card's record (vibration on) comes back.
    std::string script = bootrun::Press(100, "SQUARE") + bootrun::Press(130, "CROSS") +
                         bootrun::Press(160, "LEFT") + bootrun::Press(175, "CROSS") +
                         bootrun::Press(190, "DOWN") + bootrun::Press(200, "DOWN") +
                         bootrun::Press(215, "CROSS") + bootrun::Press(225, "DOWN") +
                         bootrun::Press(235, "CROSS") + bootrun::Press(350, "CROSS") +
                         bootrun::Press(365, "TRIANGLE") + bootrun::Press(380, "START");
    const bootrun::Result r = bootrun::Run({.disc = "klvrn_game",
                                            .script = script,
                                            .frames = 430,
                                            .env = "CONSOLE_MEMCARD_DIR=" + cards.string()});
    bootrun::ExpectInOrder(r.out, {"Loaded the Savedata from MC", "Loaded the Savedata from MC",
                                   "g_stGameOptionInfo.vibration : 1", "Gameloop started."});
    EXPECT_EQ(r.out.find("CheckSum checking ERROR!"), std::string::npos) << r.out;
  }
  const std::string saved = Bytes(title / "klvrn.sav");
  std::vector<std::pair<std::string, std::string>> others;
  for (const char* other : {"zelvo.mc", "kesh.mc", "quarn.mc", "qtgames.sav"})
    others.emplace_back(other, Bytes(title / other));
  // The card's operations counted from the boot: 60 falls in the option file's write, 85 in the
  // game save's (the half-written ".new" beside it shows the pull landed there).
  const struct
  {
    int operation;
    const char* leftOver;
  } PULLS[] = {{60, "option.sav.new"}, {85, "klvrn.sav.new"}};
  for (const auto& pull : PULLS)
  {
    SCOPED_TRACE(pull.operation);
    const fs::path copy = fs::path(PNG_DIR) / "save_cards_pulled";
    fs::remove_all(copy);
    fs::copy(cards, copy, fs::copy_options::recursive);
    const fs::path shots = FreshShots("options_pulled");
    const std::string script = toSave + bootrun::Press(270, "CROSS") +
                               bootrun::Press(290, "CROSS") + bootrun::Press(305, "TRIANGLE") +
                               bootrun::Press(320, "START");
    const bootrun::Result r =
        bootrun::Run({.disc = "klvrn_game",
                      .script = script,
                      .frames = 360,
                      .env = "CONSOLE_MEMCARD_DIR=" + copy.string() +
                             " CONSOLE_FAULTS=card0=pull:" + std::to_string(pull.operation) +
                             " CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" + shots.string()});
    bootrun::ExpectInOrder(r.out, {"g_stGameOptionInfo.autosave : 0", "Gameloop started."});
    ExpectGolden(shots, 255, 265, "options_save_failed");
    ExpectGolden(shots, 280, 288, "options_save_no_card");
    const fs::path pulledTitle = copy / "slot1" / "BASLUS-37580";
    EXPECT_TRUE(fs::exists(pulledTitle / pull.leftOver)) << "the pull did not land in the save";
    EXPECT_EQ(Bytes(pulledTitle / "klvrn.sav"), saved);
    for (const auto& [name, bytes] : others)
      EXPECT_EQ(Bytes(pulledTitle / name), bytes) << name;
    // Put back, the card's save loads as good.
    const bootrun::Result again = bootrun::Run({.disc = "klvrn_game",
                                                .script = bootrun::Press(100, "START"),
                                                .frames = 160,
                                                .env = "CONSOLE_MEMCARD_DIR=" + copy.string()});
    bootrun::ExpectInOrder(again.out, {"Loaded the Savedata from MC", "Gameloop started."});
    EXPECT_EQ(again.out.find("CheckSum checking ERROR!"), std::string::npos) << again.out;
    fs::remove_all(copy);
  }
  fs::remove_all(cards);
}

// Save on cards that are not ready: none in the slot and too little room end with auto-save
// off and nothing written; an unformatted card is formatted on "Yes" and then saved to.
TEST(KlvrnBoot, SaveOnAMissingFullOrUnformattedCard)
{
  const std::string toSave = bootrun::Press(100, "SQUARE") + bootrun::Press(120, "DOWN") +
                             bootrun::Press(130, "CROSS") + bootrun::Press(140, "DOWN") +
                             bootrun::Press(150, "CROSS");
  const std::string leave = bootrun::Press(215, "TRIANGLE") + bootrun::Press(230, "START");
  const struct
  {
    const char* fault;
    std::string script;
    int frames;
    const char* autosave;
    bool saved;
  } CASES[] = {
      {"card0=none", bootrun::Press(190, "CROSS") + leave, 280, "autosave : 0", false},
      {"card0=full:10", bootrun::Press(190, "CROSS") + leave, 280, "autosave : 0", false},
      // The format question: DOWN to "Yes", 41 frames formatting, 41 saving, then success.
      {"card0=unformatted",
       bootrun::Press(180, "DOWN") + bootrun::Press(190, "CROSS") + bootrun::Press(400, "CROSS") +
           bootrun::Press(415, "TRIANGLE") + bootrun::Press(430, "START"),
       480, "autosave : 1", true},
  };
  for (const auto& c : CASES)
  {
    SCOPED_TRACE(c.fault);
    const fs::path cards = fs::path(PNG_DIR) / "fault_cards";
    fs::remove_all(cards);
    fs::create_directories(cards);
    const bootrun::Result r = bootrun::Run(
        {.disc = "klvrn_game",
         .script = toSave + c.script,
         .frames = c.frames,
         .env = "CONSOLE_MEMCARD_DIR=" + cards.string() + " CONSOLE_FAULTS=" + c.fault});
    bootrun::ExpectInOrder(r.out,
                           {std::string("g_stGameOptionInfo.") + c.autosave, "Gameloop started."});
    EXPECT_EQ(fs::exists(cards / "slot1" / "BASLUS-37580" / "klvrn.sav"), c.saved);
    fs::remove_all(cards);
  }
}

TEST(KlvrnBoot, TheArgumentsChooseTheEditionAndTheLoadingMode)
{
  const struct
  {
    const char* args;
    const char* line;
  } CASES[] = {
      {"", "American edition, card title BASLUS-37580, screen 640 x 448, loading batches replayed"},
      {"lonefile", "screen 640 x 448, loading batches replayed"},
      {"-pal", "European edition, card title BESLES-48291, screen 512 x 512, loading batches "
               "read directly"},
      {"-pal -ll", "European edition, card title BESLES-48291, screen 512 x 512, loading "
                   "batches replayed"},
      {"-nosound -nodi -nostream", "loading batches read directly"},
  };
  for (const auto& c : CASES)
  {
    const bootrun::Result r = Boot(c.args, bootrun::Press(100, "START"), 160);
    bootrun::ExpectInOrder(r.out, {c.line, OPEN_LOGO, "Gameloop started."});
  }
}

TEST(KlvrnBoot, PadOnePulledAtTheTitleHoldsItUntilPluggedAndCrossLetGo)
{
  const fs::path shots = FreshShots("title_removed");
  const std::string script = "70 0 unplug\n" + std::string("130 0 plug\n") +
                             bootrun::Press(150, "CROSS") + bootrun::Press(200, "START");
  const bootrun::Result r = Boot("", script, 300, shots);
  ExpectGolden(shots, 91, 125, "title_removed");
  bootrun::ExpectInOrder(r.out, {"Gameloop started."});
}

TEST(KlvrnBoot, PadOnePulledInTheLoopShowsTheRemovedScreenInBothEditions)
{
  for (const char* edition : {"", "-pal"})
  {
    const std::string name = *edition ? "loop_removed_pal" : "loop_removed";
    const fs::path shots = FreshShots(name);
    const std::string script = bootrun::Press(100, "START") + "200 0 unplug\n" + "300 0 plug\n" +
                               bootrun::Press(320, "CROSS");
    const bootrun::Result r = Boot(edition, script, 360, shots);
    bootrun::ExpectInOrder(r.out, {"Gameloop started."});
    ExpectGolden(shots, 241, 299, name);
  }
}

// While the controller-removed screen is up the process lists and the clock stand still, the
// drawing list, the coins and the controls go on: the continue check prints what ran, a line a
// frame (CROSS held on the plugged pad reaches the control word before its release ends it).
TEST(KlvrnBoot, TheRemovedScreenStopsTheListsAndClockButNotDrawingCoinsOrControls)
{
  const std::string script = bootrun::Press(100, "START") + "200 0 unplug\n" + "300 0 plug\n" +
                             bootrun::Press(320, "CROSS", 6);
  const bootrun::Result r = Boot("", script, 360);
  struct Line
  {
    int master, game, draw, coins, clock;
    unsigned controls;
  };
  std::vector<Line> lines;
  std::istringstream in(r.out);
  for (std::string s; std::getline(in, s);)
  {
    Line l{};
    if (std::sscanf(
            s.c_str(),
            "later: removed screen: master %d game %d draw %d coins %d clock %d controls %x",
            &l.master, &l.game, &l.draw, &l.coins, &l.clock, &l.controls) == 6)
      lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 50u) << "a line a frame (30 a second) from the pull to CROSS let go\n"
                               << r.out;
  bool action = false;
  for (size_t i = 1; i < lines.size(); ++i)
  {
    const Line &a = lines[i - 1], &b = lines[i];
    EXPECT_EQ(b.master, a.master) << i;
    EXPECT_EQ(b.game, a.game) << i;
    EXPECT_EQ(b.clock, a.clock) << i;
    EXPECT_EQ(b.draw, a.draw + 1) << i;
    action = action || (b.controls & 0x1) != 0;
  }
  EXPECT_TRUE(action) << "CROSS reached the control word under the screen";
  // The coins only take coins under the screen (a coin a frame from the continue check): their
  // frame update started the coin sound there. The engine sounds one at a time, so the count
  // is not one a frame.
  EXPECT_GE(lines.back().coins, 1) << "the coins' frame update ran under the screen";
  EXPECT_GT(lines.front().master, 0) << "the lists ran before the pull";
  // After CROSS let go the screen is gone and the loop runs on.
  bootrun::ExpectInOrder(r.out, {"later: removed screen"});
}

TEST(KlvrnBoot, TheLaunchersTruckEntryStartsIt)
{
  const std::string script = "[hub]\n" + bootrun::Press(40, "DOWN", 8) +
                             bootrun::Press(60, "DOWN", 8) + bootrun::Press(80, "CROSS", 8) +
                             "[klvrn_vx]\n" + bootrun::Press(150, "START");
  const bootrun::Result r = bootrun::Run({.disc = "klvrn_hub",
                                          .script = script,
                                          .frames = 500,
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  bootrun::ExpectInOrder(
      r.out, {"hub: menu ready", "launch: cdrom0:\\KLVRN_VX.ELF", OPEN_LOGO, "Gameloop started."});
  EXPECT_EQ(r.out.find("This game is not on the disc."), std::string::npos) << r.out;
}

std::vector<char> FileBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A boot recorded with "-hdd -sle" writes the batch the archive carries, byte for byte, and
// the replay with "-ll" reads all of it, no more.
TEST(KlvrnBoot, ABootRecordedWithSleIsTheBatchTheReplayReadsWhole)
{
  const std::vector<char> archived = FileBytes(TRUCK_BOOT_LINER);
  ASSERT_FALSE(archived.empty()) << TRUCK_BOOT_LINER;
  const fs::path root = fs::path(PNG_DIR).parent_path() / "klvrn_record_root";
  fs::remove_all(root);
  fs::create_directories(root / "modules2");
  for (const auto& e : fs::directory_iterator(fs::path(DISCS_DIR) / "klvrn_record" / "MODULES2"))
  {
    std::string name = e.path().filename().string();
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::copy_file(e.path(), root / "modules2" / name);
  }
  const bootrun::Result rec = bootrun::Run({.disc = "klvrn_record",
                                            .args = "-hdd -sle",
                                            .script = bootrun::Press(60, "START"),
                                            .frames = 200,
                                            .env = "CONSOLE_HOST_ROOT=" + root.string()});
  bootrun::ExpectInOrder(
      rec.out, {"loading batches recorded", OPEN_LOGO,
                "liner: recorded " + std::to_string(archived.size()) + " bytes into l0_logo.lin",
                "Gameloop started."});
  EXPECT_EQ(FileBytes(root / "l0_logo.lin"), archived) << "the recording is the archive's batch";
  const bootrun::Result play = Boot("-ll", bootrun::Press(100, "START"), 200);
  bootrun::ExpectInOrder(play.out, {OPEN_LOGO,
                                    "liner: replayed " + std::to_string(archived.size()) +
                                        " bytes of l0_logo.lin, 0 left over",
                                    "***Close* the liner file!", "Gameloop started."});
  for (const char* bad : {"Read less data", "cannot load texture", "cann't open"})
    EXPECT_EQ(play.out.find(bad), std::string::npos) << bad << "\n" << play.out;
  fs::remove_all(root);
}

// Under "-ll" a batch the archive does not hold makes the boot read the archive directly: it
// costs time, not files.
TEST(KlvrnBoot, AMissingBatchUnderLlReadsTheArchiveDirectly)
{
  const bootrun::Result r = bootrun::Run({.disc = "klvrn_record",
                                          .args = "-ll",
                                          .script = bootrun::Press(100, "START"),
                                          .frames = 200});
  bootrun::ExpectInOrder(r.out, {"loading batches replayed",
                                 "***ERROR***: cann't open the liner file:l0_logo.lin", OPEN_LOGO,
                                 "Gameloop started."});
  for (const char* bad : {"Read less data", "cannot load texture", "Gameinit: Unable"})
    EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
}

// The mean of r + g + b over the frame shown between two fields; -1 without one.
double Brightness(const fs::path& dir, int from, int to)
{
  const fs::path shot = bootrun::ShotBetween(dir, "klvrn_vx", from, to);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (shot.empty() || !gstest::ReadPng(shot.string(), w, h, px) || px.empty())
    return -1;
  double sum = 0;
  for (uint32_t p : px)
    sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
  return sum / static_cast<double>(px.size());
}

// The boot screen (background, logo, press-start) shows while the boot loads; a disc without
// its pictures shows none: the boot goes on over black.
TEST(KlvrnBoot, TheBootScreenShowsWhileTheBootLoadsAndNotWithoutItsPictures)
{
  const fs::path with = FreshShots("boot_screen");
  Boot("", "", 12, with);
  ExpectGolden(with, 4, 12, "boot_screen");
  const fs::path without = FreshShots("boot_screen_missing");
  const bootrun::Result r =
      bootrun::Run({.disc = "klvrn_record",
                    .script = bootrun::Press(100, "START"),
                    .frames = 200,
                    .env = "CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" + without.string()});
  EXPECT_EQ(Brightness(without, 4, 12), 0.0) << "no boot screen";
  bootrun::ExpectInOrder(r.out, {OPEN_LOGO, "Gameloop started."});
}

// The klvrn_game disc again under PNG_DIR, its files linked, but for `missing` (a path inside
// the disc, or empty): the name to boot it by, relative to DISCS_DIR.
std::string DiscWithout(const std::string& name, const std::string& missing)
{
  const fs::path from = fs::path(DISCS_DIR) / "klvrn_game";
  const fs::path to = fs::path(PNG_DIR) / ("disc_" + name);
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::recursive_directory_iterator(from))
  {
    const fs::path rel = fs::relative(e.path(), from);
    if (e.is_directory())
      fs::create_directories(to / rel);
    else if (rel.generic_string() != missing)
      fs::create_symlink(fs::absolute(e.path()), to / rel);
  }
  return fs::relative(to, DISCS_DIR).string();
}

// The boot screen needs the logo and the press-start picture; the background's place keeps the
// captured frame when it is missing.
TEST(KlvrnBoot, EachMissingBootPictureDecidesTheBootScreen)
{
  const struct
  {
    const char* name;
    const char* missing;
    bool shown;
  } CASES[] = {
      {"all", "", true},
      {"no_logo", "PS2DATA/LOADING/VXLOGO00.X16", false},
      {"no_press", "PS2DATA/LOADING/PRESSSTART.X16", false},
      {"no_background", "PS2DATA/LOADING/KLVRN_DEFAULT.X16", true},
  };
  for (const auto& c : CASES)
  {
    const fs::path shots = FreshShots(std::string("boot_") + c.name);
    const bootrun::Result r =
        bootrun::Run({.disc = DiscWithout(c.name, c.missing),
                      .script = bootrun::Press(60, "START"),
                      .frames = 100,
                      .env = "CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" + shots.string()});
    bootrun::ExpectInOrder(r.out, {OPEN_LOGO, "Gameloop started."});
    const double brightness = Brightness(shots, 4, 12);
    if (c.shown)
      EXPECT_GT(brightness, 0.0) << c.name;
    else
      EXPECT_EQ(brightness, 0.0) << c.name;
  }
}
// The start-up's save paths: a blank card, "-loader", and a card whose save does not add up.
TEST(KlvrnBoot, TheStartUpTakesTheSaveFromTheCardTheLauncherOrDefaults)
{
  {
    const bootrun::Result r = Boot("", bootrun::Press(100, "START"), 160);
    bootrun::ExpectInOrder(
        r.out,
        {"**MC**:No memcard, or No speical directory!", "g_stGameOptionInfo.vibration : 1",
         "g_stGameOptionInfo.pad_config : 0", "g_stGameOptionInfo.autosave : 1",
         "** operator.c: Something is very wrong.  Using default values...", "Gameloop started."});
    EXPECT_EQ(r.out.find("**QT**:load from Loader"), std::string::npos);
    EXPECT_EQ(r.out.find("CheckSum checking ERROR!"), std::string::npos) << "an empty save";
  }
  {
    const bootrun::Result r = Boot("-loader", bootrun::Press(100, "START"), 160);
    bootrun::ExpectInOrder(
        r.out, {"**QT**:load from Loader", "g_stGameOptionInfo.vibration", "Gameloop started."});
    EXPECT_EQ(r.out.find("**MC**:No memcard"), std::string::npos);
  }
  {
    // The card's title directory with an option file and a save whose checksum is wrong.
    const fs::path cards = fs::path(PNG_DIR) / "tampered_cards";
    fs::remove_all(cards);
    const fs::path title = cards / "slot1" / "BASLUS-37580";
    fs::create_directories(title);
    std::vector<char> options(256, 0);
    options[2 * 28 + 12] = 1; // this game's pad_config
    std::ofstream(title / "option.sav", std::ios::binary).write(options.data(), 256);
    std::vector<char> save(32512, 0);
    save[0] = 60;   // a packed size ...
    save[4] = 0x12; // ... and a checksum that does not go with it
    save[8] = 1;
    std::ofstream(title / "klvrn.sav", std::ios::binary).write(save.data(), 32512);
    const bootrun::Result r = bootrun::Run({.disc = "klvrn_game",
                                            .script = bootrun::Press(100, "START"),
                                            .frames = 160,
                                            .env = "CONSOLE_MEMCARD_DIR=" + cards.string() + " "});
    bootrun::ExpectInOrder(r.out, {"Loaded the GameOptionInfo data form MC",
                                   "g_stGameOptionInfo.pad_config : 1", "CheckSum checking ERROR!",
                                   "Using default values...", "Gameloop started."});
    size_t errors = 0;
    for (size_t at = r.out.find("CheckSum checking ERROR!"); at != std::string::npos;
         at = r.out.find("CheckSum checking ERROR!", at + 1))
      ++errors;
    EXPECT_EQ(errors, 1u) << r.out;
    EXPECT_EQ(r.out.find("**MC**:No memcard"), std::string::npos);
    fs::remove_all(cards);
  }
}

} // namespace
