// zelvo_options_boot_test.cpp -- the boat racer booted from its disc, headless on the virtual
// clock: the options menu from the title prompt by input script (its pages against golden
// pictures), its save and load pages on cards with injected faults, and the settings' round trip
// through "zelvo.sav" on the card and the launcher's "-vrv": leaving with autosave, a restart
// restoring volumes, high scores and progress, and an all-zero or a damaged save keeping the
// defaults. UPDATE_GOLDEN=1 rewrites the pictures in tests/boat/game/golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/boat/game/card_folder.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

const fs::path GOLDEN = "tests/boat/game/golden";

// The run's latest shot in [from, to] against GOLDEN/NAME.png: at most one pixel in 500 may
// differ by more than 16 in a channel.
void ExpectGolden(const fs::path& shots, int from, int to, const std::string& name)
{
  const fs::path shot = bootrun::ShotBetween(shots, "zelvo", from, to);
  ASSERT_FALSE(shot.empty()) << "no shot between fields " << from << " and " << to;
  const fs::path golden = GOLDEN / (name + ".png");
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> got;
  ASSERT_TRUE(gstest::ReadPng(shot.string(), w, h, got)) << shot;
  EXPECT_EQ(
      gstest::MatchGoldenPng(golden.string(), w, h, got,
                             {.alpha = false, .tolerance = 16, .allowance = got.size() / 500}),
      "")
      << name << ": " << shot;
}

std::string P(int field, const char* button)
{
  return bootrun::Press(field, button);
}

struct Booted
{
  bootrun::Result result;
  fs::path shots;
};

// A boot of the disc with the card folder (slot 1 is there when its folder exists), faults and
// screenshots every 10 fields.
Booted Boot(const std::string& disc, const std::string& name, const std::string& script, int frames,
            const fs::path& cards, const std::string& faults = "")
{
  Booted run;
  run.shots = fs::path(PNG_DIR) / name;
  fs::remove_all(run.shots);
  fs::create_directories(run.shots);
  std::string env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + run.shots.string() +
                    " CONSOLE_MEMCARD_DIR=" + cards.string();
  if (!faults.empty())
    env += " CONSOLE_FAULTS=" + faults;
  run.result =
      bootrun::Run({.disc = disc,
                    .script = script,
                    .frames = frames,
                    .env = env,
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.result.out.find("runtime error"), std::string::npos) << run.result.out;
  return run;
}

std::vector<uint8_t> ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// "zelvo.sav" is the hand-off block from its size word: size, seal, then the 4,096-byte save
// image whose settings record starts with the pads, the effects and music volumes and the high
// scores (entry 0 of track 0: boat, initials), its progress flags at 1056 (one player's
// tracks), 1180 and 1204 (one and two players' groups), its checksum at 4092.
constexpr size_t IMAGE = 8, EFFECTS = 8, MUSIC = 12, INITIALS = 17, TRACK3 = 1056 + 12,
                 GROUP0 = 1180, TWO_GROUP2 = 1204 + 8, IMAGE_CHECKSUM = 4092;

uint32_t Word(const std::vector<uint8_t>& save, size_t at)
{
  uint32_t v = 0;
  if (save.size() >= at + 4)
    std::memcpy(&v, &save[at], 4);
  return v;
}

void SetWord(std::vector<uint8_t>& save, size_t at, uint32_t v)
{
  std::memcpy(&save[at], &v, 4);
}

// The image's checksum (signed bytes) and the block's seal (NOT of the unsigned byte sum).
void Seal(std::vector<uint8_t>& save, bool imageChecksum = true)
{
  if (imageChecksum)
  {
    uint32_t sum = 0;
    for (size_t i = 0; i < IMAGE_CHECKSUM; ++i)
      sum += static_cast<uint32_t>(static_cast<int8_t>(save[IMAGE + i]));
    SetWord(save, IMAGE + IMAGE_CHECKSUM, sum);
  }
  uint32_t sum = 0;
  for (size_t i = 0; i < Word(save, 0); ++i)
    sum += save[IMAGE + i];
  SetWord(save, 4, ~sum);
}

struct Settings
{
  uint32_t effects, music, group0, track3, twoGroup2;
  std::string initials;
};

Settings Read(const fs::path& file)
{
  const std::vector<uint8_t> save = ReadAll(file);
  Settings s{};
  if (save.size() < IMAGE + 4096)
    return s;
  s.effects = Word(save, IMAGE + EFFECTS);
  s.music = Word(save, IMAGE + MUSIC);
  s.group0 = Word(save, IMAGE + GROUP0);
  s.track3 = Word(save, IMAGE + TRACK3);
  s.twoGroup2 = Word(save, IMAGE + TWO_GROUP2);
  s.initials.assign(reinterpret_cast<const char*>(&save[IMAGE + INITIALS]), 3);
  return s;
}

// From the launcher's boat entry into the program, START past the title, the pause overlay's
// EXIT GAME with autosave (down to it, YES) and back to the launcher.
std::string ThroughTheLauncherAndOut()
{
  return "[hub]\n" + bootrun::Press(30, "CROSS", 6) + "[zelvo]\n" + P(60, "START") +
         P(120, "START") + P(150, "DOWN") + P(170, "DOWN") + P(190, "DOWN") + P(210, "CROSS") +
         P(230, "UP") + P(250, "CROSS") + "[hub]\n";
}
} // namespace

