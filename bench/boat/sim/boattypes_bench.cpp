// boattypes_bench.cpp -- the boat types' own per-frame work as a race runs it on the main
// processor: one boat of each of the 13 types at the player kind (every part and effect),
// deployed and firing, each frame its update callback, its draw callback and its effects draw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/corvale.h"
#include "boat/sim/hovercraft.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/mpboat.h"
#include "boat/sim/racer.h"
#include "boat/sim/radhazard.h"
#include "boat/sim/razorback.h"
#include "boat/sim/seadog.h"
#include "console/base/settings.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace
{
// The host root the world file is written to and read from, removed at exit.
std::filesystem::path Folder()
{
  static const std::filesystem::path folder = []
  {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("boattypes_bench_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(p);
    console::SetSetting("CONSOLE_HOST_ROOT", p.string());
    return p;
  }();
  return folder;
}

// The effects draw and template of each boat with one (the others draw no effects yet).
struct Effects
{
  PoolParticle* templ = nullptr;
  PoolDraw draw = nullptr;
};
Effects g_effects[BOAT_TYPES];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_fakes::Init(16u << 20);
  standins_Reset();
  file_Init();
  r2_Init();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  std::string error;
  if (!r2build::Write((Folder() / "btbench.r2").string(), boatassets::Entries(), {}, &error) ||
      r2_Open("btbench.r2") != 1)
    std::abort();
  obsys_Init();
  boat_game::RunStartup();
  boats_Init();
  missbehave_Init();
  hovercraft_Init();
  corvale_Init();
  radhazard_Init();
  razorback_Init();
  seadog_Init();
  mpboat_Init();
  g_effects[3] = {&missbehave_FireTemplate, missbehave_DrawEffects};
  g_effects[11] = {&hovercraft_FireTemplate, hovercraft_DrawEffects};
  g_effects[8] = {&corvale_FireTemplate, corvale_DrawEffects};
  g_effects[2] = {&radhazard_FireTemplate, radhazard_DrawEffects};
  g_effects[6] = {&razorback_FireTemplate, razorback_DrawEffects};
  g_effects[9] = {&seadog_FireTemplate, seadog_DrawEffects};
  g_effects[10] = {&mpboat_FireTemplate, mpboat_DrawEffects};
  racerCount = BOAT_TYPES;
  for (int b = 0; b < BOAT_TYPES; ++b)
  {
    RacerRecord& r = racer_Table[b];
    r = RacerRecord{};
    r.boat = static_cast<uint16_t>(b);
    WorldOb* ob = &boats_Slots[b];
    worldob_Init(ob);
    ob->racer = &r;
    r.worldOb = ob;
    r.boatXform = &ob->orient.rot[6];
    racerList[b] = &r;
    // Side by side in front of the view, so that nothing is culled.
    orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
    ob->orient.pos[0] = -1.0f + 0.2f * static_cast<float>(b);
    ob->orient.pos[1] = -4.0f;
    ob->orient.pos[2] = 26.0f;
    ob->tws.x = ob->orient.pos[0];
    ob->tws.z = ob->orient.pos[2];
    ob->tws.radius = 10.0f;
    boatLoadFns[b](BOAT_LOD_PLAYER, b, &r, 1);
    r.pickupSeconds = 1e6f;
    r.tachometer = 5000.0f;
    r.controls.throttle = r.controls.throttleRaw = 0.8f;
  }
  hudRacePhase = 4;
  StateMgrMode = 5;
  gfx_FullScreenClip();
  gfx_SetProjection(16384, 2000.0f);
  view_InitCounters();
  mesh3d_Init();
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  ps2view_SetCamera(&eye);
  ps2view_Load();
}

void Frame(bool reset = true)
{
  for (int b = 0; b < BOAT_TYPES; ++b)
  {
    RacerRecord& r = racer_Table[b];
    r.controls.buttons = 2;
    r.physBoat.boostRequest = 1;
    boatFrameFns[b](r.worldOb.get());
  }
  for (int b = 0; b < BOAT_TYPES; ++b)
  {
    RacerRecord& r = racer_Table[b];
    WorldOb* ob = r.worldOb.get();
    Xform at;
    orient_ToXform(&at, &ob->orient);
    mstack_Push(&at);
    boatDrawFns[b](ob);
    mstack_Pop();
    if (g_effects[b].draw)
    {
      PoolParticle p = *g_effects[b].templ;
      (&p.flags)[MISSBEHAVE_OWNER_WORD] = console::ee::AddrOf(&r);
      g_effects[b].draw(&p);
    }
  }
  if (reset)
    ps2mesh_ResetBuffers();
  ++gameloop_FrameCounter;
}

// Thirteen boats' update, draw and effects draw for one frame, deployed and firing.
void BM_BoatTypesFrame(benchmark::State& state)
{
  SetUp();
  for (int i = 0; i < 300; ++i) // deployed, the fires burning
    Frame();
  // The object blocks one frame hands to the renderer (what was not culled).
  ps2mesh_ResetBuffers();
  ps2mesh_BeginObject(0);
  const Ps2ObjectBlock* first = ps2mesh_CurrentBlock();
  ps2mesh_ResetBuffers();
  Frame(false);
  const Ps2ObjectBlock* last = ps2mesh_CurrentBlock();
  state.counters["objects"] = last ? static_cast<double>(last - first + 1) : 0.0;
  ps2mesh_ResetBuffers();
  for (auto _ : state)
    Frame();
  state.SetItemsProcessed(state.iterations() * BOAT_TYPES);
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
}
BENCHMARK(BM_BoatTypesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
