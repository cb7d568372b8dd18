// hiscore_test.cpp -- the high-score mode without its scene (the text screen): rank and insert
// with ties, the initials entry on the alphabet (blank, delete, end, the reserved codes), the
// table's camera steps, browsing, the floating letters' row layout, and the text screen's
// entry and table with the new row blinking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "boat/engine/padio.h"
#include "boat/engine/text.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hiscore.h"
#include "boat/game/menu.h"
#include "tests/support/boat/standins_audio.h"
#include "tests/support/boat/world_fixture.h"
#include "boat/sim/boattypes.h"
#include "tests/boat/game/menu_driver_fake.h"

namespace
{
// Drives the mode through its public calls and checks the global state they leave behind. Each
// test starts from a table filled with known times, enters the mode with a race time or none, then
// feeds one button press per update until the entry is finished or the table shows. Tables, cursor
// state, track flags and the audio log are shared globals, so a loop over cases has to reset them
// before the next case enters.
constexpr int TRACK = 3;

// Packs the boat into byte 0 and exactly three letters into bytes 1 to 3, with no terminator. The
// argument must therefore have three readable bytes; short names are padded, as in "A  ".
HiscoreEntry Row(int boat, const char* initials, float time)
{
  HiscoreEntry e{};
  e.initials[0] = static_cast<char>(boat);
  std::memcpy(e.initials + 1, initials, 3);
  e.time = time;
  return e;
}

// The length is given explicitly because the three letters have no terminator after them.
std::string Initials(const HiscoreEntry& e)
{
  return std::string(e.initials + 1, 3);
}

class Hiscore : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    std::string error;
    ASSERT_TRUE(boat_world_fixture::UseWorldRoot(&error)) << error;
  }
  // Some tests call this again inside their case loops, because entering a high score changes the
  // table and the entry state for the cases that follow.
  void SetUp() override
  {
    standin_audio::Reset();
    menu_driver_fake::Reset();
    padio_Reset();
    gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
    padio_Pads[0].connected = 1;
    padio_Pads[0].steering = 0.5f;
    menu_Init();
    // The text screen's fonts as the start-up leaves them (no textures needed here).
    text_Reset();
    text_Fonts[0].loaded = text_Fonts[1].loaded = 1;
    hiscore_Init();
    letter_ResetAll();
    // Ten rows of 100 s, 110 s, ... 190 s.
    for (int t = 0; t < HISCORE_TRACKS; ++t)
      for (int i = 0; i < HISCORE_ENTRIES; ++i)
        hiscore_Tables[t][i] = Row(i % 13, "OLD", 100.0f + 10.0f * static_cast<float>(i));
  }

  // Runs one frame with the given buttons newly pressed, then clears them so that the press can't
  // carry over into a later update. Without an argument it is an idle frame that only lets timers
  // and camera steps advance.
  static void Update(uint32_t pressed = 0)
  {
    controls_Latched[0].pressed = pressed;
    hiscore_Update();
    controls_Latched[0].pressed = 0;
  }
  static void Select() { Update(0x2); }
  static void MoveTo(int cursor)
  {
    // Each update moves the cursor one position. The bound of 50 ends the loop if the cursor gets
    // stuck, and the assertion below then reports it.
    for (int i = 0; i < 50 && hiscore_State.cursor < cursor; ++i)
      Update(CONTROLS_RIGHT);
    for (int i = 0; i < 50 && hiscore_State.cursor > cursor; ++i)
      Update(CONTROLS_LEFT);
    // A failed ASSERT returns only from this helper, so the calling test carries on with its next
    // line.
    ASSERT_EQ(hiscore_State.cursor, cursor);
  }
  static void Enter(const char* letters)
  {
    for (const char* c = letters; *c; ++c)
    {
      // The position in HISCORE_ALPHABET is also the cursor position. Each character must occur in
      // that string, since the pointer from strchr is used without a null check.
      MoveTo(static_cast<int>(std::strchr(HISCORE_ALPHABET, *c) - HISCORE_ALPHABET));
      Select();
    }
  }
};

