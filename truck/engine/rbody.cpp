// rbody.cpp -- rigid-body integration and contacts.
#include "truck/engine/rbody.h"

#include <cstring>

#include "truck/engine/mtx3.h"
#include "truck/engine/quat.h"
#include "truck/engine/vec3.h"

namespace
{
// Held squared, so speeds are compared through Dot without a square root.
float s_restThreshold = RBODY_START_REST * RBODY_START_REST;

constexpr float FRAME_SECONDS = 0.033333335f;

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Orient* Target(const RigidBody* rb)
{
  return rb->OrientRef.get();
}

// R^T M R for the body's rotation R.
void ToWorld(float* out, const float* m, const float* rot)
{
  // mtx3_MulVec with rot takes world axes to body axes, so a body tensor needs rot on its right
  // and the transpose on its left.
  float mr[9];
  mtx3_Mul(mr, rot, m); // the shared product's order: m rot
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = rot[i] * mr[j] + rot[3 + i] * mr[3 + j] + rot[6 + i] * mr[6 + j];
}

void UpdateWorldInertia(RigidBody* rb)
{
  // Has to follow a change of rot and come before AngularFromMomentum, which would otherwise use
  // the tensor of the old rotation.
  ToWorld(rb->InvInertia_WS, rb->InvInertia_BS, Target(rb)->rot);
}

void AngularFromMomentum(RigidBody* rb)
{
  // Momentum is the integrated quantity and angular velocity is derived from it, so whatever
  // changes the momentum calls this to keep the two in agreement.
  mtx3_MulVec(rb->AngularVelocity_WS, rb->InvInertia_WS, rb->AngularMomentum_WS);
}

// times applications of (1 - damping) per body axis, through the body's rotation.
void Damp(float* v, const float* damping, const float* rot, uint32_t times)
{
  if (damping[0] == 0.0f && damping[1] == 0.0f && damping[2] == 0.0f)
    return;
  float local[3];
  mtx3_MulVec(local, rot, v);
  // Damping compounds: 0.1 applied twice leaves 0.9 x 0.9 = 0.81 of that axis.
  for (uint32_t t = 0; t < times; ++t)
    for (int i = 0; i < 3; ++i)
      local[i] *= 1.0f - damping[i];
  mtx3_MulVecTransposed(v, rot, local);
}

void Move(RigidBody* rb, const float* d)
{
  float* pos = Target(rb)->pos;
  // The shift yields the X, Y and Z freeze bits in turn. A frozen axis keeps its position, but its
  // velocity still changes.
  for (int i = 0; i < 3; ++i)
    if ((rb->Flags & (RB_FREEZE_X << i)) == 0)
      pos[i] += d[i];
}

// q += 1/2 dt (w, 0) q, normalised.
void Turn(float* q, const float* w, float dt)
{
  // The angular velocity as a quaternion with its scalar part, last, at zero.
  const float wq[4] = {w[0], w[1], w[2], 0.0f};
  float dq[4];
  quat_Mul(dq, wq, q);
  for (int i = 0; i < 4; ++i)
    q[i] += 0.5f * dt * dq[i];
  // The first-order sum lengthens q a little, and only a unit quaternion gives a pure rotation.
  quat_Normalize(q);
}

void WriteRotation(RigidBody* rb)
{
  Orient* o = Target(rb);
  quat_ToMtx3(o->rot, rb->Quat_WS);
  // The copy is what FollowOutsideRotation compares with, so each write of rot has to refresh it,
  // or the body would take its own write for an outside one.
  rb->OrientCache = *o;
}

// An outside change of the Orient's rotation is taken over before the step turns it.
void FollowOutsideRotation(RigidBody* rb)
{
  const Orient* o = Target(rb);
  // An exact byte comparison: any changed bit makes the quaternion be rebuilt. Position needs no
  // such test, as Move adds straight to the Orient's pos.
  if (std::memcmp(o->rot, rb->OrientCache.rot, sizeof(o->rot)) != 0)
    quat_FromMtx3(rb->Quat_WS, o->rot);
}

void StartStep(RigidBody* rb, float dt)
{
  rb->StepTime = dt;
  // Multiplying by Mass cancels the later InvMass, so the acceleration is Gravity whatever the
  // mass. ClearSums at the step's end keeps it from piling up.
  if ((rb->Flags & RB_NO_GRAVITY) == 0)
    rb->ForceSum_WS[1] += rb->Gravity * rb->Mass;
  // Taken before Move, so that rbody_GetPointDisplacement can subtract it from the new position.
  vec3_Copy(rb->PrevPosition, Target(rb)->pos);
}

void ClearSums(RigidBody* rb)
{
  vec3_Zero(rb->ForceSum_WS);
  vec3_Zero(rb->TorqueSum_WS);
}

void AddScaled(float* v, const float* d, float s)
{
  for (int i = 0; i < 3; ++i)
    v[i] += s * d[i];
}

// The linear part of a static contact: dv along the normal; with noLift the y change may only
// push down or stop a rise.
void ApplyStaticLinear(RigidBody* rb, const float* n, float s, int noLift)
{
  float* v = rb->LinearVelocity_WS;
  v[0] += n[0] * s;
  v[2] += n[2] * s;
  const float dy = n[1] * s;
  // With noLift and dy = 2, a fall of -3 stays -3, while a rise of 1 becomes 0.
  if (!noLift || dy < 0.0f)
    v[1] += dy;
  else if (v[1] > 0.0f)
    v[1] = 0.0f;
}

void ArmOf(float* r, const RigidBody* rb, const float* point)
{
  vec3_Sub(r, point, Target(rb)->pos);
}

// The second half of a static contact with j = -|j|.
void ApplyStatic(RigidBody* rb, const float* point, const float* normal, int noLift, float j,
                 float e, float a)
{
  // j is negative or zero, so the factor pushes along the normal: j = -10, e = 0.5 and mass 5 give
  // 1.5 x 10 / 5 = +3.
  ApplyStaticLinear(rb, normal, (-1.0f - e) * j / rb->Mass, noLift);
  float r[3], rn[3];
  vec3_Sub(r, point, rb->OrientRef->pos);
  vec3_Cross(rn, r, normal);
  // The angular share is 2a|j| where the linear one is (1 + e)|j|, so a = 0.5 matches e = 0, and a
  // = 0 leaves the spin alone.
  AddScaled(rb->AngularMomentum_WS, rn, -2.0f * j * a);
  AngularFromMomentum(rb);
}

// (I^-1 (r x n)) x r.
void AngularTerm(float* out, const RigidBody* rb, const float* r, const float* n)
{
  float rn[3], t[3];
  vec3_Cross(rn, r, n);
  // This is the velocity the contact point gains through spin from a unit impulse along n; the
  // impulse formulas add it to the inverse mass.
  mtx3_MulVec(t, rb->InvInertia_WS, rn);
  vec3_Cross(out, t, r);
}
} // namespace

