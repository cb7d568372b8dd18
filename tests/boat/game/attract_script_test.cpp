// The attract scripts: lines prepared onto their start ticks and run on them in file order, the
// keyword table's matching, and every bad script refused with nothing prepared.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/attract_script.h"
#include "boat/sim/camera.h"
#include "tests/boat/game/attract_script_fixture.h"
#include "tools/mkzelvodata/attract_content.h"

using attract_fixture::Aligned;
using attract_fixture::Line;
using attract_fixture::Script;

namespace
{
// A log of overlay starts that the tests empty before they look at it. overlayUpdates beside it is
// never reset, so a test has to compare it before and after a call.
std::vector<std::string> calls;
int overlayUpdates = 0;
} // namespace

// Takes the place of the game's overlay start and turns each call into one line of text. The kind
// is written before the enable flag: VIEW_BUTTON with parameters {1, 3} gives "overlay 16 1 3 0".
void attract_StartOverlay(int enable, int kind, uint32_t boat, uint32_t track)
{
  calls.push_back("overlay " + std::to_string(kind) + " " + std::to_string(enable) + " " +
                  std::to_string(boat) + " " + std::to_string(track));
}

void attract_UpdateOverlay()
{
  ++overlayUpdates;
}

namespace
{
// A script together with the memory it was prepared from. The params pointers in commands point
// into words, so words must live at least as long as the commands are used. Returning the struct
// by value is fine because moving a vector keeps its buffer at the same address.
struct Prepared
{
  std::vector<uint32_t> words;
  std::vector<AttractCommand> commands;
  AttractScriptError error;
};

Prepared Prepare(const std::vector<uint8_t>& bytes)
{
  Prepared p{Aligned(bytes), {}, ATTRACT_OK};
  // One element more than the script has lines, so data() points at real storage even when the
  // line count is 0. Users of commands must leave this last element out, as it is no line of the
  // script.
  p.commands.resize(attract_ScriptLineCount(p.words.data(), static_cast<uint32_t>(bytes.size())) +
                    1);
  p.error =
      attract_PrepareScript(p.words.data(), static_cast<uint32_t>(bytes.size()), p.commands.data());
  return p;
}

TEST(AttractScript, KeywordTableHoldsTwentySixEntriesEndingInTheEmptyNoOp)
{
  EXPECT_STREQ(attract_Commands[ATTRACT_KEYWORD_COUNT - 1].keyword, "");
  EXPECT_EQ(attract_Commands[ATTRACT_KEYWORD_COUNT - 1].code, 0);
  for (const AttractCommandDef& d : attract_Commands)
  {
    // No keyword may carry code 15, and a keyword holds at most 11 characters, which is why longer
    // names appear cut short, such as SCROLL_CRED.
    EXPECT_NE(d.code, 15);
    EXPECT_LE(std::strlen(d.keyword), 11u);
  }
}

TEST(AttractScript, KeywordsMatchInAnyCaseAndOnlyInFull)
{
  // A full match works both ways: GAMECAMERA is too short and GAMECAMERA12 too long for
  // GAMECAMERA1. DOLLY_TARGET fails because the table's word stops at the eleventh letter, and
  // RED_AROW_DE is found only with its single R.
  const struct
  {
    const char* word;
    int code; // -1: unknown
  } cases[] = {
      {"GAMECAMERA1", 1},
      {"gamecamera1", 1},
      {"Dolly_Targe", 14},
      {"SCROLL_CRED", 26},
      {"", 0},
      {"GAMECAMERA", -1},
      {"GAMECAMERA12", -1},
      {"DOLLY_TARGET", -1},
      {"RED_ARROW_DE", -1},
      {"RED_AROW_DE", 19},
      {"CAMERA", -1},
  };
  for (const auto& c : cases)
  {
    const AttractCommandDef* d = attract_FindCommand(c.word);
    if (c.code < 0)
    {
      EXPECT_EQ(d, nullptr) << c.word;
    }
    else
    {
      ASSERT_NE(d, nullptr) << c.word;
      EXPECT_EQ(d->code, c.code) << c.word;
    }
  }
}

// Each delay counts from the line before it, starting at tick 1. The 30.9 moves on 30 whole ticks,
// to 31; then 31 + 65535 = 65566 wraps to 30, and 2 more give 32. A later line can therefore have
// a lower tick than the one before it.
TEST(AttractScript, StartTicksFollowTheDelaysFromTickOneAndWrapAtSixteenBits)
{
  const Prepared p = Prepare(Script({
      {"GAMECAMERA1", 0, {2}},
      {"STATIONARY_", 0, {1, 90}},
      {"high_score_", 30.9f, {1, 4}},
      {"", 65535, {}},
      {"SCROLL_CRED", 2, {0, 1.5f}},
  }));
  ASSERT_EQ(p.error, ATTRACT_OK);
  const uint16_t ticks[] = {1, 1, 31, 30, 32};
  const uint16_t codes[] = {1, 5, 17, 0, 26};
  // Offsets from the start of the script: 4 bytes of file head, then 24 bytes of head per line
  // followed by 4 bytes per parameter. The first parameters are at 4 + 24 = 28, the second line's
  // at 28 + 4 + 24 = 56. The check also shows that params points into the script's own bytes.
  const uint32_t paramOffsets[] = {28, 56, 88, 120, 144};
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(p.commands[i].startTick, ticks[i]) << i;
    EXPECT_EQ(p.commands[i].code, codes[i]) << i;
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(p.commands[i].params) -
                  reinterpret_cast<const uint8_t*>(p.words.data()),
              paramOffsets[i])
        << i;
  }
}

