// gload.cpp -- the library levels and screen groups, the streaming loads and their callback,
// the cars' and the race's loads, the track directories and the path recorder's files.
#include "cabinet/game/gload.h"
#include "cabinet/game/gpace.h"

#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gworld.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace game
{
int32_t g_loaded_group = GROUP_NONE;
CarSlot g_car_slots[CAR_SLOTS] = {};
uint8_t g_local_transmission = 1;
int16_t g_car_lib[CAR_SLOTS] = {};
uint8_t g_start_abort = 0, g_join_abort = 0;
int32_t (*g_loading_hook)(int32_t) = nullptr;
int32_t g_loading_hook_result = 0;
int32_t g_full_reload_ms = 0;
RaceFiles g_race_files{};

namespace
{
constexpr int32_t FULL_RELOAD_MS = 600000;
constexpr int32_t DEMO_RACE_PAGE = 10;
constexpr uint32_t DEBUG_DEV_TRACKS = 0x8000000;
constexpr uint32_t TEX_CARS_TOP = 0x290000, TEX_UNIT1 = 0x400000;
constexpr int FLTINFO_CLEARED = 0x40;
const char* const PATH_DIR = "/DRONETEST";

char s_track_dir[32];
const void* s_power_road = nullptr;
uint32_t s_power_road_bytes = 0;

// The texture memory's next free address, as one space over both units: the track's
// scenery goes above the cars', the reflections into the second unit. Only raised, so what
// is loaded already is never overwritten.
void TexturePointer(uint32_t address)
{
  const int unit = address >= TEX_UNIT1 ? 1 : 0;
  eng::tex_raise(unit, address - (unit ? TEX_UNIT1 : 0));
}

// Everything dropped: the kept road with the arena.
void ResetAll()
{
  eng::lib_reset();
  s_power_road = nullptr;
  s_power_road_bytes = 0;
}

bool Load(const char* name)
{
  return eng::lib_load(name, false, false, -1) >= 0;
}

// What every level from scratch keeps: the system library and the two movies, whose frames
// stay in main memory and go to the texture memory as they are shown. At power-up the first
// track's road too, kept below the mark.
bool BaseLibraries()
{
  const bool ok = Load("STATIC") && eng::lib_load("MOVIES/MOVIE7", false, true, -1) >= 0 &&
                  eng::lib_load("MOVIES/MOVIE8", false, true, -1) >= 0;
  if (!s_power_road)
    s_power_road = eng::arena_load_file("TRACKS/TRACK1", "roaddat.rom", &s_power_road_bytes);
  return ok;
}

bool CarLibrary(int32_t slot, int32_t model, int32_t colour, bool abortable)
{
  char name[32];
  libc::snprintf(name, sizeof name, "CARS/CAR%ld/COL%ld", long(model), long(colour));
  g_car_lib[slot] = int16_t(eng::lib_count());
  return stream_library(name, false, abortable);
}

bool RaceCarLibrary(int32_t i, bool abortable)
{
  CarSlot& car = g_car_slots[i];
  g_car_lib[i] = int16_t(eng::lib_count());
  const bool random = g_demo || (car.kind == CAR_DRONE && (select_reverse() || g_options.markers));
  if (random)
  {
    int32_t model = int32_t(eng::random_float(8.0f));
    if (model > 7)
      model = 7;
    car.model = int8_t(model);
    return CarLibrary(i, model + 1, i + 1, abortable);
  }
  if (car.kind == CAR_HUMAN)
  {
    // The models are 0-7: an 8 would name a ninth library there is none of.
    if (car.model < 0 || car.model > 7)
    {
      eng::msgf(6, "Warning: owner[%ld]=%ld, but car=%ld. Using 1", long(i), long(car.model),
                long(car.owner));
      car.model = 0;
    }
    return CarLibrary(i, car.model + 1, i + 1, abortable);
  }
  car.model = int8_t(i % CAR_SLOTS);
  char name[32];
  libc::snprintf(name, sizeof name, "CARS/DRONES/DRONE%ld", long(car.model + 1));
  return stream_library(name, false, abortable);
}

// A file of the track directory into `buffer` of `size` bytes (0: into the arena).
bool ReadTrackFile(const char* dir, const char* name, uint32_t size, void* buffer, int* got)
{
  const int n = RdFile(dir, name, size, buffer);
  *got = n;
  return n >= 0;
}
} // namespace

int load_callback()
{
  game_switches_refresh();
  if (g_loading_hook)
  {
    g_loading_hook_result = g_loading_hook(0);
    eng::draw_frame();
    eng::TimerCalc(false);
  }
  return 0;
}

int load_callback_abortable()
{
  load_callback();
  if (g_buttons.level & BTN_JOIN)
    g_join_abort |= 1;
  if (!g_start_abort && start_action(ctl::gas_press(ctl::g_ctl)))
  {
    g_start_abort = 1;
    eng::msg(6, "ABORT");
    return 1;
  }
  return g_join_abort != 0;
}

bool stream_library(const char* name, bool release_first, bool abortable)
{
  if (release_first)
  {
    race_world_remove();
    eng::lib_release();
  }
  return eng::lib_load_streamed(name, abortable ? load_callback_abortable : load_callback) >= 0;
}

bool lib_level(int32_t level)
{
  bool ok = true;
  // The race's world goes before the libraries its models are in.
  race_world_remove();
  switch (level)
  {
  case 0:
    ResetAll();
    ok = BaseLibraries();
    eng::lib_mark();
    g_full_reload_ms = game_clock();
    ok = ok && Load("ATTRACT");
    g_loaded_group = GROUP_NONE;
    break;
  case 1:
    eng::lib_release();
    ok = Load("LANG/LANG7");
    g_loaded_group = GROUP_NONE;
    break;
  case 2:
    world_objects_load(-1);
    ok = Load("LANG/LANG7");
    g_loaded_group = GROUP_NONE;
    break;
  case 3:
    ok = load_cars(true, false) && stream_library("SELECT", false, false);
    TexturePointer(TEX_UNIT1);
    ok = ok && stream_library("REFLECT", false, false);
    g_start_abort = 0;
    g_loading_hook = nullptr;
    g_loaded_group = GROUP_NONE;
    logo_hide();
    break;
  case 4:
    if (game_clock() - g_full_reload_ms > FULL_RELOAD_MS && attract_page() == DEMO_RACE_PAGE)
    {
      // Hours of demos leave the texture memory in fragments: everything again from the disk.
      eng::engine_reset();
      ResetAll();
      ok = BaseLibraries();
      eng::lib_mark();
      g_full_reload_ms = game_clock();
    }
    else
      eng::lib_release();
    world_objects_load(-1);
    g_loaded_group = GROUP_NONE;
    break;
  case 5:
    g_loaded_group = GROUP_NONE;
    break;
  case 6:
    ok = stream_library("ATTRACT", true, false);
    if (ok)
      g_loaded_group = GROUP_ATTRACT;
    break;
  default:
    break;
  }
  if (level == 0 || level == 1 || level == 4 || level == 5)
    screens_credit_reset();
  return ok;
}

bool ensure_group(int32_t group)
{
  if (group == g_loaded_group || group == GROUP_ALWAYS)
    return true;
  bool ok = false;
  if (group == GROUP_ATTRACT)
    ok = stream_library("ATTRACT", true, false);
  else if (group == GROUP_HISCORE)
    ok = stream_library("HISCORE", false, true);
  else if (group == GROUP_HUD)
    ok = stream_library("HUD", false, true);
  if (ok)
    g_loaded_group = group;
  return ok;
}

bool load_cars(bool select_form, bool abortable)
{
  if (select_form)
  {
    const int32_t colour = link_own_slot() + 1;
    for (int32_t n = 1; n <= CAR_SLOTS; n++)
      if (!CarLibrary(n - 1, n, colour, abortable))
        return false;
    return true;
  }
  for (int32_t i = 0; i < CAR_SLOTS; i++)
    if (!RaceCarLibrary(i, abortable))
      return false;
  return true;
}

const char* track_dir(int32_t track)
{
  int32_t number = track + 1;
  if (select_alternate() && !g_demo)
    number = track + 5;
  libc::snprintf(s_track_dir, sizeof s_track_dir,
                 g_debug.level & DEBUG_DEV_TRACKS ? "TRACKS/DEV/TRACK%ld" : "TRACKS/TRACK%ld",
                 long(number));
  return s_track_dir;
}

void fltinfo_take(const uint8_t* file, uint32_t bytes, uint8_t out[FLTINFO_BYTES])
{
  for (uint32_t i = 0; i < FLTINFO_BYTES; i++)
    out[i] = i < bytes ? file[i] : 0;
  out[FLTINFO_CLEARED] = 0;
}

bool load_race(int32_t track, bool with_hud, bool abortable)
{
  const int32_t group = g_loaded_group;
  const char* dir = track_dir(track);
  if (!lib_level(g_demo ? 4 : 5))
  {
    g_loaded_group = group;
    return false;
  }
  RaceFiles& f = g_race_files;
  f = {};
  f.road = static_cast<const uint8_t*>(eng::arena_load_file(dir, "roaddat.rom", &f.road_bytes));
  f.dpath = static_cast<uint8_t*>(eng::AllocMem(DPATH_BYTES));
  f.recorder[0] = static_cast<uint8_t*>(eng::AllocMem(PATH_REC_BYTES));
  f.recorder[1] = static_cast<uint8_t*>(eng::AllocMem(PATH_REC_BYTES));
  int got = 0;
  bool ok = f.road && ReadTrackFile(dir, "dpath.rom", DPATH_BYTES, f.dpath, &got);
  if (ok)
    race_paths_attach(f.dpath, uint32_t(got));
  if (ok && !g_demo)
    gsnd_play(0x80D3);
  const int32_t screen = with_hud ? GROUP_HUD : GROUP_HISCORE;
  ok = ok && stream_library(with_hud ? "HUD" : "HISCORE", false, abortable);
  if (ok)
    g_loaded_group = screen;
  ok = ok && load_cars(false, abortable);
  TexturePointer(TEX_CARS_TOP);
  ok = ok && stream_library(dir, false, abortable);
  TexturePointer(TEX_UNIT1);
  ok = ok && stream_library("REFLECT", false, abortable);
  if (ok)
  {
    f.world = static_cast<uint8_t*>(eng::AllocMem(WORLD_BYTES));
    ok = ReadTrackFile(dir, "worlds.rom", WORLD_BYTES, f.world, &got) &&
         eng::world_attach(f.world, uint32_t(got));
    f.world_bytes = uint32_t(got);
    // The track's scenery and trackside objects; a world without "TEMP" is a race without.
    if (ok)
      race_world_build();
  }
  if (ok)
  {
    uint8_t raw[FLTINFO_BYTES];
    ok = ReadTrackFile(dir, "fltinfo.rom", FLTINFO_BYTES, raw, &got);
    if (ok)
      fltinfo_take(raw, uint32_t(got), f.fltinfo);
  }
  if (!ok)
  {
    g_loaded_group = group;
    return false;
  }
  car_particles_setup();
  // The checkpoints onto the road the race drives: a road the simulation refuses is no race.
  const char* why = nullptr;
  if (!sim::road_prepare(g_race_road, f.road, f.road_bytes, &why))
  {
    eng::msg(4, why);
    g_loaded_group = group;
    return false;
  }
  sim::road_use(g_race_road);
  const int32_t table = (select_alternate() && !g_demo ? 4 : 0) + (track & 3);
  place_checkpoints(*g_track_sources[table], g_race_road, track, g_track);
  int32_t cars = 0;
  while (cars < CAR_SLOTS && g_car_slots[cars].kind)
    cars++;
  race_setup(g_track, track, g_options.laps[track & 3], g_options.difficulty[track & 3],
             &g_race_road, cars);
  // Who drives each car: this cabinet its own and the drones it owns.
  for (int32_t i = 0; i < cars; i++)
  {
    const CarSlot& slot = g_car_slots[i];
    g_cars[i].human = slot.kind == CAR_HUMAN;
    g_cars[i].driven_here =
        i == LOCAL_CAR || (slot.kind == CAR_DRONE && slot.owner == link_own_slot());
  }
  g_loading_hook = nullptr;
  return true;
}

bool race_load(int32_t track)
{
  return load_race(track, true, false);
}

bool path_file_write(const char* name, const void* data, uint32_t size)
{
  eng::text_printf(10, 10, TXT_LIGHT, "Writing %s to hard drive", name);
  const int wrote = WrFile(PATH_DIR, name, size, data);
  eng::text_clear_rows(10, 10, 0, TXT_COLUMNS - 1);
  return wrote >= 0 && uint32_t(wrote) == size;
}

bool path_file_read(const char* name, void* buffer, uint32_t size)
{
  return RdFile(PATH_DIR, name, size, buffer) >= 0;
}
} // namespace game
