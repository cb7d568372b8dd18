// game.h -- the race game's top: options, the frame loop and game step, the simulation timer,
// the game states and their timer.
//
// Serves the game's modules and its tests: CabGameMain, CabFrameLoop, CabGameStep,
// game_sim_delay, game_options_decode, game_options_read, game_state_set, game_state_name,
// the state timer.
#pragma once

#include <cstdint>

namespace game
{
// The cabinet's button bits of the switch words.
enum : uint32_t
{
  BTN_VIEW1 = 0x1,
  BTN_VIEW2 = 0x2,
  BTN_VIEW3 = 0x4,
  BTN_MUSIC = 0x8,
  BTN_TRACK1 = 0x10,
  BTN_JOIN = 0x8000,
  BTN_ABORT = 0x40000,
  BTN_REVERSE = 0x200000,
};
constexpr uint32_t DEBUG_HOLD_RACE = 0x20000; // the developers' long race and restart

enum GameState : int32_t
{
  ATTRACT = 0,
  TRKSEL = 1,
  CARSEL = 2,
  PLAYGAME = 3,
  ENDGAME = 4,
  GAMEOVER = 5,
  HISCORE = 6,
  PREPLAY = 7,
  PREPLAY2 = 8,
  COUNTDOWN = 9,
};
extern const char* const CabGameStateNames[10];
// "????" past the table.
const char* game_state_name(int32_t state);

// The options the game takes from records 23 and 24.
struct Options
{
  int tournament_setup, censor, attract_effects, attract_music, car_colour;
  bool damage, markers;
  int wheel_force, language, speed_units;
  bool shifter, cheats;
  bool free_game;
  int free_game_difficulty;
  int difficulty[4], laps[4]; // what the race set-up reads (developers may change)
  int operator_difficulty[4], operator_laps[4]; // the operator's setting
};
Options game_options_decode(uint32_t game_record, uint32_t race_record);
// Reads both records: a blank one (bit 31) is replaced by its table's defaults and written
// back; "Clear High Scores Now" is honoured and cleared. Returns whether it cleared them.
bool game_options_read(Options& out);
extern Options g_options;
extern const char g_game_options_table[];
extern const char g_race_options_table[];

// The simulation timer's next delay in microseconds after a tick of `cycles` Count cycles
// (Count runs at half the processor's `hz`): 5000 less the tick's cost, never below 500.
uint32_t game_sim_delay(uint32_t cycles, uint32_t hz);
// While set the timer passes the ticks over, re-armed at the minimum.
extern volatile bool g_sim_paused;
extern uint8_t g_continues_offered;

// The profile record the debug overlay shows.
struct Profile
{
  int32_t phase; // 0 idle, 1 game logic, 2 rendering
  uint32_t counter, step_cycles;
  uint32_t sim[3];
};
extern volatile Profile g_profile;

// The switch words of the frame: levels, edges (pressed now), trail (released now).
struct Switches
{
  uint32_t level, edge, trail;
};
extern Switches g_buttons, g_debug;
// Both switch words from the input layer (the frame, and the loaders between chunks).
void game_switches_refresh();

// The game clock in ms.
int32_t game_clock();
// The last frame's length in seconds (the frame loop's float times).
float frame_delta();

// The state and its timer.
extern int32_t g_state;
extern int32_t g_timer_duration, g_timer_start;
void game_state_set(int32_t state);
// The track the track select locked (0-3), for the race and its statistics.
int32_t game_track();
void timer_set(int32_t duration_ms);
int32_t timer_elapsed();
int32_t timer_remaining();
bool timer_nearly_done();

// Tournament mode as the tournament's set-up gives it: this cabinet in the tournament, its
// join mode Quick, the laps of each track (0 the track's own). Off until a set-up fills it.
struct Tournament
{
  bool on, quick;
  int16_t laps[4];
};
extern Tournament g_tournament;
// A tournament's laps for `track`, 0 when none is on or it leaves the track's own.
int32_t tournament_laps(int32_t track);

extern uint8_t g_out_of_time;
extern int16_t g_start_tune;
extern uint8_t g_tune;
extern int16_t g_demo;
constexpr int TUNE_COUNT = 7;

// The current state's handler, once a frame.
void game_state_step();
// The countdown numeral shown (0 none), for the overlay and tests.
int32_t countdown_shown();

void CabGameStep();
[[noreturn]] void CabFrameLoop();
[[noreturn]] void CabGameMain();
} // namespace game
