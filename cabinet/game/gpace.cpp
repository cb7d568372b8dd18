// gpace.cpp -- the race's drones on their path sets and their pacing.
#include "cabinet/game/gpace.h"

#include "cabinet/controls/ffeel.h"
#include "cabinet/debug/dbg.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gload.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/game/gmoob.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gworld.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/catchup.h"
#include "cabinet/sim/detail.h"
#include "cabinet/sim/drone.h"
#include "cabinet/sim/remote.h"
#include "cabinet/sim/simtick.h"
#include "cabinet/sim/voices.h"

namespace game
{
sim::PaceState g_pace;
bool g_race_catchup = true;
float g_catchup[8] = {1, 1, 1, 1, 1, 1, 1, 1};
sim::RemoteCar g_remote[RACE_CARS];

namespace
{
constexpr float LOOK_AHEAD_FT = 50.0f;
constexpr uint32_t LINE_COLOUR = 0x800;
bool s_drone[RACE_CARS];
bool s_local = false; // the human's own car simulated here
// The race is over for the human's car (its time used up, or the end locked): it brakes itself
// to a stop, whatever the pedals say, as a finished car does.
volatile bool s_over = false;
int32_t s_grid_sections = 0; // how far the grid reaches past the start's checkpoint
volatile bool s_running = false;
const char* const COLOUR_NAMES[RACE_CARS] = {"RED",    "BLUE",   "GREEN", "YELLOW",
                                             "PURPLE", "ORANGE", "WHITE", "BLACK"};
const char* const HINT_NAMES[] = {"Within width",  "Get on maxpath", "Stay on maxpath",
                                  "Stay parallel", "Reset parallel", "Ease on maxpath",
                                  "Invalid hint"};
uint8_t s_weights[sim::MP_WEIGHT_BYTES];

bool s_followed[RACE_CARS]; // the cars whose states come from other cabinets

// The feedback's view, written by the race frame with interrupts masked; the tick acts on it
// once the frame has given one.
RaceFeedback s_feedback;
volatile bool s_feedback_live = false, s_feedback_reset = false;
sim::FeedbackClock s_feedback_clock;
SoundFill s_sound_fill; // the tick's, for the viewed car's sounds

// The tick's steps: the human's car on the cabinet's controls, the drones, the wheel's motor.
void CarsStep(uint32_t now_ms);

void VoicePlay(int32_t c)
{
  gsnd_car_voice(c, s_feedback.voice[c]);
}

void VoiceStop(int32_t c)
{
  gsnd_channel_stop(c);
}

void Say(const char* line)
{
  eng::msg(4, line);
}

void Text(int32_t row, int32_t column, uint32_t colour, const char* line)
{
  eng::text_printf(row, column, colour, "%s", line);
}

// A car on the grid beside road point `at`, `side` ft right of the centre line, at rest.
void Place(sim::Car& car, int32_t at, float side)
{
  const sim::RoadSection& s = g_race_road.sections[at];
  float m[3][3];
  for (int i = 0; i < 3; i++)
  {
    car.start_pos[i] = s.origin[i] + side * s.lateral[i];
    for (int j = 0; j < 3; j++)
      m[i][j] = s.frame[i][j];
  }
  car.start_pos[2] -= 0.55f;
  sim::mat_to_quat(m, car.start_quat);
  car.start_off[0] = car.start_off[1] = car.start_off[2] = 0;
  car.rec.reset_ms = uint32_t(game_clock());
  sim::car_init(car, g_race_road);
  car.rec.reset_ms = uint32_t(game_clock());
}
constexpr uint32_t RECORD_SWITCH = 0x80000000; // DIAG15
constexpr uint32_t RECORD_FORCE = 0x100;       // a slower lap stored all the same
// Road point i in the simulation's axes (the sets' own).
void RoadOrigin(int32_t i, float out[3])
{
  for (int k = 0; k < 3; k++)
    out[k] = g_race_road.sections[i].origin[k];
}
} // namespace

void race_paths_attach(uint8_t* area, uint32_t bytes)
{
  sim::g_mp_hooks = {Say, Text};
  sim::mp_attach(sim::g_mp, area, bytes);
  sim::mp_check(sim::g_mp);
  const bool weights = path_file_read("temp0.rom", s_weights, sizeof s_weights);
  sim::mp_weights_take(sim::g_mp, s_weights, weights ? sizeof s_weights : 0);
}

void race_drones_start(const int32_t* grid_point, int32_t track)
{
  s_running = false;
  sim::g_tick.racing = false;
  sim::DroneWorld& w = sim::g_drone_world;
  w = sim::DroneWorld{};
  w.mp = &sim::g_mp;
  w.speed_scale = 1;
  w.look_ahead = LOOK_AHEAD_FT;
  w.track = track;
  w.player = LOCAL_CAR; // a drone only in a demo
  w.text = Text;
  int32_t drones[RACE_CARS], n = 0;
  s_local = !g_demo && LOCAL_CAR < g_race_car_count && g_race_road.section_count > 0;
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    s_drone[c] = c < g_race_car_count && g_race_road.section_count > 0 &&
                 (c != LOCAL_CAR || g_demo) && g_cars[c].driven_here && !g_cars[c].human;
    w.active[c] = c < g_race_car_count;
    sim::Car& car = sim::g_cars[c];
    car = sim::Car{};
    car.number = c;
    const bool local = s_local && c == LOCAL_CAR;
    if (!s_drone[c] && !local)
      continue;
    car.present = car.collide = car.driven_here = true;
    car.human = local;
    car.base_fudge = 1;
    // Two abreast, 6 ft each side of the line.
    Place(car, grid_point[c], c & 1 ? 6.0f : -6.0f);
    if (local)
      continue;
    drones[n++] = c;
    w.drones[w.drone_count++] = c;
  }
  // The grid's front, past the start's checkpoint (the loop's wrap taken as none).
  s_grid_sections = 0;
  for (int32_t c = 0; c < g_race_car_count && c < RACE_CARS && g_race.count > 0; c++)
  {
    const int32_t d = grid_point[c] - g_race.checks[0].road_point;
    if (d > s_grid_sections && d < g_race_road.section_count / 2)
      s_grid_sections = d;
  }
  // The base set's distances along it and its nearest road points.
  sim::mp_prepare(sim::g_mp, g_race_road.section_count, RoadOrigin);
  // A developer records the laps of the cabinet's own car: DIAG15 held at the release, into
  // the set 4 x bit 28 + 2 x bit 29 + bit 30 of the developers' word (0 the base set).
  const uint32_t d = g_debug.level;
  const int32_t record = s_local && d & RECORD_SWITCH && g_race_files.recorder[0]
                             ? int32_t(4 * (d >> 28 & 1) + 2 * (d >> 29 & 1) + (d >> 30 & 1))
                             : -1;
  sim::rec_start(sim::g_recorder, reinterpret_cast<sim::MpPoint*>(g_race_files.recorder[0]), record,
                 game_clock());
  int16_t set[RACE_CARS] = {};
  sim::mp_assign(sim::g_mp, drones, n, g_debug.level & sim::DRONE_ALL_SETS, set);
  sim::drone_race_start(w, set, uint32_t(game_clock()));
  sim::pace_reset(g_pace);
  g_moobs.play = gsnd_play;
  moob_race_start(g_moobs);
  world_moobs_place(g_moobs);
  {
    // The tick's feedback waits for the first frame's view, its clock from now.
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    s_feedback_live = false;
    s_feedback_reset = true;
    s_sound_fill = SoundFill{};
    sim::voices_race_start(sim::g_voices, g_demo != 0);
    sim::detail_governor(sim::g_detail, 0, 0);
    CabIntLevelSet(level);
  }
  for (float& f : g_catchup)
    f = 1.0f;
  sim::TickSetup& t = sim::g_tick;
  t = sim::TickSetup{s_local ? LOCAL_CAR : -1,
                     {},
                     n,
                     0,
                     1.0f,
                     true,
                     sim::drone_controls,
                     false,
                     link_race_solo() ? nullptr : race_send_state};
  for (sim::RemoteCar& r : g_remote)
    r = sim::RemoteCar{};
  for (int32_t c = 0; c < RACE_CARS; c++)
    s_followed[c] = c < g_race_car_count && !g_cars[c].driven_here && !g_demo;
  link_set_handler(LINK_CAR_STATE, race_car_state);
  for (int32_t k = 0; k < n; k++)
    t.drones[k] = drones[k];
  sim::g_tick_state = {};
  s_over = false;
  s_running = n > 0 || s_local;
}

