// particlework.cpp -- the particles' work functions (motion, parent following, the world
// transform, animated size, scale, alpha and angle) and the collide function (see particle.h).
#include <cstring>

#include "engine/math.h"
#include "engine/mtx3.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/particle.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"

namespace
{
template <typename Fn> Fn Callback(const Ptr32<void>& p)
{
  return reinterpret_cast<Fn>(p.get());
}

uint32_t Hook(Particle* p)
{
  // The hook's return value becomes the work function's own result; without a hook that is 0.
  ParticleFn hook = Callback<ParticleFn>(p->workHook);
  return hook != nullptr ? hook(p) : 0;
}

void Deltas(Particle* p, bool scale)
{
  const ParticleType* t = p->type.get();
  const float sizeLimit = t ? t->sizeLimit : 0.0f, scaleLimit = t ? t->scaleLimit : 0.0f;
  const float alphaLimit = t ? t->alphaLimit : 0.0f;
  const uint32_t n = particle_FrameStep;
  p->size = particle_StepValue(p->size, p->sizeDelta, sizeLimit, n, p->flags & PF_SIZE_FACTOR);
  if (scale)
    p->scale =
        particle_StepValue(p->scale, p->scaleDelta, scaleLimit, n, p->flags & PF_SCALE_FACTOR);
  p->alpha = particle_StepValue(p->alpha, p->alphaDelta, alphaLimit, n, p->flags & PF_ALPHA_FACTOR);
}

// Drag toward rest and gravity down, as the flags ask (dust: always).
void Accelerate(Particle* p, bool drag, bool gravity)
{
  const ParticleType* t = p->type.get();
  // Drag takes the share k off each component, and both terms come from the velocity before it
  // changes: k 0.1, gravity 2 and a y velocity of 10 give -1 - 2, so 7.
  const float k = t != nullptr ? t->drag : 0.0f;
  float a[3] = {0, 0, 0};
  if (drag)
    for (int i = 0; i < 3; ++i)
      a[i] += k * (0.0f - p->velocity[i]);
  if (gravity)
    a[1] -= p->gravity;
  for (int i = 0; i < 3; ++i)
    p->velocity[i] += a[i];
}

// A contact record for the collide hook: five zero words, then the nearest hit.
struct Contact
{
  uint32_t zero[5];
  Ptr32<CollHit> hit;
};
// Shared by the particles: the next hit with a hook overwrites it, so p->contact is good only
// while the hook runs.
Contact s_contact;
} // namespace

float particle_StepValue(float value, float delta, float limit, uint32_t n, bool factor)
{
  // A zero delta means no change, even as a factor, and the limit is not applied.
  if (delta == 0.0f)
    return value;
  if (factor)
  {
    // Any n but 1 and 2 counts as three steps. 8 with a factor of 0.5 over two steps gives 2,
    // which a limit of 3 then lifts to 3.
    value *= n == 1 ? delta : n == 2 ? delta * delta : delta * delta * delta;
    if (delta <= 1.0f ? value < limit : value > limit)
      value = limit;
    return value;
  }
  value += delta * static_cast<float>(n);
  // The sign of the delta decides whether the limit is a floor or a ceiling.
  if (delta <= 0.0f ? value < limit : value > limit)
    value = limit;
  return value;
}

