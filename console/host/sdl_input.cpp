// sdl_input.cpp -- keyboard and SDL game controllers as pad input, window close as quit.
//
// The keyboard drives pad 0 of port 0; game controllers take ports 0 and 1 as they are plugged
// in. Their state is read after the events are pumped and pushed into the input queue when it
// changes, so script events and host input meet in one place.
#include "console/host/backend_local.h"

#include "console/base/log.h"
#include "console/host/input_queue.h"
#include "console/host/keymap.h"

#include <SDL.h>

namespace console::host
{
namespace
{
struct ControllerButton
{
  SDL_GameControllerButton button;
  uint16_t pad;
};
constexpr ControllerButton CONTROLLER_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_CROSS},         {SDL_CONTROLLER_BUTTON_B, PAD_CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, PAD_SQUARE},        {SDL_CONTROLLER_BUTTON_Y, PAD_TRIANGLE},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_SELECT},     {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_L3},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_R3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_L1}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_R1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
};
// A trigger pulled past this counts as L2/R2 held.
constexpr Sint16 TRIGGER_HELD = 8000;
// Rumble is renewed this often while it lasts (SDL ends each request after its duration).
constexpr Uint32 RUMBLE_RENEW_MS = 1000;
constexpr Uint32 RUMBLE_DURATION_MS = 2000;

struct Sticks
{
  uint8_t lx = 0x80, ly = 0x80, rx = 0x80, ry = 0x80;
  bool operator==(const Sticks&) const = default;
};

struct Port
{
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  uint16_t sent_buttons = 0; // what the queue was last told
  Sticks sent_sticks;
  uint16_t rumble_low = 0, rumble_high = 0;
  Uint32 rumble_at = 0;
};

uint8_t AxisToStick(Sint16 v)
{
  return uint8_t((int(v) + 32768) >> 8);
}

// A stick from its four keys' state (up, down, left, right): full deflection while held,
// centred when both or neither. Held keys win over a controller's stick; with none held the
// stick is left as it is.
void KeyStick(const bool (&held)[4], uint8_t& x, uint8_t& y)
{
  const bool up = held[STICK_UP], down = held[STICK_DOWN], left = held[STICK_LEFT],
             right = held[STICK_RIGHT];
  if (!(up || down || left || right))
    return;
  x = left == right ? 0x80 : left ? 0x00 : 0xFF;
  y = up == down ? 0x80 : up ? 0x00 : 0xFF;
}

// Full screen on the desktop's resolution, or back to the window's size.
void ToggleFullscreen(Uint32 window_id)
{
  SDL_Window* window = SDL_GetWindowFromID(window_id);
  if (!window)
    return;
  const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Log("video: cannot switch full screen: %s", SDL_GetError());
}

class SdlInput final : public InputBackend
{
public:
  SdlInput() : m_keymap(KeymapFromSettings())
  {
    m_controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_controllers)
      Log("input: no game controllers: %s", SDL_GetError());
  }
  ~SdlInput() override
  {
    for (Port& p : m_ports)
      if (p.controller)
        SDL_GameControllerClose(p.controller);
    if (m_controllers)
      SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void Pump(InputQueue& queue) override
  {
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
      if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
        Push(queue, InputEventKind::Quit, 0);
      else if (e.type == SDL_CONTROLLERDEVICEADDED)
        Attach(queue, e.cdevice.which);
      else if (e.type == SDL_CONTROLLERDEVICEREMOVED)
        Detach(queue, e.cdevice.which);
      else if (e.type == SDL_KEYDOWN && !e.key.repeat)
        for (const KeyBinding& k : m_keymap)
          if (k.action == KeyAction::Fullscreen && k.scancode == e.key.keysym.scancode)
            ToggleFullscreen(e.key.windowID);
    }
    for (int port = 0; port < MAX_PORTS; ++port)
      Update(queue, port);
  }

  void SetRumble(int port, int slot, bool small_motor, uint8_t large_motor) override
  {
    Port& p = m_ports[port];
    if (slot != 0 || !p.controller)
      return;
    const Uint16 low = Uint16(large_motor * 257), high = small_motor ? 0xFFFF : 0;
    const Uint32 now = SDL_GetTicks();
    const bool on = low || high;
    if (low == p.rumble_low && high == p.rumble_high &&
        (!on || now - p.rumble_at < RUMBLE_RENEW_MS))
      return;
    SDL_GameControllerRumble(p.controller, low, high, on ? RUMBLE_DURATION_MS : 0);
    p.rumble_low = low;
    p.rumble_high = high;
    p.rumble_at = now;
  }

