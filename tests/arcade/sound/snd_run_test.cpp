// snd_run_test.cpp -- the sound processor's link under `board`, headless on the virtual clock:
// the boot and the start's reset in `cabinet`, the self-test's sound screens, and the volume
// buttons of a game that runs them (displays against tests/arcade/sound/golden, the words they
// send, the WAV's level).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"
#include "tests/support/wav_left.h"

namespace
{
namespace fs = std::filesystem;

// A battery RAM with the game volume 160 and "Attract Audio" at 2/3.
std::string Bram(const std::string& name)
{
  const std::string bram =
      testing::TempDir() + "snd-" + name + "-" + std::to_string(getpid()) + ".bram";
  const boardrun::Result made = boardrun::RunCommand(
      std::string(MKCABBRAM) + " " + bram + " --counter 0=160 --counter 1=0x82 " +
      "--counter 0x15=0x44 --counter 0x17=0x20011C26");
  EXPECT_EQ(made.status, 0) << made.out;
  return bram;
}

using cabshot::Has;
using cabshot::Press;
using cabshot::Presses;
using cabshot::Shot;

Shot Boot(const std::string& name, const std::string& image, int retraces,
          const std::string& script, const std::string& env)
{
  boardrun::Run r;
  r.image = image;
  r.retraces = retraces;
  r.script = script;
  r.env = env;
  return cabshot::Take(r, fs::path(testing::TempDir()) /
                              ("snd-run-" + name + "-" + std::to_string(getpid())));
}

// The game starts after the wheel check (two pushes of 180 frames).
constexpr int GAME = 480;
// VOL UP and VOL DOWN are pad 1's R1 and L1.
std::string Hold(int from, int to, const std::string& button)
{
  return "0 1 plug\n" + std::to_string(from) + " 1 press " + button + "\n" + std::to_string(to) +
         " 1 release " + button + "\n";
}

TEST(SoundRun, TheStartBootsTheProcessorAndSaysHello)
{
  const std::string bram = Bram("start");
  const Shot s = Boot("start", CABINET_BIN, 360, "", "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  boardrun::ExpectInOrder(s.run.out, {"sound program loaded", "command 0x8004", "command 0x8008"});
  EXPECT_EQ(s.run.out.find("stand-in: snd_"), std::string::npos) << s.run.out;
  EXPECT_TRUE(s.text.find("EXIT TO GAME") != std::string::npos) << s.text;
  std::remove(bram.c_str());
}

TEST(SoundRun, TheGameStartsWithTheAttractVolumeInForce)
{
  const std::string bram = Bram("versions");
  // The game volume, then the attract volume in force; the old software has no attract
  // command, so its attract volume (106) goes out as the master, with no mode word.
  struct Case
  {
    const char* sound;
    std::vector<std::string> words;
  } cases[] = {
      {"normal",
       {"parameter 0x00a0", "command 0x8007", "parameter 0x006a", "command 0x8002",
        "command 0x8007", "parameter 0x006a", "command 0x8001"}},
      {"old", {"parameter 0x00a0", "command 0x8006", "parameter 0x006a"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.sound);
    const Shot s = Boot(std::string("versions-") + c.sound, SND_VOLUME_GAME, GAME, "",
                        "BOARD_BRAM=" + bram + " BOARD_TRACE=sound BOARD_SOUND=" + c.sound);
    const std::string& out = s.run.out;
    const size_t from = out.find("command 0x8006");
    ASSERT_NE(from, std::string::npos) << out;
    boardrun::ExpectInOrder(out.substr(from), c.words);
    if (std::string(c.sound) == "old")
    {
      for (const char* none : {"command 0x8001", "command 0x8002", "command 0x8007"})
        EXPECT_EQ(out.find(none), std::string::npos) << none;
    }
  }
  std::remove(bram.c_str());
}

TEST(SoundRun, VolUpInPlayShowsTheDisplayThenStepsTheGameVolume)
{
  const std::string bram = Bram("up");
  // The first press only shows the display.
  const Shot shown = Boot("shown", SND_VOLUME_GAME, GAME + 46, Hold(GAME + 40, GAME + 80, "R1"),
                          "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  EXPECT_TRUE(shown.text.find("GAME VOLUME") != std::string::npos) << shown.text;
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/sound/golden/game_volume.png", shown.w, shown.h,
                                   shown.pixels, {.alpha = false}),
            "")
      << shown.text;
  EXPECT_EQ(shown.run.out.find("parameter 0x00a7"), std::string::npos) << shown.run.out;
  // Held: one 32-step every 6 calls.
  const Shot held = Boot("held", SND_VOLUME_GAME, GAME + 400, Hold(GAME + 40, GAME + 400, "R1"),
                         "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  boardrun::ExpectInOrder(held.run.out, {"parameter 0x00a7", "parameter 0x00af", "parameter 0x00b7",
                                         "parameter 0x00bf"});
  std::remove(bram.c_str());
}

TEST(SoundRun, TheWavsLevelFollowsTheVolume)
{
  const std::string bram = Bram("wav");
  const std::string wav = testing::TempDir() + "snd-" + std::to_string(getpid()) + ".wav";
  // VOL DOWN held from the game's start until the volume reaches 0.
  const int press = GAME + 60, end = GAME + 520;
  const Shot s = Boot("wav", SND_VOLUME_GAME, end, Hold(press, end, "L1"),
                      "BOARD_BRAM=" + bram + " CONSOLE_WAV=" + wav + " BOARD_TRACE=sound");
  const std::vector<int16_t> left = wavleft::Read(wav);
  std::remove(wav.c_str());
  ASSERT_GE(left.size(), size_t(end - 2) * 800) << s.run.out;
  // The retrace where a parameter went out, from the trace.
  auto at = [&s](const std::string& word)
  {
    const size_t w = s.run.out.find(word);
    const size_t r = s.run.out.rfind("retrace ", w);
    return w == std::string::npos ? 0 : std::stoi(s.run.out.substr(r + 8));
  };
  auto loud = [&left](int from, int to)
  { return wavleft::Loudness(left, size_t(from) * 800, size_t(to) * 800); };
  // Attract 106 at the start, the game's 160 once the press shows the display, then down.
  const double attract = loud(press - 30, press), game = loud(press + 8, press + 18);
  EXPECT_GT(attract, 100.0);
  EXPECT_NEAR(game / attract, 160.0 / 106.0, 0.15);
  const int r80 = at("parameter 0x0047"); // 71: well down the scale
  ASSERT_GT(r80, 0) << s.run.out;
  EXPECT_NEAR(loud(r80 + 2, r80 + 12) / game, 71.0 / 160.0, 0.1);
  const int r0 = at("parameter 0x0000");
  ASSERT_GT(r0, 0) << s.run.out;
  EXPECT_EQ(loud(r0 + 2, end - 2), 0.0) << "silent at 0";
  std::remove(bram.c_str());
}
// The self-test's main menu is up on the battery RAM above.
constexpr int MENU = 300;
// VIEW1 and VIEW3 held through the start unlock the hidden entries.
const std::string UNLOCK = "0 0 press SQUARE L3\n160 0 release SQUARE L3\n";

void ExpectGolden(const Shot& s, const std::string& name)
{
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/sound/golden/" + name + ".png", s.w, s.h, s.pixels,
                                   {.alpha = false}),
            "")
      << s.text;
}

