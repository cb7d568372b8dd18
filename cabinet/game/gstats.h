// gstats.h -- the game's own statistics: the block kept in battery RAM (play seconds, games by
// hour and weekday, three track records), the recording phases driven by the game states,
// the attract-time renewal, and the viewer reached from attract with a button chord.
//
// Serves the game step (gstats_start, gstats_state_hook), the attract sequence
// (gstats_view_step), the car select (gstats_car_chosen) and the tests: the record, the clock
// slot, the race-time bucket, the block's bytes and the pages' text.
#pragma once

#include <cstdint>

struct ClockRecord;

namespace game
{
constexpr int GS_TRACKS = 3, GS_CARS = 6, GS_BUCKETS = 32, GS_HOURS = 24, GS_DAYS = 7;
constexpr uint32_t GS_BRAM_BASE = 0xB6110000; // one byte a word, like every battery record

// The durations a track record sums, in seconds.
enum : int
{
  GS_TRACK_SELECT,
  GS_CAR_SELECT,
  GS_TRANS_SELECT,
  GS_RACE,
  GS_HISCORE,
  GS_DURATIONS,
};
// The option counters.
enum : int
{
  GS_DRONES_ON,
  GS_DRONES_OFF,
  GS_DRONES_THIRD,
  GS_FORCE_REGULAR,
  GS_FORCE_MORE,
  GS_FORCE_FULL,
  GS_CATCHUP_ON,
  GS_OPTIONS,
};

struct GsTrack
{
  uint32_t games;
  uint32_t seconds[GS_DURATIONS];
  uint32_t finishes, hiscores, linked, automatic;
  uint32_t crashes, aborts;
  uint32_t spare;
  uint32_t cars[GS_CARS];
  uint32_t options[GS_OPTIONS];
  uint32_t reserved[3 + 3 + 3 + 2]; // kept for the layout: nothing counts them
  uint32_t race_time[GS_BUCKETS][GS_CARS];
};
static_assert(sizeof(GsTrack) == 229 * 4, "a track record is 229 words");

struct GsBlock
{
  uint32_t play_seconds;
  uint32_t when[GS_HOURS][GS_DAYS];
  GsTrack track[GS_TRACKS];
};
constexpr int GS_BLOCK_BYTES = 3424;
static_assert(sizeof(GsBlock) == GS_BLOCK_BYTES, "the block's layout is the stored one");
static_assert(GS_BRAM_BASE + 4u * GS_BLOCK_BYTES <= 0xB6120000u, "inside the battery RAM");
extern GsBlock g_gstats;

// The block's bytes as stored (every word high byte first) and back.
void gstats_pack(const GsBlock& b, uint8_t out[GS_BLOCK_BYTES]);
void gstats_unpack(const uint8_t in[GS_BLOCK_BYTES], GsBlock& b);
// Battery RAM <-> g_gstats.
void gstats_write();
void gstats_read();

// The race-time histogram's bucket: 15 s each from the rounded second, the last from 465 s.
int gstats_bucket(uint32_t race_ms);
// The hour (BCD, 0-23) and weekday (day byte 1 Monday ... 7 Sunday, as 0-6) of a clock
// record; anything outside a table counts in its last bucket.
void gstats_clock_slot(const ClockRecord& r, int* hour, int* weekday);

// One game as the GAMEOVER hook collects it.
struct GsGame
{
  int32_t track; // 0-based; past the records it counts as the last
  int32_t car;   // model 0-7; past the columns it counts as the last
  bool automatic, finished, hiscore, linked;
  uint32_t aborts;
  uint32_t ms[GS_DURATIONS];
  int hour, weekday;
  int drones, force; // 0-2 each
  bool catchup;
};
// Adds the game to the block (not written).
void gstats_record(GsBlock& b, const GsGame& g);

// Start-up: the block cleared and written when the operator's New Games counter is 0, else
// read; the system side's attract mark; recording armed.
void gstats_start();
// The current game state's recording, once a frame before its handler.
void gstats_state_hook();
// The car select's car is final (the transmission select follows): its time closes. The race's
// load closes it too when the select did not say.
void gstats_car_chosen();
// The recording phase (0 idle, 1 armed, 2 track select, 0x7B car select, 7 transmission and
// loading, 3 racing, 5 race over).
int16_t gstats_phase();

// The chord that opens the viewer: MUSIC alone held more than a second, then VIEW1, VIEW2 and
// VIEW3 added one by one, each within a second of the last. True on the step that opens it.
struct GsChord
{
  int step; // 0-3
  int32_t step_ms;
};
bool gstats_chord(GsChord& c, uint32_t held, int32_t now);

// The viewer's chord and pages on the attract's held buttons and their edges, every attract
// frame; true while it is open (it takes the presses of VIEW, MUSIC and its closing ABORT).
bool gstats_view_step();
// The open page drawn on the text layer when it is new (after the attract hid its own).
void gstats_view_draw();
bool gstats_viewing();

// A page's text: group 0 common pages 0-3, group 1-3 a track's pages 0-1; `hour` and
// `weekday` the clock's now for the track's numbers. Returns the rows written (each at most
// 64 characters).
constexpr int GS_PAGE_ROWS = 40, GS_ROW_BYTES = 65;
int gstats_page_text(const GsBlock& b, int group, int page, int hour, int weekday,
                     char rows[GS_PAGE_ROWS][GS_ROW_BYTES]);
} // namespace game
