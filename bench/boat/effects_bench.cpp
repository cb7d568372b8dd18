// effects_bench.cpp -- one frame of the particle system and the text with every pool full: 500
// emitter particles in 60 groups (ten plume emitters in each of the loop fixture's six
// sectors), 250 loose pool particles (drawn as quads like the boats' own), 300 queued glyphs
// in two fonts. Timed on the real clock: the main processor's update (pool, emitters, refiling)
// and drawing (every sector's pool passes and groups, the text flush), up to the frame packet's
// end; the frame is not sent, so the figure does not depend on the GS stand-in's field thread
// (run it with CONSOLE_CLOCK=virtual to keep that thread idle; the timing is the host's clock).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
using Clock = std::chrono::steady_clock;

uint32_t Texel(uint32_t x, uint32_t y)
{
  return ((x ^ y) & 8) ? 0xFFFFFFFF : 0x80808080;
}

Emitter* s_quad; // the pool particles' quad

int PoolUpdate(PoolParticle* p)
{
  p->x += p->f[0];
  p->z += p->f[1];
  p->f[0] = -p->f[0];
  p->f[1] = -p->f[1];
  return 0;
}

void PoolDraw(PoolParticle* p)
{
  Particle q{};
  q.x = p->x;
  q.y = p->y;
  q.z = p->z;
  q.scaleX = q.scaleY = 1.0f;
  q.alpha = 0.8f;
  q.brightness = p->f[4];
  EmitterGroup g{};
  g.emitter = s_quad;
  particle_PushMatrix(&q, &g);
  particle_DrawQuad(s_quad, &q, 1);
  mstack_Pop();
}

void Fail(const char* what)
{
  std::fprintf(stderr, "effects bench: %s\n", what);
  std::abort();
}

void Centre(uint32_t sector, float* p)
{
  const float* c = sector_Caches[sector].c;
  p[0] = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
  p[1] = 2.0f;
  p[2] = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
}

Xform s_view;

// Built once: the benchmark runs its function more than once, and a second start-up would reset
// the GS under its own field thread.
void Build()
{
  static bool built = false;
  if (built)
    return;
  built = true;
  worlddraw::Start();
  if (!worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}))
    Fail("the track");
  // The eye high outside sector 0 looking across the loop: every particle in front of it.
  float eye[3], at[3];
  Centre(0, eye);
  Centre(3, at);
  eye[0] *= 2.5f;
  eye[2] *= 2.5f;
  eye[1] = 400.0f;
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&s_view, eye, at, up);
  view_SetXform(&s_view);
  for (const char* t : {"T_XSTEA_A01", "T_FSMOKPA20", "T_FSPLA_A20"})
    meshtest::Texture(t, 64, 64);
  static uint32_t data[16];
  for (const char* t : {"T_TFONTLG90", "T_TFONTSM10"})
  {
    backtest::WriteTexture(t, 256, 64, Texel);
    tex_DownloadKind2(t, 256, 64, 13, data, nullptr, -1);
  }
  particle_Init();
  steam_Init();
  text_Init();
  if (!text_LoadFont(0) || !text_LoadFont(1))
    Fail("the fonts");
  // Ten plumes that no longer emit, their particles kept alive: 500 in 60 groups.
  for (int e = 0; e < 10; ++e)
  {
    SteamRecord r{};
    r.type = static_cast<uint8_t>(e % 2 ? 7 : 3);
    r.flags = STEAM_LINE;
    r.direction[1] = 1.0f;
    r.width = r.height = 3.0f;
    r.brightnessLow = 0.5f;
    r.brightnessHigh = 0.9f;
    r.scaleFactor = r.alphaFactor = r.velocityFactor = 1.0f;
    r.spinDegrees = 2;
    if (steam_Create(&r) != e)
      Fail("a plume");
  }
  for (int i = 0; i < PARTICLE_PARTICLES; ++i)
  {
    float p[3];
    const uint32_t sector = static_cast<uint32_t>((i / 10) % 6);
    Centre(sector, p);
    p[0] += 0.1f * static_cast<float>(i % 7);
    p[2] += 0.1f * static_cast<float>(i % 5);
    Particle* q = particle_Emit(steam_Slots[i % 10].emitter, p[0], p[1], p[2]);
    if (!q)
      Fail("an emitter particle");
    q->alpha = 0.9f;
    q->angle = i * 300;
  }
  if (particle_FreeGroups() != 0 || particle_FreeParticles() != 0)
    Fail("the groups and particles");
  s_quad =
      particle_CreateEmitter(nullptr, nullptr, 0, PARTICLE_FACING, "T_FSPLA_A20", 1, 1, 2.0f, 2.0f);
  for (int i = 0; i < PARTICLE_POOL; ++i)
  {
    PoolParticle t{};
    Centre(static_cast<uint32_t>(i % 6), &t.x);
    t.x += 0.1f * static_cast<float>(i % 9);
    t.f[0] = 0.25f;
    t.f[1] = -0.25f;
    t.f[4] = 0.75f;
    t.update = &PoolUpdate;
    t.draw = &PoolDraw;
    if (!particle_Alloc(&t, i & 1))
      Fail("a pool particle");
  }
}

