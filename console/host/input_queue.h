// input_queue.h -- the one queue all host input passes: keyboard, game controllers and the
// input script become InputEvents applied to the controller state at their vertical blank.
//
// Serves PollInput (backend.h); tests drive it directly with their own queues.
#pragma once

#include "console/host/backend.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace console::host
{
enum class InputEventKind : uint8_t
{
  Press,       // buttons |= mask
  Release,     // buttons &= ~mask
  Buttons,     // buttons = mask
  Stick,       // one stick to (x, y)
  Plug,        // a controller is connected to port.slot
  Unplug,      // ... or removed
  MultitapOn,  // a multitap is attached to the port
  MultitapOff, // ... or detached
  Quit,        // the run should end
};

struct InputEvent
{
  uint64_t field = 0; // applied at the first PollInput whose field is >= this
  InputEventKind kind = InputEventKind::Press;
  uint8_t port = 0;
  uint8_t slot = 0;
  uint16_t buttons = 0;     // Press, Release, Buttons
  bool right_stick = false; // Stick
  uint8_t x = 0x80, y = 0x80;
};

// The button bit for a name as the script writes it ("CROSS", "up"; case-insensitive), or 0.
uint16_t ButtonFromName(std::string_view name);

enum class ParseResult
{
  Event, // `event` holds the line's event
  Blank, // empty or comment only
  Error, // `error` says what is wrong
};
// Parses one input-script line: "FRAME PORT[.SLOT] VERB ARGS" or "FRAME quit"; # starts a
// comment. Verbs: press NAME.., release NAME.., buttons MASK, stick left|right X Y, plug,
// unplug, multitap on|off. Numbers are decimal or 0x hex.
ParseResult ParseInputLine(std::string_view line, InputEvent& event, std::string& error);

// A script holds one section per program of the run, in the order the programs start: a line
// "[NAME]" begins the section of the program named NAME ("*": whichever comes); lines before
// the first such line, when any is not blank, form a section for the first program.
struct ScriptSection
{
  std::string program;   // the header's name, "*" for the leading lines
  std::string_view text; // the section's lines, header left out
  int first_line = 1;    // the file's line number of the first of them
};
std::vector<ScriptSection> SplitScript(std::string_view text);
// True when the section is meant for a program of this name ("hub"; case-insensitive).
bool SectionIsFor(const ScriptSection& section, std::string_view program);

class InputQueue
{
public:
  // The default state: pad 0 of port 0 connected, nothing held, sticks centred, no multitap.
  InputQueue();

  // Queues an event; events of one field keep the order they were pushed in.
  void Push(const InputEvent& event);
  // Queues every event of a script text. Bad lines are reported as "NAME:LINE: message" on
  // the console log and skipped; returns how many there were.
  // `first_line` numbers the text's first line in the messages.
  int LoadScript(std::string_view text, const std::string& name, int first_line = 1);
  // Reads a script file and queues its section number `section` when that is for `program`,
  // then counts it taken (section + 1); any other section leaves the queue empty, with a
  // message. False (with a message) when the file cannot be read.
  bool LoadScriptFile(const std::string& path, std::string_view program, size_t& section);

  // Applies every queued event with field <= `field`, in field order.
  const InputState& Apply(uint64_t field);
  const InputState& State() const { return m_state; }
  size_t Pending() const { return m_events.size(); }

private:
  void ApplyEvent(const InputEvent& event);

  std::multimap<uint64_t, InputEvent> m_events;
  InputState m_state;
};
} // namespace console::host
