// space_test.cpp -- the transform stacks, the view and its frustum, the truck's transform
// builders, the pose stack, the segment tests and the pointer stack, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/posestack.h"
#include "truck/engine/ptrstack.h"
#include "truck/engine/seg.h"
#include "truck/engine/view.h"
#include "truck/engine/xform.h"

namespace
{
// p M + T.
void Apply(float* out, const Xform& xf, const float* p)
{
  // Points are row vectors, so the rows of mtx are where the x, y and z axes land: (1, 0, 0) comes
  // out as mtx[0..2] plus the translation.
  for (int j = 0; j < 3; ++j)
    out[j] = p[0] * xf.mtx[j] + p[1] * xf.mtx[3 + j] + p[2] * xf.mtx[6 + j] + xf.trans[j];
}

// p M^-1 + T^-1.
void ApplyInverse(float* out, const Xform& xf, const float* p)
{
  // The inverse half has its own translation, added after the turn just as in Apply; nothing here
  // is derived from the forward half, so a stale inverse shows up as a failed round trip.
  for (int j = 0; j < 3; ++j)
    out[j] =
        p[0] * xf.invMtx[j] + p[1] * xf.invMtx[3 + j] + p[2] * xf.invMtx[6 + j] + xf.invTrans[j];
}

void ExpectNear3(const float* a, float x, float y, float z, const char* what)
{
  EXPECT_NEAR(a[0], x, 1e-4f) << what;
  EXPECT_NEAR(a[1], y, 1e-4f) << what;
  EXPECT_NEAR(a[2], z, 1e-4f) << what;
}

// Stores the eye and target, then builds the transform from them with +y up. The result is a plain
// value: the stacks don't see it until the test passes it to view_SetXform. A view straight up or
// down is parallel to this up vector and needs its transform built again with another one.
View LookAt(float ex, float ey, float ez, float tx, float ty, float tz)
{
  View view{};
  view_SetLookAt(&view, ex, ey, ez, tx, ty, tz);
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&view.xform, view.eye, view.target, up);
  return view;
}

TEST(TruckSpace, SetXformMakesTheViewTheTopAndBumpsBothCounters)
{
  mstack_Init();
  View view = LookAt(10, 5, -20, 10, 5, 0);
  truck_support::TakeCalls();
  // The counters are compared with their values here, so the test does not depend on where they
  // start.
  const uint32_t stack = mstack_StackChanges, views = mstack_ViewChanges;
  view_SetXform(&view);
  // A byte compare: the top must be an exact copy of the view's transform, while the world top
  // starts as the exact identity.
  EXPECT_EQ(std::memcmp(mstack_ViewTop, &view.xform, sizeof(Xform)), 0);
  Xform identity;
  xform_Identity(&identity);
  EXPECT_EQ(std::memcmp(mstack_WorldTop, &identity, sizeof(Xform)), 0);
  EXPECT_EQ(mstack_Depth, 1);
  EXPECT_EQ(mstack_StackChanges, stack + 1);
  EXPECT_EQ(mstack_ViewChanges, views + 1);
  EXPECT_EQ(truck_support::TakeCalls(),
            (std::vector<std::string>{"ps2view_SetCamera axes", "ps2view_SetCamera"}));

  // The camera looks along +z with no turn, so camera space is the world minus the eye: the target
  // gives (10-10, 5-5, 0+20) and p gives (11-10, 6-5, 0).
  const float eye[3] = {10, 5, -20}, target[3] = {10, 5, 0}, p[3] = {11, 6, -20};
  float out[3];
  Apply(out, view.xform, eye);
  ExpectNear3(out, 0, 0, 0, "the eye is the camera's origin");
  Apply(out, view.xform, target);
  ExpectNear3(out, 0, 0, 20, "the target lies ahead on +z");
  Apply(out, view.xform, p);
  ExpectNear3(out, 1, 1, 0, "right and up");
  ApplyInverse(out, view.xform, out);
  ExpectNear3(out, 11, 6, -20, "the inverse half maps back");
}

