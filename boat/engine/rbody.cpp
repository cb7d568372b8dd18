// rbody.cpp -- rigid-body integration and contact responses.
#include "boat/engine/rbody.h"

#include <cstring>

#include "boat/engine/mtx3.h"
#include "boat/engine/quat.h"
#include "boat/engine/render_calls.h"

namespace
{
float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Computed in full before the first write, so out may be a or b.
void Cross(float* out, const float* a, const float* b)
{
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void AddScaled(float* out, const float* v, float s)
{
  for (int i = 0; i < 3; ++i)
    out[i] += s * v[i];
}

// rot^T m rot.
void Conjugate(float* out, const float* rot, const float* m)
{
  // With the body axes as the rows of rot, this carries a body-axis tensor into world axes.
  // mtx3_Mul takes its right-hand factor first.
  float t[9];
  mtx3_Mul(t, rot, m);             // m rot
  mtx3_TransposedMul(out, t, rot); // rot^T (m rot)
}

// (I_ws^-1 (r x n)) x r: the rotational part of a contact's effective mass along n.
void AngularTerm(float* out, const float* invInertiaWs, const float* r, const float* n)
{
  float rn[3], w[3];
  Cross(rn, r, n);
  mtx3_MulVec(w, invInertiaWs, rn);
  Cross(out, w, r);
}

// r is the arm from the Orient's position, in world axes; the result is v + ω x r.
void PointVelocity(float* out, const RigidBody* rb, const float* r)
{
  float w[3];
  Cross(w, rb->AngularVelocity_WS, r);
  for (int i = 0; i < 3; ++i)
    out[i] = rb->LinearVelocity_WS[i] + w[i];
}

void Relative(float* r, const float* p, const RigidBody* rb)
{
  for (int i = 0; i < 3; ++i)
    r[i] = p[i] - rb->OrientRef->pos[i];
}

// Takes v into body axes, scales each component by (1 - friction)^n and turns it back. A friction
// of 0.1 over n = 2 leaves 0.81 of that component, as two single steps would.
void ApplyFriction(float* v, const float* rot, const float* friction, uint32_t n)
{
  // Without friction v stays bit for bit as it was, with no rounding from the trip through body
  // axes.
  if (friction[0] == 0 && friction[1] == 0 && friction[2] == 0)
    return;
  float u[3];
  mtx3_MulVec(u, rot, v);
  for (int i = 0; i < 3; ++i)
  {
    const float keep = 1.0f - friction[i];
    for (uint32_t k = 0; k < n; ++k)
      u[i] *= keep;
  }
  mtx3_MulVecTransposed(v, rot, u);
}

} // namespace

// The body keeps a reference to orient and reads and writes it from then on, so orient must
// outlive it. mass is a divisor and must not be 0.
void rbody_Init(RigidBody* rb, Orient* orient, const float* invInertia, uint32_t flags, float mass,
                float gravity)
{
  rb->Flags = flags;
  rb->Mass = mass;
  rb->InvMass = 1.0f / mass;
  rb->Gravity = gravity;
  mtx3_Copy(rb->InvInertia_BS, invInertia);
  // The caller supplies the inverse tensor; the plain one is kept for rbody_UpdateAngularMomentum,
  // which needs L = I ω.
  mtx3_Invert(rb->Inertia_BS, invInertia);
  rb->OrientRef = orient;
  std::memset(rb->LinearFriction_BS, 0, sizeof(rb->LinearFriction_BS));
  std::memset(rb->AngularFriction_BS, 0, sizeof(rb->AngularFriction_BS));
  std::memset(rb->ForceSum_WS, 0, sizeof(rb->ForceSum_WS));
  std::memset(rb->TorqueSum_WS, 0, sizeof(rb->TorqueSum_WS));
  std::memset(rb->LinearVelocity_WS, 0, sizeof(rb->LinearVelocity_WS));
  std::memset(rb->AngularMomentum_WS, 0, sizeof(rb->AngularMomentum_WS));
  quat_FromMtx3(rb->Quat_WS, orient->rot);
  // Matches the cache to the starting rotation, so the first rbody_Integrate sees no outside
  // change.
  orient_Copy(&rb->OrientCache, orient);
  Conjugate(rb->InvInertia_WS, orient->rot, rb->InvInertia_BS);
  mtx3_MulVec(rb->AngularVelocity_WS, rb->InvInertia_WS, rb->AngularMomentum_WS);
}

float* rbody_CalcMeshInertiaTensor(float* out, const void* mesh, float m0, float m1)
{
  float lo[3], hi[3];
  mesh3d_GetBounds(&static_cast<const Mesh3dObject*>(mesh)->bounds, hi, lo);
  return rbody_CalcInertiaTensor(out, lo, hi, m0, m1);
}

// Scales both corners about the mesh origin, so an off-centre box moves as well as grows: an
// extent of 2 to 4 scaled by 3 becomes 6 to 12.
float* rbody_CalcScaledInertiaTensor(float* out, const void* mesh, float sx, float sy, float sz,
                                     float m0, float m1)
{
  float lo[3], hi[3];
  mesh3d_GetBounds(&static_cast<const Mesh3dObject*>(mesh)->bounds, hi, lo);
  const float s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i)
  {
    lo[i] *= s[i];
    hi[i] *= s[i];
  }
  return rbody_CalcInertiaTensor(out, lo, hi, m0, m1);
}

