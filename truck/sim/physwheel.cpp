// physwheel.cpp -- the spheres through which a truck touches the world: the contact search with
// its surface effects and the positional correction of the body, the suspension's drop, springs
// and dampers, and the spread of the weight over the wheels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "truck/engine/orient.h"
#include "truck/engine/quat.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/surface.h"

using physmath::Dot;

namespace
{
// Feet per second in one mile per hour, 5280 / 3600; it brings a surface's boosterMaxVel to the
// unit of boostSpeed.
constexpr float MPH = 1.4666667f;
constexpr uint32_t CONTACT_ANY = WHEEL_CONTACT | WHEEL_SECONDARY;

// The truck the query callbacks answer for (queries do not nest).
PhysTruck* s_searched = nullptr;
// The wheels' class filter as the query reads it.
uint32_t s_filter[SURFACE_TYPES];

// The rows of the orientation matrix are the body's axes in the world, so the second row, at
// offset 3, is its up vector.
const float* Up(const PhysTruck* truck)
{
  return truck->truckOb->orient.rot + 3;
}

// Tells the query how far a sphere has moved: its centre now less the one
// physics_UpdateWheelSpheres stored in placedCentres. That baseline must therefore be filled
// before a search.
void WheelDisplacement(float* out, const float*, uint32_t tag)
{
  const PhysTruck* t = s_searched;
  if (tag < 4)
  {
    vec3_Sub(out, t->wheelSpheres[tag].centre, t->placedCentres[tag]);
    return;
  }
  // Not a wheel's sphere: how the body carried the point over the last step.
  rbody_GetPointDisplacement(out, &t->body, t->truckOb->orient.pos);
}

// The tag counts places in the packed secondary list, not wheels, so the wheel is read from the
// sphere. The motion is measured from that wheel's placed centre, as secondary spheres keep no
// earlier position.
void SecondaryDisplacement(float* out, const float*, uint32_t tag)
{
  const PhysTruck* t = s_searched;
  const PhysSphere& s = t->secondarySpheres[tag < 4 ? tag : 0];
  vec3_Sub(out, s.centre, t->placedCentres[s.wheel & 3]);
}

// One search of the world with a list of spheres, leaving the results in worldcoll_Hits.
// s_searched must be set before the collision call because the callbacks read it. A null filter is
// passed with a count of 0. The class limit is put back afterwards, but the filter stays set.
void RunQuery(PhysTruck* truck, PhysSphereList* list, WorldCollDisplacement callback,
              const uint32_t* filter)
{
  // The cast of the list to CollSphereSet below needs both pairs of types to share one layout; a
  // change of size in either stops the build here.
  static_assert(sizeof(PhysSphere) == sizeof(CollSphere));
  static_assert(sizeof(PhysSphereList) == sizeof(CollSphereSet));
  s_searched = truck;
  worldcoll_SetOneHitPerPolygon(0);
  worldcoll_ClearHits();
  worldcoll_SetClassFilter(filter, filter ? SURFACE_TYPES : 0);
  const uint8_t max = worldcoll_SetMaxClass(SURFACE_TYPES);
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  worldcoll_CollideObject(truck->truckOb.get(), zero, reinterpret_cast<CollSphereSet*>(list), 1,
                          callback);
  worldcoll_SetMaxClass(max);
}

// The nearest hit of sphere `tag`, closer than `reach`.
const CollHit* Nearest(uint32_t tag, float reach)
{
  const CollHit* best = nullptr;
  float d = reach;
  for (int i = 0; i < worldcoll_HitCount; ++i)
  {
    const CollHit& h = worldcoll_Hits[i];
    if (h.tag == tag && h.penetration < d)
      d = h.penetration, best = &h;
  }
  return best;
}

// The contact's normal, point and surface, with the surface's gravity and boost effects.
void TakeContact(PhysTruck* truck, PhysWheel& w, const CollHit& h)
{
  const float distance = h.penetration;
  // A polygon supplies its own normal. Without one, the push divided by its depth gives the
  // direction, and a depth of exactly 0 needs the separate branch to avoid dividing by zero.
  if (h.polygon.get())
    vec3_Copy(w.contactNormal, h.polygon->n);
  else if (distance != 0.0f)
    vec3_ScaleTo(w.contactNormal, h.push, 1.0f / std::fabs(distance));
  else
    vec3_NormalizeToUp(w.contactNormal, h.push);
  // Slides the hit point along the normal by the signed distance: at -0.1 it moves 0.1 outwards.
  for (int k = 0; k < 3; ++k)
    w.contactPoint[k] = h.point[k] - w.contactNormal[k] * distance;
  w.surfaceNumber = h.cls;
  SurfaceType* s = surface_GetType(h.cls);
  w.surface = s;
  if (!s)
    return;
  if (s->flags & SURF_GRAVITY)
  {
    // The return rate is worked out only when the scale changes, and from the new scale, so the
    // assignment comes first. A scale of 0.4 with a gravityRestore of 0.5 gives 0.5 * 0.6 = 0.3.
    if (truck->gravityScale != s->antiGravity)
    {
      truck->gravityScale = s->antiGravity;
      truck->gravityReturn = s->gravityRestore * (1.0f - truck->gravityScale);
    }
    truck->gravityTouched = 1;
  }
  // Each wheel overwrites boostKind, so the last one on a guide surface decides; a surface with
  // both flags counts as kind 1.
  if (s->flags & SURF_BOOST_GUIDE)
    truck->boostKind = 1;
  else if (s->flags & SURF_BOOST_GUIDE2)
    truck->boostKind = 2;
  // Pushes add up over the wheels, so two wheels on one patch count it twice, while the speed is
  // the highest of them. physics_FindWheelContacts clears both totals, and secondary contacts add
  // to the same ones.
  if (s->boosterPatch != 0.0f)
  {
    if (s->flags & SURF_BOOST_TOP)
      truck->flags |= PT_BOOST_TOP;
    w.flags |= WHEEL_BOOST;
    truck->boostPush += s->boosterPatch;
    truck->boostSpeed = std::max(truck->boostSpeed, MPH * s->boosterMaxVel);
  }
}

// A contact without a surface type does not count as a wall.
bool Wall(const SurfaceType* s)
{
  return s && (s->flags & (SURF_WALL | SURF_WALL_SILENT));
}

// A body point of the wheel at its bump stop, in the world.
float* StopPoint(float* out, const PhysTruck* truck, const PhysWheel& w)
{
  const float body[3] = {w.attach[0], w.restHeight - w.travelMin, w.attach[2]};
  return orient_LocalToWorld(out, body, &truck->truckOb->orient);
}

// The vertical velocity change at a point that an upward unit force there makes in 1/30 s.
float VerticalResponse(const RigidBody* rb, const float* point)
{
  const float up[3] = {0.0f, 1.0f, 0.0f};
  float k[3];
  rbody_GetImpulseResponse(k, rb, point, up, 1.0f);
  return k[1] * (1.0f / 30.0f);
}
} // namespace