TEST(TruckSpace, PushAndPopRestoreBothTopsAndCountTwice)
{
  mstack_Init();
  View view = LookAt(0, 0, 0, 0, 0, 1);
  view_SetXform(&view);
  // Copied by value, because the top pointers move with the push and the test needs the old
  // contents afterwards.
  const Xform viewTop = *mstack_ViewTop, worldTop = *mstack_WorldTop;
  const uint32_t stack = mstack_StackChanges, views = mstack_ViewChanges;
  Xform move;
  const float by[3] = {1, 2, 3};
  xform_TranslationVec(&move, by);
  mstack_Push(&move);
  EXPECT_EQ(mstack_Depth, 2);
  // The world top below was the identity, so after one push it holds just the pushed move.
  ExpectNear3(mstack_WorldTop->trans, 1, 2, 3, "the world top maps model to world");
  mstack_Pop();
  EXPECT_EQ(mstack_Depth, 1);
  // The pop must return to the view's own entry at index 0, with its bytes as they were, not
  // recomputed by applying an inverse.
  EXPECT_EQ(mstack_ViewTop, &mstack_View[0]);
  EXPECT_EQ(std::memcmp(mstack_ViewTop, &viewTop, sizeof(Xform)), 0);
  EXPECT_EQ(std::memcmp(mstack_WorldTop, &worldTop, sizeof(Xform)), 0);
  EXPECT_EQ(mstack_StackChanges, stack + 2);
  EXPECT_EQ(mstack_ViewChanges, views) << "only a view change bumps the view counter";

  // The inverse push undoes a push; PushXform places the transform as it is.
  Xform turn;
  // An angle that is no multiple of a quarter turn, with three different offsets, leaves few zeros
  // in the matrix to hide a wrong term in the inverse push.
  xform_RotYTrans(&turn, 12345, 4, -5, 6);
  mstack_Push(&turn);
  mstack_PushInverse(&turn);
  const float p[3] = {3, 7, -2};
  float out[3];
  Apply(out, *mstack_WorldTop, p);
  ExpectNear3(out, 3, 7, -2, "push then inverse push is the identity");
  // The depth is 3 here, so the next push fills index 3. Its old world entry is saved first, to
  // show that mstack_PushXform moves the world top onto it without writing it.
  const Xform worldBefore = mstack_World[3];
  mstack_PushXform(&move);
  EXPECT_EQ(std::memcmp(mstack_ViewTop, &move, sizeof(Xform)), 0);
  EXPECT_EQ(std::memcmp(mstack_WorldTop, &worldBefore, sizeof(Xform)), 0)
      << "the world top is not written";
  // Three pushes since the view entry brought the depth to 4; popping three leaves depth 1 and
  // returns the new view top.
  EXPECT_EQ(mstack_PopN(3), &mstack_View[0]);
}

TEST(TruckSpaceDeathTest, StacksStopAtTheirLimits)
{
  mstack_Init();
  View view = LookAt(0, 0, 0, 0, 0, 1);
  view_SetXform(&view);
  Xform id;
  xform_Identity(&id);
  // The view already holds one entry, so the loop starts at 1 and makes MSTACK_DEPTH - 1 pushes to
  // fill the stack exactly.
  for (int i = 1; i < MSTACK_DEPTH; ++i)
    mstack_Push(&id);
  EXPECT_EQ(mstack_Depth, MSTACK_DEPTH);
  // The dying statement runs in a child process, so this process still has its full stack and can
  // go on to pop it.
  EXPECT_DEATH(mstack_Push(&id), "past its 32 entries");
  // Leaves just the view entry, which mstack_Pop must refuse to remove.
  mstack_PopN(MSTACK_DEPTH - 1);
  EXPECT_DEATH(mstack_Pop(), "below the view entry");
  // After a fresh mstack_Init there is no view entry to multiply with, so even the first push has
  // to be refused.
  mstack_Init();
  EXPECT_DEATH(mstack_Push(&id), "before a view");

  Pose pose;
  pose_Identity(&pose);
  posestack_Clear();
  // The pose stack has no base entry to set up first, so all POSESTACK_CAPACITY pushes are
  // available from empty, and clearing it leaves no top at all.
  for (int i = 0; i < POSESTACK_CAPACITY; ++i)
    posestack_Push(&pose);
  EXPECT_DEATH(posestack_Push(&pose), "past its 100 poses");
  posestack_Clear();
  EXPECT_EQ(posestack_Top(), nullptr);
  EXPECT_DEATH(posestack_Pop(), "empty");
}

