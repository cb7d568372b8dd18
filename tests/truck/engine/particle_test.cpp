// particle_test.cpp -- the particle system on a camera at the origin looking along +z: the
// driver's life, animation and kill rules, the pools, the work functions' motion and
// animated values, world collision on the loop fixture's road, the card draws' corners, the
// area budget, and emitters' rates, ends, cones and lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mstack.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/xlucent.h"

namespace
{
// Reached by 32-bit addresses: the static image.
uint8_t s_heap[1 << 21];
ParticleType s_types[3];
Ptr32<void> s_table[3];
TmuTexture s_texture;
Ptr32<TmuTexture> s_frames[4];
Particle s_owned;
View s_view;

// The card vertex a queued record's screen vertex belongs to.
const ClipVertex& Corner(const GrVertex* v)
{
  return *reinterpret_cast<const ClipVertex*>(reinterpret_cast<const uint8_t*>(v) -
                                              offsetof(ClipVertex, screen));
}

class TruckParticle : public ::testing::Test
{
protected:
  void SetUp() override
  {
    xlucent_ResetStates();
    xlucent_Reset();
    particle_Init();
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&s_view, 0, 0, 0, 0, 0, 100);
    gameloop_Clock.framesThisStep = 1;
    for (auto& f : s_frames)
      f = &s_texture;
    for (int i = 0; i < 3; ++i)
    {
      s_types[i] = ParticleType{};
      s_types[i].id = 7;
      s_types[i].frameCount = 4;
      s_types[i].textures = s_frames;
      s_types[i].cardDraw = 0, s_types[i].meshDraw = -1, s_types[i].work = 0;
      s_types[i].collide = -1;
      s_table[i] = &s_types[i];
    }
    s_types[2].id = 9;
    sector_ParticleTypes = s_table;
    sector_ParticleTypeCount = 3;
    particle_SetDefaults();
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    particle_ModuleReset();
    xlucent_Reset();
  }

  // A particle of type i at p, motionless, weightless, with a life.
  static Particle* At(int i, float x, float y, float z, int16_t life = 100)
  {
    const float p[3] = {x, y, z};
    Particle* q = particle_Emit(&s_types[i], p, nullptr);
    EXPECT_NE(q, nullptr);
    q->flags = 0;
    q->life = life;
    q->sizeDelta = q->scaleDelta = q->alphaDelta = 0.0f;
    q->gravity = 0.0f;
    return q;
  }

  static void Frame()
  {
    particle_UpdateAll();
    particle_FreeFrameSlots();
  }

  static bool Live(const Particle* p) { return !(p->state & PS_DEAD); }
};

TEST_F(TruckParticle, LivesEndBelowZeroAndEndlessOnesNever)
{
  Particle* endless = At(0, 0, 0, 50, PARTICLE_ENDLESS);
  Particle* once = At(0, 0, 0, 50, 0);
  Frame();
  EXPECT_TRUE(Live(endless));
  EXPECT_FALSE(Live(once)) << "life 0 goes to -1 in the first update";
  for (int f = 0; f < 3000; ++f)
    Frame();
  EXPECT_TRUE(Live(endless));
  EXPECT_EQ(endless->life, PARTICLE_ENDLESS);
  EXPECT_EQ(particle_FreeCount(), PARTICLE_POOL - 1) << "the dead one back in the pool";
}

