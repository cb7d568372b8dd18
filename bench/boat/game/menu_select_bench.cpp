// menu_select_bench.cpp -- one frame of the boat selection as a player sees it: the update (the
// thirteen scene boats' physics, their steering round the circle, the world objects, the orbit
// camera, spray and particles) and the draw (the scene from the camera's sector, the backdrop,
// plates, name frame and the ring of thirteen icons) into the frame packet, over the data
// image's generated selection content and craft. The frame's trip through the console's
// graphics stand-in is left out of the timing. On the real console clock the swap waits for the
// vertical blanks the port layer counts, as the program does: a fixed 300 frames (ten seconds
// of the screen) keep the run to about that long, where a minimum timed span would wait out
// thousands of blanks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/vu1prog.h"
#include "boat/engine/worldcoll.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/menu.h"
#include "boat/game/menu_select.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physdata.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "port/ps2Helper.h"
#include "console/base/scheduler.h"
#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkr2/r2_builder.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/select_content.h"

namespace
{
bool BoatSelection()
{
  meshtest::Start();
  // The present waits on the vertical blanks this handler counts.
  console::sched::Ee().AdoptCurrentThread(1, "select");
  console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
  vu1prog_Register();
  loaderdata::Fonts fonts;
  std::string error;
  if (!fonts.Open(FONT_REGULAR, FONT_BOLD, &error))
    return false;
  std::vector<r2build::Entry> entries = zelvoselect::Entries(fonts);
  const std::vector<r2build::Entry> craft = boatassets::Entries();
  const auto selectTps = zelvoselect::Tps(fonts, entries, &error);
  entries.insert(entries.end(), craft.begin(), craft.end());
  if (!meshtest::WriteWorld("zq.r2", entries, &error))
    return false;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  // Every texture's picture (the scene's water among them), then the selection's own over them.
  for (const auto& [file, bytes] : r2build::TpsFiles(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  for (const auto& [file, bytes] : selectTps)
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  sector_Init();
  file_Init();
  r2_Init();
  obsys_Init();
  static uint8_t surfaces[256];
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  sim_RunStartup();
  boattypes_InitAll();
  phys_LoadData(50, 1);
  water_Init();
  for (TrackProgress& p : track_Progress)
    for (uint32_t& g : p.groups)
      g = 1; // every class drawn
  menu_Init();
  if (!menu_LoadBoatSelection(0, 1))
    return false;
  menu_SelectDefault(2);
  menu_SetScreen(MENU_SCREEN_BOATS);
  tex_ResolvePending();
  return true;
}

void BM_BoatSelectionFrame(benchmark::State& state)
{
  if (!BoatSelection())
  {
    state.SkipWithError("the boat selection did not load");
    return;
  }
  for (auto _ : state)
  {
    menu_Update(0.5f);
    menu_Draw(10.0f);
    gameloop_FrameCounter++;
    gameloop_DrawCounter += 2; // the frame loop's draw pass: each frame draws its objects anew
    state.PauseTiming();
    grBufferSwap(1);
    state.ResumeTiming();
  }
  menu_ExitScene();
}
BENCHMARK(BM_BoatSelectionFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
} // namespace
