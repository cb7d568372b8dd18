// racestat.cpp -- the race statistics with their switch off: nothing is kept.
#include "truck/sim/racestat.h"

namespace
{
// Nothing turns the switch on; the events and queries keep to its off state.
constexpr bool kEnabled = false;
} // namespace

void racestat_RaceStart() {}

void racestat_AddLap(int) {}

void racestat_RaceDone() {}

float racestat_WinRate(int* count, float*)
{
  if (!kEnabled && count != nullptr)
    *count = 0;
  return 0.0f;
}

uint16_t racestat_RaceCount()
{
  return 0;
}
