// rbody.h -- the truck racer's rigid bodies. A body moves an Orient it does not own (usually
// inside a world object), integrates a quaternion of its own and writes the rotation back.
// _WS fields are in world axes, _BS in body axes; matrices row-major (mtx3.h).
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/orient.h"
#include "engine/rbody.h"

constexpr uint32_t RB_FREEZE_X = 0x1;
constexpr uint32_t RB_FREEZE_Y = 0x2;
constexpr uint32_t RB_FREEZE_Z = 0x4;
constexpr uint32_t RB_NO_ROTATION = 0x20;
constexpr uint32_t RB_NO_GRAVITY = 0x40;

// The squared speed below which a body keeps its place, after start-up: 0.001^2.
constexpr float RBODY_START_REST = 0.001f;

struct RigidBody
{
  uint32_t Flags;
  float Mass;
  float InvMass;
  float Gravity; // each step adds Gravity x Mass to the force's y, unless RB_NO_GRAVITY
  float InvInertia_BS[9];
  float Inertia_BS[9];
  float LinearDamping_BS[3]; // fraction removed per application, per body axis (0 none)
  float AngularDamping_BS[3];
  float ForceSum_WS[3];
  float TorqueSum_WS[3];
  float LinearVelocity_WS[3];
  float AngularVelocity_WS[3];
  float AngularMomentum_WS[3];
  float InvInertia_WS[9];
  float Quat_WS[4];
  float StepTime; // seconds of the last step
  console::ee::Ptr32<Orient> OrientRef;
  Orient OrientCache; // the Orient as the last step wrote it
  float PrevPosition[3];
  float PrevAngularVelocity_WS[3];
};
static_assert(sizeof(RigidBody) == 304);

void rbody_Init(RigidBody* rb, Orient* orient, const float* invInertia, uint32_t flags, float mass,
                float gravity);
// n frames of 1/30 s.
void rbody_Integrate(RigidBody* rb, uint32_t n);
// dt seconds, with averaged velocity and momentum; damping trunc(60 dt) times.
void rbody_IntegrateStep(RigidBody* rb, float dt);

void rbody_AddForce(RigidBody* rb, const float* f);
void rbody_AddForceAtPoint(RigidBody* rb, const float* point, const float* f);
void rbody_AddTorqueLocal(RigidBody* rb, const float* t);
void rbody_AddAngularImpulse(RigidBody* rb, const float* impulse);
void rbody_StopMotion(RigidBody* rb);
// Either may be null; the sums are cleared.
void rbody_SetVelocities(RigidBody* rb, const float* linear, const float* angular);

float* rbody_GetPointVelocity(float* out, const RigidBody* rb, const float* point);
float* rbody_GetLocalPointVelocity(float* out, const RigidBody* rb, const float* local);
float* rbody_GetLocalPointVelocityLocal(float* out, const RigidBody* rb, const float* local);
// How far a world point of the body moved in the last step.
float* rbody_GetPointDisplacement(float* out, const RigidBody* rb, const float* point);
float* rbody_MulWorldInertia(float* out, const RigidBody* rb, const float* v);
float* rbody_MulWorldInertiaScaled(float* out, const RigidBody* rb, const float* v, float s);
float* rbody_GetImpulseResponse(float* out, const RigidBody* rb, const float* point,
                                const float* direction, float s);

// Contact with a fixed surface; normal out of the surface. 1 when skipped as separating.
// noLift: the contact never raises the y velocity.
int rbody_CollideStatic(RigidBody* rb, const float* point, const float* normal, int separating,
                        int noLift, float e, float a);
// -|j| of the static contact, 0 when separating.
float rbody_CalcStaticImpulse(RigidBody* rb, const float* point, const float* normal,
                              int separating);
// 1 and nothing done when j is 0.
int rbody_ApplyStaticImpulse(RigidBody* rb, const float* point, const float* normal, int noLift,
                             float j, float e, float a);
// Contact between two bodies; normal from b to a. 1 when skipped as separating.
int rbody_CollideTwoWay(RigidBody* a, RigidBody* b, const float* point, const float* normal,
                        int separating, float e, float scaleA, float scaleB);
int rbody_CollideTwoWayScaled(RigidBody* a, RigidBody* b, const float* point, const float* normal,
                              const float* scaleA, const float* scaleB, int separating, float e,
                              float angularA, float angularB);

void rbody_Displace(RigidBody* rb, const float* translation, const float* rotation);
void rbody_DisplaceLocal(RigidBody* rb, const float* translation, const float* rotation);
float* rbody_ZeroIfSmall(float* v);
// Rest threshold = t^2.
void rbody_SetRestThreshold(float t);
float rbody_RestThreshold();
// Start-up entry: the threshold of RBODY_START_REST; 1.
int rbody_InitPool();