void rbody_Init(RigidBody* rb, Orient* orient, const float* invInertia, uint32_t flags, float mass,
                float gravity)
{
  *rb = RigidBody{};
  rb->Flags = flags;
  rb->Mass = mass;
  // Mass is a divisor here and in the contact code, so it must not be zero.
  rb->InvMass = 1.0f / mass;
  rb->Gravity = gravity;
  std::memcpy(rb->InvInertia_BS, invInertia, sizeof(rb->InvInertia_BS));
  // The caller gives only the inverse tensor; the forward one is derived for
  // rbody_MulWorldInertia.
  mtx3_Invert(rb->Inertia_BS, invInertia);
  // The body keeps a reference, so the Orient must outlive it.
  rb->OrientRef = orient;
  quat_FromMtx3(rb->Quat_WS, orient->rot);
  rb->OrientCache = *orient;
  vec3_Copy(rb->PrevPosition, orient->pos);
  UpdateWorldInertia(rb);
  AngularFromMomentum(rb);
  vec3_Copy(rb->PrevAngularVelocity_WS, rb->AngularVelocity_WS);
}

void rbody_Integrate(RigidBody* rb, uint32_t n)
{
  const float dt = FRAME_SECONDS * static_cast<float>(n);
  StartStep(rb, dt);
  Orient* o = Target(rb);
  float* v = rb->LinearVelocity_WS;
  // The move uses the velocity from before this step's forces, which are added below. At or under
  // the threshold the body holds its place, though its velocity still integrates.
  if (Dot(v, v) > s_restThreshold)
  {
    float d[3];
    vec3_ScaleTo(d, v, dt);
    Move(rb, d);
  }
  AddScaled(v, rb->ForceSum_WS, dt * rb->InvMass);
  Damp(v, rb->LinearDamping_BS, o->rot, n);
  // Has to precede WriteRotation, which would overwrite a rotation set from outside.
  FollowOutsideRotation(rb);
  if (rb->Flags & RB_NO_ROTATION)
  {
    // The orientation is still normalised and written back; collected torque is dropped by
    // ClearSums without reaching the momentum.
    quat_Normalize(rb->Quat_WS);
    WriteRotation(rb);
  }
  else
  {
    // Turns by the angular velocity the last step left; this step's torque shows only in the next
    // turn.
    Turn(rb->Quat_WS, rb->AngularVelocity_WS, dt);
    WriteRotation(rb);
    AddScaled(rb->AngularMomentum_WS, rb->TorqueSum_WS, dt);
    // o->rot already holds the new rotation here, so the damping axes and the tensor built below
    // both belong to the turned body.
    Damp(rb->AngularMomentum_WS, rb->AngularDamping_BS, o->rot, n);
    UpdateWorldInertia(rb);
    // Keeps the velocity that Turn has just used, for rbody_GetPointDisplacement.
    vec3_Copy(rb->PrevAngularVelocity_WS, rb->AngularVelocity_WS);
    AngularFromMomentum(rb);
  }
  ClearSums(rb);
}

