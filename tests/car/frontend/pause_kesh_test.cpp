// pause_kesh_test.cpp -- the car racer's build of the pause overlay, driven by an input script
// over the game's own input: opening and closing in a race and on a front-end screen, the menu's
// cursor with and without a race, the screen size held to its limit and taken back, the first
// controls picture, the in-race menu holding the game's freeze, EXIT RACE with START on the next
// frame, and EXIT GAME through the card pages to a save and the launcher.
#include "car/frontend/pause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/portglue/screensize.h"
#include "car/probe/standins/standins.h"
#include "console/ee/kernel.h"
#include "port/ps2pad.h"
#include "tests/support/car/sound_asks.h"
#include "tests/support/scripted_pads.h"

namespace
{
namespace ee = console::ee;

std::string Tap(int field, const char* button, int held = 3)
{
  return std::to_string(field) + " 0 press " + button + "\n" + std::to_string(field + held) +
         " 0 release " + button + "\n";
}

// The overlay and the game as they stood after a field's update.
struct Snap
{
  int open, page, selection, editLevel, storedLevel, controls, pending, step, inset;
  bool clockPaused;
  uint32_t nextMode;
};

struct Trace
{
  std::map<uint64_t, Snap> snaps;
  // The stand-ins' calls and what the sound system was asked ("stop all", "resume all", then
  // "cue:N" for each sound started and still playing at the field's end, oldest first).
  std::vector<std::pair<uint64_t, std::string>> calls;
  // The snapshot of the last field at or before `field`.
  const Snap& At(uint64_t field) const { return std::prev(snaps.upper_bound(field))->second; }
  // The calls made in fields [from, to).
  std::vector<std::string> Calls(uint64_t from, uint64_t to) const
  {
    std::vector<std::string> out;
    for (const auto& [field, call] : calls)
      if (field >= from && field < to)
        out.push_back(call);
    return out;
  }
};

// Whether `want` appears in `calls` in this order, other calls between.
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& want)
{
  size_t n = 0;
  for (const std::string& c : calls)
    if (n < want.size() && c == want[n])
      n++;
  return n == want.size();
}

bool Has(const std::vector<std::string>& calls, const std::string& call)
{
  for (const std::string& c : calls)
    if (c == call)
      return true;
  return false;
}

// The script. A: a race; START opens, the cursor stops at both ends, START closes a question.
// B (from 200): the main menu, no race; the question's row 3 kept, used as SCREEN SIZE; EXIT
// RACE skipped; the screen size held left for 150
// fields then taken back, then set right and kept; the first controls picture; TRIANGLE
// closes. C (660): the in-race menu open; START opens and closes without touching the game.
// D (720): EXIT RACE YES with START on the next field; E (1000): the next EXIT RACE asks. F
// (1120): EXIT GAME with no card, a card put in and pulled while saving, an unformatted card
// formatted, then the save and the launcher.
std::string Script()
{
  std::string s = Tap(20, "START") + Tap(40, "UP");
  for (int f = 60; f <= 140; f += 20)
    s += Tap(f, "DOWN");
  s += Tap(160, "CROSS") + Tap(180, "START");
  s += Tap(220, "START") + Tap(240, "CROSS") + Tap(250, "TRIANGLE") + Tap(260, "DOWN") +
       Tap(280, "UP") + Tap(300, "CROSS");
  s += Tap(320, "LEFT", 150) + Tap(490, "TRIANGLE") + Tap(510, "CROSS") + Tap(530, "RIGHT", 10) +
       Tap(560, "CROSS") + Tap(580, "UP") + Tap(600, "CROSS") + Tap(620, "TRIANGLE") +
       Tap(640, "TRIANGLE");
  s += Tap(680, "START") + Tap(700, "START");
  s += Tap(720, "START") + Tap(740, "DOWN") + Tap(760, "DOWN") + Tap(780, "CROSS") +
       Tap(800, "UP") + Tap(820, "CROSS") + Tap(823, "START");
  s += Tap(1000, "START");
  for (int f = 1020; f <= 1060; f += 20)
    s += Tap(f, "DOWN");
  s += Tap(1080, "CROSS") + Tap(1100, "TRIANGLE");
  for (int f = 1120; f <= 1180; f += 20)
    s += Tap(f, "DOWN");
  s += Tap(1200, "CROSS") + Tap(1220, "UP") + Tap(1240, "CROSS") + Tap(1260, "START") +
       Tap(1300, "CROSS") + Tap(1320, "DOWN") + Tap(1340, "CROSS");
  return s;
}