// Adds no torque: the force acts through the Orient's position. Sums build up until
// rbody_Integrate uses and clears them.
void rbody_AddForce(RigidBody* rb, const float* f)
{
  AddScaled(rb->ForceSum_WS, f, 1.0f);
}

void rbody_AddForceLocal(RigidBody* rb, const float* f)
{
  float w[3];
  mtx3_MulVecTransposed(w, rb->OrientRef->rot, f);
  AddScaled(rb->ForceSum_WS, w, 1.0f);
}

void rbody_AddTorqueLocal(RigidBody* rb, const float* t)
{
  float w[3];
  mtx3_MulVecTransposed(w, rb->OrientRef->rot, t);
  AddScaled(rb->TorqueSum_WS, w, 1.0f);
}

// p is a world position and f a world vector; the torque is (p - pos) x f.
void rbody_AddForceAtPoint(RigidBody* rb, const float* p, const float* f)
{
  AddScaled(rb->ForceSum_WS, f, 1.0f);
  float r[3], t[3];
  Relative(r, p, rb);
  Cross(t, r, f);
  AddScaled(rb->TorqueSum_WS, t, 1.0f);
}

void rbody_AddLocalForceAtLocalPoint(RigidBody* rb, const float* p, const float* f)
{
  const float* rot = rb->OrientRef->rot;
  float w[3], t[3];
  mtx3_MulVecTransposed(w, rot, f);
  AddScaled(rb->ForceSum_WS, w, 1.0f);
  float pf[3];
  // The cross product is taken in body axes and then rotated, which equals rotating p and f first.
  Cross(pf, p, f);
  mtx3_MulVecTransposed(t, rot, pf);
  AddScaled(rb->TorqueSum_WS, t, 1.0f);
}

float* rbody_GetPointVelocity(float* out, const RigidBody* rb, const float* p)
{
  float r[3];
  Relative(r, p, rb);
  PointVelocity(out, rb, r);
  return out;
}

float* rbody_GetLocalPointVelocity(float* out, const RigidBody* rb, const float* p)
{
  float r[3];
  mtx3_MulVecTransposed(r, rb->OrientRef->rot, p);
  PointVelocity(out, rb, r);
  return out;
}

float* rbody_GetLocalPointVelocityLocal(float* out, const RigidBody* rb, const float* p)
{
  float w[3];
  rbody_GetLocalPointVelocity(w, rb, p);
  return mtx3_MulVec(out, rb->OrientRef->rot, w);
}

