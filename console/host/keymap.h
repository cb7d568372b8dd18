// keymap.h -- which keyboard key drives which pad button, stick direction or window action:
// the default map, and a CONSOLE_KEYMAP file read over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console::host
{
enum class KeyAction : uint8_t
{
  Button,     // holds `button` on pad 0 of port 0
  LeftStick,  // pushes the left stick in `direction`
  RightStick, // ... the right stick
  Fullscreen, // toggles the window between full screen and its size
};

// Stick directions.
constexpr uint8_t STICK_UP = 0, STICK_DOWN = 1, STICK_LEFT = 2, STICK_RIGHT = 3;

struct KeyBinding
{
  int scancode; // SDL scancode: a key's position, named by the US layout
  KeyAction action;
  uint16_t button = 0;   // Button: the pad mask
  uint8_t direction = 0; // sticks: STICK_*
  bool operator==(const KeyBinding&) const = default;
};

std::vector<KeyBinding> DefaultKeymap();

// Reads a key-map text over `map`: each line "NAME KEY", NAME a pad button as the input script
// writes it, LSTICK_UP .. RSTICK_RIGHT or FULLSCREEN, and KEY an SDL key name ("Z", "Space",
// "Right Shift"). A name given in the text loses its default keys and takes the text's (one or
// more lines); a key bound anew leaves what it drove before. # starts a comment. Bad lines are
// reported as "key map NAME:LINE: reason (line ignored)"; returns how many there were.
int ApplyKeymap(std::string_view text, const std::string& name, std::vector<KeyBinding>& map);

// The map the SDL keyboard uses: the defaults, then the file CONSOLE_KEYMAP names, if any.
std::vector<KeyBinding> KeymapFromSettings();
} // namespace console::host
