// obstruct_test.cpp -- obstructions: the type checks, the faces a cone and a two-ended post
// can rest on, no sleep on a slope though friction still holds, the ignored truck, and the
// ground response's nudge of a body standing still. A box-shaped object in the static image,
// the ground's contacts given by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rbody.h"
#include "truck/engine/worldob.h"
#include "truck/sim/obstruct.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
Mesh s_mesh;
WorldOb s_ob, s_truck;
ObjColl s_rec, s_truckRec;
SysColl s_sc;

class Obstruct : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("obstruct", truck_test::Demo());
    gameloop_SetTickRate(2);
    gameloop_ResetFrameTiming();
    gameloop_AdvanceFrame(1, 0);
    s_mesh = Mesh{};
    s_mesh.bounds.radius = 1.0f;
    truck_support::TakeDebugLog();
  }
  // A 2 ft object of the type standing at rest (upright, or on its head), its collision record.
  static ObstructData* Make(int type, bool onItsHead = false)
  {
    s_ob = WorldOb{};
    s_ob.scale = 1.0f;
    s_ob.mesh = &s_mesh;
    const float up[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, head[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    std::memcpy(s_ob.orient.rot, onItsHead ? head : up, sizeof(up));
    s_ob.orient.pos[1] = 1.0f;
    ObstructData* d = Obstruct_Create(&s_ob, type, 20.0f, 300.0f);
    s_ob.record = d;
    s_rec = ObjColl{};
    s_sc = SysColl{};
    s_rec.object = &s_ob;
    s_rec.sphereRecord = &s_sc;
    s_ob.collision = &s_rec;
    return d;
  }
  // The ground under the object along its normal, then the object's frame.
  static void Frame(const float* normal)
  {
    const float* p = s_ob.orient.pos;
    const float point[3] = {p[0] - normal[0], p[1] - normal[1], p[2] - normal[2]};
    const float push[3] = {0, 0, 0};
    obstruct_Collide(&s_rec, nullptr, point, normal, push, 0);
    obstruct_Work(&s_ob);
  }
};

const float LEVEL[3] = {0, 1, 0};

// A type of 7 or more is refused when made and when changed, each with its message.
TEST_F(Obstruct, TypeSevenIsRefusedTwice)
{
  s_ob = WorldOb{};
  s_ob.mesh = &s_mesh;
  EXPECT_EQ(Obstruct_Create(&s_ob, 7, 20.0f, 300.0f), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("Obstruct_Create: Illegal obstruct type index 7\n"),
            std::string::npos);
  ObstructData* d = Make(2);
  ASSERT_NE(d, nullptr);
  const ObstructType* before = d->type.get();
  obstruct_SetPhysicsInfo(&s_ob, 7, 40.0f, 300.0f);
  EXPECT_NE(truck_support::TakeDebugLog().find(
                "obstruct_SetPhysicsInfo: Illegal obstruct type index 7\n"),
            std::string::npos);
  EXPECT_EQ(d->type.get(), before) << "nothing changed";
  EXPECT_FLOAT_EQ(s_ob.body->Mass, 20.0f);
  obstruct_SetPhysicsInfo(&s_ob, 6, 40.0f, 300.0f);
  EXPECT_EQ(d->type.get(), obstruct_GetType(6));
  EXPECT_FLOAT_EQ(s_ob.body->Mass, 40.0f);
  EXPECT_TRUE(s_ob.flags & 0x2000) << "the world-object update leaves its body alone";
}

// On level ground and still, an obstruction falls asleep on a face it can rest on: a cone (type
// 3) on its base only, a post (type 5) on either end; on its head the cone stays awake.
TEST_F(Obstruct, ConesRestOnTheirBaseAndPostsOnEitherEnd)
{
  const struct
  {
    int type;
    bool onItsHead;
    bool sleeps;
  } cases[] = {{3, false, true}, {3, true, false},  {5, false, true},
               {5, true, true},  {4, false, false}, {4, true, true}};
  for (const auto& c : cases)
  {
    ASSERT_NE(Make(c.type, c.onItsHead), nullptr);
    for (int f = 0; f < 10 && !(s_ob.flags & OBSTRUCT_ASLEEP); ++f)
      Frame(LEVEL);
    EXPECT_EQ((s_ob.flags & OBSTRUCT_ASLEEP) != 0, c.sleeps) << c.type << " " << c.onItsHead;
    if (c.sleeps)
    {
      EXPECT_FALSE(s_rec.flags & OBJCOLL_WORLD) << "asleep, off the world's contacts";
      EXPECT_EQ(s_ob.body->LinearVelocity_WS[2], 0.0f) << "its motion stopped";
    }
  }
}

// On a 20-degree slope an obstruction touches the ground but never rests or sleeps; friction
// still holds it against sliding down.
TEST_F(Obstruct, OnATwentyDegreeSlopeItNeverSleepsButFeelsFriction)
{
  const float a = 20.0f * 3.14159265f / 180.0f;
  const float slope[3] = {std::sin(a), std::cos(a), 0.0f};
  const struct
  {
    bool friction;
  } cases[] = {{true}, {false}};
  float slid[2] = {};
  for (const auto& c : cases)
  {
    ObstructData* d = Make(6);
    ASSERT_NE(d, nullptr);
    const float down[3] = {4.0f * std::cos(a), -4.0f * std::sin(a), 0.0f};
    std::memcpy(s_ob.body->LinearVelocity_WS, down, sizeof(down));
    for (int f = 0; f < 30; ++f)
    {
      if (c.friction)
        Frame(slope);
      else
        obstruct_Work(&s_ob);
      EXPECT_FALSE(s_ob.flags & OBSTRUCT_ASLEEP) << f;
    }
    slid[c.friction ? 0 : 1] = s_ob.body->LinearVelocity_WS[0];
  }
  EXPECT_LT(slid[0], slid[1]) << "friction slows it across the slope";
}

// A truck the obstruction ignores passes through it (no response at all); another truck wakes
// it.
TEST_F(Obstruct, AnIgnoredTruckPassesThrough)
{
  ASSERT_NE(Make(0), nullptr);
  s_truck = WorldOb{};
  s_truckRec = ObjColl{};
  s_truckRec.object = &s_truck;
  EXPECT_EQ(obstruct_SetIgnored(&s_ob, &s_truck), nullptr);
  obstruct_SetAwake(&s_ob, 0);
  const float point[3] = {0, 1, 1}, normal[3] = {0, 0, -1}, push[3] = {0, 0, 0};
  EXPECT_EQ(obstruct_Collide(&s_rec, &s_truckRec, point, normal, push, 0), -1);
  EXPECT_TRUE(s_ob.flags & OBSTRUCT_ASLEEP) << "not woken by the ignored truck";
  EXPECT_EQ(obstruct_SetIgnored(&s_ob, nullptr), &s_truck);
  EXPECT_EQ(obstruct_Collide(&s_rec, &s_truckRec, point, normal, push, 0), 0);
  EXPECT_FALSE(s_ob.flags & OBSTRUCT_ASLEEP) << "woken";
  EXPECT_TRUE(s_rec.flags & OBJCOLL_WORLD);
}

// Standing still on the ground, the ground response nudges it along z at 1.0 ft/s so that its
// contact frame has a direction of travel: +z.
TEST_F(Obstruct, AtRestItsZVelocityBecomesOne)
{
  ObstructData* d = Make(1);
  ASSERT_NE(d, nullptr);
  d->flags = OBSTRUCT_GROUND;
  d->groundNormal[1] = 1.0f;
  rbody_StopMotion(s_ob.body.get());
  obstruct_Work(&s_ob);
  EXPECT_FLOAT_EQ(d->frame[6], 0.0f);
  EXPECT_FLOAT_EQ(d->frame[8], 1.0f) << "along +z";
  EXPECT_LT(d->dv[2], -0.5f) << "friction takes the nudge back";
}

// On the ground each frame takes the step's pull back out of the speed into the ground, never
// more: a cone left with a small bounce by its landing (the push-out keeps it down) comes to a
// stop and sleeps, where handing the bounce back every frame would keep it awake for ever; a
// cone coming down hard keeps the rest of its speed for the contact's response.
TEST_F(Obstruct, OnTheGroundTheStepsPullIsTakenBackButNoMore)
{
  const struct
  {
    const char* what;
    float down; // vertical speed before the first step
    bool sleeps;
    float afterContact; // vertical speed after the first contact following the step
  } cases[] = {{"bounced", 3.0f, true, 0.0f},
               {"settled", 0.0f, true, 0.0f},
               {"coming down hard", -40.0f, false, -40.0f}};
  for (const auto& c : cases)
  {
    ASSERT_NE(Make(3), nullptr);
    obstruct_SetAwake(&s_ob, 1);
    s_ob.body->LinearVelocity_WS[1] = c.down;
    obstruct_Work(&s_ob);
    EXPECT_LT(s_ob.body->LinearVelocity_WS[1], c.down) << c.what << ": the step pulls it down";
    const float p[3] = {s_ob.orient.pos[0], s_ob.orient.pos[1] - 1.0f, s_ob.orient.pos[2]};
    const float push[3] = {0, 0, 0};
    obstruct_Collide(&s_rec, nullptr, p, LEVEL, push, 0);
    EXPECT_NEAR(s_ob.body->LinearVelocity_WS[1], c.afterContact, 1e-4f) << c.what;
    for (int f = 0; f < 10 && !(s_ob.flags & OBSTRUCT_ASLEEP); ++f)
      Frame(LEVEL);
    EXPECT_EQ((s_ob.flags & OBSTRUCT_ASLEEP) != 0, c.sleeps) << c.what;
  }
}

// Resting on its base, the righting takes a fifth (the type's spin damping) of a cone's spin
// about its own axis out every frame: the torque turns the body by its whole aim within the
// frame, so the spin is gone within a second, not hundreds of frames.
TEST_F(Obstruct, TheRightingTakesTheSpinOutWithinTheFrame)
{
  ObstructData* d = Make(3);
  ASSERT_NE(d, nullptr);
  obstruct_SetAwake(&s_ob, 1);
  const float spin[3] = {0, 20, 0}, still[3] = {0, 0, 0};
  rbody_SetVelocities(s_ob.body.get(), still, spin);
  d->flags = OBSTRUCT_GROUND | OBSTRUCT_RESTING;
  d->groundNormal[1] = 1.0f;
  d->contact[1] = -1.0f;
  const float before = s_ob.body->AngularMomentum_WS[1];
  ASSERT_GT(before, 0.0f);
  obstruct_Work(&s_ob);
  // The momentum (the velocity shown is the step's average), less the light damping about the
  // cone's axis over the frame's two ticks.
  EXPECT_NEAR(s_ob.body->AngularMomentum_WS[1] / before, 0.8f * 0.999f * 0.999f, 0.002f);
}
} // namespace