TEST(TruckSpace, BuildersMapPointsAndCarryTheirInverses)
{
  const float pos[3] = {5, -6, 7};
  // Four rows of four: elements 0-2, 4-6 and 8-10 are the axes, and 12-14 hold the translation (8,
  // 9, 10).
  float m4[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 8, 9, 10, 1};
  struct Case
  {
    const char* name;
    Xform xf;
    int32_t kind;
  };
  std::vector<Case> cases(8);
  xform_FromEuler(&cases[0].xf, 1000, 2000, 3000);
  xform_FromEulerPos(&cases[1].xf, 40000, -2000, 777, pos);
  xform_RotationY(&cases[2].xf, 16384);
  xform_RotationX(&cases[3].xf, 9000);
  xform_RotYTrans(&cases[4].xf, 30000, 1, 2, 3);
  xform_UniformScale(&cases[5].xf, 4.0f);
  xform_MirrorY(&cases[6].xf);
  xform_FromMtx4(&cases[7].xf, m4);
  const char* names[] = {"euler",   "euler+pos", "rot y",  "rot x",
                         "rot y+t", "scale",     "mirror", "mtx4"};
  // Lined up by index with the builders above. A builder that sets a translation reports the
  // general kind, the mirror counts as a rotation, and the uniform scale has a kind of its own.
  const int32_t kinds[] = {XFORM_ROTATION, XFORM_GENERAL, XFORM_ROTATION, XFORM_ROTATION,
                           XFORM_GENERAL,  XFORM_SCALE,   XFORM_ROTATION, XFORM_GENERAL};
  // Three different sizes and mixed signs, so a swapped axis or a lost sign cannot cancel out.
  const float p[3] = {1.5f, -2.5f, 3.25f};
  for (size_t i = 0; i < cases.size(); ++i)
  {
    const Xform& xf = cases[i].xf;
    EXPECT_EQ(xf.kind, kinds[i]) << names[i];
    float there[3], back[3];
    Apply(there, xf, p);
    ApplyInverse(back, xf, there);
    ExpectNear3(back, p[0], p[1], p[2], names[i]);
    Xform inverse, composed;
    // Inverting swaps the two halves, so the inverse's scale is the source's invScale; composing
    // it with the source must then bring p back, which checks the multiply as well.
    xform_InverseTo(&inverse, &xf);
    EXPECT_EQ(inverse.scale, xf.invScale) << names[i];
    xform_MulGG(&composed, &inverse, &xf);
    Apply(back, composed, p);
    ExpectNear3(back, p[0], p[1], p[2], names[i]);
  }
  // A quarter turn about y takes +x to -z (row 0 is (c, 0, -s)).
  float out[3];
  const float x[3] = {1, 0, 0};
  Apply(out, cases[2].xf, x);
  ExpectNear3(out, 0, 0, -1, "rot y of +x");
  // Row 0 is (0, 0, -1), so +x gives (0+8, 0+9, -1+10) = (8, 9, 9).
  Apply(out, cases[7].xf, x);
  ExpectNear3(out, 8, 9, 9, "mtx4 row 0 then row 3");

  // The source is turned by 30000, so both matrix[0] and invMtx[8] show a real reset: the forward
  // and inverse halves must be cleared together or they would no longer match.
  Xform reset = cases[4].xf;
  xform_ResetRotation(&reset);
  ExpectNear3(reset.trans, 1, 2, 3, "the translation stays");
  EXPECT_EQ(reset.mtx[0], 1.0f);
  EXPECT_EQ(reset.invMtx[8], 1.0f);
}