TEST(ZelvoOptions, PagesByInputScript)
{
  // SQUARE opens the list; Controller Setup, LEFT to "Off", CROSS; UP round to Bonus Content,
  // two lines down, R1 to the gallery, RIGHT to the second picture, CROSS to view it zoomed in
  // and moved right; back twice; UP to Autosave, UP to "Off", CROSS; back to the prompt, START.
  const std::string script =
      P(60, "SQUARE") + P(100, "CROSS") + P(120, "LEFT") + P(150, "CROSS") + P(170, "UP") +
      P(190, "CROSS") + P(210, "DOWN") + P(220, "DOWN") + P(250, "R1") + P(265, "RIGHT") +
      P(290, "CROSS") + "300 0 stick right 0x80 0x00\n315 0 stick right 0x80 0x80\n" +
      "320 0 stick left 0xFF 0x80\n330 0 stick left 0x80 0x80\n" + P(355, "TRIANGLE") +
      P(370, "TRIANGLE") + P(390, "UP") + P(405, "CROSS") + P(420, "UP") + P(450, "CROSS") +
      P(480, "TRIANGLE") + P(510, "START");
  const zelvo_test::CardFolder cards("options-pages");
  const Booted run = Boot("zelvo_game", "options_pages", script, 560, cards.Root());
  ExpectGolden(run.shots, 85, 95, "options_list");
  ExpectGolden(run.shots, 135, 145, "options_controller");
  ExpectGolden(run.shots, 235, 245, "options_bonus_info");
  ExpectGolden(run.shots, 275, 285, "options_bonus_gallery");
  ExpectGolden(run.shots, 340, 350, "options_bonus_picture");
  ExpectGolden(run.shots, 435, 445, "options_autosave");
  // The record the menu edited is what the game starts with.
  bootrun::ExpectInOrder(run.result.out,
                         {"g_stGameOptionInfo.autosave : 1\n", "g_stGameOptionInfo.vibration : 0\n",
                          "g_stGameOptionInfo.autosave : 0\n"});
}

TEST(ZelvoOptions, SaveAndLoadWithoutACard)
{
  // Save: DOWN to it, Yes; the no-card message; CROSS. Load: the same. Then the game.
  const std::string script = P(60, "SQUARE") + P(90, "DOWN") + P(110, "CROSS") + P(130, "DOWN") +
                             P(150, "CROSS") + P(190, "CROSS") + P(210, "DOWN") + P(230, "CROSS") +
                             P(250, "DOWN") + P(270, "CROSS") + P(310, "CROSS") +
                             P(330, "TRIANGLE") + P(360, "START");
  const zelvo_test::CardFolder cards("options-nocard");
  const Booted run = Boot("zelvo_game", "options_nocard", script, 400, cards.Root(), "card0=none");
  ExpectGolden(run.shots, 170, 180, "options_save_no_card");
  ExpectGolden(run.shots, 290, 300, "options_load_no_card");
  // Saving without a card switched autosave off.
  bootrun::ExpectInOrder(
      run.result.out, {"g_stGameOptionInfo.autosave : 1\n", "g_stGameOptionInfo.autosave : 0\n"});
}

