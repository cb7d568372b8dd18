// gstate.cpp -- the ten game states: the state timer, each state's handler, the countdown and
// the in-race buttons.
#include "cabinet/coin/coin.h"
#include "cabinet/debug/dbg.h"
#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gpace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gsound.h"
#include "cabinet/libc/cab_libc.h"

namespace game
{
const char* const CabGameStateNames[10] = {"ATTRACT",  "TRKSEL",   "CARSEL",  "PLAYGAME",
                                           "ENDGAME",  "GAMEOVER", "HISCORE", "PREPLAY",
                                           "PREPLAY2", "COUNTDOWN"};

int32_t g_state = ATTRACT;
int32_t g_timer_duration = 0, g_timer_start = 0;
uint8_t g_out_of_time = 0;
Tournament g_tournament = {};
int16_t g_start_tune = -1;
uint8_t g_tune = 0;
int16_t g_demo = 0;

namespace
{
constexpr int32_t LAMP_ABORT = 0x8, LAMP_START = 0x10;
constexpr int32_t LAMP_3 = 0x20, LAMP_2 = 0x40, LAMP_1 = 0x80;
constexpr int32_t COUNTDOWN_MS = 4000, RESULTS_MS = 4000;
constexpr int32_t TOURNAMENT_RESULTS_MS = 30000, QUICK_RESULTS_MS = 10000;
constexpr int32_t RESULTS_CUT_MS = 1000, RESULTS_LEAST_MS = 2000;
constexpr int32_t TUNE_FOLLOW_MS = 4000, START_LAMP_MS = 10000;
// With Cheat Modes on, MUSIC pressed while VIEW3 (the zoom cheat's button) is held puts the
// viewed car back on the road, and with VIEW1 held too ends the race.
constexpr uint32_t BTN_CHEAT = BTN_VIEW3, BTN_CHEAT_END = BTN_VIEW1;

int32_t s_track = 0;
int32_t s_race_start = 0; // the race's start time, 0 when dropped
bool s_race_start_kept = false;
int32_t s_shown = 0; // the countdown numeral on screen, 0 none
bool s_countdown_first = true;
int32_t s_received = 0;
eng::Blit* s_numeral = nullptr;
int32_t s_numeral_frames = 0; // since the numeral's zoom started
// The zoom's frames: it grows, holds and shrinks, then removes itself.
constexpr int32_t ZOOM_GROW = 5, ZOOM_HOLD = 45, ZOOM_SHRINK = 2;

void Lamp(int32_t bits, bool on)
{
  lamp_set(on ? bits : ~bits);
}

void NumeralRemove()
{
  if (s_numeral && s_numeral_frames < ZOOM_GROW + ZOOM_HOLD + ZOOM_SHRINK)
    eng::RemoveBlit(s_numeral);
  s_numeral = nullptr;
  s_shown = 0;
}

void NumeralShow(int32_t n)
{
  NumeralRemove();
  s_shown = n;
  char name[16];
  libc::snprintf(name, sizeof name, "COUNTDOWN%ld", long(n));
  int32_t tex = 0;
  if (eng::MBOX_FindTexture(name, 0, -1, 1, &tex))
    s_numeral = eng::ZoomBlit(tex, 216, 123, 64, 128, ZOOM_GROW, ZOOM_HOLD, ZOOM_SHRINK, true);
  s_numeral_frames = 0;
}

void Countdown()
{
  s_numeral_frames++;
  const int32_t remaining = timer_remaining();
  const int32_t seconds = remaining / 1000;
  // The lights that go out first, so two are never lit together.
  const int32_t lit = s_shown == 1 ? LAMP_1 : s_shown == 2 ? LAMP_2 : s_shown == 3 ? LAMP_3 : 0;
  Lamp((LAMP_1 | LAMP_2 | LAMP_3) & ~lit, false);
  if (lit)
    Lamp(lit, true);
  if (s_received >= seconds + 4)
    eng::msg(4, "Tired of waiting, giving up on SimManager LOCAL");
  if (timer_nearly_done())
  {
    s_received = 0;
    NumeralRemove();
    Lamp(LAMP_1 | LAMP_2 | LAMP_3, false);
    game_state_set(PREPLAY2);
    g_timer_start = game_clock();
    return;
  }
  s_received = link_countdown(remaining);
  if (s_countdown_first)
  {
    s_countdown_first = false;
    NumeralShow(3);
    gsnd_play(0x8092);
  }
  else if (s_received != s_shown)
  {
    if (s_received == 0)
      NumeralRemove();
    else
    {
      NumeralShow(s_received);
      gsnd_play(s_received == 2 ? 0x8093 : 0x8094);
    }
  }
}

void InRaceButtons(bool playing)
{
  if (s_race_start_kept)
  {
    if (game_clock() - s_race_start < START_LAMP_MS)
    {
      if (g_tune == TUNE_COUNT)
        Lamp(LAMP_START, game_clock() >> 8 & 1);
      else
        s_race_start_kept = false;
    }
    else
    {
      s_race_start_kept = false;
      Lamp(LAMP_START, false);
    }
  }
  const bool music = g_buttons.edge & BTN_MUSIC;
  const bool cheat = g_options.cheats && g_buttons.level & BTN_CHEAT;
  if (music && !cheat)
  {
    tune_stop();
    g_tune = uint8_t(g_tune >= TUNE_COUNT ? 0 : g_tune + 1);
    tune_start(g_tune);
    hud_tune();
  }
  else if (music && g_buttons.level & BTN_CHEAT_END)
  {
    // The race over now: a second left, every car out, then the finish event that ends it.
    g_timer_duration = timer_elapsed() + 1000;
    for (RaceCar& car : g_cars)
      car.result = 0xFF;
    g_race.end_lock = true;
    race_send_finish(LOCAL_CAR, 0, 9, 1);
    race_finish_event(LOCAL_CAR, 0, 1);
  }
  else if (music)
    race_reset_viewed();
  if (playing && !music && g_buttons.edge & BTN_ABORT && !g_cars[g_viewed_car].reset &&
      !g_out_of_time && !g_race.end_lock && timer_elapsed() >= 5000)
  {
    race_reset_viewed();
    g_cars[g_viewed_car].reset = true;
  }
}

void Results()
{
  if (!timer_nearly_done() && (g_tournament.on || !(g_buttons.level & BTN_ABORT)))
  {
    if (!g_tournament.on)
      Lamp(LAMP_ABORT, true);
    else if (g_buttons.level & BTN_MUSIC && timer_remaining() > RESULTS_LEAST_MS)
      timer_set(timer_remaining() - RESULTS_CUT_MS); // MUSIC held hurries a long screen
    return;
  }
  results_hide();
  camera_default();
  game_state_set(HISCORE);
  Lamp(LAMP_ABORT, false);
}

// The race's camera on the viewed car.
void RaceCamera(bool start)
{
  CameraCar car;
  race_viewed_car(car);
  if (start)
    camera_start(car);
  else
    camera_step(car);
}
} // namespace

int32_t tournament_laps(int32_t track)
{
  return g_tournament.on ? g_tournament.laps[track & 3] : 0;
}

const char* game_state_name(int32_t state)
{
  return state >= 0 && state < 10 ? CabGameStateNames[state] : "????";
}

int32_t game_track()
{
  return s_track;
}

void game_state_set(int32_t state)
{
  if (state != g_state)
    dbg_log("%s -> %s", game_state_name(g_state), game_state_name(state));
  g_state = state;
}

void timer_set(int32_t duration_ms)
{
  g_timer_duration = duration_ms;
  g_timer_start = game_clock();
}

int32_t timer_elapsed()
{
  return game_clock() - g_timer_start;
}

int32_t timer_remaining()
{
  return g_timer_duration - timer_elapsed();
}

bool timer_nearly_done()
{
  return timer_remaining() < 501;
}

int32_t countdown_shown()
{
  return s_shown;
}

void game_state_step()
{
  switch (g_state)
  {
  case ATTRACT:
    if (attract_step())
      select_start(game_clock());
    break;
  case TRKSEL:
  {
    const int32_t t = track_select_step();
    // Locked: the room's camera moves on to the cars.
    select_camera_step(t >= 0);
    fov_step();
    if (t >= 0)
      s_track = t; // the select entered CARSEL
    break;
  }
  case CARSEL:
  {
    const bool done = car_select_step();
    // Done: the select entered PREPLAY.
    select_camera_step(done);
    fov_step();
    // The letters fly while the race loads.
    if (done && g_state == PREPLAY)
      logo_show(2);
    break;
  }
  case PREPLAY:
    if (!race_load(s_track))
      break; // retried next frame
    logo_hide();
    // The load took frames: the clock catches up before the countdown is timed from it.
    eng::TimerCalc(false);
    RaceCamera(true);
    engine_sound_reset();
    timer_set(COUNTDOWN_MS);
    link_countdown_begin();
    s_race_start = game_clock();
    s_race_start_kept = true;
    s_countdown_first = true;
    s_received = 0;
    s_shown = 0;
    g_out_of_time = 0;
    game_state_set(COUNTDOWN);
    break;
  case COUNTDOWN:
    Countdown();
    InRaceButtons(false);
    if (g_state == COUNTDOWN)
      RaceCamera(false);
    break;
  case PREPLAY2:
  {
    const int32_t ms = g_debug.level & DEBUG_HOLD_RACE
                           ? 700000
                           : int32_t(g_race.record.start_ms[g_options.difficulty[s_track & 3] & 7]);
    timer_set(ms);
    gsnd_play(0x8095);
    race_release();
    game_state_set(PLAYGAME);
    int choice = int(eng::random_float(3.0f));
    if (choice > 2)
      choice = 2;
    g_start_tune = int16_t(choice);
    gsnd_play(uint16_t(0x809C + 2 * choice));
    tune_start(g_tune);
    hud_tune();
    break;
  }
  case PLAYGAME:
  {
    check_debug_keys();
    race_step();
    if (g_state != PLAYGAME)
      break;
    if (g_start_tune >= 0 && timer_elapsed() > TUNE_FOLLOW_MS)
    {
      gsnd_play(uint16_t(0x809D + 2 * g_start_tune));
      g_start_tune = -1;
    }
    InRaceButtons(true);
    fov_step();
    RaceCamera(false);
    if (!g_out_of_time && timer_nearly_done())
    {
      g_out_of_time = 1;
      gsnd_play(0x809A);
    }
    if (g_out_of_time)
    {
      if (race_humans_slow())
      {
        race_send_finish(LOCAL_CAR, 0, 9, 1);
        game_state_set(ENDGAME);
      }
      else if (!timer_nearly_done())
      {
        g_out_of_time = 0;
        gsnd_play(0x809B);
      }
    }
    break;
  }
  case ENDGAME:
    laps_marker(MARKER_ERASE, 0);
    if (!race_local_finished())
    {
      gsnd_play(0x8000);
      gsnd_play(0x805C);
    }
    race_end();
    // The road's feel goes and the wheel's motor lets go.
    ctl::g_ctl.road_force = 0;
    ctl::g_ctl.road_filt = 0;
    ctl::motor_output(ctl::g_ctl, 0);
    car_sounds_stop();
    tune_stop();
    results_show();
    timer_set(!g_tournament.on     ? RESULTS_MS
              : g_tournament.quick ? QUICK_RESULTS_MS
                                   : TOURNAMENT_RESULTS_MS);
    game_state_set(GAMEOVER);
    break;
  case GAMEOVER:
    if (g_debug.level & DEBUG_HOLD_RACE)
    {
      results_hide();
      g_demo = 1;
      game_state_set(PREPLAY);
    }
    else
      Results();
    break;
  case HISCORE:
    // A real race just ended: the continue window opens.
    g_credits.after_game = g_demo ? 0 : 1;
    hiscore_offer(s_track);
    lamp_set(~0x1F8);
    game_state_set(ATTRACT);
    break;
  default:
    game_state_set(ATTRACT);
    break;
  }
}
} // namespace game
