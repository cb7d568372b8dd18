// effects_fuzz.cpp -- fuzz target over track effect records: the input's first byte gives the
// frames to run (1-32), then come 76-byte records (at most eight) handed to
// steam_CreateFromTrack as the track loader hands them, positions taken as given (the seeds
// place them in the loop fixture's sectors). Each frame updates every sector's particles,
// throws a splash and a contact every eighth frame, and checks that every particle and group
// is either in use or free; the last frame also draws them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/mem.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "console/ee/gs_lib.h"
#include "console/ee/vif.h"
#include "console/ee/vif_pipe.h"
#include "console/hw/gs.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkr2/r2_track.h"

namespace
{
void Centre(uint32_t sector, float* p)
{
  const float* c = sector_Caches[sector].c;
  p[0] = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
  p[1] = 5.0f;
  p[2] = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
}

void Start()
{
  static bool ready = false;
  if (ready)
    return;
  worlddraw::Start();
  if (!worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}))
    std::abort();
  static Xform view;
  xform_Identity(&view);
  view_SetXform(&view);
  for (const char* t : {"T_XSTEA_A01", "T_XSTEA_A02", "T_FSMOKPA20", "T_FFIREPA20", "TBFCOLLPA20",
                        "T_FICE_PA00", "T_FSPAR_A00", "T_FSPLA_B20"})
    meshtest::Texture(t, 64, 64);
  // Nothing looks at the display: the console draws on the input's own thread (helper threads
  // spinning for rows or for VIF1's GIF traffic cost more processor time than they save on a
  // busy machine), composes no frame at the blanks and the stand-in clears no frame it begins.
  console::ee::GsDevice().SetDrawThreads(1);
  console::ee::GsDevice().SetPresenter(nullptr);
  console::ee::Vif1Unit().SetPipeUse(console::ee::PipeUse::NEVER);
  boat_fakes::SetFrameClear(false);
  // Each frame's pixels are a 16 x 16 window round the screen's centre, while the particles
  // are projected to the whole screen as before: a damaged record's pool of 500 screen-filling
  // particles costs 256 pixels each, not 286,720 (a minute and a half an input). What is
  // filled is the console's business, not the effects'.
  backtest::NarrowWindow(16);
  ready = true;
}

void Check()
{
  uint32_t used = 0, groups = 0;
  for (uint32_t i = 0; i < sector_Count; ++i)
    for (auto* g = static_cast<EmitterGroup*>(list_First(&sector_Caches[i].particles)); g;
         g = static_cast<EmitterGroup*>(list_Next(&sector_Caches[i].particles, g)))
    {
      ++groups;
      used += g->particles.count;
    }
  if (used + particle_FreeParticles() != PARTICLE_PARTICLES ||
      groups + particle_FreeGroups() != PARTICLE_GROUPS || particle_LowCount < 0 ||
      particle_HighTop >= PARTICLE_POOL || particle_LowCount > particle_HighTop + 1)
  {
    std::fprintf(stderr, "particles lost: %u used + %u free, %u groups + %u free\n", used,
                 particle_FreeParticles(), groups, particle_FreeGroups());
    std::abort();
  }
}

std::vector<uint8_t> Seed(uint8_t frames, const std::vector<SteamRecord>& records)
{
  std::vector<uint8_t> b = {frames};
  for (const SteamRecord& r : records)
  {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    b.insert(b.end(), p, p + sizeof(r));
  }
  return b;
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        Start();
        auto plume = [](uint32_t sector, uint8_t type, uint16_t flags, float rate)
        {
          SteamRecord r{};
          Centre(sector, r.position);
          r.type = type;
          r.flags = flags;
          r.extent[0] = 0.3f;
          r.extent[2] = 0.4f;
          r.direction[1] = 1.0f;
          r.width = r.height = 2.0f;
          r.rate = rate;
          r.brightnessLow = 0.3f;
          r.brightnessHigh = 0.9f;
          r.scaleFactor = 1.01f;
          r.alphaFactor = 0.97f;
          r.velocityFactor = 0.99f;
          r.spinDegrees = 3;
          return r;
        };
        fuzz_seeds::Write("line_and_ring", Seed(31, {plume(0, 3, STEAM_LINE, 0.5f),
                                                     plume(1, 1, STEAM_RING, 0.75f)}));
        fuzz_seeds::Write("fire_lit", Seed(29, {plume(2, 9, STEAM_LINE | STEAM_LIT, 1.5f)}));
        fuzz_seeds::Write("huge_rate", Seed(5, {plume(3, 7, STEAM_LINE, 1e30f)}));
        fuzz_seeds::Write("nan_rate", Seed(5, {plume(4, 0, STEAM_RING, std::nanf(""))}));
        fuzz_seeds::Write("neither", Seed(5, {plume(5, 2, 0, 3.0f)}));
        SteamRecord wide = plume(0, 4, STEAM_LINE, 2.0f);
        wide.extent[0] = 1e30f;
        wide.alphaFactor = 1.0f;
        fuzz_seeds::Write("wide_forever",
                          Seed(31, {wide, plume(1, 10, STEAM_DISABLED | STEAM_LINE, 1.0f)}));
      });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  Start();
  particle_Reset();
  steam_Reset();
  collpart_Reset();
  splash_Reset();
  collpart_Load();
  splash_Load();
  // The plumes and sources draw on the game's one generator: from the same state for every
  // input, an input runs as it ran when it was found (the particles' count, and so the time an
  // input takes, follows the draws).
  rand_Seed();
  const uint32_t frames = 1 + data[0] % 32;
  size_t records = (size - 1) / TRACK_EFFECT_RECORD_BYTES;
  if (records > 8)
    records = 8;
  for (size_t i = 0; i < records; ++i)
    steam_CreateFromTrack(data + 1 + i * TRACK_EFFECT_RECORD_BYTES);
  static WorldOb* ob = []
  {
    auto* o = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
    std::memset(static_cast<void*>(o), 0, sizeof(WorldOb));
    return o;
  }();
  float at[3];
  Centre(0, at);
  const float up[3] = {0, 1, 0};
  for (uint32_t f = 0; f < frames; ++f)
  {
    ++gameloop_FrameCounter;
    if (f % 8 == 0)
    {
      splash_Spawn(nullptr, 1.0f, 1.0f, at[0], at[2]);
      collpart_SpawnContact(ob, 10 + f % 4, at, up, -1.0f);
    }
    particle_UpdateAll();
    particle_UpdateEmitters();
    Check();
    // Drawing a full pool (1,000 triangles through the packet builder and the console) costs
    // more than ten times its update, and the draws were three quarters of an input: the
    // particles age every frame and are drawn at the last (the frame count is the input's, so
    // every frame's particles can be the last's; drawing changes nothing the updates read).
    if (f + 1 != frames)
      continue;
    for (uint32_t i = 0; i < sector_Count; ++i)
      particle_DrawSectorGroups(&sector_Caches[i].particles);
    Check();
    grBufferSwap(1);
    backtest::NarrowWindow(16);
    glide_PictureThisFrame = 0;
  }
  return 0;
}
