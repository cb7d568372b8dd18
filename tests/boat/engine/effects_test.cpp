// effects_test.cpp -- steam plumes, collision particles and splashes over the loop fixture:
// plume slots, phases and brightness, the random draws of a line and a ring plume, the kinds
// materials start, contact strength and direction, the kinds' colours, sources that expire,
// and a splash's two phases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tests/support/boat/effect_standins.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkr2/r2_track.h"

namespace
{
// Gives each test the loop track, an identity view, the sprite textures and freshly initialised
// effect modules. Tests change the shared globals freely, because SetUp puts the physics flags,
// frame factor and generator back before the next one.
class Effects : public testing::Test
{
protected:
  void SetUp() override
  {
    worlddraw::Start();
    ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}), nullptr);
    static Xform view;
    xform_Identity(&view);
    view_SetXform(&view);
    // The textures are made before the modules start, since creating a plume whose texture is
    // missing fails with -2.
    for (const char* t : {"T_XSTEA_A01", "T_XSTEA_A02", "T_FSMOKPA20", "T_FFIREPA20", "TBFCOLLPA20",
                          "T_FICE_PA00", "T_FSPAR_A00", "T_FSPLA_B20"})
      meshtest::Texture(t, 64, 64);
    particle_Init();
    steam_Init();
    collpart_Init();
    splash_Init();
    // Bit 1 lets an object throw particles. Tests clear it, or add bit 2, to see spawns refused.
    boat_fakes::PhysFlags = 0x2;
    gameloop_TicksPerFrame = 1.0f;
    // A fixed seed makes the random draws the same whatever tests ran before.
    rand_Seed();
    Centre(0, centre);
  }

  static void Centre(uint32_t sector, float* p)
  {
    // The mean of the outline's corners.
    const float* c = sector_Caches[sector].c;
    // The outline is stored as four x, z pairs, so even indices average to x and odd ones to z.
    p[0] = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
    p[1] = 5.0f;
    p[2] = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
  }

  // The numbers are picked to tell results apart: extents 0.3 and 0.4 give a ring radius of
  // exactly 0.5, a direction of length 2 shows whether it was normalised, and factors of 1 keep
  // size, alpha and speed from decaying.
  SteamRecord Plume(uint32_t type, uint16_t flags)
  {
    SteamRecord r{};
    r.type = static_cast<uint8_t>(type);
    r.flags = flags;
    std::memcpy(r.position, centre, sizeof(centre));
    r.extent[0] = 0.3f;
    r.extent[2] = 0.4f;
    r.direction[1] = 2.0f;
    r.width = r.height = 2.0f;
    r.rate = 0.5f;
    r.brightnessLow = 0.25f;
    r.brightnessHigh = 0.75f;
    r.scaleFactor = r.alphaFactor = r.velocityFactor = 1.0f;
    r.spinDegrees = 2;
    return r;
  }

  // Collects an emitter's particles over all its groups, as one emitter may own several. The
  // pointers stay usable only while the particles live.
  static std::vector<Particle*> ParticlesOf(Emitter* e)
  {
    std::vector<Particle*> out;
    for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
         g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
      for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
           p = static_cast<Particle*>(list_Next(&g->particles, p)))
        out.push_back(p);
    return out;
  }

  float centre[3];
};

