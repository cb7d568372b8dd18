// gmain.cpp -- the game's entry and start-up, its option records, the frame loop, the game
// step and the simulation timer.
#include "board/bus/cab_io.h"
#include "cabinet/debug/dbg.h"
#include "cabinet/debug/dfly.h"
#include "cabinet/debug/dtree.h"
#include "cabinet/coin/coin.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gfog.h"
#include "cabinet/game/gworld.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gstats.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/net/net.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sound/snd.h"
#include "cabinet/video/txt.h"

namespace game
{
// The operator's game options: the system's set, with the reset first, the game's high-score
// clearing, teal for cyan and the tournament screen before the cheats.
const char g_game_options_table[] =
    "\xF9"
    "Reset Options to Factory Defaults:\0*No\0Yes\0"
    "\x02"
    "Tournament Setup:\0*Off\0On\0\0\0"
    "\xF1"
    "Clear High Scores Now:\0*No\0Yes\0"
    "\xE9"
    "Clear High Scores after 2000 games or 200 non H.S. games:\0No\0*Yes\0"
    "\x11"
    "Censor High Score Table:\0No\0*Yes\0"
    "\x1A"
    "Audio in Attract:\0None\0Sound Effects Only\0*Effects and Music\0Music Only\0"
    "\x2A"
    "?Not Used:\0*0\0"
    "1\0"
    "2\0"
    "3\0"
    "\x3B"
    "Car Color:\0*Red\0Green\0Blue\0Purple\0Yellow\0Teal\0Black\0Orange\0"
    "\x51"
    "Car Damage:\0Disabled\0*Enabled\0"
    "\x59"
    "Player Car Markers:\0Disabled\0*Enabled\0"
    "\x62"
    "Steering Wheel Force:\0Light\0*Normal\0Hard\0\0"
    "\x71"
    "Language:\0*English\0Japanese\0"
    "\x79"
    "Speed Units:\0*Miles Per Hour (MPH)\0Kilometers per Hour (Km/h)\0"
    "\x81"
    "Shifter:\0Disabled\0*Enabled\0"
    "\x89"
    "Tournament Info Screen:\0*Off\0On\0"
    "\x91"
    "?Cheat Modes:\0*Disabled\0Enabled\0";

// Adjacent literals join, so an argument of "*" lands in front of its choice and marks it as the
// default: "*" as the fourth argument makes D the default. Eight choices take three bits, the
// width game_options_decode reads.
#define CAB_DIFFICULTY(a, b, c, d, e, f, g, h)                                                     \
  a "A *_______\0" b "B **______\0" c "C ***_____\0" d "D ****____\0" e "E *****___\0" f           \
    "F ******__\0" g "G *******_\0" h "H ********\0"
// Stored as 0 to 3; game_options_decode adds 1 to get the number of laps.
#define CAB_LAPS(a, b, c, d) a "1 *___\0" b "2 **__\0" c "3 ***_\0" d "4 ****\0"

// The race options: the free game, then each track's difficulty (defaults D, E, F, F) and
// laps (2, 2, 2, 3). One record a line, so the formatter is kept off it.
// clang-format off
const char g_race_options_table[] =
    "\xF9" "Reset Options to Factory Defaults:\0*No\0Yes\0"
    "\x01" "Free Game for Winner:\0*Off\0On\0"
    "\x0A" "Free Game Difficulty (Applies only if Free Game is On):\0Easy\0Medium\0*Hard\0Real Hard\0"
    "\x23" "Track 1 (A-H):\0" CAB_DIFFICULTY("", "", "", "*", "", "", "", "")
    "\x3B" "Track 2 (A-H):\0" CAB_DIFFICULTY("", "", "", "", "*", "", "", "")
    "\x53" "Track 3 (A-H):\0" CAB_DIFFICULTY("", "", "", "", "", "*", "", "")
    "\x6B" "Track 4 (A-H):\0" CAB_DIFFICULTY("", "", "", "", "", "*", "", "")
    "\x8A" "Track 1 (1-4):\0" CAB_LAPS("", "*", "", "")
    "\x9A" "Track 2 (1-4):\0" CAB_LAPS("", "*", "", "")
    "\xAA" "Track 3 (1-4):\0" CAB_LAPS("", "*", "", "")
    "\xBA" "Track 4 (1-4):\0" CAB_LAPS("", "", "*", "");
// clang-format on
#undef CAB_DIFFICULTY
#undef CAB_LAPS

Options g_options{};
// Shared by the game step, which sets the phase, and the simulation tick, which adds its cost to
// that phase; volatile because the tick can come in the middle of the step.
volatile Profile g_profile{};
Switches g_buttons{}, g_debug{};
uint8_t g_continues_offered = 0;
volatile bool g_sim_paused = false;

namespace
{
constexpr int REC_GAME = 23, REC_RACE = 24;
// Bit 31 makes ReadRecord replace a record with its table's defaults; bit 30 is the operator's
// request to clear the scores, taken off again once it is done.
constexpr uint32_t BLANK = 0x80000000u, CLEAR_NOW = 0x40000000u;
// The arena starts this many bytes past the region's base, right behind the packet pool, so
// net_init and arena_setup must both use this figure.
constexpr uint32_t PACKET_BUFFERS = 0x7800;
constexpr uint32_t ARENA_RESERVE = 0x10000; // below the stack top, for the stack
// In the units of game_sim_delay's result: the wait before the first tick, the spacing aimed at
// from tick to tick, and the least wait after a costly one.
constexpr uint32_t SIM_FIRST = 50000, SIM_PERIOD = 5000, SIM_MIN = 500;
constexpr uint32_t FRAME_SWAP = 2; // the frame wait swaps; the engine draws the text

// Set from the swap callback and polled by CabFrameLoop, hence volatile.
volatile int32_t s_frame_flag = 0;
volatile uint32_t s_kernel_ticks = 0; // the kernel's ticks since the last game step
int32_t s_frames = 0;
float s_frame_start = 0, s_frame_delta = 0, s_game_time = 0;
CabTimer s_sim{};
uint32_t s_sim_last = 0;
bool s_sim_first = true;
uint32_t s_sim_skipped = 0; // ticks the pause passed over
bool s_first_frame = true;

uint32_t Count()
{
  return cab_cp0_r(CAB_CP0_COUNT);
}

void FrameFlag()
{
  s_frame_flag = 1;
}

// Both paths set the next delay and start the timer again, so the spacing of the ticks is decided
// here each time.
void SimExpired(uint32_t)
{
  if (g_sim_paused)
  {
    // While paused the tick does no link or race work; the short wait of 500 lets the simulation
    // take up again soon after the pause ends.
    s_sim_skipped++;
    s_sim.delta = SIM_MIN;
    CabTimerStart(&s_sim);
    return;
  }
  const uint32_t start = Count();
  // The interval since the last tick, for the profile; the first has none.
  const uint32_t since = s_sim_first ? 0 : start - s_sim_last;
  (void)since;
  s_sim_first = false;
  s_sim_last = start;
  link_poll(true);
  link_negotiate(2, 0);
  race_sim_tick();
  // Unsigned, so the difference still holds when the counter wraps between the two reads.
  const uint32_t cost = Count() - start;
  // Read once, so that the range test and the index use the same value of a volatile field. The
  // cost is booked to the phase the tick came in: 1 the step, 2 the drawing, 0 the rest.
  const int32_t phase = g_profile.phase;
  if (phase >= 0 && phase < 3)
    g_profile.sim[phase] = g_profile.sim[phase] + cost;
  s_sim.delta = game_sim_delay(cost, CabClockHz());
  CabTimerStart(&s_sim);
}

uint32_t ReadRecord(int n, const char* table)
{
  uint32_t v = uint32_t(ee_get(n));
  if (v & BLANK)
  {
    // Stored and then read again, so the caller gets what the record really holds.
    ee_set(n, st_option_defaults(table));
    v = uint32_t(ee_get(n));
  }
  return v;
}

void Refresh(Switches& s, uint32_t now)
{
  // Both masks need the old level, so level is replaced last. With level 6 and now 3, edge is 1
  // (newly down) and trail is 4 (let go).
  s.edge = now & ~s.level;
  s.trail = s.level & ~now;
  s.level = now;
}
} // namespace

// The wait shrinks by the tick's cost, so that ticks start about 5000 apart. At 100 MHz, 50000
// counts cost 1000 and leave a wait of 4000; from a cost of 4500 up the wait stays at 500, which
// still leaves the frame loop some time.
uint32_t game_sim_delay(uint32_t cycles, uint32_t hz)
{
  const uint64_t rate = hz ? hz : 100000000u;
  // In 64 bits, since the product outgrows 32 bits from 2148 counts on.
  const uint64_t cost = uint64_t(cycles) * 2000000u / rate;
  return cost + SIM_MIN >= SIM_PERIOD ? SIM_MIN : SIM_PERIOD - uint32_t(cost);
}

// A choice is stored as its position in its table entry, so these shifts and the tables must
// change together. Bits 7 to 9 holding 3 give car colour 3, Purple.
Options game_options_decode(uint32_t g, uint32_t r)
{
  Options o{};
  o.tournament_setup = int(g & 3);
  o.censor = int(g >> 2 & 1);
  // Effects alone is 1, both is 2 and music alone is 3, so 2 sets both flags.
  const int audio = int(g >> 3 & 3);
  o.attract_effects = audio == 1 || audio == 2;
  o.attract_music = audio == 2 || audio == 3;
  o.car_colour = int(g >> 7 & 7);
  o.damage = g >> 10 & 1;
  o.markers = g >> 11 & 1;
  o.wheel_force = int(g >> 12 & 3);
  o.language = int(g >> 14 & 1);
  o.speed_units = int(g >> 15 & 1);
  o.shifter = g >> 16 & 1;
  o.cheats = g >> 18 & 1;
  o.free_game = r & 1;
  o.free_game_difficulty = int(r >> 1 & 3);
  for (int t = 0; t < 4; t++)
  {
    // Track 2 (t = 1) has its difficulty in bits 7 to 9 and its laps in bits 19 and 20. The
    // working value and the operator's start out equal.
    o.difficulty[t] = o.operator_difficulty[t] = int(r >> (4 + 3 * t) & 7);
    o.laps[t] = o.operator_laps[t] = int(r >> (17 + 2 * t) & 3) + 1;
  }
  return o;
}

bool game_options_read(Options& out)
{
  uint32_t g = ReadRecord(REC_GAME, g_game_options_table);
  const uint32_t r = ReadRecord(REC_RACE, g_race_options_table);
  const bool clear = g & CLEAR_NOW;
  if (clear)
  {
    // Cleared before the request is taken off the record: power lost in between repeats the
    // clearing instead of dropping it. Without the write-back every later read would clear the
    // scores again.
    hiscore_clear();
    g &= ~CLEAR_NOW;
    ee_set(REC_GAME, g);
  }
  out = game_options_decode(g, r);
  g_continues_offered = coin_cont_cost() > 0;
  return clear;
}

void game_switches_refresh()
{
  Refresh(g_buttons, sw_level());
  Refresh(g_debug, sw_diag_level());
}

int32_t game_clock()
{
  return int32_t(eng::game_ms());
}

float frame_delta()
{
  // Seconds between the tops of the last two frames, the wait for the swap included; it stays the
  // same throughout a step.
  return s_frame_delta;
}

void CabGameStep()
{
  g_profile.phase = 0;
  g_profile.counter = 0;
  g_profile.step_cycles = 0;
  for (int k = 0; k < 3; k++)
    g_profile.sim[k] = 0;
  const uint32_t start = Count();
  g_profile.phase = 1;
  if (s_first_frame)
  {
    // Runs once; g_options has been read by then, and the choice to start a tune depends on it.
    s_first_frame = false;
    gsnd_start();
    gsnd_play(0x8001);
    link_slot_set_state(uint32_t(link_own_slot()), SLOT_IDLE);
    if (g_options.attract_music && !g_options.tournament_setup)
      tune_start(TUNE_COUNT + 1);
  }
  link_poll(false);
  // An edge lasts one step, until the next refresh replaces it, so whatever acts on the switches
  // has to come after this call.
  game_switches_refresh();
  tourney_sender(g_buttons.level, g_buttons.edge);
  link_ping(false);
  link_race_frame();
  menu_step(1, g_main_menu);
  // A developer views another car while 0x20000 is held; its release brings back this
  // cabinet's.
  if (g_debug.level & DEBUG_VIEW_HOLD)
    g_viewed_car = g_debug_car;
  else if (g_debug.trail & DEBUG_VIEW_HOLD)
    g_viewed_car = g_debug_car = LOCAL_CAR;
  fly_frame();
  coin_update();
  credit_watch();
  dbg_diagnostics();
  snd_volume_buttons(g_state == ATTRACT);
  gstats_state_hook();
  game_state_step();
  world_frame(game_clock());
  fog_frame();
  eng::blit_run_callbacks();
  // Ticks that come during the drawing are booked apart from those during the step.
  g_profile.phase = 2;
  eng::draw_frame();
  g_profile.phase = 0;
  // Takes in the ticks that came during the step and the drawing; sim[1] and sim[2] tell how much
  // of it was theirs.
  g_profile.step_cycles = Count() - start;
  g_profile.counter = s_kernel_ticks;
  s_kernel_ticks = 0;
  dbg_overlays();
}

void CabFrameLoop()
{
  float previous = float(game_clock()) * 0.001f;
  s_game_time = s_frame_delta = 0;
  for (;;)
  {
    // Written once a pass, so a step that hangs or a swap that never comes ends the writes.
    cab_io_w32(CAB_WATCHDOG, 1);
    // The engine's clock is the game clock; it moves on at the frame's top.
    eng::TimerCalc(false);
    s_frame_start = float(game_clock()) * 0.001f;
    s_frame_delta = s_frame_start - previous;
    previous = s_frame_start;
    CabGameStep();
    // The step's own time, taken before the wait for the swap.
    s_game_time = float(game_clock()) * 0.001f - s_frame_start;
    // A swap during a long step has already set the flag, and the loop goes straight on; several
    // swaps count as one.
    while (!s_frame_flag)
      CabIdle();
    s_frame_flag = 0;
    s_frames++;
  }
}

void CabGameMain()
{
  // The packet layer's pool first; the arena behind it.
  const uint32_t packets = mem_region_base();
  s_frames = 0;
  s_frame_flag = 0;
  CabVecSet(CAB_VEC_SWAP, FrameFlag);
  CabTickCounterSet(&s_kernel_ticks);
  // Routine and delay go in before the start. Ticks can come from here on, even while the
  // libraries load.
  s_sim.action.routine = SimExpired;
  s_sim.delta = SIM_FIRST;
  CabTimerStart(&s_sim);

  CabFrameModeSet(FRAME_SWAP);
  txt_clear();
  txt_overlay(1);
  net_init(CabAt<void>(packets), PACKET_BUFFERS, nullptr, 0);
  eng::arena_setup(packets + PACKET_BUFFERS, ARENA_RESERVE);
  eng::engine_init();
  eng::clock_start();
  fsys_mount_once();
  // The base load: what it keeps below the mark stays, the rest goes at each release.
  if (!lib_level(0))
    eng::msg(4, "The base libraries did not load");
  camera_default();
  camera_reset();
  later_start();
  attract_start();
  dtree_start();
  dbg_start();
  g_state = ATTRACT;
  // Needed before link_start, which takes the colour, and before the first step, which looks at
  // the music and tournament options.
  game_options_read(g_options);
  // The link's slot is the car's colour.
  link_start(uint8_t(g_options.car_colour));
  // After the options, so that a clearing the operator asked for comes before the load.
  hiscore_load();
  gstats_start();
  sw_flush();
  CabFrameLoop();
}
} // namespace game
