// input_test.cpp -- the input queue and its script: parsing, frame order, pressures, plugs and
// the multitap, and the script reaching PollInput.
#include "console/base/settings.h"
#include "console/host/backend.h"
#include "console/host/input_queue.h"
#include "console/host/keymap.h"
#include "tests/host/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include <fstream>
#include <tuple>
#include <vector>

using namespace console::host;

namespace
{
using K = InputEventKind;

// One accepted script line and the whole event it must parse to. Rows leave out trailing members,
// and the defaults (no buttons, left stick, both axes at 0x80) are compared too, so a parser that
// fills in members its action does not use fails the row.
struct GoodLine
{
  const char* line;
  uint64_t field;
  K kind;
  int port, slot;
  uint16_t buttons = 0;
  bool right = false;
  uint8_t x = 0x80, y = 0x80;
};

// One refused line with the text its message must contain. Matching a part rather than the whole
// leaves the rest of the wording free to change.
struct BadLine
{
  const char* line;
  const char* error; // a part of the message
};
} // namespace

TEST(InputScript, ParsesGoodLines)
{
  // Between them the rows cover decimal and hex numbers, names in either case, several buttons in
  // one press, tabs and trailing blanks, and a comment after the event. A port without a slot
  // means slot 0: "400 1 unplug" gives port 1, slot 0. "quit" names no port, so both stay 0.
  const GoodLine cases[] = {
      {"120 0 press CROSS", 120, K::Press, 0, 0, PAD_CROSS},
      {"121 0 release CROSS", 121, K::Release, 0, 0, PAD_CROSS},
      {"5 1.3 press up l1 Square", 5, K::Press, 1, 3, PAD_UP | PAD_L1 | PAD_SQUARE},
      {"200 0 buttons 0x4000", 200, K::Buttons, 0, 0, PAD_DOWN},
      {"200 0 buttons 65535", 200, K::Buttons, 0, 0, 0xFFFF},
      {"300 0 stick left 0x00 0x80", 300, K::Stick, 0, 0, 0, false, 0x00, 0x80},
      {"301 1.2 stick RIGHT 255 7", 301, K::Stick, 1, 2, 0, true, 0xFF, 0x07},
      {"400 1 unplug", 400, K::Unplug, 1, 0},
      {"450 1.1 plug   # second pad on the tap", 450, K::Plug, 1, 1},
      {"500 0 multitap on", 500, K::MultitapOn, 0, 0},
      {"\t510 1 multitap OFF ", 510, K::MultitapOff, 1, 0},
      {"600 quit", 600, K::Quit, 0, 0},
      {"0x10 0 press START", 16, K::Press, 0, 0, PAD_START},
  };
  for (const GoodLine& c : cases)
  {
    // A fresh event for each row, so that nothing an earlier row set can pass for this row's
    // result.
    InputEvent e;
    std::string error;
    // Fatal, because the members mean nothing when the line was refused. The first refused row
    // therefore also ends the loop.
    ASSERT_EQ(ParseInputLine(c.line, e, error), ParseResult::Event) << c.line << ": " << error;
    EXPECT_EQ(e.field, c.field) << c.line;
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.port, c.port) << c.line;
    EXPECT_EQ(e.slot, c.slot) << c.line;
    EXPECT_EQ(e.buttons, c.buttons) << c.line;
    EXPECT_EQ(e.right_stick, c.right) << c.line;
    EXPECT_EQ(e.x, c.x) << c.line;
    EXPECT_EQ(e.y, c.y) << c.line;
  }
}

TEST(InputScript, BlankAndCommentLinesAreNoEvents)
{
  // The lone "\r" is what remains of an empty line in a script with CRLF line ends once it is
  // split at '\n'.
  for (const char* line : {"", "   ", "# a comment", "  \t# 120 0 press CROSS", "\r"})
  {
    InputEvent e;
    std::string error;
    EXPECT_EQ(ParseInputLine(line, e, error), ParseResult::Blank) << '"' << line << '"';
  }
}

