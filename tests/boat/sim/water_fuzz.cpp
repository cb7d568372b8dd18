// water_fuzz.cpp -- fuzz target over the water fields of a track: up to eight sectors in a row
// with links and visible lists from the input, every edge's water words and every sector's
// amplitude and opacity taken raw (any type, orientation, NaN or infinity), built into the water
// net; heights, flat heights, currents and opacity changes are asked at points from the input.
// Nothing may crash or read outside the records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/sim/water.h"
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
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (fuzz_seeds::Folder())
  {
    std::vector<uint8_t> seed = {3, 0, 0x40, 10, 20, 0, 1, 0};
    seed.resize(400, 0);
    for (size_t i = 8; i < seed.size(); i += 9)
      seed[i] = static_cast<uint8_t>(i % 5);
    fuzz_seeds::Write("ordinary", seed);
    std::exit(0);
  }
  boat_fakes::Init(2u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  boat_fakes::Init(2u << 20);
  boat_fakes::ResetSim();
  sector_Init();
  water_Init();
  const int n = 1 + in.Byte() % 8;
  const uint8_t options = in.Byte();
  r2build::Track t;
  for (int i = 0; i <= n; ++i)
  {
    r2build::TrackEdge e;
    e.x = -100;
    e.z = 100.0f * static_cast<float>(i);
    e.dx = 200;
    e.dz = 0;
    e.height = in.Small();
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
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HFUZZ______", t));
  if (!track)
    return 0;
  for (int e = 0; e <= n; ++e)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->edges.get()[e]);
    w[4] = in.Word();
    for (int k = 7; k <= 14; ++k)
      w[k] = in.Word();
  }
  for (int i = 0; i < n; ++i)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->sectors.get()[i]);
    w[2] = in.Word();
    w[3] = in.Word();
  }
  if (!sector_LoadCache(track, options & 1))
    return 0;
  if (options & 2)
    water_BuildNet(1);
  for (int q = 0; q < 6; ++q)
  {
    gameloop_FrameCounter = in.Word();
    const float x = in.Small() * 30.0f, z = in.Small() * 30.0f;
    Sector* s = &sector_Sectors[in.Byte() % n];
    (void)water_GetHeight(s, x, z);
    (void)water_GetHeight(nullptr, x, z);
    (void)water_GetFlatHeight(nullptr, x, z);
    float dir[3];
    (void)water_GetCurrent(dir, nullptr, x, z);
    (void)water_GetCurrent(nullptr, s, x, z);
    float opacity;
    const uint32_t bits = in.Word();
    std::memcpy(&opacity, &bits, 4);
    water_SetSectorOpacity(s, 0, opacity);
  }
  return 0;
}