TEST(ZelvoOptions, SaveFormatsAnUnformattedCardAndLoadReadsItBack)
{
  // Save, Yes; the format question, Yes; formatting, saving, the success message; CROSS. Load,
  // Yes; loading, the success message.
  const std::string script = P(60, "SQUARE") + P(90, "DOWN") + P(110, "CROSS") + P(130, "DOWN") +
                             P(150, "CROSS") + P(190, "DOWN") + P(210, "CROSS") + P(440, "CROSS") +
                             P(460, "DOWN") + P(480, "CROSS") + P(500, "DOWN") + P(520, "CROSS");
  const zelvo_test::CardFolder cards("options-format");
  const Booted run =
      Boot("zelvo_game", "options_format", script, 660, cards.Root(), "card0=unformatted");
  ExpectGolden(run.shots, 170, 180, "options_save_unformatted");
  ExpectGolden(run.shots, 420, 430, "options_save_success");
  ExpectGolden(run.shots, 640, 650, "options_load_success");
  bootrun::ExpectInOrder(run.result.out, {"Loaded the GameOptionInfo data form MC\n",
                                          "Loaded the Savedata from MC\n"});
  EXPECT_EQ(fs::file_size(cards.File("option.sav")), 256u);
  const Settings saved = Read(cards.File("zelvo.sav"));
  EXPECT_EQ(saved.effects, 255u);
  EXPECT_EQ(saved.music, 255u);
}

TEST(ZelvoOptions, LoadWithoutDataAndSaveWithoutRoom)
{
  // Load on a card without this program's files: no valid data; CROSS. Save on the full card:
  // the free-space message; CROSS switches autosave off.
  const std::string script = P(60, "SQUARE") + P(90, "DOWN") + P(100, "DOWN") + P(120, "CROSS") +
                             P(140, "DOWN") + P(160, "CROSS") + P(200, "CROSS") + P(220, "UP") +
                             P(240, "CROSS") + P(260, "DOWN") + P(280, "CROSS") + P(320, "CROSS") +
                             P(340, "TRIANGLE") + P(370, "START");
  const zelvo_test::CardFolder cards("options-full");
  const Booted run = Boot("zelvo_game", "options_full", script, 410, cards.Root(), "card0=full:50");
  ExpectGolden(run.shots, 180, 190, "options_load_no_data");
  ExpectGolden(run.shots, 300, 310, "options_save_no_room");
  bootrun::ExpectInOrder(
      run.result.out, {"g_stGameOptionInfo.autosave : 1\n", "g_stGameOptionInfo.autosave : 0\n"});
  EXPECT_FALSE(fs::exists(cards.File("zelvo.sav")));
}

TEST(ZelvoOptions, ACardPulledDuringTheSaveShowsSaveFailed)
{
  // Save, Yes; the card goes during the card work (its 60th operation falls among the title
  // directory's files): the message waits for CROSS, and nothing was saved.
  const std::string script =
      P(60, "SQUARE") + P(90, "DOWN") + P(110, "CROSS") + P(130, "DOWN") + P(150, "CROSS");
  const zelvo_test::CardFolder cards("options-pulled");
  const Booted run =
      Boot("zelvo_game", "options_pulled", script, 300, cards.Root(), "card0=pull:60");
  ExpectGolden(run.shots, 280, 290, "options_save_failed");
  EXPECT_FALSE(fs::exists(cards.File("zelvo.sav")));
}