void rbody_IntegrateStep(RigidBody* rb, float dt)
{
  // Truncated: dt = 0.02 gives 1 application, and a dt under 1/60 gives none.
  const uint32_t ticks = static_cast<uint32_t>(60.0f * dt);
  StartStep(rb, dt);
  Orient* o = Target(rb);
  float* v = rb->LinearVelocity_WS;
  float old[3];
  vec3_Copy(old, v);
  AddScaled(v, rb->ForceSum_WS, dt * rb->InvMass);
  Damp(v, rb->LinearDamping_BS, o->rot, ticks);
  // Twice the average of the old and the damped new velocity; the 0.25 on the squared length and
  // the 0.5 on dt below take the two back out.
  const float sum[3] = {old[0] + v[0], old[1] + v[1], old[2] + v[2]};
  if (0.25f * Dot(sum, sum) > s_restThreshold)
  {
    float d[3];
    vec3_ScaleTo(d, sum, 0.5f * dt);
    Move(rb, d);
  }
  FollowOutsideRotation(rb);
  if ((rb->Flags & RB_NO_ROTATION) == 0)
  {
    float* l = rb->AngularMomentum_WS;
    // Becomes the mean of the momentum before and after the torque. It is finished before Damp
    // runs, so damping slows the stored momentum but not this step's turn.
    float average[3];
    vec3_Copy(average, l);
    AddScaled(l, rb->TorqueSum_WS, dt);
    for (int i = 0; i < 3; ++i)
      average[i] = 0.5f * (average[i] + l[i]);
    Damp(l, rb->AngularDamping_BS, o->rot, ticks);
    // Built from the rotation before this step's turn, since Turn needs the resulting velocity
    // first.
    UpdateWorldInertia(rb);
    vec3_Copy(rb->PrevAngularVelocity_WS, rb->AngularVelocity_WS);
    mtx3_MulVec(rb->AngularVelocity_WS, rb->InvInertia_WS, average);
    Turn(rb->Quat_WS, rb->AngularVelocity_WS, dt);
  }
  quat_Normalize(rb->Quat_WS);
  WriteRotation(rb);
  ClearSums(rb);
}