TEST_F(TruckParticle, FramesAdvancePingPongAndFrameCountZeroNeverDraws)
{
  const struct
  {
    uint32_t flags;
    std::vector<int> frames; // after each update, or -1 once dead
  } cases[] = {
      {0, {1, 2, 3, 0, 1}},
      {PF_PING_PONG, {1, 2, 3, 3, 2, 1, 0, 0, 1}},
      {PF_PING_PONG | PF_PING_PONG_DIES, {1, 2, 3, -1}},
  };
  for (const auto& c : cases)
  {
    Particle* p = At(0, 0, 0, 50);
    p->flags = c.flags;
    p->frameDelay = 1;
    for (size_t k = 0; k < c.frames.size(); ++k)
    {
      Frame();
      if (c.frames[k] < 0)
        EXPECT_FALSE(Live(p)) << c.flags << " update " << k;
      else
        EXPECT_EQ(p->frame, c.frames[k]) << c.flags << " update " << k;
    }
    particle_ModuleReset();
    sector_ParticleTypes = s_table;
    sector_ParticleTypeCount = 3;
  }
  xlucent_Reset();
  // No frames: moves and ages, draws nothing.
  s_types[1].frameCount = 0;
  Particle* blind = At(1, 0, 0, 50, 2);
  blind->velocity[0] = 1.0f;
  particle_UpdateAll();
  EXPECT_EQ(particle_SlotsUsed(), 0);
  EXPECT_EQ(xlucent_RecordCount(), 0);
  EXPECT_EQ(blind->orient.pos[0], 1.0f);
  Frame();
  Frame();
  EXPECT_FALSE(Live(blind));
}

uint32_t s_spawned = 0;
uint32_t Spawning(Particle* p)
{
  // A particle made by a hook in the pass: processed from the next frame on.
  if (p->userData == 1)
  {
    p->userData = 0;
    const float at[3] = {0, 0, 50};
    Particle* child = particle_Emit(p->type.get(), at, nullptr);
    child->flags = 0, child->gravity = 0, child->life = 100, child->userData = 2;
    child->workHook = reinterpret_cast<void*>(Spawning);
  }
  if (p->userData == 2)
    ++s_spawned;
  return 0;
}

TEST_F(TruckParticle, EmittedInTheEmitterStepNowMadeByAHookNextFrame)
{
  Particle* parent = At(0, 0, 0, 50);
  parent->workHook = reinterpret_cast<void*>(Spawning);
  parent->userData = 1;
  s_spawned = 0;
  Frame();
  EXPECT_EQ(s_spawned, 0u);
  Frame();
  EXPECT_EQ(s_spawned, 1u);

  static ParticleEmitter e; // live as it is: reached by its address
  e = ParticleEmitter{};
  e.type = &s_types[0];
  e.flags = EF_ALWAYS;
  e.count = 1;
  e.particleLife = 5;
  e.direction[1] = 1.0f;
  ASSERT_EQ(particle_AddEmitter(&e, 0), &e);
  Frame();
  Particle* fresh = e.current.get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->life, 4) << "aged in the pass that made it";
}

uint32_t Refusing(Particle*)
{
  return 0;
}

TEST_F(TruckParticle, PoolsTypesAndSlots)
{
  EXPECT_EQ(particle_Emit(nullptr, s_owned.orient.pos, nullptr), nullptr);
  EXPECT_EQ(particle_FreeCount(), PARTICLE_POOL);
  EXPECT_EQ(particle_FindType(7), &s_types[0]) << "the first of two types of one id";
  EXPECT_EQ(particle_FindType(9), &s_types[2]);
  EXPECT_EQ(particle_FindType(8), nullptr);

  // Caller-owned: never pooled.
  s_owned = particle_Template;
  s_owned.type = &s_types[0];
  s_owned.life = 0;
  ASSERT_EQ(particle_Add(&s_owned, 0), &s_owned);
  Frame();
  EXPECT_FALSE(Live(&s_owned));
  EXPECT_EQ(particle_FreeCount(), PARTICLE_POOL);

  // No work function and a hook that refuses: the particle stays, relinked at the tail.
  s_types[1].work = 7;
  Particle* stays = At(1, 0, 0, 50, 0);
  stays->workHook = reinterpret_cast<void*>(Refusing);
  for (int f = 0; f < 3; ++f)
    Frame();
  EXPECT_TRUE(Live(stays));
  EXPECT_EQ(particle_Kill(stays), 0u);
  EXPECT_EQ(list_GetTail(&particle_Active), stays);

  for (int i = 0; i < PARTICLE_SLOTS; ++i)
    ASSERT_NE(particle_AllocSlot(), nullptr) << i;
  EXPECT_EQ(particle_AllocSlot(), nullptr) << "the 1,537th";
  particle_FreeFrameSlots();
  EXPECT_NE(particle_AllocSlot(), nullptr);
  particle_FreeFrameSlots();
}

