// dbg.h -- what the developers' switches show on the text layer: the numbered log and the
// error log, the fixed-position printer, the frame overlays (memory, the frame profiler's
// pages, the collision and catch-up flags, the frame rate).
//
// Serves the game's modules (dbg_log, dbg_error, dbg_fixed, dbg_print), the game step
// (dbg_start, dbg_diagnostics, dbg_overlays) and the tests: the profile's split and the time
// bars' scale.
#pragma once

#include <cstdint>

namespace game
{
// The developers' switches these read (the second switch word).
enum : uint32_t
{
  DBG_FIXED = 0x400000,    // the fixed lines and the error log
  DBG_LOG = 0x800000,      // the numbered log
  DBG_PROFILE = 0x1000000, // the memory read-out and the profiler
  DBG_FLAGS = 0x4000000,   // collision off, full catch-up
  DBG_RATE = 0x8000000,    // the frame rate
};
constexpr int DBG_LOG_FIRST = 9, DBG_LOG_LAST = 40, DBG_ERROR_LAST = 45;
constexpr uint32_t DBG_LOG_COLOUR = 0x1000, DBG_LOG_OTHER = 0x800, DBG_ERROR_COLOUR = 0x9800;

// The log's state: the last line's number, the next row and its colour.
struct DbgLog
{
  int32_t counter, row;
  uint32_t colour;
};
extern DbgLog g_dbg_log, g_dbg_error;

// One numbered line ("%4d) " and the text) while DBG_LOG is held; nothing otherwise.
void dbg_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same under DBG_FIXED, in its own colour and rows.
void dbg_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Rows 0-46 cleared, the log back at its first row and line 1.
void dbg_log_clear();
// At (column, row) in 0x1800 while DBG_FIXED is held; erased in the frame it is let go.
void dbg_fixed(int row, int column, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Formatted text without a switch.
void dbg_print(int row, int column, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The profiler's four times in ms from one frame's record: the engine's render, the game,
// the simulation ticks, the exceptions, with their shares once the exceptions are taken out
// of the other three in proportion.
struct DbgTimes
{
  float mbox, modl, game, xcep;
  float share[4];     // percent of the four
  float render_share; // mbox / the engine's render time
};
// From ms: the whole step, the engine's render, ticks during game code and during rendering,
// the exceptions.
DbgTimes dbg_profile_split(float step, float render, float tick_game, float tick_render,
                           float xcep);
// The bars' scale in frames of 16.667 ms (2-8) after a frame of `sum` ms; 0 is not laid out.
// It only grows.
int dbg_bar_scale(int scale, float sum);

// The engine-sound tuning editor: the item (0 pitch offset, 1 pitch gain, 2 volume offset,
// 3 volume gain) and when VIEW1 or VIEW3 was pressed.
struct DbgTune
{
  int item;
  int32_t press_ms;
};
// One frame of the editor on the cabinet's buttons: MUSIC the previous item, VIEW2 the next;
// VIEW1 held lowers, VIEW3 raises: a step on the press, none for 250 ms, one a frame to 2 s,
// then ten; offsets by 10 within +-10,000, gains by 0.001 within 0 to 10.
struct EngineTune;
void dbg_tune_step(DbgTune& t, EngineTune& e, uint32_t level, uint32_t edge, int32_t now);

// Start-up: profiler page 0, 100 frames since its switch, the logs at their first rows.
void dbg_start();
// The game step's four lines (steering, pedals, switch words, link) on the fixed printer, and
// the log page cleared when DBG_LOG is let go.
void dbg_diagnostics();
// Once at the end of every game step.
void dbg_overlays();
// The profiler's page (0-3) and its scale, for the tests.
int dbg_profile_page();
int dbg_profile_scale();
} // namespace game
