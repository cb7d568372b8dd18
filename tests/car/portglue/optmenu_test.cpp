// optmenu_test.cpp -- the options menu of the boat racer's build frame by frame: the page list
// and its wrap, the settings pages, the save and load pages on a faked card in slot 1 with
// their messages, and the bonus viewer's scroll, gallery, zoom and pan. The game side (pad
// word, stick step, sound call, settings store), the card side, the pads and the font are the
// test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "car/frontend/pause.h"
#include "car/portglue/bonus.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/optmenu.h"
#include "car/portglue/padq.h"
#include "car/profiles/mcsave.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/sprite.h"

namespace
{
// The boat racer's pad-word bits.
constexpr uint32_t CROSS = 0x2, TRIANGLE = 0x4, LEFT = 0x20, RIGHT = 0x40, UP = 0x80, DOWN = 0x100,
                   R1 = 0x1000;

// One text draw as fontDrawText received it. The tests compare position, size and readable text,
// so a moved or rescaled line fails as surely as a reworded one.
struct Line
{
  // scale is whatever fontSetScale was last given as its x factor at the moment of the draw; the y
  // factor is not kept.
  float x, y, scale;
  std::string text; // glyphs 0x7F as "(R)", 0x80 "(X)", 0x82 "(T)", 0x8B "(M)", 0x8C "(Z)"
};
// Run empties this list and g_shapes before it calls the menu, so both describe the latest frame
// and nothing older.
std::vector<Line> g_lines;
std::vector<std::string> g_shapes;
float g_scale = 1;
// Sounds, settings stores, formats and saves in the order they happened. Unlike the draw lists it
// grows over many frames, until SetUp, Open, Confirm or the test itself clears it.
std::vector<std::string> g_calls;
// Read through optmenu_GamePadReleased. Run sets it for one frame and puts it back to 0, so a
// button never carries over into the next frame.
uint32_t g_word = 0;
int g_stickStep = 0;
// 128 is a stick at rest. SetUp does not restore these three, so a test that pushes a stick has to
// put it back to 128 itself.
uint8_t g_stickX = 128, g_stickPrevX = 128, g_rightY = 128;

// The card in slot 1 as the test sets it.
bool g_gameSaveFile = false, g_optionFile = false, g_saveSealed = false;
// g_formatOk is both the result of a format and the formatted flag it leaves behind.
// g_saveFailsLeft counts the save calls still to fail: with 1, the first call returns -1 and the
// next one succeeds.
int g_formatOk = 1, g_saveFailsLeft = 0;
} // namespace

// ---- the game side --------------------------------------------------------------------------
uint32_t optmenu_GamePadReleased()
{
  return g_word;
}
int controls_StickStep(int)
{
  return g_stickStep;
}
int audio_Call(int id, int volume, int pan, int channel, int priority)
{
  char text[48];
  // The CURSOR, SELECT and BACK strings further down are compared with this text character by
  // character, so the format and those three must change together.
  std::snprintf(text, sizeof text, "sound 0x%x %d %d %d %d", id, volume, pan, channel, priority);
  g_calls.push_back(text);
  return 0;
}
void menu_StoreSettings()
{
  g_calls.push_back("StoreSettings");
}
int pause_IsPaused()
{
  return 0;
}
void pause_SetPaused(int) {}
void pause_OnPause(int) {}
void pause_RestoreAllow() {}
void loadscr_Content(int, const void*) {}
void llSetMode(int) {}
void* mem_Alloc(uint32_t)
{
  return nullptr;
}

// ---- the pads ---------------------------------------------------------------------------------
uint32_t padGetReleaseMask(int)
{
  return 0;
}
uint32_t padGetPressMask(int)
{
  return 0;
}
uint32_t padGetHeld(int)
{
  return 0;
}
// Just the left stick's x, its previous x and the right stick's y come from the test; the left
// stick's y stays centred, so no test here can pan up or down.
void padGetSticks(int, uint8_t* x, uint8_t* y, uint8_t* px, uint8_t* py, uint8_t* ry)
{
  *x = g_stickX;
  *px = g_stickPrevX;
  *y = *py = 128;
  *ry = g_rightY;
}
int padIsMissing(int)
{
  return 0;
}
int padq_PortCheck()
{
  return 1;
}
void padq_SetPortCheck(int) {}
int g_padMultitapConnected = 0;

