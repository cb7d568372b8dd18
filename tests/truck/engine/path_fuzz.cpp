// path_fuzz.cpp -- fuzz target over a track's path network: the first 8 bytes seed the
// queries, the rest is a track object. The loader's set-up runs over whatever links it holds
// (cycles, no track end, arms that name nothing, sectors of no length); then, over the
// network as it stands, the track-end walk from every sector, and on path 0 the sector and
// surface searches with and without hints, the walks ahead by any distance and the choosers
// taking arms in and out of their lists. Every walk must end; nothing may be read or written
// outside the object and the level heap.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_fuzz.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 22];

using Rng = truck_support::FuzzRng;

int s_arm = 0;
int Choose(PathSectorList*, PathSector*, void*)
{
  return s_arm;
}

void Queries(Rng& r, const uint8_t* track)
{
  uint32_t count = 0, at = 0;
  std::memcpy(&count, track + TRACK_PATH_SECTOR_COUNT, 4);
  std::memcpy(&at, track + TRACK_PATH_SECTORS, 4);
  PathSector* raw = console::ee::HostPtr<PathSector>(at);
  for (uint32_t i = 0; raw != nullptr && i < count; ++i)
    path_FindTrackEnd(&raw[i]);
  const uint32_t n = path_GetSectorCount(0);
  PathSector* first = path_GetFirstSector(0);
  PathSector* found = nullptr;
  for (int q = 0; q < 32; ++q)
  {
    const float span = (r.Next() & 1) ? 7000.0f : 160.0f;
    const float p3[3] = {r.Signed(span), r.Signed(40.0f), r.Signed(span)};
    const float p2[2] = {p3[0], p3[2]};
    PathSector* hint = nullptr;
    if (first != nullptr && n != 0 && (r.Next() & 1))
      hint = &first[r.Next() % n];
    else if (r.Next() & 1)
      hint = found;
    s_arm = static_cast<int>(r.Next() % 5) - 1;
    path_SetNextChooser((r.Next() & 1) ? Choose : nullptr);
    path_SetPrevChooser((r.Next() & 1) ? Choose : nullptr);
    path_FindSector(&found, p2, hint, 0);
    PathSector* surface = nullptr;
    float d2 = 0, height = 0, mid = 0;
    path_FindSurface(&surface, p3, hint, 0, static_cast<int>(r.Next() % 12), &d2, &height, &mid);
    PathSector* s = found != nullptr ? found : surface;
    if (s == nullptr)
      continue;
    pathsector_GetFraction(s, p2[0], p2[1]);
    pathsector_GetLateralFraction(s, p2[0], p2[1]);
    pathsector_GetLimitFraction(s, p2[0], p2[1]);
    pathsector_GetSurfaceHeight(0, s, p3);
    const float fraction = r.Signed(1.5f), t = r.Signed(1.5f);
    const float distance = (r.Next() & 1) ? r.Signed(100000.0f) : r.Signed(700.0f);
    float out[3];
    PathSector* walker = s;
    path_GetPointAhead(out, &walker, fraction, distance, t);
    walker = s;
    path_GetOffsetPointAhead(out, &walker, fraction, distance, t);
    int stepped = 0;
    path_GetSectorAhead(s, fraction, distance, &stepped);
    float width = 0;
    path_GetTurnAhead(&width, s, fraction, std::fabs(r.Signed(500.0f)), std::fabs(distance));
    PathSector* next = nullptr;
    pathsector_GetNext(&next, s, nullptr);
    pathsector_GetPrev(&next, s, nullptr);
  }
  path_SetNextChooser(nullptr);
  path_SetPrevChooser(nullptr);
}

void WriteSeeds()
{
  const std::vector<uint8_t> seed = {3, 1, 4, 1, 5, 9, 2, 6};
  auto write = [&](const char* name, const mktrucktrack::Track& t)
  {
    const std::vector<uint8_t> bytes = mktrucktrack::Build(t);
    fuzz_seeds::Write(name, seed, bytes.data(), bytes.size());
  };
  write("demo", mktrucktrack::DemoLoop());
  mktrucktrack::Track ring = mktrucktrack::LoopFixture();
  mktrucktrack::RingPath(ring, 22, 100.0f, 20.0f);
  write("ring", ring);
  // Links round without an end.
  mktrucktrack::Track cycle = ring;
  cycle.pathSectors.back().next = 0;
  write("cycle", cycle);
  // A sector of no length (both edges on one point) and a dead end halfway.
  mktrucktrack::Track flat = ring;
  flat.pathSectors[5].farPoint = flat.pathSectors[5].nearPoint;
  flat.pathSectors[12].next = -1;
  write("flat", flat);
  // A branch whose list holds one arm.
  mktrucktrack::Track branch = mktrucktrack::DemoLoop();
  branch.pathLists[0].resize(1);
  write("one_arm", branch);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  truck_support::FuzzTrack(g_heap, data, size,
                           [](Rng& r, uint8_t* track)
                           {
                             Queries(r, track);
                             path_Reset();
                           });
  return 0;
}
