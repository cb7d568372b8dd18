// pilotfire_bench.cpp -- the pilot-flame and recorded-booster boat types' per-frame and draw
// callbacks as a race frame runs them: one boat of each at the player kind, deployed with the fire
// button held (the booster fire burning), each frame its update, its draw under its transform and
// its fire's effect draw, through the real mesh renderer into the back end's packet buffers (the
// main processor's side; the buffers are reset each frame, the GS does not draw them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/worldob.h"
#include "boat/sim/banshee.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tidalblade.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "console/base/settings.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace
{
struct Boat
{
  int number;
  void (*effects)(PoolParticle*);
};
// The boats built so far; the others join as their machinery lands.
const Boat kBoats[] = {{0, banshee_DrawEffects},    {1, tidalblade_DrawEffects},
                       {3, missbehave_DrawEffects}, {4, torpedoes_DrawEffects},
                       {5, cutthroat_DrawEffects},  {7, thresher_DrawEffects},
                       {12, tinytanic_DrawEffects}};
constexpr int kCount = sizeof(kBoats) / sizeof(kBoats[0]);
PoolParticle g_particles[kCount];
bool g_ready = false;
std::filesystem::path g_root;

uint32_t Texel(uint32_t x, uint32_t y)
{
  return ((x + y) & 1) ? 0xC0B0B0B0u : 0xA0808080u;
}

bool SetUp()
{
  if (g_ready)
    return true;
  meshtest::Start();
  const std::vector<r2build::Entry> entries = boatassets::Entries();
  // The pictures the back end reads for every texture the boats bind.
  for (const r2build::Entry& e : entries)
    if (!e.name.empty() && e.name[0] == 'T')
      backtest::WriteTexture(e.name, 8, 8, Texel, true);
  std::string error;
  if (!meshtest::WriteWorld("pfbench.r2", entries, &error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  file_Init();
  r2_Init();
  if (r2_Open("pfbench.r2") != 1)
  {
    std::fprintf(stderr, "pfbench.r2 does not open in %s\n",
                 console::GetSetting("CONSOLE_HOST_ROOT").c_str());
    return false;
  }
  obsys_Init();
  boats_Init();
  boattypes_InitAll();
  for (int i = 0; i < kCount; ++i)
  {
    RacerRecord* r = &racer_Table[i];
    *r = RacerRecord{};
    WorldOb* ob = &boats_Slots[i];
    worldob_Init(ob);
    ob->racer = r;
    r->worldOb = ob;
    r->tachometer = 3000.0f;
    r->controls.throttle = 0.7f;
    orient_SetEuler(&ob->orient, 0x1800 + 0x800 * i, 0x0600, 0);
    ob->orient.pos[0] = -30.0f + 10.0f * static_cast<float>(i);
    ob->orient.pos[1] = -4.0f;
    ob->orient.pos[2] = 60.0f;
    boatLoadFns[kBoats[i].number](BOAT_LOD_PLAYER, i, r, 1);
    if (r->loadStatus != 3)
    {
      std::fprintf(stderr, "boat %d: load status %d\n", kBoats[i].number, r->loadStatus);
      return false;
    }
    // Deployed, with the fire burning.
    r->pickupSeconds = 1e6f;
    r->controls.buttons = 2;
    for (int f = 0; f < 120; ++f)
      boatFrameFns[kBoats[i].number](ob);
    g_particles[i] = PoolParticle{};
    g_particles[i].f[4] = 1.0f;
    (&g_particles[i].flags)[MISSBEHAVE_OWNER_WORD] = console::ee::AddrOf(r);
  }
  g_ready = true;
  return true;
}

void BM_PilotFireBoatsFrame(benchmark::State& state)
{
  if (!SetUp())
  {
    state.SkipWithError("the generated boats did not load");
    return;
  }
  for (auto _ : state)
  {
    meshtest::FrontView();
    mesh3d_ResetLightRange();
    ++gameloop_FrameCounter;
    for (int i = 0; i < kCount; ++i)
    {
      WorldOb* ob = &boats_Slots[i];
      boatFrameFns[kBoats[i].number](ob);
      Xform at;
      orient_ToXform(&at, &ob->orient);
      mstack_Push(&at);
      boatDrawFns[kBoats[i].number](ob);
      mstack_Pop();
      kBoats[i].effects(&g_particles[i]);
    }
  }
  state.counters["boats"] = kCount;
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}
BENCHMARK(BM_PilotFireBoatsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