// ---- the card side ------------------------------------------------------------------------------
McSlotRecord g_mcSlots[MC_SLOT_RECORDS];
int32_t mcMultitap = 0;
// Does nothing, so the slot record stays exactly as Card() filled it, however often the menu asks
// for a refresh.
void mcRefreshStatus() {}
int mcSlotChanged(int)
{
  return 0;
}
const char* mcGetTitle()
{
  return "BASLUS-37580";
}
int mcOpen(int, const char* path)
{
  // The whole path must match, title directory included. The option file never opens this way; its
  // presence is decided in CardRead by g_optionFile.
  return g_gameSaveFile && std::strcmp(path, "/BASLUS-37580/zelvo.sav") == 0 ? 3 : -1;
}
int mcClose(int)
{
  return 1;
}
int mcFormatCard(int)
{
  g_calls.push_back("Format");
  // The result also goes into the slot record, so after a good format the menu's next look at the
  // card finds it formatted and can go on to saving.
  g_mcSlots[0].formatted = g_formatOk;
  return g_formatOk;
}
int handoffSaveToCard(int file)
{
  g_calls.push_back("Save" + std::to_string(file));
  // The call is logged before it fails, so a failed attempt still shows up in g_calls as "Save0".
  if (g_saveFailsLeft > 0)
  {
    --g_saveFailsLeft;
    return -1;
  }
  return 1;
}

namespace
{
int CardReady(int)
{
  // Looked up at every call rather than fixed when the card is bound, so a test can pull the card
  // between two frames.
  return g_mcSlots[0].present;
}

// "option.sav": every record's vibration 0 and autosave 0. "zelvo.sav": a sealed save of one
// byte 7 when g_saveSealed, else a damaged one.
int CardRead(const char* name, void* buffer, int size)
{
  if (std::strcmp(name, "option.sav") == 0)
  {
    if (!g_optionFile)
      return 0;
    // Zeroed records differ from the defaults of 1 that SetUp gives vibration and autosave, which
    // is how a test tells loaded options from untouched ones.
    std::memset(buffer, 0, static_cast<size_t>(size));
    auto* records = static_cast<GameOptionInfo*>(buffer);
    for (int i = 0; i < HANDOFF_OPTION_RECORDS; ++i)
      records[i].game = 1;
    return 1;
  }
  if (std::strcmp(name, "zelvo.sav") == 0 && g_gameSaveFile)
  {
    std::memset(buffer, 0, static_cast<size_t>(size));
    auto* words = static_cast<uint32_t*>(buffer);
    words[0] = 1;
    // The seal is the complement of the payload's sum: the one byte is 7, so the word is ~7, or
    // 0xFFFFFFF8. With 0 here the seal does not fit and the load ends in "no valid data for this
    // game."
    words[1] = g_saveSealed ? ~7u : 0;
    // The payload starts at byte 8, behind the two 32-bit words, and arrives as
    // g_handoffBlock.payload[0] after a good load.
    static_cast<uint8_t*>(buffer)[8] = 7;
    return 1;
  }
  return 0;
}
} // namespace

// ---- the font and sprites -----------------------------------------------------------------------
void fontSetColour(int, int, int, int) {}
void fontSetLineWidth(int) {}
void fontSetScale(float x, float)
{
  g_scale = x;
}
void fontDrawText(float x, float y, const char* text)
{
  std::string shown;
  for (const char* p = text; *p; ++p)
  {
    // Where plain char is signed, the byte 0x80 would be negative and never equal 0x80, so the
    // glyph codes are compared as unsigned values.
    const auto c = static_cast<unsigned char>(*p);
    shown += c == 0x7f   ? "(R)"
             : c == 0x80 ? "(X)"
             : c == 0x82 ? "(T)"
             : c == 0x8b ? "(M)"
             : c == 0x8c ? "(Z)"
                         : std::string(1, *p);
  }
  g_lines.push_back({x, y, g_scale, shown});
}
void sprDrawTexSprite(int texture, const SprVertex* from, const SprVertex* to)
{
  // Corners are cut to whole pixels, which keeps the expected strings short: a bar from 83,82 to
  // 238,112 with texture 1 reads "tex 1 83,82-238,112". Texture coordinates and colours are not
  // recorded.
  g_shapes.push_back("tex " + std::to_string(texture) + " " + std::to_string(int(from->x)) + "," +
                     std::to_string(int(from->y)) + "-" + std::to_string(int(to->x)) + "," +
                     std::to_string(int(to->y)));
}
void sprDrawRect(const SprVertex*, const SprVertex*) {}