bool race_drone(int32_t c)
{
  return c >= 0 && c < RACE_CARS && s_drone[c];
}

bool race_car_simulated(int32_t c)
{
  return race_drone(c) || (s_local && c == LOCAL_CAR);
}

sim::Controls race_local_controls(const ctl::Controls& in, uint32_t switches, bool automatic,
                                  const sim::Car& car)
{
  sim::Controls out{};
  out.steer = 2 * in.value[ctl::IN_WHEEL];
  out.gas = in.value[ctl::IN_GAS];
  out.brake = in.value[ctl::IN_BRAKE];
  out.clutch = in.value[ctl::IN_CLUTCH];
  out.automatic = automatic;
  if (automatic)
  {
    // REVERSE held backs the automatic box up; let go, it goes through neutral so that the
    // box chooses its gear again.
    if (switches & BTN_REVERSE || car.gear < 0)
    {
      out.automatic = false;
      out.gear = switches & BTN_REVERSE ? -1 : 0;
      out.clutch = 0;
    }
  }
  else
  {
    const int32_t g = sim::shifter_gear(switches, false, false);
    out.gear = g == 0xFFFF ? 0 : switches & BTN_REVERSE ? -1 : g;
  }
  out.mode = 1;
  out.idle_hold = sim::idle_hold(car);
  out.crash_setting = sim::CRASH_SETTING;
  return out;
}

