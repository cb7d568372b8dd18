// rbody.h -- rigid bodies moving an Orient: mass properties, accumulated force and torque,
// velocity, angular momentum; integration in steps of 1/30 s and three contact responses.
// _WS fields are in world axes, _BS in body axes. Matrices are row-major (mtx3.h).
#pragma once

#include <cstdint>

#include "boat/engine/orient.h"
#include "engine/rbody.h"
#include "console/ee/memory.h"

constexpr uint32_t RB_FREEZE_X = 1;
constexpr uint32_t RB_FREEZE_Y = 2;
constexpr uint32_t RB_FREEZE_Z = 4;
constexpr uint32_t RB_FREEZE_ROT = 8;

struct RigidBody
{
  uint32_t Flags;
  float Mass;
  float InvMass;
  float Gravity; // each step adds Gravity x Mass to the force's y
  float InvInertia_BS[9];
  float Inertia_BS[9];
  float LinearFriction_BS[3];  // fraction of velocity removed per 1/30 s, per body axis
  float AngularFriction_BS[3]; // fraction of angular momentum removed per 1/30 s
  float ForceSum_WS[3];
  float TorqueSum_WS[3];
  float LinearVelocity_WS[3];
  float AngularVelocity_WS[3];
  float AngularMomentum_WS[3];
  float InvInertia_WS[9];
  float Quat_WS[4];
  console::ee::Ptr32<Orient> OrientRef; // the Orient moved (not owned)
  Orient OrientCache;                   // the Orient as the integrator last wrote it
};
static_assert(sizeof(RigidBody) == 276);

void rbody_Init(RigidBody* rb, Orient* orient, const float* invInertia, uint32_t flags, float mass,
                float gravity);
float* rbody_CalcMeshInertiaTensor(float* out, const void* mesh, float m0, float m1);
float* rbody_CalcScaledInertiaTensor(float* out, const void* mesh, float sx, float sy, float sz,
                                     float m0, float m1);

void rbody_AddForce(RigidBody* rb, const float* f);
void rbody_AddForceLocal(RigidBody* rb, const float* f);
void rbody_AddTorqueLocal(RigidBody* rb, const float* t);
void rbody_AddForceAtPoint(RigidBody* rb, const float* p, const float* f);
void rbody_AddLocalForceAtLocalPoint(RigidBody* rb, const float* p, const float* f);

float* rbody_GetPointVelocity(float* out, const RigidBody* rb, const float* p);
float* rbody_GetLocalPointVelocity(float* out, const RigidBody* rb, const float* p);
float* rbody_GetLocalPointVelocityLocal(float* out, const RigidBody* rb, const float* p);

// Advances n steps of 1/30 s at once.
void rbody_Integrate(RigidBody* rb, uint32_t n);
void rbody_StopMotion(RigidBody* rb);
// After ω was set directly: refreshes the world inverse inertia and L from ω.
void rbody_UpdateAngularMomentum(RigidBody* rb);

// Contact with the static world at p along nrm; linK, angK per body axis.
void rbody_CollideStatic(RigidBody* rb, const float* p, const float* nrm, const float* linK,
                         const float* angK);
// a immovable, only b changes.
void rbody_CollideOneWay(RigidBody* a, RigidBody* b, const float* p, const float* nrm, float e,
                         float s);
void rbody_CollideTwoWay(RigidBody* a, RigidBody* b, const float* p, const float* nrm, float e);