namespace
{
// The texture numbers SetUp hands to the menu; they come back in the recorded shapes as "tex 1"
// for the bar and "tex 2" for the value arrows.
constexpr int BAR = 1, ARROW = 2;

// Drives optmenu_Run one frame at a time. A test goes to a page with Open, feeds buttons through
// Run, then checks the menu's state, the latest frame's drawing and the logged calls.
class OptionsMenuTest : public testing::Test
{
protected:
  // Several tests also call this by hand to start over inside one test, so it has to bring back
  // the menu, the card flags, the block and the record. Anything set on the card must be set after
  // it.
  void SetUp() override
  {
    optmenu_Reset();
    optmenu_State.resetDone = 0;
    optmenu_Bar = BAR;
    optmenu_Arrow = ARROW;
    bonus_State = {};
    // Starts at 0 so that finding 1 after Open(ROW_SAVE) proves that entering the page raised it.
    card_busy = 0;
    std::memset(g_mcSlots, 0, sizeof g_mcSlots);
    mcMultitap = 0;
    g_gameSaveFile = g_optionFile = g_saveSealed = false;
    g_formatOk = 1;
    g_saveFailsLeft = 0;
    g_calls.clear();
    handoffBindCard(CardReady, CardRead);
    // Gives the block's records the same vibration and autosave of 1 as the test's own record
    // below, so AllAutosave(1) holds from the start.
    handoffSetDefaults(1, 1);
    handoffSetChecksum(0);
    record = {};
    record.vibration = 1;
    record.autosave = 1;
  }

  // One frame of the menu with the pad-word bits let go (and the stick's step).
  int Run(uint32_t word = 0, int stickStep = 0, int game = 0)
  {
    // A page is drawn before the button is acted on: Run(RIGHT) on "On" still shows "On", and
    // "Off" appears in the following Run. That is why many checks come after one more empty Run.
    // The result is 1 in the frame the player leaves the menu.
    g_word = word;
    g_stickStep = stickStep;
    g_lines.clear();
    g_shapes.clear();
    const int done = optmenu_Run(game, &record);
    g_word = 0;
    g_stickStep = 0;
    return done;
  }
  // Frames with nothing let go.
  void Idle(int frames)
  {
    for (int i = 0; i < frames; ++i)
      Run();
  }
  bool Shows(const std::string& text) const
  {
    for (const Line& l : g_lines)
      if (l.text == text)
        return true;
    return false;
  }
  // Returns the first exact match or null. The pointer leads into g_lines, so it must not be used
  // after the next Run.
  const Line* Find(const std::string& text) const
  {
    for (const Line& l : g_lines)
      if (l.text == text)
        return &l;
    return nullptr;
  }
  bool Drew(const std::string& shape) const
  {
    for (const std::string& s : g_shapes)
      if (s == shape)
        return true;
    return false;
  }
  // From the list (cursor 0: Controller Setup) to visible row `row`, then CROSS.
  void Open(int row)
  {
    // Relies on the list being the open page and on DOWN wrapping: from row 5, row 2 is reached by
    // way of 0 and 1. A row outside 0 to 5 would loop forever. If the cursor is already there, no
    // DOWN is sent.
    while (optmenu_State.cursor != row)
      Run(DOWN);
    Run(CROSS);
    // Drops the cursor and select sounds of the way in, so a test's list of calls begins with what
    // happens on the page.
    g_calls.clear();
  }

  // The settings the pages read and write, handed to optmenu_Run by address. The block's own
  // option records are separate copies.
  GameOptionInfo record{};
};

const std::string CURSOR = "sound 0x45 255 155 5 110", SELECT = "sound 0x43 255 155 5 110",
                  BACK = "sound 0x47 255 155 5 110";
// Rows as the player sees them, counted from 0. Game Settings is not in the list and takes no
// number, so Controller Setup is row 0.
constexpr int ROW_CONTROLLER = 0, ROW_SAVE = 1, ROW_LOAD = 2, ROW_RESET = 3, ROW_AUTOSAVE = 4,
              ROW_BONUS = 5;

TEST_F(OptionsMenuTest, TheListShowsSixRowsWrapsBothWaysAndUpWinsOverCross)
{
  EXPECT_EQ(Run(), 0);
  const char* const rows[] = {"Controller Setup", "Save",         "Load",
                              "Reset Scores",     "Autosave: On", "Bonus Content"};
  for (int i = 0; i < 6; ++i)
  {
    const Line* l = Find(rows[i]);
    ASSERT_NE(l, nullptr) << rows[i];
    EXPECT_FLOAT_EQ(l->x, 88);
    // Rows are 30 apart from y 80, so the sixth, Bonus Content, sits at 230.
    EXPECT_FLOAT_EQ(l->y, 80 + 30.0f * i);
    EXPECT_FLOAT_EQ(l->scale, 0.84f);
  }
  EXPECT_FALSE(Shows("Game Settings"));
  EXPECT_TRUE(Shows("Zelvo Quillon") && Shows("OPTIONS"));
  const Line* select = Find("(X) SELECT");
  const Line* back = Find("(T) BACK");
  ASSERT_TRUE(select && back);
  EXPECT_FLOAT_EQ(select->y, 368);
  EXPECT_FLOAT_EQ(back->x, 450);
  EXPECT_TRUE(Drew("tex 1 83,82-238,112")); // the bar over the first visible row

  Run(UP);
  EXPECT_EQ(optmenu_State.cursor, 5);
  Run(DOWN);
  EXPECT_EQ(optmenu_State.cursor, 0);
  Run(0, -1); // the stick pushed down
  EXPECT_EQ(optmenu_State.cursor, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{CURSOR, CURSOR, CURSOR}));
  // UP and CROSS let go together: only the cursor moves.
  Run(UP | CROSS);
  EXPECT_EQ(optmenu_State.cursor, 0);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  // CROSS on the first visible row opens Controller Setup, not Game Settings.
  g_calls.clear();
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_CONTROLLER);
  EXPECT_EQ(g_calls, std::vector<std::string>{SELECT});
}