TEST(InputScript, RejectsBadLinesWithAReason)
{
  // Several rows sit just past a limit: port 2 where 0 and 1 exist, slot 4 where 0 to 3 exist,
  // mask 0x10000 for a 16-bit value and 256 for a stick byte. "0." and ".1" check that a dot needs
  // a number on both sides. The multitap belongs to a port as a whole, so naming slot 1 with it is
  // an error.
  const BadLine cases[] = {
      {"x 0 press CROSS", "bad frame number"},
      {"-1 0 press CROSS", "bad frame number"},
      {"120", "expected FRAME"},
      {"120 0", "expected FRAME"},
      {"120 2 press CROSS", "bad port"},
      {"120 0.4 press CROSS", "bad port"},
      {"120 0. press CROSS", "bad port"},
      {"120 .1 press CROSS", "bad port"},
      {"120 a press CROSS", "bad port"},
      {"120 0 press", "at least one button"},
      {"120 0 press FOO", "unknown button \"FOO\""},
      {"120 0 release CROSS BAR", "unknown button \"BAR\""},
      {"120 0 buttons", "takes 1 argument"},
      {"120 0 buttons 0x10000", "bad button mask"},
      {"120 0 buttons UP", "bad button mask"},
      {"120 0 stick left 0x00", "takes 3 arguments"},
      {"120 0 stick middle 0 0", "\"left\" or \"right\""},
      {"120 0 stick left 256 0", "0-255"},
      {"120 0 plug now", "takes 0 arguments"},
      {"120 0 multitap", "takes 1 argument"},
      {"120 0 multitap maybe", "\"on\" or \"off\""},
      {"120 0.1 multitap on", "a port, not a slot"},
      {"120 0 jump", "unknown action \"jump\""},
      {"120 quit now", "\"quit\" takes no port"},
  };
  for (const BadLine& c : cases)
  {
    InputEvent e;
    std::string error;
    EXPECT_EQ(ParseInputLine(c.line, e, error), ParseResult::Error) << c.line;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
  }
}

TEST(InputScript, BadLinesAreReportedByLineAndSkipped)
{
  InputQueue queue;
  testing::internal::CaptureStderr();
  // LoadScript returns the number of bad lines, not of events. Comments and blank lines still
  // count for the numbers in the messages, which is why the bad lines are 3 and 5. The last line
  // has no newline and must be loaded all the same.
  const int bad = queue.LoadScript("# test\n"
                                   "10 0 press CROSS\n"
                                   "11 0 press NOPE\n"
                                   "\n"
                                   "12 9 plug\n"
                                   "13 0 release CROSS",
                                   "pads.txt");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bad, 2);
  EXPECT_NE(log.find("pads.txt:3: unknown button \"NOPE\""), std::string::npos) << log;
  EXPECT_NE(log.find("pads.txt:5: bad port"), std::string::npos) << log;
  // Counted before the first Apply, since applied events leave the queue.
  EXPECT_EQ(queue.Pending(), 2u) << "the good lines stay";
  EXPECT_EQ(queue.Apply(10).pads[0][0].buttons, PAD_CROSS);
  EXPECT_EQ(queue.Apply(13).pads[0][0].buttons, 0);
}

TEST(InputQueue, DefaultsToOnePadOnPortZero)
{
  // No script is loaded, so the state checked here is the one every script starts from: a single
  // pad at 0.0, nothing held, sticks centred at 0x80, no multitap.
  InputQueue queue;
  const InputState& s = queue.Apply(0);
  EXPECT_FALSE(s.quit);
  for (int port = 0; port < MAX_PORTS; ++port)
  {
    EXPECT_FALSE(s.multitap[port]);
    for (int slot = 0; slot < MAX_SLOTS; ++slot)
    {
      const PadInput& p = s.pads[port][slot];
      EXPECT_EQ(p.connected, port == 0 && slot == 0) << port << "." << slot;
      EXPECT_EQ(p.buttons, 0);
      EXPECT_EQ(p.lx, 0x80);
      EXPECT_EQ(p.ly, 0x80);
      EXPECT_EQ(p.rx, 0x80);
      EXPECT_EQ(p.ry, 0x80);
    }
  }
}

