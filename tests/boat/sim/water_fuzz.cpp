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
#include "tests/boat/sim/water_fuzz_setup.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkr2/r2_track.h"

using waterfuzz::Reader;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        std::vector<uint8_t> seed = {3, 0, 0x40, 10, 20, 0, 1, 0};
        seed.resize(400, 0);
        for (size_t i = 8; i < seed.size(); i += 9)
          seed[i] = static_cast<uint8_t>(i % 5);
        fuzz_seeds::Write("ordinary", seed);
      });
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
  const r2build::Track t = waterfuzz::Row(in, n,
                                          [](Reader& r, int, r2build::TrackEdge& e)
                                          {
                                            e.height = r.Small();
                                            e.flat = r.Byte() & 1;
                                          });
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HFUZZ______", t));
  if (!track)
    return 0;
  waterfuzz::WriteWater(
      track, n, in, [](Reader& r, int) { return r.Word(); }, [](Reader& r) { return r.Word(); });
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