void rbody_AddForce(RigidBody* rb, const float* f)
{
  vec3_AddTo(rb->ForceSum_WS, f);
}

void rbody_AddForceAtPoint(RigidBody* rb, const float* point, const float* f)
{
  float r[3], t[3];
  ArmOf(r, rb, point);
  vec3_AddTo(rb->ForceSum_WS, f);
  // A force whose line passes through the body's position has a zero cross product and adds no
  // torque.
  vec3_AddTo(rb->TorqueSum_WS, vec3_Cross(t, r, f));
}

void rbody_AddTorqueLocal(RigidBody* rb, const float* t)
{
  float w[3];
  vec3_AddTo(rb->TorqueSum_WS, mtx3_MulVecTransposed(w, Target(rb)->rot, t));
}

void rbody_AddAngularImpulse(RigidBody* rb, const float* impulse)
{
  vec3_AddTo(rb->AngularMomentum_WS, impulse);
  // An impulse acts at once, unlike a torque, which waits in its sum for the next step.
  AngularFromMomentum(rb);
}

void rbody_StopMotion(RigidBody* rb)
{
  vec3_Zero(rb->LinearVelocity_WS);
  vec3_Zero(rb->AngularVelocity_WS);
  // If the momentum stayed, the next AngularFromMomentum would bring the spin back. Pending forces
  // and torques are left in their sums.
  vec3_Zero(rb->AngularMomentum_WS);
}

void rbody_SetVelocities(RigidBody* rb, const float* linear, const float* angular)
{
  if (linear != nullptr)
    vec3_Copy(rb->LinearVelocity_WS, linear);
  if (angular != nullptr)
  {
    vec3_Copy(rb->AngularVelocity_WS, angular);
    // The momentum is set to match, or the next step would derive the old angular velocity again.
    rbody_MulWorldInertia(rb->AngularMomentum_WS, rb, angular);
  }
  ClearSums(rb);
}

float* rbody_GetPointVelocity(float* out, const RigidBody* rb, const float* point)
{
  float r[3], w[3];
  ArmOf(r, rb, point);
  vec3_Cross(w, rb->AngularVelocity_WS, r);
  return vec3_Add(out, rb->LinearVelocity_WS, w);
}

float* rbody_GetLocalPointVelocity(float* out, const RigidBody* rb, const float* local)
{
  float r[3], w[3];
  // local is an offset from the body's position in body axes, so it only needs rotating, with no
  // position subtracted.
  mtx3_MulVecTransposed(r, Target(rb)->rot, local);
  vec3_Cross(w, rb->AngularVelocity_WS, r);
  return vec3_Add(out, rb->LinearVelocity_WS, w);
}

float* rbody_GetLocalPointVelocityLocal(float* out, const RigidBody* rb, const float* local)
{
  float world[3];
  rbody_GetLocalPointVelocity(world, rb, local);
  return mtx3_MulVec(out, Target(rb)->rot, world);
}

float* rbody_GetPointDisplacement(float* out, const RigidBody* rb, const float* point)
{
  float r[3], w[3], moved[3];
  ArmOf(r, rb, point);
  vec3_Cross(w, rb->PrevAngularVelocity_WS, r);
  vec3_Sub(moved, Target(rb)->pos, rb->PrevPosition);
  // Spin contributes w x r over the step's time, and the body's own travel is added to it.
  for (int i = 0; i < 3; ++i)
    out[i] = w[i] * rb->StepTime + moved[i];
  return out;
}

