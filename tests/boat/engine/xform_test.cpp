// xform_test.cpp -- composition routines, constructors, stacks, views and the projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"

namespace
{
// One Xform of each kind, its promises held, with awkward values.
Xform Make(int kind, int seed)
{
  Xform xf;
  switch (kind)
  {
  case XFORM_GENERAL:
    xform_FromEulerPos(&xf, 1234 * seed, 777 + seed, 20000 - seed, 3.5f * seed, -2, 9);
    // A general record may also carry a scale.
    for (float& w : xf.mtx)
      w *= 2;
    // With p' = 2Rp + t the way back is p = 0.5 R^T p' - 0.5 R^T t, so both inverse parts halve
    // while trans stays as built.
    for (float& w : xf.invMtx)
      w *= 0.5f;
    for (float& w : xf.invTrans)
      w *= 0.5f;
    xf.scale = 2;
    xf.invScale = 0.5f;
    break;
  case XFORM_TRANSLATION:
    xform_Translation(&xf, 1.5f * seed, -7, 0.25f);
    break;
  case XFORM_ROTATION:
    xform_FromEuler(&xf, 3000 * seed, -5000, 123);
    break;
  default:
    xform_UniformScale(&xf, 0.5f + seed);
    break;
  }
  return xf;
}

void ExpectSameTransform(const Xform& got, const Xform& want)
{
  // The record is walked as 26 floats: two 3x3 matrices, two translations and two scale factors (9
  // + 9 + 3 + 3 + 2). The caller checks kind on its own.
  const auto* g = reinterpret_cast<const float*>(&got);
  const auto* w = reinterpret_cast<const float*>(&want);
  for (int i = 0; i < 26; ++i)
    EXPECT_NEAR(g[i], w[i], 1e-4f * (1 + std::fabs(w[i]))) << "word " << i;
}

TEST(BoatXform, EveryKindPairMatchesTheGeneralRoutine)
{
  // Rows are a's kind, columns b's. Kind 1 survives only against itself, 2 and 3 mixed give 2, 3
  // with 3 stays 3, and a pair not covered by these or by 2 with 2 falls to 0.
  const int kindOut[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 2}, {0, 0, 2, 3}};
  for (int ka = 0; ka < 4; ++ka)
  {
    for (int kb = 0; kb < 4; ++kb)
    {
      SCOPED_TRACE(testing::Message() << "kinds " << ka << " x " << kb);
      // Different seeds keep a and b apart when their kinds match; with equal operands a swapped
      // order would go unnoticed.
      const Xform a = Make(ka, 1), b = Make(kb, 2);
      Xform fast, general;
      xform_Mul(&fast, &a, &b);
      xform_MulGG(&general, &a, &b);
      ExpectSameTransform(fast, general);
      EXPECT_EQ(fast.kind, kindOut[ka][kb]);
      // And the inverse half really is the inverse: p -> forward -> inverse gives p.
      const float p[3] = {1, 2, 3};
      float q[3], back[3];
      xform_Apply(q, &fast, p);
      Xform inv = fast;
      xform_Invert(&inv);
      xform_Apply(back, &inv, q);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], p[i], 1e-3f);
    }
  }
}

