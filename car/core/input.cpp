// input.cpp -- controller records, masks, repeats, button maps and car inputs.
#include "car/core/input.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "port/ps2pad.h"

// Turns controller state into button masks, stick values and car inputs in two stages.
// input_ScanPorts fills g_padInput, finds held and newly pressed buttons per port and gathers the
// presses; input_Poll hands the gathered presses to the port and menu masks, adds repeats and then
// runs the race ticks. input_Read copies the port masks into the player records after that poll.
// The car controls do not use those copies: input_ApplyToCars reads the scan masks and scaled
// sticks directly, through each player's mapped actions.
PadInput g_padInput[INPUT_PORTS] = {};
PlayerControl g_playerControls[4] = {};
uint32_t g_scanDown[INPUT_PORTS] = {}, g_scanPressed[INPUT_PORTS] = {};
uint32_t g_portPressed[INPUT_PORTS] = {}, g_portHeld[INPUT_PORTS] = {},
         g_portRepeat[INPUT_PORTS] = {};
float g_stick1[INPUT_PORTS][2] = {}, g_stick2[INPUT_PORTS][2] = {},
      g_portStick[INPUT_PORTS][2] = {};
int8_t g_stickRange[INPUT_PORTS][2] = {};
uint8_t g_portMapDirty[INPUT_PORTS] = {};
uint8_t g_defaultButtonMap[INPUT_ACTIONS] = {};
uint32_t g_menuPressed = 0, g_menuHeld = 0, g_menuRepeat = 0;
uint8_t g_noBrakeSwitch = 0;
uint8_t g_steerFlipOption = 0;

