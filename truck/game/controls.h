// controls.h -- the cabinet's inputs built from the controller (the input layer), the controls
// the game reads each frame (smoothed steering and pedals, the control word, the pressed word,
// gears, views, the pause menu's START), and the force feedback's settings.
#pragma once

#include <cstdint>

// Cabinet switch bits.
constexpr uint32_t SW_GEAR_UP = 0x1, SW_GEAR_DOWN = 0x2, SW_VIEW_CYCLE = 0x4, SW_ACTION = 0x8;
constexpr uint32_t SW_VIEW2 = 0x10, SW_VIEW1 = 0x20, SW_VIEW0 = 0x40, SW_START = 0x80;
constexpr uint32_t SW_SPARE = 0x100, SW_L1 = 0x200, SW_SELECT = 0x400;
// Control word bits.
constexpr uint32_t CTRL_ACTION = 0x1, CTRL_GAS_ON = 0x2, CTRL_GEAR1 = 0x10, CTRL_GEAR2 = 0x20,
                   CTRL_GEAR3 = 0x40, CTRL_VIEW0 = 0x100000, CTRL_START = 0x1000000;

struct InputState
{
  float steering, gas, brake;
  uint32_t switches;
  uint32_t coins[1];
  void (*coinHandler)(int slot);
  uint32_t lamps;
  float feedbackLevel;
  int ready;
};
extern InputState Input;

int input_Init();
// The pads read, then steering, pedals, switches and coins by the pad layout.
void input_Update();
// The same from a pad word already read (event bits of pad 1) and its stick's x (0..1).
void input_Build(uint32_t held, float stickX);
void input_SetCoinHandler(void (*handler)(int slot));
int input_CoinSlotCount();
void input_SetLampBits(uint32_t bits);
void input_ClearLampBits(uint32_t bits);
void input_SetFeedbackLevel(float level);
uint32_t input_Milliseconds();

struct ControlRecord
{
  float steering, gas, brake;
  uint32_t word;
  uint32_t pressed;
};
extern ControlRecord Controls;

// Input check, controls reset, event pools, default dead zones; 1.
int controls_ModuleInit();
void controls_ModuleReset();
// Once a frame, from the main loop: the inputs read, the history and change queue kept.
void controls_Update();
void controls_ReadInputs();
// The part after the input layer's update: zones, clamps, the control word, gears, views,
// START, smoothing and the pressed word, from the input layer's state.
void controls_Apply();
// The part after that: once a new engine frame, its record into the history and a change of the
// control word into the queue, where the button sequences are matched.
void controls_Queue();
// The control record of the frame, from the history (frame modulo 32).
const ControlRecord& controls_History(uint32_t frame);
int controls_Gear();
int controls_View();
// A button sequence: `count` control words in a row among the queued changes (those holding
// none of the steps' bits passed over), the first at most `window` frames before the last; its
// callback runs on the frame the last one is queued.
// The handle, or -1 when the pool is full or the steps are unusable.
constexpr int CONTROLS_SEQUENCES = 32;
constexpr int CONTROLS_SEQUENCE_STEPS = 32;
using ControlsSequenceCallback = void (*)(void* user);
int controls_AddSequence(const uint32_t* steps, int count, uint32_t window,
                         ControlsSequenceCallback callback, void* user);
void controls_RemoveSequence(int handle);
uint32_t controls_TakeButtons(uint32_t* word, uint32_t mask);
void controls_SetDeadZones(float steerLow, float steerHigh, float gasLow, float gasHigh,
                           float brakeLow, float brakeHigh);
struct DeadZone
{
  float low, high, scale;
};
const DeadZone& controls_Zone(int axis); // 0 steering, 1 gas, 2 brake
float controls_ApplyZone(const DeadZone& zone, float value);
void controls_SetFeedback(float level);
void controls_SetEnabled(int on);
void controls_SetCalibration(int on);
int controls_CountDown(int flag);
int controls_GetRepeatFlag();
// Pad layout 1 or 2 (the options record's pad_config + 1).
void controls_SetPadLayout(int layout);
int controls_PadLayout();
// The title screen is up: START opens no pause menu.
void controls_SetTitleSeen(int on);
int controls_TitleSeen();

int feedback_ModuleInit();
void feedback_ModuleReset();
// Store the value and answer 0, or -1 (-2 for the second level) out of range, the old kept.
int feedback_SetMode(int mode);
int feedback_SetLevels(float first, float second);
int feedback_SetSwitch(int on);
int feedback_Switch();
void feedback_Update();
int feedback_RaceQuery();
int feedback_RaceStart();
// Collisions to the pad of port 0: a pulse of 255 x strength, the signed value (negative for a
// hit on the left) kept. Only the player's truck (or, for a blast, the watched one) counts.
struct RacerRecord;
void feedback_TruckHit(RacerRecord* a, RacerRecord* b, float speedA, float speedB);
void feedback_WallHit(RacerRecord* racer, const float* point, float speed, float otherSpeed);
void feedback_Blast(const float* position);
float feedback_Value();
