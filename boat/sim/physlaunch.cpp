// physlaunch.cpp -- contacts that throw a boat into the air: launch objects, floating objects
// and buoys flagged to launch, and the mighty-hull knock-offs; the airtime prediction with its
// landing search, and the spin chosen so that its turns complete in the flight.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"

namespace
{
// Turns a contact into a flight: it sets the boat's upward velocity, picks a spin axis and two
// spin rates, and puts the boat into motion state 2. Ramp, object and player knock-off launches
// set the velocity first, because the airtime prediction reads it, and then scale the rates by
// that airtime. The drone launch uses a level-ground flight time instead, and the shared KnockOff
// picks its rates in turns per second with no prediction. The contacts come from the collision
// state that the caller has already filled in, and EnterSpin comes after the axis and rates are
// set.
constexpr float TWO_PI = 6.2831853f;
constexpr uint32_t BODY_ROTATION_FROZEN = 0x8;
constexpr uint32_t ST_REORIENT = 0x2000;
// A gravity of 0 or less would divide by zero and the landing could never be found.
constexpr float MIN_GRAVITY = 1.0e-3f;
// The prediction never looks further than this, and a search takes at most this many steps.
constexpr float MAX_AIRTIME = 60.0f;
constexpr int MAX_SEARCH_STEPS = 256;

// Callers compare and scale the result as a fraction from 0 to 1; n tells the draws of one launch
// apart.
float Random(int n)
{
  return race_SyncRandom(5, n);
}

// A missing boat or missing data counts as gravity 0 and so gets the floor. A NaN fails the
// comparison and ends there too.
float Gravity(const PhysBoat* boat)
{
  const PhysData* data = boat ? boat->data.get() : nullptr;
  const float g = data ? data->GRAVITY_MIN : 0.0f;
  return g > MIN_GRAVITY ? g : MIN_GRAVITY;
}

// 2 pi x frame time / T: a rate of one turn in the flight.
float TurnRate(float airtime)
{
  // The floor keeps the division finite for a flight of no length. With a frame time of 1/60 and
  // an airtime of 2, the rate is about 0.052 radians a frame, which adds up to one full turn over
  // 120 frames.
  const float t = airtime > 1.0e-3f ? airtime : 1.0e-3f;
  return TWO_PI * gameloop_FrameTime / t;
}

// Caps the turns so that a short flight does not spin absurdly fast. Only the upper side is
// limited: a negative count passes through unchanged, so a caller with signed turns must clamp the
// other side itself.
int LimitTurns(int turns, float airtime)
{
  int most = 4;
  if (airtime <= 0.25f)
    most = 1;
  else if (airtime <= 0.5f)
    most = 2;
  else if (airtime <= 1.0f)
    most = 3;
  return turns < most ? turns : most;
}

// The unit horizontal velocity against the unit horizontal local x axis.
float SidewaysDot(const PhysContact* c)
{
  const float* v = c->body->LinearVelocity_WS;
  const float* x = c->worldOb->orient.rot;
  float a[2] = {v[0], v[2]}, b[2] = {x[0], x[2]};
  // The list holds pointers to a and b, so both arrays are normalised in place.
  for (float* u : {a, b})
  {
    const float len = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (len > 0.0f && std::isfinite(len))
    {
      u[0] /= len;
      u[1] /= len;
    }
    else
    {
      // A boat at rest has no direction, and dividing by its zero length would spread NaN into the
      // spin choice. The fixed direction (0, 1) keeps the dot product finite.
      u[0] = 0.0f;
      u[1] = 1.0f;
    }
  }
  // Near 0 the boat moves along its own length; near 1 or -1 it slides sideways.
  return a[0] * b[0] + a[1] * b[1];
}

// Copies one row of the orientation as the first axis and stores the current orientation
// quaternion as the base of the spin. For the second axis only the fourth component is written
// here.
void SetAxis(PhysBoat* boat, const float* row)
{
  std::memcpy(boat->spinAxisA, row, 3 * sizeof(float));
  boat->spinAxisA[3] = 0.0f;
  boat->spinAxisB[3] = 0.0f;
  std::memcpy(boat->spinBase, boat->body->Quat_WS, sizeof(boat->spinBase));
}

// The ramp's choice: flips or one flip with rolls along the boat's length, a roll sliding
// sideways.
void RampSpin(PhysContact* c, int turns, float k, float rollRandom)
{
  PhysBoat* boat = c->physBoat;
  const float d = SidewaysDot(c);
  const float n = static_cast<float>(turns);
  SetAxis(boat, c->worldOb->orient.rot);
  // A dot product of 0.3 is about 17 degrees off the boat's length; beyond that the contact counts
  // as a sideways slide.
  if (std::fabs(d) <= 0.3f)
  {
    if (Random(8) < 0.75f)
    {
      boat->spinRateA = n * k;
      boat->spinRateB = 0.0f;
    }
    else
    {
      boat->spinRateA = rollRandom * k;
      boat->spinRateB = n * k;
    }
  }
  else
  {
    // A tenth of a turn over the whole flight, so the roll in spinRateB dominates. The sign of d
    // decides which way it rolls.
    boat->spinRateA = -0.1f * k;
    boat->spinRateB = d >= 0.0f ? -n * k : n * k;
  }
}

// keepSpinning: a boat already spinning only gets the re-orient bit (its cause and landing frame
// stay); otherwise it keeps its state as it is.
void EnterSpin(PhysBoat* boat, uint32_t cause, bool markReorient)
{
  // The callers have already written the axis and rates, so a boat launched again in mid-spin
  // takes the new spin while its cause and end frame stay as they were.
  if (boat->motionState == 2)
  {
    if (markReorient)
      boat->status |= ST_REORIENT;
    return;
  }
  boat->viewState.flags |= 2u;
  boat->motionState = 2;
  boat->spinEndFrame = gameloop_FrameCounter + 15;
  boat->spinCause = static_cast<int32_t>(cause);
  phys_CancelRecovery(boat);
  boat->body->Flags |= BODY_ROTATION_FROZEN;
}

// The collider's address serves as the identity of what caused the spin. 0 means none, which is
// also what the ramp launch passes.
uint32_t Cause(const PhysContact* c)
{
  return c && c->collider ? console::ee::AddrOf(c->collider) : 0u;
}

int TurnsBySpeed(float speed)
{
  // Maps speed to 1 to 4 turns, one more for each 10 units above 210. A speed of 225 gives 0.375
  // and so two turns; anything above 240 gives four.
  const float f = std::fmin(1.0f, 0.025f * (speed - 210.0f));
  if (f <= 0.25f)
    return 1;
  if (f <= 0.5f)
    return 2;
  return f <= 0.75f ? 3 : 4;
}

bool Launchable(const PhysContact* c)
{
  // Both body pointers are needed: velocity is written through the contact's, while EnterSpin sets
  // flags through the boat's.
  return c->physBoat && c->body && c->worldOb && c->physBoat->body;
}

void MoveTwice(PhysContact* c)
{
  if (c->position)
    for (int i = 0; i < 3; ++i)
      c->position[i] += 2.0f * c->push[i];
}

// The object alone takes the contact's impulse and is moved clear.
void ObjectTakesImpulse(PhysContact* boat, PhysContact* object)
{
  // Without a body on both sides the impulse is skipped, but the object is still moved clear.
  if (boat->body && object->body)
    rbody_CollideOneWay(boat->body, object->body, physcoll_State.point, boat->normal, 0.0f, 1.0f);
  MoveTwice(object);
}

float TurnsPerSecond(float r)
{
  // Leaves out slow spins: r from 0 up to 0.5 gives -0.5 down to nearly -1.5 turns a second, and
  // from 0.5 to 1 gives 0.5 to 1.5. For example, 0.25 gives -1.
  return r < 0.5f ? -(0.5f + 2.0f * r) : 0.5f + 2.0f * (r - 0.5f);
}

void KnockOff(bool ambient)
{
  PhysContact* self = physcoll_State.self;
  PhysContact* other = physcoll_State.other;
  self->hitCode = 3;
  other->hitCode = 4;
  // All four draws happen before the test below, so their number does not depend on whether the
  // boat can be launched.
  const float r1 = Random(1), r2 = Random(2), r3 = Random(3), r4 = Random(4);
  if (Launchable(other) && self->body)
  {
    PhysBoat* boat = other->physBoat;
    MoveTwice(other);
    float* v = other->body->LinearVelocity_WS;
    // The boat's horizontal velocity is replaced, not added to: it leaves slightly faster than the
    // craft that hit it.
    v[0] = 1.1f * self->body->LinearVelocity_WS[0];
    v[2] = 1.1f * self->body->LinearVelocity_WS[2];
    v[1] = 70.0f + 80.0f * r1;
    const float* rot = other->worldOb->orient.rot;
    // Row 1 of the orientation is the local y axis and row 0 the local x axis, chosen with even
    // odds.
    SetAxis(boat, r2 < 0.5f ? rot + 3 : rot);
    const float perTurn = TWO_PI * gameloop_FrameTime;
    boat->spinRateA = TurnsPerSecond(r3) * perTurn;
    boat->spinRateB = TurnsPerSecond(r4) * perTurn;
    EnterSpin(boat, Cause(self), false);
  }
  // The effects from here on run even when the other craft could not be launched.
  physcoll_StartFlash(self);
  physcoll_RequestShake(self, 7.0f);
  if (ambient)
    physcraft_OnHit(other->worldOb, 1, self->gameColl ? self->gameColl->racerRec.get() : nullptr);
  audio_HullHit(self->gameColl, other->gameColl, -1.0f);
  collpart_SpawnHull(self->worldOb, other->worldOb, physcoll_State.point, other->normal,
                     other->gameColl ? other->gameColl->ident.surface : 0, -1.0f);
}
} // namespace