TEST(AttractScript, BadScriptsAreRefusedWithTheirMessage)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint8_t> good = Script({{"GAMECAMERA1", 0, {1}}, {"KOVA_CAMERA", 4, {1, 2, 3}}});
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 4); // the last parameter missing
  std::vector<uint8_t> cutHead = good;
  // The second line's head runs from byte 32 to 56, so a cut at 48 leaves 16 of its 24 bytes.
  cutHead.resize(28 + 20); // the second line's head cut
  const struct
  {
    const char* name;
    std::vector<uint8_t> bytes;
    AttractScriptError error;
    const char* message; // null: any
  } cases[] = {
      {"no lines", Script({}), ATTRACT_EMPTY, nullptr},
      {"head only", std::vector<uint8_t>(2, 1), ATTRACT_EMPTY, nullptr},
      {"unknown keyword", Script({{"GAMECAMERA1", 0, {1}}, {"ZOOM", 0, {}, 77}}),
       ATTRACT_UNKNOWN_COMMAND, "UNKNOWN COMMAND IN ATTRACT SCRIPT, CHECK LINE NUMBER 77\n"},
      {"keyword one too long", Script({{"GAMECAMERA1X", 0, {1}, 5}}), ATTRACT_BAD_KEYWORD, nullptr},
      {"too few parameters", Script({{"KOVA_CAMERA", 0, {1, 2}, 12}}), ATTRACT_WRONG_COUNT,
       "ATTRACT SCRIPT LINE 12 HAS 2 PARAMETERS, IT SHOULD HAVE 3\n"},
      {"too many parameters", Script({{"", 0, {1}, 3}}), ATTRACT_WRONG_COUNT,
       "ATTRACT SCRIPT LINE 3 HAS 1 PARAMETERS, IT SHOULD HAVE 0\n"},
      {"negative parameter count", Script({{"GAMECAMERA1", 0, {}, 4, -1}}), ATTRACT_WRONG_COUNT,
       "ATTRACT SCRIPT LINE 4 HAS -1 PARAMETERS, IT SHOULD HAVE 1\n"},
      {"line count beyond the lines", Script({{"GAMECAMERA1", 0, {1}}}, 2), ATTRACT_SHORT, nullptr},
      {"huge line count", Script({{"GAMECAMERA1", 0, {1}}}, 65535), ATTRACT_SHORT, nullptr},
      {"parameters past the end", cut, ATTRACT_SHORT, nullptr},
      {"line head past the end", cutHead, ATTRACT_SHORT, nullptr},
      {"negative delay", Script({{"GAMECAMERA1", -1, {1}}}), ATTRACT_BAD_DELAY, nullptr},
      {"infinite delay", Script({{"GAMECAMERA1", inf, {1}}}), ATTRACT_BAD_DELAY, nullptr},
      {"NaN delay", Script({{"GAMECAMERA1", nan, {1}}}), ATTRACT_BAD_DELAY, nullptr},
      {"delay past 32 bits", Script({{"GAMECAMERA1", 5e9f, {1}}}), ATTRACT_BAD_DELAY, nullptr},
  };
  for (const auto& c : cases)
  {
    // The refusal messages go to standard output, so the capture has to surround the whole
    // preparation. It is ended before any check, so that a failing check still prints.
    testing::internal::CaptureStdout();
    const Prepared p = Prepare(c.bytes);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.error, c.error) << c.name;
    if (c.message)
    {
      EXPECT_EQ(out, c.message) << c.name;
    }
  }
  // The uncut script prepares, so the two cut versions above are refused for their missing bytes
  // and nothing else.
  EXPECT_EQ(Prepare(good).error, ATTRACT_OK);
}

// Entries must come in the same order as attract_ScriptNames, because one index i is used for
// both.
TEST(AttractScript, DataImageScriptsPrepareUnderTheirNames)
{
  const std::vector<r2build::Entry> entries = zelvoattract::Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(ATTRACT_SCRIPT_COUNT));
  for (int i = 0; i < ATTRACT_SCRIPT_COUNT; ++i)
  {
    EXPECT_EQ(entries[i].name, attract_ScriptNames[i]);
    const Prepared p = Prepare(entries[i].data);
    ASSERT_EQ(p.error, ATTRACT_OK) << i;
    bool credits = false;
    // k + 1 keeps the loop off the spare last element that Prepare adds.
    for (uint32_t k = 0; k + 1 < p.commands.size(); ++k)
      credits = credits || p.commands[k].code == 26;
    EXPECT_EQ(credits, i == 6) << i; // only the credits roll's script starts the roll
  }
}

