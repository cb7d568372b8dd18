// particle_fuzz.cpp -- fuzz target over a track's particle types and sector emitters (any
// indices, flags, rates, counts, lives, NaN and huge values): the first 8 bytes seed the
// camera, the rest is a track object. On a track the set-up accepts, every type's frames get a
// texture, the sector emitters run as the world draw runs them and as live emitters copied
// into the pool, and the particle driver runs some frames with the cards queued.
// Emission loops must end and every pool stay in bounds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_fuzz.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/xlucent.h"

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
  // The loop with the demo's kinds of type and an emitter of each in sector 0.
  mktrucktrack::Track loop = mktrucktrack::LoopFixture();
  const mktrucktrack::Track demoTrack = mktrucktrack::DemoLoop();
  loop.particleTypes = demoTrack.particleTypes;
  for (const auto& s : demoTrack.sectors)
    for (mktrucktrack::EmitterDef e : s.emitters)
    {
      e.position = {110.0f, 1.0f, 0.0f};
      e.flags |= 0x1000000; // in view or not
      loop.sectors[0].emitters.push_back(e);
    }
  const std::vector<uint8_t> bytes = mktrucktrack::Build(loop);
  fuzz_seeds::Write("loop", {1, 0, 0, 0, 0, 0, 0, 0}, bytes.data(), bytes.size());
}

void Frames(uint64_t seed)
{
  // The camera over a sector's edge, looking along the track.
  const Sector& s = sector_Array[seed % sector_Count];
  const SectorEdge* e = s.nearEdge.get();
  const float x = e->x, z = e->z;
  truck_support::LookAt(&g_view, x, 6.0f, z, x - 30.0f * e->sideZ, 3.0f, z + 30.0f * e->sideX);
  for (uint32_t i = 0; i < sector_ParticleTypeCount; ++i)
  {
    auto* t = static_cast<ParticleType*>(sector_ParticleTypes[i].get());
    for (uint32_t k = 0; t->textures.get() != nullptr && k < t->frameCount; ++k)
      t->textures.get()[k] = &g_texture;
  }
  for (int f = 0; f < 12; ++f)
  {
    for (uint32_t i = 0; i < sector_Count; ++i)
    {
      auto* emitters = static_cast<ParticleEmitter*>(sector_Array[i].emitters.get());
      particle_UpdateEmitterArray(emitters, static_cast<int>(sector_Array[i].emitterCount));
      if (f == 0)
        for (uint32_t k = 0; k < sector_Array[i].emitterCount; ++k)
          particle_AddEmitter(&emitters[k], 1);
    }
    particle_UpdateAll();
    xlucent_Reset();
    particle_FreeFrameSlots();
    if (particle_FreeCount() < 0 || particle_FreeCount() > PARTICLE_POOL ||
        particle_Active.count > PARTICLE_POOL || particle_Emitters.count > PARTICLE_EMITTERS)
      __builtin_trap();
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  static bool started = false;
  if (!started)
  {
    xlucent_InitStates();
    gfx_SetProjection(16384, 100000.0f);
    started = true;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  xlucent_ResetStates();
  particle_Init();
  worldcoll_ModuleReset();
  worldcoll_SetMaxClass(3);
  gameloop_Clock.framesThisStep = 1;
  truck_support::FuzzTrack(g_heap, data, size,
                           [](truck_support::FuzzRng& r, uint8_t*)
                           {
                             Frames(r.s);
                             particle_ModuleReset();
                           });
  xlucent_Reset();
  return 0;
}