TEST(ZelvoOptions, TheSettingsRoundTripThroughTheCardAndTheLauncher)
{
  const zelvo_test::CardFolder cards("options-roundtrip");
  // From the launcher: the main menu, the volume screen, the music five steps down, done; the
  // pause overlay's EXIT GAME with autosave, back to the launcher.
  std::string script = "[hub]\n" + bootrun::Press(30, "CROSS", 6) + "[zelvo]\n" + P(60, "START") +
                       P(200, "CROSS") + P(260, "RIGHT") + P(270, "RIGHT") + P(300, "CROSS");
  for (int i = 0; i < 5; ++i)
    script += P(470 + 10 * i, "LEFT");
  script += P(530, "DOWN") + P(545, "DOWN") + P(560, "CROSS") + P(660, "START") + P(690, "DOWN") +
            P(710, "DOWN") + P(730, "DOWN") + P(750, "CROSS") + P(770, "UP") + P(790, "CROSS") +
            "[hub]\n";
  const Booted first = Boot("zelvo_hub", "options_roundtrip1", script, 900, cards.Root());
  bootrun::ExpectInOrder(first.result.out,
                         {"**QT**:bdatavalid:0\n", "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
  // 1 + 254 x 0.9 = 229.
  Settings saved = Read(cards.File("zelvo.sav"));
  EXPECT_EQ(saved.effects, 255u);
  EXPECT_EQ(saved.music, 229u);
  EXPECT_EQ(saved.group0, 0u);
  EXPECT_EQ(saved.twoGroup2, 0u);

  // A high-score entry's initials and three progress flags (both players' sets) changed on the
  // card, the save sealed again; the restart takes it through the launcher ("-vrv") and its own
  // exit stores what the game then holds.
  std::vector<uint8_t> save = ReadAll(cards.File("zelvo.sav"));
  ASSERT_EQ(save.size(), 4864u);
  std::memcpy(&save[IMAGE + INITIALS], "QQQ", 3);
  SetWord(save, IMAGE + GROUP0, 1);
  SetWord(save, IMAGE + TRACK3, 1);
  SetWord(save, IMAGE + TWO_GROUP2, 1);
  Seal(save);
  WriteAll(cards.File("zelvo.sav"), save);
  const Booted second =
      Boot("zelvo_hub", "options_roundtrip2", ThroughTheLauncherAndOut(), 420, cards.Root());
  bootrun::ExpectInOrder(second.result.out,
                         {"Loaded the Savedata from MC\n", "**QT**:bdatavalid:1\n",
                          "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
  saved = Read(cards.File("zelvo.sav"));
  EXPECT_EQ(saved.music, 229u);
  EXPECT_EQ(saved.initials, "QQQ");
  EXPECT_EQ(saved.group0, 1u);
  EXPECT_EQ(saved.track3, 1u);
  EXPECT_EQ(saved.twoGroup2, 1u);
}

TEST(ZelvoOptions, AnAllZeroOrDamagedSaveKeepsTheDefaults)
{
  // A save with other values whose image checksum no longer holds (the block's seal made to
  // fit it), and an all-zero file: the launcher passes either on, the program keeps its
  // defaults and stores them at its exit.
  std::vector<uint8_t> damaged(4864, 0);
  SetWord(damaged, 0, 4096);
  SetWord(damaged, IMAGE + EFFECTS, 200);
  SetWord(damaged, IMAGE + MUSIC, 100);
  std::memcpy(&damaged[IMAGE + INITIALS], "QQQ", 3);
  SetWord(damaged, IMAGE + GROUP0, 1);
  Seal(damaged);
  damaged[IMAGE + 500] ^= 0x40;
  Seal(damaged, false);
  for (const auto& [name, bytes] :
       {std::pair{"damaged", damaged}, std::pair{"zero", std::vector<uint8_t>(4864, 0)}})
  {
    const zelvo_test::CardFolder cards("options-" + std::string(name));
    WriteAll(cards.File("zelvo.sav"), bytes);
    const Booted run = Boot("zelvo_hub", std::string("options_") + name, ThroughTheLauncherAndOut(),
                            420, cards.Root());
    bootrun::ExpectInOrder(
        run.result.out, {"**QT**:bdatavalid:1\n", "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
    const Settings saved = Read(cards.File("zelvo.sav"));
    EXPECT_EQ(saved.effects, 255u) << name;
    EXPECT_EQ(saved.music, 255u) << name;
    EXPECT_NE(saved.initials, "QQQ") << name;
    EXPECT_EQ(saved.group0, 0u) << name;
  }
  // Booted first with only the all-zero file on the card: no option file, no save.
  const zelvo_test::CardFolder cards("options-first");
  WriteAll(cards.File("zelvo.sav"), std::vector<uint8_t>(4864, 0));
  const Booted run = Boot("zelvo_game", "options_first", "", 80, cards.Root());
  bootrun::ExpectInOrder(run.result.out, {"**QT**:bdatavalid:0\n", "**QT**:ret2 = -1\n",
                                          "**MC**:No memcard, or No speical directory!\n",
                                          "g_stGameOptionInfo.autosave : 1\n"});
}
