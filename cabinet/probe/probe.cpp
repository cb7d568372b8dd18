// probe.cpp -- the driving probe: a game of ours that loads "STATIC", the probe's library
// and the track's, builds the worlds "TEMP" and "LOOP", and drives a car round the loop's
// road by the wheel and the pedals, with the wheel's force, a chase camera and a second car
// on scripted inputs to meet; the frame's statistics and the message line on the text layer.
// The track buttons put the car back at the start (1), before the jump (2), the hairpin (3)
// or the loose stretch (4); REVERSE at the start turned round; MUSIC is the reset button.
#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/edump.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emath.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esect.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sim/road.h"
#include "cabinet/sim/simtick.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t ARENA_RESERVE = 0x10000; // below the stack top, for the stack
constexpr uint32_t FRAME_SWAP = 2;          // the frame wait swaps; the engine draws the text
constexpr uint32_t MOVIE_FRAMES = 32;

constexpr uint32_t TICK_US = 5000;                // the simulation tick
constexpr int32_t PLACES[4] = {0, 229, 128, 110}; // the track buttons' path sections
// The loop's checkpoints, in path order: the start, the loose stretch, the hairpin, the jump.
constexpr int32_t CHECKPOINTS[4] = {0, 110, 128, 229};
constexpr int STUCK_SETTING = 2; // the longest: 9 s slow before a reset, room to turn round

// The movie's library streams in, a piece at a time: the abort switch held stops it.
int StopLoading()
{
  return sw_level() & SW_ABORT ? 1 : 0;
}

CabTimer s_tick;
sim::Road s_road{};

// The second car: still in the first lane for eight seconds, then off at half throttle,
// steering back toward the centre line of the section it is on.
void Scripted(sim::Car& car, uint32_t now_ms)
{
  car.in.mode = 1;
  car.in.automatic = true;
  car.in.crash_setting = 0; // pushed about, it never crashes
  car.in.idle_hold = sim::idle_hold(car);
  const bool go = now_ms - car.rec.reset_ms > 8000;
  car.in.gas = go ? 2000 : 0;
  car.in.brake = go ? 0 : 4096;
  const int32_t near = sim::road_nearest_section(s_road, car.pos, 0, s_road.section_count - 1);
  if (near < 0)
    return;
  const sim::RoadSection& a = s_road.sections[near];
  const float side =
      (car.pos[0] - a.origin[0]) * a.lateral[0] + (car.pos[1] - a.origin[1]) * a.lateral[1];
  const float ahead = car.g.orient[0][0] * a.lateral[0] + car.g.orient[1][0] * a.lateral[1];
  const float steer = -(side - 9) * 200 - ahead * 6000;
  car.in.steer = int32_t(steer < -4096 ? -4096 : steer > 4096 ? 4096 : steer);
}

// The race bookkeeping the recovery reads: the checkpoint segment the car is in, by its
// nearest path section, and the checkpoints passed in order since it was placed.
void Checkpoints(sim::Car& car)
{
  const int32_t near =
      sim::road_nearest_section(s_road, car.pos, s_road.path_start, s_road.path_end);
  if (near < 0 || CHECKPOINTS[3] > s_road.path_end)
    return;
  int k = 0;
  while (k < 3 && near >= CHECKPOINTS[k + 1])
    k++;
  sim::Recovery& r = car.rec;
  int was = -1;
  for (int i = 0; i < 4; i++)
    if (r.segment.last > r.segment.first && r.segment.first == CHECKPOINTS[i])
      was = i;
  if (was >= 0 && k == (was + 1) % 4)
    r.checkpoints++;
  r.segment = {CHECKPOINTS[k], k < 3 ? CHECKPOINTS[k + 1] - 1 : s_road.path_end};
}

// The wrong-way arrow: a triangle at the top of the screen pointing to `turn` (radians, to
// the right of straight ahead).
void Arrow(int poly, float turn)
{
  eng::PolyInstance* p = eng::poly_instance(poly);
  if (!p)
    return;
  const float tip[3][2] = {{0, 40}, {-18, -20}, {18, -20}};
  const float c = libc::cosf(turn), s = libc::sinf(turn);
  for (int i = 0; i < 3; i++)
  {
    p->pos[i][0] = 256 + tip[i][0] * c + tip[i][1] * s;
    p->pos[i][1] = 250 - tip[i][0] * s + tip[i][1] * c;
    p->pos[i][2] = 0;
  }
}