float* rbody_MulWorldInertia(float* out, const RigidBody* rb, const float* v)
{
  float world[9];
  // The forward tensor is rotated afresh on each call, from the Orient's present rotation, as only
  // the inverse is stored in world axes.
  ToWorld(world, rb->Inertia_BS, Target(rb)->rot);
  return mtx3_MulVec(out, world, v);
}

float* rbody_MulWorldInertiaScaled(float* out, const RigidBody* rb, const float* v, float s)
{
  rbody_MulWorldInertia(out, rb, v);
  // s is a divisor and must not be zero.
  for (int i = 0; i < 3; ++i)
    out[i] /= s;
  return out;
}

float* rbody_GetImpulseResponse(float* out, const RigidBody* rb, const float* point,
                                const float* direction, float s)
{
  float r[3], k[3];
  ArmOf(r, rb, point);
  AngularTerm(k, rb, r, direction);
  // s scales only the linear part; the angular term k is added at full size.
  for (int i = 0; i < 3; ++i)
    out[i] = direction[i] * s / rb->Mass + k[i];
  return out;
}

float rbody_CalcStaticImpulse(RigidBody* rb, const float* point, const float* normal,
                              int separating)
{
  float vp[3], r[3], k[3];
  rbody_GetPointVelocity(vp, rb, point);
  const float vn = Dot(vp, normal);
  // Without the separating flag a body already moving away is handled as well.
  if (separating && vn >= 0.0f)
    return 0.0f;
  ArmOf(r, rb, point);
  AngularTerm(k, rb, r, normal);
  // For a central hit with a unit normal, mass 2 and vn = -3, j is -3 / 0.5 = -6; ApplyStatic with
  // e = 0 then adds 6 / 2 = 3 and stops the approach.
  const float j = vn / (rb->InvMass * Dot(normal, normal) + Dot(k, normal));
  // The sign is forced, so the response pushes out of the surface even when vn was positive.
  return j < 0.0f ? j : -j;
}

int rbody_ApplyStaticImpulse(RigidBody* rb, const float* point, const float* normal, int noLift,
                             float j, float e, float a)
{
  // rbody_CalcStaticImpulse gives 0 for a separating contact, so its result can be passed straight
  // in.
  if (j == 0.0f)
    return 1;
  ApplyStatic(rb, point, normal, noLift, j, e, a);
  return 0;
}

int rbody_CollideStatic(RigidBody* rb, const float* point, const float* normal, int separating,
                        int noLift, float e, float a)
{
  float vp[3];
  rbody_GetPointVelocity(vp, rb, point);
  if (separating && Dot(vp, normal) >= 0.0f)
    return 1;
  // The separating test is already done above, hence the 0.
  ApplyStatic(rb, point, normal, noLift, rbody_CalcStaticImpulse(rb, point, normal, 0), e, a);
  return 0;
}

namespace
{
// The two-body impulse's size; 0 when separating.
bool TwoWayImpulse(float* J, float* ra, float* rb2, RigidBody* a, RigidBody* b, const float* point,
                   const float* normal, int separating, float e)
{
  float va[3], vb[3], vrel[3];
  rbody_GetPointVelocity(va, a, point);
  rbody_GetPointVelocity(vb, b, point);
  // Velocity of a relative to b; as the normal points from b to a, approach makes vn negative.
  vec3_Sub(vrel, va, vb);
  const float vn = Dot(vrel, normal);
  if (separating && vn >= 0.0f)
    return false;
  float ka[3], kb[3];
  ArmOf(ra, a, point);
  ArmOf(rb2, b, point);
  AngularTerm(ka, a, ra, normal);
  AngularTerm(kb, b, rb2, normal);
  const float k[3] = {ka[0] + kb[0], ka[1] + kb[1], ka[2] + kb[2]};
  // The inverse masses carry no normal-squared factor, so the normal must have unit length. Two
  // unit masses in a central hit at vn = -4 with e = 0 give J = 2: each changes by 2 and the
  // approach ends.
  const float j = (-1.0f - e) * vn / (a->InvMass + b->InvMass + Dot(normal, k));
  *J = j < 0.0f ? -j : j;
  return true;
}

void AddMomentum(RigidBody* body, const float* r, const float* normal, float s)
{
  const float f[3] = {normal[0] * s, normal[1] * s, normal[2] * s};
  float t[3];
  vec3_AddTo(body->AngularMomentum_WS, vec3_Cross(t, r, f));
  AngularFromMomentum(body);
}
} // namespace

