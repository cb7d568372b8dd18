// particle_test.cpp -- the particle system over the loop fixture's six sectors: emitters and
// their templates, emission into per-sector groups, refiling across sectors, group release and
// the group limit, the two-ended pool, the five orientation modes, the colour of a quad, the
// side-plane test, clipping and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/particle.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/gs/gs_test_util.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
void Centre(uint32_t sector, float* x, float* z)
{
  // The mean of the outline's corners.
  const float* c = sector_Caches[sector].c;
  *x = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
  *z = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
}

uint32_t SectorOf(const EmitterGroup* g)
{
  return sector_Index(g->sector.get());
}

class Particles : public testing::Test
{
protected:
  void SetUp() override
  {
    worlddraw::Start();
    ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}), nullptr);
    meshtest::Texture("T_SQUARE_00", 64, 64);
    meshtest::Texture("T_WIDE___00", 256, 64);
    static Xform view;
    xform_Identity(&view);
    view_SetXform(&view);
    particle_Init();
  }

  Emitter* Make(int centred = 1, uint32_t mode = 0, uint32_t pass = 0)
  {
    return particle_CreateEmitter(nullptr, nullptr, pass, mode, "T_SQUARE_00", 0, centred, 2.0f,
                                  4.0f);
  }

  Particle* EmitIn(Emitter* e, uint32_t sector)
  {
    float x, z;
    Centre(sector, &x, &z);
    return particle_Emit(e, x, 1.0f, z);
  }

  static void MoveTo(Particle* p, uint32_t sector) { Centre(sector, &p->x, &p->z); }
};

TEST_F(Particles, EmittersTemplatesAndFailures)
{
  // Centred and standing on its base; extents by the texture's aspect (1:1 -> 256 x 256,
  // 4:1 -> 256 x 64).
  Emitter* c = Make(1);
  ASSERT_NE(c, nullptr);
  const QuadVertex centred[4] = {
      {1, -2, 0, 256, 0}, {1, 2, 0, 256, 256}, {-1, -2, 0, 0, 0}, {-1, 2, 0, 0, 256}};
  Emitter* b = particle_CreateEmitter(nullptr, nullptr, 0, 0, "T_WIDE___00", 0, 0, 2.0f, 4.0f);
  ASSERT_NE(b, nullptr);
  const QuadVertex base[4] = {
      {1, 0, 0, 256, 0}, {1, 4, 0, 256, 64}, {-1, 0, 0, 0, 0}, {-1, 4, 0, 0, 64}};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(std::memcmp(&c->templ[i], &centred[i], sizeof(QuadVertex)), 0) << i;
    EXPECT_EQ(std::memcmp(&b->templ[i], &base[i], sizeof(QuadVertex)), 0) << i;
  }
  EXPECT_EQ(c->depthOffset, 0.0f);
  EXPECT_EQ(c->flags, 0u);

  EXPECT_EQ(particle_CreateEmitter(nullptr, nullptr, 0, 0, "T_MISSING00", 0, 1, 1, 1), nullptr);
  for (int i = 2; i < PARTICLE_EMITTERS; ++i)
    ASSERT_NE(Make(), nullptr) << i;
  EXPECT_EQ(Make(), nullptr) << "30 emitters";
  EXPECT_EQ(particle_ActiveEmitters(), 30u);

  // Freeing gives back the emitter, its groups and their particles.
  for (uint32_t s = 0; s < 3; ++s)
    ASSERT_NE(EmitIn(c, s), nullptr);
  EXPECT_EQ(particle_FreeGroups(), 57u);
  particle_FreeEmitter(c);
  EXPECT_EQ(particle_FreeGroups(), 60u);
  EXPECT_EQ(particle_FreeParticles(), 500u);
  EXPECT_EQ(sector_Caches[0].particles.count, 0u);
  EXPECT_NE(Make(), nullptr) << "the freed record is reused";
}