// ---- airtime ------------------------------------------------------------------------------------

void physcoll_SearchLanding(float* time, const PhysContact* contact, const void* sector, float step,
                            float gravity, float upward)
{
  // Walks the flight in fixed steps from *time, comparing its height with the surface below. A
  // positive step goes on while the boat is above the surface, a negative one while it is below
  // and t is positive.
  const float* p = contact->position;
  const float* v = contact->body->LinearVelocity_WS;
  auto* hint = static_cast<Sector*>(const_cast<void*>(sector));
  float t = *time;
  for (int i = 0; i < MAX_SEARCH_STEPS; ++i)
  {
    t += step;
    Sector* s = sector_Find(hint, p[0] + v[0] * t, p[2] + v[2] * t);
    // Leaving the known sectors ends the search as a crossing would, and the last step that still
    // had ground is kept.
    if (!s)
      break;
    // The next lookup starts from the sector just found, since the path moves on from there.
    hint = s;
    const float surface = sector_GetSurfaceHeight(s, p[0] + v[0] * t, p[2] + v[2] * t);
    const float flight = p[1] + upward * t - 0.5f * gravity * t * t;
    // The negated comparisons also stop the walk when a height is NaN.
    if (step > 0.0f ? !(flight > surface) : !(flight < surface && t > 0.0f))
      break;
    if (std::fabs(t) > MAX_AIRTIME)
      break;
  }
  *time = t - step;
}