int rbody_CollideTwoWay(RigidBody* a, RigidBody* b, const float* point, const float* normal,
                        int separating, float e, float scaleA, float scaleB)
{
  float J, ra[3], rb[3];
  // J and both arms are computed before either body changes, so a's update cannot affect b's. They
  // are filled only when the call returns true.
  if (!TwoWayImpulse(&J, ra, rb, a, b, point, normal, separating, e))
    return 1;
  AddScaled(a->LinearVelocity_WS, normal, scaleA * J / a->Mass);
  AddMomentum(a, ra, normal, J * scaleA);
  // Equal scales give the bodies opposite momentum changes; scaleB = 0 makes b act as immovable.
  AddScaled(b->LinearVelocity_WS, normal, -scaleB * J / b->Mass);
  AddMomentum(b, rb, normal, -J * scaleB);
  return 0;
}

int rbody_CollideTwoWayScaled(RigidBody* a, RigidBody* b, const float* point, const float* normal,
                              const float* scaleA, const float* scaleB, int separating, float e,
                              float angularA, float angularB)
{
  float J, ra[3], rb[3];
  if (!TwoWayImpulse(&J, ra, rb, a, b, point, normal, separating, e))
    return 1;
  for (int i = 0; i < 3; ++i)
  {
    // The linear push is scaled per world axis, while angularA and angularB scale the spin
    // separately.
    a->LinearVelocity_WS[i] += normal[i] * J / a->Mass * scaleA[i];
    b->LinearVelocity_WS[i] += normal[i] * -J / b->Mass * scaleB[i];
  }
  AddMomentum(a, ra, normal, J * angularA);
  AddMomentum(b, rb, normal, -J * angularB);
  return 0;
}

void rbody_Displace(RigidBody* rb, const float* translation, const float* rotation)
{
  Move(rb, translation);
  // With dt = 1 the rotation vector is the turn itself, in radians, accurate for small angles.
  // RB_NO_ROTATION is not consulted, though Move honours the freeze bits.
  Turn(rb->Quat_WS, rotation, 1.0f);
  WriteRotation(rb);
}

void rbody_DisplaceLocal(RigidBody* rb, const float* translation, const float* rotation)
{
  float t[3], r[3];
  const float* rot = Target(rb)->rot;
  // Both vectors go to world axes before rbody_Displace rewrites the rotation they are read
  // through.
  mtx3_MulVecTransposed(t, rot, translation);
  mtx3_MulVecTransposed(r, rot, rotation);
  rbody_Displace(rb, t, r);
}

float* rbody_ZeroIfSmall(float* v)
{
  // The equal case counts as rest, matching the strict > in the two integrators.
  if (Dot(v, v) <= s_restThreshold)
    vec3_Zero(v);
  return v;
}

void rbody_SetRestThreshold(float t)
{
  s_restThreshold = t * t;
}

float rbody_RestThreshold()
{
  // Gives the square, not t: after rbody_SetRestThreshold(0.1) it is 0.01, and feeding that back
  // would square it again.
  return s_restThreshold;
}

int rbody_InitPool()
{
  rbody_SetRestThreshold(RBODY_START_REST);
  return 1;
}
