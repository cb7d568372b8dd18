// text_bench.cpp -- one frame of the truck racer's text on the real clock: 128 game text items of
// two letters with two colour effects each, a 5 x 4 grid with its title and background, plain
// strings filling the glyph queue to 990, and 12 screen-fixed marquees of 10 characters half way
// across their panels, over the demo world with the raw font. Two figures: the main processor's
// side (items, effects, layout, the queue's flush and the marquees written into the packet) and
// the packet through VIF1 and the GS. Goal: the main processor's side under 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/truck/frame_start.h"
#include "tools/mktruckdata/truck_font.h"
#include "truck/engine/level.h"
#include "truck/engine/obsys.h"
#include "truck/game/gametext.h"
#include "truck/game/infogrid.h"
#include "truck/game/marquee.h"
#include "truck/game/stringtab.h"
#include "truck/game/text.h"

namespace
{
using truck_bench::Clock;
using truck_bench::Ms;
using truck_bench::Send;

// Once: the benchmark's runs share the booted world.
bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  std::vector<mkgdf::Input> files;
  truckworld::DemoWorld(&files);
  std::string error;
  files.push_back(
      {"newfont.raw", truckfont::RawFont(truckfont::TextFont(true, TRUCK_FONT_TTF, &error))});
  if (!truck_bench::StartDrawing("text_bench", truckworld::DemoWorld(nullptr), files))
    return false;
  text_ModuleReset();
  marquis_ModuleInit();
  started = Text_State.rawFont == 1 && Marquis_bEnabled == 1 ? 1 : 0;
  return started == 1;
}

void BM_TruckTextFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the world or the font did not load");
    return;
  }
  text_ModuleReset();
  for (int i = 0; i < GAMETEXT_POOL; ++i)
  {
    GameText* item = gametext_CreateAt("AB", 4.0f * (i % 120), 10.0f + 3.0f * (i / 4));
    GameTextEffect fx{};
    fx.delta[2] = 90;
    fx.width = 2;
    fx.rate = 0.05f;
    fx.type = static_cast<uint16_t>(i % 8);
    gametext_AddEffect(item, &fx, 1);
    fx.type = static_cast<uint16_t>((i + 3) % 8);
    gametext_AddEffect(item, &fx, 1);
    if (i % 3 == 0)
      item->options |= GT_SECOND_PASS;
  }
  InfoGrid* grid = infogrid_Create(5, 4);
  infogrid_SetText(grid, "RACE RESULTS", 0);
  infogrid_SetBackground(grid, static_cast<TmuTexture*>(obsys_Load("TW_STATBX20")), 0.1f);
  infogrid_SetColumnWidth(grid, 0, 60.0f);
  infogrid_SetPosition(grid, 256, 200);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c)
      infogrid_SetString(grid, r, c, c == 0 ? *stringtab_Get(28 + r) : "1:07");
  infogrid_SetCellBlink(grid, 0, 1, 1);
  std::vector<Marquee*> marquees;
  for (int i = 0; i < 12; ++i)
  {
    const float y = 4.0f - 0.7f * i;
    const float corners[4][3] = {{-8, y, 10}, {8, y, 10}, {8, y - 0.6f, 10}, {-8, y - 0.6f, 10}};
    Marquee* m = marquis_New(corners, 16, 1.0f);
    marquis_SetText(m, "1^SST^S PLACE!");
    marquis_SetScreenFixed(m);
    marquis_SetPosition(m, marquis_GetCentreOffset(m));
    marquees.push_back(m);
  }
  const std::string line(38, 'W');
  double mp = 0.0, gs = 0.0, glyphs = 0.0;
  for (auto _ : state)
  {
    ps2disp_ForgetBoundTexture();
    const auto t0 = Clock::now();
    ps2disp_FrameStart();
    gametext_UpdateAll();
    gametext_DrawAll(0);
    infogrid_Draw(grid);
    for (float y = 380; Text_nQueued + line.size() < 990; y -= 12)
      text_Print(line.c_str(), 10, y);
    for (Marquee* m : marquees)
      marquis_Draw(m);
    gametext_DrawAll(1);
    glyphs += Text_nQueued;
    text_Flush();
    dmaPktEnd();
    const auto t1 = Clock::now();
    gs += Ms(Send());
    mp += Ms(t1 - t0);
    dmaPktBegin();
    gameloop_AdvanceFrame(1, 0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_ms"] = mp / n;
  state.counters["through_gs_ms"] = gs / n;
  state.counters["glyphs"] = glyphs / n;
}
BENCHMARK(BM_TruckTextFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
