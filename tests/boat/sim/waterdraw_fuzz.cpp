// waterdraw_fuzz.cpp -- fuzz target over the water and waterfall fields of a track as the water
// drawing and the waterfalls read them: up to eight sectors with links and visible lists from the
// input, every edge's water words (waterfall edges, spans and kinds included) and every sector's
// amplitude and opacity raw, up to four waterfall records with raw points, sizes and kinds; the
// net is built, the waterfalls added, and frames drawn from every sector with the sheets' first
// and second passes, the mist, the roar and the flags changed on the way. Nothing may crash or
// read outside the records.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/sim/game.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "console/ee/heap.h"
#include "tests/boat/sim/water_fuzz_setup.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkr2/r2_track.h"

namespace
{
using waterfuzz::Reader;

constexpr uint32_t MESH_BYTES = 4u << 20;
uint8_t* s_mesh;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        std::vector<uint8_t> seed = {4, 0, 0x40, 10, 20, 0, 1, 0};
        seed.resize(600, 0);
        for (size_t i = 8; i < seed.size(); i += 7)
          seed[i] = static_cast<uint8_t>(1 + i % 5);
        fuzz_seeds::Write("ordinary", seed);
        std::vector<uint8_t> falls(600, 1);
        falls[0] = 2;
        fuzz_seeds::Write("waterfall_edges", falls);
      });
  boat_fakes::Init(4u << 20);
  s_mesh = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, MESH_BYTES));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  boat_fakes::Init(4u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  meshmem_Init(s_mesh, MESH_BYTES);
  obsys_Init();
  mesh3d_ResetLightRange();
  gfx_Projection.farZ = 1.0e6f;
  sector_Init();
  water_Init();
  waterfall_Startup();
  const int n = 1 + in.Byte() % 8;
  const uint8_t options = in.Byte();
  r2build::Track t = waterfuzz::Row(in, n,
                                    [](Reader& r, int, r2build::TrackEdge& e)
                                    {
                                      e.z += r.Small();
                                      e.dz = r.Small();
                                      e.height = r.Small() * 10.0f;
                                      e.flat = r.Byte() & 1;
                                    });
  const int falls = in.Byte() % 5;
  for (int f = 0; f < falls; ++f)
  {
    std::array<uint32_t, 11> w{};
    w[0] = in.Byte() & 1 ? 0 : 1;
    for (int k = 2; k <= 9; ++k)
      w[static_cast<size_t>(k)] = in.FloatBits();
    w[10] = in.Word();
    t.waterfalls.push_back(w);
  }
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HFUZZ______", t));
  if (!track)
    return 0;
  waterfuzz::WriteWater(
      track, n, in,
      [](Reader& r, int word) -> uint32_t {
        return word == 4 ? r.Byte() % 6 : word == 14 ? r.Word() : r.FloatBits();
      },
      [](Reader& r) { return r.FloatBits(); });
  if (!sector_LoadCache(track, 0))
    return 0;
  track_AddWaterfalls();
  water_AllowReflections(1);
  water_SetReflections(!(options & 1));
  game_TwoPlayer = (options >> 1) & 1;
  mesh3d_SetRenderMode((options >> 2) & 1);
  int frames[3] = {0, 0, 0};
  void* textures[4] = {&frames[0], (options & 8) ? nullptr : &frames[1], nullptr, &frames[2]};
  waterfall_SetTextures(textures, 4);
  for (int q = 0; q < 6; ++q)
  {
    gameloop_FrameCounter = in.Word() % 100000;
    gameloop_FrameCounterF = static_cast<float>(gameloop_FrameCounter);
    gameloop_DrawCounter += 2;
    gameloop_PauseFlags[0] = in.Byte() & 1;
    if (gameloop_PauseFlags[0])
      ++gameloop_PauseCounter;
    Sector* s = &sector_Sectors[in.Byte() % n];
    const uint32_t one[1] = {console::ee::AddrOf(s)};
    water_DrawSectorList(one, 1, s);
    water_DrawVisible(0, 0, s);
    waterfall_DrawVisible();
    waterfall_UpdateSound(in.Small() * 30.0f, 0, in.Small() * 30.0f);
    if (Waterfall* w = waterfall_Record(in.Byte() % WATERFALL_MAX); w && w->inUse)
      w->flags = in.Byte() & 0xF;
    float opacity;
    const uint32_t bits = in.FloatBits();
    std::memcpy(&opacity, &bits, 4);
    water_SetSectorOpacity(s, 0, opacity);
  }
  waterfall_StopSound();
  water_Unload();
  waterfall_UnloadAll();
  return 0;
}
