// keymap.cpp -- the default key map and the key-map file parser.
#include "console/host/keymap.h"

#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/host/backend.h"
#include "console/host/input_queue.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace console::host
{
namespace
{
KeyBinding Button(SDL_Scancode key, uint16_t button)
{
  return {int(key), KeyAction::Button, button, 0};
}
KeyBinding Stick(SDL_Scancode key, KeyAction stick, uint8_t direction)
{
  return {int(key), stick, 0, direction};
}

struct ActionName
{
  const char* name;
  KeyAction action;
  uint8_t direction;
};
constexpr ActionName ACTION_NAMES[] = {
    {"LSTICK_UP", KeyAction::LeftStick, STICK_UP},
    {"LSTICK_DOWN", KeyAction::LeftStick, STICK_DOWN},
    {"LSTICK_LEFT", KeyAction::LeftStick, STICK_LEFT},
    {"LSTICK_RIGHT", KeyAction::LeftStick, STICK_RIGHT},
    {"RSTICK_UP", KeyAction::RightStick, STICK_UP},
    {"RSTICK_DOWN", KeyAction::RightStick, STICK_DOWN},
    {"RSTICK_LEFT", KeyAction::RightStick, STICK_LEFT},
    {"RSTICK_RIGHT", KeyAction::RightStick, STICK_RIGHT},
    {"FULLSCREEN", KeyAction::Fullscreen, 0},
};

std::string Upper(std::string_view s)
{
  std::string out(s);
  for (char& c : out)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s)
{
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos)
    return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// What a line's NAME stands for, without its key; false when it names nothing.
bool ParseName(std::string_view name, KeyBinding& out)
{
  if (const uint16_t button = ButtonFromName(name))
  {
    out = {0, KeyAction::Button, button, 0};
    return true;
  }
  const std::string upper = Upper(name);
  for (const ActionName& a : ACTION_NAMES)
    if (upper == a.name)
    {
      out = {0, a.action, 0, a.direction};
      return true;
    }
  return false;
}

bool SameTarget(const KeyBinding& a, const KeyBinding& b)
{
  return a.action == b.action && a.button == b.button && a.direction == b.direction;
}
} // namespace

std::vector<KeyBinding> DefaultKeymap()
{
  using K = KeyAction;
  return {
      Button(SDL_SCANCODE_UP, PAD_UP),
      Button(SDL_SCANCODE_DOWN, PAD_DOWN),
      Button(SDL_SCANCODE_LEFT, PAD_LEFT),
      Button(SDL_SCANCODE_RIGHT, PAD_RIGHT),
      Button(SDL_SCANCODE_Z, PAD_CROSS),
      Button(SDL_SCANCODE_X, PAD_CIRCLE),
      Button(SDL_SCANCODE_A, PAD_SQUARE),
      Button(SDL_SCANCODE_S, PAD_TRIANGLE),
      Button(SDL_SCANCODE_RETURN, PAD_START),
      Button(SDL_SCANCODE_RSHIFT, PAD_SELECT),
      Button(SDL_SCANCODE_BACKSPACE, PAD_SELECT),
      Button(SDL_SCANCODE_Q, PAD_L1),
      Button(SDL_SCANCODE_W, PAD_R1),
      Button(SDL_SCANCODE_1, PAD_L2),
      Button(SDL_SCANCODE_2, PAD_R2),
      Button(SDL_SCANCODE_3, PAD_L3),
      Button(SDL_SCANCODE_4, PAD_R3),
      Stick(SDL_SCANCODE_I, K::LeftStick, STICK_UP),
      Stick(SDL_SCANCODE_K, K::LeftStick, STICK_DOWN),
      Stick(SDL_SCANCODE_J, K::LeftStick, STICK_LEFT),
      Stick(SDL_SCANCODE_L, K::LeftStick, STICK_RIGHT),
      Stick(SDL_SCANCODE_T, K::RightStick, STICK_UP),
      Stick(SDL_SCANCODE_G, K::RightStick, STICK_DOWN),
      Stick(SDL_SCANCODE_F, K::RightStick, STICK_LEFT),
      Stick(SDL_SCANCODE_H, K::RightStick, STICK_RIGHT),
      {int(SDL_SCANCODE_F11), K::Fullscreen, 0, 0},
  };
}

int ApplyKeymap(std::string_view text, const std::string& name, std::vector<KeyBinding>& map)
{
  int bad = 0, line_number = 0;
  std::vector<KeyBinding> renamed; // targets whose default keys are already dropped
  size_t pos = 0;
  while (pos < text.size())
  {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty())
      continue;
    const size_t space = line.find_first_of(" \t");
    const std::string_view target_name = line.substr(0, space);
    const std::string key_name(space == std::string_view::npos ? "" : Trim(line.substr(space)));
    KeyBinding binding{};
    const char* error = nullptr;
    if (!ParseName(target_name, binding))
      error = "unknown button or action (a pad button, LSTICK_UP .. RSTICK_RIGHT, FULLSCREEN)";
    else if (key_name.empty())
      error = "no key given";
    else if ((binding.scancode = SDL_GetScancodeFromName(key_name.c_str())) == SDL_SCANCODE_UNKNOWN)
      error = "unknown key name (SDL key names: \"Z\", \"Space\", \"Right Shift\", \"F11\")";
    if (error)
    {
      Log("key map %s:%d: %s (line ignored)", name.c_str(), line_number, error);
      ++bad;
      continue;
    }
    if (std::none_of(renamed.begin(), renamed.end(),
                     [&](const KeyBinding& r) { return SameTarget(r, binding); }))
    {
      std::erase_if(map, [&](const KeyBinding& b) { return SameTarget(b, binding); });
      renamed.push_back(binding);
    }
    std::erase_if(map, [&](const KeyBinding& b) { return b.scancode == binding.scancode; });
    map.push_back(binding);
  }
  return bad;
}

std::vector<KeyBinding> KeymapFromSettings()
{
  std::vector<KeyBinding> map = DefaultKeymap();
  const std::string path = GetSetting("CONSOLE_KEYMAP");
  if (path.empty())
    return map;
  // A key map is a few dozen lines.
  constexpr size_t MAX_KEYMAP_BYTES = 1 << 20;
  std::string text, why;
  if (!ReadSettingFile(path, MAX_KEYMAP_BYTES, text, why))
  {
    Log("key map %s: %s; the default keys stay", path.c_str(), why.c_str());
    return map;
  }
  ApplyKeymap(text, path, map);
  return map;
}
} // namespace console::host