// One frame's update: what the race loop runs each frame.
void Update()
{
  ++gameloop_FrameCounter;
  particle_UpdateAll();
  particle_UpdateEmitters();
}

// One frame's drawing: every sector's pool ends and groups, then 300 glyphs queued and flushed.
void Draw()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector* s = &sector_Sectors[i];
    particle_DrawPass(1, s);
    particle_DrawPass(0, s);
    particle_DrawSectorGroups(&sector_Caches[i].particles);
  }
  for (int line = 0; line < 10; ++line)
  {
    text_SetFont(line & 1);
    text_SetFlags(line % 3 == 0   ? TEXT_PROPORTIONAL | TEXT_RIGHT
                  : line % 3 == 1 ? TEXT_PROPORTIONAL | TEXT_CENTRE_X
                                  : TEXT_PROPORTIONAL);
    text_Print("LAP 3/3 TIME 01:23.45 POS", 320.0f, 40.0f + 30.0f * line); // 25 glyphs
  }
  text_Printf(20.0f, 400.0f, "SPEED %03d MPH %f", 87, 12.5); // 25 more
  text_Printf(20.0f, 420.0f, "%s %d", "FIELD", 123456);      // 12 of the 300
  text_Print("BOOST READY 1234!!", 20.0f, 440.0f);           // 299 in all
  if (text_QueueCount != 299)
    Fail("the glyph queue");
  text_Flush();
}

void BM_EffectsAndTextMainProcessor(benchmark::State& state)
{
  Build();
  ps2disp_BeginFrame();
  Update();
  Draw();
  dmaPktEnd();
  dmaPktBegin();
  double total = 0, update = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    ps2disp_BeginFrame();
    Update();
    const auto t1 = Clock::now();
    Draw();
    const auto t2 = Clock::now();
    total += std::chrono::duration<double>(t2 - t0).count();
    update += std::chrono::duration<double>(t1 - t0).count();
    state.PauseTiming();
    dmaPktEnd();
    dmaPktBegin(); // not sent: the next frame takes the other buffer
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = total * 1000.0 / n;
  state.counters["update_ms"] = update * 1000.0 / n;
  state.counters["share_of_goal"] = total * 1000.0 / n / 1.0; // goal 1 ms
  state.counters["emitter_particles"] = PARTICLE_PARTICLES - particle_FreeParticles();
  state.counters["groups"] = PARTICLE_GROUPS - particle_FreeGroups();
  state.counters["pool_particles"] = PARTICLE_POOL - particle_FreeCount;
}
BENCHMARK(BM_EffectsAndTextMainProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