float* physics_WorldAttach(float* out, const PhysTruck* truck, const PhysWheel* w)
{
  return orient_LocalToWorld(out, w->attach, &truck->truckOb->orient);
}

// Hangs each sphere under the wheel's attach point so that its lowest point is 0.95 of the wheel
// radius down. With radius 1.5 and width 1 the sphere's radius is 0.55 and its centre lies 1.425 -
// 0.55 = 0.875 below. worldAttach must be up to date.
void physics_BuildWheelSpheres(PhysTruck* truck)
{
  const float* up = Up(truck);
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = truck->wheels[i];
    PhysSphere& s = truck->wheelSpheres[i];
    s.wheel = static_cast<uint16_t>(i);
    s.radius = 0.55f * w.width;
    const float down = 0.95f * w.radius - s.radius;
    for (int k = 0; k < 3; ++k)
      s.centre[k] = w.worldAttach[k] - down * up[k];
  }
}

// Fills placedCentres, the baseline for the next search's displacements, and leaves wheelSpheres
// alone. It reads the radius stored there, so physics_BuildWheelSpheres has to run first.
void physics_UpdateWheelSpheres(PhysTruck* truck)
{
  const float* up = Up(truck);
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = truck->wheels[i];
    float* c = truck->placedCentres[i];
    if (w.flags & WHEEL_CONTACT)
    {
      const float r = truck->wheelSpheres[i].radius;
      for (int k = 0; k < 3; ++k)
        c[k] = w.worldAttach[k] - (0.95f * w.radius - r) * up[k];
      float rel[3];
      vec3_Sub(rel, c, w.contactPoint);
      // Height of the centre over the contact plane. If it is less than the sphere's radius, the
      // centre is moved out along the normal until the sphere just touches: a height of 0.4 with
      // radius 0.55 moves it 0.15.
      const float h = Dot(rel, w.contactNormal);
      if (h < r)
        for (int k = 0; k < 3; ++k)
          c[k] += (r - h) * w.contactNormal[k];
    }
    else
      for (int k = 0; k < 3; ++k)
        c[k] = w.worldAttach[k] - (0.95f * w.radius - 0.55f * w.width) * up[k];
  }
}

