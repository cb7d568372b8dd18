// pause_test.cpp -- the pause overlay: opening by START while allowed, the menu's cursor, the
// screen-size page, EXIT RACE and EXIT GAME with their questions, START closing, and the
// controller watch; the game's hooks, the pads and the font are the test's own.
#include "car/frontend/pause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/portglue/loadscr.h"
#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/profiles/mcsave.h"
#include "console/ee/kernel.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/sprite.h"

namespace
{
// The pad layer as the overlay reads it: per port this frame's newly pressed, held and
// released buttons, and which ports have no controller.
struct PadFake
{
  uint32_t pressed[4], held[4], released[4];
  bool missing[4];
};
PadFake g_pads;

// The game side: its flags and a log of the hooks' calls.
int g_allowed = 1, g_paused = 0, g_racing = 1, g_needed = 1;
std::vector<std::string> g_calls;
// The overlay's sounds, with the paused flag at the moment each was played.
struct Sound
{
  int sound, paused;
  bool operator==(const Sound&) const = default;
};
std::vector<Sound> g_sounds;

struct Line
{
  float x, y, scale;
  int grey;
  std::string text;
};
std::vector<Line> g_lines;
float g_scale = 1;
int g_grey = 0;
} // namespace

uint32_t padGetReleaseMask(int i)
{
  return g_pads.released[i];
}
uint32_t padGetPressMask(int i)
{
  return g_pads.pressed[i];
}
uint32_t padGetHeld(int i)
{
  return g_pads.held[i];
}
void padGetSticks(int, uint8_t* x, uint8_t* y, uint8_t* px, uint8_t* py, uint8_t* ry)
{
  *x = *y = *px = *py = *ry = 128;
}
int padIsMissing(int i)
{
  return g_pads.missing[i] ? 1 : 0;
}
int padq_PortCheck()
{
  return 1;
}
void padq_SetPortCheck(int) {}
int g_padMultitapConnected = 0;

int pause_IsAllowed()
{
  return g_allowed;
}
void pause_SetPaused(int paused)
{
  g_paused = paused;
}
int pause_IsPaused()
{
  return g_paused;
}
void pause_OnPause(int pausing)
{
  g_calls.push_back("OnPause " + std::to_string(pausing));
}
void pause_OnExitConfirm(int open, int keepMuted)
{
  g_calls.push_back("OnExitConfirm " + std::to_string(open) + " " + std::to_string(keepMuted));
}
void pause_RestoreAllow()
{
  g_calls.push_back("RestoreAllow");
}
int pause_RaceRunning()
{
  return g_racing;
}
int pause_PadsNeeded()
{
  return g_needed;
}
void pause_PlaySound(int sound)
{
  g_sounds.push_back({sound, g_paused});
}
void race_End(int reason, int arg)
{
  g_calls.push_back("race_End " + std::to_string(reason) + " " + std::to_string(arg));
}
void attract_ExitToLauncher()
{
  g_calls.push_back("ExitToLauncher");
}
void menu_StoreSettings()
{
  g_calls.push_back("StoreSettings");
}

// The card side: slot 1's record as the test sets it, and a log of the card work.
McSlotRecord g_mcSlots[MC_SLOT_RECORDS];
int32_t mcMultitap = 0;
namespace
{
int g_cardChanged = 0, g_formatOk = 1, g_saveFailsLeft = 0;
}
void mcRefreshStatus() {}
int mcSlotChanged(int)
{
  return 0;
}
void mcSync(int) {}
int mcCardChanged(int)
{
  return g_cardChanged;
}
int mcFormatCard(int)
{
  g_calls.push_back("Format");
  g_mcSlots[0].formatted = g_formatOk;
  return g_formatOk;
}
int handoffSaveToCard(int file)
{
  g_calls.push_back("Save" + std::to_string(file));
  if (g_saveFailsLeft > 0)
  {
    --g_saveFailsLeft;
    return -1;
  }
  return 1;
}
void loadscr_Content(int, const void*) {}