// The summed force and torque act over the whole n / 30 s as one step, while friction compounds n
// times. The freeze bits for x, y and z hold back only the position; velocity on a frozen axis
// still builds up.
void rbody_Integrate(RigidBody* rb, uint32_t n)
{
  Orient* o = rb->OrientRef.get();
  const float dt = static_cast<float>(n) * (1.0f / 30.0f);
  // 1. Gravity.
  rb->ForceSum_WS[1] += rb->Gravity * rb->Mass;
  // 2. Position from the velocity before this step.
  for (int i = 0; i < 3; ++i)
    if (!(rb->Flags & (1u << i)))
      o->pos[i] += dt * rb->LinearVelocity_WS[i];
  // 3-4. Velocity and linear friction in body axes.
  AddScaled(rb->LinearVelocity_WS, rb->ForceSum_WS, dt * rb->InvMass);
  // Uses the rotation from before this step, whereas the angular friction below uses the new one.
  ApplyFriction(rb->LinearVelocity_WS, o->rot, rb->LinearFriction_BS, n);
  // 5. Someone rewrote the rotation: resynchronise the quaternion.
  if (std::memcmp(o->rot, rb->OrientCache.rot, sizeof(o->rot)) != 0)
    quat_FromMtx3(rb->Quat_WS, o->rot);
  // In this branch the angular momentum, ω and InvInertia_WS keep their old values.
  if (rb->Flags & RB_FREEZE_ROT)
  {
    // 6. Rotation kept: torques are dropped.
    quat_Normalize(rb->Quat_WS);
    quat_ToMtx3(o->rot, rb->Quat_WS);
    // The cache must equal what was just written, or the comparison in the next step would take it
    // for an outside change.
    orient_Copy(&rb->OrientCache, o);
  }
  else
  {
    // 7. Quaternion step with the old ω.
    const float w[4] = {rb->AngularVelocity_WS[0], rb->AngularVelocity_WS[1],
                        rb->AngularVelocity_WS[2], 0};
    float qdot[4];
    // ω is in world axes, so it multiplies from the left: q' = ω q / 2, the half being in dt / 2
    // below.
    quat_Mul(qdot, w, rb->Quat_WS);
    for (int i = 0; i < 4; ++i)
      rb->Quat_WS[i] += (dt / 2) * qdot[i];
    // The straight-line step lengthens the quaternion slightly; unit length is restored before it
    // becomes a matrix.
    quat_Normalize(rb->Quat_WS);
    quat_ToMtx3(o->rot, rb->Quat_WS);
    orient_Copy(&rb->OrientCache, o);
    // 8-10. Angular momentum, angular friction, new ω.
    AddScaled(rb->AngularMomentum_WS, rb->TorqueSum_WS, dt);
    ApplyFriction(rb->AngularMomentum_WS, o->rot, rb->AngularFriction_BS, n);
    // The world inverse inertia depends on the rotation, so it is rebuilt from the new one before
    // ω is derived from the momentum.
    Conjugate(rb->InvInertia_WS, o->rot, rb->InvInertia_BS);
    mtx3_MulVec(rb->AngularVelocity_WS, rb->InvInertia_WS, rb->AngularMomentum_WS);
  }
  // 11.
  std::memset(rb->ForceSum_WS, 0, sizeof(rb->ForceSum_WS));
  std::memset(rb->TorqueSum_WS, 0, sizeof(rb->TorqueSum_WS));
}

// Clears momentum along with ω, since rbody_Integrate would otherwise bring ω back from it. Forces
// and torques already summed remain and act in the next step.
void rbody_StopMotion(RigidBody* rb)
{
  std::memset(rb->LinearVelocity_WS, 0, sizeof(rb->LinearVelocity_WS));
  std::memset(rb->AngularVelocity_WS, 0, sizeof(rb->AngularVelocity_WS));
  std::memset(rb->AngularMomentum_WS, 0, sizeof(rb->AngularMomentum_WS));
}

// Momentum is the quantity integrated and ω is derived from it, so an ω set alone would be
// overwritten by the next unfrozen step.
void rbody_UpdateAngularMomentum(RigidBody* rb)
{
  const float* rot = rb->OrientRef->rot;
  Conjugate(rb->InvInertia_WS, rot, rb->InvInertia_BS);
  float inertiaWs[9];
  Conjugate(inertiaWs, rot, rb->Inertia_BS);
  mtx3_MulVec(rb->AngularMomentum_WS, inertiaWs, rb->AngularVelocity_WS);
}