void physics_BuildSecondarySpheres(PhysTruck* truck, int skipInContact)
{
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = truck->wheels[i];
    // An offset of -1 marks a wheel without a secondary sphere. Wheels passed over leave no gap in
    // the list, so physics_FindSecondaryContacts has to skip by the same test to match tags to
    // wheels.
    if (w.secondaryOffset == -1.0f || (skipInContact && (w.flags & WHEEL_CONTACT)))
      continue;
    PhysSphere& s = truck->secondarySpheres[n++];
    s.wheel = static_cast<uint16_t>(i);
    s.radius = 1.1f * 0.5f * w.width;
    // Placed from the full travel and not from the present drop, with secondaryOffset lowering it
    // further.
    const float body[3] = {
        w.attach[0], w.restHeight - w.travelMax - w.secondaryOffset - w.radius + 0.5f * w.width,
        w.attach[2]};
    orient_LocalToWorld(s.centre, body, &truck->truckOb->orient);
  }
  truck->secondarySphereList.count = n;
}

void physics_QueryWheelSpheres(PhysTruck* truck)
{
  for (int i = 0; i < SURFACE_TYPES; ++i)
    s_filter[i] = physics_SurfaceFilter[i];
  RunQuery(truck, &truck->wheelSphereList, WheelDisplacement, s_filter);
}

// Turns the wheels' pushes, given in the body's frame, into one shift and one small rotation of
// the body. plan holds x, z pairs for wheels 0 to 3, with 0 and 1 in front and 1 and 2 on the +x
// side. When the body is lifted, push[i][1] is overwritten with what the lift left over. Returns 0
// if there was nothing to correct.
int physics_ResolvePenetration(RigidBody* rb, const float* plan, float push[4][3])
{
  float ax = 0.0f, az = 0.0f;
  int horizontal = 0, up = 0, any = 0;
  unsigned mask = 0;
  for (int i = 0; i < 4; ++i)
  {
    if (push[i][0] != 0.0f || push[i][2] != 0.0f)
      ax += push[i][0], az += push[i][2], ++horizontal;
    if (push[i][1] > 0.0f)
      mask |= 1u << i, ++up;
    if (push[i][0] != 0.0f || push[i][1] != 0.0f || push[i][2] != 0.0f)
      any = 1;
  }
  if (horizontal)
  {
    ax /= static_cast<float>(horizontal), az /= static_cast<float>(horizontal);
    // The mean runs over the wheels that have a sideways push, and one shorter than 0.2 is
    // dropped: (0.1, 0.1) gives 0.02, below 0.04.
    if (ax * ax + az * az < 0.2f * 0.2f)
      ax = az = 0.0f;
  }
  const float y[4] = {push[0][1], push[1][1], push[2][1], push[3][1]};
  const float x0 = plan[0], x1 = plan[2], x2 = plan[4], x3 = plan[6];
  const float frontZ = plan[3], rearZ = plan[5];
  float lift = 0.0f;
  // The lift is the rise at the body's origin, the wheels without an upward push being taken as
  // staying put. A single wheel raises it by a quarter of its push.
  if (up == 1)
  {
    for (int i = 0; i < 4; ++i)
      if (mask & (1u << i))
        lift = 0.25f * y[i];
  }
  else if (up == 2)
  {
    const float track = 0.5f * ((x1 - x0) + (x2 - x3));
    // Two wheels on one axle or side raise the origin in proportion to its distance from the
    // opposite pair. A front push of 0.2 with frontZ 4 and rearZ -6 lifts 0.2 * 6 / 10 = 0.12.
    switch (mask)
    {
    case 0x3: // the front axle, carried to the centre of mass along z
      lift = 0.5f * (y[0] + y[1]) * (-rearZ) / (frontZ - rearZ);
      break;
    case 0xc:
      lift = 0.5f * (y[2] + y[3]) * frontZ / (frontZ - rearZ);
      break;
    case 0x6: // +x side
      lift = 0.5f * (y[1] + y[2]) * (-0.5f * (x0 + x3)) / track;
      break;
    case 0x9: // -x side
      lift = 0.5f * (y[0] + y[3]) * (0.5f * (x1 + x2)) / track;
      break;
    default: // a diagonal
      lift = 0.5f * (y[0] + y[1] + y[2] + y[3]);
    }
  }
  else if (up == 3)
    lift = (y[0] + y[1] + y[2] + y[3]) / 3.0f;
  else if (up == 4)
    lift = 0.25f * (y[0] + y[1] + y[2] + y[3]);
  if (!(lift == lift)) // a plan without length or track lifts nothing
    lift = 0.0f;
  if (lift == 0.0f)
  {
    // Upward pushes that come to no lift leave the body where it is, sideways too. With no upward
    // push at all it may still slide, and the result then reports any push, even one too small to
    // be applied.
    if (up)
      return 0;
    const float local[3] = {ax, 0.0f, az}, none[3] = {0.0f, 0.0f, 0.0f};
    rbody_DisplaceLocal(rb, local, none);
    return any;
  }
  // What the common lift does not explain becomes rotation: each remainder over its lever arm is
  // an angle, and the four are averaged. A lone push of 0.4 at wheel 0 lifts 0.1 and leaves 0.3,
  // -0.1, -0.1, -0.1; with frontZ 5 and rearZ -5 the pitch is -0.25 * (0.04 + 0.04) = -0.02.
  float r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = y[i] - lift;
  float pitch = -0.25f * ((r[0] + r[1]) / frontZ + (r[2] + r[3]) / rearZ);
  float roll = 0.25f * ((r[1] - r[0]) / x1 + (r[2] - r[3]) / x2);
  // A lever arm of 0 gives infinity or NaN; that axis is then not turned.
  if (!(pitch == pitch) || std::isinf(pitch))
    pitch = 0.0f;
  if (!(roll == roll) || std::isinf(roll))
    roll = 0.0f;
  for (int i = 0; i < 4; ++i)
    push[i][1] = r[i];
  const float translation[3] = {ax, lift, az}, rotation[3] = {pitch, 0.0f, roll};
  rbody_DisplaceLocal(rb, translation, rotation);
  return 1;
}

