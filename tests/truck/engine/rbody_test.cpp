// rbody_test.cpp -- the truck racer's rigid bodies, 3 x 3 and 4 x 4 builders and Orient frame
// changes: rest, frozen axes, damping counts, outside rotation changes, contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_main.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"

namespace
{
// Bodies point at their Orient by a 32-bit address: these live in the static image.
Orient s_orients[2];
// Body i always goes with Orient i. Making a body again in the same slot resets both, so pointers
// returned earlier for that slot then refer to the new body.
RigidBody s_bodies[2];

// The inverse of a diagonal inertia of 2, 4 and 2. A spin of 1 about y therefore has an angular
// momentum of 4, and a spin of 2 about z also has 4.
constexpr float INV_INERTIA[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.5f};

RigidBody* MakeBody(int i, uint32_t flags, float gravity = -10.0f, float mass = 2.0f)
{
  Orient& o = s_orients[i];
  std::memset(&o, 0, sizeof(o));
  mtx3_Identity(o.rot);
  // Body 0 stands at the origin and body 1 at x = 10, so a contact between them at x = 5 lies
  // halfway on the line of centres.
  o.pos[0] = 10.0f * static_cast<float>(i);
  rbody_Init(&s_bodies[i], &o, INV_INERTIA, flags, mass, gravity);
  return &s_bodies[i];
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class TruckRbody : public ::testing::Test
{
protected:
  // The module's start sets the rest threshold of 0.0833 that these tests count on. TearDown puts
  // the pool's start-up value back, so the larger threshold does not reach other tests.
  void SetUp() override { game_ModuleInit(); }
  void TearDown() override { rbody_InitPool(); }
};

TEST_F(TruckRbody, ThresholdsOfStartUpAndTheGameModule)
{
  // The threshold is kept squared, to be compared with a squared length.
  EXPECT_FLOAT_EQ(rbody_RestThreshold(), 0.0833f * 0.0833f);
  rbody_InitPool();
  EXPECT_FLOAT_EQ(rbody_RestThreshold(), 0.001f * 0.001f);
  game_ModuleInit();
  // The whole vector is measured, not its parts: 0.05 twice gives 0.005, below 0.0833 squared
  // (0.00694), and 0.06 twice gives 0.0072, above it, although each 0.06 alone is under 0.0833.
  float small[3] = {0.05f, 0.05f, 0};
  float large[3] = {0.06f, 0.06f, 0};
  rbody_ZeroIfSmall(small);
  rbody_ZeroIfSmall(large);
  EXPECT_EQ(small[0], 0.0f);
  EXPECT_EQ(large[0], 0.06f);
}

TEST_F(TruckRbody, ABodyAtRestKeepsItsPlaceWhileForcesChangeItsVelocity)
{
  RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
  const Orient before = s_orients[0];
  // The length is 0.0707, so the body counts as at rest in the first frame.
  const float slow[3] = {0.05f, 0, 0.05f}; // below 0.0833
  rbody_SetVelocities(rb, slow, nullptr);
  const float push[3] = {3.0f, 0, 0};
  rbody_AddForce(rb, push);
  rbody_Integrate(rb, 1);
  EXPECT_EQ(std::memcmp(s_orients[0].pos, before.pos, sizeof(before.pos)), 0);
  // One frame is 1/30 s: 3 x 0.5 / 30 adds 0.05 and makes the velocity 0.1. The first frame does
  // not move the body even so; the second starts with a speed of 0.112, above the threshold, and
  // does.
  EXPECT_FLOAT_EQ(rb->LinearVelocity_WS[0], 0.05f + 0.033333335f * 0.5f * 3.0f);
  EXPECT_EQ(rb->ForceSum_WS[0], 0.0f) << "the sums are cleared";
  rbody_Integrate(rb, 1);
  EXPECT_NE(s_orients[0].pos[0], before.pos[0]) << "fast enough now";
}

TEST_F(TruckRbody, AFrozenYAxisTakesGravityOnlyInTheVelocity)
{
  RigidBody* rb = MakeBody(0, RB_FREEZE_Y);
  const float v[3] = {3, 0, 0};
  rbody_SetVelocities(rb, v, nullptr);
  for (int i = 0; i < 10; ++i)
    rbody_Integrate(rb, 1);
  // Ten frames are a third of a second. Gravity of -10 brings the y velocity to about -3.33 while
  // the position stays at 0, and x moves 3 x 1/3 = 1.
  EXPECT_EQ(s_orients[0].pos[1], 0.0f);
  EXPECT_LT(rb->LinearVelocity_WS[1], -3.0f);
  EXPECT_NEAR(s_orients[0].pos[0], 1.0f, 1e-4f);

  RigidBody* free = MakeBody(1, RB_NO_GRAVITY);
  for (int i = 0; i < 10; ++i)
    rbody_Integrate(free, 1);
  EXPECT_EQ(free->LinearVelocity_WS[1], 0.0f) << "flag 0x40: no gravity";
}

TEST_F(TruckRbody, DampingCountsFramesAndTicks)
{
  struct Case
  {
    const char* what;
    int frames;  // rbody_Integrate(n), or
    float step;  // rbody_IntegrateStep(dt) when frames is 0
    int applied; // damping applications
  };
  // A frame count damps once per frame, though a frame lasts 1/30 s. A time step damps once per
  // whole 1/60 s in it, so 1/30 s given as a step damps twice, and 1/120 s not at all.
  const Case cases[] = {{"n = 1", 1, 0, 1},
                        {"n = 2", 2, 0, 2},
                        {"dt = 1/30", 0, 1.0f / 30.0f, 2},
                        {"dt = 1/60", 0, 1.0f / 60.0f, 1},
                        {"dt = 1/120", 0, 1.0f / 120.0f, 0}};
  for (const Case& c : cases)
  {
    RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
    rb->LinearDamping_BS[0] = 0.5f;
    rb->LinearDamping_BS[2] = 0.25f;
    rb->AngularDamping_BS[1] = 0.5f;
    const float v[3] = {8, 8, 8}, w[3] = {0, 1, 0};
    rbody_SetVelocities(rb, v, w);
    if (c.frames != 0)
      rbody_Integrate(rb, static_cast<uint32_t>(c.frames));
    else
      rbody_IntegrateStep(rb, c.step);
    // A damping of d leaves 1 - d of the velocity each time. After two applications x is 8 x 0.25
    // = 2 and z is 8 x 0.5625 = 4.5, while y has no damping set and keeps 8.
    EXPECT_FLOAT_EQ(rb->LinearVelocity_WS[0], 8.0f * std::pow(0.5f, c.applied)) << c.what;
    EXPECT_FLOAT_EQ(rb->LinearVelocity_WS[1], 8.0f) << c.what;
    EXPECT_FLOAT_EQ(rb->LinearVelocity_WS[2], 8.0f * std::pow(0.75f, c.applied)) << c.what;
    EXPECT_NEAR(rb->AngularMomentum_WS[1], 4.0f * std::pow(0.5f, c.applied), 1e-5f) << c.what;
  }
}

TEST_F(TruckRbody, MomentumHoldsWithoutTorqueAndOutsideTurnsAreTakenOver)
{
  RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
  const float w[3] = {0.3f, 0.7f, -0.2f};
  rbody_SetVelocities(rb, nullptr, w);
  float l0[3];
  std::memcpy(l0, rb->AngularMomentum_WS, sizeof(l0));
  for (int i = 0; i < 5; ++i)
    rbody_Integrate(rb, 1);
  // The momentum must match to the bit. The angular velocity cannot serve for this check: the
  // inertia about y differs from the other two, so the velocity may change as the body turns.
  EXPECT_EQ(std::memcmp(rb->AngularMomentum_WS, l0, sizeof(l0)), 0);

  RigidBody* still = MakeBody(1, RB_NO_GRAVITY);
  // The Orient is turned a quarter (16384 of 65536) directly, with no call to tell the body. The
  // next integration must start from that rotation and not write an older one over it.
  mtx3_RotationY(s_orients[1].rot, 16384);
  float turned[9];
  std::memcpy(turned, s_orients[1].rot, sizeof(turned));
  rbody_Integrate(still, 1);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(s_orients[1].rot[i], turned[i], 1e-5f) << "continues from the outside turn";
}

TEST_F(TruckRbody, StaticContactsAndTheNoLiftFlag)
{
  struct Case
  {
    const char* what;
    float vy;
    int noLift;
    float vyAfterMin, vyAfterMax;
  };
  // A body falling onto the floor at its centre: the contact would send it up.
  const Case cases[] = {{"bounces", -5, 0, 0.9f, 1.1f},
                        {"no lift: keeps falling", -5, 1, -5.0f, -5.0f}};
  const float up[3] = {0, 1, 0};
  for (const Case& c : cases)
  {
    RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
    const float v[3] = {0, c.vy, 0};
    rbody_SetVelocities(rb, v, nullptr);
    // The point is straight below the centre, in line with the normal, so the impulse has no lever
    // arm and only the linear velocity matters.
    const float below[3] = {0, -1, 0};
    EXPECT_EQ(rbody_CollideStatic(rb, below, up, 1, c.noLift, 0.2f, 1.0f), 0) << c.what;
    EXPECT_GE(rb->LinearVelocity_WS[1], c.vyAfterMin) << c.what;
    EXPECT_LE(rb->LinearVelocity_WS[1], c.vyAfterMax) << c.what;
  }
  RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
  const float rising[3] = {0, 2, 0};
  rbody_SetVelocities(rb, rising, nullptr);
  const float below[3] = {0, -1, 0};
  // A return of 1 means that nothing was applied. The fourth argument set to 1 skips a separating
  // contact, and the impulse is then 0. The velocity is still 2 afterwards, so the call with 0 in
  // that place acts on the same rise and brings it to 0.
  EXPECT_EQ(rbody_CollideStatic(rb, below, up, 1, 1, 0.2f, 1.0f), 1) << "separating: skipped";
  EXPECT_EQ(rbody_CalcStaticImpulse(rb, below, up, 1), 0.0f);
  EXPECT_EQ(rbody_CollideStatic(rb, below, up, 0, 1, 0.2f, 1.0f), 0);
  EXPECT_EQ(rb->LinearVelocity_WS[1], 0.0f) << "no lift only stops a rise";
  // An impulse of 0 is reported in the same way as a skipped contact.
  EXPECT_EQ(rbody_ApplyStaticImpulse(rb, below, up, 0, 0.0f, 0.2f, 1.0f), 1);

  // Off centre the contact also turns the body.
  RigidBody* off = MakeBody(0, RB_NO_GRAVITY);
  const float falling[3] = {0, -5, 0};
  rbody_SetVelocities(off, falling, nullptr);
  // The arm (1, -1, 0) crossed with the normal (0, 1, 0) gives (0, 0, 1), so the contact turns the
  // body about z.
  const float corner[3] = {1, -1, 0};
  const float j = rbody_CalcStaticImpulse(off, corner, up, 1);
  // The sign is a convention callers must keep: a closing contact gives a negative value, and that
  // value is handed to rbody_ApplyStaticImpulse as it is.
  EXPECT_LT(j, 0.0f);
  EXPECT_EQ(rbody_ApplyStaticImpulse(off, corner, up, 0, j, 0.0f, 1.0f), 0);
  EXPECT_NE(off->AngularMomentum_WS[2], 0.0f);
}

TEST_F(TruckRbody, TwoWayContactsConserveMomentum)
{
  RigidBody* a = MakeBody(0, RB_NO_GRAVITY, 0, 2.0f);
  RigidBody* b = MakeBody(1, RB_NO_GRAVITY, 0, 6.0f);
  const float va[3] = {4, 0, 0}, vb[3] = {-1, 0, 0};
  rbody_SetVelocities(a, va, nullptr);
  rbody_SetVelocities(b, vb, nullptr);
  const float point[3] = {5, 0, 0}, normal[3] = {-1, 0, 0}; // from b to a
  const float before = 2.0f * 4.0f + 6.0f * -1.0f;
  EXPECT_EQ(rbody_CollideTwoWay(a, b, point, normal, 1, 0.5f, 1.0f, 1.0f), 0);
  EXPECT_NEAR(2.0f * a->LinearVelocity_WS[0] + 6.0f * b->LinearVelocity_WS[0], before, 1e-4f);
  // The bodies close at 4 - (-1) = 5. The total momentum is 2, so a ends at -1.625 and b at 0.875:
  // 2 x -1.625 + 6 x 0.875 is still 2, and the difference is -2.5.
  EXPECT_NEAR(a->LinearVelocity_WS[0] - b->LinearVelocity_WS[0], -0.5f * 5.0f, 1e-4f)
      << "restitution 0.5 reverses half the closing speed";
  EXPECT_EQ(rbody_CollideTwoWay(a, b, point, normal, 1, 0.5f, 1.0f, 1.0f), 1) << "now separating";

  RigidBody* c = MakeBody(0, RB_NO_GRAVITY, 0, 2.0f);
  RigidBody* d = MakeBody(1, RB_NO_GRAVITY, 0, 6.0f);
  rbody_SetVelocities(c, va, nullptr);
  rbody_SetVelocities(d, vb, nullptr);
  // These factors scale each body's velocity change per axis. The 0 holds a's x velocity at 4
  // while b takes its full share, so momentum is not conserved here.
  const float keepA[3] = {0, 1, 1}, keepB[3] = {1, 1, 1};
  EXPECT_EQ(rbody_CollideTwoWayScaled(c, d, point, normal, keepA, keepB, 1, 0.5f, 1, 1), 0);
  EXPECT_EQ(c->LinearVelocity_WS[0], 4.0f) << "a's x change scaled away";
  EXPECT_GT(d->LinearVelocity_WS[0], -1.0f);
}

TEST_F(TruckRbody, PointQueriesAndDisplacement)
{
  RigidBody* rb = MakeBody(0, RB_NO_GRAVITY);
  const float v[3] = {1, 0, 0}, w[3] = {0, 0, 2};
  rbody_SetVelocities(rb, v, w);
  const float p[3] = {0, 1, 0};
  float out[3];
  rbody_GetPointVelocity(out, rb, p);
  EXPECT_FLOAT_EQ(out[0], 1.0f - 2.0f) << "w x r = (0, 0, 2) x (0, 1, 0) = (-2, 0, 0)";
  // The body is at the origin and unturned, so world and local points coincide and both queries
  // must give the same velocity.
  rbody_GetLocalPointVelocity(out, rb, p);
  EXPECT_FLOAT_EQ(out[0], -1.0f);
  float inertiaW[3];
  rbody_MulWorldInertia(inertiaW, rb, w);
  EXPECT_FLOAT_EQ(inertiaW[2], 4.0f);
  rbody_MulWorldInertiaScaled(inertiaW, rb, w, 2.0f);
  EXPECT_FLOAT_EQ(inertiaW[2], 2.0f);
  // With r = (0, 1, 0) and d = (1, 0, 0), r x d is (0, 0, -1). The inverse inertia makes it (0, 0,
  // -0.5), and its cross product with r is (0.5, 0, 0), added to 1 / mass = 0.5.
  rbody_GetImpulseResponse(out, rb, p, v, 1.0f);
  EXPECT_FLOAT_EQ(out[0], 0.5f + 0.5f) << "1 / mass and (I^-1 (r x d)) x r";

  rbody_Integrate(rb, 1);
  // At the centre the spin adds nothing, which leaves the linear velocity of 1 over one frame of
  // 1/30 s.
  rbody_GetPointDisplacement(out, rb, s_orients[0].pos);
  EXPECT_NEAR(out[0], 0.033333335f, 1e-6f);

  const float move[3] = {0, 2, 0}, spin[3] = {0, 0, 0};
  const float y = s_orients[0].pos[1];
  rbody_Displace(rb, move, spin);
  EXPECT_EQ(s_orients[0].pos[1], y + 2.0f);
  RigidBody* frozen = MakeBody(1, RB_FREEZE_Y | RB_NO_GRAVITY);
  rbody_DisplaceLocal(frozen, move, spin);
  EXPECT_EQ(s_orients[1].pos[1], 0.0f);
}

TEST(TruckMtx3, BuildersGiveRotations)
{
  const float yUp[3] = {0, 1, 0};
  float m[9];
  // The direction goes into the last row, m[6] to m[8]. Straight up leaves no usable sideways
  // direction, so row 0 has to come from elsewhere.
  mtx3_LookAlong(m, yUp);
  EXPECT_FLOAT_EQ(m[0], 1.0f) << "near vertical: row 0 from the x axis";
  EXPECT_FLOAT_EQ(m[7], 1.0f);
  const float zero[3] = {0, 0, 0};
  mtx3_LookAlong(m, zero);
  EXPECT_FLOAT_EQ(m[6], 1.0f) << "zero looks along +x";

  struct Case
  {
    float axis[3], reference[3];
  };
  // These are the awkward inputs: an axis along, nearly along or against its reference, a zero
  // axis, and axes not of unit length. Each must still give unit columns with the first two at
  // right angles.
  const Case cases[] = {{{0, 1, 0}, {1, 0, 0}},     {{0, 1, 0}, {0, 1, 0}},
                        {{1, 0, 0}, {1, 0.01f, 0}}, {{0, 0, 0}, {0, 1, 0}},
                        {{0, 2, 0.1f}, {0, 1, 0}},  {{0.3f, -1, 0}, {0, -1, 0}}};
  for (const Case& c : cases)
  {
    float axis[3] = {c.axis[0], c.axis[1], c.axis[2]};
    mtx3_FromAxisY(m, axis, c.reference);
    for (int col = 0; col < 3; ++col)
    {
      const float len =
          std::sqrt(m[col] * m[col] + m[3 + col] * m[3 + col] + m[6 + col] * m[6 + col]);
      EXPECT_NEAR(len, 1.0f, 1e-4f)
          << "column " << col << " of axis " << c.axis[0] << "," << c.axis[1] << "," << c.axis[2];
    }
    const float c0[3] = {m[0], m[3], m[6]}, c1[3] = {m[1], m[4], m[7]};
    EXPECT_NEAR(Dot(c0, c1), 0.0f, 1e-4f);
  }

  // The third row is parallel to the first, so nothing is left once the first is taken out of it.
  // It has to stay zero, since dividing by its length would spoil the matrix.
  float g[9] = {2, 0, 0, 0, 3, 0, 4, 0, 0};
  mtx3_Orthonormalize(g);
  EXPECT_FLOAT_EQ(g[0], 1.0f);
  EXPECT_FLOAT_EQ(g[4], 1.0f);
  EXPECT_EQ(g[6], 0.0f) << "a row that vanishes stays zero";
  EXPECT_EQ(g[8], 0.0f);

  float e[9], x[9];
  mtx3_FromEuler(e, 0, 0, 0);
  EXPECT_EQ(e[0], 1.0f);
  mtx3_FromEuler(e, 16384, 0, 0);
  mtx3_RotationY(x, 16384);
  EXPECT_NEAR(e[2], -1.0f, 1e-6f) << "a alone turns about y the other way from RotationY";
  EXPECT_NEAR(x[2], -1.0f, 1e-6f);
  const float fwd[3] = {0, 0, 1}, fallback[3] = {1, 0, 0};
  mtx3_FromAxes(m, fwd, fwd, fallback);
  EXPECT_EQ(m[0], 1.0f) << "up along the direction takes the fallback";
}

TEST(TruckMtx4, ProductsAndOrientFrames)
{
  float a[16], b[16], ab[16];
  mtx4_Identity(a);
  mtx4_RotateY(a, 9000);
  // The translation sits in elements 12 to 14, so points multiply from the left and mtx4_Mul(ab,
  // a, b) applies a before b. Both matrices have a rotation and a translation, so the other order
  // would give a different point.
  a[12] = 1, a[13] = 2, a[14] = 3;
  mtx4_Identity(b);
  mtx4_RotateX(b, -4000);
  mtx4_RotateZ(b, 22000);
  b[12] = -5;
  mtx4_Mul(ab, a, b);
  const float p[3] = {0.5f, -1.5f, 2.0f};
  float viaA[3], viaAB[3];
  mtx4_MulPointTo(viaA, a, p);
  mtx4_MulPoint(viaA, b);
  mtx4_MulPointTo(viaAB, ab, p);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(viaA[i], viaAB[i], 1e-4f) << "a first, then b";
  float t[16] = {};
  // Starting from zeros shows what is written: a has a translation of 1 in element 12, and it must
  // not turn up in t.
  mtx4_TransposeRotation(t, a);
  EXPECT_EQ(t[1], a[4]);
  EXPECT_EQ(t[12], 0.0f) << "the rest untouched";

  Orient o{};
  orient_SetEuler(&o, 1000, 2000, 3000);
  o.pos[0] = 4;
  float local[3], back[3];
  orient_WorldToLocal(local, p, &o);
  orient_LocalToWorld(back, local, &o);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], p[i], 1e-4f);
  // Going back takes the reciprocal scale: 2 on the way in and 0.5 on the way out give the first
  // point again.
  orient_WorldToLocalScaled(local, p, &o, 2.0f);
  orient_LocalToWorldScaled(back, local, &o, 0.5f);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], p[i], 1e-4f);
  orient_SetRotationY(&o, 0);
  orient_ZeroPosition(&o);
  EXPECT_EQ(o.rot[0], 1.0f);
  EXPECT_EQ(o.pos[0], 0.0f);
}
} // namespace