TEST_F(Particles, EmissionRefilingAndRelease)
{
  Emitter* e = Make();
  Particle* p = EmitIn(e, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->scaleX, 1.0f);
  EXPECT_EQ(p->alpha, 1.0f);
  EXPECT_EQ(p->brightness, 1.0f);
  EXPECT_EQ(p->y, 1.0f);
  EXPECT_EQ(particle_Emit(e, 1e6f, 0.0f, 1e6f), nullptr) << "no sector there";
  ASSERT_EQ(sector_Caches[0].particles.count, 1u);
  auto* g0 = static_cast<EmitterGroup*>(list_GetHead(&sector_Caches[0].particles));
  EXPECT_EQ(g0->emitter.get(), e);
  EXPECT_EQ(list_NodeToItem(&sector_Caches[0].particles, sector_Caches[0].particles.head.get()),
            g0);
  EXPECT_EQ(list_NodeToItem(&sector_Caches[0].particles, nullptr), nullptr);

  // Crossing into sector 1 makes the group there in the same update, marked so it is not
  // refiled again; the emptied group of sector 0 is released in the same update.
  Particle* q = EmitIn(e, 0);
  MoveTo(p, 1);
  particle_UpdateEmitters();
  ASSERT_EQ(e->groups.count, 2u);
  ASSERT_EQ(sector_Caches[1].particles.count, 1u);
  auto* g1 = static_cast<EmitterGroup*>(list_GetHead(&sector_Caches[1].particles));
  EXPECT_EQ(g1->particles.count, 1u);
  EXPECT_EQ(g1->flags & GROUP_NEW, GROUP_NEW);
  particle_UpdateEmitters();
  EXPECT_EQ(g1->flags & GROUP_NEW, 0u) << "cleared on the next update";
  MoveTo(q, 1);
  particle_UpdateEmitters();
  EXPECT_EQ(sector_Caches[0].particles.count, 0u) << "last particle gone: group released";
  EXPECT_EQ(g1->particles.count, 2u);

  // Dead and lost particles go back to the free list; the group with them.
  p->flags |= PARTICLE_DEAD;
  q->x = q->z = 1e6f;
  particle_UpdateEmitters();
  EXPECT_EQ(e->groups.count, 0u);
  EXPECT_EQ(particle_FreeParticles(), 500u);
  EXPECT_EQ(particle_FreeGroups(), 60u);

  // 500 particles at most.
  for (int i = 0; i < PARTICLE_PARTICLES; ++i)
    ASSERT_NE(EmitIn(e, static_cast<uint32_t>(i % 6)), nullptr) << i;
  EXPECT_EQ(EmitIn(e, 0), nullptr);
}

TEST_F(Particles, SixtyFirstGroupDroppedWithOneWarningAFrame)
{
  // Emitter a holds two particles in sector 0; ten more emitters ask for all six sectors.
  Emitter* a = Make();
  Particle* p = EmitIn(a, 0);
  ASSERT_NE(EmitIn(a, 0), nullptr);
  std::vector<Emitter*> es;
  for (int i = 0; i < 10; ++i)
    es.push_back(Make());
  testing::internal::CaptureStdout();
  int made = 0;
  for (Emitter* e : es)
    for (uint32_t s = 0; s < 6; ++s)
      made += EmitIn(e, s) != nullptr;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(made, 59);
  EXPECT_EQ(particle_FreeGroups(), 0u);
  const std::string warning = "WARNING: all 60 particle groups in use; particle dropped.\n";
  EXPECT_EQ(out, warning);

  // Next frame: refiling into a sector without a group drops the particle; the warning comes
  // once for the frame however many are dropped.
  ++gameloop_FrameCounter;
  const uint32_t free = particle_FreeParticles();
  MoveTo(p, 1);
  testing::internal::CaptureStdout();
  particle_UpdateEmitters();
  EXPECT_EQ(EmitIn(es[9], 5), nullptr);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, warning);
  EXPECT_EQ(particle_FreeParticles(), free + 1);
  EXPECT_EQ(a->groups.count, 1u);
  EXPECT_EQ(static_cast<EmitterGroup*>(list_First(&a->groups))->particles.count, 1u);
}