void fontSetColour(int r, int, int, int)
{
  g_grey = r == 96;
}
void fontSetLineWidth(int) {}
void fontSetScale(float x, float)
{
  g_scale = x;
}
void fontDrawText(float x, float y, const char* text)
{
  g_lines.push_back({x, y, g_scale, g_grey, text});
}
void sprDrawTexSprite(int, const SprVertex*, const SprVertex*) {}
void sprDrawRect(const SprVertex*, const SprVertex*) {}
// Services of the boat racer that its build of the port helper calls; unused here.
void llSetMode(int) {}
void* mem_Alloc(uint32_t)
{
  return nullptr;
}

namespace
{
// One frame: the buttons pressed (and let go) on port 0 this frame, and those held.
void Frame(uint32_t pressed = 0, uint32_t held = 0, uint32_t released = 0, int port = 0)
{
  g_pads = {};
  g_pads.pressed[port] = pressed;
  g_pads.held[port] = held | pressed;
  g_pads.released[port] = released;
  EXPECT_TRUE(pause_Update());
}

class Pause : public testing::Test
{
protected:
  void SetUp() override
  {
    pause_Overlay = {};
    g_allowed = 1;
    g_paused = 0;
    g_racing = 1;
    g_needed = 1;
    ctrl_removed = 0;
    ctrl_pausedByRemoval = 0;
    fade_SetLevel(0);
    g_calls.clear();
    g_sounds.clear();
    std::memset(g_mcSlots, 0, sizeof g_mcSlots);
    g_cardChanged = 0;
    g_formatOk = 1;
    g_saveFailsLeft = 0;
  }
  // From the menu to the leaving page: EXIT GAME, then YES.
  void ExitGame()
  {
    Open();
    pause_Overlay.selection = PAUSE_ROW_EXIT_GAME;
    Frame(0, 0, PADQ_CROSS);
    Frame(PADQ_UP);
    Frame(0, 0, PADQ_CROSS);
    ASSERT_EQ(pause_Overlay.page, PAUSE_PAGE_LEAVING);
    g_calls.clear();
  }
  // Frames with nothing pressed until the program leaves (at most limit); how many it took.
  int FramesUntilLeft(int limit)
  {
    for (int i = 1; i <= limit; ++i)
    {
      Frame();
      if (!g_calls.empty() && g_calls.back() == "ExitToLauncher")
        return i;
    }
    return -1;
  }
  bool Shows(const std::string& text)
  {
    for (const Line& l : Drawn())
      if (l.text == text)
        return true;
    return false;
  }
  // Opens the overlay from port 0 and forgets the calls it made.
  void Open()
  {
    Frame(PADQ_START);
    ASSERT_EQ(pause_Overlay.active, 1);
    g_calls.clear();
  }
  std::vector<Line> Drawn()
  {
    g_lines.clear();
    pause_DrawOverlay();
    return g_lines;
  }
};

TEST_F(Pause, StartOpensOnlyWhileAllowedAndTheHighestPortOwnsIt)
{
  g_allowed = 0;
  Frame(PADQ_START);
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(Drawn().empty());

  g_allowed = 1;
  g_pads = {};
  g_pads.pressed[0] = g_pads.pressed[1] = PADQ_START;
  pause_Update();
  EXPECT_EQ(pause_Overlay.active, 1);
  EXPECT_EQ(pause_Overlay.ownerPort, 1);
  EXPECT_EQ(pause_Overlay.page, PAUSE_PAGE_MENU);
  EXPECT_EQ(g_paused, 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"OnPause 1"});
  // Only the owner drives it: START on port 0 does not close it.
  Frame(PADQ_START, 0, 0, 0);
  EXPECT_EQ(pause_Overlay.active, 1);
  Frame(PADQ_START, 0, 0, 1);
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_EQ(g_paused, 0);
}