TEST(InputQueue, AppliesEventsInFrameOrderUpToTheField)
{
  InputQueue queue;
  // Written out of order; same-frame lines keep their order (press then release = released).
  ASSERT_EQ(queue.LoadScript("300 0 release CROSS\n"
                             "100 0 press CROSS\n"
                             "200 0 press UP\n"
                             "200 0 release UP\n"
                             "200 0 press LEFT\n",
                             "order"),
            0);
  // The fields on either side of each event frame (99 and 100, 199 and 200, 299 and 300) catch an
  // event applied one field early or late. At 200 UP is pressed and released and LEFT pressed,
  // leaving CROSS and LEFT; if sorting swapped the two UP lines, UP would stay held. The rows
  // ascend because each Apply builds on the state left by the one before.
  const struct
  {
    uint64_t field;
    uint16_t buttons;
  } steps[] = {{0, 0},
               {99, 0},
               {100, PAD_CROSS},
               {150, PAD_CROSS},
               {199, PAD_CROSS},
               {200, PAD_CROSS | PAD_LEFT},
               {299, PAD_CROSS | PAD_LEFT},
               {300, PAD_LEFT},
               {1000, PAD_LEFT}};
  for (const auto& step : steps)
    EXPECT_EQ(queue.Apply(step.field).pads[0][0].buttons, step.buttons) << step.field;
  EXPECT_EQ(queue.Pending(), 0u);
}

TEST(InputQueue, SkippedFieldsApplyEverythingDue)
{
  InputQueue queue;
  queue.LoadScript("1 0 press CROSS\n2 0 stick left 0 0\n3 0 release CROSS\n4 1 plug", "skip");
  // CROSS goes down at 1 and up at 3, both inside the gap, so the caller sees only the end result:
  // a press shorter than the gap between two polls does not show.
  const InputState& s = queue.Apply(10); // a poll that jumps several fields
  EXPECT_EQ(s.pads[0][0].buttons, 0);
  EXPECT_EQ(s.pads[0][0].lx, 0);
  EXPECT_TRUE(s.pads[1][0].connected);
}

TEST(InputQueue, PressuresFollowHeldButtons)
{
  InputQueue queue;
  // "buttons" replaces the whole mask where "press" adds to it: 0x2004 is RIGHT and L1, so CROSS
  // and R2 from field 1 are let go at field 2 without a release line.
  queue.LoadScript("1 0 press CROSS R2\n2 0 buttons 0x2004\n3 0 release RIGHT", "pressure");
  // Applies the queue up to `field`, so the calls below have to run in ascending order.
  auto expect = [&](uint64_t field, uint16_t held)
  {
    const PadInput& p = queue.Apply(field).pads[0][0];
    EXPECT_EQ(p.buttons, held) << field;
    for (int i = 0; i < PRESSURE_COUNT; ++i)
      EXPECT_EQ(p.pressure[i], (held & PRESSURE_BUTTONS[i]) ? 255 : 0)
          << "field " << field << " pressure " << i;
  };
  expect(1, PAD_CROSS | PAD_R2);
  expect(2, PAD_RIGHT | PAD_L1);
  expect(3, PAD_L1);
  // The order of the pressure bytes: right, left, up, down, triangle, circle, cross, square,
  // L1, R1, L2, R2.
  EXPECT_EQ(PRESSURE_BUTTONS[0], PAD_RIGHT);
  // The loop in `expect` reads the same table the pressures are checked against, so it would pass
  // with the entries in another order. These fixed positions pin the order itself.
  EXPECT_EQ(PRESSURE_BUTTONS[6], PAD_CROSS);
  EXPECT_EQ(PRESSURE_BUTTONS[11], PAD_R2);
}