TEST_F(Particles, PoolEndsStayPacked)
{
  float x, z;
  Centre(2, &x, &z);
  PoolParticle t{};
  t.x = x;
  t.z = z;
  t.age = 7;
  PoolParticle* a = particle_Alloc(&t, 1);
  ASSERT_EQ(a, &particle_Pool[0]);
  EXPECT_EQ(a->age, 0u);
  EXPECT_EQ(sector_Index(a->sector.get()), 2u);
  EXPECT_EQ(particle_Alloc(&t, 0), &particle_Pool[249]);
  EXPECT_EQ(particle_Alloc(&t, 0), &particle_Pool[248]);
  EXPECT_EQ(particle_FreeCount, 247);
  PoolParticle lost = t;
  lost.x = 1e6f;
  EXPECT_EQ(particle_Alloc(&lost, 1), nullptr);

  // Updates: the release answer, a lost particle, the skip flag, ageing. Records are told
  // apart by word 1.
  static std::vector<uint32_t> order;
  order.clear();
  auto update = [](PoolParticle* p) -> int
  {
    order.push_back(p->word1);
    return p->word1 == 99;
  };
  particle_Reset();
  for (uint32_t i = 0; i < 3; ++i)
  {
    t.word1 = i;
    t.update = +update;
    particle_Alloc(&t, 1);
    t.word1 = 10 + i;
    particle_Alloc(&t, 0);
  }
  particle_Pool[1].flags |= POOL_SKIP_UPDATE;
  particle_UpdateAll();
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 0, 12, 11, 10})) << "low end downwards, high upwards";
  EXPECT_EQ(particle_Pool[1].flags & POOL_SKIP_UPDATE, 0u);
  EXPECT_EQ(particle_Pool[0].age, 1u);
  EXPECT_EQ(particle_Pool[1].age, 0u);

  // Releasing a middle record moves the edge record into its place.
  particle_Pool[0].word1 = 99;
  particle_Pool[249].word1 = 99;
  order.clear();
  particle_UpdateAll();
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 99, 12, 11, 99}));
  EXPECT_EQ(particle_LowCount, 2);
  EXPECT_EQ(particle_Pool[0].word1, 2u) << "the last low record moved down";
  EXPECT_EQ(particle_HighTop, 247);
  EXPECT_EQ(particle_Pool[249].word1, 12u) << "the edge record moved up";
  EXPECT_EQ(particle_FreeCount, 246);

  // The edges: lowCount 1 -> 0, highTop 248 -> 249; a record leaving the sectors goes too.
  particle_Reset();
  t.word1 = 99;
  particle_Alloc(&t, 1);
  particle_Alloc(&t, 0);
  t.word1 = 5;
  particle_Alloc(&t, 0);
  particle_Pool[248].x = 1e6f;
  ASSERT_EQ(particle_HighTop, 247);
  particle_UpdateAll();
  EXPECT_EQ(particle_LowCount, 0);
  EXPECT_EQ(particle_HighTop, 249);
  EXPECT_EQ(particle_FreeCount, 250);

  // Full pool.
  for (int i = 0; i < PARTICLE_POOL; ++i)
    ASSERT_NE(particle_Alloc(&t, i & 1), nullptr);
  EXPECT_EQ(particle_Alloc(&t, 1), nullptr);
  EXPECT_EQ(particle_LowCount + (249 - particle_HighTop), 250);
}

struct ModeCase
{
  uint32_t mode;
  int32_t angle;
  float velocity[3];
  float eye[3];
  float x[3], y[3], z[3];
};