// Starts the step's contact state afresh, searches, lets each suspension absorb what it can and
// moves the body by the rest. Returns nonzero if the body may have moved, so the caller must
// refresh what depends on its pose.
int physics_FindWheelContacts(PhysTruck* truck)
{
  truck->prevGroundMask = truck->groundMask;
  truck->groundMask = 0;
  truck->secondaryMask = 0;
  truck->gravityTouched = 0;
  truck->boostKind = 0;
  truck->boostPush = 0.0f;
  truck->boostSpeed = 0.0f;
  truck->flags &= ~PT_BOOST_TOP;
  for (PhysWheel& w : truck->wheels)
  {
    w.secondaryDepth = 0.0f;
    // Read before the mask below, which keeps only the bits under WHEEL_SECONDARY and so wipes
    // part of what is tested here.
    const bool had = (w.flags & CONTACT_ANY) != 0;
    w.flags &= WHEEL_SECONDARY - 1;
    if (had)
      w.flags |= WHEEL_WAS_CONTACT;
  }
  physics_BuildWheelSpheres(truck);
  physics_QueryWheelSpheres(truck);
  if (worldcoll_HitCount == 0)
    return 0;
  float push[4][3] = {};
  const float* rot = truck->truckOb->orient.rot;
  for (uint32_t i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    const CollHit* h = Nearest(i, w.radius);
    if (!h)
      continue;
    w.penetration = -h->penetration;
    TakeContact(truck, w, *h);
    // Into the body's frame, where y is the direction in which the suspension travels.
    mtx3_MulVec(push[i], rot, w.contactNormal);
    vec3_Scale(push[i], w.penetration);
    // The drop takes the vertical push down to the bump stop. With a spring scale of 1, a push of
    // 0.3, a drop of 0.5 and the stop at 0.4, the drop would reach 0.2; it is held at 0.4, so dy
    // becomes 0.1 and 0.2 is left for the body.
    float dy = w.springScale * push[i][1];
    w.drop -= dy;
    if (w.drop < w.bumpStopDrop)
    {
      dy -= w.bumpStopDrop - w.drop;
      w.drop = w.bumpStopDrop;
    }
    // What the suspension could not take moves the body.
    push[i][1] = (push[i][1] * w.springScale - dy) * w.invSpringScale;
    w.attach[1] = w.restHeight - w.drop * w.invSpringScale;
    // A negative dropRate means the wheel is extending; the ground ends that.
    if (w.dropRate < 0.0f)
      w.dropRate = 0.0f;
    truck->groundMask |= static_cast<uint8_t>(1u << i);
    w.flags |= WHEEL_CONTACT;
  }
  return physics_ResolvePenetration(&truck->body, truck->groundPlan, push);
}