TEST(InputQueue, PlugUnplugAndMultitapInOrder)
{
  InputQueue queue;
  // The bad line at 60 is skipped and the events after it still load. The row for field 69 shows
  // that it did not quit by accident.
  queue.LoadScript("10 0 press CROSS\n"
                   "10 0 stick right 0x10 0x20\n"
                   "20 0 unplug\n" // pulled while CROSS is held
                   "30 0 plug\n"   // back, nothing held
                   "40 1 multitap on\n"
                   "41 1.2 plug\n"
                   "42 1.2 press TRIANGLE\n"
                   "50 1 multitap off\n"
                   "60 600 quit\n" // bad: quit takes no port
                   "70 quit\n",
                   "plugs");
  // The state expected after applying up to `field`. A digit pair in a name is port and slot:
  // `pad12` and `buttons12` are port 1, slot 2, while `tap1` is the multitap of port 1.
  struct Step
  {
    uint64_t field;
    bool pad0, tap1, pad12;
    uint16_t buttons0, buttons12;
    uint8_t rx0;
    bool quit;
  };
  // Unplugging resets the pad instead of just hiding it: at 20 CROSS is gone and the right stick's
  // x returns from 0x10 to 0x80, and plugging in again at 30 brings neither back.
  const Step steps[] = {
      {10, true, false, false, PAD_CROSS, 0, 0x10, false},
      {20, false, false, false, 0, 0, 0x80, false},
      {30, true, false, false, 0, 0, 0x80, false},
      {40, true, true, false, 0, 0, 0x80, false},
      {41, true, true, true, 0, 0, 0x80, false},
      {42, true, true, true, 0, PAD_TRIANGLE, 0x80, false},
      // Detaching the tap leaves the slot's pad as it was; slots past 0 are unreachable.
      {50, true, false, true, 0, PAD_TRIANGLE, 0x80, false},
      {69, true, false, true, 0, PAD_TRIANGLE, 0x80, false},
      {70, true, false, true, 0, PAD_TRIANGLE, 0x80, true},
  };
  for (const Step& s : steps)
  {
    const InputState& st = queue.Apply(s.field);
    EXPECT_EQ(st.pads[0][0].connected, s.pad0) << s.field;
    EXPECT_EQ(st.multitap[1], s.tap1) << s.field;
    EXPECT_EQ(st.pads[1][2].connected, s.pad12) << s.field;
    EXPECT_EQ(st.pads[0][0].buttons, s.buttons0) << s.field;
    EXPECT_EQ(st.pads[1][2].buttons, s.buttons12) << s.field;
    EXPECT_EQ(st.pads[0][0].rx, s.rx0) << s.field;
    EXPECT_EQ(st.quit, s.quit) << s.field;
  }
}

TEST(InputBackend, ScriptFromSettingsDrivesPollInput)
{
  TempDir dir;
  const std::string script = dir.Path("input.txt");
  std::ofstream(script) << "# menu\n2 0 press START\n3 0 release START\n4 0 bad line\n5 quit\n";
  // Both settings must be in place before the first PollInput, which is where the backend reads
  // the script.
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", script);
  testing::internal::CaptureStderr();
  EXPECT_EQ(PollInput(1).pads[0][0].buttons, 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("input.txt:4:"), std::string::npos) << log;
  EXPECT_EQ(PollInput(2).pads[0][0].buttons, PAD_START);
  EXPECT_EQ(PollInput(3).pads[0][0].buttons, 0);
  EXPECT_FALSE(PollInput(4).quit);
  EXPECT_TRUE(PollInput(5).quit);
  SetRumble(0, 0, true, 200); // headless: accepted, goes nowhere
  // No port 7 exists; the call only has to return without harm.
  SetRumble(7, 0, true, 200);

  // A fresh start reads the script again from its beginning.
  ShutdownBackends();
  testing::internal::CaptureStderr();
  // Also shows that the quit reached at field 5 did not survive the shutdown.
  EXPECT_FALSE(PollInput(1).quit);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(PollInput(2).pads[0][0].buttons, PAD_START);
  ShutdownBackends();
}

TEST(InputBackend, MissingScriptIsReportedAndDefaultsStay)
{
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", "/nonexistent/input.txt");
  testing::internal::CaptureStderr();
  const InputState& s = PollInput(100);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("/nonexistent/input.txt"), std::string::npos) << log;
  EXPECT_TRUE(s.pads[0][0].connected);
  EXPECT_FALSE(s.quit);
  ShutdownBackends();
}