TEST_F(Hiscore, RankAndInsertPutATieBelowTheOlderEntryAndDropTheTenth)
{
  struct Case
  {
    float time;
    // Equal times rank below the existing row: 100 s ties with index 0 and gets 1, and 180 s ties
    // with index 8 and gets 9. A tie with the last row, 190 s, leaves no place at all.
    int place; // -1: not a high score
  } cases[] = {{50.0f, 0},   {100.0f, 1},  {105.0f, 1}, {180.0f, 9},
               {189.99f, 9}, {190.0f, -1}, {500.0f, -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(hiscore_IsHighScore(TRACK, c.time) != 0, c.place >= 0);
    if (c.place < 0)
      continue;
    EXPECT_EQ(hiscore_RankOfTime(TRACK, c.time), c.place);
  }
  const HiscoreEntry mine = Row(4, "NEW", 100.0f);
  // Inserting at index 1 moves the old 110 s row to index 2 and the 180 s row from index 8 to 9.
  hiscore_InsertEntry(&mine, hiscore_RankOfTime(TRACK, 100.0f), TRACK);
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][0]), "OLD");
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][1]), "NEW");
  EXPECT_FLOAT_EQ(hiscore_Tables[TRACK][2].time, 110.0f);
  EXPECT_FLOAT_EQ(hiscore_Tables[TRACK][9].time, 180.0f); // 190 s fell off
}

TEST_F(Hiscore, EnteringAfterARaceStartsAnEntryOnlyForAHighScore)
{
  struct Case
  {
    int afterRace;
    float time;
    int state;
    // A null text means the time text isn't compared for that case.
    const char* text;
  } cases[] = {{1, 135.0f, HISCORE_ENTRY, "02:15.00"},
               {1, 190.0f, HISCORE_TABLE, "03:10.00"}, // equal to the tenth
               {1, 0.0f, HISCORE_TABLE, "DID NOT FINISH"},
               {0, 135.0f, HISCORE_TABLE, nullptr}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.time);
    SetUp();
    // A time of 0 counts as not finished rather than as the fastest time, and without a race even
    // 135 s starts no entry.
    hiscore_Enter(c.afterRace, TRACK, 6, c.time);
    EXPECT_EQ(hiscore_State.state, c.state);
    EXPECT_EQ(hiscore_State.sceneLoaded, 0);
    if (c.text)
    {
      EXPECT_STREQ(hiscore_State.timeText, c.text);
    }
    EXPECT_EQ(hiscore_IsEntryOver() != 0, c.state != HISCORE_ENTRY);
    if (c.state != HISCORE_ENTRY)
    {
      // The last row still holding 190 s shows that nothing was inserted, since an insertion would
      // have pushed it out.
      EXPECT_FLOAT_EQ(hiscore_Tables[TRACK][9].time, 190.0f);
      continue;
    }
    // The blank working row is in the table at once, with the player's boat.
    EXPECT_EQ(hiscore_State.place, 4);
    EXPECT_EQ(hiscore_State.cursor, HISCORE_CURSOR_START);
    EXPECT_EQ(Initials(hiscore_Tables[TRACK][4]), "   ");
    EXPECT_EQ(hiscore_EntryBoat(hiscore_Tables[TRACK][4]), 6);
    EXPECT_FLOAT_EQ(hiscore_Tables[TRACK][5].time, 140.0f);
  }
}