void physics_FindSecondaryContacts(PhysTruck* truck)
{
  physics_BuildSecondarySpheres(truck, 1);
  if (truck->secondarySphereList.count == 0)
    return;
  RunQuery(truck, &truck->secondarySphereList, SecondaryDisplacement, nullptr);
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    if ((w.flags & WHEEL_CONTACT) || w.secondaryOffset == -1.0f)
      continue;
    // n advances for each wheel that has a sphere in the list, hit or not, because the tag is the
    // sphere's place there.
    const CollHit* h = Nearest(n++, w.radius);
    if (!h)
      continue;
    TakeContact(truck, w, *h);
    // An offset of 0 would divide: such a sphere sits at the wheel and is fully down.
    w.secondaryDepth =
        w.secondaryOffset != 0.0f
            ? std::clamp((w.secondaryOffset + h->penetration) / w.secondaryOffset, 0.0f, 1.0f)
            : 1.0f;
    truck->secondaryMask |= static_cast<uint8_t>(1u << i);
    w.flags |= WHEEL_SECONDARY;
  }
}

// Averages the directions of the contacts, leaving walls out so that a wheel against one does not
// tilt the ground. With no contact, or walls alone, the sum stays zero and vec3_NormalizeToUp
// settles the result.
void physics_ComputeGroundNormal(PhysTruck* truck)
{
  float sum[3] = {0.0f, 0.0f, 0.0f};
  if (truck->groundMask | truck->secondaryMask)
    for (const PhysWheel& w : truck->wheels)
      if ((w.flags & CONTACT_ANY) && !Wall(w.surface.get()))
        vec3_AddTo(sum, w.contactNormal);
  vec3_NormalizeToUp(truck->groundNormal, sum);
}

void physics_FindGround(PhysTruck* truck)
{
  if (physics_FindWheelContacts(truck))
  {
    truck->flags |= PT_FOUND_GROUND;
    // rot^T I^-1 rot for the orientation the push left.
    const float* rot = truck->truckOb->orient.rot;
    float mr[9];
    mtx3_Mul(mr, rot, truck->body.InvInertia_BS);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        truck->body.InvInertia_WS[3 * i + j] =
            rot[i] * mr[j] + rot[3 + i] * mr[3 + j] + rot[6 + i] * mr[6 + j];
    worldob_UpdateBounds(truck->truckOb.get(), 0);
    // Taken before the secondary search, so only boosts under the wheels' main spheres count. If
    // the wheel search returns 0, the earlier value is kept.
    truck->heldBoost = truck->boostSpeed;
  }
  // Comes after the wheel search because wheels already in contact get no secondary sphere.
  physics_FindSecondaryContacts(truck);
  physics_ComputeGroundNormal(truck);
}

// Shares the truck's weight among the wheels, m having one bit per wheel. With no bit set the
// static loads stand unchanged.
void physics_SpreadWheelLoads(PhysTruck* truck, uint32_t m)
{
  std::copy(truck->staticLoads, truck->staticLoads + 4, truck->workingLoads);
  float total = 0.0f;
  for (float l : truck->staticLoads)
    total += l;
  if (m & 15)
  {
    const TruckPhysData* d = truck->data.get();
    const float* s = truck->staticLoads;
    const float front = s[0] + s[1], rear = s[2] + s[3];
    const float shift = d->MAX_WEIGHT_SHIFT[0];
    // p is the rear axle's part of the weight. With a shift of 0.7 it stays within 0.3 to 0.7, so
    // a weightDist of 0.8 puts 2800 of 4000 on the rear. The min and max keep the bounds in the
    // order std::clamp requires when the shift is below 0.5.
    const float p =
        std::clamp(truck->weightDist, std::min(1.0f - shift, shift), std::max(1.0f - shift, shift));
    const float frontTotal = (1.0f - p) * total, rearTotal = p * total;
    float* w = truck->workingLoads;
    for (int i = 0; i < 2; ++i)
      w[i] = (front > 0.0f ? s[i] / front : 0.5f) * frontTotal;
    for (int i = 2; i < 4; ++i)
      w[i] = (rear > 0.0f ? s[i] / rear : 0.5f) * rearTotal;
    // If only one wheel of an axle is in the mask it carries the whole axle load. An axle with
    // neither wheel in it keeps its static split.
    if ((m & 3) == 1 || (m & 3) == 2)
      w[(m & 1) ? 0 : 1] = frontTotal, w[(m & 1) ? 1 : 0] = 0.0f;
    if ((m & 12) == 4 || (m & 12) == 8)
      w[(m & 4) ? 2 : 3] = rearTotal, w[(m & 4) ? 3 : 2] = 0.0f;
  }
  const float inv = total > 0.0f ? 1.0f / total : 0.0f;
  const float* w = truck->workingLoads;
  truck->rearShare = (w[2] + w[3]) * inv;
  for (int i = 0; i < 4; ++i)
  {
    const float axle = i < 2 ? w[0] + w[1] : w[2] + w[3];
    truck->shareTotal[i] = truck->wheels[i].shareTotal = w[i] * inv;
    truck->shareAxle[i] = truck->wheels[i].shareAxle = axle > 0.0f ? w[i] / axle : 0.0f;
  }
}

