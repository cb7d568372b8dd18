// ghud.cpp -- the race HUD: the "MARKERS" set of 61 blits, each kept by its callback from
// what the race gave the frame (speed and units, the needle, the time left and the race time,
// the place, the gear, the wrong way, the notices, the laps left, the map with its dots, the
// radar and the markers over the cars), and the "CDPLAYER" set for the tune.
#include "cabinet/game/ghud.h"

#include "cabinet/coin/coin.h"
#include "cabinet/debug/dmenu.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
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

namespace game
{
namespace
{
constexpr int32_t NOTICE_MS = 3000;
constexpr int32_t LAMP_WRONG_WAY = 0x8, LAMP_FIRST = 0x100;
constexpr int32_t WRONG_STILL_MS = 3000, WRONG_MOVE_MS = 500;
constexpr int32_t BEEP_BELOW_S = 6;

// The set's elements, in the order they are built.
enum Element
{
  SPEED = 0, // 3 digits
  UNITS = SPEED + 3,
  NEEDLE,
  TIME_LABEL,
  LEFT,             // 3 digits
  RACE = LEFT + 3,  // 5 digits
  PLACE = RACE + 5, // 1 digit
  AUTOSHIFT,
  SHIFTER,
  WRONG,
  ARROW, // 3 on the left, 3 on the right
  LAP_LABEL = ARROW + 6,
  LAP, // 5 digits
  EXTENDED = LAP + 5,
  FINAL,
  LAPS_MARK,
  LAPS_DIGIT,
  MAP,           // 2 parts
  DOT = MAP + 2, // a car each
  RADAR = DOT + RACE_CARS,
  BLIP,                    // a car each
  MARK = BLIP + RACE_CARS, // a car each
  MARKERS_BLITS = MARK + RACE_CARS,
  TUNE_DIGIT = MARKERS_BLITS // the "CDPLAYER" set's digit
};
static_assert(MARKERS_BLITS == 61, "the HUD set's size");

// An element's texture, place and size on the screen (y down), depth and see-through.
struct Def
{
  const char* texture;
  int16_t x, y, w, h;
  float depth;
  uint8_t transparency;
};
constexpr int16_t DIGIT_W = 20, DIGIT_H = 32, SMALL_W = 14, SMALL_H = 24;
constexpr int MAP_RIGHT = 502, MAP_Y = 87, MAP_SIZE = 64;
constexpr float MAP_DEPTH = 3.0f;
constexpr int RADAR_X = 8, RADAR_Y = 100, RADAR_W = 64, RADAR_H = 256;
constexpr int DOT_SIZE = 8; // the dots' size, placed by their middle
constexpr int WRONG_W = 256, WRONG_H = 64;
constexpr int CARS_CELLS = 8, MARK_SIZE = 16, LAPS_FRAMES = 5;
constexpr int LAPS_X = 476, LAPS_Y = 38; // the laps left's figure
constexpr int SHIFTER_CELLS = 8;         // N, 1-6, R

// The small digits of a race time 'h' (m:ss.hh) from x, a gap before the tens and the tenths.
constexpr int16_t TimeX(int x, int i)
{
  return int16_t(x + i * (SMALL_W + 2) + (i >= 1 ? 6 : 0) + (i >= 3 ? 6 : 0));
}

Def DefOf(int e)
{
  if (e >= SPEED && e < SPEED + 3)
    return {"DIGIT0", int16_t(215 + 22 * (e - SPEED)), 38, DIGIT_W, DIGIT_H, 1, 0};
  if (e >= LEFT && e < LEFT + 3)
    return {"DIGIT0", int16_t(16 + 22 * (e - LEFT)), 24, DIGIT_W, DIGIT_H, 1, 0};
  if (e >= RACE && e < RACE + 5)
    return {"DIGIT0", TimeX(400, e - RACE), 8, SMALL_W, SMALL_H, 1, 0};
  if (e >= LAP && e < LAP + 5)
    return {"DIGIT0", TimeX(204, e - LAP), 282, SMALL_W, SMALL_H, 1, 0};
  if (e >= ARROW && e < ARROW + 6)
  {
    const int k = (e - ARROW) % 3;
    const bool right = e - ARROW >= 3;
    return {right ? "ARROWR" : "ARROWL",
            int16_t(right ? 330 + 30 * k : 158 - 30 * k),
            107,
            24,
            32,
            1,
            0};
  }
  if (e >= MAP && e < MAP + 2)
    return {e == MAP ? "TRACK1_1" : "TRACK1_2", 0, MAP_Y, MAP_SIZE, MAP_SIZE, MAP_DEPTH, 0x80};
  if (e >= DOT && e < DOT + RACE_CARS)
    return {"MAPDOT", 0, 0, DOT_SIZE, DOT_SIZE, 2, 0};
  if (e >= BLIP && e < BLIP + RACE_CARS)
    return {"RADARDOT", 0, 0, DOT_SIZE, DOT_SIZE, 2, 0};
  if (e >= MARK && e < MARK + RACE_CARS)
    return {"CARMARKS", 0, 0, MARK_SIZE, MARK_SIZE, 4, 0};
  switch (e)
  {
  case UNITS:
    return {"MPH", 283, 54, 48, 16, 1, 0};
  case NEEDLE:
    return {"NEEDLE", 0, 0, 8, 8, 0.5f, 0};
  case TIME_LABEL:
    return {"TIMELEFT", 16, 6, 64, 16, 1, 0};
  case PLACE:
    return {"DIGIT0", 452, 300, 40, 64, 1, 0};
  case AUTOSHIFT:
    return {"AUTOSHIFT", 88, 336, 32, 24, 1, 0};
  case SHIFTER:
    return {"SHIFTER", 88, 336, 32, 24, 1, 0};
  case WRONG:
    return {"WRONGWAY", 128, 91, WRONG_W, WRONG_H, 0.5f, 0};
  case LAP_LABEL:
    return {"LAPTIME", 196, 262, 96, 16, 1, 0};
  case EXTENDED:
    return {"EXTENDED", 128, 200, 256, 32, 1, 0};
  case FINAL:
    return {"FINALLAP", 128, 160, 256, 32, 1, 0};
  case LAPS_MARK:
    return {"LAPMARK", 0, 0, MARK_SIZE, MARK_SIZE, 0.5f, 0};
  case LAPS_DIGIT:
    return {"DIGIT0", 0, 0, 10, 16, 0.5f, 0};
  case RADAR:
    return {"RADAR", RADAR_X, RADAR_Y, RADAR_W, RADAR_H, MAP_DEPTH, 0};
  default:
    return {"DIGIT0", 0, 0, 0, 0, 1, 0};
  }
}

// What the frame's race gave, for the callbacks.
struct Frame
{
  HudView view;
  float pos[RACE_CARS][3];
  bool have_pos;
  int32_t now;
  int32_t speed, left_ms;
  uint8_t left[3], race[5], lap[5];
  bool race_shown;
  int32_t place, gear;
  bool wrong;
};
Frame s_f{};

eng::Blit* s_set[MARKERS_BLITS] = {};
int32_t s_digit[10];               // the digit textures, looked up when the set is built
int8_t s_shown[MARKERS_BLITS + 1]; // a digit element's shown digit (-1 none)
eng::Blit* s_cd[2] = {};           // "CDPLAYER": its picture and the tune's digit
int32_t s_lap_until = 0, s_extended_until = 0, s_final_until = 0, s_tune_until = 0;
int32_t s_last_second = -1;
int32_t s_place_shown = 0;
int32_t s_wrong_since = -1; // when the warning was shown (-1 hidden)
int32_t s_laps_left = 0;
int32_t s_lap_ms = 0;
MapMapping s_mapping{};
// The markers: each car's screen place (x - 8, y - 16) and depth, and the draw order.
struct Mark
{
  int16_t x, y;
  float depth;
  bool shown;
};
Mark s_mark[RACE_CARS] = {};
int8_t s_mark_order[RACE_CARS] = {};

int ElementOf(const eng::Blit* b)
{
  return b ? int(b->spare[1]) : -1;
}

void Look(eng::Blit* b, int x, int y, int w, int h, bool shown, int transparency = 0)
{
  b->x = int16_t(x);
  b->y = int16_t(y);
  b->w = int16_t(w);
  b->h = int16_t(h);
  b->visible = shown;
  b->transparency = uint8_t(transparency);
  eng::UpdateBlit(b);
}

// A digit element shows `d`; its texture changes only when the digit does.
void Digit(eng::Blit* b, int e, int d)
{
  if (d < 0 || d > 9)
    d = 0;
  if (s_shown[e] == d)
    return;
  s_shown[e] = int8_t(d);
  char name[eng::NAME_BYTES + 2];
  libc::snprintf(name, sizeof name, "DIGIT%1ld", long(d));
  if (s_digit[d] < 0)
    eng::ChangeBlitTexture(b, name, -1); // says it cannot find it
  else
    eng::ChangeBlitTexture(b, nullptr, s_digit[d]);
}

void AtDef(eng::Blit* b, int e, bool shown, int transparency = 0)
{
  const Def d = DefOf(e);
  Look(b, d.x, d.y, d.w, d.h, shown, transparency);
}

// Whether place and radar show: not in solo races unless the local slot wants drones.
bool RaceTable()
{
  return !g_select.solo || g_select.flags & SLOT_D;
}

// Fades a notice over its last second; false once over.
bool Notice(eng::Blit* b, int e, int32_t until, int32_t span)
{
  const int32_t left = until - s_f.now;
  const bool shown = until && left > 0;
  AtDef(b, e, shown, shown ? hud_notice_fade(left, span) : 0);
  return shown;
}

void MapPlace(const float p[3], float& x, float& y)
{
  x = p[0] * 40 * s_mapping.sx + s_mapping.ox;
  y = p[2] * 40 * s_mapping.sz + s_mapping.oz;
}

void Dot(eng::Blit* b, float x, float y, bool shown, float depth, int transparency)
{
  b->depth = depth;
  Look(b, int(x) - DOT_SIZE / 2, int(y) - DOT_SIZE / 2, DOT_SIZE, DOT_SIZE, shown, transparency);
}

int Run(eng::Blit* b)
{
  const int e = ElementOf(b);
  const int32_t now = s_f.now;
  const bool blink = now >> 8 & 1;
  if (e >= SPEED && e < SPEED + 3)
  {
    uint8_t d[3];
    hud_speed_digits(s_f.speed, d);
    Digit(b, e, d[e - SPEED]);
    AtDef(b, e, true);
  }
  else if (e >= LEFT && e < LEFT + 3)
  {
    Digit(b, e, s_f.left[e - LEFT]);
    AtDef(b, e, true);
  }
  else if (e >= RACE && e < RACE + 5)
  {
    Digit(b, e, s_f.race[e - RACE]);
    AtDef(b, e, s_f.race_shown);
  }
  else if (e >= LAP && e < LAP + 5)
  {
    uint8_t d[5];
    race_time_digits(s_lap_ms, d, 'h');
    Digit(b, e, d[e - LAP]);
    AtDef(b, e, s_lap_until && s_lap_until > now, hud_notice_fade(s_lap_until - now, 1000));
  }
  else if (e >= ARROW && e < ARROW + 6)
  {
    // The side of the heading error; the arrows light one after another, 50 ms a step over
    // 350 ms.
    const bool right = e - ARROW >= 3;
    const int k = (e - ARROW) % 3;
    const int step = int(now % 350 / 50);
    const bool side = s_f.view.heading_error < 0 ? right : !right;
    const bool in_move = s_wrong_since >= 0 && !s_f.wrong;
    AtDef(b, e, in_move && side && step >= k && step < 3 + k);
  }
  else if (e >= MAP && e < MAP + 2)
  {
    // Part 2 only on the first and third tracks of the first set.
    const int part = e - MAP + 1;
    const bool shown = part == 1 || !(g_select.picture & 1 || g_select.picture >= 4);
    if (!shown || !b->info)
      b->visible = false;
    else
    {
      b->visible = true;
      b->x = int16_t(MAP_RIGHT - MAP_SIZE);
      b->y = int16_t(part == 1 ? MAP_Y : MAP_Y + MAP_SIZE);
      b->w = MAP_SIZE;
      b->h = int16_t(part == 1 ? MAP_SIZE : b->info->height * MAP_SIZE / b->info->width);
    }
    eng::UpdateBlit(b);
  }
  else if (e >= DOT && e < DOT + RACE_CARS)
  {
    const int c = e - DOT;
    const bool in = c < g_race_car_count && s_f.have_pos;
    const RaceCar& car = g_cars[c];
    const bool viewed = c == g_viewed_car;
    const bool trouble = car.reset || car.result == 0xFF;
    float x = 0, y = 0;
    if (in)
      MapPlace(s_f.pos[c], x, y);
    Dot(b, x, y, in,
        viewed      ? 0.0f
        : car.human ? 1.0f
                    : 2.0f,
        (viewed || trouble) && blink ? 0xA0 : 0);
  }
  else if (e >= BLIP && e < BLIP + RACE_CARS)
  {
    const int c = e - BLIP;
    const bool in = c < g_race_car_count && s_f.have_pos;
    float rx = 0, ry = 0;
    if (in)
    {
      const float* me = s_f.pos[g_viewed_car];
      const float* p = s_f.pos[c];
      hud_radar(p[0] - me[0], p[2] - me[2], s_f.view.forward[0], s_f.view.forward[1], rx, ry);
    }
    // A car beyond the radar's reach is not shown.
    const bool near = rx >= 0 && ry >= 0 && rx < RADAR_W && ry < RADAR_H;
    const RaceCar& car = g_cars[c];
    const bool viewed = c == g_viewed_car;
    Dot(b, RADAR_X + rx, RADAR_Y + ry, in && near && RaceTable(),
        viewed      ? 0.0f
        : car.human ? 1.0f
                    : 2.0f,
        viewed && blink ? 0xA0 : 0);
  }
  else if (e >= MARK && e < MARK + RACE_CARS)
  {
    // The draw list's k-th car: drones farthest first, the other humans, the viewed car last.
    const int k = e - MARK;
    const int c = s_mark_order[k];
    const Mark& m = s_mark[c];
    eng::SelectBlit(b, c % CARS_CELLS, CARS_CELLS, b->info ? b->info->height : MARK_SIZE);
    b->priority = int16_t(k);
    b->depth = 4;
    Look(b, m.x, m.y, MARK_SIZE, MARK_SIZE, m.shown);
  }
  else
    switch (e)
    {
    case UNITS:
    {
      const char* want = g_options.speed_units == 1 ? "KPH" : "MPH";
      char have[eng::NAME_BYTES + 1] = "";
      eng::texture_name(b->texture, have);
      if (libc::strcmp(have, want) != 0)
        eng::ChangeBlitTexture(b, want, -1);
      AtDef(b, e, true);
      break;
    }
    case NEEDLE:
    {
      float x = 0, y = 0;
      hud_needle(s_f.view.gauge, x, y);
      Look(b, int(x) - 4, int(y) - 4, 8, 8, true);
      break;
    }
    case TIME_LABEL:
      AtDef(b, e, true);
      break;
    case PLACE:
      Digit(b, e, s_f.place);
      AtDef(b, e, RaceTable());
      break;
    case AUTOSHIFT:
    case SHIFTER:
    {
      const bool mine = (e == AUTOSHIFT) == s_f.view.automatic;
      if (mine && b->info)
      {
        const int cells = e == AUTOSHIFT ? 2 : SHIFTER_CELLS;
        const int g = s_f.gear;
        const int cell = e == AUTOSHIFT ? (g == 2 ? 1 : 0) : (g < 0 ? 7 : g > 6 ? 6 : g);
        eng::SelectBlit(b, cell, cells, b->info->height);
      }
      AtDef(b, e, mine);
      break;
    }
    case WRONG:
    {
      if (s_wrong_since < 0)
      {
        AtDef(b, e, false);
        break;
      }
      const WrongWayLook look = hud_wrong_way_look(now - s_wrong_since);
      const int w = int(WRONG_W * look.scale), h = int(WRONG_H * look.scale);
      // Going the wrong way it blinks; turned round the arrows show instead.
      const int tr = now >> 8 & 1 ? 0xD0 : 0;
      Look(b, 256 - w / 2, int(look.y) - h / 2, w, h, s_f.wrong, tr);
      break;
    }
    case LAP_LABEL:
      AtDef(b, e, s_lap_until && s_lap_until > now, hud_notice_fade(s_lap_until - now, 1000));
      break;
    case EXTENDED:
      if (!Notice(b, e, s_extended_until, NOTICE_MS))
        s_extended_until = 0;
      break;
    case FINAL:
      if (!Notice(b, e, s_final_until, 1000))
        s_final_until = 0;
      break;
    case LAPS_MARK:
    case LAPS_DIGIT:
    {
      // At the finish's place on the map, 14 pixels up and left, flashing through its frames.
      float x = 0, y = 0;
      const bool shown = s_laps_left > 0 && g_race.count > 0 && s_set[MAP] && s_set[MAP]->info;
      if (shown)
        MapPlace(g_race.checks[0].pos, x, y);
      if (e == LAPS_MARK)
      {
        if (b->info)
          eng::SelectBlit(b, int(now / 125 % LAPS_FRAMES), LAPS_FRAMES, b->info->height);
        Look(b, int(x) - 14, int(y) - 14, MARK_SIZE, MARK_SIZE, shown);
      }
      else
      {
        // The figure itself under the race time, where it is read at a glance.
        Digit(b, e, s_laps_left > 9 ? 9 : s_laps_left);
        Look(b, LAPS_X, LAPS_Y, SMALL_W, SMALL_H, s_laps_left > 0);
      }
      break;
    }
    case RADAR:
      AtDef(b, e, RaceTable());
      break;
    default:
      break;
    }
  return 1;
}

int RunTune(eng::Blit* b)
{
  const bool shown = s_tune_until && s_f.now < s_tune_until;
  b->visible = shown;
  if (b == s_cd[1])
  {
    Digit(b, TUNE_DIGIT, (g_tune + 1) % (TUNE_COUNT + 1));
    b->w = DIGIT_W;
    b->h = DIGIT_H;
  }
  eng::UpdateBlit(b);
  if (!shown)
    s_tune_until = 0;
  return 1;
}

eng::Blit* Make(const char* name, int e)
{
  int32_t tex = -1;
  if (!eng::MBOX_FindTexture(name, 0, -1, 1, &tex))
    return nullptr;
  eng::Blit* b = eng::NewBlit(tex, 0, 0);
  if (!b)
    return nullptr;
  b->spare[1] = e;
  return b;
}

// The HUD's own figures: the system library's digits of the same names come first.
void FindDigits()
{
  int hud = 0;
  for (int k = 0; k < eng::lib_count(); k++)
    if (libc::strncmp(eng::lib_slot(k)->prefix, "HUD", 3) == 0)
      hud = k;
  for (int d = 0; d < 10; d++)
  {
    char name[eng::NAME_BYTES + 2];
    libc::snprintf(name, sizeof name, "DIGIT%1ld", long(d));
    if (!eng::MBOX_FindTexture(name, hud, -1, 1, &s_digit[d]))
      s_digit[d] = -1;
  }
}

// Builds the set once the HUD's library is in (the race's first frame with its displays).
void ShowSet()
{
  if (s_set[0])
    return;
  FindDigits();
  char map[2][eng::NAME_BYTES + 2];
  for (int part = 0; part < 2; part++)
    libc::snprintf(map[part], sizeof map[part], "TRACK%ld_%ld", long(1 + g_select.picture),
                   long(part + 1));
  for (int e = 0; e < MARKERS_BLITS; e++)
  {
    const Def d = DefOf(e);
    const char* name = e >= MAP && e < MAP + 2 ? map[e - MAP] : d.texture;
    if (e >= DOT && e < DOT + RACE_CARS && e - DOT == g_viewed_car)
      name = "MAPDOTME";
    if (e >= BLIP && e < BLIP + RACE_CARS && e - BLIP == g_viewed_car)
      name = "MAPDOTME";
    eng::Blit* b = libc::strcmp(name, "DIGIT0") == 0 && s_digit[0] >= 0
                       ? eng::NewBlit(s_digit[0], 0, 0)
                       : Make(name, e);
    if (b)
      b->spare[1] = e;
    if (!b)
      b = Make("DIGIT0", e); // a missing picture stays hidden in its place
    if (!b)
      continue;
    b->depth = d.depth;
    b->transparency = d.transparency;
    b->callback = Run;
    b->visible = false;
    eng::UpdateBlit(b);
    s_set[e] = b;
    s_shown[e] = -1;
  }
  // The map's mapping from the road's rectangle onto its first part.
  float rect[4] = {0, 0, 1, 1};
  const sim::Road& road = g_race_road;
  for (int32_t i = 0; road.sections && i < road.section_count; i++)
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
  s_mapping = hud_map_mapping(rect, MAP_RIGHT - MAP_SIZE, MAP_Y, MAP_SIZE, MAP_SIZE);
}

void Drop(eng::Blit*& b)
{
  if (b)
    eng::RemoveBlit(b);
  b = nullptr;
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

void hud_marker_order(const float* depth, const bool* human, int n, int32_t viewed, int8_t* out)
{
  // Drones, then the other humans, each farthest first; the viewed car last.
  int k = 0;
  for (int pass = 0; pass < 3; pass++)
  {
    const int first = k;
    for (int c = 0; c < n; c++)
    {
      const bool v = c == viewed;
      if ((pass == 0 && !v && !human[c]) || (pass == 1 && !v && human[c]) || (pass == 2 && v))
      {
        // Into place among this group, by depth.
        int at = k++;
        for (; at > first && depth[out[at - 1]] < depth[c]; at--)
          out[at] = out[at - 1];
        out[at] = int8_t(c);
      }
    }
  }
}

void hud_frame(const HudView& view)
{
  const int32_t now = game_clock();
  ShowSet();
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
  s_f.view = view;
  s_f.have_pos = view.pos != nullptr;
  for (int32_t c = 0; c < RACE_CARS && view.pos; c++)
    for (int i = 0; i < 3; i++)
      s_f.pos[c][i] = view.pos[c < g_race_car_count ? c : 0][i];
  s_f.view.pos = nullptr;
  s_f.now = now;
  race_time_digits(left, s_f.left, 'c');
  s_f.speed = hud_speed(view.mph, g_options.speed_units);
  s_f.place = hud_place(me.place);
  if (s_f.place != s_place_shown && !g_demo)
    lamp_set(s_f.place == 1 ? LAMP_FIRST : ~LAMP_FIRST);
  s_place_shown = s_f.place;
  s_f.race_shown = g_state == PLAYGAME;
  race_time_digits(me.result == 1 ? int32_t(me.finish_ms) : timer_elapsed(), s_f.race, 'h');
  s_f.gear = hud_gear_state(view.automatic, view.reverse_held, g_state == COUNTDOWN, view.gear);
  // The wrong way: the element notes when it showed; lamp 0x8 blinks while it shows.
  s_f.wrong = hud_wrong_way(view.heading_error);
  if (s_f.wrong)
  {
    if (s_wrong_since < 0)
      s_wrong_since = now;
    lamp_set(now >> 8 & 1 ? LAMP_WRONG_WAY : ~LAMP_WRONG_WAY);
  }
  else if (s_wrong_since >= 0)
  {
    s_wrong_since = -1;
    lamp_set(~LAMP_WRONG_WAY);
  }
  s_laps_left = me.laps < g_race.record.laps ? g_race.record.laps - me.laps : 0;
}

void hud_markers_place()
{
  // A marker over each car in view (the option "Player Car Markers"), not over the
  // developers' menus' page.
  const bool on = g_options.markers && g_state == PLAYGAME && !g_menu.open && s_set[0];
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    Mark& m = s_mark[c];
    m.shown = false;
    m.depth = 1e30f;
    if (!on || c >= g_race_car_count)
      continue;
    float pos[3], forward[3];
    race_car_where(c, pos, forward);
    const float above[3] = {pos[0], pos[1] + 4.0f, pos[2]};
    int16_t sx = 0, sy = 0;
    float cam[3];
    eng::view_project(0, above, &sx, &sy, cam);
    m.x = int16_t(sx - 8);
    m.y = int16_t(383 - sy - 16);
    m.depth = cam[2];
    m.shown = c != g_viewed_car && cam[2] > 0;
  }
  float depth[RACE_CARS];
  bool human[RACE_CARS];
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    depth[c] = s_mark[c].depth;
    human[c] = c < g_race_car_count && g_cars[c].human;
  }
  hud_marker_order(depth, human, RACE_CARS, g_viewed_car, s_mark_order);
}

void hud_clear()
{
  for (eng::Blit*& b : s_set)
    Drop(b);
  for (eng::Blit*& b : s_cd)
    Drop(b);
  s_lap_until = s_extended_until = s_final_until = s_tune_until = 0;
  s_last_second = -1;
  s_wrong_since = -1;
  s_place_shown = 0;
  s_laps_left = 0;
  for (Mark& m : s_mark)
    m.shown = false;
}

void hud_lap_time(int32_t ms)
{
  s_lap_ms = ms;
  s_lap_until = game_clock() + NOTICE_MS;
}

void hud_extended()
{
  s_extended_until = game_clock() + NOTICE_MS;
}

void hud_final_lap()
{
  s_final_until = game_clock() + NOTICE_MS;
}

void hud_tune()
{
  s_tune_until = game_clock() + NOTICE_MS;
  s_f.now = game_clock();
  if (s_cd[0])
    return;
  FindDigits();
  static const char* const NAMES[2] = {"CDPLAYER", "DIGIT1"};
  static const int16_t AT[2][4] = {{300, 340, 96, 32}, {400, 340, DIGIT_W, DIGIT_H}};
  for (int k = 0; k < 2; k++)
  {
    int32_t tex = -1;
    if (!eng::MBOX_FindTexture(NAMES[k], 0, -1, 1, &tex))
      continue;
    eng::Blit* b = eng::NewBlit(tex, AT[k][0], AT[k][1]);
    if (!b)
      continue;
    b->w = AT[k][2];
    b->h = AT[k][3];
    b->depth = 1;
    b->callback = RunTune;
    s_shown[TUNE_DIGIT] = -1;
    eng::UpdateBlit(b);
    s_cd[k] = b;
  }
}
} // namespace game