// Solves the flight over level ground first, then corrects it if the surface at the landing point
// has another height. Without a sector, body or position it falls back to half a second.
float physcoll_PredictAirtime(const PhysContact* contact)
{
  PhysBoat* boat = contact->physBoat;
  Sector* sector = boat ? boat->path.worldSector.get() : nullptr;
  if (!sector || !contact->body || !contact->position)
    return 0.5f;
  const float* p = contact->position;
  const float* v = contact->body->LinearVelocity_WS;
  const float g = Gravity(boat);
  const float start = sector_GetSurfaceHeight(sector, p[0], p[2]);
  const float h = std::fmax(0.0f, p[1] - start);
  // The later root of h + v t - g t²/2 = 0. With v 150, g 100 and h 0 this gives 3 seconds. As h
  // is never negative and g is above 0, the root is real and not below 0.
  float t = (v[1] + std::sqrt(v[1] * v[1] + 2.0f * g * h)) / g;
  if (!(t < MAX_AIRTIME))
    t = std::isnan(t) ? 0.5f : MAX_AIRTIME;
  if (Sector* land = sector_Find(sector, p[0] + v[0] * t, p[2] + v[2] * t))
  {
    const float there = sector_GetSurfaceHeight(land, p[0] + v[0] * t, p[2] + v[2] * t);
    if (there != start)
    {
      // Lower ground is reached later, so the search goes forward; higher ground is met earlier,
      // so it goes back.
      const float sign = there < start ? 1.0f : -1.0f;
      // Each pass starts where the coarser one stopped. For a landing at 4.25 s and a first guess
      // of 3, the 3.0 pass stays at 3, the 0.8 pass reaches 3.8 and the 0.1 pass ends at 4.2.
      for (float step : {3.0f, 0.8f, 0.1f})
        physcoll_SearchLanding(&t, contact, land, sign * step, g, v[1]);
      t = std::fmax(t, 0.25f);
    }
  }
  return std::fmin(t, MAX_AIRTIME);
}