// Files a setting names are read with a limit: a device that never ends (or a file far larger
// than any script or key map) is refused with a message, and the defaults stay.
TEST(InputBackend, EndlessScriptOrKeymapIsRefused)
{
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", "/dev/zero");
  testing::internal::CaptureStderr();
  const InputState& s = PollInput(100);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("input script /dev/zero: is larger than"), std::string::npos) << log;
  EXPECT_TRUE(s.pads[0][0].connected);
  ShutdownBackends();
  // Settings outlive ShutdownBackends, so without this a later poll in the same process would try
  // to read the device again.
  console::SetSetting("CONSOLE_INPUT_SCRIPT", "");

  console::SetSetting("CONSOLE_KEYMAP", "/dev/zero");
  testing::internal::CaptureStderr();
  const std::vector<KeyBinding> map = KeymapFromSettings();
  log = testing::internal::GetCapturedStderr();
  console::SetSetting("CONSOLE_KEYMAP", "");
  EXPECT_NE(log.find("key map /dev/zero: is larger than"), std::string::npos) << log;
  // The refused file must neither add nor remove bindings.
  EXPECT_EQ(map.size(), DefaultKeymap().size());
}

TEST(InputScript, SplitsIntoSectionsPerProgram)
{
  struct Case
  {
    const char* text;
    std::vector<std::tuple<std::string, std::string, int>> sections; // program, text, first line
  } cases[] = {
      {"1 0 press UP\n", {{"*", "1 0 press UP\n", 1}}},
      {"", {}},
      // Comments and blanks before the first header make no section of their own.
      {"# session\n\n[hub]\n1 0 press UP\n[ tarnvelo ] # game\n2 quit",
       {{"hub", "1 0 press UP\n", 4}, {"tarnvelo", "2 quit", 6}}},
      {"5 0 press UP\n[hub]\n[*]\n", {{"*", "5 0 press UP\n", 1}, {"hub", "", 3}, {"*", "", 4}}},
  };
  for (const Case& c : cases)
  {
    const std::vector<ScriptSection> got = SplitScript(c.text);
    // Fatal, because the loop below uses the index into `got` for `c.sections` as well.
    ASSERT_EQ(got.size(), c.sections.size()) << c.text;
    for (size_t i = 0; i < got.size(); i++)
    {
      EXPECT_EQ(got[i].program, std::get<0>(c.sections[i])) << c.text;
      EXPECT_EQ(got[i].text, std::get<1>(c.sections[i])) << c.text;
      EXPECT_EQ(got[i].first_line, std::get<2>(c.sections[i])) << c.text;
    }
  }
  // Names match regardless of case and in full, so "hub" does not cover "hubx"; "*" matches every
  // program.
  EXPECT_TRUE(SectionIsFor({"HUB", {}, 1}, "hub"));
  EXPECT_TRUE(SectionIsFor({"*", {}, 1}, "tarnvelo"));
  EXPECT_FALSE(SectionIsFor({"hub", {}, 1}, "hubx"));
}

TEST(InputBackend, EachProgramOfARunTakesTheNextSection)
{
  TempDir dir;
  const std::string script = dir.Path("session.txt");
  // The first and third headers must be the name the backend knows this test program by, so
  // renaming the program means changing them and the message expected below.
  std::ofstream(script) << "[host_input_test]\n2 0 press START\n"
                           "[other]\n2 0 press CROSS\n"
                           "[HOST_INPUT_TEST]\n2 0 press SQUARE\n3 0 bad\n";
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_INPUT_SCRIPT", script);
  // What the previous programs of the run leave behind ("" for the first), what this program
  // then gets, and what it passes on.
  struct Case
  {
    std::string next;
    uint16_t buttons;
    std::string passed_on;
    std::string message;
  } cases[] = {
      {"", PAD_START, "1 " + script, ""},
      {"1 " + script, 0, "1 " + script, "session.txt:3: the next section is for other"},
      {"2 " + script, PAD_SQUARE, "3 " + script, "session.txt:7:"},
      {"3 " + script, 0, "3 " + script, "no section left for host_input_test"},
      // Left by a run with another script: this one starts at its beginning.
      {"2 /elsewhere.txt", PAD_START, "1 " + script, ""},
  };
  for (const Case& c : cases)
  {
    console::SetSetting("CONSOLE_SCRIPT_NEXT", c.next);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PollInput(2).pads[0][0].buttons, c.buttons) << c.next;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console::GetSetting("CONSOLE_SCRIPT_NEXT"), c.passed_on) << c.next;
    if (!c.message.empty())
    {
      EXPECT_NE(log.find(c.message), std::string::npos) << c.next << ": " << log;
    }
    // Makes the next row a new program: the next PollInput then loads the script afresh and looks
    // at CONSOLE_SCRIPT_NEXT again.
    ShutdownBackends();
  }
  console::SetSetting("CONSOLE_INPUT_SCRIPT", "");
}

