// posestack.h -- poses of articulated objects: a 3 x 3 rotation (row-major) and a translation,
// p' = p R + t, kept on a stack of 100 that composes each push onto its top.
#pragma once

#include <cstdint>

struct Pose
{
  float rot[9];
  float trans[3];
};
static_assert(sizeof(Pose) == 48);

constexpr int POSESTACK_CAPACITY = 100;

extern Pose posestack_Poses[POSESTACK_CAPACITY];
extern uint32_t posestack_Depth;

void posestack_Clear();
// The first push copies the pose, later ones compose it under the top; a push past 100 poses
// is a program fault.
void posestack_Push(const Pose* pose);
// The top pose, or null with nothing pushed.
Pose* posestack_Top();
// A pop of an empty stack is a program fault.
void posestack_Pop();

Pose* pose_Identity(Pose* pose);
// out = b first, then a; out may not alias a or b.
Pose* pose_Mul(Pose* out, const Pose* a, const Pose* b);
// Turns pose about z, y, then x by the non-zero angles among az, ay, ax (low 16 bits).
Pose* pose_RotateZYX(Pose* pose, int32_t az, int32_t ay, int32_t ax);
