// particle_bench.cpp -- one frame of the truck racer's particle driver with the pool full: 1,024
// particles of one work kind (generic cards, dust cards, smoke cards) in front of a camera,
// with 32 live emitters updating beside them; the cards queued on the translucency bins, the
// bins and the card vertices given back after each frame (the bins are not drawn). Beside it,
// one frame of 40 trail strips of 25 points and 20 spark showers on the loop fixture, updated
// and drawn through the immediate triangles (no texture bound: the back end sends nothing).
// Real clock.
#include <benchmark/benchmark.h>

#include <cmath>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mstack.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/skid.h"
#include "truck/engine/spark.h"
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
uint8_t g_heap[1 << 21];
SkidStyle g_style{"Bench", "", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0, 0, 0, 0, 0.05f};
Ptr32<SkidStrip> g_slots[40];
SkidStrip* g_strips[40]; // the slots are cleared once the producer stops
SparkShower* g_showers[20];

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

void BM_FrameTrailsAndSparks(benchmark::State& state)
{
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  if (truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())) == nullptr)
  {
    state.SkipWithError("the loop fixture did not load");
    return;
  }
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 5, 0, 0, 5, 100);
  const float up[3] = {0, 1, 0};
  // Strips side by side 30-126 ft ahead, their sides turning back and forth so every point
  // stays; kept (persistent) however long the frame counter stands still.
  for (int k = 0; k < 40; ++k)
  {
    SkidStrip* strip = nullptr;
    for (int i = 0; i < 25; ++i)
    {
      const float turn = (i & 1) ? 0.17f : 0.0f;
      const float at[3] = {static_cast<float>(k) * 5.0f - 100.0f, -2.0f,
                           30.0f + 4.0f * static_cast<float>(i)};
      const float side[3] = {std::cos(turn), 0, -std::sin(turn)};
      strip = skid_AddPoint(strip, &g_slots[k], &sector_Array[k % sector_Count],
                            skid_NewPoint(&g_style, at, side, up, 0.8f, 1.0f), 0);
    }
    if (strip != nullptr)
      strip->flags |= SKIDSTRIP_PERSISTENT;
    g_strips[k] = strip;
  }
  // Showers of endless life standing in view (thrown at no speed, so they stay there).
  const float zero[3] = {0, 0, 0};
  for (int k = 0; k < 20; ++k)
  {
    const float at[3] = {static_cast<float>(k) * 8.0f - 80.0f, 5.0f, 60.0f};
    g_showers[k] = spark_Emit(nullptr, at, zero, zero, nullptr, 32000, k % SPARK_RAMPS, 0.5f, 0.0f,
                              1.5f, 0.5f);
  }
  truck_support::TakeDebugLog();
  uint32_t triangles = 0;
  for (auto _ : state)
  {
    gameloop_AdvanceFrame(1, 0);
    skid_BeginDraw();
    for (SkidStrip* strip : g_strips)
      skid_DrawStrip(strip);
    triangles = skid_TrianglesDrawn();
    skid_EndDraw();
    spark_BeginDraw();
    for (SparkShower* shower : g_showers)
      if (shower != nullptr)
        spark_Update(shower);
    spark_EndDraw();
  }
  state.counters["strip_triangles"] = static_cast<double>(triangles);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  sector_UnloadCache();
}
BENCHMARK(BM_FrameTrailsAndSparks)->Unit(benchmark::kMicrosecond);
} // namespace
