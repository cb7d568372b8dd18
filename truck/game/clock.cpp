// clock.cpp -- the game clock: ticks, alarms, countdowns and the race time.
#include "truck/game/clock.h"

#include "truck/engine/flow.h"
#include "truck/game/game.h"

// Advances the game's time with each clock_Update: the tick count first, then the alarms, the two
// countdowns and the race time. All of it works on the one State s and the static alarm pool, and
// clock_ModuleReset must run before use, since it builds the free list. An added alarm moves from
// the free list to the active list. The countdowns share a single expired flag, which their
// setters clear.
int Clock_nTicks = 0;

namespace
{
constexpr int TICKS_PER_FRAME = 2;
constexpr float HUNDREDTHS_PER_TICK = 1.6666666f;

struct Countdown
{
  int16_t seconds;
  int16_t ticks;
};

struct State
{
  uint8_t lastTicks;
  ClockAlarm* freeList;
  ClockAlarm* active;
  Countdown main;
  Countdown second;
  int expired;
  int countdownOn;
  int raceTimeOn;
  RaceTime race;
  int raceSeconds;
  float carry;
};
State s{};
ClockAlarm s_alarms[CLOCK_ALARMS];

// A countdown at 0 seconds and 0 ticks is stopped, so expiry is flagged once. Set to 3 seconds, it
// shows 2 seconds and 58 ticks after the first step of two ticks and expires after 90 steps, 180
// ticks in all.
void Step(Countdown* c, int ticks)
{
  if (c->seconds == 0 && c->ticks == 0)
    return;
  c->ticks = static_cast<int16_t>(c->ticks - ticks);
  if (c->ticks > 0)
    return;
  --c->seconds;
  if (c->seconds < 0)
  {
    c->seconds = 0;
    c->ticks = 0;
    s.expired = 1;
  }
  else
    c->ticks = static_cast<int16_t>(c->ticks + 60);
}

void Unlink(ClockAlarm* a)
{
  if (a->prev != nullptr)
    a->prev->next = a->next;
  else
    s.active = a->next;
  if (a->next != nullptr)
    a->next->prev = a->prev;
  a->next = a->prev = nullptr;
}
} // namespace

int clock_ModuleInit()
{
  clock_ModuleReset();
  return 1;
}

// Puts every alarm back in the pool, so pointers got from clock_AddAlarm earlier must not be used
// after it.
void clock_ModuleReset()
{
  s = State{};
  for (int i = 0; i < CLOCK_ALARMS; ++i)
  {
    s_alarms[i] = ClockAlarm{};
    s_alarms[i].next = i + 1 < CLOCK_ALARMS ? &s_alarms[i + 1] : nullptr;
  }
  s.freeList = &s_alarms[0];
  Clock_nTicks = 0;
}

void clock_Tick()
{
  clock_Update(TICKS_PER_FRAME);
}

void clock_Update(int ticks)
{
  s.lastTicks = static_cast<uint8_t>(ticks);
  game_UpdateBlink(ticks);
  Clock_nTicks += s.lastTicks;
  for (ClockAlarm* a = s.active; a != nullptr;)
  {
    // Read before the callback, because Unlink clears next. An alarm added by a callback goes to
    // the head of the list and is first counted down in the next update.
    ClockAlarm* next = a->next;
    a->countdown -= ticks;
    if (a->countdown < 1)
    {
      const int again = a->callback(a);
      if (again > 0)
      {
        a->countdown = again;
        a->stamp = Clock_nTicks;
      }
      else
        Unlink(a); // back to the free list only at the next mode's reset
    }
    a = next;
  }
  if (s.countdownOn)
    Step(&s.main, ticks);
  Step(&s.second, ticks);
  if (s.raceTimeOn)
  {
    // Two ticks are about 3.33 hundredths; whole ones are booked and the fraction carried, so 30
    // such updates come to about a second.
    s.carry += static_cast<float>(ticks) * HUNDREDTHS_PER_TICK;
    const int whole = static_cast<int>(s.carry);
    s.carry -= static_cast<float>(whole);
    int hundredths = s.race.hundredths + whole;
    while (hundredths >= 100)
    {
      hundredths -= 100;
      ++s.race.seconds;
      ++s.raceSeconds;
    }
    s.race.hundredths = static_cast<uint8_t>(hundredths);
    while (s.race.seconds >= 60)
    {
      s.race.seconds = static_cast<uint8_t>(s.race.seconds - 60);
      ++s.race.minutes;
    }
  }
}

ClockAlarm* clock_AddAlarm(int countdown, int (*callback)(ClockAlarm*))
{
  ClockAlarm* a = s.freeList;
  if (a == nullptr)
  {
    debug_Print("Clock: Unable to allocate alarm\n");
    return nullptr;
  }
  s.freeList = a->next;
  *a = ClockAlarm{};
  a->stamp = Clock_nTicks;
  a->callback = callback;
  a->countdown = countdown;
  a->next = s.active;
  if (s.active != nullptr)
    s.active->prev = a;
  s.active = a;
  return a;
}

void clock_SetSeconds(int n)
{
  s.main = {static_cast<int16_t>(n), 0};
  s.expired = 0;
}

void clock_SetSecondTimer(int n)
{
  s.second = {static_cast<int16_t>(n), 0};
  s.expired = 0;
}

// Cancels the second timer and leaves the expired flag as it is.
void clock_AddSeconds(int n)
{
  s.second = {0, 0};
  s.main.seconds = static_cast<int16_t>(s.main.seconds + n);
}

// While the second timer runs, the smaller of the two counts is given.
int clock_GetSecondsLeft()
{
  if (s.expired)
    return 0;
  const bool secondRuns = s.second.seconds != 0 || s.second.ticks != 0;
  if (secondRuns && s.second.seconds <= s.main.seconds)
    return s.second.seconds;
  return s.main.seconds;
}

int clock_Expired()
{
  return s.expired;
}

void clock_StartAll()
{
  s.raceTimeOn = 1;
  s.countdownOn = 1;
}

void clock_StartRaceTime()
{
  s.raceTimeOn = 1;
}

void clock_StopRaceTime()
{
  s.raceTimeOn = 0;
}

RaceTime clock_RaceTime()
{
  return s.race;
}

int clock_TimeToHundredths(const RaceTime& t)
{
  return (t.minutes * 60 + t.seconds) * 100 + t.hundredths;
}

void clock_HundredthsToTime(RaceTime* out, int hundredths)
{
  // The added 0.001 keeps float truncation from losing a unit: 6543 gives about 65.431, so 65 and
  // 43, then q is about 1.084, which gives 1 minute and 5 seconds.
  const float seconds = 0.001f + 0.01f * static_cast<float>(hundredths);
  const int whole = static_cast<int>(seconds);
  out->hundredths = static_cast<uint8_t>(100.0f * (seconds - static_cast<float>(whole)));
  const float q = 0.001f + static_cast<float>(whole) / 60.0f;
  const int minutes = static_cast<int>(q);
  out->seconds = static_cast<uint8_t>(60.0f * (q - static_cast<float>(minutes)));
  out->minutes = static_cast<uint8_t>(minutes);
}

// Never negative: when later is not after earlier, out becomes zero and 0 is returned.
int clock_TimeDifference(RaceTime* out, const RaceTime& earlier, const RaceTime& later)
{
  const int a = clock_TimeToHundredths(earlier), b = clock_TimeToHundredths(later);
  const int d = a < b ? b - a : 0;
  clock_HundredthsToTime(out, d);
  return d;
}