TEST_F(OptionsMenuTest, TriangleLeavesAndTheNextVisitKeepsTheRow)
{
  Run(DOWN);
  Run(DOWN);
  g_calls.clear();
  // The 1 ends this visit; the Run below starts the next one, where the cursor is still on row 2
  // and the bar at 82 + 2 * 30 = 142.
  EXPECT_EQ(Run(TRIANGLE), 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{BACK});
  record.autosave = 0;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(optmenu_State.cursor, 2);
  EXPECT_TRUE(Shows("Autosave: Off"));
  EXPECT_TRUE(Drew("tex 1 83,142-238,172"));
}

TEST_F(OptionsMenuTest, ControllerSetupWrapsTheValueAndWritesOnlyOnCross)
{
  // Set to 1 beforehand so that the 0 checked at the end can only come from the page's CROSS.
  record.pad_config = 1;
  Open(ROW_CONTROLLER);
  Run();
  EXPECT_TRUE(Shows("Vibration:") && Shows("On"));
  EXPECT_TRUE(Shows("(X) ACCEPT") && Shows("(T) CANCEL"));
  EXPECT_TRUE(Drew("tex 2 350,118-366,134") && Drew("tex 2 420,118-436,134"));
  Run(RIGHT);
  EXPECT_TRUE(Shows("On")); // drawn before the step
  Run();
  EXPECT_TRUE(Shows("Off"));
  Run(TRIANGLE);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(record.vibration, 1u); // nothing written
  EXPECT_EQ(g_calls, (std::vector<std::string>{CURSOR, BACK}));

  // The page must start from the record again, not from the cancelled "Off". From 1, LEFT wraps to
  // 0 and CROSS writes 0; had the cancelled value survived, LEFT would give 1.
  Run(CROSS);
  Run(LEFT);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(record.vibration, 0u);
  EXPECT_EQ(record.pad_config, 0u); // set to 0 even when it was 1
}

TEST_F(OptionsMenuTest, AutosaveOpensOnTheRecordsValueAndOnlyCrossLeaves)
{
  Open(ROW_AUTOSAVE);
  Run();
  // The step is the chosen answer, 1 for on and 0 for off, so the page opens on the record's
  // current value.
  EXPECT_EQ(optmenu_State.step, 1);
  EXPECT_TRUE(Drew("tex 1 240,275-560,305"));
  Run(TRIANGLE);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_AUTOSAVE);
  // With two answers DOWN from 1 wraps to 0, and CROSS then writes that 0 to the record and to the
  // option records of the block.
  Run(DOWN);
  EXPECT_EQ(optmenu_State.step, 0);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(record.autosave, 0u);
  for (const GameOptionInfo& r : g_handoffBlock.options)
    EXPECT_EQ(r.autosave, 0u);
}

TEST_F(OptionsMenuTest, ResetScoresAsksAndYesShowsTheMessageUntilCross)
{
  Open(ROW_RESET);
  // Preset to 1 to show that answering "No" actively writes 0 and does not merely leave the flag
  // alone.
  record.reserved2 = 1;
  Run(CROSS); // on "No"
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(record.reserved2, 0u);
  Run(CROSS);
  // The question opens on "No", so it takes a deliberate DOWN to reach "Yes".
  Run(DOWN);
  Run(CROSS);
  EXPECT_EQ(record.reserved2, 1u);
  Run();
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_RESET_SCORES);
  EXPECT_TRUE(Shows("High Scores reset successfully.") && Shows("(X) CONTINUE"));
  EXPECT_FLOAT_EQ(Find("(X) CONTINUE")->x, 324);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
}