TEST_F(Hiscore, BlankDeleteAndThreeLettersMoveTheCursorToTheEndSign)
{
  hiscore_Enter(1, TRACK, 2, 95.0f);
  ASSERT_EQ(hiscore_State.place, 0);
  MoveTo(HISCORE_CURSOR_DELETE);
  Select(); // nothing to delete
  EXPECT_EQ(hiscore_State.entered, 0);
  Enter("A");
  MoveTo(HISCORE_CURSOR_BLANK);
  Select();
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][0]), "A  ");
  // A chosen blank counts as an entered letter. The text "A  " looks the same with one or two
  // entered, so only this counter tells them apart, and the next delete removes the blank rather
  // than the A.
  EXPECT_EQ(hiscore_State.entered, 2);
  MoveTo(HISCORE_CURSOR_DELETE);
  Select(); // the blank goes
  EXPECT_EQ(hiscore_State.entered, 1);
  Enter("B");
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][0]), "AB ");
  Enter("9");
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][0]), "AB9");
  EXPECT_EQ(hiscore_State.cursor, HISCORE_CURSOR_END);
  EXPECT_EQ(hiscore_State.state, HISCORE_ENTRY);
  char out[3];
  hiscore_GetInitials(out);
  EXPECT_EQ(std::string(out, 3), "AB9");
  // Cleared here so that the count below covers only the sounds from the end sign onwards.
  standin_audio::Log().clear();
  Select(); // the end sign
  EXPECT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
  EXPECT_EQ(hiscore_State.cameraStep, 2); // place 0-4 starts at the upper half
  Update();
  // The state manager's own finish after the player's changes nothing.
  const HiscoreState before = hiscore_State;
  // Finishing a second time must leave every byte of the state alone and must not play the finish
  // sound again, hence the single match counted below.
  hiscore_FinishEntry();
  EXPECT_EQ(std::memcmp(&before, &hiscore_State, sizeof(before)), 0);
  int finishSounds = 0;
  for (const std::string& line : standin_audio::Log())
    finishSounds += line.rfind("audio_Call 374 ", 0) == 0;
  EXPECT_EQ(finishSounds, 1);
  EXPECT_FALSE(hiscore_IsTableShown());
  for (int i = 0; i < 3 && !hiscore_IsTableShown(); ++i)
    Update();
  EXPECT_TRUE(hiscore_IsTableShown());
}

TEST_F(Hiscore, TheCursorStopsAtBothEndsSilently)
{
  hiscore_Enter(1, TRACK, 2, 95.0f);
  MoveTo(0);
  standin_audio::Log().clear();
  Update(CONTROLS_LEFT);
  EXPECT_EQ(hiscore_State.cursor, 0);
  EXPECT_TRUE(standin_audio::Log().empty());
  MoveTo(HISCORE_CURSOR_END);
  standin_audio::Log().clear();
  Update(CONTROLS_RIGHT);
  EXPECT_EQ(hiscore_State.cursor, HISCORE_CURSOR_END);
  EXPECT_TRUE(standin_audio::Log().empty());
  // One step left landing on END - 1 proves that the extra press to the right was not stored up
  // beyond the end.
  Update(CONTROLS_LEFT);
  EXPECT_EQ(hiscore_State.cursor, HISCORE_CURSOR_END - 1);
  ASSERT_FALSE(standin_audio::Log().empty());
  EXPECT_EQ(standin_audio::Log().back(), "audio_Call 372 150 127 5 110");
}

TEST_F(Hiscore, AForcedEndKeepsWhatWasEnteredAndALowPlaceStartsAtTheLowerHalf)
{
  hiscore_Enter(1, TRACK, 2, 175.0f);
  // 175 s follows the eight rows from 100 s to 170 s, so it lands at index 8.
  ASSERT_EQ(hiscore_State.place, 8);
  Enter("Q");
  hiscore_ForceFinish();
  EXPECT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
  EXPECT_EQ(Initials(hiscore_Tables[TRACK][8]), "Q  ");
  EXPECT_EQ(hiscore_State.cameraStep, 0);
  // Rows 0-7 hold 9 + 3 letters each after the 41 of the alphabet; the new row 9 + 1.
  EXPECT_EQ(hiscore_State.highlightFirst, 41 + 8 * 12);
  EXPECT_EQ(hiscore_State.highlightCount, 10);
  int frames = 0;
  while (!hiscore_IsTableShown() && frames < 200)
    Update(), ++frames;
  EXPECT_EQ(frames, 1 + 75 + 1 + 1); // move, wait, move, pass
}

