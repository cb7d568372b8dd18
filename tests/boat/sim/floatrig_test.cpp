// floatrig_test.cpp -- floating rigs: set-up of the test points (thin objects), no force out of
// the water, the tether's pull and the self-righting torque.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/floatrig.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
// A world object with a body and a rig in the level heap, at the origin, unrotated, over no
// sector; its mesh spans x lo..hi, y -2..1, z zlo..zhi.
struct Floater
{
  // Raw pointers into the level heap. The struct has no destructor, so a test just drops them when
  // its Floater goes out of scope.
  WorldOb* ob;
  RigidBody* body;
  FloatRig* rig;

  Floater(float xlo, float xhi, float zlo, float zhi, uint32_t flags)
  {
    boat_fakes::Init(1u << 20);
    sector_Init();
    // The braces zero the object's fields before the few set below. The body further down gets no
    // such construction and relies on rbody_Init.
    ob = new (levelheap_Alloc(sizeof(WorldOb), 1)) WorldOb{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(ob->orient.rot, identity, sizeof(identity));
    body = static_cast<RigidBody*>(levelheap_Alloc(sizeof(RigidBody), 1));
    const float tensor[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rbody_Init(body, &ob->orient, tensor, 0, 2.0f, 0.0f);
    ob->body = body;
    MeshBounds bounds{};
    bounds.cornerCount = 8;
    // The bits of i choose the corner: bit 0 takes x, bit 1 y and bit 2 z. Corner 5 (binary 101)
    // is xhi, -2, zhi.
    for (int i = 0; i < 8; ++i)
    {
      bounds.corners[i][0] = (i & 1) ? xhi : xlo;
      bounds.corners[i][1] = (i & 2) ? 1.0f : -2.0f;
      bounds.corners[i][2] = (i & 4) ? zhi : zlo;
    }
    rig = new (levelheap_Alloc(sizeof(FloatRig), 1)) FloatRig{};
    float_InitRig(rig, &bounds, &ob->orient, static_cast<int>(flags), body, 3.0f);
    // float_UpdateRig is given only the world object, so it needs this link, and the one to the
    // body, to find what it works on.
    ob->rig = rig;
  }
};

TEST(BoatFloatRig, TestPointsAndThinObjects)
{
  // Expected points run zlo side, xlo side, zhi side, xhi side. A span of 0.8 or 0.9 counts as
  // thin, and its two points move out to 0.7071 either side of the origin, not of the box's
  // middle: z 0..0.9 gives -0.7071 and 0.7071.
  struct Case
  {
    float xlo, xhi, zlo, zhi;
    float expect[4][3];
  } cases[] = {
      {-3, 3, -5, 4, {{0, 0.3f, -5}, {-3, 0.3f, 0}, {0, 0.3f, 4}, {3, 0.3f, 0}}},
      {-0.4f,
       0.4f,
       -5,
       4,
       {{0, 0.3f, -5}, {-0.70710677f, 0.3f, 0}, {0, 0.3f, 4}, {0.70710677f, 0.3f, 0}}},
      {-3,
       3,
       0,
       0.9f,
       {{0, 0.3f, -0.70710677f}, {-3, 0.3f, 0}, {0, 0.3f, 0.70710677f}, {3, 0.3f, 0}}},
  };
  for (const Case& c : cases)
  {
    Floater f(c.xlo, c.xhi, c.zlo, c.zhi, 0);
    EXPECT_EQ(f.rig->buoyancy, 3.0f);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(f.rig->points[i][k], c.expect[i][k]) << "x " << c.xlo << " point " << i;
  }
}

TEST(BoatFloatRig, OutOfTheWaterNoForceAndAirDamping)
{
  Floater f(-3, 3, -3, 3, 0);
  const float v[3] = {10, 10, 10};
  std::memcpy(f.body->LinearVelocity_WS, v, 12);
  std::memcpy(f.body->AngularMomentum_WS, v, 12);
  float_UpdateRig(f.ob);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(f.body->ForceSum_WS[k], 0.0f);
    EXPECT_EQ(f.body->TorqueSum_WS[k], 0.0f);
    EXPECT_FLOAT_EQ(f.body->AngularMomentum_WS[k], 9.99f);
  }
  // One update in air keeps 0.95 of the horizontal speed but 0.999 of the vertical, so a falling
  // rig is hardly slowed.
  EXPECT_FLOAT_EQ(f.body->LinearVelocity_WS[0], 9.5f);
  EXPECT_FLOAT_EQ(f.body->LinearVelocity_WS[1], 9.99f);
  EXPECT_FLOAT_EQ(f.body->LinearVelocity_WS[2], 9.5f);
}

TEST(BoatFloatRig, TetherPullsBackToTheAnchor)
{
  // At 10 units out the pull is 25 per unit sideways and 50 per unit vertically.
  struct Case
  {
    float offset[3];
    float force[3];
  } cases[] = {
      {{10, 0, 0}, {-250, 0, 0}},
      {{0, 10, 0}, {0, -500, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    Floater f(-3, 3, -3, 3, FLOAT_TETHERED);
    EXPECT_FLOAT_EQ(f.rig->anchor[1], -50.0f);
    EXPECT_FLOAT_EQ(f.rig->bottomY, -2.0f);
    // At the anchor's height plus the offset: 10 along x is 250 back, 10 along y 500 down.
    for (int k = 0; k < 3; ++k)
      f.ob->orient.pos[k] = f.rig->anchor[k] + c.offset[k];
    float_UpdateRig(f.ob);
    for (int k = 0; k < 3; ++k)
      EXPECT_FLOAT_EQ(f.body->ForceSum_WS[k], c.force[k]) << c.offset[0] << " " << k;
    // Checked for the zero offset too, so this friction does not depend on the tether pulling.
    EXPECT_FLOAT_EQ(f.body->AngularFriction_BS[1], 0.05f);
  }
}

TEST(BoatFloatRig, SelfRightingOnlyUpsideDown)
{
  Floater f(-3, 3, -3, 3, FLOAT_SELF_RIGHTING);
  // Upright first: the sum stays at zero, so the torque read after the flip comes from the second
  // update alone.
  float_UpdateRig(f.ob);
  EXPECT_EQ(f.body->TorqueSum_WS[2], 0.0f);
  // Upside down about z: r01 = 0, r11 = -1.
  const float flipped[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  std::memcpy(f.ob->orient.rot, flipped, sizeof(flipped));
  float_UpdateRig(f.ob);
  EXPECT_FLOAT_EQ(f.body->TorqueSum_WS[2], 256789.0f * 1.15f);
}
} // namespace
