// game_later.cpp -- marked stand-ins for the game modules not built yet, linked only into the
// game image until each lands: one logo page that waits for the start action and, after a
// while, loads a demo race that a start aborts; track and car selects on timers (one human
// car of model 0, the other slots drones), a race of one car whose speed is the gas pedal's driven
// along the road's points through its checkpoints, the HUD's time, speed, lap and place on the
// text layer, results and the high-score offer inert, a cabinet alone on the link.
#include "cabinet/coin/coin.h"
#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gplace.h"
#include "cabinet/pots/pot.h"
#include "cabinet/video/txt.h"

namespace game
{
namespace
{
constexpr int32_t TRACK_MS = 3000;
constexpr int32_t DEMO_LOAD_MS = 8000; // on the logo page before the demo race loads
int32_t s_logo_start = 0;
bool s_demo_tried = false;
int32_t s_select_start = -1;
int32_t s_track = 0;
bool s_logo = false;
volatile int32_t s_gas = 0;
double s_along = 0; // the car's distance along the centre line, ft
int32_t s_point = 0, s_last_ms = 0;
float s_pos[3] = {}, s_heading[3] = {0, 0, 1};

int32_t Speed()
{
  return s_gas * 150 / 4096;
}

// Moves the car `ft` on along the road's points and puts its position in `pos`.
void Drive(double ft, float pos[3])
{
  const sim::Road& road = g_race_road;
  if (road.section_count == 0)
  {
    pos[0] = pos[1] = pos[2] = 0;
    return;
  }
  for (;;)
  {
    float a[3], b[3];
    const int32_t next = road_step(road, s_point, g_track.direction);
    road_point(road, s_point, a);
    road_point(road, next, b);
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const double len = libc::sqrt(dx * dx + dy * dy + dz * dz);
    if (s_along + ft < len || len <= 0)
    {
      s_along += ft;
      const double f = len > 0 ? s_along / len : 0;
      pos[0] = float(a[0] + f * dx);
      pos[1] = float(a[1] + f * dy);
      pos[2] = float(a[2] + f * dz);
      s_heading[0] = float(dx);
      s_heading[2] = float(dz);
      for (int i = 0; i < 3; i++)
        s_pos[i] = pos[i];
      return;
    }
    ft -= len - s_along;
    s_along = 0;
    s_point = next;
  }
}

void Clear()
{
  eng::text_clear_rows(4, 20, 0, TXT_COLUMNS - 1);
}
} // namespace

void later_start()
{
  ctl::ctl_start(ctl::g_ctl, eng::game_ms());
}

int32_t attract_page()
{
  return s_demo_tried ? 10 : 0;
}
void screens_credit_reset() {}
void logo_hide() {}
bool select_reverse()
{
  return false;
}
bool select_alternate()
{
  return false;
}
int32_t link_own_slot()
{
  return 0;
}
void world_objects_load(int32_t) {}
void car_particles_setup() {}

void race_sim_tick()
{
  uint8_t raw[4];
  for (int i = 0; i < 4; i++)
    raw[ctl::raw_index(i)] = uint8_t(pot_raw(i));
  ctl::ctl_read(ctl::g_ctl, raw, eng::game_ms());
  s_gas = ctl::g_ctl.value[ctl::IN_GAS];
}

bool attract_step()
{
  if (!s_logo)
  {
    s_logo = true;
    s_logo_start = game_clock();
    s_demo_tried = false;
    Clear();
    eng::text_printf(8, 26, TXT_YELLOW, "RACE");
    eng::text_printf(12, 20, TXT_LIGHT, "PRESS GAS TO START");
  }
  eng::text_printf(14, 24, TXT_LIGHT, "CREDITS %ld  ", long(g_credits.credits));
  bool start = false;
  if (!s_demo_tried && game_clock() - s_logo_start >= DEMO_LOAD_MS)
  {
    // The demo race's load, which a start aborts: the price is paid by then.
    s_demo_tried = true;
    g_demo = 1;
    eng::text_printf(16, 22, TXT_LIGHT, "LOADING DEMO");
    const bool loaded = load_race(0, false, true);
    g_demo = 0;
    eng::text_clear_rows(16, 16, 0, TXT_COLUMNS - 1);
    start = !loaded && g_start_abort;
  }
  else
    start = start_action(ctl::gas_press(ctl::g_ctl));
  if (!start)
    return false;
  s_logo = false;
  // The logo's start: back to the base libraries with the language's.
  lib_level(1);
  return true;
}

int32_t track_select_step()
{
  if (s_select_start < 0)
  {
    s_select_start = game_clock();
    s_track = 0;
    Clear();
  }
  for (int t = 0; t < 4; t++)
    if (g_buttons.edge & (BTN_TRACK1 << t))
      s_track = t;
  eng::text_printf(8, 22, TXT_YELLOW, "TRACK SELECT: %ld", long(s_track + 1));
  if (game_clock() - s_select_start < TRACK_MS)
    return -1;
  s_select_start = -1;
  return s_track;
}

bool car_select_step()
{
  eng::text_printf(10, 22, TXT_YELLOW, "CAR SELECT: 1 AUTO");
  if (!(timer_nearly_done() || ctl::gas_press(ctl::g_ctl) || g_buttons.edge & BTN_VIEW1))
    return false;
  // This cabinet's car, model 0; the others are drones it owns.
  for (int i = 0; i < CAR_SLOTS; i++)
    g_car_slots[i] = i ? CarSlot{CAR_DRONE, 0, 0} : CarSlot{CAR_HUMAN, 0, 8};
  Clear();
  eng::text_printf(8, 22, TXT_YELLOW, "LOADING TRACK %ld", long(s_track + 1));
  return true;
}

void race_release()
{
  Clear();
  s_along = 0;
  s_point = g_track.checks[0].road_point;
  race_clock_start();
  s_last_ms = game_clock();
}

void race_viewed_car(CameraCar& out)
{
  // A body level on the road, heading along it at the gas pedal's speed, all wheels down.
  out = CameraCar{};
  if (g_state == PREPLAY && g_race_road.section_count)
  {
    // Before the release: on the grid at the first checkpoint.
    s_point = g_track.checks[0].road_point;
    road_point(g_race_road, s_point, s_pos);
    float next[3];
    road_point(g_race_road, road_step(g_race_road, s_point, g_track.direction), next);
    s_heading[0] = next[0] - s_pos[0];
    s_heading[2] = next[2] - s_pos[2];
  }
  float f[3] = {s_heading[0], 0, s_heading[2]};
  const float len = float(libc::sqrt(double(f[0] * f[0] + f[2] * f[2])));
  if (len > 0)
  {
    f[0] /= len;
    f[2] /= len;
  }
  else
    f[2] = 1;
  const float rows[3][3] = {{f[2], 0, -f[0]}, {0, 1, 0}, {f[0], 0, f[2]}};
  for (int i = 0; i < 3; i++)
  {
    out.pos[i] = s_pos[i];
    for (int j = 0; j < 3; j++)
      out.orient[i][j] = rows[i][j];
    out.velocity[i] = out.motion2[i] = f[i] * float(Speed()) * 1.4667f;
  }
  for (float& c : out.contact)
    c = 1;
  out.reset_state = -1;
  out.road_point = s_point;
}

void race_viewed_sound(SoundCar& out)
{
  // An engine that revs with the speed and pulls with the pedal; tyres that never slip.
  out = SoundCar{};
  out.running = true;
  out.rpm = float(800 + Speed() * 50);
  out.load = float(s_gas) / 4;
  for (float& w : out.wheel_speed)
    w = float(Speed()) * 1.4667f;
  out.forward = Speed() > 0;
  out.speed = float(Speed());
}

void race_step()
{
  const int32_t now = game_clock();
  float pos[3];
  Drive(Speed() * (now - s_last_ms) / 1000.0, pos);
  s_last_ms = now;
  // Its place by the road distance table (the loop's start counts a lap on).
  const int32_t along = road_distance_of(g_road_distance, s_point);
  g_cars[0].distance = g_cars[0].laps * road_lap_length(g_road_distance) + (along > 0 ? along : 0);
  check_frame(pos);
  eng::text_printf(
      5, 2, TXT_LIGHT, "TIME %3ld  SPEED %3ld  LAP %ld/%ld  PLACE %ld",
      long(timer_remaining() / 1000), long(Speed()),
      long(g_cars[0].laps < g_race.record.laps ? g_cars[0].laps + 1 : g_race.record.laps),
      long(g_race.record.laps), long(g_cars[0].place + 1));
}

bool race_humans_slow()
{
  return Speed() <= 4;
}

void race_end() {}
bool race_local_finished()
{
  return check_local_finished();
}
void race_reset_viewed() {}

int32_t link_countdown(int32_t remaining_ms)
{
  return remaining_ms > 0 ? (remaining_ms - 1) / 1000 : 0;
}

void results_show()
{
  Clear();
  eng::text_printf(8, 26, TXT_YELLOW, "RESULTS");
}

void results_hide()
{
  Clear();
}

void hiscore_offer() {}
void hiscore_clear() {}
} // namespace game