TEST_F(OptionsMenuTest, GameSettingsWrapTheirValuesByGame)
{
  // Game 4: RIGHT on "Nasty" gives "Very Easy"; UP on row 1 goes to row 0.
  optmenu_EnterPage(0, &record);
  // 6 is the last of seven values for game 4, so RIGHT wraps to 0. The second row has four: LEFT
  // from 0 gives 3.
  optmenu_State.value1 = 6;
  Run(RIGHT, 0, 4);
  EXPECT_EQ(optmenu_State.value1, 0);
  Run(DOWN, 0, 4);
  Run(LEFT, 0, 4);
  EXPECT_EQ(optmenu_State.value2, 3);
  Run(UP, 0, 4);
  EXPECT_EQ(optmenu_State.step, 0);
  // RIGHT and CROSS together: the value changes, then it is written.
  Run(RIGHT | CROSS, 0, 4);
  EXPECT_EQ(record.reserved0, 1u);
  EXPECT_EQ(record.reserved1, 3u);
  // Game 6: one row; UP and DOWN do nothing.
  optmenu_EnterPage(0, &record);
  // Entering again loads value1 from the record, which now holds 1. With game 6 LEFT gives 0 and
  // the next LEFT wraps to 4, the last of five values.
  Run(DOWN, 0, 6);
  EXPECT_EQ(optmenu_State.step, 0);
  Run(LEFT, 0, 6);
  EXPECT_EQ(optmenu_State.value1, 0);
  Run(LEFT, 0, 6);
  EXPECT_EQ(optmenu_State.value1, 4);
}

// ---- save and load ------------------------------------------------------------------------------
class CardPagesTest : public OptionsMenuTest
{
protected:
  // Describes the card in slot 1 from scratch; the default of 8000 KB is well over the 196 KB a
  // new save needs. It must follow SetUp, which wipes the slot records.
  void Card(bool present, bool formatted, int freeKb = 8000, bool icon = false)
  {
    g_mcSlots[0] = {};
    g_mcSlots[0].checked = 1;
    g_mcSlots[0].present = present;
    g_mcSlots[0].formatted = formatted;
    g_mcSlots[0].freeSpace = freeKb;
    g_mcSlots[0].hasIcon = icon;
  }
  // The confirmation answered Yes.
  void Confirm()
  {
    Run(DOWN);
    Run(CROSS);
    // A failed ASSERT leaves this helper but not the test that called it, so later checks in that
    // test may fail as a consequence.
    ASSERT_EQ(optmenu_State.step, OPTIONS_STEP_CARD);
    g_calls.clear();
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> out;
    // Keeps the body of a card message, which is drawn at x 250 from y 150 down, and drops the
    // headings and button hints.
    for (const Line& l : g_lines)
      if (l.x == 250 && l.y >= 150)
        out.push_back(l.text);
    return out;
  }
  bool AllAutosave(uint32_t value) const
  {
    // Checks the menu's record together with the block's records, because switching autosave off
    // has to reach both.
    bool all = record.autosave == value;
    for (const GameOptionInfo& r : g_handoffBlock.options)
      all = all && r.autosave == value;
    return all;
  }
};

TEST_F(CardPagesTest, SaveMessagesByCard)
{
  struct Case
  {
    const char* what;
    bool present, formatted, icon, multitap;
    int freeKb;
    std::vector<std::string> lines;
    float scale;
  };
  // The cases also fix the order of the checks: the unformatted card has 0 KB free yet gets the
  // format question, not the space message. 100 KB is below the 196 KB needed, but a card that
  // already has the title directory goes straight to saving.
  const Case cases[] = {
      {"no card",
       false,
       false,
       false,
       false,
       8000,
       {"No memory card ", "(8MB)(for PlayStation(R)2) in", "MEMORY CARD slot 1. If",
        "you continue, auto-save", "will be disabled."},
       0.8f},
      {"unformatted, with a multitap",
       true,
       false,
       false,
       true,
       0,
       {"Memory card", "(8MB)(for PlayStation(R)2) in", "MEMORY CARD slot 1-A is",
        "unformatted, Format memory", "card (8MB)(for PlayStation(R)2)?"},
       0.8f},
      {"no room",
       true,
       true,
       false,
       false,
       100,
       {"Insufficient free space on memory", "card (8MB)(for PlayStation(R)2) in ",
        "MEMORY CARD slot 1. Corvale", "Arcade Trovelle3 requires (196)KB ",
        "of free space to save all game", "data. If you continue, auto-save", "will be disabled."},
       0.77f},
      {"no room but the title directory is there",
       true,
       true,
       true,
       false,
       100,
       {"Saving data. do not remove ", "memory card", "(8MB)(for PlayStation(R)2)",
        "controller, or ", "reset/switch off the console."},
       0.8f},
  };
  for (const Case& c : cases)
  {
    SetUp();
    mcMultitap = c.multitap;
    Card(c.present, c.formatted, c.freeKb, c.icon);
    Open(ROW_SAVE);
    EXPECT_EQ(card_busy, 1);
    Confirm();
    Run();
    EXPECT_EQ(Texts(), c.lines) << c.what;
    ASSERT_NE(Find(c.lines[0]), nullptr) << c.what;
    EXPECT_FLOAT_EQ(Find(c.lines[0])->scale, c.scale) << c.what;
  }
}