TEST(TruckSpace, UniformScaleAvoidsDividingByZero)
{
  struct Case
  {
    float s, invScale;
  };
  // Tiny scales get an inverse limited to 1e20 in size: 1e-21 would give 1e21 but yields 1e20. The
  // sign is kept, and zero counts as positive. The scale itself is stored unchanged.
  const Case cases[] = {
      {0.0f, 1e20f}, {-1e-21f, -1e20f}, {1e-21f, 1e20f}, {2.0f, 0.5f}, {-4.0f, -0.25f}};
  for (const Case& c : cases)
  {
    Xform xf;
    xform_UniformScale(&xf, c.s);
    EXPECT_EQ(xf.scale, c.s);
    EXPECT_EQ(xf.invScale, c.invScale) << c.s;
    EXPECT_EQ(xf.invMtx[4], c.invScale) << c.s;
    EXPECT_EQ(xf.kind, XFORM_SCALE);
  }
}

TEST(TruckSpace, SphereVisibilityMasksTheSidePlanes)
{
  mstack_Init();
  // Angles run 65536 to the turn, so 16384 is 90 degrees. Half of it is 45 degrees, which makes
  // the focal length equal to half the width.
  gfx_SetProjection(16384, 4000.0f); // 90 degrees across
  View view = LookAt(100, 0, 0, 100, 0, 50);
  view_SetXform(&view);
  EXPECT_NEAR(gfx_Projection.focal, gfx_Projection.halfWidth, 0.01f) << "tan 45 is 1";
  // The mask is -1 for a sphere wholly outside a plane, 0 for one inside all the side planes, and
  // otherwise one bit for each plane it straddles; 15 is all four. The side planes meet at the
  // eye, so even a radius of 1 there touches them all.
  struct Case
  {
    float x, y, z, r;
    int32_t mask;
  };
  const Case cases[] = {
      {100, 0, 0, 1, 15},
      {100, 0, 0, 1000, 15},                   // on the eye: all four straddled
      {100, 0, 500, 10, 0},                    // well ahead
      {-900, 0, 100, 10, -1},                  // far to the left (camera looks +z)
      {100, 0, -50, 5, -1},                    // behind: outside the left plane first
      {600, 0, 500, 10, 1 << GFX_PLANE_RIGHT}, // on the right plane
  };
  // The last row sits 600 - 100 = 500 to the right and 500 ahead, exactly on the 45 degree plane,
  // so one bit is set. The row behind the eye is 50 / sqrt(2), about 35, outside the left plane,
  // more than its radius of 5.
  for (const Case& c : cases)
  {
    const float centre[3] = {c.x, c.y, c.z};
    EXPECT_EQ(view_SphereVisible(centre, c.r), c.mask) << c.x << " " << c.z << " r " << c.r;
  }
  EXPECT_EQ(gfx_Projection.screenWidth, 640);
  // gfx_SetProjection is given just the horizontal angle; the vertical one must follow from the
  // screen's shape and the same focal length.
  EXPECT_EQ(gfx_Projection.verticalFieldOfView,
            2 * math_Atan2(gfx_Projection.halfHeight / gfx_Projection.focal, 1.0f));
  EXPECT_NEAR(gfx_Projection.depthScale, 65535.0f / 4000.0f, 1e-4f);
}