TEST_F(Pause, MenuCursorSkipsExitRaceOutsideARaceAndNeverWraps)
{
  struct Case
  {
    int racing, from;
    uint32_t button;
    int to;
  };
  const Case cases[] = {{1, 0, PADQ_UP, 0},   {1, 4, PADQ_DOWN, 4}, {1, 2, PADQ_DOWN, 3},
                        {1, 4, PADQ_UP, 3},   {0, 2, PADQ_DOWN, 4}, {0, 4, PADQ_UP, 2},
                        {0, 1, PADQ_DOWN, 2}, {0, 0, PADQ_UP, 0}};
  for (const Case& c : cases)
  {
    SetUp();
    g_racing = c.racing;
    Open();
    pause_Overlay.selection = c.from;
    Frame(c.button);
    EXPECT_EQ(pause_Overlay.selection, c.to) << c.racing << " " << c.from << " " << c.button;
  }
  // A stored EXIT RACE outside a race is drawn, and taken, as SCREEN SIZE.
  SetUp();
  g_racing = 0;
  Open();
  pause_Overlay.selection = PAUSE_ROW_EXIT_RACE;
  bool grey = false;
  for (const Line& l : Drawn())
    if (l.text == "EXIT RACE")
      grey = l.grey;
  EXPECT_TRUE(grey);
  EXPECT_EQ(pause_Overlay.selection, PAUSE_ROW_SCREEN_SIZE);
  Frame(0, 0, PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.page, PAUSE_PAGE_SCREEN_SIZE);
}

TEST_F(Pause, ScreenSizeCommitsWithCrossAndTriangleOrStartDiscard)
{
  Open();
  pause_Overlay.selection = PAUSE_ROW_SCREEN_SIZE;
  Frame(0, 0, PADQ_CROSS);
  ASSERT_EQ(pause_Overlay.page, PAUSE_PAGE_SCREEN_SIZE);
  for (int i = 0; i < 150; ++i)
    Frame(0, PADQ_LEFT);
  EXPECT_EQ(pause_Overlay.editLevel, 100);
  EXPECT_EQ(fade_GetLevel(), 100);
  EXPECT_EQ(fade_BorderX(), 100);
  EXPECT_EQ(fade_BorderY(), 75);
  // TRIANGLE puts the stored level back on screen.
  Frame(0, 0, PADQ_TRIANGLE);
  EXPECT_EQ(pause_Overlay.page, PAUSE_PAGE_MENU);
  EXPECT_EQ(fade_GetLevel(), 0);

  Frame(0, 0, PADQ_CROSS);
  for (int i = 0; i < 20; ++i)
    Frame(0, PADQ_RIGHT);
  EXPECT_EQ(fade_GetLevel(), -20);
  Frame(0, 0, PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.storedLevel, -20);
  EXPECT_EQ(pause_Overlay.page, PAUSE_PAGE_MENU);

  // START discards an uncommitted level and resumes.
  Frame(0, 0, PADQ_CROSS);
  for (int i = 0; i < 5; ++i)
    Frame(0, PADQ_LEFT);
  EXPECT_EQ(fade_GetLevel(), -15);
  Frame(PADQ_START);
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_EQ(fade_GetLevel(), -20);
  EXPECT_EQ(g_paused, 0);
  EXPECT_EQ(g_calls.back(), "OnPause 0");
  // The stored level and the menu row survive reopening.
  Open();
  EXPECT_EQ(pause_Overlay.editLevel, -20);
  EXPECT_EQ(pause_Overlay.selection, PAUSE_ROW_SCREEN_SIZE);
}

TEST_F(Pause, TriangleOnTheMenuClosesWithoutTouchingTheLevel)
{
  fade_SetLevel(30);
  pause_Overlay.storedLevel = 30;
  Open();
  Frame(0, 0, PADQ_TRIANGLE);
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_EQ(fade_GetLevel(), 30);
  EXPECT_EQ(g_calls, std::vector<std::string>{"OnPause 0"});
}

