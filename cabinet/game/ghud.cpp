// ghud.cpp -- the race HUD on the text layer: row 5 the time left, speed and units, lap,
// place and race time; row 6 the tune, 7 the lap time, 8 the extended notice, 9 the final lap,
// 10 the gear and 11 the wrong way.
#include "cabinet/game/ghud.h"

#include "cabinet/coin/coin.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gsound.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/video/txt.h"

namespace game
{
namespace
{
constexpr int32_t NOTICE_MS = 3000;
constexpr int32_t LAMP_WRONG_WAY = 0x8, LAMP_FIRST = 0x100;
constexpr int32_t WRONG_STILL_MS = 3000, WRONG_MOVE_MS = 500;
constexpr int32_t BEEP_BELOW_S = 6;
int32_t s_lap_until = 0, s_extended_until = 0, s_final_until = 0, s_tune_until = 0;
int32_t s_last_second = -1;
int32_t s_place_shown = 0;
int32_t s_wrong_since = -1; // when the warning was shown (-1 hidden)

void Expire(int32_t& until, int row, int32_t now)
{
  if (until && now >= until)
  {
    eng::text_clear_rows(row, row, 0, TXT_COLUMNS - 1);
    until = 0;
  }
}
} // namespace

int32_t hud_speed(float mph, int units)
{
  const int32_t s = int32_t(mph);
  return units == 1 ? s * 161 / 100 : s;
}

void hud_speed_digits(int32_t speed, uint8_t out[3])
{
  const int32_t s = speed < 0 ? -speed : speed;
  out[0] = uint8_t(s / 100 % 10);
  out[1] = uint8_t(s / 10 % 10);
  out[2] = uint8_t(s % 10);
}

int32_t hud_place(int32_t place)
{
  const int32_t p = place + 1;
  return p < 1 ? 1 : p > 8 ? 8 : p;
}

bool hud_wrong_way(float heading_error)
{
  const float half = heading_error * 0.5f;
  return half > 1.1780972f || half < -1.1780972f;
}

WrongWayLook hud_wrong_way_look(int32_t ms)
{
  float p = float(ms - WRONG_STILL_MS) / float(WRONG_MOVE_MS);
  p = p < 0 ? 0 : p > 1 ? 1 : p;
  return {1 - p / 2, 123 + 224 * p};
}

int32_t hud_notice_fade(int32_t left, int32_t span)
{
  if (left >= 1000 || left < 0)
    return left < 0 ? 255 : 0;
  const int32_t t = 1000 - left; // into the last second
  return span == 1000 ? t * 255 / 1000 : t * 255 / 3000;
}

void hud_needle(float a, float& x, float& y)
{
  x = float(libc::cos(double(a))) * 60 + 244;
  y = -26 - float(libc::sin(double(a))) * 60;
}

int32_t hud_gear_state(bool automatic, bool reverse_held, bool countdown, int32_t gear)
{
  if (!automatic)
    return gear;
  return reverse_held && !countdown ? 2 : 1;
}

void hud_frame(const HudView& view)
{
  const int32_t now = game_clock();
  const RaceCar& me = g_cars[g_viewed_car];
  // A negative time left is folded into the timer: it shows 0, never below.
  if (timer_remaining() < 0)
    g_timer_duration -= timer_remaining();
  const int32_t left = timer_remaining();
  const int32_t second = left / 1000;
  // Each second counted down in the last six beeps; a jump (a finish's cut) does not.
  if (second < BEEP_BELOW_S && second == s_last_second - 1 && !g_demo && g_state == PLAYGAME)
    gsnd_play(0x8085);
  s_last_second = second;
  uint8_t time[3];
  race_time_digits(left, time, 'c');
  const int32_t speed = hud_speed(view.mph, g_options.speed_units);
  const int32_t place = hud_place(me.place);
  if (place != s_place_shown && !g_demo)
    lamp_set(place == 1 ? LAMP_FIRST : ~LAMP_FIRST);
  s_place_shown = place;
  char race[12] = "";
  if (g_state == PLAYGAME)
    race_time_text(me.result == 1 ? int32_t(me.finish_ms) : timer_elapsed(), race, sizeof race,
                   'h');
  eng::text_printf(5, 2, TXT_LIGHT, "TIME %ld%ld%ld  SPEED %3ld %s  LAP %ld/%ld  PLACE %ld  %s  ",
                   long(time[0]), long(time[1]), long(time[2]), long(speed),
                   g_options.speed_units == 1 ? "KPH" : "MPH",
                   long(me.laps < g_race.record.laps ? me.laps + 1 : g_race.record.laps),
                   long(g_race.record.laps), long(place), race);
  const int32_t gear =
      hud_gear_state(view.automatic, view.reverse_held, g_state == COUNTDOWN, view.gear);
  eng::text_printf(10, 2, TXT_LIGHT, view.automatic ? "AUTO %ld" : "GEAR %ld", long(gear));
  // The wrong way: lamp 0x8 blinking while it shows.
  if (hud_wrong_way(view.heading_error))
  {
    if (s_wrong_since < 0)
      s_wrong_since = now;
    lamp_set(now >> 8 & 1 ? LAMP_WRONG_WAY : ~LAMP_WRONG_WAY);
    if (now >> 8 & 1)
      eng::text_printf(11, 2, TXT_RED, "WRONG WAY");
    else
      eng::text_clear_rows(11, 11, 0, TXT_COLUMNS - 1);
  }
  else if (s_wrong_since >= 0)
  {
    s_wrong_since = -1;
    lamp_set(~LAMP_WRONG_WAY);
    eng::text_clear_rows(11, 11, 0, TXT_COLUMNS - 1);
  }
  Expire(s_lap_until, 7, now);
  Expire(s_extended_until, 8, now);
  Expire(s_final_until, 9, now);
  Expire(s_tune_until, 6, now);
}

void hud_clear()
{
  eng::text_clear_rows(5, 11, 0, TXT_COLUMNS - 1);
  s_lap_until = s_extended_until = s_final_until = s_tune_until = 0;
  s_last_second = -1;
  s_wrong_since = -1;
  s_place_shown = 0;
}

void hud_lap_time(int32_t ms)
{
  char text[12];
  race_time_text(ms, text, sizeof text, 'h');
  eng::text_printf(7, 2, TXT_LIGHT, "LAP TIME %s", text);
  s_lap_until = game_clock() + NOTICE_MS;
}

void hud_extended()
{
  eng::text_printf(8, 2, TXT_YELLOW, "EXTENDED TIME");
  s_extended_until = game_clock() + NOTICE_MS;
}

void hud_final_lap()
{
  eng::text_printf(9, 2, TXT_YELLOW, "FINAL LAP");
  s_final_until = game_clock() + NOTICE_MS;
}

void hud_tune()
{
  eng::text_printf(6, 2, TXT_LIGHT, "TUNE %ld", long((g_tune + 1) % (TUNE_COUNT + 1)));
  s_tune_until = game_clock() + NOTICE_MS;
}
} // namespace game