void race_drone_where(int32_t c, float pos[3], float heading[3], float* mph)
{
  const sim::Car& car = sim::g_cars[c];
  // The simulation's axes turned into the engine's.
  pos[0] = car.pos[1];
  pos[1] = -car.pos[2];
  pos[2] = car.pos[0];
  heading[0] = car.g.orient[1][0];
  heading[1] = -car.g.orient[2][0];
  heading[2] = car.g.orient[0][0];
  *mph = car.speed * (3600.0f / 5280.0f);
}

namespace
{
// A shift into a gear clunks (1, then 2 once heard), one into neutral too (3, then 0); the
// first look at a car hears none.
uint8_t Shift(SoundFill& last, int32_t c, int32_t gear)
{
  if (last.car != c)
  {
    last = SoundFill{};
    last.car = c;
    last.gear = gear;
  }
  const bool changed = gear != last.gear;
  last.gear = gear;
  if (gear == 0)
    return changed ? 3 : 0;
  return changed ? 1 : 2;
}

float Length(const float v[3])
{
  return libc::sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
} // namespace

void car_sound_fill(const sim::Car& car, int32_t c, SoundFill& last, SoundCar& out)
{
  const bool seen = last.car == c;
  out = SoundCar{};
  out.shift_state = Shift(last, c, car.gear);
  out.running = car.present;
  out.rpm = car.rpm;
  // The engine's load as the pedal's, on the scale the tuning's gains were set for.
  out.load = car.throttle * 1024;
  float slip = 0;
  for (int w = 0; w < 4; w++)
  {
    const sim::Tire& t = car.tire[w];
    out.surface[w] = car.g.wheel[w].surface;
    out.wheel_speed[w] = t.spin * t.radius;
    // How fast the tyre's contact slides over the ground, along and across.
    const float along = t.spin * t.radius - car.wheel_vel[w][0];
    slip += (along < 0 ? -along : along) +
            (car.wheel_vel[w][1] < 0 ? -car.wheel_vel[w][1] : car.wheel_vel[w][1]);
  }
  out.slip = int32_t(slip * 2048);
  out.forward = car.g.velocity[0] > 0;
  out.speed = car.mph;
  // A body corner that comes down on the ground or a wall is an impact; one that stays on it
  // scrapes, on its side (corners 0 and 2 the right).
  for (int k = 0; k < 4; k++)
  {
    const float* f = car.g.corner_force[k];
    const float size = Length(f);
    const bool touch = size > 0;
    if (touch && seen && !last.touching[k])
      out.corner_force[k] = size;
    const float across = f[1] < 0 ? -f[1] : f[1], down = f[2] < 0 ? -f[2] : f[2];
    if (touch && last.touching[k] && across > down)
      (k == 0 || k == 2 ? out.wall_right : out.wall_left) = true;
    last.touching[k] = touch;
  }
  // Another car's push, from the side and end it came.
  out.body_force = Length(car.g.collision_force);
  out.body_side = car.g.collision_force[1];
  out.body_ahead = car.g.collision_force[0];
  out.damage_state = uint8_t(car.crash_level < 0 ? 0 : car.crash_level > 3 ? 3 : car.crash_level);
}

void remote_sound_fill(const sim::RemoteCar& r, int32_t c, SoundFill& last, SoundCar& out)
{
  out = SoundCar{};
  out.shift_state = Shift(last, c, r.gear);
  out.running = r.started;
  out.rpm = float(r.now.rpm);
  out.load = float(r.now.torque < 0 ? -r.now.torque : r.now.torque);
  for (int w = 0; w < 4; w++)
  {
    out.surface[w] = r.surface[w];
    out.wheel_speed[w] = r.now.tire_v[w];
  }
  out.forward = r.speed > 0;
  out.speed = r.speed * (3600.0f / 5280.0f);
}

void race_drones_tick(uint32_t now_ms)
{
  // The cars driven elsewhere, interrupts masked so that no packet is taken half-copied.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (int32_t c = 0; c < RACE_CARS; c++)
    if (s_followed[c])
      sim::remote_tick(g_remote[c], now_ms);
  CabIntLevelSet(level);
  if (s_feedback_reset)
  {
    sim::feedback_reset(s_feedback_clock, now_ms);
    s_feedback_reset = false;
  }
  // Not once the race has ended: its stop of every sound holds the frame for 100 ms, and a
  // voice sent meanwhile would start again after it.
  else if (s_feedback_live && g_state != ENDGAME && sim::feedback_due(s_feedback_clock, now_ms))
  {
    race_feedback(s_feedback);
    car_sounds_tick();
  }
  if (s_running)
    CarsStep(now_ms);
  // The viewed car's sounds from its state after the steps, while the race runs: the next
  // update (or the one after) hears them.
  const int32_t v = s_feedback.viewed;
  SoundCar sound;
  if (!s_feedback_live || g_state != PLAYGAME || v < 0 || v >= RACE_CARS)
    return;
  if (race_car_simulated(v))
    car_sound_fill(sim::g_cars[v], v, s_sound_fill, sound);
  else if (s_followed[v] && g_remote[v].started)
    remote_sound_fill(g_remote[v], v, s_sound_fill, sound);
  else
    return;
  car_sounds_view(sound);
}

namespace
{
void CarsStep(uint32_t now_ms)
{
  sim::g_drone_world.switches = g_debug.level;
  sim::Car& local = sim::g_cars[LOCAL_CAR];
  sim::Controls in{};
  if (s_local)
  {
    // Home or out of the race, the car brakes to a stop by itself.
    local.finished = g_cars[LOCAL_CAR].result != 0;
    local.stopping = s_over;
    in = race_local_controls(ctl::g_ctl, g_buttons.level, g_local_transmission == 1, local);
  }
  sim::sim_tick(g_race_road, now_ms, in);
  // The car's steering feedback drives the wheel's motor: the road's feel and the centring.
  // Left at the last screen's force the wheel would settle off centre and steer the car.
  if (s_local)
  {
    ctl::g_ctl.road_force = local.feedback_torque;
    ctl::motor_output(ctl::g_ctl,
                      ctl::race_force(ctl::g_ctl, g_options.wheel_force, g_select.force_feel));
  }
}
} // namespace

int32_t race_car_state(const uint8_t* m, uint32_t length)
{
  uint8_t packet[sim::CARSTATE_BYTES] = {};
  if (length > sizeof packet)
    length = sizeof packet;
  libc::memcpy(packet, m, length);
  const uint32_t c = link_car_of_slot(uint32_t(packet[18] | packet[19] << 8));
  if (c >= RACE_CARS || !s_followed[c])
    return 0;
  // The sender's clock is not this one's: its state is reckoned from its arrival.
  const uint32_t now = uint32_t(game_clock());
  libc::memcpy(packet + 112, &now, 4);
  packet[18] = uint8_t(c);
  packet[19] = 0;
  char why[64];
  const bool first = !g_remote[c].started && !g_remote[c].fresh;
  if (sim::remote_receive(g_remote, RACE_CARS, packet, sizeof packet, nullptr, why, sizeof why) !=
      0)
    eng::msg(4, why);
  else if (first)
    dbg_log("Following %ld-%s", long(g_link_race.car_slot[c]),
            link_colour(g_link_race.car_slot[c]));
  return 0;
}

void race_send_state(const uint8_t* packet, size_t n)
{
  uint8_t out[sim::CARSTATE_BYTES];
  if (n > sizeof out)
    return;
  libc::memcpy(out, packet, n);
  // Other cabinets know the car by the slot it stands for.
  const uint32_t c = uint32_t(out[18] | out[19] << 8);
  if (c >= RACE_CARS || g_link_race.car_slot[c] >= 8)
    return;
  out[18] = g_link_race.car_slot[c];
  out[19] = 0;
  link_send_message(out, uint32_t(n), LINK_CAR_STATE, link_state().group);
}

bool race_remote_where(int32_t c, float pos[3], float heading[3], float* mph)
{
  if (c < 0 || c >= RACE_CARS || !s_followed[c] || !g_remote[c].started)
    return false;
  const sim::RemoteCar& r = g_remote[c];
  pos[0] = r.pos[1];
  pos[1] = -r.pos[2];
  pos[2] = r.pos[0];
  heading[0] = r.orient[1][0];
  heading[1] = -r.orient[2][0];
  heading[2] = r.orient[0][0];
  *mph = r.speed * (3600.0f / 5280.0f);
  return true;
}

void race_feedback(const RaceFeedback& fb)
{
  // The scenery's detail by the frame times (1/256 ms).
  const float ms = frame_delta() * 1000.0f;
  sim::detail_governor(sim::g_detail, 1, ms > 0 ? uint32_t(ms * 256.0f) : 0);
  const float listener[2] = {fb.listener[0], fb.listener[2]};
  sim::voices_update(sim::g_voices, 1, fb.hold, fb.cars, fb.count, fb.viewed, fb.demo, listener,
                     VoicePlay, VoiceStop);
  // The emitters near the viewed car, once the race has run 7 s.
  if (fb.race_ms > 7000)
  {
    const int32_t at[3] = {int32_t(fb.listener[0] * 128), int32_t(fb.listener[1] * 128),
                           int32_t(fb.listener[2] * 128)};
    moob_update(g_moobs, sim::g_drone_world.track, at, fb.quiet);
  }
}

void race_drones_frame(const RaceFeedback& fb)
{
  {
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    s_feedback = fb;
    s_feedback_live = true;
    CabIntLevelSet(level);
  }
  const int32_t race_ms = fb.race_ms;
  if (!s_running)
    return;
  s_over = (g_out_of_time && timer_remaining() <= 0) || g_race.end_lock;
  // The wrong way puts a drone back on the road.
  for (int32_t c = 0; c < RACE_CARS; c++)
    if (s_drone[c] && sim::g_drone_ctl[c].wrong_way && sim::g_cars[c].rec.state == sim::RESET_NONE)
      sim::recover_request(sim::g_cars[c]);
  // The recovery's view of the race: the checkpoint segment each car is in, whether it has
  // passed any (none yet: a crash on the grid takes it back to its slot), how far the grid
  // reaches, and the last lap's last segment, where a reset stays short of the finish.
  for (int32_t c = 0; c < g_race_car_count && c < RACE_CARS; c++)
    if (race_car_simulated(c) && g_race.count > 0)
    {
      const RaceCar& rc = g_cars[c];
      sim::Recovery& r = sim::g_cars[c].rec;
      r.segment = {g_race.checks[rc.prev].road_point, g_race.checks[rc.next].road_point};
      r.checkpoints = rc.passed;
      r.last_segment = rc.final_lap;
      r.grid_sections = s_grid_sections;
    }
  // The path recorder follows the human's car (while a recording runs).
  if (s_local)
    sim::rec_step(sim::g_recorder, sim::g_mp, sim::g_cars[LOCAL_CAR].pos,
                  sim::g_cars[LOCAL_CAR].g.velocity);
  // Every car simulated here: stuck (slow on the road with the gas down) or off it for 3 s,
  // it is put back on the road ahead, a drone against the path at once; the tracks carry no
  // stuck setting, so every track takes the shortest.
  for (int32_t c = 0; c < RACE_CARS; c++)
    if (race_car_simulated(c))
      sim::stuck_check(sim::g_cars[c], g_race_road, uint32_t(game_clock()), 0, g_debug.level,
                       !fb.quiet && !s_over);
  // The catch-up of the cars simulated here.
  sim::CatchupCar cc[RACE_CARS] = {};
  for (int32_t c = 0; c < g_race_car_count && c < RACE_CARS; c++)
    cc[c] = {g_cars[c].result == 0, g_cars[c].human && !g_demo, s_drone[c] || c == LOCAL_CAR,
             float(g_cars[c].distance)};
  if (g_debug.level & sim::DRONE_ALL_SETS)
    sim::catchup_reset(cc, g_race_car_count, g_catchup);
  else if (g_race_catchup)
    sim::catchup_step(sim::g_drone_world.track, cc, g_race_car_count, g_catchup);
  else
    sim::catchup_handicap(sim::g_drone_world.track, cc, g_race_car_count, g_catchup);
  sim::PaceInput in{};
  in.count = g_race_car_count;
  for (int32_t c = 0; c < g_race_car_count && c < sim::PACE_CARS; c++)
  {
    sim::PaceCar& p = in.car[c];
    p.present = true;
    p.human = g_cars[c].human && !g_demo;
    p.driven_here = s_drone[c];
    p.place = g_cars[c].place;
    p.distance = float(g_cars[c].distance);
    float h[3], mph = 0;
    if (s_drone[c])
      race_drone_where(c, p.pos, h, &mph);
  }
  in.switches = g_debug.level;
  in.demo = g_demo;
  in.race_ms = race_ms;
  in.free_game = g_options.free_game;
  in.free_difficulty = g_options.free_game_difficulty;
  in.track = sim::g_drone_world.track;
  in.out_of_time = g_out_of_time;
  in.end_lock = g_race.end_lock;
  in.final_lap = g_cars[LOCAL_CAR].final_lap;
  sim::pace_step(in, g_pace);
  for (int32_t c = 0; c < RACE_CARS; c++)
    if (s_drone[c])
    {
      sim::g_drone_world.pace[c] = g_pace.a[c];
      sim::g_cars[c].base_fudge = g_pace.b[c] * g_catchup[c];
    }
  // The human's own car: its catch-up alone (its base factor 1).
  if (s_local)
    sim::g_cars[LOCAL_CAR].base_fudge = g_catchup[LOCAL_CAR];
  const int32_t v = g_viewed_car >= 0 && g_viewed_car < RACE_CARS ? g_viewed_car : LOCAL_CAR;
  if (g_debug.level & sim::PACE_SHOW_SETS && s_drone[v])
  {
    const sim::DronePath& p = sim::g_drone_path[v];
    const sim::MpSet* s = p.set >= 0 ? sim::g_mp.set[p.set] : nullptr;
    int32_t hint = s && p.index >= 0 && p.index < sim::MP_MAX_POINTS ? s->p[p.index].hint : 6;
    hint = hint < 0 || hint > 6 ? 6 : hint;
    // The set by its name, and the hint of the point it is on.
    eng::text_printf(46, 20, LINE_COLOUR, "Mpath = %d    %s", int(p.set),
                     p.set == 0 ? "BaseSet" : "Set");
    eng::text_printf(47, 20, LINE_COLOUR, "%ld %s", long(p.index), HINT_NAMES[hint]);
  }
  if (g_debug.level & sim::PACE_SHOW_LINES)
    for (int32_t c = 0; c < g_race_car_count && c < RACE_CARS; c++)
      if (s_drone[c])
        eng::text_printf(39 + c, 1, LINE_COLOUR, "%8.8s %d %2d %d %6.2f %6.2f  %8.3f  %6.2f %6.2f ",
                         COLOUR_NAMES[c], int(g_cars[c].place), int(g_pace.case_of[c]), 1,
                         double(g_pace.a_target[c]), double(g_pace.a[c]), double(g_pace.gap[c]),
                         double(g_pace.b_target[c]), double(g_pace.b[c]));
}

void race_record_lap()
{
  sim::Recorder& r = sim::g_recorder;
  if (r.set < 0)
    return;
  const int32_t now = game_clock();
  // The drones read the sets in the tick.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  sim::rec_lap_end(r, sim::g_mp, float(now - r.lap_start_ms) * 0.001f,
                   g_buttons.level & RECORD_FORCE, false, now);
  CabIntLevelSet(level);
}

bool race_humans_slow()
{
  if (!race_car_simulated(LOCAL_CAR))
    return true;
  return g_cars[LOCAL_CAR].result != 0 || sim::g_cars[LOCAL_CAR].speed <= 4.0f;
}

void race_drones_stop()
{
  s_running = false;
  s_local = false;
  sim::g_tick.racing = false;
  // The tick lets the voices go before they are stopped here.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_feedback_live = false;
  CabIntLevelSet(level);
  sim::voices_update(sim::g_voices, 0, false, nullptr, 0, 0, false, nullptr, VoicePlay, VoiceStop);
}
} // namespace game
