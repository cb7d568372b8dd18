// particle_bench.cpp -- one frame of the truck racer's particle driver with the pool full: 1,024
// particles of one work kind (generic cards, dust cards, smoke cards) in front of a camera,
// with 32 live emitters updating beside them; the cards queued on the translucency bins, the
// bins and the card vertices given back after each frame (the bins are not drawn). Real clock.
#include <benchmark/benchmark.h>

#include <cmath>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_view.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mstack.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/xlucent.h"

namespace
{
// The static image: records are reached by 32-bit addresses.
ParticleType g_type;
Ptr32<void> g_table[1];
TmuTexture g_texture;
Ptr32<TmuTexture> g_frames[4];
ParticleEmitter g_emitter;
View g_view;

void Fill(int16_t work, int16_t card)
{
  xlucent_ResetStates();
  particle_Init();
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 5, 0, 0, 5, 100);
  gameloop_Clock.framesThisStep = 1;
  for (auto& f : g_frames)
    f = &g_texture;
  g_type = ParticleType{};
  g_type.frameCount = 4;
  g_type.textures = g_frames;
  g_type.work = work, g_type.cardDraw = card, g_type.meshDraw = -1, g_type.collide = -1;
  g_type.drag = 0.01f, g_type.sizeLimit = 4.0f;
  g_table[0] = &g_type;
  sector_ParticleTypes = g_table;
  sector_ParticleTypeCount = 1;
  for (int i = 0; i < PARTICLE_POOL; ++i)
  {
    // A field of cards 30-330 ft ahead, drifting.
    const float p[3] = {static_cast<float>(i % 32) * 6.0f - 93.0f,
                        static_cast<float>((i / 32) % 8) * 4.0f,
                        30.0f + static_cast<float>(i / 32) * 10.0f};
    const float v[3] = {0.01f, 0.02f, 0.0f};
    Particle* q = particle_Emit(&g_type, p, v);
    q->flags = PF_DRAG;
    q->life = PARTICLE_ENDLESS;
    q->frameDelay = 4;
    q->size = 1.5f, q->sizeDelta = 0.001f;
    q->alphaDelta = 0.0f;
  }
  // Emitters in view that never emit (the pool is full) but run their update each frame.
  g_emitter = ParticleEmitter{};
  g_emitter.type = &g_type;
  g_emitter.flags = EF_RANDOM;
  g_emitter.rate = 1.0f;
  g_emitter.position[2] = 60.0f;
  g_emitter.direction[1] = 1.0f;
  for (int i = 0; i < PARTICLE_EMITTERS; ++i)
    particle_AddEmitter(&g_emitter, 1);
  truck_support::TakeDebugLog();
}

void Frames(benchmark::State& state, int16_t work, int16_t card)
{
  Fill(work, card);
  for (auto _ : state)
  {
    particle_UpdateAll();
    xlucent_Reset();
    particle_FreeFrameSlots();
  }
  state.counters["live"] = static_cast<double>(particle_Active.count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  particle_ModuleReset();
}

void BM_FrameGenericCards(benchmark::State& state)
{
  Frames(state, 0, 0);
}
BENCHMARK(BM_FrameGenericCards)->Unit(benchmark::kMicrosecond);

void BM_FrameDustCards(benchmark::State& state)
{
  Frames(state, 1, 1);
}
BENCHMARK(BM_FrameDustCards)->Unit(benchmark::kMicrosecond);

void BM_FrameSmokeCards(benchmark::State& state)
{
  Frames(state, 2, 0);
}
BENCHMARK(BM_FrameSmokeCards)->Unit(benchmark::kMicrosecond);
} // namespace