TEST(TruckSpace, FacingViewTurnsTowardsTheCamera)
{
  mstack_Init();
  View above = LookAt(0, 50, 0, 0, 0, 0.0f);
  // LookAt's +y up is parallel to a view straight down and gives no sideways direction, so the
  // transform is built again with +z up.
  const float up[3] = {0, 0, 1};
  view_BuildLookAt(&above.xform, above.eye, above.target, up);
  view_SetXform(&above);
  Xform out, identity;
  xform_FacingView(&out);
  xform_Identity(&identity);
  EXPECT_EQ(std::memcmp(&out, &identity, sizeof(Xform)), 0) << "straight above: the identity";

  View side = LookAt(30, 0, 0, 0, 0, 0);
  // xform_FacingView takes no camera argument; it reads the view set here, so the view must be set
  // before the call.
  view_SetXform(&side);
  xform_FacingView(&out);
  const float z[3] = {0, 0, 1};
  float p[3];
  Apply(p, out, z);
  ExpectNear3(p, 1, 0, 0, "+z turned towards the camera at +x");
}

TEST(TruckSpace, PosesComposeChildUnderParent)
{
  Pose parent, child, out;
  pose_Identity(&parent);
  parent.trans[0] = 10;
  pose_RotateZYX(&parent, 0, 16384, 0); // about y: x goes to z... as the rows say
  pose_Identity(&child);
  child.trans[0] = 1;
  pose_Mul(&out, &parent, &child);
  // The child's origin (1, 0, 0) turned by the parent's rotation, then moved by its translation.
  const float turned[3] = {parent.rot[0], parent.rot[1], parent.rot[2]};
  ExpectNear3(out.trans, turned[0] + 10, turned[1], turned[2], "b first, then a");
  // The same quarter turn in xform_RotationY sends +x to -z; here row 0 is (0, 0, 1), so the two
  // builders turn opposite ways for one angle. The child's origin therefore ends at (10, 0, 1).
  ExpectNear3(parent.rot, 0, 0, 1, "row 0 of the turn about y");

  posestack_Clear();
  posestack_Push(&parent);
  // A push composes with the pose already on top, parent first, so the new top must equal
  // pose_Mul's result byte for byte.
  posestack_Push(&child);
  EXPECT_EQ(posestack_Depth, 2u);
  EXPECT_EQ(std::memcmp(posestack_Top(), &out, sizeof(Pose)), 0);
  posestack_Pop();
  EXPECT_EQ(std::memcmp(posestack_Top(), &parent, sizeof(Pose)), 0);

  Pose zero;
  pose_Identity(&zero);
  // 0x10000 and 0x20000 are one and two whole turns with all low 16 bits clear. The byte compare
  // demands an exact identity, not one with rounding left over.
  pose_RotateZYX(&zero, 0x10000, 0, 0x20000);
  Pose id;
  pose_Identity(&id);
  EXPECT_EQ(std::memcmp(&zero, &id, sizeof(Pose)), 0) << "only the low 16 bits count";
}

TEST(TruckSeg, CrossingsAndTheSignOfZero)
{
  struct Case
  {
    float a[2], b[2], c[2], d[2];
    int crosses;
    const char* what;
  };
  // The two T cases differ only in the sign of a zero, which an ordinary comparison with 0 cannot
  // tell apart. Reordering the arithmetic in seg_Crosses can flip that sign and change the answer
  // for touching segments.
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, "an X"},
      {{0, 0}, {1, 0}, {1, 0}, {2, -1}, 0, "shared end: +0.0 and positive"},
      {{0, 0}, {2, 0}, {1, 0}, {1, -1}, 0, "a T touching at +0.0"},
      {{0, 0}, {2, -0.0f}, {1, 0}, {1, -1}, 1, "the same T at -0.0 counts as negative"},
      {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, "beyond the end"},
      {{0, 0}, {4, 0}, {1, 1}, {3, 1}, 0, "parallel"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(seg_Crosses(c.a, c.b, c.c, c.d), c.crosses) << c.what;
}