TEST_F(Pause, ExitRaceAsksThenEndsTheRaceOnTheNextFrame)
{
  Open();
  pause_Overlay.selection = PAUSE_ROW_EXIT_RACE;
  Frame(0, 0, PADQ_CROSS);
  ASSERT_EQ(pause_Overlay.page, PAUSE_PAGE_EXIT_RACE);
  EXPECT_EQ(pause_Overlay.selection, PAUSE_ROW_NO);
  // NO goes back to the menu and closes the question.
  Frame(0, 0, PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.page, PAUSE_PAGE_MENU);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnExitConfirm 1 0", "OnExitConfirm 0 0"}));

  g_calls.clear();
  pause_Overlay.selection = PAUSE_ROW_EXIT_RACE;
  Frame(0, 0, PADQ_CROSS);
  Frame(PADQ_UP);
  Frame(PADQ_UP); // clamped at YES
  EXPECT_EQ(pause_Overlay.selection, PAUSE_ROW_YES);
  Frame(0, 0, PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.active, 1);
  EXPECT_EQ(pause_Overlay.exitRacePending, 2);
  Frame();
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_EQ(g_paused, 0);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"OnExitConfirm 1 0", "OnExitConfirm 0 1", "race_End 1 0"}));
}

TEST_F(Pause, ExitGamePacksTheOptionsAndLeavesWithStartBlocked)
{
  console::ee::InitKernel();
  GameOptionInfo records[HANDOFF_OPTION_RECORDS] = {};
  records[0].pad_config = 3;
  records[2].autosave = 1;
  SetGameOptionInfo(records, sizeof records);
  pause_Vibration = 0;
  pause_Autosave = 0;
  Open();
  pause_Overlay.selection = PAUSE_ROW_EXIT_GAME;
  Frame(0, 0, PADQ_CROSS);
  ASSERT_EQ(pause_Overlay.page, PAUSE_PAGE_EXIT_GAME);
  bool asked = false;
  for (const Line& l : Drawn())
    asked |= l.text == "this game will be lost. Quit?";
  EXPECT_TRUE(asked);
  Frame(PADQ_UP);
  Frame(0, 0, PADQ_CROSS);
  ASSERT_EQ(pause_Overlay.page, PAUSE_PAGE_LEAVING);
  EXPECT_EQ(pause_Overlay.exitInProgress, 1);
  EXPECT_EQ(pause_Overlay.startBlocked, 1);
  bool saving = false;
  for (const Line& l : Drawn())
    saving |= l.text == "AUTO SAVE";
  EXPECT_TRUE(saving);
  // START no longer closes; the next frame packs the options and leaves.
  Frame(PADQ_START);
  EXPECT_EQ(pause_Overlay.active, 1);
  EXPECT_EQ(pause_Overlay.optionsPacked, 1);
  EXPECT_EQ(g_calls.back(), "ExitToLauncher");
  GameOptionInfo back[HANDOFF_OPTION_RECORDS];
  GetGameOptionInfo(back, sizeof back);
  EXPECT_EQ(back[0].pad_config, 3u);
  EXPECT_EQ(back[0].vibration, 0u);
  EXPECT_EQ(back[0].game, 1u);
  for (const GameOptionInfo& r : back)
    EXPECT_EQ(r.autosave, 0u);
  pause_Vibration = pause_Autosave = 1;
}

TEST_F(Pause, AMissingControllerFreezesTheGameBehindTheRemovedScreen)
{
  g_needed = 2;
  g_pads = {};
  g_pads.missing[1] = true;
  g_pads.pressed[0] = PADQ_START; // the overlay does not open meanwhile
  pause_Update();
  EXPECT_EQ(ctrl_removed, 1);
  EXPECT_EQ(ctrl_pausedByRemoval, 1);
  EXPECT_EQ(pause_Overlay.active, 0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"OnPause 1"});
  // The first frame of the screen chooses the port, the next ones show it.
  Drawn();
  EXPECT_EQ(ctrl_RemovedPort(), 2);
  const std::vector<Line> lines = Drawn();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "CONTROLLER REMOVED");
  // Back and CROSS let go on port 2: the game resumes.
  g_pads = {};
  g_pads.released[1] = PADQ_CROSS;
  g_calls.clear();
  Drawn();
  EXPECT_EQ(ctrl_removed, 0);
  EXPECT_EQ(ctrl_pausedByRemoval, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnPause 0", "RestoreAllow"}));
}
} // namespace