TEST_F(Effects, PlumeSlotsPhasesAndBrightness)
{
  // Phases by sequence number: 0.09876543 n, scaled by 0.741369 until not above 1.1234568.
  const float phases[] = {0.0f, 0.09876543f, 0.19753086f, 0.2962963f};
  SteamRecord r = Plume(0, STEAM_LINE);
  for (float want : phases)
  {
    const int slot = steam_Create(&r);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(steam_Slots[slot].phase, want, 1e-6) << slot;
  }
  // The next ten plumes take sequence numbers 4 to 13, which reaches past the bound: number 11 is
  // still under it, while 12 is the first to be scaled, from 1.185 to about 0.879.
  for (int i = 4; i < 14; ++i)
    ASSERT_EQ(steam_Create(&r), i);
  EXPECT_NEAR(steam_Slots[11].phase, 1.0864197f, 1e-6) << "not above the bound: kept";
  EXPECT_NEAR(steam_Slots[12].phase, 1.1851852f * 0.741369f, 1e-6);
  EXPECT_NEAR(steam_Slots[13].phase, 1.2839506f * 0.741369f, 1e-6);
  EXPECT_EQ(steam_Slots[13].sequence, 13u);
  // Spin is converted to 65536 units a circle: 2 degrees * 65536 / 360 = 364.09, cut to 364.
  EXPECT_EQ(steam_Slots[13].spin, 364);
  EXPECT_EQ(steam_Slots[13].emitter->owner.get(), &steam_Slots[13]);

  // Brightness: range high - low, capped so base + range stays within 1.
  struct
  {
    // In the second row high - low would be 0.8, but only 0.3 is left above a base of 0.7.
    float low, high, base, range;
  } const bright[] = {
      {0.25f, 0.75f, 0.25f, 0.5f}, {0.7f, 1.5f, 0.7f, 0.3f}, {0.9f, 0.95f, 0.9f, 0.05f}};
  for (const auto& b : bright)
  {
    r.brightnessLow = b.low;
    r.brightnessHigh = b.high;
    const int slot = steam_Create(&r);
    ASSERT_GE(slot, 0);
    EXPECT_FLOAT_EQ(steam_Slots[slot].brightnessBase, b.base);
    EXPECT_NEAR(steam_Slots[slot].brightnessRange, b.range, 1e-6);
  }

  // Line direction normalised ((1, 0, 0) when zero), ring radius from x and z.
  EXPECT_FLOAT_EQ(steam_Slots[0].direction[1], 1.0f);
  r = Plume(1, STEAM_RING);
  int ring = steam_Create(&r);
  // The radius is the length of the x and z extents: the square root of 0.09 + 0.16 is 0.5.
  EXPECT_FLOAT_EQ(steam_Slots[ring].extent[0], 0.5f);
  EXPECT_FLOAT_EQ(steam_Slots[ring].direction[1], 2.0f) << "a ring's direction is copied";
  r = Plume(1, STEAM_LINE);
  std::memset(r.direction, 0, sizeof(r.direction));
  ring = steam_Create(&r);
  EXPECT_FLOAT_EQ(steam_Slots[ring].direction[0], 1.0f);

  // Moving and switching: slots -1 and 35 and groups without plumes change nothing.
  const float to[3] = {1, 2, 3};
  steam_SetPosition(to, -1);
  steam_SetPosition(to, 35);
  steam_SetPosition(to, 2);
  EXPECT_EQ(steam_Slots[2].position[2], 3.0f);
  // The group is written straight into the slot; the other plumes stay in group 0, so switching
  // group 7 must touch this one alone.
  steam_Slots[5].group = 7;
  steam_EnableGroup(0, 9);
  for (const SteamSlot& s : steam_Slots)
    EXPECT_EQ(s.flags & STEAM_DISABLED, 0u);
  steam_EnableGroup(0, 7);
  EXPECT_EQ(steam_Slots[5].flags & STEAM_DISABLED, STEAM_DISABLED);
  EXPECT_EQ(steam_Slots[4].flags & STEAM_DISABLED, 0u);
  steam_EnableGroup(1, 7);
  EXPECT_EQ(steam_Slots[5].flags & STEAM_DISABLED, 0u);

  // Failures: a texture that is not there (-2), a type past the table (-2), no slot (-1).
  steam_Reset();
  particle_Reset();
  r = Plume(0, STEAM_LINE);
  SteamRecord bad = r;
  bad.type = 11;
  EXPECT_EQ(steam_Create(&bad), -2);
  // Thirty plumes use up the emitters before the 35 slots run out. The failed create must not use
  // up a slot, as the next success is expected at 30.
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(steam_Create(&r), i);
  EXPECT_EQ(steam_Create(&r), -2) << "no emitter left";
  // Resetting the particles alone frees the emitters and leaves the slots taken. That makes it
  // possible to fill slots 30-34 and reach the other failure.
  particle_Reset();
  for (int i = 30; i < 35; ++i)
    ASSERT_EQ(steam_Create(&r), i);
  EXPECT_EQ(steam_Create(&r), -1);
  // The record from the track may sit anywhere.
  steam_Reset();
  unsigned char bytes[TRACK_EFFECT_RECORD_BYTES + 1];
  std::memcpy(bytes + 1, &r, sizeof(r));
  steam_CreateFromTrack(bytes + 1);
  EXPECT_NE(steam_Slots[0].emitter, nullptr);
}