// ---- launches -----------------------------------------------------------------------------------

int physcoll_LaunchOffRamp(int collisionClass)
{
  PhysContact* self = physcoll_State.self;
  PhysBoat* boat = self->physBoat;
  // Refusals come before the first write, so a return of 0 leaves the boat as it was.
  if (collisionClass < 20 || collisionClass > 29 || self->racerClass == 3 || !Launchable(self))
    return 0;
  if (!(self->speed >= 210.0f) || boat->recoverState != 0)
    return 0;
  int turns = TurnsBySpeed(self->speed);
  self->body->LinearVelocity_WS[1] = 150.0f + 50.0f * Random(7);
  const float t = physcoll_PredictAirtime(self);
  // Speed proposes and airtime limits: a speed of 250 asks for four turns, but a flight of 0.8 s
  // allows three.
  turns = LimitTurns(turns, t);
  RampSpin(self, turns, TurnRate(t), 1.0f);
  EnterSpin(boat, 0, true);
  return 1;
}

int physcoll_LaunchOffObject()
{
  PhysContact* self = physcoll_State.self;
  PhysContact* other = physcoll_State.other;
  PhysBoat* boat = self->physBoat;
  // Bit 0 of the instance bits marks an object that launches boats here; the drone launch tests
  // bit 1 instead.
  if (!other->gameColl || !(other->gameColl->ident.instanceBits & 1u) || !Launchable(self))
    return 0;
  if (!(self->speed >= 210.0f) || boat->recoverState != 0)
    return 0;
  int turns = TurnsBySpeed(self->speed);
  self->body->LinearVelocity_WS[1] = 150.0f + 150.0f * Random(7);
  const float t = physcoll_PredictAirtime(self);
  turns = LimitTurns(turns, t);
  RampSpin(self, turns, TurnRate(t), 1.0f);
  ObjectTakesImpulse(self, other);
  EnterSpin(boat, Cause(other), true);
  physcoll_RequestShake(self, 3.0f);
  return 1;
}

int physcoll_LaunchDroneOffObject()
{
  // Reads the contact pair directly, not through physcoll_State as the other launches do. The
  // speed limit is lower too, and the recovery state is not tested.
  PhysContact* self = &physcoll_Contacts[0];
  PhysContact* other = &physcoll_Contacts[1];
  PhysBoat* boat = self->physBoat;
  if (!other->gameColl || !(other->gameColl->ident.instanceBits & 2u) || !Launchable(self))
    return 0;
  if (!(self->speed >= 175.0f))
    return 0;
  // A fraction between 0 and 4, not a whole number, and not limited by airtime, so this spin need
  // not end on a complete turn.
  const float turns = 4.0f * Random(6);
  const float up = 100.0f + 100.0f * Random(7);
  self->body->LinearVelocity_WS[1] = up;
  const float g = Gravity(boat);
  // 2 up / g is the time to rise and fall back to the same height; an upward speed of 150 under
  // gravity 100 gives 3 seconds. Terrain is not searched.
  const float k = TurnRate(2.0f * up / g);
  const float d = SidewaysDot(self);
  SetAxis(boat, self->worldOb->orient.rot);
  if (std::fabs(d) <= 0.3f)
  {
    if (Random(8) < 0.75f)
    {
      boat->spinRateA = turns * k;
      boat->spinRateB = 0.0f;
    }
    else
    {
      boat->spinRateA = 3.0f * Random(9) * k;
      boat->spinRateB = turns * k;
    }
  }
  else
  {
    boat->spinRateA = -0.1f * k;
    boat->spinRateB = d >= 0.0f ? -turns * k : turns * k;
  }
  ObjectTakesImpulse(self, other);
  EnterSpin(boat, Cause(other), false);
  return 1;
}