uint32_t particle_GenericWork(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  // Saved before the transform is rebuilt below, or both positions would be the same.
  std::memcpy(p->prevPosition, p->xform.trans, 12);
  Accelerate(p, p->flags & PF_DRAG, p->flags & PF_GRAVITY);
  if (p->flags & PF_SPIN3D)
  {
    const float dt = static_cast<float>(particle_FrameStep) * 0.033333335f;
    const float wx = p->angularVelocity[0] * dt, wy = p->angularVelocity[1] * dt,
                wz = p->angularVelocity[2] * dt;
    // The cross-product matrix of this step's small rotation. Adding its product with the
    // orientation turns it only to first order, so the axes drift from unit length and right
    // angles until they are orthonormalized.
    const float w[9] = {0, wz, -wy, -wz, 0, wx, wy, -wx, 0};
    float rw[9];
    mtx3_Mul(rw, p->orient.rot, w);
    mtx3_AddTo(p->orient.rot, rw);
    mtx3_Orthonormalize(p->orient.rot);
  }
  const Orient* parent = p->parent.get();
  const bool rotates = parent != nullptr && (p->flags & PF_PARENT_ROTATION);
  Xform frame;
  xform_Identity(&frame);
  if (parent != nullptr && (p->flags & (PF_PARENT_POSITION | PF_PARENT_ROTATION)))
  {
    Orient o{};
    mtx3_Identity(o.rot);
    if (rotates)
      std::memcpy(o.rot, parent->rot, sizeof(o.rot));
    if (p->flags & PF_PARENT_POSITION)
      std::memcpy(o.pos, parent->pos, 12);
    orient_ToXform(&frame, &o);
  }
  if (rotates)
  {
    // The position is later turned by the parent's rotation, so the velocity is first turned back
    // by the transpose. The particle then still moves along its velocity as given in world axes.
    float step[3];
    mtx3_MulVecTransposed(step, parent->rot, p->velocity);
    for (int i = 0; i < 3; ++i)
      p->orient.pos[i] += step[i];
  }
  else
    for (int i = 0; i < 3; ++i)
      p->orient.pos[i] += p->velocity[i];
  // The particle's own placement first, then its parent's.
  Xform own;
  orient_ToXform(&own, &p->orient);
  xform_Mul(&p->xform, &frame, &own);
  if (WorldOb* ob = p->worldOb.get())
  {
    std::memcpy(ob->orient.pos, p->xform.trans, 12);
    std::memcpy(ob->orient.rot, p->xform.mtx, sizeof(ob->orient.rot));
  }
  Deltas(p, true);
  if (p->flags & PF_ANGLE)
  {
    // Along the motion, the velocity is turned into view axes and its screen direction taken, less
    // a quarter of the 16-bit range. Otherwise the spin is added and wraps: 65000 + 1000 gives
    // 464.
    if (p->flags & PF_ANGLE_ALONG_MOTION)
    {
      const float* m = mstack_View[0].mtx;
      const float* v = p->velocity;
      const float vx = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
      const float vy = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
      p->angle = static_cast<uint16_t>(math_Atan2(vy, vx) - 16384);
    }
    else
      p->angle = static_cast<uint16_t>(p->angle + static_cast<int32_t>(p->spin));
  }
  return Hook(p);
}

uint32_t particle_DustWork(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  Accelerate(p, true, true);
  float q[3];
  std::memcpy(q, p->orient.pos, 12);
  // Only the parent's position is followed; its rotation is not used.
  if (const Orient* parent = p->parent.get())
    for (int i = 0; i < 3; ++i)
      q[i] += parent->pos[i];
  // Taken before the move: the transform is one update behind.
  xform_TranslationVec(&p->xform, q);
  for (int i = 0; i < 3; ++i)
    p->orient.pos[i] += p->velocity[i];
  Deltas(p, true);
  return Hook(p);
}

uint32_t particle_SmokeWork(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  std::memcpy(p->prevPosition, p->xform.trans, 12);
  Accelerate(p, p->flags & PF_DRAG, p->flags & PF_GRAVITY);
  for (int i = 0; i < 3; ++i)
    p->orient.pos[i] += p->velocity[i];
  const ParticleType* t = p->type.get();
  const uint32_t n = particle_FrameStep;
  // Size and alpha are stepped by addition whatever the factor flags say, and scale is left alone.
  p->size = particle_StepValue(p->size, p->sizeDelta, t ? t->sizeLimit : 0.0f, n, false);
  p->alpha = particle_StepValue(p->alpha, p->alphaDelta, t ? t->alphaLimit : 0.0f, n, false);
  // The hook runs before the transform is written: it sees the old transform, and a change it
  // makes to the position still shows in this update.
  const uint32_t r = Hook(p);
  xform_TranslationVec(&p->xform, p->orient.pos);
  return r;
}

uint32_t particle_GenericCollide(Particle* p)
{
  if (!(p->flags & PF_WORLD))
    return 0;
  // The sweep covers the step from the present world position to the next one: the probe's
  // previous position is the present, its current the next.
  WorldCollMover mover;
  std::memcpy(mover.previous, p->xform.trans, 12);
  for (int i = 0; i < 3; ++i)
    mover.position[i] = p->xform.trans[i] + p->velocity[i];
  // Hits of an earlier sweep must not be taken for this one's.
  worldcoll_ClearHits();
  if (!worldcoll_SweepMover(&mover, mover.position, nullptr, nullptr, p->scale))
    return 0;
  // This result stands only without a hook; a hook's return value replaces it.
  uint32_t r = (p->flags & PF_DIE_ON_HIT) ? 1 : 0;
  if (ParticleFn hook = Callback<ParticleFn>(p->collideHook))
  {
    p->state |= PS_IN_COLLIDE_HOOK;
    s_contact = Contact{};
    s_contact.hit = worldcoll_Nearest;
    p->contact = &s_contact;
    r = hook(p);
  }
  // Bit 0 of the result rules out the bounce. Only y is turned round, so (1, -4, 2) becomes (1, 4,
  // 2).
  if (!(r & 1) && (p->flags & PF_BOUNCE))
    p->velocity[1] = -p->velocity[1];
  p->state &= static_cast<uint16_t>(~PS_IN_COLLIDE_HOOK);
  return r;
}