TEST_F(Effects, LineAndRingPlumesDrawTheirRandomNumbersInOrder)
{
  SteamRecord r = Plume(3, STEAM_LINE);
  // At 1.25 a frame each plume emits exactly one particle on the first update. The line plume
  // starts at phase 0 and keeps the remainder, 0.25.
  r.rate = 1.25f;
  const int line = steam_Create(&r);
  r = Plume(1, STEAM_RING);
  r.rate = 1.25f;
  const int ring = steam_Create(&r);
  ASSERT_EQ(line, 0);
  ASSERT_EQ(ring, 1);
  const SteamType& lt = steam_Types[3];
  const SteamType& rt = steam_Types[1];

  rand_Seed();
  // Takes the numbers the update should draw, in order: two for the line plume, then two for the
  // ring. Reseeding afterwards makes the update draw the same four.
  const float l1 = rand_Float(), l2 = rand_Float(), q1 = rand_Float(), q2 = rand_Float();
  rand_Seed();
  particle_UpdateEmitters();
  std::vector<Particle*> lp = ParticlesOf(steam_Slots[line].emitter);
  std::vector<Particle*> rp = ParticlesOf(steam_Slots[ring].emitter);
  ASSERT_EQ(lp.size(), 1u);
  ASSERT_EQ(rp.size(), 1u);
  const Particle& a = *lp[0];
  // One draw scales both x and z, which keeps the particle on the line. The second draw sets
  // speed, brightness, scale, alpha and angle together.
  EXPECT_FLOAT_EQ(a.x, centre[0] + 0.3f * l1);
  EXPECT_FLOAT_EQ(a.z, centre[2] + 0.4f * l1);
  EXPECT_FLOAT_EQ(a.vy, lt.speedBase + l2 * lt.speedSpread);
  EXPECT_FLOAT_EQ(a.brightness, 0.25f + l2 * 0.5f);
  EXPECT_FLOAT_EQ(a.scaleX, 1.0f + l2 * lt.scaleSpread);
  EXPECT_FLOAT_EQ(a.alpha, std::fmin(1.0f, lt.alphaBase + l2 * lt.alphaSpread));
  EXPECT_EQ(a.angle, static_cast<int32_t>(l2 * static_cast<float>(lt.spinSpread)));
  // The draw becomes a 16-bit angle, and the same angle gives both the place on the ring and the
  // outward velocity.
  const int32_t ang = static_cast<int32_t>(std::trunc(65535.0f * q1)) & 0xFFFF;
  const Particle& b = *rp[0];
  // The scaled draw is used again for vy, which is why q2 enters twice there, on top of the
  // unnormalised direction of 2.
  const float k = q2 * rt.speedSpread;
  EXPECT_FLOAT_EQ(b.x, centre[0] + 0.5f * math_Sin(ang));
  EXPECT_FLOAT_EQ(b.z, centre[2] + 0.5f * math_Cos(ang));
  EXPECT_FLOAT_EQ(b.vx, math_Sin(ang) * (rt.speedBase + k));
  EXPECT_FLOAT_EQ(b.vy, 2.0f + q2 * k);
  EXPECT_FLOAT_EQ(steam_Slots[line].phase, 0.25f);

  // The next frame ages them (position += velocity, angle += spin) and emits again; a
  // disabled plume emits nothing.
  const float y = a.y;
  // The first argument is the on/off switch and the second the group. Both plumes are in group 0,
  // so both stop emitting while their living particles go on moving.
  steam_EnableGroup(0, 0);
  particle_UpdateEmitters();
  EXPECT_FLOAT_EQ(a.y, y + a.vy);
  EXPECT_EQ(a.age, 1u);
  EXPECT_EQ(ParticlesOf(steam_Slots[line].emitter).size(), 1u);
  steam_EnableGroup(1, 0);
  particle_UpdateEmitters();
  // The kept 0.25 plus 1.25 makes 1.5, so one particle joins the first.
  EXPECT_EQ(ParticlesOf(steam_Slots[line].emitter).size(), 2u);
}