TEST(BoatXform, TranslationAfterRotationAndConstructors)
{
  Xform t, r, out;
  xform_Translation(&t, 4, 5, 6);
  xform_RotationY(&r, 5000);
  // The second operand applies first: p goes through r, then t, so the offset arrives unrotated. X
  // and Z are the components a turn about Y would have changed.
  xform_Mul(&out, &t, &r);
  EXPECT_EQ(out.trans[0], 4.0f);
  EXPECT_EQ(out.trans[2], 6.0f);
  // invTrans = -R^T t.
  const float* ri = r.invMtx;
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(out.invTrans[i], -(ri[i] * 4 + ri[3 + i] * 5 + ri[6 + i] * 6));

  Xform x = Make(XFORM_GENERAL, 3);
  Xform y = x;
  // The calls nest because Invert works in place and returns its argument. Bitwise equality leaves
  // no room for recomputed reciprocals or products, whose rounding would show.
  xform_Invert(xform_Invert(&y));
  EXPECT_EQ(std::memcmp(&x, &y, sizeof(Xform)), 0) << "inverting twice is bit for bit";
  EXPECT_EQ(y.kind, XFORM_GENERAL);

  // The reciprocal is held within 1e20 either way and keeps its sign: 1 / -1e-21 would be -1e21
  // and comes out as -1e20.
  xform_UniformScale(&x, 0);
  EXPECT_EQ(x.invScale, 1e20f);
  xform_UniformScale(&x, -1e-21f);
  EXPECT_EQ(x.invScale, -1e20f);
  xform_UniformScale(&x, 4);
  EXPECT_EQ(x.invScale, 0.25f);
  EXPECT_EQ(x.kind, XFORM_SCALE);

  // Angles count 65536 to the turn, so 16384 is a quarter. The inverse is the transpose, which
  // moves the 1 from mtx[1] to invMtx[3].
  xform_RotationZ(&x, 16384);
  EXPECT_EQ(x.mtx[0], 0.0f);
  EXPECT_EQ(x.mtx[1], 1.0f) << "X turns to +Y";
  EXPECT_EQ(x.invMtx[3], 1.0f);
  xform_MirrorY(&x);
  EXPECT_EQ(x.mtx[4], -1.0f);
  EXPECT_EQ(x.kind, XFORM_ROTATION);
}

TEST(BoatMstack, LockStepPushPopAndRefusals)
{
  standins_Reset();
  Xform v;
  xform_Translation(&v, 0, 0, -10);
  view_SetXform(&v);
  EXPECT_EQ(mstack_Depth, 1);
  EXPECT_EQ(ps2view_CameraMatrix()[3][2], -10.0f)
      << "the back end gets camera to world and keeps its inverse";

  Xform t1, t2;
  xform_Translation(&t1, 1, 0, 0);
  xform_Translation(&t2, 0, 2, 0);
  mstack_Push(&t1);
  // Composing translations alone would give a translation; this push marks the entry general
  // regardless, so its scale has to be valid too.
  Xform* top = mstack_PushGeneral(&t2);
  EXPECT_EQ(top->kind, XFORM_GENERAL);
  EXPECT_EQ(top->scale, 1.0f);
  EXPECT_EQ(top->trans[1], 2.0f);
  EXPECT_EQ(top->trans[2], -10.0f);
  EXPECT_EQ(mstack_ModelTop->trans[0], 1.0f);
  EXPECT_EQ(mstack_ModelTop->trans[2], 0.0f) << "the model stack leaves the view out";
  EXPECT_EQ(top->invTrans[2], 10.0f) << "the eye in local space";
  EXPECT_EQ(mstack_Depth, 3);

  const uint32_t stamp = mstack_Stamp;
  // One call moves the stamp once, however many entries it drops: here depth goes from 3 to 1 and
  // the stamp up by 1.
  mstack_PopN(2);
  EXPECT_EQ(mstack_Depth, 1);
  EXPECT_EQ(mstack_Stamp, stamp + 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mstack_Pop(), &mstack_View[0]) << "a pop below the view entry is refused";
  // Depth is still 1 here, so MSTACK_DEPTH - 1 pushes fit and the last four are refused. Each
  // accepted one adds 1 to the model's X, which therefore counts them.
  for (int i = 0; i < MSTACK_DEPTH + 3; ++i)
    mstack_Push(&t1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("refused"), std::string::npos);
  EXPECT_EQ(mstack_Depth, MSTACK_DEPTH);
  EXPECT_EQ(mstack_ViewTop, &mstack_View[MSTACK_DEPTH - 1]);
  EXPECT_EQ(mstack_ModelTop->trans[0], static_cast<float>(MSTACK_DEPTH - 1));
  mstack_PopN(MSTACK_DEPTH - 1);
  EXPECT_EQ(mstack_Depth, 1);
}