TEST_F(Hiscore, ReservedCodesUnlockTrackGroups)
{
  struct Case
  {
    const char* code;
    // The number of leading group flags the code sets; the later ones must stay 0. The last case
    // has the same characters as the first in another order and unlocks nothing.
    int groups;
  } cases[] = {{"?ZL", 1}, {"?ZV", 2}, {"?QX", 6}, {"ZL?", 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.code);
    SetUp();
    uint32_t* g = track_GetGroupFlags();
    for (int i = 0; i < 6; ++i)
      g[i] = 0;
    hiscore_Enter(1, TRACK, 0, 95.0f);
    Enter(c.code);
    // The third letter has already moved the cursor to the end sign, so this press finishes the
    // entry.
    Select();
    ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(g[i], i < c.groups ? 1u : 0u) << i;
  }
}

TEST_F(Hiscore, BrowsingNeverShowsTrackNine)
{
  struct Case
  {
    int from, dir, to;
  } cases[] = {{0, MENU_LEFT, 0},  {0, MENU_RIGHT, 1},   {8, MENU_RIGHT, 10},
               {10, MENU_LEFT, 8}, {12, MENU_RIGHT, 12}, {12, MENU_LEFT, 11}};
  for (const Case& c : cases)
    EXPECT_EQ(hiscore_BrowseStep(c.from, c.dir), c.to) << c.from << " " << c.dir;
  hiscore_Enter(0, 8, 0, 0.0f);
  standin_audio::Log().clear();
  Update(CONTROLS_RIGHT);
  EXPECT_EQ(hiscore_State.track, 10);
  EXPECT_EQ(hiscore_State.cameraStep, 0);
  ASSERT_FALSE(standin_audio::Log().empty());
  EXPECT_EQ(standin_audio::Log().back(), "audio_Call 359 150 200 15 103");
  // Nine presses are enough from track 10: one goes to 8 over the skipped 9, and eight more reach
  // 0.
  for (int i = 0; i < 9; ++i)
    Update(CONTROLS_LEFT);
  EXPECT_EQ(hiscore_State.track, 0);
}

TEST_F(Hiscore, LetterLayoutSkipsBlanksAndPullsColonsAndPointsCloser)
{
  float x[32];
  const int n = letter_Layout("01:23.45", 8, 0.0f, 10.0f, x, 32);
  ASSERT_EQ(n, 8);
  // The steps into and out of ':' and '.' are 7 instead of 10, so the last character starts at 58
  // rather than 70.
  const float expected[8] = {0.0f, 10.0f, 17.0f, 24.0f, 34.0f, 41.0f, 48.0f, 58.0f};
  for (int i = 0; i < 8; ++i)
    EXPECT_FLOAT_EQ(x[i], expected[i]) << i;
  EXPECT_LT(x[7] + 10.0f, 80.0f); // narrower than eight advances
  EXPECT_EQ(letter_Layout("A B", 3, 0.0f, 10.0f, x, 32), 2);
  // The blank gets no position of its own but still takes up a full advance, which puts B at 20.
  EXPECT_FLOAT_EQ(x[1], 20.0f);
  EXPECT_EQ(letter_Layout("ABCDEF", 6, 0.0f, 10.0f, x, 4), 4); // capacity stops it silently

  struct TableRow
  {
    int row;
    const char* initials;
    // Nine is one rank digit plus the eight characters of the time. The row at index 9 prints "10"
    // and so has one letter more.
    int letters;
  } rows[] = {{0, "A  ", 9 + 1}, {9, "A  ", 9 + 1 + 1}, {3, "XYZ", 9 + 3}};
  for (const TableRow& r : rows)
  {
    char text[18];
    hiscore_RowText(Row(0, r.initials, 83.5f), r.row, text);
    EXPECT_EQ(std::strlen(text), 17u) << text;
    EXPECT_EQ(letter_Layout(text, 17, 685.0f, 20.25f, x, 32), r.letters) << text;
  }
  EXPECT_FLOAT_EQ(letter_RowZ(4, 0), 627.0f);
  EXPECT_FLOAT_EQ(letter_RowZ(5, 0), 524.0f);
  EXPECT_FLOAT_EQ(letter_RowZ(5, 1), 518.0f);
  EXPECT_EQ(letter_IndexOf(':'), 45);
  EXPECT_EQ(letter_IndexOf('.'), 46);
  EXPECT_EQ(letter_IndexOf('Z'), 44);
  // A character without a letter, such as lower-case 'a', gives index 0.
  EXPECT_EQ(letter_IndexOf('a'), 0);
}