void physics_ApplyWheelDampers(PhysTruck* truck)
{
  RigidBody* rb = &truck->body;
  const float mass = rb->Mass;
  for (PhysWheel& w : truck->wheels)
  {
    if (!(w.flags & WHEEL_CONTACT))
      continue;
    float p[3], v[3];
    StopPoint(p, truck, w);
    rbody_GetPointVelocity(v, rb, p);
    // Without the linear velocity only the body's rotation is left to damp;
    // physics_ApplyBodyDamper deals with the linear part.
    vec3_SubFrom(v, rb->LinearVelocity_WS);
    const float vn = Dot(v, w.contactNormal);
    float f;
    if (vn < 0.0f)
      f = (w.bodyDnDamper + (w.airTicks ? w.grndDamper : 0.0f)) * -vn * mass;
    else
      f = -w.bodyUpDamper * vn * mass;
    float force[3] = {0.0f, f * w.contactNormal[1], 0.0f};
    // Limits the force so that the vertical speed it makes at the point in one step is no more
    // than the speed being damped. A change of 0.5 against a speed of 0.2 scales it by 0.4.
    const float change = VerticalResponse(rb, p) * force[1];
    if (std::fabs(change) > std::fabs(vn) && change != 0.0f)
      force[1] *= std::fabs(vn) / std::fabs(change);
    rbody_AddForceAtPoint(rb, p, force);
  }
}

void physics_ApplyBodyDamper(PhysTruck* truck, int touching)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  const float mass = rb->Mass;
  const float vn = Dot(rb->LinearVelocity_WS, truck->groundNormal);
  float f;
  if (vn < 0.0f)
  {
    float c = 0.5f * (d->FRONT_BODY_DN_DAMPER[0] + d->REAR_BODY_DN_DAMPER[0]);
    if (truck->airTicks > 0)
      c += 0.5f * (d->FRONT_GRND_DAMPER[0] + d->REAR_GRND_DAMPER[0]);
    f = c * -vn * mass;
  }
  else
    f = -0.5f * (d->FRONT_BODY_UP_DAMPER[0] + d->REAR_BODY_UP_DAMPER[0]) * vn * mass;
  // Scaled before the limit below, so that the limit holds for the whole force. With touching at 0
  // there is none.
  f *= static_cast<float>(touching) * truck->groundNormal[1];
  // Never more than stops the motion within the step.
  if (std::fabs((1.0f / 30.0f) * f / mass) > std::fabs(vn))
    f = physmath::Sign(f) * std::fabs(vn) * 30.0f * mass;
  const float force[3] = {0.0f, f, 0.0f};
  rbody_AddForce(rb, force);
}

// Keeps the drop between bump stop and full extension. Returns the rate at which the wheel ran
// into the bump stop, scaled by invSpringScale, or 0 if it did not. With mark at 0 the
// WHEEL_BUMP_STOP flag is left as it was.
float physics_ClampSuspension(PhysWheel* w, int mark)
{
  if (mark)
    w->flags &= ~WHEEL_BUMP_STOP;
  if (w->drop < w->bumpStopDrop)
  {
    w->drop = w->bumpStopDrop;
    if (mark)
      w->flags |= WHEEL_BUMP_STOP;
    // Has to be computed before dropRate is cleared.
    const float impulse = (w->dropRate - w->compressionRate) * w->invSpringScale;
    w->dropRate = 0.0f;
    return impulse;
  }
  if (w->drop > w->fullDrop)
  {
    w->drop = w->fullDrop;
    w->dropRate = 0.0f;
  }
  return 0.0f;
}