TEST(BoatView, LookAtAnglesAndBillboards)
{
  standins_Reset();
  View view;
  const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 10};
  view_SetLookAt(&view, eye, target);
  view_Set(&view);
  for (int i = 0; i < 9; ++i)
    EXPECT_FLOAT_EQ(view.xform.mtx[i], (i % 4 == 0) ? 1.0f : 0.0f);
  for (float t : view.xform.trans)
    EXPECT_EQ(t, 0.0f);
  // The current view is held by address, inside the caller's View.
  EXPECT_EQ(view_Current, &view.xform);

  Xform same;
  view_BuildLookAt(&same, eye, eye, view.up);
  EXPECT_EQ(same.mtx[2], 1.0f) << "a target on the eye looks along +X";

  // Yaw reads back over the whole turn without a sign, so 50000 stays 50000, unlike the roll
  // below.
  for (int32_t yaw : {0, 1000, 16384, 30000, 50000})
  {
    view_SetAngles(&view, yaw, 0, 0, 1, 2, 3);
    view_Build(&view);
    EXPECT_NEAR(view_GetYaw(&view.xform), yaw, 2) << yaw;
    EXPECT_EQ(view.xform.invTrans[2], 3.0f);
  }
  view_SetAngles(&view, 0, 0, 40000, 0, 0, 0);
  view_Build(&view);
  EXPECT_LT(view_GetRoll(&view.xform), 0) << "rolls past half a turn read negative";
  EXPECT_NEAR(view_GetRoll(&view.xform), 40000 - 65536, 2);
  view_SetAngles(&view, 0, 3000, 0, 0, 0, 0);
  view_Build(&view);
  // invMtx[6..8] is the camera's forward axis in world space, so element 7 is its height.
  EXPECT_LT(view.xform.invMtx[7], 0) << "a positive pitch looks down";
  EXPECT_NEAR(view_GetPitch(&view.xform), 3000, 2);

  // Billboards face the eye in the current local space.
  Xform cam;
  xform_Translation(&cam, -5, 0, 0); // eye at (5, 0, 0)
  view_SetXform(&cam);
  Xform bb;
  xform_BillboardY(&bb);
  EXPECT_EQ(bb.kind, XFORM_ROTATION);
  EXPECT_FLOAT_EQ(bb.mtx[6], 1.0f) << "local +Z turns towards the eye";
  // With the eye on the turning axis no angle about Y is better than another, and the result is a
  // plain translation.
  xform_Translation(&cam, 0, -5, 0); // eye above: on the Y axis
  view_SetXform(&cam);
  xform_BillboardY(&bb);
  EXPECT_EQ(bb.kind, XFORM_TRANSLATION);
  // The eye is now at (0, 5, 0): turning about Z brings local +Y towards it, turning about X
  // brings local +Z.
  xform_BillboardZ(&bb);
  EXPECT_FLOAT_EQ(bb.mtx[4], 1.0f);
  xform_BillboardX(&bb);
  EXPECT_FLOAT_EQ(bb.mtx[7], 1.0f);
}

TEST(BoatProjection, QuarterTurnOn640x480)
{
  // A quarter turn across 640 pixels leaves 45 degrees each side, so the projection distance is
  // 320 / tan 45 = 320.
  gfx_SetProjection(16384, 12000);
  const ProjectionState& p = gfx_Projection;
  const float d = 320;
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  EXPECT_EQ(p.halfWidth / (math_Sin(8192) / math_Cos(8192)), d);
  // The comparison is exact, so the reciprocal is multiplied in; dividing by 65535 directly could
  // round differently.
  EXPECT_EQ(p.nearZ, 12000 * (1.0f / 65535.0f));
  EXPECT_EQ(p.depthScale, 65535.0f * d * (1.0f / 12000));
  EXPECT_EQ(p.screenOffsetX, -319.0f);
  EXPECT_EQ(p.screenOffsetY, -239.0f);
  EXPECT_EQ(p.clipWindow[1], 639.0f);
  EXPECT_EQ(p.clipWindow[3], 479.0f);
  EXPECT_EQ(p.frustumNormals[0][0], 0.70710677f);
  EXPECT_EQ(p.frustumNormals[0][2], 0.70710677f);
  EXPECT_EQ(p.frustumNormals[1][0], -0.70710677f);
  // 240, 320 and 400 form a right triangle, so k is 1/400 and the normal's parts are 0.8 and 0.6.
  // The normals point into the view: a point straight ahead has a positive product with the side
  // planes.
  const float k = 1.0f / std::sqrt(240.0f * 240.0f + d * d);
  EXPECT_EQ(p.frustumNormals[2][1], d * k);
  EXPECT_EQ(p.frustumNormals[3][1], -d * k);
  EXPECT_EQ(p.frustumNormals[3][2], 240 * k);
  EXPECT_EQ(p.frustumNormals[4][2], 1.0f);
  EXPECT_EQ(p.frustumNormals[5][2], -1.0f);
}
} // namespace
