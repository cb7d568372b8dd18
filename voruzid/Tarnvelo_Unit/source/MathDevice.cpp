// MathDevice.cpp -- the arithmetic coprocessor of page 9 in double precision and 64-bit integers.
#include "voruzid/Tarnvelo_Unit/include/MathDevice.h"

#include <cmath>

#include "voruzid/ClassicBoard/include/Board.h"

MathDeviceState g_math;

namespace
{
constexpr uint32_t COMMAND_PORT = 0x914002;
constexpr uint32_t RESULT_END = 0x918000; // reads and parameter writes below it
constexpr uint16_t COMMANDS = 43;

int32_t Matrix(int r, int c)
{
  return static_cast<int16_t>(g_math.parameters[3 * r + c]);
}
int32_t Vector(int j)
{
  return static_cast<int32_t>(static_cast<uint32_t>(g_math.parameters[9 + 2 * j]) << 16 |
                              g_math.parameters[10 + 2 * j]);
}

// The next word of the (transposed) product, high word of each component first. Past the six
// words of the three components a read gives 0.
uint16_t ProductWord(bool transposed)
{
  if (g_math.readIndex >= 6)
    return 0;
  const uint32_t i = g_math.readIndex++;
  const int j = static_cast<int>(i / 2);
  int64_t sum = 0;
  for (int k = 0; k < 3; k++)
    sum += static_cast<int64_t>(transposed ? Matrix(k, j) : Matrix(j, k)) * Vector(k);
  const int64_t r = sum >> 14;
  return static_cast<uint16_t>(i % 2 == 0 ? r >> 16 : r);
}

uint16_t Trig(bool cosine)
{
  const double pi_f = static_cast<double>(3.1415927410125732f);
  const double x = static_cast<double>(g_math.parameters[0]) * pi_f * (1.0 / 32768.0);
  const double r = (cosine ? std::cos(x) : std::sin(x)) * 16384.0;
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}
} // namespace

uint16_t MathDeviceRead16(uint32_t address)
{
  if (address >= RESULT_END)
    return 0x4000;
  switch (g_math.command)
  {
  case 1:
    if (g_math.count < 2)
      return 0;
    g_math.count--;
    return g_math.parameters[g_math.count];
  case 2:
    return 39;
  case 3:
    return 19;
  case 4:
    return 0;
  case 7:
    g_math.count = 0;
    g_math.readIndex = 0;
    return 0;
  case 8:
    return 0x4000;
  case 14:
  case 16:
    return g_math.count >= 15 ? ProductWord(g_math.command == 14) : 0;
  case 20:
  case 21:
    return g_math.count >= 1 ? Trig(g_math.command == 21) : 0x4000;
  default:
    BoardUnmappedAccess();
    return 0;
  }
}

void MathDeviceWrite16(uint32_t address, uint16_t value)
{
  if (address == COMMAND_PORT)
  {
    if (value >= COMMANDS)
    {
      BoardUnmappedAccess();
      return;
    }
    g_math.command = value;
    g_math.count = 0;
    g_math.readIndex = 0;
    return;
  }
  if (address >= RESULT_END)
  {
    BoardUnmappedAccess();
    return;
  }
  // The store holds 32 words: a further parameter is dropped and the count stays at 32.
  if (g_math.count < 0 || g_math.count >= MATH_PARAMETERS)
    return;
  g_math.parameters[g_math.count++] = value;
}
