// posestack.cpp -- the pose stack.
#include "truck/engine/posestack.h"

#include "console/base/log.h"
#include "truck/engine/math.h"

// Keeps composed poses, so that the top entry takes a part's own coordinates straight to the space
// the first pose maps into. A push stores the product of the new pose and the entry below it, so a
// pop only lowers the depth. The depth counts the poses in use, and the top sits at depth - 1.
Pose posestack_Poses[POSESTACK_CAPACITY];
uint32_t posestack_Depth = 0;

void posestack_Clear()
{
  posestack_Depth = 0;
}

// The pose passed may be the current top, since the product goes into the slot above it.
void posestack_Push(const Pose* pose)
{
  if (posestack_Depth >= POSESTACK_CAPACITY)
    console::Fatal("truck engine: pose stack push past its %d poses", POSESTACK_CAPACITY);
  if (posestack_Depth == 0)
    posestack_Poses[0] = *pose;
  else
    pose_Mul(&posestack_Poses[posestack_Depth], &posestack_Poses[posestack_Depth - 1], pose);
  ++posestack_Depth;
}

Pose* posestack_Top()
{
  return posestack_Depth == 0 ? nullptr : &posestack_Poses[posestack_Depth - 1];
}

void posestack_Pop()
{
  if (posestack_Depth == 0)
    console::Fatal("truck engine: pose stack popped while empty");
  --posestack_Depth;
}

Pose* pose_Identity(Pose* pose)
{
  for (int i = 0; i < 9; ++i)
    pose->rot[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  pose->trans[0] = pose->trans[1] = pose->trans[2] = 0.0f;
  return pose;
}

Pose* pose_Mul(Pose* out, const Pose* a, const Pose* b)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out->rot[3 * i + j] = b->rot[3 * i] * a->rot[j] + b->rot[3 * i + 1] * a->rot[3 + j] +
                            b->rot[3 * i + 2] * a->rot[6 + j];
  for (int j = 0; j < 3; ++j)
    out->trans[j] = b->trans[0] * a->rot[j] + b->trans[1] * a->rot[3 + j] +
                    b->trans[2] * a->rot[6 + j] + a->trans[j];
  return out;
}

Pose* pose_RotateZYX(Pose* pose, int32_t az, int32_t ay, int32_t ax)
{
  const int32_t angles[3] = {az & 0xffff, ay & 0xffff, ax & 0xffff};
  for (int axis = 0; axis < 3; ++axis)
  {
    const int32_t a = angles[axis];
    if (a == 0)
      continue;
    const float s = math_Sin(a), c = math_Cos(a);
    Pose r;
    pose_Identity(&r);
    float* m = r.rot;
    if (axis == 0)
    {
      m[0] = c, m[1] = -s, m[3] = s, m[4] = c;
    }
    else if (axis == 1)
    {
      m[0] = c, m[2] = s, m[6] = -s, m[8] = c;
    }
    else
    {
      m[4] = c, m[5] = -s, m[7] = s, m[8] = c;
    }
    // Copied because pose_Mul may not write over its input. Passed as b, each turn acts before
    // what pose already holds, and the translation stays unchanged.
    const Pose before = *pose;
    pose_Mul(pose, &before, &r);
  }
  return pose;
}