// Up to the formatting page; toTheEnd runs on into the save and the launch, which ends the
// process (the launcher is not on the test's disc).
Trace RunScript(bool toTheEnd)
{
  const test_support::ScriptedPads pads("pause-kesh", Script());
  gs_SetFrameRate(60);
  input_InitButtonMap();
  g_numPlayers = 1;
  g_gameType = 0;
  g_playerControls[0].port = 0;
  g_gameMode = g_gameModeNext = MODE_RACING;
  g_padConfig = 1;
  g_autosave = 1;
  g_optionsLoaded = 1;
  g_raceRestart = 1; // the race is left for a new one: no track to unload here
  standins::Card() = {};
  standins::Calls().clear();
  constexpr int MARK_TAG = 99; // the planted sound, apart from the game's tag 0
  Trace run;
  for (int i = 0; i < 2000; i++)
  {
    ee::WaitVBlankStart();
    const uint64_t field = ee::VBlankCount();
    if (field > 1346 && !toTheEnd)
      break;
    if (field >= 200 && field < 660)
      g_gameMode = MODE_MAINMENU;
    else if (field >= 660 && field < 720)
    {
      g_gameMode = MODE_RACING;
      g_inRaceMenuState = 1;
    }
    else if (field >= 720 && field < 730)
      g_inRaceMenuState = 4; // its options screen is open
    else if (field >= 900)
      g_gameMode = MODE_RACING;
    standins::PauseCard& card = standins::Card();
    if (field == 1280)
      card.present = 1;
    if (field == 1285)
      card.present = 0; // pulled during the saving page's countdown
    if (field == 1295)
    {
      card.present = 1;
      card.formatted = 0;
    }
    input_Read();
    if (field < 10)
      continue; // the pad library finds the controller first
    soundasks::StartWithoutBanks();
    const SoundHandle mark = soundasks::PlantPaused(MARK_TAG);
    pause_Update();
    for (const std::string& c : standins::Calls())
      run.calls.emplace_back(field, c);
    standins::Calls().clear();
    if (soundasks::StoppedAll())
      run.calls.emplace_back(field, "stop all");
    if (soundasks::Resumed(mark))
      run.calls.emplace_back(field, "resume all");
    for (int cue : soundasks::LiveCues(MARK_TAG))
      run.calls.emplace_back(field, "cue:" + std::to_string(cue));
    const PauseOverlay& o = pause_Overlay;
    run.snaps[field] = {g_pauseMenuOpen,   o.page,         o.selection,
                        o.editLevel,       o.storedLevel,  o.controlsPicture,
                        o.exitRacePending, o.autosaveStep, screensize_Inset(),
                        g_clockPaused,     g_gameModeNext};
  }
  g_raceRestart = 0;
  return run;
}

const Trace& Script1()
{
  static const Trace run = RunScript(false);
  return run;
}

