// racestat.h -- the race statistics: the three race events the race flow reports and the two
// queries the car AI's win statistics ask. The store's master switch is off in this system (and
// the store behind it is not built), so every event is ignored and both queries find no race.
#pragma once

#include <cstdint>

void racestat_RaceStart();
void racestat_AddLap(int lap);
void racestat_RaceDone();
// The count (in: wanted, out: given) and the mean of the results written (1.0 won, 0.0 lost).
float racestat_WinRate(int* count, float* results);
uint16_t racestat_RaceCount();