TEST_F(Effects, MaterialsStrengthAndDirection)
{
  collpart_Load();
  for (int k = 0; k < COLLPART_KINDS; ++k)
  {
    ASSERT_NE(collpart_Emitters[k], nullptr) << k;
    EXPECT_EQ(collpart_Emitters[k]->owner.get(), &collpart_Pools[k]);
  }
  auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
  // Zeroing leaves the body pointer null, which is the case without a rigid body tested first.
  std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
  const float point[3] = {10, 0, 0}, up[3] = {0, 1, 0};
  auto active = [](int kind)
  {
    int n = 0;
    for (const CollSource& s : collpart_Pools[kind].sources)
      n += (s.flags & COLLSOURCE_ACTIVE) != 0;
    return n;
  };
  // Kind -1 means the material starts nothing. Each row is checked against every pool, so a source
  // in a wrong pool fails as well.
  struct
  {
    uint32_t material;
    int kind;
  } const table[] = {{12, 1}, {22, 1}, {11, 3},  {21, 3},  {10, 2},  {13, 2}, {20, 2}, {23, 2},
                     {0, -1}, {4, -1}, {14, -1}, {24, -1}, {99, -1}, {5, -1}, {30, -1}};
  // Drops the flags of all sources, so each check counts from zero and the next spawn takes slot 0
  // again.
  auto clear = []
  {
    for (CollKindPool& p : collpart_Pools)
      for (CollSource& s : p.sources)
        s.flags = 0;
  };
  for (const auto& row : table)
  {
    clear();
    collpart_SpawnContact(ob, row.material, point, up, 1.0f);
    for (int k = 0; k < COLLPART_KINDS; ++k)
      EXPECT_EQ(active(k), k == row.kind ? 1 : 0) << "material " << row.material << " kind " << k;
  }

  // A hull flash always takes kind 0; an object without a rigid body moves with nothing:
  // strength 0.05 and direction (1, 0, 0).
  clear();
  boat_fakes::PhysFlags = 0x6;
  collpart_SpawnContact(ob, 12, point, up, 1.0f);
  EXPECT_EQ(active(1), 0) << "physics-data bit 2 leaves out the material's kinds";
  // A negative last argument asks for the hull flash. Material 99 has no kind of its own, so the
  // source in pool 0 can only be the flash.
  collpart_SpawnContact(ob, 99, point, up, -1.0f);
  const CollSource& f = collpart_Pools[0].sources[0];
  EXPECT_EQ(f.flags, COLLSOURCE_ACTIVE | COLLSOURCE_EXPIRES);
  EXPECT_FLOAT_EQ(f.strength, 0.05f);
  EXPECT_EQ(f.direction[0], 1.0f);
  EXPECT_EQ(f.direction[1], 0.0f);
  EXPECT_FLOAT_EQ(f.position[0], 7.5f);
  EXPECT_FLOAT_EQ(f.velocity[0], 5.0f);
  EXPECT_EQ(f.scatter, 1u);

  // With a body: v = velocity x frame factor; strength s x 3.33 x 0.041838843 |v|^2 within
  // [0.05, 1]; direction n x (n x v) normalised.
  boat_fakes::PhysFlags = 0x2;
  auto& body = *static_cast<RigidBody*>(levelheap_Alloc(sizeof(RigidBody), 1));
  std::memset(static_cast<void*>(&body), 0, sizeof(RigidBody));
  ob->body = &body;
  // With the frame factor of 2 set next, v is (1, 0, 0) and |v|^2 is 1, so the strength is about
  // 0.0697, just above the lower limit.
  body.LinearVelocity_WS[0] = 0.5f;
  gameloop_TicksPerFrame = 2.0f;
  collpart_SpawnContact(ob, 11, point, up, 0.5f);
  const CollSource& s = collpart_Pools[3].sources[0];
  EXPECT_NEAR(s.strength, 0.5f * 3.33f * 0.041838843f, 1e-6);
  // With n = (0, 1, 0), n x v is (0, 0, -1) and n x that is (-1, 0, 0): the direction points
  // against the motion along the surface.
  EXPECT_FLOAT_EQ(s.direction[0], -1.0f);
  EXPECT_FLOAT_EQ(s.drift[0], 1.0f);
  // Here |v|^2 is 200 squared, 40000, far over the upper limit, so the strength must be held at 1.
  body.LinearVelocity_WS[0] = 100.0f;
  collpart_SpawnContact(ob, 11, point, up, 0.5f);
  EXPECT_EQ(collpart_Pools[3].sources[1].strength, 1.0f);

  // The spawns that ask whether the object allows particles: loaded and bit 1.
  boat_fakes::PhysFlags = 0x0;
  collpart_SpawnBoatHit(ob, point, up, 12, 1.0f);
  EXPECT_EQ(active(1), 0);
  boat_fakes::PhysFlags = 0x2;
  collpart_SpawnBoatHit(ob, point, up, 12, 1.0f);
  EXPECT_EQ(active(1), 1);
  collpart_Reset();
  collpart_SpawnBoatHit(ob, point, up, 12, 1.0f);
  EXPECT_EQ(active(1), 0) << "not loaded";

  // 45 sources a kind.
  collpart_Loaded = 1;
  clear();
  for (int i = 0; i < 50; ++i)
    collpart_SpawnContact(ob, 10, point, up, 1.0f);
  EXPECT_EQ(active(2), 45);
  const float zero[3] = {0, 0, 0};
  // Of these two calls the one with 5 leaves a source in pool 5. Its zero direction is replaced by
  // (1, 0, 0).
  collpart_SpawnBoatSpray(point, zero, up, up, 6, 1.0f);
  collpart_SpawnBoatSpray(point, zero, up, up, 5, 1.0f);
  EXPECT_EQ(active(5), 1);
  EXPECT_EQ(collpart_Pools[5].sources[0].direction[0], 1.0f);
  EXPECT_FLOAT_EQ(collpart_Pools[5].sources[0].drift[1], 2.0f) << "base velocity x frame factor";
}