TEST(KeshPause, StartOpensInARaceFreezingItAndTheMenuCursorNeverWraps)
{
  const Trace& r = Script1();
  EXPECT_EQ(r.At(19).open, 0);
  const Snap& opened = r.At(22);
  EXPECT_EQ(opened.open, 1);
  EXPECT_EQ(opened.page, PAUSE_PAGE_MENU);
  EXPECT_TRUE(opened.clockPaused);
  const auto openCalls = r.Calls(15, 25);
  EXPECT_TRUE(Has(openCalls, "stop all")) << "the game's sounds stop under it";
  EXPECT_TRUE(Has(openCalls, "cue:7")) << "started after the stop";
  // UP on RESUME stays; DOWN in a race passes EXIT RACE and stops on EXIT GAME.
  EXPECT_EQ(r.At(46).selection, PAUSE_ROW_RESUME);
  const int rows[] = {1, 2, 3, 4, 4};
  for (int n = 0; n < 5; n++)
    EXPECT_EQ(r.At(66 + 20 * n).selection, rows[n]) << n;
  EXPECT_TRUE(Has(r.Calls(40, 45), "cue:2")) << "a move that stays still sounds too";
  // EXIT GAME asks with NO selected; START closes the question and the game runs again.
  EXPECT_EQ(r.At(166).page, PAUSE_PAGE_EXIT_GAME);
  EXPECT_EQ(r.At(166).selection, PAUSE_ROW_NO);
  const Snap& closed = r.At(186);
  EXPECT_EQ(closed.open, 0);
  EXPECT_EQ(closed.page, PAUSE_PAGE_NONE);
  EXPECT_FALSE(closed.clockPaused);
  EXPECT_EQ(closed.controls, 1) << "START leaves the pad configuration's picture";
  const auto closeCalls = r.Calls(180, 186);
  EXPECT_TRUE(InOrder(closeCalls, {"music_Resume", "music_PlayForTrack"}));
  EXPECT_TRUE(Has(closeCalls, "resume all"));
  EXPECT_TRUE(Has(closeCalls, "cue:0"));
  EXPECT_FALSE(Has(closeCalls, "stop all"));
}

TEST(KeshPause, OffTheRaceExitRaceIsSkippedAndAStoredRowOfThreeActsAsTwo)
{
  const Trace& r = Script1();
  // Opened on the main menu with the question's NO (row 3) kept: CROSS takes it as SCREEN SIZE.
  EXPECT_EQ(r.At(226).open, 1);
  EXPECT_EQ(r.At(226).selection, PAUSE_ROW_EXIT_RACE);
  EXPECT_EQ(r.At(246).page, PAUSE_PAGE_SCREEN_SIZE);
  EXPECT_EQ(r.At(256).page, PAUSE_PAGE_MENU);
  EXPECT_EQ(r.At(256).selection, PAUSE_ROW_SCREEN_SIZE);
  // DOWN and UP pass EXIT RACE both ways.
  EXPECT_EQ(r.At(266).selection, PAUSE_ROW_EXIT_GAME);
  EXPECT_EQ(r.At(286).selection, PAUSE_ROW_SCREEN_SIZE);
  EXPECT_EQ(r.At(306).page, PAUSE_PAGE_SCREEN_SIZE);
}

TEST(KeshPause, ScreenSizeHeldToItsLimitIsTakenBackAndASetOneKept)
{
  const Trace& r = Script1();
  // LEFT held for 150 fields from level 0 ends at 100, the picture shrunk as it goes.
  EXPECT_EQ(r.At(370).editLevel, 370 - 320) << "one level a field from the press";
  EXPECT_EQ(r.At(469).editLevel, 100);
  EXPECT_EQ(r.At(469).inset, 100);
  // TRIANGLE takes the shown level back to the stored one.
  EXPECT_EQ(r.At(496).page, PAUSE_PAGE_MENU);
  EXPECT_EQ(r.At(496).editLevel, 0);
  EXPECT_EQ(r.At(496).inset, 0);
  // RIGHT for 10 fields and CROSS keep -10.
  EXPECT_EQ(r.At(566).storedLevel, -10);
  EXPECT_EQ(r.At(566).inset, -10);
}

TEST(KeshPause, TheFirstControlsVisitShowsTheFirstPictureThenThePadConfigurations)
{
  const Trace& r = Script1();
  EXPECT_EQ(r.At(606).page, PAUSE_PAGE_CONTROLS);
  EXPECT_EQ(r.At(606).controls, 0) << "whatever the pad configuration";
  EXPECT_EQ(r.At(626).page, PAUSE_PAGE_MENU);
  EXPECT_EQ(r.At(626).controls, 1);
  // TRIANGLE on the menu closes without touching the level or the picture.
  const Snap& closed = r.At(646);
  EXPECT_EQ(closed.open, 0);
  EXPECT_EQ(closed.storedLevel, -10);
  EXPECT_EQ(closed.inset, -10);
  EXPECT_EQ(closed.controls, 1);
  EXPECT_TRUE(Has(r.Calls(640, 646), "cue:1"));
}

