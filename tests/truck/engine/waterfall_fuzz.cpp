// waterfall_fuzz.cpp -- fuzz target over a track's waterfall records (any lip, flow, kind, width
// and height, NaN and huge values among them): the first 8 bytes seed the camera, the rest is
// a track object. On a track the set-up accepts, the track's waterfalls are made as the loader
// makes them and drawn for some frames from a camera over a sector's edge, sheets and mist,
// then removed with the track. Rows and columns must stay inside their buffers, and no slot may
// stay filed in a sector after the track goes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_fuzz.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/waterfall.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 21];
TmuTexture g_texture;
View g_view;

void WriteSeeds()
{
  const std::vector<uint8_t> seed = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> demo = mktrucktrack::Build(mktrucktrack::DemoLoop());
  fuzz_seeds::Write("demo", seed, demo.data(), demo.size());
  // The loop with falls of every kind and the sizes at the limits.
  mktrucktrack::Track loop = mktrucktrack::LoopFixture();
  loop.falls = {{{110, 40, 0}, {-1, 0, 0}, 0, 100, 40},    {{110, 40, 5}, {-1, -1, 0}, 4, 2400, 60},
                {{-110, 30, 0}, {1, 0.5f, 0}, 1, 300, 20}, {{0, 50, 110}, {0, 0, -1}, 2, 1980, 80},
                {{0, 50, 110}, {0, -1, 0}, 0, 100, 80},    {{0, 50, -110}, {0, 0, 1}, 6, 0, 80}};
  const std::vector<uint8_t> bytes = mktrucktrack::Build(loop);
  fuzz_seeds::Write("loop", {1, 0, 0, 0, 0, 0, 0, 0}, bytes.data(), bytes.size());
}

void Frames(truck_support::FuzzRng& r, uint8_t* track)
{
  TmuTexture* const textures[4] = {&g_texture, nullptr, &g_texture, &g_texture};
  waterfall_SetTextures(textures, static_cast<int>(r.Next() % 5));
  truck_support::AddWaterfalls(track);
  const Sector& s = sector_Array[r.Next() % sector_Count];
  const SectorEdge* e = s.nearEdge.get();
  const float x = e->x, z = e->z;
  for (int f = 0; f < 6; ++f)
  {
    const float turn = r.Signed(1.0f);
    truck_support::LookAt(&g_view, x, 6.0f + r.Unit() * 40.0f, z,
                          x - 30.0f * e->sideZ + 30.0f * turn, 3.0f, z + 30.0f * e->sideX);
    gameloop_AdvanceFrame(1, 0);
    for (int i = 0; i < WATERFALL_SLOTS; ++i)
    {
      Waterfall* w = waterfall_Slot(i);
      if (w->inUse && (w->columns > WATERFALL_MAX_COLUMNS || w->rows > WATERFALL_MAX_ROWS))
        __builtin_trap();
      waterfall_DrawInSector(w);
    }
    if (waterfall_MistQueued() > WATERFALL_MIST_QUEUE)
      __builtin_trap();
    waterfall_DrawMistPass();
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  static bool started = false;
  if (!started)
  {
    gfx_SetProjection(16384, 100000.0f);
    started = true;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (!water_ModuleInit())
    return 0;
  gameloop_Clock.framesThisStep = 1;
  truck_support::FuzzTrack(g_heap, data, size, Frames);
  for (int i = 0; i < WATERFALL_SLOTS; ++i)
    if (waterfall_Slot(i)->inUse || waterfall_Slot(i)->membership.links.count != 0)
      __builtin_trap(); // left behind by the track's unload
  return 0;
}
