// controllers.h -- the framework's controller and player records and its button bits.
#pragma once

#include <cstdint>

constexpr int NUM_CONTROLLERS = 5; // pads 0-3 and the virtual controller 4
constexpr int NUM_PLAYERS = 4;

// Framework button bits (pad buttons and the game's mapped buttons alike).
constexpr uint32_t BTN_START = 0x10;
constexpr uint32_t BTN_SELECT = 0x20;
constexpr uint32_t BTN_UP = 0x40;
constexpr uint32_t BTN_DOWN = 0x80;
constexpr uint32_t BTN_LEFT = 0x100;
constexpr uint32_t BTN_RIGHT = 0x200;
constexpr uint32_t BTN_LSTICK_UP = 0x400;
constexpr uint32_t BTN_LSTICK_DOWN = 0x800;
constexpr uint32_t BTN_LSTICK_LEFT = 0x1000;
constexpr uint32_t BTN_LSTICK_RIGHT = 0x2000;
constexpr uint32_t BTN_RSTICK_UP = 0x4000;
constexpr uint32_t BTN_RSTICK_DOWN = 0x8000;
constexpr uint32_t BTN_RSTICK_LEFT = 0x10000;
constexpr uint32_t BTN_RSTICK_RIGHT = 0x20000;
constexpr uint32_t BTN_CROSS = 0x40000; // game input k is 0x40000 << k
constexpr uint32_t BTN_CIRCLE = 0x80000;
constexpr uint32_t BTN_TRIANGLE = 0x100000;
constexpr uint32_t BTN_SQUARE = 0x200000;
constexpr uint32_t BTN_L2 = 0x400000;
constexpr uint32_t BTN_R2 = 0x800000;
constexpr uint32_t BTN_L1 = 0x1000000;
constexpr uint32_t BTN_R1 = 0x2000000;

struct StickState
{
  int32_t x, y, valid;
};

struct ShoulderState
{
  int32_t value, valid;
};

struct ControllerState
{
  uint32_t raw;
  uint32_t game;
  StickState sticks[2];
  ShoulderState rawShoulders[2];
  ShoulderState gameShoulders[2];
  int32_t connected;
  int32_t waitRelease;
};

enum PlayerStateValue : int32_t
{
  PLAYER_IDLE = 0,
  PLAYER_HOLD_START = 1,
  PLAYER_PLAYING = 2,
  PLAYER_GAME_OVER = 3,
  PLAYER_NEEDS_START = 4,
  PLAYER_START_ALLOWED = 5,
};

struct PlayerRecord
{
  int32_t state = PLAYER_IDLE;
  int32_t controller = -1;
  int32_t holdCount = 0;
  int32_t warned = 0;
};

// The dead zone and scaling of an analog axis: out (0..255) and the button bits it sets.
int AnalogToButtons(int v, uint32_t low_bit, uint32_t high_bit, uint32_t& buttons);