// The sign of vn is not tested; the caller decides whether the point is approaching. A central hit
// at vn = -4 with mass 2 and linK 0.5 gives k = 0.5, j = -8 and a change of +6 along a unit nrm,
// so the body leaves at 2.
void rbody_CollideStatic(RigidBody* rb, const float* p, const float* nrm, const float* linK,
                         const float* angK)
{
  const float* rot = rb->OrientRef->rot;
  float r[3], v[3], ang[3];
  Relative(r, p, rb);
  PointVelocity(v, rb, r);
  const float vn = Dot(v, nrm);
  AngularTerm(ang, rb->InvInertia_WS, r, nrm);
  // The nrm · nrm factor makes the response independent of the normal's length.
  const float k = rb->InvMass * Dot(nrm, nrm) + Dot(nrm, ang);
  const float j = vn / k;
  float u[3], nb[3];
  // The response is worked out in body axes because linK and angK are given per body axis.
  mtx3_MulVec(u, rot, rb->LinearVelocity_WS);
  mtx3_MulVec(nb, rot, nrm);
  for (int i = 0; i < 3; ++i)
    u[i] += (-1 - linK[i]) * nb[i] * j * rb->InvMass;
  mtx3_MulVecTransposed(rb->LinearVelocity_WS, rot, u);
  float rbody[3], a[3], aw[3];
  mtx3_MulVec(rbody, rot, r);
  Cross(a, rbody, nb);
  // The factor is 2 angK where the linear part has 1 + linK, so linK = 0 pairs with angK = 0.5 and
  // 1 with 1.
  for (int i = 0; i < 3; ++i)
    a[i] *= -2 * j * angK[i];
  mtx3_MulVecTransposed(aw, rot, a);
  AddScaled(rb->AngularMomentum_WS, aw, 1.0f);
  // Refreshes ω at once, so a further contact in the same step sees the changed spin.
  mtx3_MulVec(rb->AngularVelocity_WS, rb->InvInertia_WS, rb->AngularMomentum_WS);
}

// e is the restitution and s scales the whole impulse. nrm must be of unit length, as the mass
// term has no nrm · nrm factor. With e = 0, s = 1 and a central hit, b takes on a's speed along
// nrm.
void rbody_CollideOneWay(RigidBody* a, RigidBody* b, const float* p, const float* nrm, float e,
                         float s)
{
  float ra[3], rb[3], va[3], vb[3], vrel[3], ang[3];
  Relative(ra, p, a);
  Relative(rb, p, b);
  PointVelocity(va, a, ra);
  PointVelocity(vb, b, rb);
  for (int i = 0; i < 3; ++i)
    vrel[i] = va[i] - vb[i];
  const float num = (1 + e) * Dot(vrel, nrm);
  AngularTerm(ang, b->InvInertia_WS, rb, nrm);
  const float j = s * num / (b->InvMass + Dot(nrm, ang));
  AddScaled(b->LinearVelocity_WS, nrm, j * b->InvMass);
  const float jn[3] = {j * nrm[0], j * nrm[1], j * nrm[2]};
  float dl[3];
  Cross(dl, rb, jn);
  // Only the momentum changes here; ω keeps its old value until an unfrozen rbody_Integrate or
  // another response derives it again.
  AddScaled(b->AngularMomentum_WS, dl, 1.0f);
}

// Equal and opposite impulses keep the total momentum. For two unit masses, e = 1 and a central
// closing speed of 4 along a unit nrm, j = -8 / 2 = -4: a loses 4 and b gains 4.
void rbody_CollideTwoWay(RigidBody* a, RigidBody* b, const float* p, const float* nrm, float e)
{
  float ra[3], rb[3], va[3], vb[3], vrel[3], angA[3], angB[3];
  Relative(ra, p, a);
  Relative(rb, p, b);
  PointVelocity(va, a, ra);
  PointVelocity(vb, b, rb);
  for (int i = 0; i < 3; ++i)
    vrel[i] = va[i] - vb[i];
  const float num = (-1 - e) * Dot(vrel, nrm);
  AngularTerm(angA, a->InvInertia_WS, ra, nrm);
  AngularTerm(angB, b->InvInertia_WS, rb, nrm);
  const float sum[3] = {angA[0] + angB[0], angA[1] + angB[1], angA[2] + angB[2]};
  const float den = a->InvMass + b->InvMass + Dot(nrm, sum);
  const float j = num / den;
  AddScaled(a->LinearVelocity_WS, nrm, j * a->InvMass);
  AddScaled(b->LinearVelocity_WS, nrm, -j * b->InvMass);
  const float jn[3] = {j * nrm[0], j * nrm[1], j * nrm[2]};
  const float njn[3] = {-jn[0], -jn[1], -jn[2]};
  float dla[3], dlb[3];
  Cross(dla, ra, jn);
  Cross(dlb, rb, njn);
  // As in the one-way response, ω of both bodies is left for later.
  AddScaled(a->AngularMomentum_WS, dla, 1.0f);
  AddScaled(b->AngularMomentum_WS, dlb, 1.0f);
}