TEST_F(TruckParticle, ValuesStepByFactorOrAmountToTheirLimits)
{
  const struct
  {
    float value, delta, limit;
    uint32_t n;
    bool factor;
    float want;
  } cases[] = {
      {1.0f, 0.9f, 0.5f, 1, true, 0.9f},        {0.52f, 0.9f, 0.5f, 1, true, 0.5f},
      {1.0f, 0.9f, 0.5f, 2, true, 0.81f},       {1.0f, 0.9f, 0.5f, 3, true, 0.729f},
      {250.0f, 5.0f, 255.0f, 1, false, 255.0f}, {255.0f, 5.0f, 255.0f, 1, false, 255.0f},
      {300.0f, 0.0f, 255.0f, 1, false, 300.0f}, {300.0f, 0.0f, 255.0f, 1, true, 300.0f},
      {10.0f, -2.0f, 0.0f, 2, false, 6.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(particle_StepValue(c.value, c.delta, c.limit, c.n, c.factor), c.want, 1e-5f)
        << c.value << " by " << c.delta << " x" << c.n;
  // Two factor updates at a frame step of 2: 0.81 each.
  Particle* p = At(0, 0, 0, 50);
  p->flags = PF_SIZE_FACTOR;
  p->size = 1.0f, p->sizeDelta = 0.9f;
  s_types[0].sizeLimit = 0.5f;
  gameloop_Clock.framesThisStep = 2;
  Frame();
  EXPECT_NEAR(p->size, 0.81f, 1e-6f);
  gameloop_Clock.framesThisStep = 1;
}

TEST_F(TruckParticle, WorkFunctionsMoveSpinAndFollow)
{
  // Dust: drag and gravity whatever its flags, the transform one update behind.
  s_types[0].work = 1, s_types[0].drag = 0.1f, s_types[0].gravity = 0.05f;
  Particle* dust = At(0, 0, 0, 50);
  dust->gravity = 0.05f;
  dust->velocity[0] = 1.0f;
  Frame();
  EXPECT_NEAR(dust->velocity[0], 0.9f, 1e-6f);
  EXPECT_NEAR(dust->velocity[1], -0.05f, 1e-6f);
  EXPECT_EQ(dust->xform.trans[0], 0.0f) << "taken before the move";
  EXPECT_NEAR(dust->orient.pos[0], 0.9f, 1e-6f);
  // Smoke: the transform after the move.
  s_types[1].work = 2;
  Particle* smoke = At(1, 0, 0, 50);
  smoke->velocity[0] = 1.0f;
  Frame();
  EXPECT_EQ(smoke->xform.trans[0], 1.0f);
  // Angle animation by whole units.
  Particle* card = At(2, 0, 0, 50);
  card->flags = PF_ANGLE;
  card->spin = 100.7f;
  Frame();
  Frame();
  EXPECT_EQ(card->angle, 200);
  // Parent following: the parent's place added, its turn applied.
  static Orient parent{{10, 0, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}};
  Particle* child = At(2, 0, 0, 0);
  child->orient.pos[0] = 2.0f;
  child->parent = &parent;
  child->flags = PF_PARENT_POSITION | PF_PARENT_ROTATION;
  Frame();
  EXPECT_NEAR(child->xform.trans[0], 10.0f, 1e-5f);
  EXPECT_NEAR(child->xform.trans[2], -2.0f, 1e-5f) << "local x is the parent's -z";
}

TEST_F(TruckParticle, TheCollideFunctionBouncesOrKillsOnTheRoad)
{
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr);
  worldcoll_SetMaxClass(3);
  sector_ParticleTypes = s_table;
  sector_ParticleTypeCount = 3;
  s_types[0].collide = 0;
  for (uint32_t flags : {PF_WORLD | PF_BOUNCE, PF_WORLD | PF_BOUNCE | PF_DIE_ON_HIT})
  {
    // Over place 0 of the ring, falling onto the road.
    Particle* p = At(0, 110, 1.0f, 0, 100);
    p->flags = flags;
    p->scale = 0.5f;
    p->velocity[0] = 0.2f, p->velocity[1] = -0.4f;
    p->xform.trans[0] = 110, p->xform.trans[1] = 1.0f;
    bool bounced = false;
    for (int f = 0; f < 6 && Live(p); ++f)
    {
      Frame();
      bounced = bounced || p->velocity[1] > 0.0f;
    }
    if (flags & PF_DIE_ON_HIT)
      EXPECT_FALSE(Live(p));
    else
    {
      EXPECT_TRUE(bounced);
      EXPECT_TRUE(Live(p));
      EXPECT_EQ(p->velocity[0], 0.2f) << "the horizontal velocity kept";
    }
  }
  sector_UnloadCache();
}

// The generic card's corners: width at angle 0 and 1, a triangle's apex, behind the eye.
TEST_F(TruckParticle, CardsFaceTheCameraAndSkipWhatIsBehindIt)
{
  Particle* back = At(0, 0, 0, -20);
  back->xform.trans[2] = -20.0f;
  ASSERT_EQ(particle_DrawCard(back), 4u);
  EXPECT_EQ(particle_SlotsUsed(), 0);
  EXPECT_EQ(xlucent_RecordCount(), 0);
  EXPECT_TRUE(Live(back));

  auto width = [](uint16_t angle)
  {
    Particle* p = At(0, 0, 0, 50);
    p->xform.trans[2] = 50.0f;
    p->size = 2.0f;
    p->angle = angle;
    xlucent_Reset();
    EXPECT_EQ(particle_DrawCard(p), 0u);
    EXPECT_EQ(xlucent_RecordCount(), 2);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < xlucent_RecordCount(); ++i)
      for (int k = 0; k < 3; ++k)
      {
        lo = std::fmin(lo, xlucent_Record(i)->vertex[k]->x);
        hi = std::fmax(hi, xlucent_Record(i)->vertex[k]->x);
      }
    particle_FreeFrameSlots();
    return hi - lo;
  };
  EXPECT_NEAR(width(1) / width(0), 0.7071f, 0.001f);

  Particle* tri = At(0, 0, 0, 50);
  tri->xform.trans[2] = 50.0f;
  tri->flags = PF_TRIANGLE;
  xlucent_Reset();
  EXPECT_EQ(particle_DrawCard(tri), 0u);
  ASSERT_EQ(xlucent_RecordCount(), 1);
  const GrVertex* apex = xlucent_Record(0)->vertex[0].get();
  const GrVertex* base = xlucent_Record(0)->vertex[1].get();
  EXPECT_GT(apex->y, base->y) << "the apex up";
  EXPECT_EQ(apex->s0, 128.0f);
  particle_FreeFrameSlots();
}

