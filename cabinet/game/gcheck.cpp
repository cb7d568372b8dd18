// gcheck.cpp -- checkpoints, laps, the race clock and the finish (see gcheck.h).
#include "cabinet/game/gcheck.h"

#include "cabinet/game/game.h"
#include "cabinet/game/gsound.h"

namespace game
{
RaceClock g_race;
RaceCar g_cars[1];

namespace
{
int16_t Following(int16_t cp)
{
  return int16_t(cp + 1 < g_race.count ? cp + 1 : g_race.record.loop_start);
}

// Where a car (or the cursor) stands along the race: its lap, then its next checkpoint's
// place in the order a lap passes them (the finish last).
int32_t Progress(int32_t lap, int16_t next)
{
  const int32_t n = g_race.count;
  const int32_t after_finish = (next - g_race.record.finish - 1 + n) % n;
  return lap * n + after_finish;
}

void Finish(RaceCar& car)
{
  const int32_t elapsed = timer_elapsed();
  // The others get at most 5 s once a human is home.
  if (car.human && !g_race.end_lock && timer_remaining() > 5000)
    g_timer_duration = elapsed + 5000;
  car.finish_ms = uint32_t(elapsed);
  car.result = 1;
}
} // namespace

int32_t race_laps(int32_t track, int32_t laps_option)
{
  return track == 3 ? laps_option + 1 : laps_option;
}

uint32_t bonus_scale(const TrackRecord& rec, Checkpoint* checks, int32_t count, int32_t laps,
                     int32_t difficulty)
{
  if (count <= 0 || laps <= 0)
    return 0;
  uint32_t all = 0, last = 0;
  int32_t cp = count > 1 ? 1 : 0, lap = 0;
  for (int32_t guard = 0; guard <= count * laps; guard++)
  {
    last = uint32_t(lap == 0 ? checks[cp].bonus_first : checks[cp].bonus_later);
    all += last;
    if (cp == rec.finish && ++lap == laps)
      break;
    cp = cp + 1 < count ? cp + 1 : rec.loop_start;
  }
  const uint32_t awarded = all - last;
  const double target =
      double(all) - double(int32_t(rec.start_ms[difficulty & 7])) + rec.extra_ms[difficulty & 7];
  const uint32_t t = target > 0 ? uint32_t(target) : 0;
  if (awarded == 0)
    return t;
  const float scale = float(double(t) / double(awarded));
  for (int32_t i = 0; i < count; i++)
  {
    checks[i].bonus_first *= scale;
    checks[i].bonus_later *= scale;
  }
  return t;
}

void race_setup(const TrackData& track, int32_t track_index, int32_t laps_option,
                int32_t difficulty)
{
  g_race = RaceClock{};
  g_race.record = track.record;
  while (g_race.count < MAX_CHECKPOINTS && track.checks[g_race.count].field != -1)
  {
    g_race.checks[g_race.count] = track.checks[g_race.count];
    g_race.count++;
  }
  g_race.record.laps = int16_t(race_laps(track_index, laps_option));
  g_race.cursor_cp = int16_t(g_race.count > 1 ? 1 : 0);
  bonus_scale(g_race.record, g_race.checks, g_race.count, g_race.record.laps, difficulty);
  g_cars[0] = RaceCar{};
  g_cars[0].human = true;
  g_cars[0].prev = 0;
  g_cars[0].next = g_race.cursor_cp;
}

void race_clock_start()
{
  g_race.lap_start = game_clock();
}

uint32_t time_extend(const RaceCar* cars, int32_t n)
{
  if (g_race.count == 0)
    return 0;
  uint32_t added = 0;
  bool given = false;
  for (int32_t c = 0; c < n; c++)
  {
    if (!cars[c].human)
      continue;
    while (Progress(cars[c].laps, cars[c].next) > Progress(g_race.cursor_lap, g_race.cursor_cp))
    {
      const int16_t cp = g_race.cursor_cp;
      if (cp == g_race.record.finish && g_race.cursor_lap + 1 >= g_race.record.laps)
        break;
      const Checkpoint& k = g_race.checks[cp];
      uint32_t bonus = uint32_t(g_race.cursor_lap == 0 ? k.bonus_first : k.bonus_later);
      const uint32_t paid = bonus < g_race.owed ? bonus : g_race.owed;
      g_race.owed -= paid;
      bonus -= paid;
      g_timer_duration += int32_t(bonus);
      g_race.bonus_total += bonus;
      added += bonus;
      given = true;
      if (cp == g_race.record.finish)
        g_race.cursor_lap++;
      g_race.cursor_cp = Following(cp);
    }
  }
  if (given)
    gsnd_play(0x8085);
  return added;
}

void check_frame(const float pos[3])
{
  RaceCar& car = g_cars[0];
  if (g_race.count > 0 && !car.result && !car.reset)
  {
    const Checkpoint& k = g_race.checks[car.next];
    const float d[3] = {pos[0] - k.pos[0], pos[1] - k.pos[1], pos[2] - k.pos[2]};
    const float way = d[0] * k.orient[2][0] + d[1] * k.orient[2][1] + d[2] * k.orient[2][2];
    if (d[0] * d[0] + d[2] * d[2] < float(k.radius_sq) && way > 0)
    {
      const int16_t passed = car.next;
      if (passed == g_race.record.finish)
        car.laps++;
      car.prev = passed;
      car.next = Following(passed);
      if (passed == g_race.record.finish)
      {
        const int32_t left = g_race.record.laps - car.laps;
        if (left == 1)
          gsnd_play(0x80A2);
        else if (left == 0)
          gsnd_play(0x803C);
        else if (left >= 2 && left <= 9)
          gsnd_play(uint16_t(0x80A1 + left));
      }
      else
        gsnd_play(0x8084);
      g_race.lap_start = game_clock();
      if (passed == g_race.record.finish && car.laps >= g_race.record.laps && car.result == 0)
        Finish(car);
    }
  }
  time_extend(g_cars, 1);
}

bool check_local_finished()
{
  return g_cars[0].result == 1;
}
} // namespace game