namespace
{
void GoodCard()
{
  g_mcSlots[0].present = 1;
  g_mcSlots[0].formatted = 1;
  g_mcSlots[0].hasIcon = 1;
  g_mcSlots[0].freeSpace = 8000;
}
} // namespace

TEST_F(Pause, LeavingWithAutosaveStoresTheSettingsBeforeEachCardWrite)
{
  console::ee::InitKernel();
  GoodCard();
  ExitGame();
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_SAVING);
  EXPECT_TRUE(Shows("Autosaving data. Do not remove"));
  // The saving page stays ten frames, then the option file and this program's save are
  // written, each after the settings went into the save image, and the program leaves.
  EXPECT_EQ(FramesUntilLeft(20), 12);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"StoreSettings", "Save0", "StoreSettings", "Save1",
                                               "ExitToLauncher"}));
  GameOptionInfo back[HANDOFF_OPTION_RECORDS];
  GetGameOptionInfo(back, sizeof back);
  for (const GameOptionInfo& r : back)
    EXPECT_EQ(r.autosave, 1u);
}

TEST_F(Pause, AFailedSaveAsksAgainAndRetries)
{
  console::ee::InitKernel();
  GoodCard();
  g_saveFailsLeft = 1;
  ExitGame();
  EXPECT_EQ(FramesUntilLeft(20), -1);
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_SAVE_FAILED);
  EXPECT_TRUE(Shows("Save failed! Check memory card"));
  g_calls.clear();
  Frame(PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_SAVING);
  EXPECT_EQ(FramesUntilLeft(20), 10); // the CROSS frame counts the first of the ten
  EXPECT_EQ(g_calls.front(), "StoreSettings");

  // The card pulled while the saving page counts down: the same failure, nothing written.
  SetUp();
  GoodCard();
  ExitGame();
  Frame();
  g_mcSlots[0].present = 0;
  Frame();
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_SAVE_FAILED);
  EXPECT_TRUE(g_calls.empty());
  // Its CONTINUE then finds no card; that page's CONTINUE leaves without autosave.
  Frame(PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_NO_CARD);
  EXPECT_TRUE(Shows("MEMORY CARD slot 1. If you"));
  Frame(PADQ_CROSS);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ExitToLauncher"}));
  EXPECT_EQ(pause_Autosave, 0);
  pause_Autosave = 1;
}

// The card checks: which page each card gives, and where CROSS on its first answer goes.
TEST_F(Pause, CardChecksAskBeforeSaving)
{
  struct Case
  {
    const char* name;
    void (*card)();
    int step;
    int afterCross; // -1: left without autosave
  };
  const Case cases[] = {
      {"unformatted", [] { g_mcSlots[0].formatted = 0; }, AUTOSAVE_UNFORMATTED,
       AUTOSAVE_WILL_BE_DISABLED},
      {"changed, with a save", [] { g_cardChanged = 1, g_mcSlots[0].hasSave = 1; },
       AUTOSAVE_OVERWRITE, AUTOSAVE_SAVING},
      {"changed, no save", [] { g_cardChanged = 1; }, AUTOSAVE_CARD_CHANGED, -1},
      {"wrong type", [] { g_mcSlots[0].wrongType = 1; }, AUTOSAVE_WRONG_CARD, -1},
      {"no room", [] { g_mcSlots[0].hasIcon = 0, g_mcSlots[0].freeSpace = 196; }, AUTOSAVE_NO_ROOM,
       -1},
  };
  console::ee::InitKernel();
  for (const Case& c : cases)
  {
    SetUp();
    pause_Autosave = 1;
    GoodCard();
    c.card();
    ExitGame();
    Frame();
    Frame();
    EXPECT_EQ(pause_Overlay.autosaveStep, c.step) << c.name;
    EXPECT_TRUE(g_calls.empty()) << c.name;
    Frame(PADQ_CROSS);
    if (c.afterCross < 0)
    {
      EXPECT_EQ(g_calls, (std::vector<std::string>{"ExitToLauncher"})) << c.name;
      EXPECT_EQ(pause_Autosave, 0) << c.name;
    }
    else
    {
      EXPECT_EQ(pause_Overlay.autosaveStep, c.afterCross) << c.name;
    }
  }
  // The unformatted card's Yes formats it; a failed format asks for a retry.
  SetUp();
  pause_Autosave = 1;
  GoodCard();
  g_mcSlots[0].formatted = 0;
  g_formatOk = 0;
  ExitGame();
  Frame();
  Frame(); // the question's cursor is placed on No
  Frame(PADQ_DOWN);
  EXPECT_EQ(pause_Overlay.selection, 4);
  Frame(PADQ_CROSS);
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_FORMATTING);
  for (int i = 0; i < 11; ++i)
    Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Format"}));
  EXPECT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_FORMAT_FAILED);
  EXPECT_TRUE(Shows("slot 1 and please try again."));
  pause_Autosave = 1;
}

