// game_frame_bench.cpp -- a race frame of the game on the real clock: the loop's race loaded
// from the game disk, the player's car standing at the back of the grid with the seven
// drones driving away, each iteration the game step (switches, coins, the state's handler
// with the race step, checkpoints, places, cameras, markers and the sounds of the car and the
// nearest drones, the blits' callbacks, the frame's draw) and the frame's simulation ticks
// (3.33 at 5 ms); BM_GameFrameWorld the same with 300 world objects tested against every car;
// BM_GameFrameBusy that with the cars' effects full as well: 100 skid segments laid, every
// slot of the animation pool holding a cloud, every car's shadow and explosion running.
// BM_DrawFrame and BM_DrawFrameBusy are the frame's draw alone: the rasteriser's share, given
// beside them.
// Goal: the game's side (BM_GameFrame less BM_DrawFrame) under 10% of one core at 60 frames a
// second, 1.67 ms. Compare the CPU column, the image's thread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/host/board_settings.h"
#include "cabinet/disk/hd.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/game/game.h"
#include "cabinet/game/geffect.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gworld.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/sound/snd.h"
#include "console/base/settings.h"
#include "tests/arcade/kernel/cab_graphics.h"
#include "tests/arcade/kernel/cab_start.h"

namespace
{
using namespace game;
constexpr uint32_t ARENA = 0x80100000;

bool Start()
{
  static const bool ok = []
  {
    const std::string disk = (std::filesystem::temp_directory_path() /
                              ("game_frame_bench." + std::to_string(getpid()) + ".img"))
                                 .string();
    std::filesystem::copy_file(std::string(DISCS) + "/cabinet_game.img", disk,
                               std::filesystem::copy_options::overwrite_existing);
    board::RegisterBoardSettings();
    console::SetSetting("CONSOLE_CLOCK", "real");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    console::SetSetting("BOARD_DISK", disk);
    board::MapRam();
    board::SetCurrent(std::make_unique<board::Board>());
    board::Current().regs().AttachBram(board::MapBram());
    board::Current().reset_handler = [](board::ResetKind kind, uint32_t)
    {
      std::fprintf(stderr, "game_frame_bench: the board reset (%d)\n", int(kind));
      std::_Exit(1);
    };
    CabStartKernel();
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    CabIntLevelSet(CAB_LEVEL_ON);
    // The start's sound reset: its hello lets the port go, so the game's first frame starts
    // the link.
    snd_reset(1);
    ee_init();
    fsys_install();
    const bool mounted = hd_init() && fsys_mount("/rd0", "/d0") == FSYS_MOUNT_SUCC;
    std::filesystem::remove(disk);
    if (!mounted)
      return false;
    CabOpenChip();
    eng::arena_setup(ARENA, 0x807FFFFC - ARENA - 0x200000);
    eng::engine_init();
    eng::clock_start();
    eng::msg_quiet(true);
    later_start();
    game_options_read(g_options);
    for (int i = 0; i < CAR_SLOTS; i++)
      g_car_slots[i] = i ? CarSlot{CAR_DRONE, 0, 0} : CarSlot{CAR_HUMAN, 0, 8};
    if (!lib_level(0) || !lib_level(1) || !lib_level(3) || !race_load(0))
      return false;
    // The race under way: a long clock, the car released on the grid.
    timer_set(3600000);
    race_release();
    g_state = PLAYGAME;
    return true;
  }();
  return ok;
}

void BM_GameFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the race did not load");
    return;
  }
  int ticks = 0;
  for (auto _ : state)
  {
    eng::TimerCalc(false);
    CabGameStep();
    // 200 ticks a second, 60 frames: 3, 3, 4.
    for (int k = 0; k < (++ticks % 3 == 0 ? 4 : 3); k++)
      race_sim_tick();
  }
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The same with the world's table full: 300 objects in 30 groups around the standing car, of
// a kind without a hit handler so that every one stays active and is tested each frame.
void BM_GameFrameWorld(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the race did not load");
    return;
  }
  float at[3];
  road_point(g_race_road, g_track.checks[0].road_point, at);
  const float id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  world_reset();
  for (int k = 0; k < WORLD_OBJECTS; k++)
  {
    // The table's axes: the position (t2, t0, -t1).
    const float pos[3] = {at[0] + float(k % 10) - 5, at[1] + 2, at[2] + float(k / 10) - 15};
    const float t[3] = {pos[1], -pos[2], pos[0]};
    world_add("Post", 0, k / 10, t, id, 1);
  }
  int ticks = 0;
  for (auto _ : state)
  {
    eng::TimerCalc(false);
    CabGameStep();
    for (int k = 0; k < (++ticks % 3 == 0 ? 4 : 3); k++)
      race_sim_tick();
  }
  world_reset();
}
BENCHMARK(BM_GameFrameWorld)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the race did not load");
    return;
  }
  for (auto _ : state)
    eng::draw_frame();
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMicrosecond);

