// gsound.cpp -- the sound link's start and flow control, the stop-everything sequence, the
// tunes and the MUSIC lamp.
#include "cabinet/game/gsound.h"

#include "board/bus/cab_io.h"
#include "cabinet/coin/coin.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/sound/snd.h"

namespace game
{
namespace
{
constexpr uint32_t LEVEL_WAIT = 0xD000, LEVEL_DOWN = 0xF000;
constexpr int32_t LAMP_MUSIC = 0x10;
constexpr uint16_t SILENCE = 0x8055;
constexpr uint16_t TUNE_START[TUNE_COUNT] = {0x8052, 0x8050, 0x8056, 0x80D8,
                                             0x8054, 0x8058, 0x805A};
constexpr uint16_t TUNE_STOP[TUNE_COUNT] = {0x8053, 0x8051, 0x8057, 0x80D9, 0x8055, 0x8059, 0x805B};

bool s_up = false;

uint32_t Count()
{
  return cab_cp0_r(CAB_CP0_COUNT);
}

// Count cycles in `ms` (Count runs at half the processor's clock).
uint32_t Cycles(uint32_t ms)
{
  const uint32_t hz = CabClockHz() ? CabClockHz() : 100000000u;
  return ms * (hz / 2000);
}

// Waits while the port's fill level is at least `level`, at most `ms`; false when it stayed.
bool WaitBelow(uint32_t level, uint32_t ms)
{
  const uint32_t start = Count();
  while (snd_queue_level() >= level)
  {
    if (Count() - start >= Cycles(ms))
      return false;
    CabIdle();
  }
  return true;
}

void Hold(uint32_t ms)
{
  const uint32_t start = Count();
  while (Count() - start < Cycles(ms))
    CabIdle();
}
} // namespace

bool gsnd_link_up()
{
  return s_up;
}

void gsnd_start()
{
  s_up = true;
  for (int i = 0; i < 100; i++)
    gsnd_send(0x8002);
  if (!WaitBelow(1, 1000))
    s_up = false;
}

void gsnd_send(uint16_t word)
{
  if (!s_up)
    return;
  WaitBelow(LEVEL_WAIT, 1000);
  if (snd_queue_level() > LEVEL_DOWN)
  {
    s_up = false;
    return;
  }
  snd_send(word);
}

void gsnd_play(uint16_t command)
{
  if (!s_up)
    return;
  if (command != 0x8000)
  {
    gsnd_send(command);
    return;
  }
  WaitBelow(1, 500);
  snd_send(0x8000);
  WaitBelow(1, 500);
  Hold(100);
}

void gsnd_tune(int form, int32_t number)
{
  const int32_t index = number > 7 ? number - 8 : number;
  // The table holds seven tunes and silence: an index past it plays nothing.
  if (index < 0 || index > 7)
    return;
  if (form == 2)
  {
    if (index < TUNE_COUNT)
    {
      gsnd_play(TUNE_START[index]);
      lamp_set(LAMP_MUSIC);
    }
    else
    {
      gsnd_play(SILENCE);
      lamp_set(~LAMP_MUSIC);
    }
  }
  else if (form == 3)
  {
    gsnd_play(TUNE_STOP[index < TUNE_COUNT ? index : 0]);
    lamp_set(~LAMP_MUSIC);
  }
}

void tune_start(int32_t tune)
{
  gsnd_tune(2, tune);
}

void tune_stop()
{
  gsnd_tune(3, g_tune);
}
} // namespace game