// The block of a parameter word after `from` in the trace, or npos.
size_t After(const std::string& out, size_t from, const std::string& word)
{
  return from == std::string::npos ? from : out.find(word, from);
}

// ADJUST VOLUME, the main menu's first entry (VIEW1 SQUARE lowers, VIEW3 L3 raises, ABORT
// CROSS restores, REVERSE CIRCLE saves).
constexpr int VOLUME = MENU + 60; // the screen is up, its reset done

TEST(SoundScreens, AdjustVolumeShowsBothBarsWithTheTuneOn)
{
  const std::string bram = Bram("volume");
  const Shot s = Boot("volume", CABINET_BIN, VOLUME + 20, Press(MENU - 40, "CROSS"),
                      "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  for (const char* text :
       {"GAME", "ATTRACT", "2/3", "0  1  2  3  4  5  6  7  8  9 10 11",
        "To SAVE setting and exit, Press REVERSE", "To RESTORE old Setting, Press ABORT",
        "To ADJUST volume, Use MUSIC and VIEW BUTTONS"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  EXPECT_FALSE(Has(s, "Resetting sounds")) << s.text;
  ExpectGolden(s, "adjust_volume");
  // Unlocked, the values in place of the scale.
  const Shot numbers = Boot("volume-numbers", CABINET_BIN, VOLUME + 20,
                            UNLOCK + Press(MENU - 40, "CROSS"), "BOARD_BRAM=" + bram);
  EXPECT_FALSE(Has(numbers, "0  1  2  3")) << numbers.text;
  ExpectGolden(numbers, "adjust_volume_numbers");
  // The reset, the volume in force, then the self-test's tune.
  const std::string& out = s.run.out;
  const size_t screen = out.rfind("command 0x8004");
  boardrun::ExpectInOrder(out.substr(screen == std::string::npos ? 0 : screen),
                          {"command 0x8006", "parameter 0x00a0", "command 0x8007",
                           "parameter 0x006a", "command 0x8002", "command 0x8003"});
  std::remove(bram.c_str());
}

TEST(SoundScreens, LoweringTheGameVolumePullsTheAttractDownAndAbortRestores)
{
  const std::string bram = Bram("lower");
  // Three steps down from 160 at 2/3: 136 and 90; ABORT brings back 160 and 106.
  const std::string down =
      Press(MENU - 40, "CROSS") + Presses(VOLUME, {"SQUARE", "SQUARE", "SQUARE"});
  const Shot lowered =
      Boot("lower", CABINET_BIN, VOLUME + 60, down, "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  const std::string& out = lowered.run.out;
  const size_t tune = out.find("command 0x8003");
  ASSERT_NE(tune, std::string::npos) << out;
  boardrun::ExpectInOrder(out.substr(tune),
                          {"parameter 0x0098", "parameter 0x0065", "command 0x8002",
                           "parameter 0x0090", "parameter 0x0060", "parameter 0x0088",
                           "parameter 0x005a", "command 0x8002"});
  ExpectGolden(lowered, "volume_lowered");
  const Shot restored =
      Boot("restored", CABINET_BIN, VOLUME + 80, down + Press(VOLUME + 40, "CROSS"),
           "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  const std::string& again = restored.run.out;
  const size_t abort = After(again, again.find("parameter 0x005a"), "command 0x8006");
  ASSERT_NE(abort, std::string::npos) << again;
  boardrun::ExpectInOrder(again.substr(abort), {"parameter 0x00a0", "parameter 0x006a"});
  // Saved with REVERSE, the lowered volume is what the screen finds next time; restored, 160.
  const std::string reenter = Presses(VOLUME + 40, {"CIRCLE", "CROSS"});
  struct Case
  {
    const char* name;
    std::string script;
    const char* found;
  } cases[] = {
      {"saved", down + reenter, "parameter 0x0088"},
      {"kept", down + Press(VOLUME + 30, "CROSS") + reenter, "parameter 0x00a0"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string own = Bram(c.name);
    const Shot s = Boot(c.name, CABINET_BIN, VOLUME + 140, c.script,
                        "BOARD_BRAM=" + own + " BOARD_TRACE=sound");
    // The second screen's reset, then the volume it found.
    const size_t second =
        After(s.run.out, s.run.out.find("command 0x8000", s.run.out.find("parameter 0x005a")),
              "command 0x8004");
    ASSERT_NE(second, std::string::npos) << s.run.out;
    boardrun::ExpectInOrder(s.run.out.substr(second), {"command 0x8006", c.found});
    EXPECT_TRUE(Has(s, "ATTRACT")) << s.text;
    std::remove(own.c_str());
  }
  std::remove(bram.c_str());
}

TEST(SoundScreens, TheGamesMusicEntryPlaysInsteadOfTheSelfTestTune)
{
  const std::string bram = Bram("music");
  // The test switch (START) held from power-up opens the self-test over the game; its music
  // entry's routines start, step and stop the tune in place of 0x8003 and the stop-all word.
  const std::string script = "0 0 press START\n" + Press(130, "CROSS") + Press(220, "CIRCLE");
  const Shot s =
      Boot("music", SND_VOLUME_GAME, 300, script, "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  const std::string& out = s.run.out;
  const size_t screen = out.rfind("command 0x8004");
  ASSERT_NE(screen, std::string::npos) << out;
  const std::string after = out.substr(screen);
  boardrun::ExpectInOrder(after,
                          {"command 0x8002", "command 0x8011", "command 0x8013", "command 0x8012"});
  EXPECT_EQ(after.find("command 0x8003"), std::string::npos) << after;
  EXPECT_EQ(after.find("command 0x8000"), std::string::npos) << after;
  std::remove(bram.c_str());
}

TEST(SoundScreens, AMuteProcessorKeepsTheResetRetrying)
{
  const std::string bram = Bram("mute");
  // The start's boot waits out its 5,000,000 reads first.
  constexpr int MUTE_MENU = 420;
  const Shot s = Boot("mute", CABINET_BIN, MUTE_MENU + 80, Press(MUTE_MENU, "CROSS"),
                      "BOARD_BRAM=" + bram + " BOARD_SOUND=mute");
  EXPECT_TRUE(Has(s, "RE-TRYING SOUND RESET")) << s.text;
  EXPECT_TRUE(Has(s, "SOUND PROCESSOR NOT RESPONDING")) << s.text;
  ExpectGolden(s, "reset_retrying");
  // REVERSE gives up and the menu comes back.
  const Shot back = Boot("mute-back", CABINET_BIN, MUTE_MENU + 140,
                         Press(MUTE_MENU, "CROSS") + Press(MUTE_MENU + 80, "CIRCLE"),
                         "BOARD_BRAM=" + bram + " BOARD_SOUND=mute");
  EXPECT_TRUE(Has(back, "EXIT TO GAME")) << back.text;
  std::remove(bram.c_str());
}
// SOUND TEST, seven entries down the main menu (eight with the hidden ones shown), then its own
// menu's entry `entry` (0 SPEAKER TEST ... 3 ?MURL ERROR LOG), from SOUND_MENU on.
constexpr int SOUND_MENU = MENU + 80, SOUND_SCREEN = SOUND_MENU + 60;
std::string ToSoundTest(bool unlocked, int entry = -1)
{
  std::vector<std::string> down(unlocked ? 8 : 7, "TRIANGLE");
  down.push_back("CROSS");
  std::string s = (unlocked ? UNLOCK : "") + Presses(MENU - 40, down);
  if (entry >= 0)
  {
    std::vector<std::string> pick(size_t(entry), "TRIANGLE");
    pick.push_back("CROSS");
    s += Presses(SOUND_MENU, pick);
  }
  return s;
}

TEST(SoundScreens, SoundTestsShowTheStatusAndTheVersions)
{
  struct Case
  {
    const char* sound;
    const char* version;
  } cases[] = {{"normal", "KUV VERSION 1.07 PROJECT VERSION 1"},
               {"old", "KUV VERSION 1.06 PROJECT VERSION 1"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.sound);
    const std::string bram = Bram(std::string("status-") + c.sound);
    const Shot s = Boot(std::string("status-") + c.sound, CABINET_BIN, SOUND_MENU,
                        ToSoundTest(false), "BOARD_BRAM=" + bram + " BOARD_SOUND=" + c.sound);
    for (const char* text :
         {"SPEAKER TEST", "AUDIO CHECKSUMS", "SOUND CPU STATUS: GOOD", c.version})
      EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
    EXPECT_FALSE(Has(s, "SOUNDS BY NUMBER")) << "hidden\n" << s.text;
    if (std::string(c.sound) == "normal")
      ExpectGolden(s, "sound_tests");
    std::remove(bram.c_str());
  }
}

TEST(SoundScreens, SpeakerTestShowsTheVolumeOnTheScaleOfEleven)
{
  struct Case
  {
    int volume;
    const char* shown;
  } cases[] = {{255, "VOLUME: 11"}, {160, "VOLUME: 7"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.volume);
    const std::string bram = Bram("speaker-" + std::to_string(c.volume));
    boardrun::RunCommand(std::string(MKCABBRAM) + " " + bram +
                         " --counter 0=" + std::to_string(c.volume) +
                         " --counter 1=0x82 --counter 0x15=0x44 " + "--counter 0x17=0x20011C26");
    // ABORT plays the sound again; REVERSE stops everything.
    const std::string script = ToSoundTest(false, 0) + Presses(SOUND_SCREEN, {"CROSS", "CIRCLE"});
    const Shot s = Boot("speaker-" + std::to_string(c.volume), CABINET_BIN, SOUND_SCREEN - 4,
                        script, "BOARD_BRAM=" + bram);
    EXPECT_TRUE(Has(s, c.shown)) << s.text;
    EXPECT_TRUE(Has(s, "To test seat speaker")) << s.text;
    if (c.volume == 160)
      ExpectGolden(s, "speaker_test");
    const Shot after = Boot("speaker-after-" + std::to_string(c.volume), CABINET_BIN,
                            SOUND_SCREEN + 40, script, "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
    const std::string& out = after.run.out;
    boardrun::ExpectInOrder(out.substr(out.find("command 0x8009")),
                            {"command 0x800f", "command 0x8043", "command 0x8000"});
    EXPECT_TRUE(Has(after, "SPEAKER TEST")) << "back on the menu\n" << after.text;
    std::remove(bram.c_str());
  }
}

TEST(SoundScreens, AudioChecksumsCompareTheFirstSixteenAndCountTheRest)
{
  struct Case
  {
    const char* env;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"",
       {"U62 PASSED", "U61 PASSED", "U53 PASSED", "U49 PASSED", "U69 PASSED", "ALL CHECKSUMS OK"},
       {"NOTE ERRORS", "GOT "}},
      // Past the table: counted, never compared.
      {"BOARD_SOUND_CHECKSUMS=40",
       {"U69 PASSED", "GOT 40 CHECKSUMS, NEEDED 16", "NOTE ERRORS"},
       {"FAILED", "ALL CHECKSUMS OK"}},
      {"BOARD_SOUND_CHECKSUMS=3",
       {"U53 PASSED", "GOT 3 CHECKSUMS, NEEDED 16", "NOTE ERRORS"},
       {"U49", "FAILED"}},
      // The old software has no checksum command.
      {"BOARD_SOUND=old", {"SOUND CHECKSUMS NYI"}, {"CKSUM CMD SENT"}},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.env);
    const std::string name = "checksums-" + std::to_string(n++);
    const std::string bram = Bram(name);
    const Shot s = Boot(name, CABINET_BIN, SOUND_SCREEN, ToSoundTest(false, 1),
                        "BOARD_BRAM=" + bram + " " + c.env);
    for (const std::string& text : c.shown)
      EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
    for (const std::string& text : c.absent)
      EXPECT_FALSE(Has(s, text)) << text << "\n" << s.text;
    if (n == 1)
      ExpectGolden(s, "audio_checksums");
    if (n == 2)
      ExpectGolden(s, "audio_checksums_long");
    std::remove(bram.c_str());
  }
}

TEST(SoundScreens, SoundsByNumberSendsUpToTheFieldEditedLast)
{
  const std::string bram = Bram("by-number");
  // MUSIC raises the command's units to 0x8004 (the version request); ABORT sends it alone,
  // and its reply shows on row 28.
  const std::string script = ToSoundTest(true, 2) + Presses(SOUND_SCREEN, {"R3", "CROSS"});
  const Shot s = Boot("by-number", CABINET_BIN, SOUND_SCREEN + 40, script,
                      "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  for (const char* text :
       {"Command: *8004", "P0:  00C0", "P2:  0400", "P7:  0000", "SOUND CPU STATUS: GOOD", "0107"})
    EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
  ExpectGolden(s, "sounds_by_number");
  const std::string& out = s.run.out;
  const size_t entered = out.find("command 0x8014");
  ASSERT_NE(entered, std::string::npos) << out;
  boardrun::ExpectInOrder(out.substr(entered), {"parameter 0x0001", "command 0x8004"});
  // VIEW3 moves the cursor from the command's units to P0's top digit: editing P0 marks it,
  // its bit 15 stays clear, and the command goes with P0.
  const std::string with_p0 =
      ToSoundTest(true, 2) +
      Presses(SOUND_SCREEN, {"L3", "R3", "R3", "R3", "R3", "R3", "R3", "R3", "R3", "CROSS"});
  const Shot p0 = Boot("by-number-p0", CABINET_BIN, SOUND_SCREEN + 120, with_p0,
                       "BOARD_BRAM=" + bram + " BOARD_TRACE=sound");
  EXPECT_TRUE(Has(p0, "P0: *00C0")) << "0xC0 + 8 x 0x1000 wraps bit 15 off\n" << p0.text;
  const std::string& sent = p0.run.out;
  boardrun::ExpectInOrder(sent.substr(sent.find("command 0x8014")),
                          {"command 0x8003", "parameter 0x00c0"});
  std::remove(bram.c_str());
}

TEST(SoundScreens, ErrorLogReadsPairsAndFlagsAnOddCount)
{
  struct Case
  {
    const char* env;
    std::vector<std::string> shown;
  } cases[] = {
      {"BOARD_SOUND_LOG_WORDS=3", {"0004 0100 0004", "ODD # of ERRORS?", "RESETS:", "LOST DATA:"}},
      {"BOARD_SOUND_LOG_WORDS=4", {"0004 0100 0004 0101"}},
      {"", {"NO NEW ERRORS LOGGED"}},
      {"BOARD_SOUND=old", {"ERROR LOG NOT AVAILABLE"}},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.env);
    const std::string name = "log-" + std::to_string(n++);
    const std::string bram = Bram(name);
    const Shot s = Boot(name, CABINET_BIN, SOUND_SCREEN + 10, ToSoundTest(true, 3),
                        "BOARD_BRAM=" + bram + " " + c.env);
    for (const std::string& text : c.shown)
      EXPECT_TRUE(Has(s, text)) << text << "\n" << s.text;
    if (n == 1)
      ExpectGolden(s, "error_log_odd");
    if (n != 1)
    {
      EXPECT_FALSE(Has(s, "ODD # of ERRORS?")) << s.text;
    }
    std::remove(bram.c_str());
  }
}

TEST(SoundScreens, AbortHeldOnTheErrorLogClearsItAndAShortHoldKeepsIt)
{
  struct Case
  {
    int held;
    const char *shown, *gone;
  } cases[] = {
      {20, "NO NEW ERRORS LOGGED", "0004 0100"},
      {6, "0004 0100 0004 0101", "NO NEW ERRORS LOGGED"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.held);
    const std::string name = "log-held-" + std::to_string(c.held);
    const std::string bram = Bram(name);
    const int at = SOUND_SCREEN + 10;
    const std::string hold = std::to_string(at) + " 0 press CROSS\n" + std::to_string(at + c.held) +
                             " 0 release CROSS\n";
    const Shot s = Boot(name, CABINET_BIN, at + c.held + 40, ToSoundTest(true, 3) + hold,
                        "BOARD_BRAM=" + bram + " BOARD_SOUND_LOG_WORDS=4");
    EXPECT_TRUE(Has(s, c.shown)) << s.text;
    EXPECT_FALSE(Has(s, c.gone)) << s.text;
    std::remove(bram.c_str());
  }
}
} // namespace