TEST(Keymap, FileOverridesTheButtonsItNamesAndReportsBadLines)
{
  std::vector<KeyBinding> map = DefaultKeymap();
  // Holds `map` by reference, so the same calls show the defaults before ApplyKeymap and the
  // result after it. The keys are sorted because the order of the bindings does not matter here;
  // expected lists must therefore be in ascending scancode order.
  auto keys_of = [&](KeyAction action, uint16_t button, uint8_t direction = 0)
  {
    std::vector<int> keys;
    for (const KeyBinding& k : map)
      if (k.action == action && k.button == button && k.direction == direction)
        keys.push_back(k.scancode);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  EXPECT_EQ(keys_of(KeyAction::Button, PAD_CROSS), (std::vector<int>{SDL_SCANCODE_Z}));
  EXPECT_EQ(keys_of(KeyAction::Fullscreen, 0), (std::vector<int>{SDL_SCANCODE_F11}));

  testing::internal::CaptureStderr();
  // The first good line for a button drops its default keys and later ones add to it: CROSS loses
  // Z to Space, then gains Keypad 2. A key serves one binding only, so giving it to another action
  // takes it from its old one.
  const int bad = ApplyKeymap("# my keys\n"
                              "cross Space\n"
                              "CROSS Keypad 2   # two keys for one button\n"
                              "TRIANGLE Z\n"       // Z was CROSS's default key
                              "LSTICK_LEFT Left\n" // the arrow leaves LEFT
                              "FULLSCREEN F\n"     // F leaves the right stick
                              "JUMP X\n"
                              "CIRCLE NoSuchKey\n"
                              "SQUARE\n",
                              "keys.txt", map);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bad, 3);
  for (const char* line :
       {"keys.txt:7: unknown button", "keys.txt:8: unknown key name", "keys.txt:9: no key given"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  EXPECT_EQ(keys_of(KeyAction::Button, PAD_CROSS),
            (std::vector<int>{SDL_SCANCODE_SPACE, SDL_SCANCODE_KP_2}));
  EXPECT_EQ(keys_of(KeyAction::Button, PAD_TRIANGLE), (std::vector<int>{SDL_SCANCODE_Z}));
  EXPECT_EQ(keys_of(KeyAction::LeftStick, 0, STICK_LEFT), (std::vector<int>{SDL_SCANCODE_LEFT}));
  // A button whose only key was taken ends up with none; it does not fall back to another.
  EXPECT_TRUE(keys_of(KeyAction::Button, PAD_LEFT).empty());
  EXPECT_EQ(keys_of(KeyAction::Fullscreen, 0), (std::vector<int>{SDL_SCANCODE_F}));
  EXPECT_TRUE(keys_of(KeyAction::RightStick, 0, STICK_LEFT).empty());
  // Untouched: the buttons the file does not name, and those of its bad lines.
  EXPECT_EQ(keys_of(KeyAction::Button, PAD_CIRCLE), (std::vector<int>{SDL_SCANCODE_X}));
  // "SQUARE" without a key is a bad line and must not clear the default, just as "JUMP X" must not
  // take X from CIRCLE.
  EXPECT_EQ(keys_of(KeyAction::Button, PAD_SQUARE), (std::vector<int>{SDL_SCANCODE_A}));
  EXPECT_EQ(keys_of(KeyAction::Button, PAD_SELECT),
            (std::vector<int>{SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_RSHIFT}));
}