TEST_F(CardPagesTest, SavingWithoutACardOrWithTooLittleRoomSwitchesAutosaveOffEverywhere)
{
  // The first round has no card, the second a formatted one with 100 KB, too little for a new
  // save. In both, CROSS accepts going on without saving.
  for (const bool present : {false, true})
  {
    SetUp();
    Card(present, true, 100);
    Open(ROW_SAVE);
    Confirm();
    Run(CROSS);
    EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST) << present;
    EXPECT_TRUE(AllAutosave(0)) << present;
    // The lone select sound shows that no store, format or save was tried on the way out.
    EXPECT_EQ(g_calls, std::vector<std::string>{SELECT});
  }
}

TEST_F(CardPagesTest, TheConfirmationsNoTouchesNothing)
{
  Card(true, true);
  Open(ROW_SAVE);
  Run();
  EXPECT_TRUE(Shows("SAVE SCORES AND SETTINGS") && Shows("Continue saving?"));
  EXPECT_TRUE(Shows("(8MB)(for PlayStation(R)2) in "));
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  // Open clears the calls again, so the check below sees just the select sound of the second "No".
  Open(ROW_LOAD);
  Run();
  EXPECT_TRUE(Shows("LOAD SCORES AND SETTINGS") && Shows("want to load?"));
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(g_calls, std::vector<std::string>{SELECT});
  EXPECT_TRUE(AllAutosave(1));
}

TEST_F(CardPagesTest, AnUnformattedCardDeclinedOrFormattedThenSaved)
{
  // "No": the page ends with autosave off for every game.
  Card(true, false);
  Open(ROW_SAVE);
  Confirm();
  Run(CROSS);
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"If you continue, auto-save", "will be disabled."}));
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_TRUE(AllAutosave(0));

  // "Yes": 40 frames of the formatting message, the format, then saving.
  SetUp();
  Card(true, false);
  Open(ROW_SAVE);
  Confirm();
  Run(DOWN);
  Run(CROSS);
  // The message stays up for 40 frames before the card is touched; the format itself comes in
  // frame 41. Saving then counts its own 40 frames from the start.
  for (int i = 1; i <= 40; ++i)
  {
    Run();
    ASSERT_EQ(Texts().at(0), "Formatting memory card ") << i;
  }
  EXPECT_TRUE(std::find(g_calls.begin(), g_calls.end(), "Format") == g_calls.end());
  Run();
  EXPECT_EQ(g_calls.back(), "Format");
  g_calls.clear();
  for (int i = 1; i <= 40; ++i)
  {
    Run();
    ASSERT_EQ(Texts().at(0), "Saving data. do not remove ") << i;
  }
  EXPECT_TRUE(g_calls.empty());
  Run();
  // Both files are written within one frame, with the settings stored again before each of them,
  // and the sound comes last.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"StoreSettings", "Save0", "StoreSettings", "Save1", SELECT}));
  Run();
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"High scores and settings were", "saved successfully."}));
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_TRUE(AllAutosave(1));
}