// The simulation tick: the cabinet's inputs, the cars, the wheel's force.
void Tick(uint32_t)
{
  s_tick.delta = TICK_US;
  CabTimerStart(&s_tick);
  const uint32_t now = eng::game_ms();
  uint8_t raw[4];
  for (int i = 0; i < 4; i++)
    raw[ctl::raw_index(i)] = uint8_t(pot_raw(i));
  ctl::ctl_read(ctl::g_ctl, raw, now);
  ctl::wheel_step(ctl::g_ctl);
  sim::Car& car = sim::g_cars[0];
  sim::Controls in{};
  in.steer = 2 * ctl::g_ctl.value[ctl::IN_WHEEL];
  in.gas = ctl::g_ctl.value[ctl::IN_GAS];
  in.brake = ctl::g_ctl.value[ctl::IN_BRAKE];
  in.clutch = ctl::g_ctl.value[ctl::IN_CLUTCH];
  in.automatic = true;
  in.mode = 1;
  in.idle_hold = sim::idle_hold(car);
  in.crash_setting = sim::CRASH_SETTING;
  sim::sim_tick(s_road, now, in);
  ctl::g_ctl.road_force = car.feedback_torque;
  ctl::g_ctl.limit = car.feedback_centring;
  ctl::g_ctl.damping = int16_t(car.feedback_friction >> 2);
  ctl::motor_output(ctl::g_ctl, ctl::race_force(ctl::g_ctl, ctl::FORCE_NORMAL, ctl::FEEL_REGULAR));
}

// A car at path section `at`, `side` ft right of the centre line, at rest; turned round
// against the path.
void Place(sim::Car& car, int32_t at, float side, bool turned = false)
{
  const sim::RoadSection& s = s_road.sections[at];
  float m[3][3];
  for (int i = 0; i < 3; i++)
  {
    car.start_pos[i] = s.origin[i] + side * s.lateral[i];
    for (int j = 0; j < 3; j++)
      m[i][j] = turned && j < 2 ? -s.frame[i][j] : s.frame[i][j];
  }
  car.start_pos[2] -= 0.55f;
  sim::mat_to_quat(m, car.start_quat);
  car.start_off[0] = car.start_off[1] = car.start_off[2] = 0;
  car.rec.reset_ms = eng::game_ms();
  sim::car_init(car, s_road);
  car.rec.reset_ms = eng::game_ms();
}

// A car's box where the car is: the simulation's axes turned into the engine's.
void Show(int16_t object, const sim::Car& car)
{
  if (object < 0)
    return;
  const float(*o)[3] = car.g.orient;
  const float pos[3] = {car.pos[1], -car.pos[2] - 1.0f, car.pos[0]};
  const float rot[3][3] = {
      {o[1][1], -o[2][1], o[0][1]}, {-o[1][2], o[2][2], -o[0][2]}, {o[1][0], -o[2][0], o[0][0]}};
  eng::obj_set(object, pos, rot);
}

