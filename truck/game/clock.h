// clock.h -- the game's tick clock (60 Hz ticks, two a game frame), 32 alarms, two seconds
// countdowns with one expired flag, and the race time.
#pragma once

#include <cstdint>

struct ClockAlarm
{
  int stamp;
  int user[2];
  int (*callback)(ClockAlarm* alarm); // above 0 re-arms with that countdown
  int countdown;
  ClockAlarm* next;
  ClockAlarm* prev;
};
constexpr int CLOCK_ALARMS = 32;

struct RaceTime
{
  uint8_t minutes;
  uint8_t seconds;
  uint8_t hundredths;
};

extern int Clock_nTicks;

int clock_ModuleInit();
void clock_ModuleReset();
void clock_Tick();
void clock_Update(int ticks);
ClockAlarm* clock_AddAlarm(int countdown, int (*callback)(ClockAlarm*));
void clock_SetSeconds(int n);
void clock_SetSecondTimer(int n);
void clock_AddSeconds(int n);
int clock_GetSecondsLeft();
int clock_Expired();
void clock_StartAll();
void clock_StartRaceTime();
void clock_StopRaceTime();
RaceTime clock_RaceTime();
int clock_TimeToHundredths(const RaceTime& time);
void clock_HundredthsToTime(RaceTime* out, int hundredths);
int clock_TimeDifference(RaceTime* out, const RaceTime& earlier, const RaceTime& later);
