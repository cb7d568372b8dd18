// input_queue.cpp -- input events, the input-script parser and the controller state they drive.
#include "console/host/input_queue.h"

#include "console/base/log.h"
#include "console/base/settings.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace console::host
{
namespace
{
// Far above any script written by hand or recorded over a long run.
constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;

struct ButtonName
{
  const char* name;
  uint16_t mask;
};
constexpr ButtonName BUTTON_NAMES[] = {
    {"UP", PAD_UP},
    {"RIGHT", PAD_RIGHT},
    {"DOWN", PAD_DOWN},
    {"LEFT", PAD_LEFT},
    {"START", PAD_START},
    {"SELECT", PAD_SELECT},
    {"L3", PAD_L3},
    {"R3", PAD_R3},
    {"L2", PAD_L2},
    {"R2", PAD_R2},
    {"L1", PAD_L1},
    {"R1", PAD_R1},
    {"TRIANGLE", PAD_TRIANGLE},
    {"CIRCLE", PAD_CIRCLE},
    {"CROSS", PAD_CROSS},
    {"SQUARE", PAD_SQUARE},
};

// "<before>"<word>"<after>", built by appending (g++ 12 warns falsely on literal + string).
std::string Quoted(const char* before, std::string_view word, const char* after)
{
  std::string text(before);
  text += '"';
  text += word;
  text += '"';
  text += after;
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<std::string_view> SplitWords(std::string_view line)
{
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size())
  {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    if (i > start)
      words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole word as an unsigned number, decimal or 0x hex, at most `max`.
bool ParseNumber(std::string_view word, uint64_t max, uint64_t& value)
{
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
  {
    word.remove_prefix(2);
    base = 16;
  }
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
  return !word.empty() && ec == std::errc() && ptr == end && value <= max;
}

bool ParsePortSlot(std::string_view word, InputEvent& event, std::string& error)
{
  std::string_view port = word, slot;
  if (const size_t dot = word.find('.'); dot != std::string_view::npos)
  {
    port = word.substr(0, dot);
    slot = word.substr(dot + 1);
  }
  uint64_t p = 0, s = 0;
  if (!ParseNumber(port, MAX_PORTS - 1, p) ||
      (!slot.empty() && !ParseNumber(slot, MAX_SLOTS - 1, s)) ||
      (slot.empty() && port.size() != word.size()))
  {
    error = Quoted("bad port ", word, " (PORT 0-1, optional .SLOT 0-3)");
    return false;
  }
  event.port = static_cast<uint8_t>(p);
  event.slot = static_cast<uint8_t>(s);
  return true;
}

bool ParseVerb(const std::vector<std::string_view>& words, InputEvent& event, std::string& error)
{
  const std::string_view verb = words[2];
  const size_t args = words.size() - 3;
  auto want_args = [&](size_t n)
  {
    if (args == n)
      return true;
    error = Quoted("", verb, " takes ") + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
  };
  auto want_slot0 = [&]
  {
    if (event.slot == 0)
      return true;
    error = Quoted("", verb, " applies to a port, not a slot");
    return false;
  };

  if (EqualsNoCase(verb, "press") || EqualsNoCase(verb, "release"))
  {
    event.kind = EqualsNoCase(verb, "press") ? InputEventKind::Press : InputEventKind::Release;
    if (args == 0)
    {
      error = Quoted("", verb, " needs at least one button name");
      return false;
    }
    for (size_t i = 3; i < words.size(); ++i)
    {
      const uint16_t mask = ButtonFromName(words[i]);
      if (!mask)
      {
        error = Quoted("unknown button ", words[i], "");
        return false;
      }
      event.buttons |= mask;
    }
    return true;
  }
  if (EqualsNoCase(verb, "buttons"))
  {
    event.kind = InputEventKind::Buttons;
    uint64_t mask = 0;
    if (!want_args(1))
      return false;
    if (!ParseNumber(words[3], 0xFFFF, mask))
    {
      error = Quoted("bad button mask ", words[3], " (0-0xFFFF)");
      return false;
    }
    event.buttons = static_cast<uint16_t>(mask);
    return true;
  }
  if (EqualsNoCase(verb, "stick"))
  {
    event.kind = InputEventKind::Stick;
    if (!want_args(3))
      return false;
    if (EqualsNoCase(words[3], "right"))
      event.right_stick = true;
    else if (!EqualsNoCase(words[3], "left"))
    {
      error = Quoted("stick must be \"left\" or \"right\", not ", words[3], "");
      return false;
    }
    uint64_t x = 0, y = 0;
    if (!ParseNumber(words[4], 0xFF, x) || !ParseNumber(words[5], 0xFF, y))
    {
      error = "stick position must be two numbers 0-255";
      return false;
    }
    event.x = static_cast<uint8_t>(x);
    event.y = static_cast<uint8_t>(y);
    return true;
  }
  if (EqualsNoCase(verb, "plug") || EqualsNoCase(verb, "unplug"))
  {
    event.kind = EqualsNoCase(verb, "plug") ? InputEventKind::Plug : InputEventKind::Unplug;
    return want_args(0);
  }
  if (EqualsNoCase(verb, "multitap"))
  {
    if (!want_args(1) || !want_slot0())
      return false;
    if (EqualsNoCase(words[3], "on"))
      event.kind = InputEventKind::MultitapOn;
    else if (EqualsNoCase(words[3], "off"))
      event.kind = InputEventKind::MultitapOff;
    else
    {
      error = "multitap must be \"on\" or \"off\"";
      return false;
    }
    return true;
  }
  error = Quoted("unknown action ", verb, "");
  return false;
}

void SetPressures(PadInput& pad)
{
  for (int i = 0; i < PRESSURE_COUNT; ++i)
    pad.pressure[i] = (pad.buttons & PRESSURE_BUTTONS[i]) ? 255 : 0;
}
} // namespace

uint16_t ButtonFromName(std::string_view name)
{
  for (const ButtonName& b : BUTTON_NAMES)
    if (EqualsNoCase(name, b.name))
      return b.mask;
  return 0;
}

ParseResult ParseInputLine(std::string_view line, InputEvent& event, std::string& error)
{
  if (const size_t hash = line.find('#'); hash != std::string_view::npos)
    line = line.substr(0, hash);
  const std::vector<std::string_view> words = SplitWords(line);
  if (words.empty())
    return ParseResult::Blank;

  event = InputEvent{};
  if (!ParseNumber(words[0], UINT64_MAX, event.field))
  {
    error = Quoted("bad frame number ", words[0], "");
    return ParseResult::Error;
  }
  if (words.size() >= 2 && EqualsNoCase(words[1], "quit"))
  {
    event.kind = InputEventKind::Quit;
    if (words.size() == 2)
      return ParseResult::Event;
    error = "\"quit\" takes no port and no arguments";
    return ParseResult::Error;
  }
  if (words.size() < 3)
  {
    error = "expected FRAME PORT[.SLOT] ACTION ... or FRAME quit";
    return ParseResult::Error;
  }
  if (!ParsePortSlot(words[1], event, error) || !ParseVerb(words, event, error))
    return ParseResult::Error;
  return ParseResult::Event;
}

InputQueue::InputQueue()
{
  m_state.pads[0][0].connected = true;
}

void InputQueue::Push(const InputEvent& event)
{
  // A multimap inserts equal keys after the ones present, so one field keeps its order.
  m_events.emplace(event.field, event);
}

std::vector<ScriptSection> SplitScript(std::string_view text)
{
  std::vector<ScriptSection> sections;
  sections.push_back(ScriptSection{std::string(1, '*'), {}, 1});
  bool leading_used = false;
  size_t pos = 0, start = 0;
  int line_number = 0;
  auto close = [&](size_t end) { sections.back().text = text.substr(start, end - start); };
  while (pos < text.size())
  {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++line_number;
    const size_t next = end + 1;
    line = line.substr(0, line.find('#'));
    const size_t b = line.find_first_not_of(" \t\r");
    const size_t e = line.find_last_not_of(" \t\r");
    if (b != std::string_view::npos && line[b] == '[' && line[e] == ']')
    {
      close(pos);
      std::string_view name = line.substr(b + 1, e - b - 1);
      const size_t nb = name.find_first_not_of(" \t"), ne = name.find_last_not_of(" \t");
      name = nb == std::string_view::npos ? std::string_view("*") : name.substr(nb, ne - nb + 1);
      sections.push_back(ScriptSection{std::string(name), {}, line_number + 1});
      start = next;
    }
    else if (b != std::string_view::npos && sections.size() == 1)
    {
      leading_used = true;
    }
    pos = next;
  }
  close(std::min(pos, text.size()));
  if (!leading_used)
    sections.erase(sections.begin());
  return sections;
}

bool SectionIsFor(const ScriptSection& section, std::string_view program)
{
  return section.program == "*" || EqualsNoCase(section.program, program);
}

int InputQueue::LoadScript(std::string_view text, const std::string& name, int first_line)
{
  int bad = 0;
  int line_number = first_line - 1;
  size_t pos = 0;
  while (pos < text.size())
  {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;

    InputEvent event;
    std::string error;
    switch (ParseInputLine(line, event, error))
    {
    case ParseResult::Event:
      Push(event);
      break;
    case ParseResult::Blank:
      break;
    case ParseResult::Error:
      Log("input script %s:%d: %s (line ignored)", name.c_str(), line_number, error.c_str());
      ++bad;
      break;
    }
  }
  return bad;
}

bool InputQueue::LoadScriptFile(const std::string& path, std::string_view program, size_t& section)
{
  std::string text, why;
  if (!ReadSettingFile(path, MAX_SCRIPT_BYTES, text, why))
  {
    Log("input script %s: %s", path.c_str(), why.c_str());
    return false;
  }
  const std::vector<ScriptSection> sections = SplitScript(text);
  if (section >= sections.size())
  {
    if (section > 0)
      Log("input script %s: no section left for %.*s; no scripted input", path.c_str(),
          int(program.size()), program.data());
    return true;
  }
  const ScriptSection& s = sections[section];
  if (!SectionIsFor(s, program))
  {
    Log("input script %s:%d: the next section is for %s, not %.*s; no scripted input", path.c_str(),
        s.first_line - 1, s.program.c_str(), int(program.size()), program.data());
    return true;
  }
  LoadScript(s.text, path, s.first_line);
  section++;
  return true;
}

const InputState& InputQueue::Apply(uint64_t field)
{
  auto it = m_events.begin();
  for (; it != m_events.end() && it->first <= field; ++it)
    ApplyEvent(it->second);
  m_events.erase(m_events.begin(), it);
  return m_state;
}

void InputQueue::ApplyEvent(const InputEvent& event)
{
  PadInput& pad = m_state.pads[event.port][event.slot];
  switch (event.kind)
  {
  case InputEventKind::Press:
    pad.buttons |= event.buttons;
    SetPressures(pad);
    break;
  case InputEventKind::Release:
    pad.buttons &= static_cast<uint16_t>(~event.buttons);
    SetPressures(pad);
    break;
  case InputEventKind::Buttons:
    pad.buttons = event.buttons;
    SetPressures(pad);
    break;
  case InputEventKind::Stick:
    (event.right_stick ? pad.rx : pad.lx) = event.x;
    (event.right_stick ? pad.ry : pad.ly) = event.y;
    break;
  case InputEventKind::Plug:
    pad.connected = true;
    break;
  case InputEventKind::Unplug:
    // A pulled controller's buttons are gone with it; a re-plugged one starts released.
    pad = PadInput{};
    break;
  case InputEventKind::MultitapOn:
    m_state.multitap[event.port] = true;
    break;
  case InputEventKind::MultitapOff:
    m_state.multitap[event.port] = false;
    break;
  case InputEventKind::Quit:
    m_state.quit = true;
    break;
  }
}
} // namespace console::host
