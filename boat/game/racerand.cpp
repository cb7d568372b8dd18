// racerand.cpp -- the race's shared random table, the synchronised draw, the drone level, the
// two players' boats and the simulation's moving averages. Built under the simulation's float
// rules: linked machines must draw the same entries.
#include "boat/game/race.h"

#include <cmath>
#include <cstring>

#include "boat/engine/rand.h"
#include "boat/sim/game.h"
#include "console/ee/memory.h"

namespace
{
// Keeps a table of random floats and picks entries from it by hashing numbers the caller passes
// in, so machines with equal tables and equal inputs land on the same entry. The drone level, the
// boat separation and the moving averages are independent helpers beside it. An average needs
// movavg_Init or movavg_BindState before its first sample.
float s_table[RACE_RANDOM_VALUES];
float s_droneLevel = 1.0f;
} // namespace

int race_InitRandomTable()
{
  // Each entry keeps one draw and throws seven away, so a fill moves the generator on by eight
  // draws per entry.
  for (float& v : s_table)
  {
    v = rand_Float();
    for (int i = 1; i < 8; ++i)
      rand_Float();
  }
  return 1;
}

const float* race_RandomTable()
{
  return s_table;
}

int race_SyncRandomIndex(const RaceSyncInputs& in, int32_t a, uint32_t b)
{
  const float d = in.droneLevel, n = in.frameCount, t = in.frameSeconds;
  const float ca = static_cast<float>(a) + 0.12345679f;
  const float cb = 1.9876543f * static_cast<float>(b);
  const float x = in.pos[0] + in.hull[0] * (94.65f + d) + in.steer * (11274.7f + d);
  const float y = in.pos[1] + in.hull[1] * (52.93f + d) + 24680.123f + 34567.89f * d;
  const float z = in.pos[2] + in.hull[2] * (29.78f + d) + in.throttle * (22496.2f + d);
  const float mx = 87.654411f * n + ca * t + 7918.5469f * cb;
  const float my = 30.87932f * t + 9078.334f * ca + 6.815239f * cb;
  const float mz = 20.147869f * n + 1369.514f * ca + cb * t;
  float h = std::fabs(x * mx + y * my + z * mz);
  // An infinite hash would never come down and a NaN one would index anywhere.
  if (!std::isfinite(h))
    return 0;
  // Scaling by a third brings the hash down to where a float still holds a fraction: 2500.5
  // becomes 833.5, and its fraction 0.5 gives index 250.
  while (h > 1000.0f)
    h *= 0.33333334f;
  float f = h - std::trunc(h);
  while (f >= 1.0f)
    f -= 1.0f;
  // 500 x the largest fraction below 1 rounds to 500.0 in single precision.
  const int index = static_cast<int>(std::trunc(500.0f * f));
  return index < RACE_RANDOM_VALUES ? index : RACE_RANDOM_VALUES - 1;
}

void race_SetDroneLevel(float value)
{
  s_droneLevel = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  // NaN fails both comparisons above and would pass the clamp unchanged.
  if (std::isnan(value))
    s_droneLevel = 0.0f;
}

float race_GetDroneLevel()
{
  return s_droneLevel;
}

void race_SeparateBoats(uint16_t* boats, int count)
{
  for (int i = 1; i < count; ++i)
  {
    // Earlier boats keep their type and later ones step upward, wrapping to 0: {3, 4, 3} becomes
    // {3, 4, 5}. The bound ends the search even when every type is taken.
    for (int tries = 0; tries < RACE_BOAT_TYPES; ++tries)
    {
      bool taken = false;
      for (int j = 0; j < i && !taken; ++j)
        taken = boats[j] == boats[i];
      if (!taken)
        break;
      boats[i] = static_cast<uint16_t>((boats[i] + 1) % RACE_BOAT_TYPES);
    }
  }
}

// ---- moving averages ---------------------------------------------------------------------------

void movavg_Init(MovingAverage* avg, float* buffer, int capacity)
{
  avg->capacity = capacity;
  avg->count = 0;
  avg->next = 0;
  avg->sum = 0.0f;
  avg->average = 0.0f;
  avg->buffer = console::ee::AddrOf(buffer);
}

float movavg_Add(MovingAverage* avg, float sample)
{
  if (avg->capacity <= 0)
    return avg->average;
  float* buffer = console::ee::HostPtr<float>(avg->buffer);
  // Once full, next points at the oldest sample, which leaves the sum before it is overwritten.
  // With capacity 3 holding 1, 2, 3, adding 7 gives 6 - 1 + 7 = 12, average 4.
  if (avg->count == avg->capacity)
    avg->sum -= buffer[avg->next];
  else
    ++avg->count;
  buffer[avg->next] = sample;
  avg->sum = avg->count == 1 ? sample : avg->sum + sample;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

float movavg_Get(const MovingAverage* avg)
{
  return avg->average;
}

float movavg_AddBit(MovingAverage* avg, int bit)
{
  if (avg->capacity <= 0)
    return avg->average;
  // Samples are packed eight to a byte here, so position 10 is bit 2 of byte 1. An average fed
  // through this method must not also use movavg_Add, which reads the same buffer as floats.
  auto* bits = console::ee::HostPtr<uint8_t>(avg->buffer);
  const int at = avg->next;
  const auto mask = static_cast<uint8_t>(1u << (at & 7));
  const float value = bit ? 1.0f : 0.0f;
  if (avg->count == avg->capacity)
    avg->sum -= (bits[at >> 3] & mask) ? 1.0f : 0.0f;
  else
    ++avg->count;
  bits[at >> 3] = static_cast<uint8_t>(bit ? (bits[at >> 3] | mask) : (bits[at >> 3] & ~mask));
  avg->sum = avg->count == 1 ? value : avg->sum + value;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

void movavg_SaveState(const MovingAverage* avg, void* state)
{
  std::memcpy(state, avg, 20);
}

void movavg_BindState(MovingAverage* avg, const void* state, void* buffer)
{
  // The samples are not in the saved state; the buffer bound here must already hold them, since a
  // full average subtracts from it.
  std::memcpy(avg, state, 20);
  avg->buffer = console::ee::AddrOf(buffer);
}