TEST_F(TruckParticle, FramedCardsStandOnTheirEdgeAndVanishEdgeOn)
{
  // Standing: bottom edge at the particle, height its scale, width twice its size.
  Particle* p = At(0, 0, 0, 50);
  p->xform.trans[2] = 50.0f;
  p->size = 3.0f, p->scale = 5.0f;
  xlucent_Reset();
  ASSERT_EQ(particle_DrawStandingCard(p), 0u);
  ASSERT_EQ(xlucent_RecordCount(), 2);
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k)
    {
      const ClipVertex& v = Corner(xlucent_Record(i)->vertex[k].get());
      lo[0] = std::fmin(lo[0], v.x), hi[0] = std::fmax(hi[0], v.x);
      lo[1] = std::fmin(lo[1], v.y), hi[1] = std::fmax(hi[1], v.y);
    }
  EXPECT_NEAR(lo[1], 0.0f, 1e-4f) << "standing on its bottom edge";
  EXPECT_NEAR(hi[1], 5.0f, 1e-4f);
  EXPECT_NEAR(hi[0] - lo[0], 6.0f, 1e-4f);
  particle_FreeFrameSlots();
  Particle* q = At(0, 0, 0, 50);
  q->xform.trans[2] = 50.0f;
  q->size = 3.0f;
  xlucent_Reset();
  ASSERT_EQ(particle_DrawRotatedCard(q), 0u);
  EXPECT_EQ(xlucent_RecordCount(), 2) << "facing the camera";
  particle_FreeFrameSlots();
  // Turned a quarter about y: the card lies along the view direction.
  const float turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  std::memcpy(q->xform.mtx, turn, sizeof(turn));
  q->xform.kind = XFORM_GENERAL;
  xlucent_Reset();
  particle_DrawRotatedCard(q);
  float spread = 0.0f;
  for (int i = 0; i < xlucent_RecordCount(); ++i)
    for (int k = 1; k < 3; ++k)
      spread = std::fmax(
          spread, std::fabs(xlucent_Record(i)->vertex[k]->x - xlucent_Record(i)->vertex[0]->x));
  EXPECT_LT(spread, 0.01f) << "edge-on: no width on screen";
  particle_FreeFrameSlots();
}