TEST_F(Effects, KindColours)
{
  // Expected colours are ARGB with fractions cut off: 128 x 0.3 x 1.4285715 = 54.9 gives green
  // 0x36. Draw 4 keeps an alpha of 0x1E even when a is 0, and its red does not simply follow b:
  // 0x73 at 0.3 but 0x88 at 0.25.
  struct
  {
    int draw;
    float b, a;
    uint32_t argb;
  } const table[] = {
      {1, 0.2f, 0.4f, 0x87FF3600},                              // c 0.3: G 128 x 0.3 x 1.4285715
      {1, 1.0f, 1.0f, 0xFFFFFF80},                              // c 1: t 1
      {3, 0.2f, 0.4f, 0x87FF3600}, {2, 0.5f, 1.0f, 0xFF6E4F2D}, // R 53 + 57 + b = 110
      {2, 1.0f, 0.0f, 0x006F6C4E}, {4, 0.8f, 1.0f, 0xFFFFFFFF},  {4, 0.6f, 0.0f, 0x1EAFBEC8},
      {4, 0.3f, 0.0f, 0x1E7381AA}, {4, 0.25f, 0.0f, 0x1E8881A0}, {5, 0.1f, 0.5f, 0x7FFFFFFF},
  };
  for (const auto& row : table)
    EXPECT_EQ(collpart_Colour(row.draw, row.b, row.a), row.argb)
        << "draw " << row.draw << " b " << row.b << " a " << row.a;
}

TEST_F(Effects, SourcesEmitThenExpireAndParticlesFade)
{
  collpart_Load();
  const float point[3] = {centre[0], 5, centre[2]}, up[3] = {0, 1, 0};
  auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
  std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
  // Three sources are started: a flash, a contact of material 12 and an object source whose
  // strength of 5 must be cut to 1.
  collpart_SpawnContact(ob, 0, point, up, -1.0f);
  collpart_SpawnContact(ob, 12, point, up, 1.0f);
  collpart_SpawnObject(point, 7, 5.0f);
  EXPECT_EQ(collpart_Pools[4].sources[0].strength, 1.0f);
  EXPECT_EQ(collpart_Pools[4].sources[0].age, 1u);
  size_t most = 0;
  for (int frame = 0; frame < 200; ++frame)
  {
    // No game loop runs here, so the frame counter is moved on by hand before each update.
    ++gameloop_FrameCounter;
    particle_UpdateEmitters();
    size_t n = 0;
    for (Emitter* e : collpart_Emitters)
      n += ParticlesOf(e).size();
    most = std::max(most, n);
    if (frame == 4)
    {
      for (const CollKindPool& p : collpart_Pools)
        for (const CollSource& s : p.sources)
        {
          EXPECT_EQ(s.flags & COLLSOURCE_ACTIVE, 0u) << "inactive from age 4";
        }
    }
  }
  // Three sources must have had more than three particles alive at once, which shows that a source
  // emits more than a single one. Without this the check for a full pool below could pass with
  // nothing emitted.
  EXPECT_GT(most, 3u);
  EXPECT_EQ(particle_FreeParticles(), 500u) << "all faded";
}