TEST(AttractScript, MissingScriptLeavesNoCommands)
{
  // Starts from an empty state, so the count of 0 below can't be upset by a script another test
  // left set.
  attract_ClearScript();
  EXPECT_FALSE(attract_LoadScript(7));
  EXPECT_FALSE(attract_LoadScript(-1));
  EXPECT_EQ(attract_LastScriptError(), ATTRACT_NO_OBJECT);
  EXPECT_EQ(attract_ScriptCommandCount(), 0u);
  EXPECT_EQ(attract_RunScript(1), 0);
}

// The delays add up to start ticks 1, 6, 6, 6, 8, 10 and 11. The table then plays chosen ticks in
// rising order, with tick 6 given twice, first paused and then not.
TEST(AttractScript, CommandsRunOnTheirTicksInFileOrder)
{
  camera_Reset();
  gameloop_PauseFlags[0] = 0;
  Prepared p = Prepare(Script({
      {"VIEW_BUTTON", 0, {1, 3}},
      {"HIGH_SCORE_", 5, {1, 2}},
      {"", 0, {}},
      {"view_button", 0, {0, 1}},
      {"blue_boost_", 2, {1}},
      {"SCROLL_CRED", 2, {0, 2.5f}},
      {"GAMECAMERA2", 1, {3}},
  }));
  ASSERT_EQ(p.error, ATTRACT_OK);
  // The count is 7, the script's own lines, and not commands.size(), which is 8 with the spare
  // element. p stays in scope until the script is cleared, since the parameters are read from its
  // words.
  attract_SetScript(p.commands.data(), 7);
  // Cleared so that the values checked at the end can only come from the SCROLL_CRED line on tick
  // 10.
  attract_CreditsRoll = {};
  calls.clear();
  const struct
  {
    uint32_t tick;
    int paused;
    int ran;
    int overlayUpdate; // whether the overlay updated this tick
    std::vector<std::string> calls;
  } ticks[] = {
      {1, 0, 1, 0, {"overlay 16 1 3 0"}},
      {2, 0, 0, 1, {}},
      {6, 1, 0, 0, {}}, // paused: the tick's lines wait for their tick again
      {6, 0, 3, 0, {"overlay 17 1 0 2", "overlay 16 0 1 0"}},
      {8, 0, 1, 1, {}}, // a do-nothing command is not a camera command
      {10, 0, 1, 0, {}},
      {11, 0, 1, 0, {}},
      {12, 0, 0, 1, {}},
  };
  for (const auto& t : ticks)
  {
    gameloop_PauseFlags[0] = static_cast<uint32_t>(t.paused);
    calls.clear();
    const int before = overlayUpdates;
    EXPECT_EQ(attract_RunScript(t.tick), t.ran) << t.tick;
    EXPECT_EQ(overlayUpdates - before, t.overlayUpdate) << t.tick;
    EXPECT_EQ(calls, t.calls) << t.tick;
  }
  gameloop_PauseFlags[0] = 0;
  // All seven lines are used up, the paused tick having skipped none of them.
  EXPECT_EQ(attract_ScriptNextCommand(), 7u);
  EXPECT_EQ(attract_CreditsRoll.active, 1); // the start-up screen mode: 640 x 480
  EXPECT_FLOAT_EQ(attract_CreditsRoll.firstLine, 480.0f + 25.0f);
  EXPECT_FLOAT_EQ(attract_CreditsRoll.speed, 2.5f);
  // The roll's end lies 3718 below its first line: 480 + 25 = 505, and 505 + 3718 = 4223.
  EXPECT_FLOAT_EQ(attract_CreditsRoll.end, 480.0f + 25.0f + 3718.0f);
  EXPECT_EQ(camera_State.cameraMode, CAMERA_CHASE_IN_BOAT + 1);
  // 3 is the parameter of GAMECAMERA2, the last line to run.
  EXPECT_EQ(camera_State.lookSlot, 3);
  attract_ClearScript();
}

TEST(AttractScript, ScriptWhoseTicksArePassedRunsNothingMore)
{
  camera_Reset();
  Prepared p = Prepare(Script({{"STATIONARY_", 4, {2, 45}}}));
  ASSERT_EQ(p.error, ATTRACT_OK);
  attract_SetScript(p.commands.data(), 1);
  EXPECT_EQ(attract_RunScript(1), 0);
  EXPECT_EQ(attract_RunScript(6), 0); // tick 5 never came
  EXPECT_EQ(attract_ScriptNextCommand(), 0u);
  attract_ClearScript();
}
} // namespace
