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
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkr2/r2_track.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word()
  {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v |= static_cast<uint32_t>(Byte()) << (8 * k);
    return v;
  }
  float Small() { return static_cast<float>(static_cast<int8_t>(Byte())) * 4.0f; }
  // Mostly modest values, now and then any bit pattern.
  uint32_t FloatBits()
  {
    const uint8_t kind = Byte();
    if (kind < 200)
    {
      const float f = static_cast<float>(static_cast<int8_t>(Byte())) * static_cast<float>(kind % 17);
      uint32_t w;
      std::memcpy(&w, &f, 4);
      return w;
    }
    return Word();
  }
};

constexpr uint32_t MESH_BYTES = 4u << 20;
uint8_t* s_mesh;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (fuzz_seeds::Folder())
  {
    std::vector<uint8_t> seed = {4, 0, 0x40, 10, 20, 0, 1, 0};
    seed.resize(600, 0);
    for (size_t i = 8; i < seed.size(); i += 7)
      seed[i] = static_cast<uint8_t>(1 + i % 5);
    fuzz_seeds::Write("ordinary", seed);
    std::vector<uint8_t> falls(600, 1);
    falls[0] = 2;
    fuzz_seeds::Write("waterfall_edges", falls);
    std::exit(0);
  }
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
  r2build::Track t;
  for (int i = 0; i <= n; ++i)
  {
    r2build::TrackEdge e;
    e.x = -100;
    e.z = 100.0f * static_cast<float>(i) + in.Small();
    e.dx = 200;
    e.dz = in.Small();
    e.height = in.Small() * 10.0f;
    e.flat = in.Byte() & 1;
    t.edges.push_back(e);
  }
  for (int i = 0; i < n; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    const int visible = in.Byte() % (n + 3);
    for (int k = 0; k < visible; ++k)
      s.visible.push_back(in.Byte() % n);
    t.sectors.push_back(s);
  }
  const int links = in.Byte() % (2 * n + 1);
  for (int l = 0; l < links; ++l)
    t.links.push_back({in.Byte() % n, in.Byte() % n, {}});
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
  for (int e = 0; e <= n; ++e)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->edges.get()[e]);
    w[4] = in.Byte() % 6;
    for (int k = 7; k <= 14; ++k)
      w[k] = k == 14 ? in.Word() : in.FloatBits();
  }
  for (int i = 0; i < n; ++i)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->sectors.get()[i]);
    w[2] = in.FloatBits();
    w[3] = in.FloatBits();
  }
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