// The limit is in travel ranges per second: 2 with a range of 0.5 allows -1 to 1. The absolute
// value keeps the bounds ordered whatever the sign.
float physics_ClampSuspensionRate(const PhysWheel* w, float rate, float limit)
{
  const float l = limit * (w->fullDrop - w->bumpStopDrop);
  return std::clamp(rate, -std::fabs(l), std::fabs(l));
}

// Advances each wheel's drop by one step of 1/30 s and adds the resulting forces to the body. A
// wheel on the ground follows the body's motion and pushes back through spring and bump stop; one
// in the air moves by its own dropRate.
void physics_UpdateSuspension(PhysTruck* truck, float g, float driveBalance)
{
  const TruckPhysData* d = truck->data.get();
  RigidBody* rb = &truck->body;
  const float mass = rb->Mass;
  const float* rot = truck->truckOb->orient.rot;
  const float upY = rot[4];
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    const float old = w.drop;
    const bool contact = (w.flags & WHEEL_CONTACT) != 0;
    if (contact)
    {
      float nb[3], v[3], vb[3];
      mtx3_MulVec(nb, rot, w.contactNormal);
      rbody_GetPointVelocity(v, rb, w.worldAttach);
      mtx3_MulVec(vb, rot, v);
      float rate = w.springScale * Dot(nb, vb);
      // Negative means the wheel is being compressed; only that direction is limited.
      if (rate < 0.0f)
        rate = physics_ClampSuspensionRate(&w, rate, w.maxTravelRate);
      // Stored before the clamp, which uses it for the bump stop's impulse.
      w.compressionRate = rate;
      w.drop += rate / 30.0f;
      physics_ClampSuspension(&w, 1);
    }
    else
    {
      // dropRate has the opposite sign to compressionRate: a positive value shortens the drop.
      w.drop -= w.dropRate / 30.0f;
      physics_ClampSuspension(&w, 0);
    }
    // Must come before a touching wheel's drop is set back to full below, or the step's real
    // movement would be lost.
    w.dropChange = w.drop - old;
    if (contact)
    {
      float p[3];
      StopPoint(p, truck, w);
      // The shorter the drop, the stronger the spring: a preload of 1000 and a springK of 2000
      // give 400 at a drop of 0.3 and nothing from 0.5 on. A negative value is ignored, so the
      // spring never pulls the body down.
      float spring = w.preload - w.springK * w.drop;
      if (spring > 0.0f)
      {
        // Blends towards the axle's scale with the square of the balance: 0.5 and a scale of 0.8
        // give 0.75 + 0.25 * 0.8 = 0.95.
        const float b2 = driveBalance * driveBalance;
        if (i >= 2 && driveBalance > 0.0f)
          spring *= 1.0f - b2 + b2 * d->REAR_ACCEL_SCALE[0];
        else if (i < 2 && driveBalance < 0.0f)
          spring *= 1.0f - b2 + b2 * d->FRONT_DECEL_SCALE[0];
        const float force[3] = {0.0f, spring * w.contactNormal[1], 0.0f};
        rbody_AddForceAtPoint(rb, p, force);
      }
      if (w.flags & WHEEL_BUMP_STOP)
      {
        float v[3];
        rbody_GetPointVelocity(v, rb, p);
        const float vn = Dot(v, w.contactNormal);
        if (vn < 0.0f)
        {
          const float force[3] = {0.0f, -w.slamDamper * vn * mass * w.contactNormal[1], 0.0f};
          rbody_AddForceAtPoint(rb, p, force);
        }
      }
      // The wheel is left fully extended, and the next contact search shortens it again by the
      // depth it finds.
      w.drop = w.fullDrop;
    }
    else
    {
      // A wheel in the air hangs its weight on the body.
      const float force[3] = {0.0f, -w.tyreMass * g, 0.0f};
      rbody_AddForceAtPoint(rb, w.worldAttach, force);
    }
    // The spring term draws the wheel in while gravity along the body's up axis extends it; with
    // the truck upside down upY is negative and gravity draws it in as well.
    w.dropRate += 0.15f * (0.1f * w.springK * w.drop * w.invTyreMass - g * upY);
    w.dropRate = physics_ClampSuspensionRate(&w, w.dropRate, w.maxTravelRate) * w.tyreDamper;
    w.attach[1] = w.restHeight - w.drop * w.invSpringScale;
  }
}

