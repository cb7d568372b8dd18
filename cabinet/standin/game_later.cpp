// game_later.cpp -- marked stand-ins for the game modules not built yet, linked only into the
// game image until each lands: a race whose cars are followed along the road's points through
// its checkpoints (the human's car and the drones, gpace.cpp, are cars of the vehicle dynamics
// from the grid; in a demo every car a drone), the engine voices' positions, the HUD's
// time, speed, lap, place, notices and markers on the text layer, no tournament, no world
// effects, a cabinet alone on the link.
#include "cabinet/controls/ffeel.h"
#include "cabinet/debug/dmenu.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/ghud.h"
#include "cabinet/game/gworld.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gpace.h"
#include "cabinet/pots/pot.h"
#include "cabinet/sim/car.h"
#include "cabinet/sim/carstate.h"
#include "cabinet/sim/voices.h"
#include "cabinet/video/txt.h"

namespace game
{
namespace
{
volatile int32_t s_gas = 0;
// Each car on the road's centre line: its point, the feet past it, how often it passed the
// distance table's start (its laps for the places), its speed.
struct Runner
{
  int32_t point;
  double along;
  int32_t wraps;
  float pos[3], heading[3];
  int32_t mph;
};
Runner s_run[RACE_CARS];
int32_t s_last_ms = 0, s_release_ms = 0;
constexpr double GRID_FT = 30; // between the cars on the grid

int32_t Speed()
{
  return s_gas * 150 / 4096;
}

// A car the tick does not simulate (no road) runs at the gas pedal's speed.
int32_t CarSpeed(int32_t slot)
{
  return slot == LOCAL_CAR && !g_demo && !race_car_simulated(slot) ? Speed() : s_run[slot].mph;
}

// A simulated car's place (or another cabinet's car from its received state): the nearest
// road point, a lap on or back when it passes the distance table's start.
void Follow(int32_t c, Runner& r, bool remote = false)
{
  float mph = 0;
  if (remote)
    race_remote_where(c, r.pos, r.heading, &mph);
  else
    race_drone_where(c, r.pos, r.heading, &mph);
  r.mph = int32_t(mph);
  const sim::Road& road = g_race_road;
  const float at[3] = {r.pos[2], r.pos[0], -r.pos[1]};
  const int32_t point = sim::road_nearest_section(road, at, 0, road.section_count - 1);
  if (point < 0)
    return;
  const int32_t lap = road_lap_length(g_road_distance);
  const int32_t was = road_distance_of(g_road_distance, r.point);
  const int32_t now = road_distance_of(g_road_distance, point);
  if (was >= 0 && now >= 0 && lap > 0)
  {
    if (now < was - lap / 2)
      r.wraps++;
    else if (now > was + lap / 2)
      r.wraps--;
  }
  r.point = point;
  // The way past the point towards the next, so that two cars side by side keep their order.
  float a[3], b[3];
  road_point(road, point, a);
  road_point(road, road_step(road, point, g_track.direction), b);
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float t =
      len2 > 0
          ? ((r.pos[0] - a[0]) * d[0] + (r.pos[1] - a[1]) * d[1] + (r.pos[2] - a[2]) * d[2]) / len2
          : 0;
  r.along = double(t < 0 ? 0 : t > 1 ? 1 : t) * libc::sqrt(double(len2));
}

// Moves car `r` on `ft` along the road's points.
void Drive(Runner& r, double ft)
{
  const sim::Road& road = g_race_road;
  if (road.section_count == 0)
    return;
  for (;;)
  {
    float a[3], b[3];
    const int32_t next = road_step(road, r.point, g_track.direction);
    road_point(road, r.point, a);
    road_point(road, next, b);
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const double len = libc::sqrt(dx * dx + dy * dy + dz * dz);
    if (r.along + ft < len || len <= 0)
    {
      r.along += ft;
      const double f = len > 0 ? r.along / len : 0;
      r.pos[0] = float(a[0] + f * dx);
      r.pos[1] = float(a[1] + f * dy);
      r.pos[2] = float(a[2] + f * dz);
      r.heading[0] = float(dx);
      r.heading[2] = float(dz);
      return;
    }
    ft -= len - r.along;
    r.along = 0;
    r.point = next;
    if (g_road_distance.count && r.point == g_road_distance.point[0])
      r.wraps++;
  }
}

// Every car on the grid: the human at the first checkpoint, the drones in a line ahead. With
// other cabinets' cars in the race every car takes its place of the link's pole list, the
// front the fastest.
void Grid()
{
  bool linked = false;
  for (int32_t c = 0; c < g_race_car_count; c++)
    linked = linked || (c != LOCAL_CAR && g_cars[c].human);
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    Runner& r = s_run[c];
    r = Runner{};
    r.point = g_track.checks[0].road_point;
    const int32_t place = linked ? link_grid_place(c) : -1;
    // Behind the front: the cars ahead of it on the grid.
    const int32_t back = place >= 0 ? place : c == LOCAL_CAR ? g_race_car_count - 1 : c - 1;
    r.mph = 94 - 6 * back; // the front of the grid the fastest: no two ever meet
    if (g_race_road.section_count == 0)
      continue;
    Drive(r, GRID_FT * (g_race_car_count - 1 - back));
  }
}

// This cabinet's car as its state goes to the other cabinets.
sim::Car s_local;
sim::Snapshot s_local_snap;

void Forward(const Runner& r, float f[3]);

// This cabinet's car, driven here along the road, to the others as a car state when due.
void SendLocal(uint32_t now)
{
  if (g_demo || link_race_solo())
    return;
  const Runner& r = s_run[LOCAL_CAR];
  float f[3];
  Forward(r, f);
  sim::Car& car = s_local;
  car.number = LOCAL_CAR;
  car.fudge = 1;
  car.rec.state = sim::RESET_NONE; // never resetting: it keeps to the road
  // The engine's (x, y, z) are the simulation's (y, -z, x); z points down.
  const float ahead[3] = {f[2], f[0], -f[1]};
  const float right[3] = {-ahead[1], ahead[0], 0};
  for (int i = 0; i < 3; i++)
  {
    car.g.orient[i][0] = ahead[i];
    car.g.orient[i][1] = right[i];
    car.g.orient[i][2] = i == 2 ? 1.0f : 0.0f;
    car.g.velocity[i] = 0;
  }
  car.pos[0] = r.pos[2];
  car.pos[1] = r.pos[0];
  car.pos[2] = -r.pos[1];
  car.g.velocity[0] = float(CarSpeed(LOCAL_CAR)) * 1.4667f;
  car.speed = car.g.velocity[0];
  sim::snapshot_after_step(car, s_local_snap, now, g_state == COUNTDOWN, race_send_state);
}

// The unit heading of car `r` on the level.
void Forward(const Runner& r, float f[3])
{
  f[0] = r.heading[0];
  f[1] = 0;
  f[2] = r.heading[2];
  const float len = float(libc::sqrt(double(f[0] * f[0] + f[2] * f[2])));
  if (len > 0)
  {
    f[0] /= len;
    f[2] /= len;
  }
  else
    f[2] = 1;
}

// The feedback update's view of the race: the cars nearest the viewed car play their
// engines (the tick's feedback chooses them).
void Feedback(RaceFeedback& fb)
{
  fb.count = g_race_car_count < RACE_CARS ? g_race_car_count : RACE_CARS;
  fb.viewed = g_viewed_car < g_race_car_count ? g_viewed_car : LOCAL_CAR;
  fb.demo = g_demo != 0;
  fb.hold = g_state == COUNTDOWN;
  for (int i = 0; i < 3; i++)
    fb.listener[i] = s_run[fb.viewed].pos[i];
  for (int32_t c = 0; c < fb.count; c++)
  {
    fb.cars[c] = {true, g_cars[c].result != 0xFF && !g_cars[c].reset, s_run[c].pos[0],
                  s_run[c].pos[2]};
    VoiceCar& v = fb.voice[c];
    v = VoiceCar{};
    float f[3];
    Forward(s_run[c], f);
    v.rpm = float(800 + CarSpeed(c) * 50);
    v.load = c == LOCAL_CAR ? float(s_gas) / 16 : 200;
    for (int i = 0; i < 3; i++)
    {
      v.pos[i] = s_run[c].pos[i];
      v.velocity[i] = f[i] * float(CarSpeed(c)) * 1.4667f;
    }
    v.speed = float(CarSpeed(c));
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

void race_sim_tick()
{
  uint8_t raw[4];
  for (int i = 0; i < 4; i++)
    raw[ctl::raw_index(i)] = uint8_t(pot_raw(i));
  ctl::ctl_read(ctl::g_ctl, raw, eng::game_ms());
  ctl::wheel_step(ctl::g_ctl);
  s_gas = ctl::g_ctl.value[ctl::IN_GAS];
  // The cars' steps take the clock's own time, which its 1 ms timer moves between frames: the
  // frame's milliseconds stand still over the three or four ticks of a frame.
  race_drones_tick(uint32_t(eng::game_time() * 1000.0f));
}

void race_release()
{
  Clear();
  s_local = sim::Car{};
  s_local_snap = sim::Snapshot{};
  Grid();
  // The drones (gpace.cpp) drive their own cars from their grid places.
  int32_t grid[RACE_CARS];
  for (int32_t c = 0; c < RACE_CARS; c++)
    grid[c] = s_run[c].point;
  race_drones_start(grid, g_select.track);
  race_clock_start();
  s_last_ms = game_clock();
  s_release_ms = s_last_ms;
}

void race_viewed_car(CameraCar& out)
{
  // A body level on the road, heading along it at its speed, all wheels down.
  out = CameraCar{};
  if (g_state == PREPLAY)
    Grid(); // before the release: on the grid
  const int32_t c = g_viewed_car < g_race_car_count ? g_viewed_car : LOCAL_CAR;
  const Runner& r = s_run[c];
  float f[3];
  Forward(r, f);
  const float rows[3][3] = {{f[2], 0, -f[0]}, {0, 1, 0}, {f[0], 0, f[2]}};
  for (int i = 0; i < 3; i++)
  {
    out.pos[i] = r.pos[i];
    for (int j = 0; j < 3; j++)
      out.orient[i][j] = rows[i][j];
    out.velocity[i] = out.motion2[i] = f[i] * float(CarSpeed(c)) * 1.4667f;
  }
  for (float& k : out.contact)
    k = 1;
  out.reset_state = -1;
  out.road_point = r.point;
}

void race_car_where(int32_t c, float pos[3], float forward[3])
{
  // Before the release: on the grid (placed once a frame, for the first car).
  if (c == 0 && (g_state == PREPLAY || g_state == PREPLAY2))
    Grid();
  const Runner& r = s_run[c >= 0 && c < RACE_CARS ? c : LOCAL_CAR];
  for (int i = 0; i < 3; i++)
    pos[i] = r.pos[i];
  Forward(r, forward);
}

void race_step()
{
  const int32_t now = game_clock();
  float pos[RACE_CARS][3];
  const int32_t lap = road_lap_length(g_road_distance);
  for (int32_t c = 0; c < g_race_car_count; c++)
  {
    Runner& r = s_run[c];
    // Its cars never leave the road's centre line: a reset is over at once.
    g_cars[c].reset = false;
    // A car home or out of the race stands; a simulated car drives itself, another cabinet's
    // car goes where its states put it (on the grid until the first comes).
    float where[3], heading[3], mph;
    if (race_car_simulated(c))
      Follow(c, r);
    else if (c != LOCAL_CAR && !g_cars[c].driven_here)
    {
      if (race_remote_where(c, where, heading, &mph))
        Follow(c, r, true);
    }
    else if (g_cars[c].result == 0)
      Drive(r, CarSpeed(c) * (now - s_last_ms) / 1000.0);
    for (int i = 0; i < 3; i++)
      pos[c][i] = r.pos[i];
    // Its place by the road distance table, a lap on at each pass of the table's start.
    const int32_t at = road_distance_of(g_road_distance, r.point);
    g_cars[c].distance = r.wraps * lap + (at > 0 ? at : 0) + int32_t(r.along);
  }
  s_last_ms = now;
  SendLocal(uint32_t(now));
  // Each car against the world's objects.
  for (int32_t c = 0; c < g_race_car_count; c++)
  {
    HitCar hit{};
    float f[3];
    Forward(s_run[c], f);
    // The table's axes are the car state's: (z, x, -y) of the engine's.
    const float rows[3][3] = {{-f[0], f[2], 0}, {0, 0, -1}, {f[2], f[0], 0}};
    const float* p = s_run[c].pos;
    const float at[3] = {p[2], p[0], -p[1]};
    const float v = float(CarSpeed(c)) * 1.4667f / 60; // ft a frame
    for (int i = 0; i < 3; i++)
    {
      hit.pos[i] = at[i];
      hit.velocity[i] = rows[2][i] * v;
      for (int j = 0; j < 3; j++)
        hit.orient[i][j] = rows[i][j];
    }
    hit.collides = true;
    hit.human = c == LOCAL_CAR && !g_demo;
    world_car_hits(c, hit, c == g_viewed_car);
  }
  check_frame(pos);
  RaceFeedback fb{};
  fb.race_ms = now - s_release_ms;
  fb.quiet = g_race.end_lock || check_local_finished();
  Feedback(fb);
  race_drones_frame(fb);
  // A demo shows the race displays only on the pages that have them.
  if (g_demo && !g_attract.displays)
    return;
  HudView view{};
  view.mph = float(CarSpeed(g_viewed_car));
  // The gauge sweeps from the left (standing) to the right at 200 mph.
  view.gauge = -3.1415927f * (1 - (view.mph < 200 ? view.mph : 200) / 200);
  view.automatic = g_local_transmission == 1;
  view.reverse_held = g_buttons.level & BTN_REVERSE;
  view.pos = pos;
  float f[3];
  Forward(s_run[g_viewed_car], f);
  view.forward[0] = f[0];
  view.forward[1] = f[2];
  hud_frame(view);
}

void world_final_lap() {}

void race_end()
{
  race_drones_stop();
  hud_clear();
}
bool race_local_finished()
{
  return check_local_finished();
}
void race_reset_viewed()
{
  // The player's reset: the car flown back onto the road ahead.
  if (race_car_simulated(g_viewed_car))
    sim::recover_request(sim::g_cars[g_viewed_car]);
}

} // namespace game