TEST_F(TruckParticle, TheAreaBudgetStopsAt750000AndKillsNothing)
{
  // Cards filling the screen: the frame's area is brought back to the budget.
  for (int i = 0; i < 20; ++i)
  {
    Particle* p = At(0, 0, 0, 20, PARTICLE_ENDLESS);
    p->xform.trans[2] = 20.0f;
    p->size = 60.0f;
  }
  particle_UpdateAll();
  EXPECT_EQ(particle_Active.count, 20u);
  particle_FreeFrameSlots();
  // The budget is read per card before the frame's area is set back to 0.
  Particle* p = At(0, 0, 0, 20);
  p->xform.trans[2] = 20.0f;
  p->size = 60.0f;
  particle_FrameArea = 749000.0f;
  EXPECT_EQ(particle_DrawCard(p), 0u);
  EXPECT_EQ(particle_FrameArea, PARTICLE_AREA_BUDGET);
  particle_FreeFrameSlots();

  // A triangle wholly outside a side plane: nothing queued.
  ClipVertex a{}, b{}, c{};
  a.x = -500, a.z = 10, b.x = -600, b.z = 10, c.x = -550, c.y = 5, c.z = 12;
  ClipVertex* tri[3] = {&a, &b, &c};
  xlucent_Reset();
  EXPECT_EQ(xlucent_AddTriangle(tri, -1), 0);
  EXPECT_EQ(xlucent_RecordCount(), 0);
}

// One live emitter updated n times in view.
int Emissions(ParticleEmitter e, int updates)
{
  ParticleEmitter* live = particle_AddEmitter(&e, 1);
  int n = 0;
  for (int u = 0; u < updates; ++u)
  {
    const uint16_t before = live->emitted;
    particle_UpdateEmitter(live);
    n += live->emitted != before;
  }
  particle_KillEmitter(live);
  return n;
}