void FillWorld()
{
  float at[3];
  road_point(g_race_road, g_track.checks[0].road_point, at);
  const float id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  world_reset();
  for (int k = 0; k < WORLD_OBJECTS; k++)
  {
    const float pos[3] = {at[0] + float(k % 10) - 5, at[1] + 2, at[2] + float(k / 10) - 15};
    const float t[3] = {pos[1], -pos[2], pos[0]};
    world_add("Post", 0, k / 10, t, id, 1);
  }
}

// The effects topped up to full: every free skid segment laid (each a jump from the last, so
// that each is a segment of its own) on the road ahead of the grid, every free animation slot
// a cloud about the cars, each car's explosion started again once over.
void FillEffects(int32_t now)
{
  float at[3];
  road_point(g_race_road, g_track.checks[0].road_point, at);
  for (int k = 0; skid_free_count() > 0; k++)
  {
    const float z = at[2] + float(k % 50) * 0.5f, x = at[0] + float(k / 50) * 4 - 2;
    const float r[3] = {x + 0.4f, at[1] + 0.05f, z + 30.0f * float(k & 1)},
                l[3] = {x - 0.4f, at[1] + 0.05f, z + 30.0f * float(k & 1)};
    skid_step(k % 8, (k / 8) % 4, true, r, l, 0.5f, now);
  }
  EffectCar car{};
  car.speed = 80;
  car.smoking_since = now - 3000;
  for (int w = 0; w < 5; w++)
  {
    car.at[w][0] = at[0] + float(w) - 2;
    car.at[w][1] = at[1] + 1;
    car.at[w][2] = at[2] + 10;
  }
  for (int k = 0; anim_free_count() > 0; k++)
    if (effect_spawn(1 + k % 7, car, k % 5, k & 1, now) < 0)
      break;
  for (int32_t c = 0; c < 8; c++)
    car_explode(c, now);
}

void BM_GameFrameBusy(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the race did not load");
    return;
  }
  FillWorld();
  int ticks = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    FillEffects(game_clock());
    state.ResumeTiming();
    eng::TimerCalc(false);
    CabGameStep();
    for (int k = 0; k < (++ticks % 3 == 0 ? 4 : 3); k++)
      race_sim_tick();
  }
  state.counters["skids"] = double(SKID_SEGMENTS - skid_free_count());
  state.counters["clouds"] = double(effect_clouds_live());
  for (int32_t c = 0; c < 8; c++)
    effects_hide(c);
  world_reset();
  car_particles_setup();
}
BENCHMARK(BM_GameFrameBusy)->Unit(benchmark::kMicrosecond);

void BM_DrawFrameBusy(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the race did not load");
    return;
  }
  FillWorld();
  FillEffects(game_clock());
  // One step places what was made; the draw then draws the same frame over and over.
  eng::TimerCalc(false);
  CabGameStep();
  FillEffects(game_clock());
  for (auto _ : state)
    eng::draw_frame();
  state.counters["skids"] = double(SKID_SEGMENTS - skid_free_count());
  state.counters["clouds"] = double(effect_clouds_live());
  for (int32_t c = 0; c < 8; c++)
    effects_hide(c);
  world_reset();
  car_particles_setup();
}
BENCHMARK(BM_DrawFrameBusy)->Unit(benchmark::kMicrosecond);

} // namespace