TEST_F(Particles, OrientationModes)
{
  // Particle at (0, 0, 0) with scales 2 and 3; the eye on +z (d = (0, 0, 1)) or on the
  // particle itself (d = (1, 0, 0)).
  const ModeCase cases[] = {
      {0, 0, {0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {0, 16384, {0, 0, 0}, {0, 0, 10}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {1, 0, {0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {2, 0, {0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {2, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
      {3, 0, {0, 0, 0}, {0, 0, 10}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {4, 0, {0, 2, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {4, 0, {0, 0, 0}, {0, 0, 10}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  const Xform* saved = view_Current;
  for (const ModeCase& c : cases)
  {
    Emitter* e = Make(1, c.mode);
    Particle p{};
    p.scaleX = 2.0f;
    p.scaleY = 3.0f;
    p.angle = c.angle;
    std::memcpy(&p.vx, c.velocity, 12);
    EmitterGroup g{};
    g.emitter = e;
    Xform eye;
    xform_Translation(&eye, -c.eye[0], -c.eye[1], -c.eye[2]);
    view_Current = &eye;
    const int32_t depth = mstack_Depth;
    particle_PushMatrix(&p, &g);
    EXPECT_EQ(mstack_Depth, depth + 1);
    mstack_Pop();
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_NEAR(particle_Xform.mtx[k], 2.0f * c.x[k], 1e-6) << "mode " << c.mode << " X" << k;
      EXPECT_NEAR(particle_Xform.mtx[3 + k], 3.0f * c.y[k], 1e-6) << "mode " << c.mode << " Y" << k;
      EXPECT_NEAR(particle_Xform.mtx[6 + k], c.z[k], 1e-6) << "mode " << c.mode << " Z" << k;
    }
    particle_FreeEmitter(e);
  }
  view_Current = saved;

  // The translation is the position and the inverse half undoes it.
  Emitter* e = Make(1, 3);
  Particle p{};
  p.x = 3.0f;
  p.y = -2.0f;
  p.z = 40.0f;
  p.scaleX = p.scaleY = 1.0f;
  p.angle = 5000;
  EmitterGroup g{};
  g.emitter = e;
  particle_PushMatrix(&p, &g);
  mstack_Pop();
  const Xform& xf = particle_Xform;
  EXPECT_EQ(xf.trans[2], 40.0f);
  const float back[3] = {p.x, p.y, p.z};
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(xf.invMtx[r] * back[0] + xf.invMtx[3 + r] * back[1] + xf.invMtx[6 + r] * back[2] +
                    xf.invTrans[r],
                0.0f, 1e-4);
}

TEST_F(Particles, EachOrientationModeDrawnAsASequence)
{
  // One checkered particle per mode sweeps across in front of the eye, rolling and turning its
  // velocity; every frame shows it, moving the same way, and goes to FRAMES_DIR/<mode>/.
  const char* names[] = {"0-fixed", "1-turn-x", "2-upright", "3-facing", "4-streak"};
  constexpr int FRAMES = 8;
  for (uint32_t mode = 0; mode < 5; ++mode)
  {
    SCOPED_TRACE(names[mode]);
    const std::filesystem::path dir = std::filesystem::path(FRAMES_DIR) / names[mode];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Emitter* e = Make(1, mode);
    ASSERT_NE(e, nullptr);
    EmitterGroup g{};
    g.emitter = e;
    float lastX = -1.0f;
    int direction = 0;
    for (int f = 0; f < FRAMES; ++f)
    {
      Particle p{};
      p.x = -9.0f + 18.0f * f / (FRAMES - 1);
      p.y = 2.0f;
      p.z = 30.0f;
      p.scaleX = p.scaleY = 2.5f;
      p.angle = 8192 * f;
      const float turn = 0.785398f * f;
      p.vx = std::cos(turn);
      p.vy = std::sin(turn);
      p.vz = 0.5f;
      p.brightness = p.alpha = 1.0f;
      ps2mesh_ResetBuffers();
      rstate_Push();
      rstate_Reset();
      rstate_SetColorCombine(3, 1, 1, 1, 0);
      rstate_SetAlphaCombine(3, 1, 1, 1, 0);
      tex_Bind(e->texture.get());
      particle_PushMatrix(&p, &g);
      particle_DrawQuad(e, &p, 1);
      mstack_Pop();
      rstate_Pop(1);
      grBufferSwap(1);
      uint32_t w = 0, h = 0;
      const std::vector<uint32_t> px = backtest::Frame(&w, &h);
      ASSERT_EQ(px.size(), size_t{w} * h);
      char name[32];
      std::snprintf(name, sizeof name, "frame_%02d.png", f);
      EXPECT_TRUE(gstest::WritePng((dir / name).string(), w, h, px));
      size_t lit = 0;
      double sumX = 0.0;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          if (px[size_t{y} * w + x] & 0xFFFFFF)
            ++lit, sumX += x;
      ASSERT_GT(lit, 500u) << "frame " << f;
      const float meanX = static_cast<float>(sumX / lit);
      if (f > 0)
      {
        const int d = meanX > lastX ? 1 : meanX < lastX ? -1 : 0;
        EXPECT_NE(d, 0) << "frame " << f;
        if (f == 1)
          direction = d;
        EXPECT_EQ(d, direction) << "frame " << f;
      }
      lastX = meanX;
    }
    particle_FreeEmitter(e);
  }
}

TEST_F(Particles, QuadColourFromTheParticle)
{
  Emitter* e = Make();
  Particle p{};
  p.brightness = 0.5f;
  p.alpha = 0.5f;
  p.x = p.y = 0.0f;
  p.z = 50.0f;
  p.scaleX = p.scaleY = 1.0f;
  EmitterGroup g{};
  g.emitter = e;
  rstate_Push();
  particle_PushMatrix(&p, &g);
  particle_DrawQuad(e, &p, 1);
  EXPECT_EQ(rstate_Current().constantColor, 0x7F7F7F7Fu);

  // Lit: each channel (l + 1) / 2 of the light at the particle, red from the third.
  e->lit = 1;
  p.brightness = 1.0f;
  p.alpha = 1.0f;
  mesh3d_ResetLightRange();
  const float saved[3] = {mesh3d_ColorState.ambient[0], mesh3d_ColorState.ambient[1],
                          mesh3d_ColorState.ambient[2]};
  mesh3d_ColorState.ambient[0] = 0.0f; // blue
  mesh3d_ColorState.ambient[1] = 0.5f;
  mesh3d_ColorState.ambient[2] = 1.0f; // red
  particle_DrawQuad(e, &p, 1);
  EXPECT_EQ(rstate_Current().constantColor, 0xFFFFBF7Fu);
  std::memcpy(mesh3d_ColorState.ambient, saved, sizeof(saved));

  // Without the flag the caller's colour stands; the view quad holds the template moved.
  rstate_SetConstantColor(0x12345678);
  particle_DrawQuad(e, &p, 0);
  EXPECT_EQ(rstate_Current().constantColor, 0x12345678u);
  EXPECT_FLOAT_EQ(e->viewQuad[0].z, 50.0f);
  EXPECT_FLOAT_EQ(e->viewQuad[3].u, 0.0f);
  EXPECT_FLOAT_EQ(e->viewQuad[3].v, 256.0f);
  e->depthOffset = 5.0f;
  particle_DrawQuad(e, &p, 0);
  EXPECT_FLOAT_EQ(e->viewQuad[0].z, 55.0f);
  mstack_Pop();
  rstate_Pop(1);
}

TEST_F(Particles, SidePlanesClippingAndProjection)
{
  const QuadVertex in[3] = {{-1, -1, 100, 0, 0}, {1, -1, 100, 1, 0}, {0, 1, 100, 0, 1}};
  uint32_t mask = 99;
  ASSERT_TRUE(particle_TestTriangle(&in[0], &in[1], &in[2], &mask));
  EXPECT_EQ(mask, 0u);
  // Behind the viewer: not drawn even though it crosses side planes.
  const QuadVertex behind[3] = {{-1000, -1, -5, 0, 0}, {1000, -1, -5, 1, 0}, {0, 1, -1, 0, 1}};
  EXPECT_FALSE(particle_TestTriangle(&behind[0], &behind[1], &behind[2], &mask));
  // Wholly beyond plane 0 (x below) and wholly beyond plane 3 (y above).
  const QuadVertex left[3] = {{-1000, 0, 100, 0, 0}, {-900, 0, 100, 0, 0}, {-950, 5, 100, 0, 0}};
  EXPECT_FALSE(particle_TestTriangle(&left[0], &left[1], &left[2], &mask));
  const QuadVertex high[3] = {{0, 1000, 100, 0, 0}, {5, 900, 100, 0, 0}, {-5, 950, 100, 0, 0}};
  EXPECT_FALSE(particle_TestTriangle(&high[0], &high[1], &high[2], &mask));
  // One corner past the left plane: that plane alone.
  const QuadVertex cross[3] = {{-1000, 0, 100, 0, 0}, {1, -1, 100, 8, 0}, {1, 1, 100, 8, 8}};
  ASSERT_TRUE(particle_TestTriangle(&cross[0], &cross[1], &cross[2], &mask));
  EXPECT_EQ(mask, 1u);

  // A triangle cut by one plane becomes a quad, drawn as a fan of two; one cut by two planes
  // at a corner a pentagon, three; every drawn piece takes the same packet space.
  const uint32_t m0 = worlddraw::Mark();
  particle_ClipAndDrawTriangle(&in[0], &in[1], &in[2], 0);
  const uint32_t one = worlddraw::Mark() - m0;
  ASSERT_GT(one, 0u);
  const uint32_t m1 = worlddraw::Mark();
  particle_ClipAndDrawTriangle(&cross[0], &cross[1], &cross[2], mask);
  EXPECT_EQ(worlddraw::Mark() - m1, 2 * one);
  // Just beyond the lower left corner at z 100, the other two corners inside near it.
  const float* nx = gfx_Projection.frustumNormals[0];
  const float* ny = gfx_Projection.frustumNormals[2];
  const float X = nx[2] * 100.0f / nx[0], Y = ny[2] * 100.0f / ny[1];
  const QuadVertex corner[3] = {
      {-X - 5, -Y - 5, 100, 0, 0}, {0, -Y + 5, 100, 8, 0}, {-X + 5, 0, 100, 8, 8}};
  ASSERT_TRUE(particle_TestTriangle(&corner[0], &corner[1], &corner[2], &mask));
  EXPECT_EQ(mask, 5u) << "below x and below y";
  const uint32_t m2 = worlddraw::Mark();
  particle_ClipAndDrawTriangle(&corner[0], &corner[1], &corner[2], mask);
  EXPECT_EQ(worlddraw::Mark() - m2, 3 * one) << "a pentagon: three fan triangles";

  // Projection: 1/16-pixel snap, depth 16777000 / z (or 16777000 under z 1), q clamped.
  const ProjectionState& ps = gfx_Projection;
  ScreenVertex v;
  particle_Project(&v, {3.3f, -2.1f, 40.0f, 7.0f, 9.0f});
  const float q = ps.nearZ / 40.0f;
  EXPECT_FLOAT_EQ(v.x,
                  std::trunc(0.5f + 16.0f * (ps.depthScale * q * 3.3f - ps.screenOffsetX)) / 16.0f);
  EXPECT_FLOAT_EQ(v.y, std::trunc(0.5f + 16.0f * (ps.depthScale * q * -2.1f - ps.screenOffsetY)) /
                           16.0f);
  EXPECT_FLOAT_EQ(v.z, 16777000.0f / 40.0f);
  EXPECT_EQ(v.s0, 7.0f);
  EXPECT_EQ(v.t1, 9.0f);
  particle_Project(&v, {0, 0, 0.5f, 0, 0});
  EXPECT_EQ(v.z, 16777000.0f);
  EXPECT_LE(v.oow, 1.0f);
  particle_Project(&v, {0, 0, 1e9f, 0, 0});
  EXPECT_EQ(v.oow, 1.5260652e-05f);
}

TEST_F(Particles, SectorGroupsDrawnByPass)
{
  static std::vector<uint32_t> drawn;
  drawn.clear();
  auto draw = [](EmitterGroup* g) { drawn.push_back(g->emitter->pass); };
  const uint32_t passes[] = {3, 0, 4, 1, 0, 2};
  for (uint32_t pass : passes)
  {
    Emitter* e = particle_CreateEmitter(nullptr, +draw, pass, 0, "T_SQUARE_00", 0, 1, 1, 1);
    EmitIn(e, 4);
  }
  particle_DrawSectorGroups(&sector_Caches[4].particles);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(SectorOf(static_cast<EmitterGroup*>(list_GetHead(&sector_Caches[4].particles))), 4u);
}
} // namespace