TEST_F(TruckParticle, EmittersKeepTheirRatesEndsConesAndLives)
{
  ParticleEmitter e{};
  e.type = &s_types[0];
  e.position[2] = 50.0f;
  e.count = 1;
  e.particleLife = 100;
  e.direction[1] = 1.0f;
  const struct
  {
    uint32_t flags;
    float rate;
    int low, high; // emissions in 300 updates
  } rates[] = {
      {0, 0.0f, 300, 300}, {0, 2.5f, 100, 100}, {EF_RANDOM, 0.9f, 15, 45}, {EF_RANDOM, 1.0f, 0, 0}};
  for (const auto& r : rates)
  {
    ParticleEmitter x = e;
    x.flags = r.flags, x.rate = r.rate;
    const int n = Emissions(x, 300);
    EXPECT_GE(n, r.low) << r.rate;
    EXPECT_LE(n, r.high) << r.rate;
    particle_ModuleReset();
    sector_ParticleTypes = s_table;
    sector_ParticleTypeCount = 3;
  }

  // Ends by life in view only; by count, counting what the pool refused.
  ParticleEmitter byLife = e;
  byLife.flags = EF_ENDS | EF_ENDS_BY_LIFE, byLife.life = 60, byLife.rate = 1000.0f;
  ParticleEmitter* live = particle_AddEmitter(&byLife, 1);
  live->position[2] = -500.0f; // behind the camera
  for (int u = 0; u < 100; ++u)
    EXPECT_EQ(particle_UpdateEmitter(live) & 1, 0u);
  live->position[2] = 50.0f;
  int ended = 0;
  for (int u = 1; u <= 61 && ended == 0; ++u)
    if (particle_UpdateEmitter(live) & 1)
      ended = u;
  EXPECT_EQ(ended, 60);
  particle_KillEmitter(live);

  ParticleEmitter byCount = e;
  byCount.flags = EF_ENDS, byCount.life = 10;
  live = particle_AddEmitter(&byCount, 1);
  ended = 0;
  for (int u = 1; u <= 11 && ended == 0; ++u)
    if (particle_UpdateEmitter(live) & 1)
      ended = u;
  EXPECT_EQ(ended, 10);
  // An emission the empty pool refuses is counted, and ends the update's emission.
  live->emitted = 0;
  while (particle_FreeCount() > 0)
    At(0, 0, 0, 50);
  EXPECT_EQ(particle_UpdateEmitter(live) & 1, 1u);
  EXPECT_EQ(live->emitted, 1);
  particle_ModuleReset();
  sector_ParticleTypes = s_table;
  sector_ParticleTypeCount = 3;

  // Cones: spread 0 exactly along the direction, 2 over the whole sphere; a zero direction
  // is +y.
  for (const auto& [spread, axis, minY] :
       {std::tuple{0.0f, 0, 0.9999f}, std::tuple{2.0f, 0, -1.0f}, std::tuple{0.0f, 1, 0.9999f}})
  {
    ParticleEmitter cone = e;
    cone.speed = 1.0f;
    cone.spread = spread;
    cone.direction[1] = axis == 0 ? 1.0f : 0.0f;
    float lowest = 1.0f;
    for (int k = 0; k < 200; ++k)
    {
      particle_EmitFromEmitter(&cone);
      lowest = std::fmin(lowest, cone.current->velocity[1]);
      particle_Kill(cone.current.get());
    }
    if (spread == 2.0f)
      EXPECT_LT(lowest, -0.8f) << "directions below the horizon too";
    else
      EXPECT_GE(lowest, minY) << spread << " " << axis;
  }

  // Lives from a quarter of particleLife to just under it.
  ParticleEmitter lives = e;
  lives.flags = EF_RANDOM_LIFE;
  int shortest = 1000, longest = 0;
  for (int k = 0; k < 500; ++k)
  {
    particle_EmitFromEmitter(&lives);
    shortest = std::min<int>(shortest, lives.current->life);
    longest = std::max<int>(longest, lives.current->life);
    particle_Kill(lives.current.get());
  }
  EXPECT_GE(shortest, 25);
  EXPECT_LE(longest, 99);
  EXPECT_GT(longest, 90);
}
} // namespace