// ---- knock-offs ---------------------------------------------------------------------------------

void physcoll_KnockOffAmbientBoat()
{
  KnockOff(true);
}

void physcoll_KnockOffDrone()
{
  // Differs from the ambient case only in leaving out the physcraft_OnHit call.
  KnockOff(false);
}

void physcoll_KnockOffPlayer()
{
  PhysCollState& st = physcoll_State;
  PhysContact* attacker = st.attacker;
  PhysContact* victim = st.victim;
  attacker->hitCode = 3;
  victim->hitCode = 4;
  if (Launchable(victim))
  {
    PhysBoat* boat = victim->physBoat;
    float* v = victim->body->LinearVelocity_WS;
    // All three velocity components must be final before the prediction, which uses the horizontal
    // ones to find the landing point. Unlike in KnockOff, the victim keeps 85% of its own
    // horizontal velocity.
    v[1] = 100.0f + 100.0f * Random(24);
    v[0] *= 0.85f;
    v[2] *= 0.85f;
    const float t = physcoll_PredictAirtime(victim);
    const float k = TurnRate(t);
    const float* rot = victim->worldOb->orient.rot;
    // One time in four the boat spins flat about its local y axis, by one or two turns either way;
    // otherwise it rolls and may flip as well.
    if (Random(20) < 0.25f)
    {
      const float r = Random(23);
      const float turns = r <= 0.25f ? -2.0f : r <= 0.5f ? -1.0f : r <= 0.75f ? 1.0f : 2.0f;
      SetAxis(boat, rot + 3);
      boat->spinRateA = turns * k;
      boat->spinRateB = 0.0f;
    }
    else
    {
      const float r = Random(21);
      int rolls = r <= 1.0f / 6.0f   ? -2
                  : r <= 1.0f / 3.0f ? -3
                  : r <= 0.5f        ? -4
                  : r <= 2.0f / 3.0f ? 2
                  : r <= 5.0f / 6.0f ? 3
                                     : 4;
      // Rolls are signed, so the cap is fetched once and applied to both sides. With an airtime of
      // 0.8 s it is 3, and -4 becomes -3.
      const int most = LimitTurns(4, t);
      if (rolls > most)
        rolls = most;
      if (rolls < -most)
        rolls = -most;
      const float q = Random(22);
      // Of seven equal parts, three flip one way, three the other, and one gives no flip, only
      // rolls.
      const float dir = q <= 3.0f / 7.0f ? -1.0f : q <= 6.0f / 7.0f ? 1.0f : 0.0f;
      SetAxis(boat, rot);
      boat->spinRateA = dir * k;
      boat->spinRateB = static_cast<float>(rolls) * k;
    }
    EnterSpin(boat, Cause(attacker), true);
  }
  // The victim flashes and the attacker's view shakes, whereas in KnockOff both requests go to the
  // same contact.
  physcoll_StartFlash(victim);
  physcoll_RequestShake(attacker, 7.0f);
  audio_HullHit(victim->gameColl, attacker->gameColl, -1.0f);
  PhysContact* self = st.self;
  PhysContact* other = st.other;
  collpart_SpawnHull(self->worldOb, other->worldOb, st.point, other->normal,
                     other->gameColl ? other->gameColl->ident.surface : 0, -1.0f);
}
