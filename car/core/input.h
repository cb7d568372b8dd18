// input.h -- the controller records the game reads: per-port buttons and sticks in the game's
// bit layout with edges and auto-repeat, the menus' combined masks, the four human players'
// control records with their eleven mappable actions, and each tick's car inputs.
#pragma once

#include <cstdint>

// Game button bits (the port layer's word).
constexpr uint32_t BTN_START = 1u << 0;
constexpr uint32_t BTN_CROSS = 1u << 1;
constexpr uint32_t BTN_CIRCLE = 1u << 2;
constexpr uint32_t BTN_L2 = 1u << 3;
constexpr uint32_t BTN_R2 = 1u << 4;
constexpr uint32_t BTN_SQUARE = 1u << 5;
constexpr uint32_t BTN_TRIANGLE = 1u << 6;
constexpr uint32_t BTN_L1 = 1u << 8;
constexpr uint32_t BTN_R1 = 1u << 9;
constexpr uint32_t BTN_UP = 1u << 10;
constexpr uint32_t BTN_DOWN = 1u << 11;
constexpr uint32_t BTN_LEFT = 1u << 12;
constexpr uint32_t BTN_RIGHT = 1u << 13;
constexpr uint32_t BTN_SELECT = 1u << 18;

constexpr int INPUT_PORTS = 4;
constexpr uint8_t INPUT_NO_PORT = 5;
constexpr int INPUT_ACTIONS = 11;
// Axis codes of a map: the left stick, the right stick, the two pressure values, the left stick
// for throttle and brake.
constexpr uint32_t AXIS_LEFT = 19, AXIS_RIGHT = 20, AXIS_PRESSURE1 = 21, AXIS_PRESSURE2 = 22,
                   AXIS_PEDALS = 25;

struct PadInput
{
  int8_t connected;
  uint32_t down;
  int8_t stick1X, stick1Y; // centred, up positive
  int8_t stick2X, stick2Y;
  uint8_t pressure1, pressure2;
};

struct PlayerControl
{
  uint8_t car;
  uint8_t port; // 0-3, INPUT_NO_PORT for none
  uint32_t pressed;
  uint32_t held;
  uint32_t repeat;
  float stickX, stickY;
  uint32_t actions[INPUT_ACTIONS]; // a button mask, or an axis code 19-25
  uint8_t settings[8];             // the third is the transmission byte
  uint32_t profile;                // the profile handle's address, 0 for none
};
static_assert(sizeof(PlayerControl) == 80);

// The car inputs this module writes each tick (fields of the car record) and what it reads.
struct CarInput
{
  float steering, throttle, brake;
  int8_t gear; // -1 reverse, 1-4
  uint8_t airControl, resetRequest;
  uint8_t crashed;   // read
  int8_t raceStatus; // read: above 0 once the car is finishing
  float speedometer; // read
};

extern PadInput g_padInput[INPUT_PORTS];
extern PlayerControl g_playerControls[4];
extern uint32_t g_scanDown[INPUT_PORTS], g_scanPressed[INPUT_PORTS];
extern uint32_t g_portPressed[INPUT_PORTS], g_portHeld[INPUT_PORTS], g_portRepeat[INPUT_PORTS];
extern float g_stick1[INPUT_PORTS][2], g_stick2[INPUT_PORTS][2], g_portStick[INPUT_PORTS][2];
extern int8_t g_stickRange[INPUT_PORTS][2];
extern uint8_t g_portMapDirty[INPUT_PORTS];
extern uint8_t g_defaultButtonMap[INPUT_ACTIONS];
// The buttons of the ports taking part in the menus.
extern uint32_t g_menuPressed, g_menuHeld, g_menuRepeat;
// Read by the car controls: the race is stopped, brakes are off, the steering flips.
extern uint8_t g_raceStopped;
extern uint8_t g_noBrakeSwitch;
extern uint8_t g_steerFlipOption;

// input_Init, then the default map into the default and every port's map (start-up).
void input_InitButtonMap();
// First call: all ports in the menus and flagged, records cleared; every call: ranges 110, poll.
void input_Init();
// Once per frame: the pad read, the poll, then each player's masks from his port.
void input_Read();
// The masks from the scans since the last poll, the repeats, then one race tick.
void input_Poll();
// The port layer's records into g_padInput and the scan state (also during long loads).
int input_ScanPorts();
void input_Clear();
void input_ClearMasks();
// Port (or every port with -1) takes part in the menus' masks, or not.
void input_SetPortInMenus(int port, int on);
int input_IsPortInMenus(int port);
// A flag per port the front end keeps (nothing in the input reads it).
void input_SetPortFlag(int port, int on);
int input_GetPortFlag(int port);
void input_BindPlayerPort(int player, int port, int force);
void input_SetMapping(int player, const uint8_t* map);
void input_DefaultMapping(uint8_t* map);
void input_AltMapping(uint8_t* map);
void input_DefaultMappings(int useDefaults);
// 1 while the port's controller is connected.
int input_PortPresent(int port);
// The pad library's held-button bits in the game's layout.
uint32_t input_GameButtons(uint32_t padBits);
// One player's car inputs for a tick (from input_ApplyToCars).
void input_PedalsFromPad(CarInput* car, int player);
void input_SteerFromPad(CarInput* car, int player);
void input_GearFromPad(CarInput* car, int player);
// Per tick: the car inputs of every human player (the race's step calls it).
void input_ApplyToCars();