namespace
{
// Indexed by Action. Values up to 18 are bit numbers and 19 is the left stick, so throttle 9 is
// R1, brake 8 is L1 and reverse 1 is cross.
constexpr uint8_t DEFAULT_MAP[INPUT_ACTIONS] = {9, 8, 19, 6, 5, 1, 10, 2, 11, 13, 12};
constexpr uint8_t ALT_MAP[INPUT_ACTIONS] = {1, 2, 19, 4, 3, 5, 11, 9, 8, 13, 10};
constexpr int STICK_AS_DPAD = 100;
constexpr int8_t STICK_RANGE = 110;
constexpr int REPEAT_BITS = 32;
enum Action
{
  THROTTLE,
  BRAKE,
  STEER,
  SHIFT_UP,
  SHIFT_DOWN,
  REVERSE,
  RESET,
  AIR,
};

bool s_initDone = false;
uint8_t s_inMenus[INPUT_PORTS] = {};
uint8_t s_portFlag[INPUT_PORTS] = {};
// Presses gathered over the scans since the last poll, so a tap that starts and ends between two
// polls still counts once.
uint32_t s_accumulated[INPUT_PORTS] = {};
// Frame counter at the last repeat of each held button; 0 means the button is not held.
uint32_t s_repeatStamp[INPUT_PORTS][REPEAT_BITS] = {};
uint8_t s_portMaps[INPUT_PORTS][INPUT_ACTIONS] = {};

// Bit number 9 becomes the mask 0x200, while 19 and above pass through as axis codes.
uint32_t MapValue(uint8_t value)
{
  return value <= 18 ? 1u << value : value;
}

void SetEach(uint8_t* table, int port, int on)
{
  if (port == -1)
    std::memset(table, on ? 1 : 0, INPUT_PORTS);
  else if (port >= 0 && port < INPUT_PORTS)
    table[port] = on ? 1 : 0;
}

// With -1 the answer is 1 only when all four ports are set; a port out of range answers 0.
int GetEach(const uint8_t* table, int port)
{
  if (port == -1)
    return table[0] && table[1] && table[2] && table[3];
  return port >= 0 && port < INPUT_PORTS ? table[port] : 0;
}

// A raw byte centred on 0, y negated so that up is positive (-128 becomes 127).
int8_t Centred(uint8_t raw, bool negate)
{
  const int v = static_cast<int>(raw) - 128;
  const int out = negate ? -v : v;
  return static_cast<int8_t>(out > 127 ? 127 : out);
}

// Scales to -1..1 and clips: 55 of 110 gives 0.5, and 120 of 110 gives 1.
float Over(int value, int range)
{
  const float v = static_cast<float>(value) / static_cast<float>(range);
  return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// (int)(steps x v +- 0.5) / steps, half away from zero.
float Steps(float v, float steps)
{
  // The cast truncates toward zero, so the half is added with the sign of s. With 15 steps, 0.5
  // gives 7.5, then 8, then 8/15.
  const float s = steps * v;
  return static_cast<float>(static_cast<int>(s < 0 ? s - 0.5f : s + 0.5f)) / steps;
}

// An entry is a button mask unless it is one of the axis codes.
bool IsAxis(uint32_t entry)
{
  // Mapped masks have a single bit, and no power of two lies in 19-25, so a mask cannot be taken
  // for an axis code.
  return entry >= AXIS_LEFT && entry <= AXIS_PEDALS;
}

bool Down(const PlayerControl& c, int action, int port)
{
  const uint32_t entry = c.actions[action];
  // The axis test must come first: code 19 used as a mask would match start, cross and R2.
  return !IsAxis(entry) && (g_scanDown[port] & entry) != 0;
}

// True only for a press found by the latest scan; the gathered presses are not used here.
bool NewlyDown(const PlayerControl& c, int action, int port)
{
  const uint32_t entry = c.actions[action];
  return !IsAxis(entry) && (g_scanPressed[port] & entry) != 0;
}

float Pressure(int port, uint32_t axis)
{
  const uint8_t v =
      axis == AXIS_PRESSURE1 ? g_padInput[port].pressure1 : g_padInput[port].pressure2;
  return static_cast<float>(v) / 255.0f;
}

int8_t GearFromSpeed(const CarInput& car)
{
  // The thresholds apply to a quarter of the speedometer value: 340 gives 85, which is third gear.
  const float k = car.speedometer / 4.0f;
  return k >= 111 ? 4 : k >= 81 ? 3 : k >= 51 ? 2 : 1;
}
} // namespace

// Pad bits without a table entry are dropped.
uint32_t input_GameButtons(uint32_t pad)
{
  static constexpr struct
  {
    uint32_t pad, game;
  } MAP[] = {{0x1, BTN_L2},        {0x2, BTN_R2},      {0x4, BTN_L1},     {0x8, BTN_R1},
             {0x10, BTN_TRIANGLE}, {0x20, BTN_CIRCLE}, {0x40, BTN_CROSS}, {0x80, BTN_SQUARE},
             {0x100, BTN_SELECT},  {0x800, BTN_START}, {0x1000, BTN_UP},  {0x2000, BTN_RIGHT},
             {0x4000, BTN_DOWN},   {0x8000, BTN_LEFT}};
  uint32_t game = 0;
  for (const auto& m : MAP)
    if (pad & m.pad)
      game |= m.game;
  return game;
}

void input_Init()
{
  if (!s_initDone)
  {
    s_initDone = true;
    SetEach(s_inMenus, -1, 1);
    SetEach(s_portFlag, -1, 1);
    std::memset(g_padInput, 0, sizeof g_padInput);
  }
  // Ranges must be non-zero before the poll, since input_Poll divides the stick values by them.
  for (auto& range : g_stickRange)
    range[0] = range[1] = STICK_RANGE;
  input_Poll();
}

void input_InitButtonMap()
{
  input_Init();
  std::memcpy(g_defaultButtonMap, DEFAULT_MAP, sizeof DEFAULT_MAP);
  for (auto& map : s_portMaps)
    std::memcpy(map, DEFAULT_MAP, sizeof DEFAULT_MAP);
}

void input_SetPortInMenus(int port, int on)
{
  SetEach(s_inMenus, port, on);
}

int input_IsPortInMenus(int port)
{
  return GetEach(s_inMenus, port);
}

void input_SetPortFlag(int port, int on)
{
  SetEach(s_portFlag, port, on);
}

int input_GetPortFlag(int port)
{
  return GetEach(s_portFlag, port);
}

int input_ScanPorts()
{
  if (!s_initDone)
    input_Init();
  for (int p = 0; p < INPUT_PORTS; p++)
  {
    PadInput& in = g_padInput[p];
    in.connected = padIsMissing(p) ? 0 : 1;
    // 128 is the centre, so a missing controller reads as sticks at rest with no buttons down.
    uint8_t lx = 128, ly = 128, plx = 128, ply = 128, ry = 128;
    uint32_t down = 0;
    if (in.connected)
    {
      padGetSticks(p, &lx, &ly, &plx, &ply, &ry);
      down = input_GameButtons(padGetHeld(p));
      // In the front end the left stick past 100 counts as the D-pad.
      if (g_gameMode & MODE_FRONTEND_MASK)
      {
        // These are raw values, where larger y means down. ly = 229 gives 101 and sets BTN_DOWN;
        // 228 gives exactly 100 and does not.
        const int x = static_cast<int>(lx) - 128, y = static_cast<int>(ly) - 128;
        down |= (x > STICK_AS_DPAD ? BTN_RIGHT : 0) | (x < -STICK_AS_DPAD ? BTN_LEFT : 0) |
                (y > STICK_AS_DPAD ? BTN_DOWN : 0) | (y < -STICK_AS_DPAD ? BTN_UP : 0);
      }
    }
    in.down = down;
    in.stick1X = Centred(lx, false);
    in.stick1Y = Centred(ly, true);
    in.stick2X = 0;
    in.stick2Y = Centred(ry, true);
    in.pressure1 = in.pressure2 = 0;
    if (in.connected)
    {
      const int8_t axes[2] = {in.stick1X, in.stick1Y};
      for (int a = 0; a < 2; a++)
      {
        // Scaled with the range before it widens. A stick held at 120 reads 1.0 while the range
        // climbs from 110 to 120 over ten scans. The 127 limit keeps the int8_t from overflowing,
        // even for an x of -128.
        g_stick1[p][a] = Over(axes[a], g_stickRange[p][a]);
        g_stick2[p][a] = Over(a ? in.stick2Y : in.stick2X, g_stickRange[p][a]);
        // A stick that goes beyond the range widens it, one step a scan.
        if (std::abs(axes[a]) > g_stickRange[p][a] && g_stickRange[p][a] < 127)
          g_stickRange[p][a]++;
      }
    }
    else
    {
      g_stick1[p][0] = g_stick1[p][1] = g_stick2[p][0] = g_stick2[p][1] = 0.0f;
      g_stickRange[p][0] = g_stickRange[p][1] = STICK_RANGE;
    }
    // Compares with the previous scan, so g_scanDown may be replaced only after this line. A
    // missing controller scans as nothing down, so a button held on reconnection counts as a new
    // press.
    g_scanPressed[p] = down & ~g_scanDown[p];
    s_accumulated[p] |= g_scanPressed[p];
    g_scanDown[p] = down;
  }
  return 1;
}

void input_Poll()
{
  g_menuPressed = g_menuHeld = g_menuRepeat = 0;
  // A fifth of a second in ticks: 60 ticks a second gives 12, so a held button repeats once the
  // counter has moved on by 13.
  const uint32_t every =
      static_cast<uint32_t>(static_cast<int>(0.2f * static_cast<float>(g_ticksPerSecond)));
  const uint32_t now = static_cast<uint32_t>(g_frameCounter);
  for (int p = 0; p < INPUT_PORTS; p++)
  {
    g_portStick[p][0] = Over(g_padInput[p].stick1X, g_stickRange[p][0]);
    g_portStick[p][1] = Over(g_padInput[p].stick1Y, g_stickRange[p][1]);
    g_portHeld[p] = g_scanDown[p];
    g_portPressed[p] = s_accumulated[p];
    s_accumulated[p] = 0;
    g_portRepeat[p] = 0;
    // Bit 0 (start) never repeats.
    for (int b = 1; b < REPEAT_BITS; b++)
    {
      uint32_t& stamp = s_repeatStamp[p][b];
      if (!(g_portHeld[p] >> b & 1))
        stamp = 0;
      else if (stamp == 0 || now - stamp > every)
      {
        stamp = now;
        g_portRepeat[p] |= 1u << b;
      }
    }
    if (s_inMenus[p])
    {
      g_menuPressed |= g_portPressed[p];
      g_menuHeld |= g_portHeld[p];
      g_menuRepeat |= g_portRepeat[p];
    }
  }
  // Runs last, so the ticks see this poll's port and menu masks. The player records still hold the
  // previous ones, as input_Read copies them after this call returns.
  race_RunTicks();
}

void input_Read()
{
  padRead();
  input_Poll();
  for (int n = 0; n < 4; n++)
  {
    PlayerControl& c = g_playerControls[n];
    // Players beyond the current count or without a valid port get empty controls, so old presses
    // do not linger.
    if (c.port >= INPUT_PORTS || n >= g_numPlayers)
    {
      c.pressed = c.held = c.repeat = 0;
      c.stickX = c.stickY = 0.0f;
      continue;
    }
    c.pressed = g_portPressed[c.port];
    c.held = g_portHeld[c.port];
    c.repeat = g_portRepeat[c.port];
    c.stickX = g_portStick[c.port][0];
    c.stickY = g_portStick[c.port][1];
  }
}

// The gathered presses go too, or the next poll would bring them back. g_scanDown stays, so a
// button still held is not taken for a new press.
void input_ClearMasks()
{
  g_menuPressed = g_menuHeld = g_menuRepeat = 0;
  for (int p = 0; p < INPUT_PORTS; p++)
  {
    g_portPressed[p] = g_portHeld[p] = g_portRepeat[p] = s_accumulated[p] = 0;
    g_portStick[p][0] = g_portStick[p][1] = 0.0f;
  }
}

void input_Clear()
{
  input_ClearMasks();
  for (int n = 0; n < g_numPlayers && n < 4; n++)
  {
    PlayerControl& c = g_playerControls[n];
    c.pressed = c.held = c.repeat = 0;
    c.stickX = c.stickY = 0.0f;
  }
}

void input_BindPlayerPort(int player, int port, int force)
{
  if (player < 0 || player >= 4 || port < 0 || port >= INPUT_PORTS)
    return;
  PlayerControl& c = g_playerControls[player];
  // Without force, the player must have no port and start must be among this port's presses from
  // the last poll.
  if (!force && !(c.port == INPUT_NO_PORT && (g_portPressed[port] & BTN_START)))
    return;
  c.port = static_cast<uint8_t>(port);
  // Copied now so that the player has this poll's input without waiting for the next input_Read.
  c.pressed = g_portPressed[port];
  c.held = g_portHeld[port];
  c.repeat = g_portRepeat[port];
  c.stickX = g_portStick[port][0];
  c.stickY = g_portStick[port][1];
  s_inMenus[port] = 1;
}

// `map` must hold at least INPUT_ACTIONS bytes; the record keeps converted masks, not the bytes.
void input_SetMapping(int player, const uint8_t* map)
{
  if (player < 0 || player >= 4)
    return;
  for (int a = 0; a < INPUT_ACTIONS; a++)
    g_playerControls[player].actions[a] = MapValue(map[a]);
}

void input_DefaultMapping(uint8_t* map)
{
  std::memcpy(map, DEFAULT_MAP, sizeof DEFAULT_MAP);
}

void input_AltMapping(uint8_t* map)
{
  std::memcpy(map, ALT_MAP, sizeof ALT_MAP);
}

void input_DefaultMappings(int useDefaults)
{
  for (int n = 0; n < g_numPlayers && n < 4; n++)
  {
    PlayerControl& c = g_playerControls[n];
    const bool hasPort = c.port < INPUT_PORTS;
    // s_portMaps is indexed by the port below, so a player without one can only take the defaults.
    if (!useDefaults && !hasPort)
      continue; // no map to take: the actions stay
    uint8_t controls[12];
    std::memcpy(controls, useDefaults ? g_defaultButtonMap : s_portMaps[c.port], INPUT_ACTIONS);
    controls[11] = 1;
    if (hasPort && g_portMapDirty[c.port])
    {
      // Cleared even when the player has no profile, so the controls are handed to a profile at
      // most once per change.
      g_portMapDirty[c.port] = 0;
      if (c.profile)
        profile_SetControls(c.profile, controls);
    }
    input_SetMapping(n, controls);
  }
}

int input_PortPresent(int port)
{
  return port >= 0 && port < INPUT_PORTS && g_padInput[port].connected ? 1 : 0;
}

void input_PedalsFromPad(CarInput* car, int player)
{
  const PlayerControl& c = g_playerControls[player];
  // A player without a port reads port 0.
  const int port = c.port < INPUT_PORTS ? c.port : 0;
  if (g_raceStopped)
  {
    car->throttle = car->brake = 0.0f;
    return;
  }
  const float y = g_stick1[port][1];
  const uint32_t t = c.actions[THROTTLE];
  // Stick up is positive, so only the upper half drives the throttle; the brake below takes the
  // lower half.
  float throttle = t == AXIS_LEFT || t == AXIS_PEDALS ? (y < 0 ? 0.0f : y)
                   : t == AXIS_PRESSURE1 || t == AXIS_PRESSURE2
                       ? Pressure(port, t)
                       : (Down(c, THROTTLE, port) ? 1.0f : 0.0f);
  // Holding reverse applies full throttle, whatever the throttle action says; input_GearFromPad
  // sets the gear.
  if (Down(c, REVERSE, port))
    throttle = 1.0f;
  const uint32_t b = c.actions[BRAKE];
  float brake = 0.0f;
  if (!g_noBrakeSwitch)
    brake = b == AXIS_LEFT || b == AXIS_PEDALS           ? (-y < 0.2f ? 0.0f : -y)
            : b == AXIS_PRESSURE1 || b == AXIS_PRESSURE2 ? Pressure(port, b)
                                                         : (Down(c, BRAKE, port) ? 1.0f : 0.0f);
  car->throttle = Steps(throttle, 15.0f);
  car->brake = Steps(brake, 15.0f);
}

void input_SteerFromPad(CarInput* car, int player)
{
  const PlayerControl& c = g_playerControls[player];
  const int port = c.port < INPUT_PORTS ? c.port : 0;
  if (g_raceStopped)
  {
    car->steering = 0.0f;
    return;
  }
  const uint32_t axis = c.actions[STEER];
  const float v = axis == AXIS_LEFT    ? g_stick1[port][0]
                  : axis == AXIS_RIGHT ? g_stick2[port][0]
                                       : 0.0f;
  // Cubing keeps the sign and softens small movements: 0.5 becomes 0.125, then 16/127. A button
  // mask as the steer action gives 0.
  float q = Steps(v * std::fabs(v) * std::fabs(v), 127.0f);
  // Screen inversion and track mirroring each flip the steering. Together they cancel out, unless
  // g_steerFlipOption is set.
  const bool flip = (g_screenInverted != 0) != (g_mirrorTrack != 0) ||
                    (g_screenInverted && g_mirrorTrack && g_steerFlipOption);
  if (flip)
    q = -q;
  // A change of one 1/127 step is below the threshold: the input keeps its value.
  if (std::fabs(q - car->steering) > 0.01f)
    car->steering = q;
}

void input_GearFromPad(CarInput* car, int player)
{
  const PlayerControl& c = g_playerControls[player];
  const int port = c.port < INPUT_PORTS ? c.port : 0;
  if (car->crashed || car->raceStatus > 0 || g_raceStopped)
    return;
  // Reverse lasts while the button is held and wins over both shifts; once it is released, the
  // last branch picks a forward gear from the speed.
  if (Down(c, REVERSE, port))
    car->gear = -1;
  else if (NewlyDown(c, SHIFT_DOWN, port))
    car->gear = static_cast<int8_t>(car->gear - 1 > 0 ? car->gear - 1 : 1);
  else if (NewlyDown(c, SHIFT_UP, port))
  {
    const int up = car->gear + 1 > 4 ? 4 : car->gear + 1;
    // From reverse, -1 + 1 gives 0, which is no gear, so the speed decides instead.
    car->gear = up == 0 ? GearFromSpeed(*car) : static_cast<int8_t>(up);
  }
  else if (car->gear < 0)
    car->gear = GearFromSpeed(*car);
}

void input_ApplyToCars()
{
  if (g_pauseMenuOpen || g_padsMissing)
    return;
  for (int n = 0; n < g_numPlayers && n < 4; n++)
  {
    // A skipped player's car keeps the inputs it had from the last tick.
    if (g_inRaceMenuState || (g_gameMode & MODE_ATTRACT))
      continue;
    const PlayerControl& c = g_playerControls[n];
    CarInput* car = car_Input(c.car);
    if (!car)
      continue;
    const int port = c.port < INPUT_PORTS ? c.port : 0;
    input_PedalsFromPad(car, n);
    input_SteerFromPad(car, n);
    input_GearFromPad(car, n);
    // Air control follows the held button, while a reset needs a new press, so holding it does not
    // ask again. Game type 2 has no air control and type 6 no reset.
    car->airControl = g_gameType != 2 && !g_raceStopped && Down(c, AIR, port) ? 1 : 0;
    car->resetRequest = g_gameType != 6 && !g_raceStopped && NewlyDown(c, RESET, port) ? 1 : 0;
  }
}
