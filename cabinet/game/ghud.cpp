// ghud.cpp -- the race HUD on the text layer: row 5 the time left, speed and units, lap,
// place and race time; row 6 the tune, 7 the lap time, 8 the extended notice, 9 the final lap,
// 10 the gear and 11 the wrong way; the track map with a dot per car and the radar as blits.
#include "cabinet/game/ghud.h"

#include "cabinet/coin/coin.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gsound.h"
#include "cabinet/libc/cab_libc.h"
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

// The map (its two parts), a dot per car on it, the radar and a dot per car on the radar.
constexpr int MAP_RIGHT = 502, MAP_Y = 87;
constexpr float MAP_DEPTH = 3.0f;
constexpr int MAP_SIZE = 64;
constexpr int RADAR_X = 8, RADAR_Y = 100, RADAR_W = 64, RADAR_H = 256;
constexpr int DOT = 8; // the dots' size, placed by their middle
eng::Blit* s_map[2] = {};
eng::Blit* s_dot[RACE_CARS] = {};
eng::Blit* s_radar = nullptr;
eng::Blit* s_blip[RACE_CARS] = {};
MapMapping s_mapping{};

eng::Blit* Make(const char* name, int x, int y)
{
  int32_t tex = -1;
  if (!eng::MBOX_FindTexture(name, 0, -1, 1, &tex))
    return nullptr;
  return eng::NewBlit(tex, x, y);
}

void Drop(eng::Blit*& b)
{
  if (b)
    eng::RemoveBlit(b);
  b = nullptr;
}

// The road's rectangle in road units, from its path.
bool RoadRect(float rect[4])
{
  const sim::Road& road = g_race_road;
  if (!road.sections || road.section_count <= 0)
    return false;
  for (int32_t i = 0; i < road.section_count; i++)
  {
    const int32_t* p = road.sections[i].path_pos;
    const float x = float(p[1]), z = float(p[0]);
    if (i == 0 || x < rect[0])
      rect[0] = x;
    if (i == 0 || z < rect[1])
      rect[1] = z;
    if (i == 0 || x > rect[2])
      rect[2] = x;
    if (i == 0 || z > rect[3])
      rect[3] = z;
  }
  return true;
}

// Builds the map and radar blits once the HUD's library is in.
void ShowMap()
{
  if (s_map[0])
    return;
  const int32_t digit = 1 + g_select.picture;
  char name[eng::NAME_BYTES + 2];
  for (int part = 0; part < 2; part++)
  {
    // The second piece only on the first and third tracks of the first set.
    if (part == 1 && (g_select.picture & 1 || g_select.picture >= 4))
      break;
    libc::snprintf(name, sizeof name, "TRACK%ld_%ld", long(digit), long(part + 1));
    eng::Blit* b = Make(name, 0, MAP_Y);
    if (!b)
      break;
    // Its textures are small (the race's load) and drawn at the map's size.
    b->w = int16_t(MAP_SIZE);
    if (part == 0)
      b->h = int16_t(MAP_SIZE);
    b->x = int16_t(MAP_RIGHT - b->w);
    b->y = int16_t(part ? s_map[0]->y + s_map[0]->h : MAP_Y);
    b->transparency = 0x80;
    b->depth = MAP_DEPTH;
    eng::UpdateBlit(b);
    s_map[part] = b;
  }
  if (!s_map[0])
    return;
  float rect[4];
  if (!RoadRect(rect))
    rect[0] = rect[1] = 0, rect[2] = rect[3] = 1;
  s_mapping = hud_map_mapping(rect, s_map[0]->x, s_map[0]->y, s_map[0]->w, s_map[0]->h);
  for (int32_t c = 0; c < RACE_CARS; c++)
    s_dot[c] = Make(c == g_viewed_car ? "MAPDOTME" : "MAPDOT", 0, 0);
  s_radar = Make("RADAR", RADAR_X, RADAR_Y);
  if (s_radar)
  {
    // Behind every dot, as the map, and drawn at its size from a small texture.
    s_radar->depth = MAP_DEPTH;
    s_radar->w = int16_t(RADAR_W);
    s_radar->h = int16_t(RADAR_H);
    eng::UpdateBlit(s_radar);
  }
  for (int32_t c = 0; c < RACE_CARS && s_radar; c++)
    s_blip[c] = Make(c == g_viewed_car ? "MAPDOTME" : "RADARDOT", 0, 0);
}