private:
  static void Push(InputQueue& queue, InputEventKind kind, int port)
  {
    InputEvent e;
    e.kind = kind;
    e.port = uint8_t(port);
    queue.Push(e); // field 0: applied at the next poll
  }

  void Attach(InputQueue& queue, int device_index)
  {
    if (!SDL_IsGameController(device_index))
      return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (const Port& p : m_ports)
      if (p.controller && p.id == id)
        return; // already open (reported at start-up and again as added)
    for (int port = 0; port < MAX_PORTS; ++port)
    {
      Port& p = m_ports[port];
      if (p.controller)
        continue;
      p.controller = SDL_GameControllerOpen(device_index);
      if (!p.controller)
      {
        Log("input: cannot open controller %d: %s", device_index, SDL_GetError());
        return;
      }
      p.id = id;
      Log("input: controller \"%s\" on port %d", SDL_GameControllerName(p.controller), port);
      Push(queue, InputEventKind::Plug, port);
      return;
    }
    Log("input: controller \"%s\" ignored: both ports have one",
        SDL_GameControllerNameForIndex(device_index));
  }

  void Detach(InputQueue& queue, SDL_JoystickID id)
  {
    for (int port = 0; port < MAX_PORTS; ++port)
    {
      Port& p = m_ports[port];
      if (!p.controller || p.id != id)
        continue;
      SDL_GameControllerClose(p.controller);
      Log("input: controller on port %d removed", port);
      // Port 0 stays connected: the keyboard still drives it, and the next update releases
      // what the controller held. Another port is pulled, which clears its state.
      if (port == 0)
      {
        p.controller = nullptr;
        p.id = -1;
      }
      else
      {
        p = Port{};
        Push(queue, InputEventKind::Unplug, port);
      }
      return;
    }
  }

  void Update(InputQueue& queue, int port)
  {
    Port& p = m_ports[port];
    uint16_t buttons = 0;
    Sticks sticks;
    if (p.controller)
    {
      for (const ControllerButton& b : CONTROLLER_BUTTONS)
        if (SDL_GameControllerGetButton(p.controller, b.button))
          buttons |= b.pad;
      if (SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TRIGGER_HELD)
        buttons |= PAD_L2;
      if (SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TRIGGER_HELD)
        buttons |= PAD_R2;
      sticks.lx = AxisToStick(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTX));
      sticks.ly = AxisToStick(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTY));
      sticks.rx = AxisToStick(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_RIGHTX));
      sticks.ry = AxisToStick(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_RIGHTY));
    }
    if (port == 0)
    {
      int count = 0;
      const Uint8* keys = SDL_GetKeyboardState(&count);
      bool left[4] = {}, right[4] = {};
      for (const KeyBinding& k : m_keymap)
      {
        if (k.scancode < 0 || k.scancode >= count || !keys[k.scancode])
          continue;
        if (k.action == KeyAction::Button)
          buttons |= k.button;
        else if (k.action == KeyAction::LeftStick)
          left[k.direction] = true;
        else if (k.action == KeyAction::RightStick)
          right[k.direction] = true;
      }
      KeyStick(left, sticks.lx, sticks.ly);
      KeyStick(right, sticks.rx, sticks.ry);
    }

    if (buttons != p.sent_buttons)
    {
      InputEvent e;
      e.kind = InputEventKind::Buttons;
      e.port = uint8_t(port);
      e.buttons = buttons;
      queue.Push(e);
      p.sent_buttons = buttons;
    }
    if (!(sticks == p.sent_sticks))
    {
      InputEvent e;
      e.kind = InputEventKind::Stick;
      e.port = uint8_t(port);
      e.x = sticks.lx;
      e.y = sticks.ly;
      queue.Push(e);
      e.right_stick = true;
      e.x = sticks.rx;
      e.y = sticks.ry;
      queue.Push(e);
      p.sent_sticks = sticks;
    }
  }

  std::vector<KeyBinding> m_keymap;
  bool m_controllers = false;
  Port m_ports[MAX_PORTS];
};

class NullInput final : public InputBackend
{
public:
  void Pump(InputQueue&) override {}
  void SetRumble(int, int, bool, uint8_t) override {}
};
} // namespace

std::unique_ptr<InputBackend> MakeSdlInput()
{
  return std::make_unique<SdlInput>();
}

std::unique_ptr<InputBackend> MakeNullInput()
{
  return std::make_unique<NullInput>();
}
} // namespace console::host
