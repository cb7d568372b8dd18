// MathDevice.h -- the board's arithmetic coprocessor on page 9, replaced natively: 3 x 3
// fixed-point matrix-times-vector products and sine and cosine of a 16-bit angle.
#pragma once

#include <cstdint>

constexpr int MATH_PARAMETERS = 32;

struct MathDeviceState
{
  uint16_t command;
  uint16_t parameters[MATH_PARAMETERS];
  int16_t count;      // parameters written since the last command, at most 32
  uint16_t readIndex; // result words read since the last command (matrix commands)
};
// Module state; only a command write resets count and read index (the board reset does not).
extern MathDeviceState g_math;

// 0x911000-0x93FFFF: word writes (0x914002 the command, 0x911000-0x917FFF the parameters) and
// word reads (the current command's result below 0x918000, 0x4000 above).
uint16_t MathDeviceRead16(uint32_t address);
void MathDeviceWrite16(uint32_t address, uint16_t value);
