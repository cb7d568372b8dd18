// maxpath.h -- the drones' driving lines: eight sets of points in one 384,000-byte area (the
// file image of "dpath.rom", set 0 the base set), their checks and links to the base set, the
// dealing of sets to drones, the drones' weight table ("temp0.rom") and the path recorder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim
{
constexpr int32_t MP_SETS = 8;
constexpr uint32_t MP_SET_BYTES = 48000, MP_AREA_BYTES = MP_SETS * MP_SET_BYTES;
constexpr int32_t MP_MAX_POINTS = 1999;
constexpr int32_t MP_TRACKS = 3, MP_DRONES = 8;

enum : int32_t
{
  HINT_WITHIN_WIDTH = 0,
  HINT_GET_ON = 1,
  HINT_STAY_ON = 2,
  HINT_STAY_PARALLEL = 3,
  HINT_RESET_PARALLEL = 4,
  HINT_EASE_ON = 5,
};

struct MpHeader // 24 bytes at the start of each set's block
{
  int32_t count;
  int32_t active;   // 0 inactive; the base set counts as active whatever it says
  uint8_t priority; // 0-10
  uint8_t pad;
  int16_t loop_start, loop_end, loop_length;
  uint8_t reserved[8];
};
static_assert(sizeof(MpHeader) == 24);

struct MpPoint // 24 bytes
{
  float x, y, z; // the road's axes
  float speed;
  int32_t hint;
  // link[0] of entry b: this set's point matching base point b (a table by base index);
  // link[1] of point j: the base point nearest to point j. -1 none.
  int16_t link[2];
};
static_assert(sizeof(MpPoint) == 24);

struct MpSet
{
  MpHeader h;
  MpPoint p[MP_MAX_POINTS];
};
static_assert(sizeof(MpSet) == MP_SET_BYTES);

struct DroneWeights // one drone's six weights
{
  float distance, direction, speed, own_path, priority, good_hint;
};
static_assert(sizeof(DroneWeights) == 24);
struct WeightTable
{
  DroneWeights w[MP_TRACKS][MP_DRONES];
};
constexpr uint32_t MP_WEIGHT_BYTES = sizeof(WeightTable);
static_assert(MP_WEIGHT_BYTES == 576);

// Where the module's lines go: the game's message line, and text at a row and column.
struct MpHooks
{
  void (*say)(const char* line);
  void (*text)(int32_t row, int32_t column, uint32_t colour, const char* line);
};
extern MpHooks g_mp_hooks;

struct Maxpaths
{
  MpSet* set[MP_SETS];                   // into the area; none before the attach
  int32_t active[MP_SETS], active_count; // the active sets' numbers, the base set first
  WeightTable weights;
  int32_t edit_drone;
  // The base set's derived data: the distance along it and the nearest road point.
  uint16_t distance[MP_MAX_POINTS], road_point[MP_MAX_POINTS];
};
extern Maxpaths g_mp;

// Points the sets at `area` (MP_AREA_BYTES of room): the `bytes` read stand, the rest of the
// area is zeroed (so a short file leaves inactive sets, never stale memory). Lists the active
// sets.
void mp_attach(Maxpaths& mp, uint8_t* area, uint32_t bytes);
// The active sets rebuilt from their headers.
void mp_list_active(Maxpaths& mp);
// The checks: counts clipped to 1999, loop points, the steps between points (a bad set other
// than the base one is made inactive). True when every set passed.
bool mp_check(Maxpaths& mp);
// Each active set's links to the base set (and back); false when the checks fail.
bool mp_link(Maxpaths& mp, void (*watchdog)() = nullptr);
// The next and previous index of a set, wrapping at its loop; `wrapped` set on a wrap of a
// set other than the base one going back.
int32_t mp_next(const MpSet& s, int32_t i);
int32_t mp_prev(const MpSet& s, int32_t i, bool base, bool* wrapped = nullptr);

// Deals the active sets round-robin to the drones of `drones` (car numbers in grid order):
// sets of priority 5 or less are left out unless `all` (developer switch 0x4000000). The
// set each drone gets is written into `set_out` by car number; -1 when none is dealt.
void mp_assign(const Maxpaths& mp, const int32_t* drones, int32_t n, bool all, int16_t* set_out);

// The weight table from a file image of `bytes` (the rest zero); the row of a drone on a
// track (tracks past the table's last take its last row).
void mp_weights_take(Maxpaths& mp, const uint8_t* file, uint32_t bytes);
const DroneWeights& mp_weights(const Maxpaths& mp, int32_t track, int32_t drone);

// The base set's distances along it and its nearest road points, from `road_count` road
// points read through `road_point`.
void mp_prepare(Maxpaths& mp, int32_t road_count, void (*road_point)(int32_t i, float out[3]));

// The path recorder: points into `buffer` (2000 points of room) every 20 ft of the car's way.
struct Recorder
{
  MpPoint* buffer;
  int32_t count;
  int32_t set; // the set recorded into, -1 off
  int32_t lap_start_ms;
  float best_s; // the best lap (0 none)
};
extern Recorder g_recorder;
void rec_start(Recorder& r, MpPoint* buffer, int32_t set, int32_t now_ms);
// One frame of the recording car (position, velocity): true when a point was stored.
bool rec_step(Recorder& r, const Maxpaths& mp, const float pos[3], const float velocity[3]);
// A lap's end: `lap_s` its time, `forced` by the developer switch; `cancelled` shows the line
// and stores nothing. True when the lap was stored into the set.
bool rec_lap_end(Recorder& r, Maxpaths& mp, float lap_s, bool forced, bool cancelled,
                 int32_t now_ms);
} // namespace sim