TEST(KeshPause, WithTheInRaceMenuOpenNothingPausesOrResumes)
{
  const Trace& r = Script1();
  EXPECT_EQ(r.At(686).open, 1);
  EXPECT_EQ(r.At(706).open, 0);
  const auto calls = r.Calls(676, 710);
  EXPECT_FALSE(Has(calls, "stop all"));
  EXPECT_FALSE(Has(calls, "resume all"));
  EXPECT_FALSE(Has(calls, "music_Resume"));
  EXPECT_TRUE(Has(calls, "cue:7"));
  EXPECT_TRUE(Has(calls, "cue:0"));
}

TEST(KeshPause, ExitRaceRunsOnTheNextFrameEvenWithStartPressedThere)
{
  const Trace& r = Script1();
  EXPECT_EQ(r.At(786).page, PAUSE_PAGE_EXIT_RACE);
  EXPECT_EQ(r.At(786).selection, PAUSE_ROW_NO);
  EXPECT_EQ(r.At(806).selection, PAUSE_ROW_YES);
  EXPECT_EQ(r.At(823).pending, 2);
  // The field the START is seen on: the exit runs (a second's wait, the in-race menu's options
  // screen freed and the menu built afresh), the race is left and the overlay is closed.
  const Snap& after = r.At(900);
  EXPECT_EQ(after.open, 0);
  EXPECT_EQ(after.page, PAUSE_PAGE_NONE);
  EXPECT_EQ(after.selection, PAUSE_ROW_RESUME);
  EXPECT_EQ(after.pending, 0);
  EXPECT_EQ(after.nextMode, MODE_RACE_REQUESTED);
  EXPECT_TRUE(InOrder(r.Calls(824, 900), {"optscr_Free", "inrace_FreePage", "inrace_CreatePage"}));
  EXPECT_GE(r.snaps.upper_bound(824)->first, 824u + 60) << "the second's wait";
  EXPECT_EQ(g_inRaceMenuState, 0);
  // The next EXIT RACE asks again.
  EXPECT_EQ(r.At(1086).page, PAUSE_PAGE_EXIT_RACE);
  EXPECT_EQ(r.At(1099).page, PAUSE_PAGE_EXIT_RACE);
  EXPECT_EQ(r.At(1106).page, PAUSE_PAGE_MENU);
}

TEST(KeshPause, ExitGameThroughTheCardPagesSavesAndLeavesForTheLauncher)
{
  const Trace& r = Script1();
  EXPECT_EQ(r.At(1206).page, PAUSE_PAGE_EXIT_GAME);
  EXPECT_EQ(r.At(1246).page, PAUSE_PAGE_LEAVING);
  EXPECT_EQ(r.At(1250).step, AUTOSAVE_NO_CARD);
  EXPECT_EQ(r.At(1266).open, 1) << "START no longer closes";
  // A card put in: the saving page, then pulled during its countdown: the failure page.
  EXPECT_EQ(r.At(1282).step, AUTOSAVE_SAVING);
  EXPECT_EQ(r.At(1290).step, AUTOSAVE_SAVE_FAILED);
  // CONTINUE retries on an unformatted card: the format question, NO first, then YES.
  EXPECT_EQ(r.At(1306).step, AUTOSAVE_UNFORMATTED);
  EXPECT_EQ(r.At(1306).selection, 3);
  EXPECT_EQ(r.At(1326).selection, 4);
  EXPECT_EQ(r.At(1346).step, AUTOSAVE_FORMATTING);
}

TEST(KeshPauseDeathTest, TheSaveAfterTheFormatLeavesForTheLauncher)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Formatted after the formatting page's countdown, the option file and this program's save
  // written after the saving page's, the options sealed into the hand-off block, the launcher.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        RunScript(true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3),
      "kesh: mcCheckFormatted\n.*kesh: handoffSaveToCard:0\nkesh: handoffSaveToCard:2\n"
      "launch: hub.elf");
}
} // namespace