TEST(TruckSeg, TolerantIntersection)
{
  struct Case
  {
    float p1[2], p2[2], p3[2], p4[2];
    int result;
    const char* what;
  };
  // SEG_PARALLEL means lying on one line and overlapping; parallel segments that share no point
  // are SEG_APART. The box test has little slack: 0.00005 past the end at x = 10 is already
  // outside.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, SEG_MEET, "a plain cross"},
      {{0, 0}, {10, 0}, {2, 0}, {14, 0}, SEG_PARALLEL, "collinear overlap"},
      {{0, 0}, {10, 0}, {11, 0}, {14, 0}, SEG_APART, "collinear apart"},
      {{0, 0}, {10, 0}, {5, 1}, {5, 5}, SEG_APART, "short of the line"},
      {{0, 0}, {10, 0}, {5, 0}, {5, 5}, SEG_MEET, "touching at p3"},
      {{0, 0}, {10, 0}, {10.00005f, -5}, {10.00005f, 5}, SEG_APART, "outside the first's box"},
      {{0, 0}, {10, 10}, {0, 1}, {10, 11}, SEG_APART, "parallel apart"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(seg_Intersect(c.p1, c.p2, c.p3, c.p4, nullptr), c.result) << c.what;
  const float p1[2] = {0, 0}, p2[2] = {10, 0}, p3[2] = {5, -5}, p4[2] = {5, 5};
  float meet[2] = {-1, -1};
  ASSERT_EQ(seg_Intersect(p1, p2, p3, p4, meet), SEG_MEET);
  // The lines cross at (5, 0), and 0.5 is added to each coordinate of the result.
  EXPECT_FLOAT_EQ(meet[0], 5.5f) << "the meeting point carries the half-unit term";
  EXPECT_FLOAT_EQ(meet[1], 0.5f);
  EXPECT_EQ(float_NearlyEqual(1.0f, 1.05f, 0.1f), 1);
  // In floats 1.1 - 1.0 is about 0.10000002, just over 0.1f, so this pair falls outside the
  // tolerance.
  EXPECT_EQ(float_NearlyEqual(1.0f, 1.1f, 0.1f), 0);
}

TEST(TruckPtrStack, FillsFromTheHeapAndStopsAtBothEnds)
{
  static uint8_t heap[4096];
  levelheap_Init(heap, sizeof(heap), 0);
  int records[3];
  PtrStack stack;
  // Creation takes the pointer array from the level heap and pushes the address of each record, so
  // the stack starts full with top at index 2, and pops hand the records out last first.
  ASSERT_EQ(ptrstack_Create(&stack, sizeof(int), 3, records), 1);
  EXPECT_EQ(stack.capacity, 3);
  EXPECT_EQ(ptrstack_Push(&stack, &records[0]), 0) << "full: refused";
  EXPECT_EQ(stack.top, 2) << "and unchanged";
  EXPECT_EQ(ptrstack_Pop(&stack), &records[2]);
  EXPECT_EQ(ptrstack_Pop(&stack), &records[1]);
  EXPECT_EQ(ptrstack_Pop(&stack), &records[0]);
  EXPECT_EQ(ptrstack_Pop(&stack), nullptr) << "empty";
  EXPECT_EQ(stack.top, -1);
  EXPECT_EQ(ptrstack_Push(&stack, &records[1]), 1);
  EXPECT_EQ(ptrstack_Pop(&stack), &records[1]);

  // A refused creation must leave the heap mark where it was and the stack at capacity 0, so that
  // a later pop gives null instead of an old record.
  void* mark = level_GetMark();
  EXPECT_EQ(ptrstack_Create(&stack, 4, 1000, records), 0) << "more than the heap holds";
  EXPECT_EQ(stack.capacity, 0);
  EXPECT_EQ(ptrstack_Pop(&stack), nullptr);
  EXPECT_EQ(level_GetMark(), mark);
  truck_support::TakeDebugLog();
}
} // namespace
