// carcoll.cpp -- the car-to-car contacts (see carcoll.h).
#include "car/sim/carcoll.h"

#include <cmath>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"

// Finds cars whose boxes overlap, and turns such a contact, or one between a car and a box-shaped
// object, into forces in each car's own axes. carcoll_CheckCar looks for a pair and hands the
// first corner found inside the other box to carcoll_ResolveCorner, which settles the battle
// strikes and then either pushes along the line of centres or builds an impulse from the relative
// speed. Forces are added to externalForce, which car_StepPhysics sums and clears, so the second
// car of a pair feels them at its own next step.
int8_t g_carContactOffSwitch = 0;
int8_t g_carCrashSwitch = 0;
int8_t g_ramBattleSwitch = 0;
int8_t g_slotTeam[CAR_SLOTS] = {};

namespace
{
Vec3 Sub(const Vec3& a, const Vec3& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Scale(const Vec3& a, float s)
{
  return {a.x * s, a.y * s, a.z * s};
}
void AddTo(Vec3* to, const Vec3& v)
{
  to->x += v.x;
  to->y += v.y;
  to->z += v.z;
}

const Vec3& Position(const CarState* car)
{
  // Element 2 of the snapshot is the position and element 1 the scaled velocity, as
  // car_StoreStepSnapshot lays them out.
  return car->displaySnapshot[2];
}

// World to the car's (display) body axes.
Vec3 ToBody(const CarState* car, const Vec3& world)
{
  Vec3 out;
  math_MatMulVec(&world, &out, &car->displayOrientation);
  return out;
}

bool InBox(const CarState* car, const Vec3& l)
{
  // Corner 3 has the lowest x and z and corner 0 the highest, so these two bound the box. Height
  // uses a fixed band from -1 to 5 instead of the body's own.
  const Vec3& lo = car->bodyCorner[3];
  const Vec3& hi = car->bodyCorner[0];
  return lo.x <= l.x && l.x <= hi.x && -1.0f <= l.y && l.y <= 5.0f && lo.z <= l.z && l.z <= hi.z;
}

// The first of car's corners inside other's box, in other's axes.
bool CornerInside(const CarState* car, const CarState* other, Vec3* l)
{
  for (int i = 0; i < 4; i++)
  {
    Vec3 w;
    math_MatTMulVec(&car->bodyCorner[i], &w, &car->displayOrientation);
    w = {w.x + Position(car).x, w.y + Position(car).y, w.z + Position(car).z};
    *l = ToBody(other, Sub(w, Position(other)));
    if (InBox(other, *l))
      return true;
  }
  return false;
}

void CrashTest(CarState* car, float size, bool humanInvolved, float share)
{
  // A force crashes the car when it exceeds its share of crashForce: with a share of 0.5 and a
  // crashForce of 10000, anything above 5000.
  const bool applies = g_carCrashSwitch == 1 || (g_carCrashSwitch == 2 && humanInvolved) ||
                       size > share * car->crashForce;
  const RacerFlow* racer = race_Racer(car->slot);
  if (applies && g_gameType != 6 && !car->crashed && !(racer && racer->raceStatus == 2))
    car->crashed = 1;
}

float AtMost(float v, float limit)
{
  return v > limit ? limit : v;
}
float AtLeast(float v, float limit)
{
  return v < limit ? limit : v;
}

bool Rammer(const RacerFlow* racer, const CarState* other, const RacerFlow* otherRacer)
{
  return racer->weaponKind == CAR_WEAPON_RAM && racer->weaponCooldown <= 0 &&
         other->respawnSequence < 0 && otherRacer->respawnState == 0;
}

bool Ahead(const CarState* car, const CarState* other)
{
  // The other centre must be more than 2.25 ahead along this car's own z axis, so a car that is
  // merely hit from the side or behind does not strike.
  return ToBody(car, Sub(Position(other), Position(car))).z > 2.25f;
}

int16_t Strike(const CarState* car, RacerFlow* racer)
{
  // Starts the cooldown and spends a charge, so it must be called once per strike that lands. At
  // speed 20 the damage is 160 + 140 = 300.
  racer->weaponCooldown = CAR_RAM_COOLDOWN;
  racer->weaponCharges--;
  return static_cast<int16_t>(160 + static_cast<int>(7.0f * car->speed));
}

void Battle(CarState* p, RacerFlow* rp, CarState* q, RacerFlow* rq)
{
  if (g_slotTeam[p->slot] == g_slotTeam[q->slot])
    return;
  // Both answers are taken before any strike, because Strike starts the cooldown that Rammer
  // reads.
  const bool pRams = Rammer(rp, q, rq), qRams = Rammer(rq, p, rp);
  if (g_ramBattleSwitch && pRams && qRams)
  {
    const bool pStrikes = Ahead(p, q), qStrikes = Ahead(q, p);
    if (pStrikes && qStrikes)
    {
      const int16_t dp = Strike(p, rp), dq = Strike(q, rq);
      contact_OnCarHit(rp, rq, dp, dq);
    }
    else if (pStrikes)
      contact_OnCarTouch(rp, rq, Strike(p, rp));
    else if (qStrikes)
      contact_OnCarTouch(rq, rp, Strike(q, rq));
    // Two rams with neither car facing the other deal no damage.
    return;
  }
  // p is considered first; q gets its turn only if p cannot ram at all.
  if (pRams)
  {
    if (Ahead(p, q))
      contact_OnCarTouch(rp, rq, Strike(p, rp));
  }
  else if (qRams && Ahead(q, p))
    contact_OnCarTouch(rq, rp, Strike(q, rq));
}
} // namespace

void carcoll_CheckCar(CarState* a)
{
  if (g_carContactOffSwitch && g_gameType != 1)
    return;
  if (!a->solid || g_gameType == 2)
    return;
  // Each pair is tested from the earlier car of the table; a car outside it has no later ones.
  if (a < g_cars || a >= g_cars + CAR_SLOTS)
    return;
  for (CarState* b = a + 1; b < g_cars + CAR_SLOTS; b++)
  {
    if (!b->inUse || !b->solid)
      continue;
    const Vec3 d = Sub(Position(a), Position(b));
    const float reach = a->boundingRadius + b->boundingRadius;
    // Bounding spheres rule out distant pairs, compared as squares to avoid a root. Radii of 8 and
    // 8 reach 16, so centres 17 apart give 289 > 256 and are skipped.
    if (d.x * d.x + d.y * d.y + d.z * d.z > reach * reach)
      continue;
    Vec3 l;
    if (CornerInside(a, b, &l))
    {
      // At most one contact is resolved per call. d stays a less b in both branches, while the
      // corner is in the axes of the car whose box holds it.
      carcoll_ResolveCorner(a, a, b, &d, &l);
      return;
    }
    if (CornerInside(b, a, &l))
    {
      carcoll_ResolveCorner(a, b, a, &d, &l);
      return;
    }
  }
}

void carcoll_ResolveCorner(CarState* a, CarState* p, CarState* q, const Vec3* d, const Vec3* c)
{
  RacerFlow* rp = race_Racer(p->slot);
  RacerFlow* rq = race_Racer(q->slot);
  if (rp && rq && g_gameType != 6)
  {
    // A racer carrying touchFlag crashes the car it meets, and the flag is spent on that one
    // contact.
    if (rp->touchFlag)
    {
      q->crashed = 1;
      rp->touchFlag = 0;
      q->worldVelocity = Scale(q->worldVelocity, 0.5f);
    }
    if (rq->touchFlag)
    {
      p->crashed = 1;
      rq->touchFlag = 0;
      p->worldVelocity = Scale(p->worldVelocity, 0.5f);
    }
  }
  const Vec3 e = ToBody(q, Sub(Position(p), Position(q)));
  const Vec3& lo = q->bodyCorner[3];
  const Vec3& hi = q->bodyCorner[0];
  const bool insideLength = lo.z < e.z && e.z < hi.z;
  const bool insideWidth = lo.x < e.x && e.x < hi.x;
  if (g_gameType == 6 && rp && rq)
    Battle(p, rp, q, rq);
  // With p's centre already inside q's outline, the cars are driven apart along their centres and
  // no impulse or crash test follows.
  if (insideLength && insideWidth)
  {
    carcoll_Push(a, p, q, d);
    return;
  }
  const Vec3 v = ToBody(q, Sub(p->displaySnapshot[1], q->displaySnapshot[1]));
  Vec3 j;
  if (insideLength)
    j.z = 0;
  else
  {
    // j is the force on q. A corner in q's front half pushes q back by at least 4000: v.z = -1
    // gives -2000 and becomes -4000, while v.z = -5 keeps -10000.
    j.z = 2000.0f * v.z;
    if (c->z > 0)
      j.z = AtMost(j.z, -4000.0f);
    else if (c->z < 0)
      j.z = AtLeast(j.z, 4000.0f);
  }
  if (insideWidth)
    j.x = 0;
  else
  {
    j.x = 2000.0f * v.x;
    if (c->x > 0)
    {
      j.x = AtMost(j.x, -4000.0f);
      if (insideLength)
      {
        // Depth is negative inside the +x side; multiplying by its absolute value squares it and
        // keeps the sign. At -0.5 this gives -5000, which beats the 4000 minimum.
        const float depth = c->x - q->bodyCorner[2].x;
        j.x = AtMost(j.x, 20000.0f * depth * std::fabs(depth));
      }
    }
    else if (c->x < 0)
    {
      j.x = AtLeast(j.x, 4000.0f);
      if (insideLength)
      {
        const float depth = c->x - q->bodyCorner[1].x;
        j.x = AtLeast(j.x, 20000.0f * depth * std::fabs(depth));
      }
    }
  }
  j.y = 100.0f * v.y;
  // The yaw inertias weigh the two shares: with 1000 for p and 3000 for q the mean is 2000, so p
  // takes 1.5 times j and q half of it.
  const float m = (p->yawInertia + q->yawInertia) / 2;
  const bool human = p->driverKind == CAR_DRIVER_HUMAN || q->driverKind == CAR_DRIVER_HUMAN;
  Vec3 world;
  math_MatTMulVec(&j, &world, &q->displayOrientation);
  const Vec3 jp = Scale(ToBody(p, world), q->yawInertia / m);
  AddTo(&p->externalForce, Scale(jp, -1));
  CrashTest(p, math_VecLength(&jp), human, 0.5f);
  // A human car still counting down from a track contact is not pushed, which keeps it from being
  // driven into the wall it touches.
  if (!(q->driverKind == CAR_DRIVER_HUMAN && q->contactCountdown > 0))
    AddTo(&q->externalForce, Scale(j, p->yawInertia / m));
  CrashTest(q, math_VecLength(&j), human, 0.5f);
}

void carcoll_Push(CarState* a, CarState* p, CarState* q, const Vec3* d)
{
  CarState* other = p == a ? q : p;
  const float len2 = d->x * d->x + d->y * d->y + d->z * d->z;
  // Centres closer than 0.01 push along world x rather than divide by the distance.
  const Vec3 f = len2 < 0.0001f ? Vec3{40000, 0, 0} : Scale(*d, 40000.0f / std::sqrt(len2));
  // d points from the other car to a, so a is pushed along it and the other against it. For d =
  // (3, 0, 4) the world force is (24000, 0, 32000).
  AddTo(&a->externalForce, ToBody(a, f));
  AddTo(&other->externalForce, Scale(ToBody(other, f), -1));
}

void carcoll_ResolveObjectBox(CarState* car, CarState*, const TrackObjectBox* object, const Vec3* d,
                              const Vec3* c)
{
  Vec3 e;
  const Vec3 rel = Sub(Position(car), object->position);
  math_MatMulVec(&rel, &e, &object->orientation);
  const bool insideLength = object->zMin < e.z && e.z < object->zMax;
  const bool insideWidth = object->xMin < e.x && e.x < object->xMax;
  // Only a car that has already crashed gets this plain push, so no crash test is needed before
  // returning.
  if (car->crashed && insideLength && insideWidth)
  {
    const float len = std::sqrt(d->x * d->x + d->y * d->y + d->z * d->z);
    if (len >= 1e-6f)
      AddTo(&car->externalForce, ToBody(car, Scale(*d, 100000.0f / len)));
    return;
  }
  Vec3 v;
  const Vec3 relv = Sub(car->displaySnapshot[1], object->velocity);
  math_MatMulVec(&relv, &v, &object->orientation);
  // Along one of the box's axes: the push from the relative speed, at least 4,000 away from the
  // box on the side the corner is, and within the other extent at least the squared depth's.
  const auto axis = [](float speed, float at, float low, float high, float gain, bool within)
  {
    float push = 2500.0f * speed;
    if (at > 0)
    {
      push = AtMost(push, -4000.0f);
      if (within)
      {
        const float depth = at - high;
        push = AtMost(push, gain * depth * std::fabs(depth));
      }
    }
    else if (at < 0)
    {
      push = AtLeast(push, 4000.0f);
      if (within)
      {
        const float depth = at - low;
        push = AtLeast(push, gain * depth * std::fabs(depth));
      }
    }
    return push;
  };
  Vec3 j;
  // An axis is left out only when the car's centre lies within that extent alone; inside both or
  // neither, both axes push.
  j.z = insideLength && !insideWidth
            ? 0.0f
            : axis(v.z, c->z, object->zMin, object->zMax, 10000.0f, insideWidth);
  j.x = insideWidth && !insideLength
            ? 0.0f
            : axis(v.x, c->x, object->xMin, object->xMax, 20000.0f, insideLength);
  j.y = 100.0f * v.y;
  // The object itself takes no force here; its weight only sets the car's share, 1.5 for a weight
  // of 3000 against a yaw inertia of 1000.
  const float m = (car->yawInertia + object->weight) / 2;
  Vec3 world;
  math_MatTMulVec(&j, &world, &object->orientation);
  const Vec3 jc = Scale(ToBody(car, world), object->weight / m);
  AddTo(&car->externalForce, Scale(jc, -1));
  CrashTest(car, math_VecLength(&jc), car->driverKind == CAR_DRIVER_HUMAN, 0.8f);
}
