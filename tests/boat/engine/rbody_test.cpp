// rbody_test.cpp -- orientations, quaternions, 3 x 3 helpers and rigid bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/orient.h"
#include "boat/engine/quat.h"
#include "boat/engine/rbody.h"
#include "boat/engine/xform.h"

namespace
{
// Bodies point at their Orient by a 32-bit address: keep them in the program image.
Orient g_orients[2];
// The tests share these slots, so each one sets up the slot it uses before relying on it.
RigidBody g_bodies[2];

// Compares as many components as the list holds, so the same helper serves vectors, quaternions
// and 9-float matrices; got must have at least that many.
void ExpectVec(const float* got, std::initializer_list<float> want, float tol = 1e-5f)
{
  int i = 0;
  for (float w : want)
  {
    EXPECT_NEAR(got[i], w, tol) << "component " << i;
    ++i;
  }
}

TEST(BoatOrient, ConversionsAgreeWithTheXform)
{
  // Slot 0 is set to a known state first, then given a rotation about all three axes and an
  // offset, so that a swapped axis or a dropped translation would show. Angles count 65536 to the
  // turn: 9000 is about 49 degrees.
  Orient& o = g_orients[0];
  orient_Identity(&o);
  orient_SetEuler(&o, 9000, -3000, 1500);
  o.pos[0] = 10;
  o.pos[1] = -4;
  o.pos[2] = 2;
  const float local[3] = {1, 2, 3};
  float world[3], viaXform[3], back[3];
  orient_LocalToWorld(world, local, &o);
  Xform xf;
  orient_ToXform(&xf, &o);
  EXPECT_EQ(xf.kind, XFORM_GENERAL);
  xform_Apply(viaXform, &xf, local);
  ExpectVec(viaXform, {world[0], world[1], world[2]});
  orient_WorldToLocal(back, world, &o);
  ExpectVec(back, {1, 2, 3});
  Xform e;
  xform_FromEuler(&e, 9000, -3000, 1500);
  EXPECT_EQ(std::memcmp(e.mtx, o.rot, sizeof(o.rot)), 0) << "same words as the Xform's mtx";

  // Yaw comes back in the range 0 to 65535, so 40000 stays 40000, unlike the signed roll checked
  // in ProductOrderAndInverse.
  for (int32_t yaw : {0, 5000, 20000, 40000, 65000})
  {
    orient_SetEuler(&o, yaw, 0, 0);
    EXPECT_NEAR(orient_GetYaw(&o), yaw, 2) << yaw;
  }
}

TEST(BoatQuat, FromMtx3BranchesAndRoundTrips)
{
  float q[4], m[9];
  mtx3_Identity(m);
  quat_FromMtx3(q, m);
  ExpectVec(q, {0, 0, 0, 1});
  // A half turn has a trace of -1 and therefore w = 0, so a conversion that divides by w cannot
  // handle it. Each of the three matrices has its largest diagonal element in a different place,
  // which exercises the x, y and z cases in turn.
  const float halfY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  quat_FromMtx3(q, halfY);
  ExpectVec(q, {0, 1, 0, 0});
  const float halfX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  quat_FromMtx3(q, halfX);
  ExpectVec(q, {1, 0, 0, 0});
  const float halfZ[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  quat_FromMtx3(q, halfZ);
  ExpectVec(q, {0, 0, 1, 0});

  for (const auto& angles :
       {std::array<int32_t, 3>{100, 200, 300}, std::array<int32_t, 3>{30000, 1000, -20000},
        std::array<int32_t, 3>{32000, 16000, 32768}})
  {
    mtx3_FromEuler(m, angles[0], angles[1], angles[2]);
    quat_FromMtx3(q, m);
    // The matrices are compared rather than the quaternions, because q and -q stand for the same
    // rotation.
    float m2[9];
    quat_ToMtx3(m2, q);
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(m2[i], m[i], 1e-4f);
    float z[3];
    quat_GetZAxis(z, q);
    // The rows of the matrix are the rotated axes, so the z axis is elements 6 to 8.
    ExpectVec(z, {m[6], m[7], m[8]}, 1e-4f);
  }

  float a[4] = {0.1f, 0.2f, 0.3f, 0.9f};
  quat_Normalize(a);
  float r[4];
  // Axis y with the angle, 2 pi, in the fourth place. The half angle is pi, so the turn's
  // quaternion is (0, 0, 0, -1) and the product is a with every sign changed: the same rotation,
  // but not the same four numbers.
  const float full[4] = {0, 1, 0, 6.2831855f};
  quat_AxisAngleRotateTo(r, a, full);
  ExpectVec(r, {-a[0], -a[1], -a[2], -a[3]}, 1e-5f);
  // The squared length, 1e-32, still fits a float, so plain division would give (1, 0, 0, 0). The
  // expected identity shows that lengths this small are treated as zero.
  float tiny[4] = {1e-16f, 0, 0, 0};
  quat_Normalize(tiny);
  ExpectVec(tiny, {0, 0, 0, 1});
}

TEST(BoatQuat, SlerpEndsAndOpposites)
{
  float a[4] = {0, 0, 0, 1};
  // A turn of 1 radian about y, stored by its half angle of 0.5; halfway along, the half angle is
  // 0.25.
  float b[4] = {0, std::sin(0.5f), 0, std::cos(0.5f)};
  float out[4];
  quat_Slerp(out, a, b, 0);
  ExpectVec(out, {a[0], a[1], a[2], a[3]}, 1e-4f);
  quat_Slerp(out, a, b, 1);
  ExpectVec(out, {b[0], b[1], b[2], b[3]}, 1e-4f);
  quat_Slerp(out, a, b, 0.5f);
  ExpectVec(out, {0, std::sin(0.25f), 0, std::cos(0.25f)}, 1e-3f);
  // The same rotation as b with a negative dot product against a. The slerp takes the shorter arc
  // by changing the sign of one end, so at 1 it arrives at b and not at nb.
  const float nb[4] = {-b[0], -b[1], -b[2], -b[3]};
  quat_Slerp(out, a, nb, 1);
  ExpectVec(out, {b[0], b[1], b[2], b[3]}, 1e-4f);
  // Once the sign is changed both ends coincide and the angle between them is 0, where dividing by
  // its sine would give NaN.
  const float na[4] = {0, 0, 0, -1};
  quat_Slerp(out, a, na, 0.3f);
  for (float v : out)
    EXPECT_TRUE(std::isfinite(v));
  ExpectVec(out, {0, 0, 0, 1});
}

TEST(BoatMtx3, ProductOrderAndInverse)
{
  // These two do not commute, so a swapped order shows: row 1 of b a is 3 * (1, 2, 0) + (0, 1, 0)
  // = (3, 7, 0), while a b would begin with 7. Small whole numbers are exact in floats, which
  // allows EXPECT_EQ.
  const float a[9] = {1, 2, 0, 0, 1, 0, 0, 0, 1};
  const float b[9] = {1, 0, 0, 3, 1, 0, 0, 0, 2};
  float out[9];
  mtx3_Mul(out, a, b); // b a
  const float ba[9] = {1, 2, 0, 3, 7, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(out[i], ba[i]) << i;
  mtx3_TransposedMul(out, a, b); // b^T a
  const float bta[9] = {1, 5, 0, 0, 1, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(out[i], bta[i]) << i;
  mtx3_MulTransposedB(out, a, b); // b a^T
  const float bat[9] = {1, 0, 0, 5, 1, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(out[i], bat[i]) << i;
  // The determinant is 18, so the inverse exists. In the check, indices 0, 4 and 8 are the
  // diagonal.
  const float m[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  float inv[9], id[9];
  mtx3_Invert(inv, m);
  mtx3_Mul(id, inv, m);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(id[i], (i % 4 == 0) ? 1 : 0, 1e-6f);
  float r[9];
  // Roll is signed: 40000 is past the half turn of 32768 and comes back as -25536.
  mtx3_RotationZ(r, 40000);
  EXPECT_NEAR(mtx3_GetRoll(r), 40000 - 65536, 2);
}

// Puts slot i back to the identity with a 2 x 2 x 4 box and returns a reference into g_bodies. A
// later call with the same i sets up the same object again, so references from earlier calls then
// see the new body.
RigidBody& Body(int i, uint32_t flags, float mass, float gravity)
{
  orient_Identity(&g_orients[i]);
  float inv[9];
  const float lo[3] = {-1, -1, -2}, hi[3] = {1, 1, 2};
  rbody_CalcInertiaTensor(inv, lo, hi, mass, mass);
  rbody_Init(&g_bodies[i], &g_orients[i], inv, flags, mass, gravity);
  return g_bodies[i];
}

TEST(BoatRigidBody, StepFrictionFreezeAndResync)
{
  // One step lasts 1/30. The position moves with the velocity from before the force, 3 / 30 = 0.1;
  // updating the velocity first would give 4 / 30. The force then adds 60 / (30 * 2) = 1, and the
  // sum is cleared so that it does not act again in the next step.
  RigidBody& rb = Body(0, 0, 2, 0);
  rb.LinearVelocity_WS[0] = 3;
  const float f[3] = {60, 0, 0};
  rbody_AddForce(&rb, f);
  rbody_Integrate(&rb, 1);
  EXPECT_FLOAT_EQ(g_orients[0].pos[0], 3 * (1.0f / 30));
  EXPECT_FLOAT_EQ(rb.LinearVelocity_WS[0], 3 + 60.0f / (30 * 2));
  ExpectVec(rb.ForceSum_WS, {0, 0, 0});

  // Friction takes a tenth of the velocity per step and a count of 3 compounds it: 0.9 cubed is
  // 0.729, not 0.7.
  rb.LinearVelocity_WS[0] = 1;
  rb.LinearFriction_BS[0] = 0.1f;
  rbody_Integrate(&rb, 3);
  EXPECT_FLOAT_EQ(rb.LinearVelocity_WS[0], 0.9f * 0.9f * 0.9f);

  // The flag holds back only the y position. Gravity still brings the y velocity from 30 to about
  // 28.93, and x moves by 30 / 30 = 1.
  RigidBody& fy = Body(1, RB_FREEZE_Y, 1, -32);
  fy.LinearVelocity_WS[0] = 30;
  fy.LinearVelocity_WS[1] = 30;
  rbody_Integrate(&fy, 1);
  EXPECT_EQ(g_orients[1].pos[1], 0.0f);
  EXPECT_FLOAT_EQ(g_orients[1].pos[0], 1.0f);
  EXPECT_FLOAT_EQ(fy.LinearVelocity_WS[1], 30 - 32.0f / 30) << "y velocity still changes";

  RigidBody& fr = Body(1, RB_FREEZE_ROT, 1, 0);
  fr.AngularMomentum_WS[1] = 2;
  rbody_UpdateAngularMomentum(&fr);
  mtx3_MulVec(fr.AngularVelocity_WS, fr.InvInertia_WS, fr.AngularMomentum_WS);
  // Copied after the velocity has been derived from the momentum, so the comparison below sees
  // only what the step changes. The torque must leave both alone yet still be cleared from the
  // sum, and the rotation stays the identity although the body has spin.
  float w[3], l[3];
  std::memcpy(w, fr.AngularVelocity_WS, sizeof(w));
  std::memcpy(l, fr.AngularMomentum_WS, sizeof(l));
  const float t[3] = {0, 5, 0};
  rbody_AddTorque(&fr, t);
  rbody_Integrate(&fr, 1);
  ExpectVec(fr.AngularVelocity_WS, {w[0], w[1], w[2]});
  ExpectVec(fr.AngularMomentum_WS, {l[0], l[1], l[2]});
  ExpectVec(fr.TorqueSum_WS, {0, 0, 0});
  ExpectVec(g_orients[1].rot, {1, 0, 0, 0, 1, 0, 0, 0, 1});

  // Rewriting the Orient between steps: the next step starts from the new rotation.
  RigidBody& rs = Body(1, 0, 1, 0);
  mtx3_RotationY(g_orients[1].rot, 16384);
  // The body has no spin, so the step should keep the quarter turn written above. A step working
  // from the rotation given at rbody_Init would put the identity back.
  rbody_Integrate(&rs, 1);
  float yaw[9];
  mtx3_RotationY(yaw, 16384);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(g_orients[1].rot[i], yaw[i], 1e-5f);
}

TEST(BoatRigidBody, EqualBodiesMeetAndBoxTensor)
{
  RigidBody& a = Body(0, 0, 5, 0);
  RigidBody& b = Body(1, 0, 5, 0);
  // The contact lies on the line between the centres and the normal runs along it, so there is no
  // lever arm and no spin arises. With a last argument of 0 the bodies do not bounce and share the
  // velocity (5 * 4 - 5 * 4) / 10 = 0.
  g_orients[0].pos[0] = -1;
  g_orients[1].pos[0] = 1;
  a.LinearVelocity_WS[0] = 4;
  b.LinearVelocity_WS[0] = -4;
  const float p[3] = {0, 0, 0}, n[3] = {1, 0, 0};
  rbody_CollideTwoWay(&a, &b, p, n, 0);
  EXPECT_NEAR(a.LinearVelocity_WS[0], b.LinearVelocity_WS[0], 1e-5f);
  EXPECT_NEAR(a.LinearVelocity_WS[0], 0, 1e-5f);
  ExpectVec(a.AngularMomentum_WS, {0, 0, 0});

  // A box centred on the origin with uniform mass m: the usual diagonal tensor.
  const float m = 6, sx = 2, sy = 4, sz = 6;
  const float lo[3] = {-sx / 2, -sy / 2, -sz / 2}, hi[3] = {sx / 2, sy / 2, sz / 2};
  float inv[9], tensor[9];
  rbody_CalcInertiaTensor(inv, lo, hi, m, m);
  // rbody_CalcInertiaTensor delivers the inverse, so it is inverted back before the comparison.
  // For this box the diagonal is 6 * (16 + 36) / 12 = 26, then 20 and 10.
  mtx3_Invert(tensor, inv);
  const float diag[3] = {m * (sy * sy + sz * sz) / 12, m * (sx * sx + sz * sz) / 12,
                         m * (sx * sx + sy * sy) / 12};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(tensor[3 * i + j], i == j ? diag[i] : 0, 1e-3f) << i << "," << j;

  // A resting body pushed into the floor: the static response turns vn around.
  RigidBody& s = Body(0, 0, 1, 0);
  // The contact is at the body's centre, so only the linear factor counts: -2 into the floor
  // becomes 2 * 0.5 = 1 away from it.
  s.LinearVelocity_WS[1] = -2;
  const float floorP[3] = {0, 0, 0}, up[3] = {0, 1, 0}, k[3] = {0.5f, 0.5f, 0.5f},
              ang[3] = {0.75f, 0.75f, 0.75f};
  rbody_CollideStatic(&s, floorP, up, k, ang);
  EXPECT_NEAR(s.LinearVelocity_WS[1], 1.0f, 1e-5f) << "restitution 0.5";
}
} // namespace