// Sets the truck on the ground beneath it, aligned with the slope, and returns how many wheels
// touch, or 0 if no ground is found. The placed centres are taken from the old pose, so the
// contact search sees the whole move.
int physics_PlaceOnGround(PhysTruck* truck)
{
  WorldOb* ob = truck->truckOb.get();
  RigidBody* rb = &truck->body;
  for (PhysWheel& w : truck->wheels)
    physics_WorldAttach(w.worldAttach, truck, &w);
  physics_BuildWheelSpheres(truck);
  physics_UpdateWheelSpheres(truck);
  rb->StepTime = 1.0f / 30.0f;
  vec3_Copy(rb->PrevPosition, ob->orient.pos);
  quat_FromMtx3(rb->Quat_WS, ob->orient.rot);
  // A scale of 0 is taken as 1.
  float r = ob->localSphere[3] * (ob->scale != 0.0f ? ob->scale : 1.0f);
  float p[3];
  vec3_Copy(p, ob->orient.pos);
  // These query settings are shared by all searches, so the ones changed here are put back before
  // the result is tested.
  worldcoll_SetOneHitPerPolygon(1);
  worldcoll_ClearHits();
  worldcoll_SetClassFilter(nullptr, 0);
  const uint8_t max = worldcoll_SetMaxClass(SURFACE_TYPES);
  worldcoll_SetCrossingContacts(1);
  const bool found = worldcoll_FindGroundHeight(p, r);
  worldcoll_SetCrossingContacts(0);
  worldcoll_SetMaxClass(max);
  worldcoll_SetOneHitPerPolygon(0);
  if (!found)
    return 0;
  const float keep = ob->orient.pos[1];
  ob->orient.pos[1] = p[1];
  float n[3] = {0.0f, 1.0f, 0.0f};
  if (const CollHit* h = worldcoll_Nearest)
  {
    if (h->polygon.get())
      vec3_Copy(n, h->polygon->n);
    else
      vec3_NormalizeToUp(n, h->push);
  }
  // Up along the ground, forward kept as near as it goes.
  float* rot = ob->orient.rot;
  float side[3], fwd[3];
  vec3_Cross(side, n, rot + 6);
  // If the normal is nearly parallel to the forward axis there is no usable side vector, and the
  // old rotation stays.
  if (Dot(side, side) > 1e-6f)
  {
    vec3_Normalize(side);
    vec3_Cross(fwd, side, n);
    vec3_Copy(rot, side), vec3_Copy(rot + 3, n), vec3_Copy(rot + 6, fwd);
  }
  // The body's quaternion and previous position have to follow the new pose, as do the attach
  // points, before contacts are searched.
  quat_FromMtx3(rb->Quat_WS, rot);
  vec3_Copy(rb->PrevPosition, ob->orient.pos);
  for (PhysWheel& w : truck->wheels)
    physics_WorldAttach(w.worldAttach, truck, &w);
  if (physics_FindWheelContacts(truck))
    worldob_UpdateBounds(ob, 0);
  else
    ob->orient.pos[1] = keep;
  int n4 = 0;
  for (int i = 0; i < 4; ++i)
    n4 += (truck->groundMask >> i) & 1;
  return n4;
}

// Makes the previous attach points equal to the present ones, so that a truck just placed shows no
// wheel movement from its former position.
void physics_ResetWheelHistory(PhysTruck* truck)
{
  for (PhysWheel& w : truck->wheels)
  {
    physics_WorldAttach(w.worldAttach, truck, &w);
    vec3_Copy(w.prevWorldAttach, w.worldAttach);
  }
  physics_TrackPath(truck);
  const float* rot = truck->truckOb->orient.rot;
  // The heading is replaced only if the truck is upright and its nose is within 75 degrees of
  // level, 0.9659258 being the sine of 75; steeper, the flattened forward axis says little and the
  // old heading stays.
  if (std::fabs(rot[7]) < 0.9659258f && rot[4] > 0.0f)
  {
    float h[3] = {rot[6], 0.0f, rot[8]};
    if (vec3_NormalizeToLength(h, h) > 0.0f)
      truck->heading[0] = h[0], truck->heading[1] = h[2];
  }
}