TEST_F(CardPagesTest, AFailedOrPulledSaveShowsSaveFailedAndCrossTriesAgain)
{
  Card(true, true);
  g_saveFailsLeft = 1;
  Open(ROW_SAVE);
  Confirm();
  // 40 frames of the message plus the one that saves. Save0 fails, so Save1 is not tried and no
  // sound is played.
  Idle(41);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"StoreSettings", "Save0"}));
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Save failed! Check memory",
                                               "card (8MB)(for PlayStation(R)2)",
                                               "in MEMORY CARD slot 1", "and please try again."}));
  Idle(5);
  EXPECT_EQ(optmenu_State.saveStatus, OPTIONS_CARD_FAILED); // it waits for CROSS
  Run(CROSS);
  g_calls.clear();
  // CROSS went back to the start of the saving message, so the retry takes the full 41 frames
  // again and logs the five calls of a complete save.
  Idle(41);
  EXPECT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(optmenu_State.step, OPTIONS_STEP_SUCCESS);

  // The card pulled during the saving message.
  SetUp();
  Card(true, true);
  Open(ROW_SAVE);
  Confirm();
  Idle(10);
  g_mcSlots[0].present = 0;
  // The first frame notices that the card is gone, the second draws the failure message.
  Run();
  Run();
  EXPECT_EQ(Texts().at(0), "Save failed! Check memory");
  g_mcSlots[0].present = 1;
  Idle(3);
  EXPECT_EQ(Texts().at(0), "Save failed! Check memory"); // until CROSS
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(CardPagesTest, LoadMessagesByCard)
{
  struct Case
  {
    const char* what;
    bool present, formatted, icon, saveFile;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no card",
       false,
       false,
       false,
       false,
       {"No memory card", "(8MB)(for PlayStation(R)2) in ", "MEMORY CARD slot 1. If you",
        " continue, scores and settings", " will not be loaded."}},
      {"unformatted",
       true,
       false,
       false,
       false,
       {"Memory card", "(8MB)(for PlayStation(R)2) in", "MEMORY CARD slot 1 is ", "unformatted."}},
      {"the save but no icon.sys",
       true,
       true,
       false,
       true,
       {"Memory card", "(8MB)(for PlayStation(R)2) in", "MEMORY CARD slot 1 has ",
        "no valid data for this game.", "If you continue, scores and",
        "settings will not be loaded."}},
      {"both",
       true,
       true,
       true,
       true,
       {"Loading data. do not remove ", "memory card", "(8MB)(for PlayStation(R)2)",
        "controller, or reset/switch", "off the console."}},
  };
  for (const Case& c : cases)
  {
    SetUp();
    Card(c.present, c.formatted, 8000, c.icon);
    // Has to come after SetUp, which resets the flag.
    g_gameSaveFile = c.saveFile;
    Open(ROW_LOAD);
    Confirm();
    Run();
    EXPECT_EQ(Texts(), c.lines) << c.what;
  }
}

TEST_F(CardPagesTest, LoadingTakesTheOptionsOnlyWithAGoodSave)
{
  // The option file reads, the game's save does not: no valid data, the options and the save
  // the block held unchanged.
  g_handoffBlock.payload[0] = 42;
  handoffSetChecksum(1);
  Card(true, true, 8000, true);
  g_optionFile = g_gameSaveFile = true;
  g_saveSealed = false;
  Open(ROW_LOAD);
  Confirm();
  Idle(41);
  Run();
  EXPECT_EQ(Texts().at(3), "no valid data for this game.");
  // The option file on the card holds 0 for vibration, so a 1 here proves that its records were
  // read but not taken over.
  EXPECT_EQ(record.vibration, 1u);
  EXPECT_TRUE(AllAutosave(1));
  EXPECT_EQ(g_handoffBlock.options[0].vibration, 1u);
  EXPECT_EQ(g_handoffBlock.payload[0], 42);
  EXPECT_EQ(handoffIsValid(), 1);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);

  // Both read: the records come from the card and the block holds the save.
  g_saveSealed = true;
  Open(ROW_LOAD);
  Confirm();
  Idle(41);
  Run();
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"High scores and settings were", "loaded successfully."}));
  EXPECT_EQ(record.vibration, 0u);
  EXPECT_EQ(record.autosave, 0u);
  EXPECT_EQ(g_handoffBlock.payload[0], 7);
  EXPECT_EQ(handoffIsValid(), 1);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
}

TEST_F(CardPagesTest, ACardPulledWhileLoadingShowsLoadFailed)
{
  Card(true, true, 8000, true);
  g_optionFile = g_gameSaveFile = g_saveSealed = true;
  Open(ROW_LOAD);
  Confirm();
  Idle(20);
  // Pulled after 20 of the 40 message frames, before anything is read, so the record keeps its
  // values. Here CROSS returns to the list, whereas after a failed save it tries again.
  g_mcSlots[0].present = 0;
  Run();
  Run();
  EXPECT_EQ(Texts().at(0), "Load failed! Check memory");
  EXPECT_EQ(record.vibration, 1u);
  Run(CROSS);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
}

