// gload.h -- the game's data: which libraries are loaded when and on top of which mark (the
// library levels and the screen groups), the streaming loads with their callback that keeps
// the cabinet alive and can abort, the cars' libraries, the race load with its track files,
// the track directories and the path recorder's file helpers.
//
// Serves the game flow, the screens and the race: lib_level, stream_library, ensure_group,
// load_cars, load_race, track_dir, path_file_write, path_file_read, fltinfo_take.
#pragma once

#include <cstdint>

namespace game
{
// The screen group loaded on top of the race's libraries.
enum : int32_t
{
  GROUP_NONE = 0,
  GROUP_ATTRACT = 1,
  GROUP_HISCORE = 2,
  GROUP_HUD = 3,
  GROUP_ALWAYS = 4, // taken as present
};
extern int32_t g_loaded_group;

// Who drives each car (the Overview's ownership): kind 2 a human, 1 a drone; the model
// (0-7) a human chose or the race load picked. The select and the link fill it.
constexpr int CAR_SLOTS = 8;
enum : int8_t
{
  CAR_DRONE = 1,
  CAR_HUMAN = 2,
};
struct CarSlot
{
  int8_t kind, model, owner;
};
extern CarSlot g_car_slots[CAR_SLOTS];
// The local car's transmission: 1 automatic, 0 manual (the car select sets it).
extern uint8_t g_local_transmission;
// The library slot each car's library starts at.
extern int16_t g_car_lib[CAR_SLOTS];

// The abortable loads' state: a start taken during a load (cleared by level 3) and JOIN held.
extern uint8_t g_start_abort, g_join_abort;
// Called with 0 between a load's chunks while set (the logo's animation); its last answer.
extern int32_t (*g_loading_hook)(int32_t);
extern int32_t g_loading_hook_result;
// The last full reload's time (level 4 reloads everything after ten minutes of demos).
extern int32_t g_full_reload_ms;

// The race's data files, kept until the next release.
constexpr uint32_t FLTINFO_BYTES = 200, DPATH_BYTES = 0x5DC00, WORLD_BYTES = 0x20000;
constexpr uint32_t PATH_REC_BYTES = 48000;
struct RaceFiles
{
  const uint8_t* road;
  uint32_t road_bytes;
  uint8_t* dpath;
  uint8_t* recorder[2];
  uint8_t* world;
  uint32_t world_bytes;
  uint8_t fltinfo[FLTINFO_BYTES];
};
extern RaceFiles g_race_files;

// Levels 0 to 6 of what stays loaded; false when a load failed (an unknown level: true).
bool lib_level(int32_t level);
// Streams library `name` through the load callback, first releasing to the mark when asked.
bool stream_library(const char* name, bool release_first, bool abortable);
// Loads screen group 1-3 unless it is loaded already; 4 is always there.
bool ensure_group(int32_t group);
// The cars' libraries: the eight models in this cabinet's colour (select form) or each
// slot's own car (race form).
bool load_cars(bool select_form, bool abortable);
// Everything a race on `track` needs, with the HUD or the high-score screens; a failure keeps
// the loaded group as it was.
bool load_race(int32_t track, bool with_hud, bool abortable);
// "TRACKS/TRACKn" for the track (alternates +5, the developers' set under debug), shared.
const char* track_dir(int32_t track);
// The path recorder's files in "/DRONETEST".
bool path_file_write(const char* name, const void* data, uint32_t size);
bool path_file_read(const char* name, void* buffer, uint32_t size);
// A read "fltinfo.rom" of `bytes` (at most 200) made the track's record: the rest zero, the
// byte at 0x40 cleared.
void fltinfo_take(const uint8_t* file, uint32_t bytes, uint8_t out[FLTINFO_BYTES]);
// The callbacks the streaming loader asks between chunks: non-zero aborts.
int load_callback();
int load_callback_abortable();
} // namespace game