void Entry()
{
  CabFrameModeSet(FRAME_SWAP);
  txt_clear();
  txt_overlay(1);
  fsys_mount_once();
  eng::arena_setup(mem_region_base(), ARENA_RESERVE);
  eng::engine_init();
  eng::esect_reset();
  // The mount stops on its own screen when it fails, so the disk is there for the log.
  eng::esect_on();
  eng::clock_start();
  eng::lib_reset();
  if (eng::lib_load("/STATIC", false, false, -1) < 0 ||
      eng::lib_load("/PROBE", false, false, -1) < 0 ||
      eng::lib_load("/TRACK", false, false, -1) < 0)
    eng::fatal(5, "The probe's libraries did not load");
  if (eng::lib_load_streamed("/MOVIE", StopLoading) < 0)
    eng::msg(4, "The movie did not load");
  int32_t reflection = 0;
  eng::MBOX_FindTexture("REF_SKY", 0, -1, 1, &reflection);
  eng::engine_set_reflection(reflection);
  if (!eng::world_load("/"))
    eng::fatal(5, "worlds.rom did not load");
  eng::world_build(eng::world_find("TEMP"), -1);
  eng::world_build(eng::world_find("LOOP"), -1);
  // The constant-colour objects take their colour from the user word.
  for (int16_t i = 0; i < eng::obj_count(); i++)
    if (eng::obj(i)->flags & eng::OBJ_CONST_COLOUR)
      eng::obj_set_user(i, 0xFFB030);
  // The track's road, kept in the arena where it was read.
  uint32_t road_bytes = 0;
  const void* road_data = eng::arena_load_file("/", "roaddat.rom", &road_bytes);
  const char* why = "roaddat.rom did not load";
  if (road_data && sim::road_prepare(s_road, road_data, road_bytes, &why))
    sim::road_use(s_road);
  else
    eng::msg(4, why);
  // A world that is not there says so on the message line.
  eng::world_find("NOWHERE");
  const float sun_pos[3] = {0, 1000, 0}, sun_dir[3] = {0.3f, -0.8f, 0.5f};
  eng::light_add(sun_pos, sun_dir, 1.0f, 0xF);
  eng::view_clear_colour(0, 0x30, 0x50, 0x80);

  // The 2D layer: a centred title, a right-aligned speed in digit blits, a half-transparent
  // bar whose frame steps through a grid, and a zoom that blinks while it holds.
  eng::TextCursor title, label;
  if (eng::text_open(&title, "FONT3", 256, 64))
    eng::text_print_centred(&title, "ENGINE PROBE");
  if (eng::text_open(&label, "FONT1YEL", 500, 300))
    eng::text_print_right(&label, "SPEED");
  int32_t digit[10];
  for (int d = 0; d < 10; d++)
  {
    char name[8];
    libc::snprintf(name, sizeof name, "DIGIT%d", d);
    eng::MBOX_FindTexture(name, 0, -1, 1, &digit[d]);
  }
  eng::Blit* speed_digits[3];
  for (int d = 0; d < 3; d++)
  {
    speed_digits[d] = eng::NewBlit(digit[0], 404 + 32 * d, 304);
    if (speed_digits[d])
      eng::BlitTransparency(speed_digits[d], 40);
  }
  int32_t bar_tex = 0, grid_tex = 0;
  eng::MBOX_FindTexture("TIMEBAR", 0, -1, 1, &bar_tex);
  eng::MBOX_FindTexture("COLORTEX", 0, -1, 1, &grid_tex);
  eng::Blit* bar = eng::NewBlit(bar_tex, 16, 300);
  if (bar)
    eng::BlitTransparency(bar, 128);
  eng::Blit* grid = eng::NewBlit(grid_tex, 16, 240);

  // Poly instances: a half-transparent quad above the ground and a triangle on the screen.
  int32_t mark_tex = 0;
  eng::MBOX_FindTexture("AYIQ", 0, -1, 1, &mark_tex);
  const float mark[4][3] = {{-22, 3.5f, 0}, {-8, 3.5f, 0}, {-8, 3.5f, 14}, {-22, 3.5f, 14}};
  const float mark_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int mark_poly = eng::poly_add(4, mark, mark_uv, mark_tex, 0xFFFFFF, 0, 0);
  eng::poly_transparency(mark_poly, 96);
  const float corner[3][3] = {{448, 200, 0}, {500, 200, 0}, {474, 250, 0}};
  const float corner_uv[3][2] = {{0, 1}, {1, 1}, {0.5f, 0}};
  eng::poly_add(3, corner, corner_uv, grid_tex, 0xFFFFFF, 0, eng::POLY_SCREEN);
  // The wrong-way arrow in the grid's red corner.
  const float red_uv[3][2] = {{0.02f, 0.02f}, {0.02f, 0.02f}, {0.02f, 0.02f}};
  const int arrow = eng::poly_add(3, corner, red_uv, grid_tex, 0xFFFFFF, 0, eng::POLY_SCREEN);
  eng::poly_hide(arrow);
  // A label on the front of the turned brick box, in the box's own axes: it turns with it.
  const int32_t brick = eng::MBOX_FindObject("BOX565", 0, -1, 0);
  for (int16_t i = 0; i < eng::obj_count(); i++)
    if (eng::obj(i)->model == brick)
    {
      const float tag[4][3] = {{-3, -3, -4.05f}, {3, -3, -4.05f}, {3, 3, -4.05f}, {-3, 3, -4.05f}};
      eng::poly_attach(eng::poly_add(4, tag, mark_uv, grid_tex, 0xFFFFFF, 0, 0), i);
      break;
    }

  // The movie first: its eight frames on one 512 x 384 blit, four video frames each.
  int32_t movie[8];
  for (int k = 0; k < 8; k++)
  {
    char name[8];
    libc::snprintf(name, sizeof name, "MOVIE%d", k);
    eng::MBOX_FindTexture(name, 0, -1, 1, &movie[k]);
  }
  eng::Blit* screen = eng::NewBlit(movie[0], 0, 0);
  if (screen)
  {
    screen->w = 512;
    screen->h = 384;
    eng::UpdateBlit(screen);
  }

  // The cars: the local one at the start, the second in its lane 250 ft on; their boxes.
  sim::Car& car = sim::g_cars[0];
  sim::Car& other = sim::g_cars[1];
  car = sim::Car{};
  car.number = 0;
  car.human = true;
  other = sim::Car{};
  other.number = 1;
  other.model = 3;
  other.driven_here = true;
  car.present = car.collide = other.present = other.collide = true;
  if (s_road.section_count > 0)
  {
    Place(car, 0, 0);
    Place(other, 25, 0);
  }
  const int16_t boxes[2] = {
      eng::obj_create(eng::MBOX_FindObject("CARRED", 0, -1, 0), nullptr, nullptr, -1, 1),
      eng::obj_create(eng::MBOX_FindObject("CARBLUE", 0, -1, 0), nullptr, nullptr, -1, 1)};
  sim::g_tick.local = 0;
  sim::g_tick.drones[0] = 1;
  sim::g_tick.drone_count = 1;
  sim::g_tick.load_level = 1;
  sim::g_tick.drone_controls = Scripted;
  ctl::ctl_start(ctl::g_ctl, eng::game_ms());

  float cam_heading = 0;
  char line1[96], line2[96];
  int movie_frame = -1; // the movie dump's next frame, -1 when none is being written
  sw_flush();
  for (uint32_t frame = 0;; frame++)
  {
    eng::TimerCalc(false);
    // The cars start when the movie has played.
    if (frame == MOVIE_FRAMES && s_road.section_count > 0)
    {
      const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
      car.last_step_ms = other.last_step_ms = eng::game_ms();
      sim::g_tick.racing = true;
      s_tick.action.routine = Tick;
      s_tick.delta = TICK_US;
      CabTimerStart(&s_tick);
      CabIntLevelSet(level);
    }
    const uint32_t places =
        sw_read(SW_TRACK1 | SW_TRACK2 | SW_TRACK3 | SW_TRACK4 | SW_MUSIC | SW_REVERSE);
    for (int k = 0; k < 5; k++)
      if (places & (k < 4 ? SW_TRACK1 << k : SW_REVERSE) && s_road.section_count > 0)
      {
        const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
        Place(car, k < 4 ? PLACES[k] : 0, 0, k == 4);
        car.last_step_ms = eng::game_ms();
        CabIntLevelSet(level);
      }
    // The developer switches, the race's checks and the reset button (MUSIC), between two
    // ticks; then a copy of the cars.
    const uint32_t debug = sw_diag_level();
    const bool racing = frame >= MOVIE_FRAMES && s_road.section_count > 0;
    const uint32_t now = eng::game_ms();
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    sim::g_debug_switches = debug;
    uint8_t blink = 0;
    if (racing)
    {
      sim::Car* const both[2] = {&car, &other};
      for (sim::Car* c : both)
      {
        Checkpoints(*c);
        sim::stuck_check(*c, s_road, now, STUCK_SETTING, 0, true);
      }
      blink = sim::blink_step(car, now);
      if (places & SW_MUSIC)
        sim::recover_request(car);
    }
    const sim::Car seen = car, seen2 = other;
    car.rec.camera_jump = false;
    CabIntLevelSet(level);
    Show(boxes[0], seen);
    Show(boxes[1], seen2);
    // The respawned car blinks: hidden in the frames its code's bit is set.
    if (boxes[0] >= 0)
    {
      if (blink >> seen.rec.blink_counter & 1)
        eng::obj_hide(boxes[0], 1);
      else
        eng::obj_show(boxes[0], 1);
    }
    // The chase camera: behind the car on its heading, which it follows with a lag; it cuts to
    // the car where a recovery put it down.
    const float heading = libc::atan2f(seen.g.orient[1][0], seen.g.orient[0][0]);
    float turn = heading - cam_heading;
    while (turn > 3.14159265f)
      turn -= 6.2831853f;
    while (turn < -3.14159265f)
      turn += 6.2831853f;
    cam_heading += frame < MOVIE_FRAMES || seen.rec.camera_jump ? turn : turn * 0.15f;
    if (seen.rec.arrow_shown)
    {
      Arrow(arrow, seen.rec.arrow - cam_heading);
      eng::poly_show(arrow);
    }
    else
      eng::poly_hide(arrow);
    const float eye[3] = {seen.pos[1] - 30 * libc::sinf(cam_heading), -seen.pos[2] + 10,
                          seen.pos[0] - 30 * libc::cosf(cam_heading)};
    float m[3][3];
    eng::mat_euler(m, 0.2f, cam_heading, 0);
    eng::view_set_camera(eye, m, 1);
    const float speed = seen.mph / 100.0f;
    eng::stats_lines(line1, line2, sizeof line1);
    eng::text_clear_rows(1, 2, 0, TXT_COLUMNS - 1);
    eng::text_printf(1, 0, TXT_YELLOW, "%s", line1);
    eng::text_printf(2, 0, TXT_YELLOW, "%s", line2);
    eng::text_clear_rows(3, 4, 0, TXT_COLUMNS - 1);
    eng::text_printf(3, 0, TXT_LIGHT, "MPH %3d GEAR %d RPM %5d SURF %d %s", int(seen.mph),
                     seen.gear, int(seen.rpm), seen.g.wheel[0].surface,
                     seen.rec.state != sim::RESET_NONE ? "RESET"
                     : seen.crashed                    ? "CRASH"
                                                       : "");
    eng::text_printf(4, 0, TXT_LIGHT, "CHECKPOINTS %d%s%s", int(seen.rec.checkpoints),
                     seen.rec.arrow_shown ? " WRONG WAY" : "", blink ? " BLINK" : "");
    // The developer switch that turns the pushes off and the catch-up full.
    eng::text_clear_rows(40, 41, 0, TXT_COLUMNS - 1);
    if (debug & sim::DEBUG_NO_COLLISION)
    {
      eng::text_printf(40, 1, TXT_OPAQUE | TXT_YELLOW, "COLLISION:OFF ");
      eng::text_printf(41, 1, TXT_OPAQUE | TXT_YELLOW, "CATCHUP:FULL ");
    }
    if (screen && frame == MOVIE_FRAMES)
    {
      eng::RemoveBlit(screen);
      screen = nullptr;
    }
    else if (screen)
      eng::ChangeBlitTexture(screen, nullptr, movie[frame / 4 % 8]);
    if (frame == 30)
      eng::msg(4, "ENGINE PROBE RUNNING");
    if (frame >= MOVIE_FRAMES && frame % 120 == 40)
      eng::ZoomBlit(grid_tex, 224, 120, 64, 64, 16, 48, 16, true);
    // The speed in mph, one digit a blit.
    const int hundredths = int(speed * 100.0f);
    for (int d = 0, div = 100; d < 3; d++, div /= 10)
      if (speed_digits[d])
        eng::ChangeBlitTexture(speed_digits[d], nullptr, digit[hundredths / div % 10]);
    if (grid)
      eng::SelectBlit(grid, int(frame / 8 % 16), 4, 16);
    eng::blit_run_callbacks();
    // View 1 dumps the scene in six tiles, view 3 in 24; view 2 starts a movie of the next
    // 101 frames.
    const uint32_t pressed = sw_read(SW_VIEW1 | SW_VIEW2 | SW_VIEW3);
    if (pressed & (SW_VIEW1 | SW_VIEW3))
      eng::screen_dump(pressed & SW_VIEW3);
    if (pressed & SW_VIEW2 && movie_frame < 0)
      movie_frame = 0;
    if (movie_frame >= 0)
    {
      eng::movie_dump(movie_frame);
      movie_frame = movie_frame < eng::MOVIE_LAST_FRAME ? movie_frame + 1 : -1;
    }
    eng::draw_frame();
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "ENGINE PROBE"};
} // namespace

CAB_GAME_LINK(s_info);