TEST_F(Pause, EachPressPlaysItsSoundAndClosingPlaysItOnceTheGameRuns)
{
  const Sound open{PAUSE_SOUND_OPEN, 1}, select{PAUSE_SOUND_SELECT, 1}, back{PAUSE_SOUND_BACK, 1},
      cursor{PAUSE_SOUND_CURSOR, 1};
  struct Step
  {
    const char* what;
    uint32_t pressed, released;
    std::vector<Sound> heard;
  };
  const Step steps[] = {
      {"START opens", PADQ_START, 0, {open}},
      {"nothing", 0, 0, {}},
      {"DOWN", PADQ_DOWN, 0, {cursor}},
      {"UP", PADQ_UP, 0, {cursor}},
      {"UP on RESUME (no move)", PADQ_UP, 0, {cursor}},
      {"DOWN", PADQ_DOWN, 0, {cursor}},
      {"CROSS on CONTROLS", 0, PADQ_CROSS, {select}},
      {"TRIANGLE back", 0, PADQ_TRIANGLE, {back}},
      {"DOWN", PADQ_DOWN, 0, {cursor}},
      {"CROSS on SCREEN SIZE", 0, PADQ_CROSS, {select}},
      {"CROSS commits", 0, PADQ_CROSS, {select}},
      {"DOWN", PADQ_DOWN, 0, {cursor}},
      {"CROSS on EXIT RACE", 0, PADQ_CROSS, {select}},
      {"UP to YES", PADQ_UP, 0, {cursor}},
      {"TRIANGLE back", 0, PADQ_TRIANGLE, {back}},
      {"START closes: the game runs again first", PADQ_START, 0, {{PAUSE_SOUND_SELECT, 0}}},
      {"START opens", PADQ_START, 0, {open}},
      {"TRIANGLE closes: the game runs again first", 0, PADQ_TRIANGLE, {{PAUSE_SOUND_BACK, 0}}},
  };
  for (const Step& s : steps)
  {
    g_sounds.clear();
    Frame(s.pressed, 0, s.released);
    EXPECT_EQ(g_sounds, s.heard) << s.what;
  }
  // The card questions' cursor sounds only when it lands on an answer; CROSS always sounds.
  console::ee::InitKernel();
  SetUp();
  pause_Autosave = 1;
  GoodCard();
  g_mcSlots[0].formatted = 0;
  ExitGame();
  Frame();
  Frame(); // the cursor is placed on No
  ASSERT_EQ(pause_Overlay.autosaveStep, AUTOSAVE_UNFORMATTED);
  for (const Step& s :
       {Step{"UP past No", PADQ_UP, 0, {}}, Step{"DOWN to Yes", PADQ_DOWN, 0, {cursor}},
        Step{"DOWN past Yes", PADQ_DOWN, 0, {}}, Step{"CROSS", PADQ_CROSS, 0, {select}}})
  {
    g_sounds.clear();
    Frame(s.pressed, 0, s.released);
    EXPECT_EQ(g_sounds, s.heard) << s.what;
  }
  pause_Autosave = 1;
}