// ---- the bonus viewer ---------------------------------------------------------------------------
TEST_F(OptionsMenuTest, BonusInfoScrollsBetweenItsFirstAndLastScreen)
{
  Open(ROW_BONUS);
  Run();
  EXPECT_TRUE(Shows("ZELVO QUILLON") && Shows("INFO") && Shows("GALLERY") && Shows("(T) BACK"));
  EXPECT_FALSE(Shows("OPTIONS")); // the viewer draws the whole screen
  Run(UP);
  EXPECT_EQ(bonus_State.cursor, 0);
  EXPECT_TRUE(g_calls.empty()); // no sound when the text does not move
  for (int i = 0; i < 50; ++i)
    Run(DOWN);
  EXPECT_EQ(bonus_State.cursor, BONUS_LAST_FIRST_LINE);
  EXPECT_EQ(BONUS_LAST_FIRST_LINE, 34);
  EXPECT_EQ(g_calls.size(), 34u);
  Run();
  // Lines 34-41 on the last screen, 30 apart from y 95.
  int shown = 0;
  // The text lines are told from the headings by their x of 80. Eight fit on a screen, the last at
  // y 95 + 7 * 30 = 305.
  for (const Line& l : g_lines)
    if (l.x == 80)
    {
      EXPECT_EQ(l.text, bonus_History[34 + shown]);
      EXPECT_FLOAT_EQ(l.y, 95 + 30.0f * shown);
      ++shown;
    }
  EXPECT_EQ(shown, 8);
  Run(TRIANGLE);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  EXPECT_EQ(g_calls.back(), BACK);
}

TEST_F(OptionsMenuTest, BonusGalleryWrapsItsTwoPicturesAndResumesWhereLeft)
{
  Open(ROW_BONUS);
  Run(R1);
  EXPECT_EQ(bonus_State.page, BONUS_PAGE_GALLERY);
  // With two pictures LEFT from 0 wraps to 1, and RIGHT from 1 wraps back to 0.
  Run(LEFT);
  EXPECT_EQ(bonus_State.cursor, 1);
  Run(RIGHT);
  EXPECT_EQ(bonus_State.cursor, 0);
  Run(RIGHT);
  Run(RIGHT);
  EXPECT_EQ(bonus_State.cursor, 0);
  Run();
  EXPECT_TRUE(Shows("(X) VIEW") && Shows("(T) BACK"));
  Run(TRIANGLE);
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_LIST);
  Run(CROSS); // the cursor stayed on Bonus Content
  EXPECT_EQ(optmenu_State.page, OPTIONS_PAGE_BONUS);
  EXPECT_EQ(bonus_State.page, BONUS_PAGE_GALLERY);
}

TEST_F(OptionsMenuTest, ThePictureViewPansUntilAnEdgeReachesTheCentreEitherWay)
{
  Open(ROW_BONUS);
  Run(R1);
  Run(RIGHT); // the second picture
  Run(CROSS);
  ASSERT_EQ(bonus_State.page, BONUS_PAGE_PICTURE);
  // 512 + 282 columns and 1,024 rows at 0.4, centred.
  EXPECT_EQ(bonus_Tiles[1].width, 282);
  // The picture is 794 * 0.4 = 317.6 wide on screen, so its left edge is at 161.2. The right-hand
  // tile follows 512 * 0.4 = 204.8 further on, at 366, and the lower row starts at 19.2 + 204.8 =
  // 224.
  EXPECT_FLOAT_EQ(bonus_Tiles[0].x, (640 - 794 * 0.4f) / 2);
  EXPECT_FLOAT_EQ(bonus_Tiles[1].x, bonus_Tiles[0].x + 512 * 0.4f);
  EXPECT_FLOAT_EQ(bonus_Tiles[2].y, (448 - 1024 * 0.4f) / 2 + 512 * 0.4f);
  Run();
  EXPECT_TRUE(Shows("(M) MOVE  (Z) ZOOM IN/OUT  (T) BACK"));
  // Held right: 4 pixels a frame until the left edge would pass the centre.
  g_stickX = 255;
  // More frames than the pan can use, so it ends at its limit; the way back gets 200 because it
  // has to cross both halves.
  Idle(100);
  const int right = bonus_State.panX;
  g_stickX = 0;
  Idle(200);
  const int left = bonus_State.panX;
  g_stickX = 128;
  const float x0 = (640 - 794 * 0.4f) / 2;
  // panX counts steps of 4 pixels. The left edge is 320 - 161.2 = 158.8 from the centre, which is
  // 39.7 steps, cut to 39; the other side gives -39 in the same way.
  EXPECT_EQ(right, static_cast<int>((320 - x0) / 4));
  EXPECT_EQ(left, -static_cast<int>((x0 + 794 * 0.4f - 320) / 4));
  // The right stick up zooms in, up to 70.
  g_rightY = 0;
  Idle(100);
  EXPECT_EQ(bonus_State.zoom, 70);
  // Centred again because SetUp leaves the sticks alone and a later test would otherwise go on
  // zooming.
  g_rightY = 128;
  Run(TRIANGLE);
  EXPECT_EQ(bonus_State.page, BONUS_PAGE_GALLERY);
}
} // namespace