TEST_F(Hiscore, HostileRowsPrintClampedAndBounded)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case
  {
    HiscoreEntry e;
    const char* row;
    const char* text;
  } cases[] = {
      {Row(255, "ABC", 1.0e9f), "10 ABC   99:40.00", nullptr}, // each field clamped
      {Row(13, "ABC", std::numeric_limits<float>::infinity()), "10 ABC   99:59.99", "99:59.99"},
      {Row(13, "ABC", 3.78352037e25f), "10 ABC   99:48.00", "99:48.00"}, // seconds exact
      {Row(12, "XY\0", -5.0f), "10 XY    00:00.00", nullptr},
      {Row(200, "QQQ", nan), "10 QQQ   00:00.00", nullptr},
  };
  for (const Case& c : cases)
  {
    // Room for the 17 characters of a row and its terminator.
    char row[18];
    hiscore_RowText(c.e, 9, row);
    EXPECT_STREQ(row, c.row);
    char line[64];
    hiscore_FormatRow(c.e, 9, line);
    // The boat byte picks an entry of boatNames, so values such as 255 have to be limited before
    // the lookup.
    EXPECT_NE(std::string(line).find(boatNames[hiscore_EntryBoat(c.e)]), std::string::npos);
    EXPECT_LE(hiscore_EntryBoat(c.e), HISCORE_MAX_BOAT);
    if (c.text)
    {
      char text[MENU_TIME_TEXT_BYTES];
      menu_FormatTime(c.e.time, text);
      EXPECT_STREQ(text, c.text);
    }
  }
  // Initials without a terminator print three letters and no more.
  HiscoreEntry full = Row(1, "ABC", 100.0f);
  char line[64];
  hiscore_FormatRow(full, 0, line);
  EXPECT_EQ(std::string(line).substr(0, 7), "1. ABC ");
}
} // namespace

namespace
{
// Glyphs one draw of the mode queues on the text screen.
int Glyphs(float seconds = 1.0f)
{
  // The queue is emptied first so that the returned count belongs to this one draw.
  text_Flush();
  text_QueueCount = 0;
  hiscore_Draw(seconds);
  return text_QueueCount;
}

TEST_F(Hiscore, TheTextScreenServesTheEntryAndTheTableWithTheNewRowBlinking)
{
  hiscore_Enter(1, TRACK, 2, 95.0f);
  ASSERT_EQ(hiscore_State.sceneLoaded, 0);
  // "ENTER INITIALS", the three slots, the 41 letters, the instruction line and the seconds.
  EXPECT_GE(Glyphs(), 14 + 41 + 40);
  Enter("OK");
  // Only a third letter moves the cursor to the end sign by itself; after two it has to be moved
  // there.
  MoveTo(HISCORE_CURSOR_END);
  Select();
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
  gameloop_FrameCounter = 40; // 40 % 20 < 12: the new row shows
  const int shown = Glyphs();
  gameloop_FrameCounter = 55; // 15: hidden
  const int hidden = Glyphs();
  // The row: "1.", "OK" and its blank, the boat's name and "01:35.00" (newlines queue nothing).
  EXPECT_GE(shown - hidden, 2 + 2 + 8);
  // The nine older rows must still be drawn while the new one is hidden. Each has at least 13
  // glyphs: two for "1.", three for "OLD" and eight for the time, before the boat's name.
  EXPECT_GT(hidden, 9 * 12);
  text_Flush();
}
} // namespace