void HideMap()
{
  for (eng::Blit*& b : s_dot)
    Drop(b);
  for (eng::Blit*& b : s_blip)
    Drop(b);
  Drop(s_radar);
  Drop(s_map[1]);
  Drop(s_map[0]);
}

void Place(eng::Blit* b, float x, float y, bool shown, float depth, int transparency)
{
  if (!b)
    return;
  b->x = int16_t(x - DOT / 2);
  b->y = int16_t(y - DOT / 2);
  b->visible = shown;
  b->depth = depth;
  b->transparency = uint8_t(transparency);
  eng::UpdateBlit(b);
}

// The dots on the map and the radar for this frame.
void MapFrame(const HudView& view, int32_t now)
{
  ShowMap();
  if (!s_map[0] || !view.pos)
    return;
  const bool blink = now >> 8 & 1;
  const float* me = view.pos[g_viewed_car];
  // Hidden in solo races unless the local slot has flag D.
  const bool radar = s_radar && (!g_select.solo || g_select.flags & SLOT_D);
  if (s_radar)
    eng::BlitVisible(s_radar, radar);
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    const bool in = c < g_race_car_count;
    const RaceCar& car = g_cars[c];
    const bool viewed = c == g_viewed_car;
    const bool trouble = car.reset || car.result == 0xFF;
    const float depth = viewed ? 0.0f : car.human ? 1.0f : 2.0f;
    const int tr = (viewed || trouble) && blink ? 0xA0 : 0;
    const float* p = view.pos[in ? c : 0];
    Place(s_dot[c], p[0] * 40 * s_mapping.sx + s_mapping.ox,
          p[2] * 40 * s_mapping.sz + s_mapping.oz, in, depth, tr);
    float rx = 0, ry = 0;
    hud_radar(p[0] - me[0], p[2] - me[2], view.forward[0], view.forward[1], rx, ry);
    // A car beyond the radar's reach is not shown.
    const bool near = rx >= 0 && ry >= 0 && s_radar && rx < s_radar->w && ry < s_radar->h;
    Place(s_blip[c], RADAR_X + rx, RADAR_Y + ry, in && radar && near, depth, tr);
  }
}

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

MapMapping hud_map_mapping(const float rect[4], float x, float y, float w, float h)
{
  // A road with no extent in a direction maps to the map's middle.
  const float ww = rect[2] - rect[0], wz = rect[3] - rect[1];
  MapMapping m{};
  m.sx = ww > 0 ? w / ww : 0;
  m.ox = ww > 0 ? x - rect[0] * m.sx : x + w / 2;
  // Seen from above: z up the map.
  m.sz = wz > 0 ? -h / wz : 0;
  m.oz = wz > 0 ? y + rect[3] * h / wz : y + h / 2;
  return m;
}

void hud_radar(float dx, float dz, float fx, float fz, float& x, float& y)
{
  constexpr float X_SCALE = 58 / (78.75f + 103.12f), Z_SCALE = 250 / 1600.0f;
  // In the viewed car's frame: ahead along (fx, fz), right across it.
  const float ahead = dx * fx + dz * fz, right = dx * fz - dz * fx;
  x = 33.5f + right * X_SCALE;
  y = 103.0f - ahead * Z_SCALE;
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
  MapFrame(view, now);
  Expire(s_lap_until, 7, now);
  Expire(s_extended_until, 8, now);
  Expire(s_final_until, 9, now);
  Expire(s_tune_until, 6, now);
}

void hud_clear()
{
  HideMap();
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