TEST_F(Effects, SplashGrowsShrinksAndGoes)
{
  splash_Load();
  ASSERT_NE(splash_Emitter, nullptr);
  // Corners 0 and 2 at height 0 put the foot of the upright sprite at the particle's position,
  // which is the water height.
  EXPECT_EQ(splash_Emitter->templ[0].y, 0.0f);
  EXPECT_EQ(splash_Emitter->templ[2].y, 0.0f);
  EXPECT_EQ(splash_Emitter->mode, PARTICLE_UPRIGHT);
  boat_fakes::SetWaterHeight(3.0f);
  splash_Spawn(nullptr, 2.0f, 1.5f, centre[0], centre[2]);
  std::vector<Particle*> ps = ParticlesOf(splash_Emitter);
  ASSERT_EQ(ps.size(), 1u);
  Particle* p = ps[0];
  EXPECT_EQ(p->y, 3.0f);
  EXPECT_EQ(p->brightness, 0.75f);
  EXPECT_EQ(splash_Slots[0].inUse, 1u);
  for (int i = 1; i < SPLASH_SLOTS; ++i)
    splash_Spawn(nullptr, 1.0f, 1.0f, centre[0], centre[2]);
  // One more than the slots hold; it is dropped and replaces none of the others.
  splash_Spawn(nullptr, 1.0f, 1.0f, centre[0], centre[2]);
  EXPECT_EQ(ParticlesOf(splash_Emitter).size(), 25u) << "25 slots";
  for (int i = 1; i < SPLASH_SLOTS; ++i)
  {
    // Leaves only the first splash. The other particles are marked dead and lose their owner, so
    // the next update removes them without reaching back into slots that were just emptied.
    splash_Slots[i] = {};
    for (Particle* q : ParticlesOf(splash_Emitter))
      if (q != p)
        q->flags |= PARTICLE_DEAD, q->owner = nullptr;
  }

  // Frames count from the second update: alpha falls by 0.04 until frame 16, is 1 from there,
  // and the splash is gone at 22.
  std::vector<uint32_t> frames;
  float alpha15 = 0.0f;
  // The limit of 30 updates ends the loop even if the splash fails to free its slot.
  for (int u = 0; u < 30 && splash_Slots[0].inUse; ++u)
  {
    particle_UpdateEmitters();
    frames.push_back(splash_Slots[0].frames);
    if (splash_Slots[0].frames == 15)
    {
      // Frames read 0 after the first update, so at 15 there have been 16 steps of 0.04 and alpha
      // is 0.36.
      alpha15 = p->alpha;
      splash_Draw(static_cast<EmitterGroup*>(list_First(&splash_Emitter->groups)));
      EXPECT_FLOAT_EQ(splash_Emitter->templ[0].x, 0.6f * 2.0f) << "the larger phase";
    }
    if (splash_Slots[0].frames == 16)
    {
      EXPECT_EQ(p->alpha, 1.0f);
      EXPECT_EQ(p->y, 2.0f) << "water height - 1";
      splash_Draw(static_cast<EmitterGroup*>(list_First(&splash_Emitter->groups)));
      EXPECT_FLOAT_EQ(splash_Emitter->templ[0].x, 0.35f * 2.0f) << "the smaller phase";
      // This corner varies at random: for a size of 2 it lies between 0.4 and 0.45.
      EXPECT_GE(splash_Emitter->templ[1].x, 0.2f * 2.0f);
      EXPECT_LE(splash_Emitter->templ[1].x, 0.2f * 2.25f);
    }
  }
  EXPECT_NEAR(alpha15, 1.0f - 0.04f * 16, 1e-5);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 0u);
  // The updates read 0 to 21, and the 23rd one reaches 22 and frees the slot.
  EXPECT_EQ(frames.size(), 23u) << "gone on the update that reaches 22 frames";
  // One more update lets the emitter take back the last particle, after which the whole pool of
  // 500 is free.
  particle_UpdateEmitters();
  EXPECT_EQ(particle_FreeParticles(), 500u);
}
} // namespace
