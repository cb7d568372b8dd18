// racerframe.cpp -- a racer from frame to frame: the update with its controller and step, the
// human controller and both gearboxes, nitro and the power-up slots, progress along the path
// with laps, the stuck and roof tests and the pickup that lifts a truck back onto the road, the
// green light, the game-over coast and parking.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/path.h"
#include "truck/engine/quat.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/carai.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/powerup.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
constexpr uint32_t PT_CRASHED = 0x400;
// Includes the crash bit 0x400, so tests with this mask also catch a crashed truck.
constexpr uint32_t PT_AIRBORNE_STUNTS = 0x3400;
constexpr uint32_t PT_LIFTED = 0x10000000;
constexpr uint32_t PT_HIDDEN_CAB = 0x4000000;
// Marks a sector that may be entered without the step test in FindPathSector.
constexpr uint32_t PATH_FREE_STEP = 0x10000;
constexpr uint32_t PATH_MARKED = 0x200000;
constexpr uint32_t PATH_UNDERGROUND = 0x400000;
constexpr uint32_t PATH_NOT_UNDERGROUND = 0x1000000;
constexpr uint32_t PATH_NO_HINT = 0x2000000;
constexpr uint32_t PATH_NO_PICKUP_BRANCH = 0x4000000;
// Both are cleared while a truck is lifted. COLL_HITS returns on landing in racer_PickupStep,
// COLL_COLLIDES later, when racer_PhysicsStep has run collisionCountdown down to 0.
constexpr uint32_t COLL_HITS = 0x2, COLL_COLLIDES = 0x4;
// A change of race distance above this share of a lap is read as crossing the line, not as
// driving.
constexpr float WRAP = 0.75f;

const FrameClock& Clock()
{
  return gameloop_Clock;
}

uint32_t Frames()
{
  return Clock().framesThisStep;
}

template <typename F> void CallInto(Ptr32<void> word, RacerRecord* racer)
{
  // A null word means no call, which is how a parked racer is left without controller and step.
  if (word)
    reinterpret_cast<F>(word.get())(racer);
}

void Set(Ptr32<void>& word, RacerCallback f)
{
  word = f ? reinterpret_cast<void*>(f) : nullptr;
}

ObjColl* Collision(RacerRecord* racer)
{
  // Null when the truck has no collision object, so callers test it. The racer must have a truck.
  return static_cast<ObjColl*>(racer->truck->collision.get());
}

bool Racing(const RacerRecord* r)
{
  return r->flags & RACER_RACING;
}

bool RearTouches(const PhysTruck* t)
{
  for (int w : {2, 3})
    if (t->wheels[w].flags & (WHEEL_CONTACT | WHEEL_SECONDARY))
      return true;
  return false;
}

float Drive(PhysTruck* t, int gear)
{
  // At the truck's forward speed.
  float force = 0.0f;
  physics_GetDriveForce(t, gear, &force, DRIVE_FORWARD_SPEED, 1.0f);
  return force;
}

float TrackLength()
{
  return path_GetLength(0);
}

float EdgeDistance(const PathSector* s, bool nearEdge)
{
  // A missing edge counts as distance 0. The distances fall along the lap: racer_UpdatePath
  // subtracts them from the track length.
  const PathPoint* p = nearEdge ? s->nearEdge.get() : s->farEdge.get();
  return p ? p->distance : 0.0f;
}

// The path step test: consecutive enough along the track (either way round the line).
bool StepAllowed(const PathSector* c, const PathSector* s)
{
  if (c == nullptr || s == nullptr || s == c)
    return true;
  const float l = TrackLength();
  // The gap between one sector's near edge and the other's far edge, measured in both orders
  // because the truck may go either way. A gap of half a lap or more is taken round the other
  // side: on a 10000 track, 100 against 9900 gives 9800, which becomes 200 and passes.
  float a = std::fabs(EdgeDistance(c, true) - EdgeDistance(s, false));
  float b = std::fabs(EdgeDistance(s, true) - EdgeDistance(c, false));
  if (a >= 0.5f * l)
    a = l - a;
  if (b >= 0.5f * l)
    b = l - b;
  return std::min(a, b) < 2100.0f;
}

bool Underground(const PathSector* s, float height)
{
  // Needs both the sector's flag and more than 50 units below its surface. The second flag exempts
  // a sector, and a null sector is never underground.
  return s && (s->flags & PATH_UNDERGROUND) && !(s->flags & PATH_NOT_UNDERGROUND) &&
         height < -50.0f;
}

// The surface query's height is the point's signed distance above the sector's surface plane.
float HeightAbove(const PathSector* s, const float* p)
{
  return pathsector_GetSurfaceHeight(0, s, p);
}

// The path sector under the truck: 1 found, -1 by the 2D search's nearest, 0 refused.
int FindPathSector(RacerRecord* racer, PathSector** out)
{
  PathSector* c = racer->pathSector.get();
  const float* p = racer->truck->orient.pos;
  // A sector with this flag is not given to the surface search as its starting hint.
  PathSector* hint = (c && (c->flags & PATH_NO_HINT)) ? nullptr : c;
  PathSector* s = nullptr;
  float d2 = 0.0f, height = 0.0f, mid = 0.0f;
  const bool pickup = racer->flags & RACER_PICKUP;
  if (path_FindSurface(&s, p, hint, 0, -1, &d2, &height, &mid) != 0 && s != nullptr)
  {
    *out = s;
    // While the lift flies, the truck may pass over any sector, so neither the step test nor the
    // height test applies.
    if (pickup)
      return 1;
    // A sector too far along the track is refused and the old one is kept. c cannot be null here,
    // since StepAllowed accepts a null sector.
    if (!(s->flags & PATH_FREE_STEP) && !StepAllowed(c, s))
    {
      *out = c;
      return Underground(c, c ? HeightAbove(c, p) : 0.0f) ? 0 : 1;
    }
    return Underground(s, height) ? 0 : 1;
  }
  // The fallback looks at x and z alone. Having no height to judge by, a nearest-sector result is
  // checked against the surface of the old sector.
  const float p2[2] = {p[0], p[2]};
  PathSector* s2 = nullptr;
  int result = path_FindSector(&s2, p2, c, 0) ? 1 : -1;
  if (result < 0 && Underground(c, c ? HeightAbove(c, p) : 0.0f))
    result = 0;
  *out = s2;
  if (!((s && (s->flags & PATH_FREE_STEP)) || StepAllowed(c, s)))
    *out = c;
  return result;
}

void Lamp(RacerRecord* racer, int on)
{
  raceflow_NitroLamp(racer, on);
}

// The longest branch at a fork whose sector takes a pickup; the first of equals.
int LongestBranch(PathSectorList* list, PathSector*, void*)
{
  // When every arm is null or excluded, arm 0 is returned, so the path walk still has a branch to
  // take.
  int best = 0;
  float longest = -1.0f;
  for (int i = 0; i < list->count; ++i)
  {
    const PathSector* s = list->arms[i].get();
    if (s == nullptr || (s->flags & PATH_NO_PICKUP_BRANCH))
      continue;
    const float l = pathsector_GetLength(s);
    if (l > longest)
      longest = l, best = i;
  }
  return best;
}

void FlatUnit(float* v)
{
  v[1] = 0.0f;
  // A direction with no ground part becomes +z, which avoids dividing by zero.
  const float l = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  if (l > 0.0f)
    v[0] /= l, v[2] /= l;
  else
    v[0] = 0.0f, v[2] = 1.0f;
}

// The pickup's working values in the physics record's launch fields: the point it flies to,
// the direction, the start and target orientations, the progress and the lift speed.
float* Target(PhysTruck* t)
{
  return t->pickupTarget;
}
float& Progress(PhysTruck* t)
{
  // Counts the turning frames of a lift, from 0 to 30.
  return t->launchRates[0];
}
float& LiftSpeed(PhysTruck* t)
{
  return t->launchRates[1];
}
} // namespace

// ---- power-up slots ----

bool racer_SlotUsable(const PowerupSlot* slot)
{
  // The comparisons are exact once the played bit is gone, so a combined state such as burning and
  // spent is not usable. A spent slot with something left is: that is what a short tap leaves
  // behind.
  const uint32_t s = slot->state & ~POWERUP_PLAYED;
  if (s == POWERUP_READY || s == POWERUP_IGNITING || s == POWERUP_BURNING)
    return true;
  return s == POWERUP_SPENT && slot->amount > 0.0f;
}

bool racer_DrainSlot(PowerupSlot* slot, float amount)
{
  if (!racer_SlotUsable(slot))
    return false;
  // Until the slot burns, each drain puts it back to igniting, clears the played bit and restarts
  // the countdown at 7.
  if (!(slot->state & POWERUP_BURNING))
    slot->state = POWERUP_IGNITING, slot->countdown = 7;
  slot->amount -= amount;
  // The spent bit is added to the state, not put in its place, so racer_UpdateSlots can still see
  // that the slot was igniting or burning.
  if (slot->amount <= 0.0f)
    slot->state |= POWERUP_SPENT;
  return true;
}

float racer_UsePowerupSlot(PowerupSlot* slot, float amount)
{
  // Adds to the slot, despite the name. Usability is judged before the amount changes, because an
  // empty spent slot would look usable once filled and would skip the filling state.
  if (!racer_SlotUsable(slot))
    slot->state = POWERUP_FILLED, slot->countdown = 0;
  const float before = slot->amount;
  slot->amount = std::min(slot->capacity, slot->amount + amount);
  // What really went in: with capacity 5 and 4 held, adding 2 returns 1.
  return slot->amount - before;
}

uint32_t racer_SetSlotState(PowerupSlot* slot, uint32_t state)
{
  const uint32_t old = slot->state;
  // Setting the state it already has leaves the countdown running.
  if (state != old)
    slot->state = state, slot->countdown = 0;
  return old;
}

void racer_UpdateSlots(RacerRecord* racer)
{
  auto* channels = static_cast<TruckAnimChannel*>(racer->partAnims.get());
  // The channels are updated before the states are examined, and once more at the end if a state
  // changed, so the change reaches them in the same frame.
  if (channels)
    trucks_UpdateChannels(channels);
  rsound_NitroControl(racer, racer->nitro.state);
  if (!channels)
    return;
  bool changed = false;
  PowerupSlot* slots[2] = {&racer->nitro, &racer->second};
  for (int k = 0; k < 2; ++k)
  {
    PowerupSlot& s = *slots[k];
    // The state picks the animation to look for; whatever none of the tests matches uses 6.
    const uint32_t state = s.state & ~POWERUP_PLAYED;
    int anim = 6;
    if (state == POWERUP_LOCKED)
      anim = 5;
    else if (state == POWERUP_SPENT)
      anim = 4;
    else if (state == POWERUP_BURNING || state == (POWERUP_BURNING | POWERUP_SPENT))
      anim = 3;
    else if (state == POWERUP_IGNITING)
      anim = 2; // spent at once (0x28) it shows as empty
    else if (state == POWERUP_READY)
      anim = 1;
    else if (state == POWERUP_FILLED)
      anim = 0;
    // Without a channel for this animation the slot's countdown and state both stand still.
    if (trucks_GetChannel(channels, anim, k) == nullptr)
      continue;
    if (s.countdown > 0)
      --s.countdown;
    // A state moves on only after its animation has played. Filled leads to ready, igniting to
    // burning or spent, spent to ready or locked, and locked to empty. The new value lacks the
    // played bit, so its own animation has to play in turn.
    if (!(s.state & POWERUP_PLAYED))
      continue;
    uint32_t next = s.state;
    if (state & POWERUP_IGNITING)
      next = (state & POWERUP_SPENT) ? POWERUP_SPENT : POWERUP_BURNING;
    else if (state == POWERUP_SPENT)
      next =
          (s.amount <= 0.0f || (racer->flags & RACER_GAME_OVER)) ? POWERUP_LOCKED : POWERUP_READY;
    else if (state == POWERUP_FILLED)
      next = POWERUP_READY;
    else if (state == POWERUP_LOCKED)
      next = POWERUP_EMPTY;
    if (next != s.state)
      s.state = next, changed = true;
  }
  if (changed)
    trucks_UpdateChannels(channels);
}

// ---- nitro ----

int racer_UseNitro(RacerRecord* racer)
{
  PhysTruck* t = racer->physics.get();
  // The slot is measured in seconds: each call burns one frame's worth.
  float amount = Clock().frameSeconds;
  const float h = race_CatchUpFactor();
  if ((racer->flags & RACER_HUMAN) && h != 0.0f)
  {
    // With full catch-up (hh of 1) the drain falls to 0.8333, so nitro lasts 1.2 times as long. A
    // human with a catchUp of zero pays extra instead: at h = 0.5 the factor is 0.625 + 0.5 =
    // 1.125.
    if (t->catchUp != 0.0f)
    {
      const float hh = h * t->catchUp * race_CatchUpBoost();
      amount *= 0.8333333f * hh + (1.0f - hh);
    }
    else
      amount *= 1.25f * h + (1.0f - h);
  }
  if (!racer_DrainSlot(&racer->nitro, amount))
  {
    Lamp(racer, 0);
    return 0;
  }
  // racer_UpdateNitro clears this and RACER_BOOSTING every frame, so nitro lasts only as long as
  // this function is called again.
  t->nitroActive = 1;
  Lamp(racer, 1);
  racer->flags |= RACER_BOOSTING;
  if (racer->flags & (RACER_HUMAN | RACER_CONVERTED))
    physics_CountNitroHit(t);
  if (racer == racer_State.local.get())
    racer_State.boosting = 1;
  return 1;
}

void racer_EndNitro(RacerRecord* racer, bool force)
{
  PowerupSlot& n = racer->nitro;
  // Ending does nothing to a slot that is not burning; one still igniting goes on by itself in
  // racer_UpdateSlots.
  if (!(n.state & POWERUP_BURNING))
    return;
  // A tap burns on through the display's countdown.
  if (!force && n.countdown > 0 && racer_UseNitro(racer))
    return;
  // The amount left stays in the slot, from which racer_UpdateSlots can make it ready again.
  n.state |= POWERUP_SPENT;
  Lamp(racer, 0);
}

void racer_UpdateNitro(RacerRecord* racer)
{
  PhysTruck* t = racer->physics.get();
  RacerControls& c = racer->controls;
  t->nitroActive = 0;
  racer->flags &= ~RACER_BOOSTING;
  // Nitro needs a running race and a truck that is neither finished, lifted nor in a stunt.
  // Otherwise a burning slot is ended by force below.
  const bool able = Racing(racer) && !(racer->flags & (RACER_GAME_OVER | RACER_PICKUP)) &&
                    !(t->flags & PT_STUNTS) && !(t->flags & PT_LIFTED);
  if (able)
  {
    if (racer->boostFrames > 0)
    {
      // The start boost gives nitro without draining the slot. A new press is swallowed meanwhile,
      // and a burning slot is ended unless the button is held.
      t->nitroActive = 1;
      --racer->boostFrames;
      c.events &= ~1u;
      if (!(c.buttons & 1))
        racer_EndNitro(racer, true);
    }
    else if (c.buttons & 1)
    {
      // The press is taken here, so that the same one does not count as a tap after the button is
      // released.
      c.events &= ~1u;
      racer_UseNitro(racer);
    }
    else if ((c.events & 1) && (racer->flags & RACER_HUMAN))
    {
      c.events &= ~1u;
      racer_UseNitro(racer);
    }
    else
      racer_EndNitro(racer, false);
    return;
  }
  // Outside the race the press is left in the events, which racer_StartLine reads and clears by
  // its own rules.
  if (Racing(racer))
    c.events &= ~1u;
  racer_EndNitro(racer, true);
}

// ---- gearboxes ----

void racer_AutoGearbox(RacerRecord* racer)
{
  RacerControls& c = racer->controls;
  PhysTruck* t = racer->physics.get();
  if (!Racing(racer))
  {
    c.gear = 0;
    return;
  }
  c.gear = std::max<int16_t>(c.gear, 1);
  // With the rear wheels in the air no shift is considered, and both counters keep their values.
  if (!RearTouches(t))
    return;
  const int g = c.gear;
  const float p = t->netThrottle;
  const float here = Drive(t, g);
  if (g < 3)
  {
    // The next gear must beat a share of this gear's force that grows with the throttle: 0.9 at p
    // = 0, 0.95 at 0.5, all of it at 1. So light throttle shifts up earlier.
    if (Drive(t, g + 1) > (p + 0.9f * (1.0f - p)) * here)
    {
      t->racer1 = 0;
      // The gear must look better on six checks in a row; one miss starts the count again. This
      // keeps the gearbox from hunting between two gears.
      if (++t->racer0 >= 6)
      {
        t->racer0 = 0;
        c.gear = static_cast<int16_t>(g + 1);
        t->flags = (t->flags | PT_REV) & ~PT_ENGINE_BRAKE;
        return;
      }
    }
    else
      t->racer0 = 0;
  }
  // Shifting down needs a pedal pressed, so a coasting truck keeps its gear. The share here starts
  // at 0.75 and is 0.875 at half throttle.
  if (g >= 2 && !(c.throttle <= 0.05f && c.brake <= 0.05f))
  {
    if (Drive(t, g - 1) > (p + 0.75f * (1.0f - p)) * here)
    {
      t->racer0 = 0;
      if (++t->racer1 >= 6)
      {
        t->racer1 = 0;
        c.gear = static_cast<int16_t>(g - 1);
        t->flags = (t->flags | PT_ENGINE_BRAKE) & ~PT_REV;
      }
    }
    else
      t->racer1 = 0;
  }
}

float racer_OverRev(RacerRecord* racer)
{
  const RacerControls& c = racer->controls;
  PhysTruck* t = racer->physics.get();
  if (!Racing(racer) || (c.gear == 0 && c.throttle < 0.25f) || c.throttle <= 0.05f)
    return 0.0f;
  const int g = c.gear;
  const float here = Drive(t, g);
  float r = 0.0f;
  if (g < 3)
  {
    const float up = Drive(t, g + 1);
    // How much force is given up by not shifting. With 100 here and 180 in the next gear it is 1 -
    // 90 / 180 = 0.5. racer_Update starts counting above 0.6, which takes more than 2.25 times the
    // force.
    if (up > 0.9f * here)
      r = std::clamp(1.0f - 0.9f * here / up, 0.0f, 1.0f);
  }
  if (g >= 2)
  {
    const float down = Drive(t, g - 1);
    if (down > 0.9f * here)
      r = std::clamp(1.0f - 0.9f * here / down, 0.0f, 1.0f);
  }
  return r;
}

// The manual gearbox's selection: exactly one of the bits 0x10, 0x20, 0x40 picks the gear.
int16_t racer_SelectGear(uint32_t buttons, int16_t gear)
{
  // Two gear bits at once, or the bit 0x80 with one, match no case and leave the gear as it was.
  switch (buttons & 0xF0)
  {
  case 0x40:
    return 3;
  case 0x20:
    return 2;
  case 0x10:
    return 1;
  default:
    return gear;
  }
}

void racer_StartLine(RacerRecord* racer)
{
  const int phase = race_CountdownPhase();
  // Stage 6 is final: once it is reached, this function does nothing more for the racer.
  if (phase < 0 || phase > 3 || racer->startState >= 6)
    return;
  RacerControls& c = racer->controls;
  // The frame counts down, so a larger number is an earlier moment in all the tests below.
  const int f = race_CountdownFrame();
  const uint32_t held = c.buttons & 3, pressed = c.events & 3;
  uint8_t& stage = racer->startState;
  uint8_t& boost = racer->startBoost;
  uint8_t& powerup = racer->startPowerup;
  // Holding the pedal the stage asks for, or losing both rewards.
  const auto keepWhile = [&](uint32_t pedal)
  {
    if (held != pedal)
      boost = powerup = 0;
  };
  switch (stage)
  {
  case 0:
    // Button 2 must be pressed with button 1 up. At 97 or earlier it earns both rewards, from 96
    // to 86 the boost alone, and later neither.
    if ((pressed & 2) && !(held & 1))
    {
      stage = 1;
      boost = f >= 86 ? 1 : 0;
      powerup = f >= 97 ? 1 : 0;
    }
    break;
  case 1:
    // Presses made while a button must be held are dropped, so they cannot answer the next stage.
    c.events &= ~3u;
    if (f < 94)
      stage = 2;
    else
      keepWhile(2);
    break;
  case 2:
    // Waiting too long costs the power-up below 67 and the boost below 56, while pressing at 82 or
    // earlier also costs the boost. Button 1 at 75 keeps both; it must then be held until the
    // frame drops under 64.
    if (f < 67)
      powerup = 0;
    if (f < 56)
      boost = 0;
    if ((pressed & 1) && !(held & 2))
    {
      if (f >= 82)
        boost = 0;
      stage = 3;
    }
    break;
  case 3:
    c.events &= ~3u;
    if (f < 64)
      stage = 4;
    else
      keepWhile(1);
    break;
  case 4:
    // The same test for the second press of button 2: both rewards survive a press from 51 down to
    // 37, the boost alone down to 26.
    if (f < 37)
      powerup = 0;
    if (f < 26)
      boost = 0;
    if ((pressed & 2) && !(held & 1))
    {
      if (f >= 52)
        boost = 0;
      stage = 5;
    }
    break;
  default:
    c.events &= ~3u;
    // After the last press the button has to stay down, alone, for as long as this function is
    // called.
    keepWhile(2);
    break;
  }
  // With both rewards lost there is nothing left to follow.
  if (stage > 0 && !boost && !powerup)
    stage = 6;
}

void racer_HumanControl(RacerRecord* racer)
{
  RacerControls& c = racer->controls;
  PhysTruck* t = racer->physics.get();
  // When the unit is gone the computer driver takes over. Both controller words are replaced,
  // because racer_PickupStep and racer_StartRace copy ownController back into the active one.
  if (!link_ReadControls(racer->slot, &c))
  {
    racer->flags &= ~(RACER_HUMAN | RACER_LINKED);
    if (race_IsConvertingMode())
      racer->flags |= RACER_CONVERTED;
    carAI_ForgetRacer(racer);
    Set(racer->activeController, &carAI_Update);
    Set(racer->ownController, &carAI_Update);
    raceflow_UnitDropped();
    return;
  }
  if (Racing(racer))
  {
    if (racer->flags & RACER_MANUAL)
    {
      c.gear = racer_SelectGear(c.buttons, c.gear);
      // The two flags exclude each other and tell the direction of the shift. Neutral on either
      // side is not counted as a shift.
      if (c.gear != 0 && c.previousGear != 0)
      {
        if (c.gear < c.previousGear)
          t->flags = (t->flags | PT_ENGINE_BRAKE) & ~PT_REV;
        else if (c.gear > c.previousGear)
          t->flags = (t->flags | PT_REV) & ~PT_ENGINE_BRAKE;
      }
    }
    else
      racer_AutoGearbox(racer);
  }
  else
  {
    c.gear = 0;
    racer_StartLine(racer);
  }
  if (Racing(racer))
    racer_MatchButtonSequence(racer);
  // Done after the comparison above, which needs the old value. Neutral is not stored, so this
  // remains the last real gear.
  if (c.gear != 0)
    c.previousGear = c.gear;
  // Last, because it clears the nitro press that racer_StartLine also reads.
  racer_UpdateNitro(racer);
}

// ---- the button-sequence matcher ----

namespace
{
// A step: the buttons it watches, held (all of them) or released (none of them) for so many
// frames in a row; the window is how long it waits while the last step's buttons still hold.
struct SequenceStep
{
  uint32_t buttons;
  uint32_t held;
  int16_t frames, window;
};
// The one sequence: all of these held for 8 frames (or more), then all released for 8 within
// 30 frames; the last step's end completes it (and it starts over). It has no action of its own.
SequenceStep s_sequence[2] = {{0x1700003, 1, 8, 0x7fff}, {0x1700003, 0, 8, 30}};
// Must equal the length of s_sequence: the matcher recognises the end by comparing its pointer
// with the array plus this count.
constexpr int SEQUENCE_STEPS = 2;
} // namespace

int racer_MatchButtonSequence(RacerRecord* racer)
{
  const uint32_t buttons = racer->controls.buttons;
  // The racer carries its place in the sequence as a pointer to the step; null means it has not
  // begun.
  auto* step = static_cast<SequenceStep*>(racer->sequenceStep.get());
  if (step == nullptr)
    step = &s_sequence[0], racer->sequenceHold = 0, racer->sequenceTimer = step->window;
  const auto holds = [buttons](const SequenceStep* st)
  { return st->held ? (buttons & st->buttons) == st->buttons : (buttons & st->buttons) == 0; };
  int done = 0;
  if (holds(step))
  {
    // A completed step hands over to the next with a cleared count and that step's own window.
    // After the last step the pointer returns to the first, and this call reports 1.
    if (++racer->sequenceHold >= step->frames)
    {
      ++step;
      if (step == s_sequence + SEQUENCE_STEPS)
        step = &s_sequence[0], done = 1;
      racer->sequenceHold = 0, racer->sequenceTimer = step->window;
    }
  }
  else if (step == &s_sequence[0])
    racer->sequenceHold = 0;
  else if (holds(step - 1) && --racer->sequenceTimer > 0)
    racer->sequenceHold = 0; // still on the last step's buttons: its window runs
  else
  {
    // Broken off: from the start, this frame counting toward the first step when it holds.
    step = &s_sequence[0];
    racer->sequenceHold = holds(step) ? 1 : 0, racer->sequenceTimer = step->window;
  }
  racer->sequenceStep = step;
  return done;
}

// ---- the step ----

void racer_PhysicsStep(RacerRecord* racer)
{
  if (racer->collisionCountdown > 0)
  {
    // Counted in elapsed frames and stopped at 0. Only the frame that reaches 0 turns the
    // collisions back on.
    racer->collisionCountdown =
        static_cast<int8_t>(std::max(0, racer->collisionCountdown - static_cast<int>(Frames())));
    if (racer->collisionCountdown == 0)
      if (ObjColl* coll = Collision(racer))
        coll->flags |= COLL_COLLIDES;
  }
  PhysTruck* t = racer->physics.get();
  t->racerValue = physics_GetZero();
  physics_Step(t);
  // 0.6818182 is 3600 / 5280, feet per second to miles per hour.
  racer->displaySpeed = 0.6818182f * 0.3f * t->horizontalSpeed;
  for (PhysWheel& w : t->wheels)
  {
    // 10430.378 is 65536 over two pi: radians per second become angle units for a sixtieth of a
    // second, rounded. A spin of 30 gives 5215.
    const float turn = std::floor(0.5f + 10430.378f * w.spin / 60.0f);
    // The cap keeps a fast wheel's forward step below a sixth of a turn. The conversion goes
    // through a signed integer because a negative float cannot be converted directly to unsigned;
    // the sum then wraps correctly for backward spin.
    w.displaySpin += static_cast<uint32_t>(static_cast<int32_t>(std::min(turn, 10000.0f)));
    // Maps the suspension travel to -1 at the minimum and 1 at the maximum; a wheel without travel
    // sits at 0.
    const float span = w.travelMax - w.travelMin;
    w.displaySuspension =
        span > 0.0f ? 2.0f * (w.drop * w.invSpringScale - w.travelMin) / span - 1.0f : 0.0f;
  }
}

// ---- the pickup ----

void racer_StartPickup(RacerRecord* racer, float distance)
{
  // A parked racer is out of the race: a lift would give it its step and collisions back.
  if (racer->pickupFrames != 0 || (racer->flags & RACER_PARKED))
    return;
  PhysTruck* t = racer->physics.get();
  WorldOb* ob = racer->truck.get();
  racer->flags |= RACER_PICKUP;
  racer->pickupFrames = 1;
  // From here racer_Update runs the lift instead of the physics, until racer_PickupStep puts
  // racer_PhysicsStep back.
  Set(racer->step, &racer_PickupStep);
  t->flags |= PT_LIFTED;
  if (ObjColl* coll = Collision(racer))
    coll->flags &= ~(COLL_HITS | COLL_COLLIDES);
  // Any stunt or roll is cancelled before its record's launch fields are reused for the lift
  // below.
  t->flags &= ~PT_STUNTS;
  t->rollProgress = 0.0f, t->rolloverTicks = 0, t->rollActive = 0, t->rollsLeft = 0;
  t->rollRate = t->rollSpeed = 0.0f, t->stuntCountdown = 0;
  // racer_DrawTruck shows the wreck from count 30 on, so clearing the count brings the truck back
  // for the flight.
  if ((racer->flags & (RACER_HUMAN | RACER_CONVERTED)) && racer->ai.wreckCountdown >= 30)
    racer->ai.wreckCountdown = 0, racer->ai.damage = 0.0f;
  float dest[3] = {ob->orient.pos[0], ob->orient.pos[1], ob->orient.pos[2]};
  PathSector* sector = racer->pathSector.get();
  // Up to three tries, each 100 units further along: 800, 900, 1000. If none finds ground, the
  // last point is used with a height taken from the truck's own.
  for (int attempt = 0; attempt < 3; ++attempt)
  {
    PathSector* s = racer->pathSector.get();
    if (s == nullptr)
      break;
    float p[2];
    const PathChooser next = path_SetNextChooser(&LongestBranch);
    // The choosers are global to the path code, so the previous ones go back as soon as the point
    // is found.
    const PathChooser prev = path_SetPrevChooser(&LongestBranch);
    path_GetPointAhead(p, &s, racer->pathFraction, distance, 0.5f);
    path_SetNextChooser(next), path_SetPrevChooser(prev);
    sector = s;
    dest[0] = p[0], dest[2] = p[1];
    // The search starts 1000 units above the truck, so it also finds ground that lies higher than
    // the truck.
    float ground[3] = {p[0], ob->orient.pos[1] + 1000.0f, p[1]};
    if (worldcoll_FindGroundHeight(ground, ob->localSphere[3]))
    {
      const PhysWheel* w = t->wheels;
      // The height at which the wheels clear the ground, taken from the needier of front and rear,
      // plus 10 units of room.
      dest[1] = ground[1] +
                std::max(w[0].radius - w[0].restHeight - w[0].travelMax,
                         w[2].radius - w[2].restHeight - w[2].travelMax) +
                10.0f;
      break;
    }
    debug_Print("Pickup failed to find ground at destination!\n");
    distance += 100.0f;
    dest[1] = ob->orient.pos[1] + ob->localSphere[3];
  }
  racer->pickupPathSector = sector;
  // Without a path sector the truck is set down facing +z.
  float dir[3] = {0.0f, 0.0f, 1.0f};
  if (sector)
  {
    float d2[2];
    pathsector_GetDirection(d2, sector, 0.5f);
    dir[0] = d2[0], dir[2] = d2[1];
  }
  FlatUnit(dir);
  vec3_Copy(t->launchDir, dir);
  float* target = Target(t);
  // The first goal lies 150 units short of the drop point and 25 above it. racer_PickupStep adds
  // the same two numbers back for the second leg, so they must change together.
  target[0] = dest[0] - 150.0f * dir[0];
  target[1] = dest[1] + 25.0f;
  target[2] = dest[2] - 150.0f * dir[2];
  const float* pos = ob->orient.pos;
  const float dx = target[0] - pos[0], dy = target[1] - pos[1], dz = target[2] - pos[2];
  // The first leg takes three quarters of a second from 600 units upward; shorter ones fly at 800
  // and take less.
  LiftSpeed(t) = std::max(1.3333334f * std::sqrt(dx * dx + dy * dy + dz * dz), 800.0f);
  quat_Copy(t->launchQuats[0], t->body.Quat_WS);
  const float facing[9] = {dir[2], 0.0f, -dir[0], 0.0f, 1.0f, 0.0f, dir[0], 0.0f, dir[2]};
  quat_FromMtx3(t->launchQuats[1], facing);
  Progress(t) = 0.0f;
  // The turn is blended from the two stored orientations, so the body must not rotate by itself
  // meanwhile.
  t->body.Flags |= RB_NO_ROTATION;
}

namespace
{
// The velocity toward the target at the speed; true when within this frame's travel on the
// ground plane (or a foot of it).
bool Toward(PhysTruck* t, const float* target, float speed)
{
  const float* p = t->truckOb->orient.pos;
  const float dx = target[0] - p[0], dy = target[1] - p[1], dz = target[2] - p[2];
  const float flat = std::sqrt(dx * dx + dz * dz);
  const float all = std::sqrt(dx * dx + dy * dy + dz * dz);
  // How far this frame reaches, counting at least one frame even when the clock reports none.
  const float travel = speed * Clock().frameSeconds * static_cast<float>(std::max(1u, Frames()));
  float* v = t->body.LinearVelocity_WS;
  if (all > 0.0f)
    v[0] = speed * dx / all, v[1] = speed * dy / all, v[2] = speed * dz / all;
  // Height is left out of the arrival test, so a truck may arrive while still above or below the
  // target.
  return flat < travel || all <= 1.0f;
}
} // namespace

void racer_PickupStep(RacerRecord* racer)
{
  PhysTruck* t = racer->physics.get();
  WorldOb* ob = racer->truck.get();
  // Renewed on each lift frame, so the see-through look and the missing collisions last about a
  // second after landing. The cap of 127 is the largest value the field can hold.
  racer->collisionCountdown = static_cast<int8_t>(std::min(127.0f, Clock().framesPerSecond));
  ++racer->pickupFrames;
  if (Progress(t) < 30.0f)
  {
    // The turn takes 30 calls and then stays at the final orientation.
    Progress(t) += 1.0f;
    quat_Lerp(t->body.Quat_WS, t->launchQuats[0], t->launchQuats[1], Progress(t) / 30.0f);
  }
  t->heading[0] = t->launchDir[0], t->heading[1] = t->launchDir[2];
  float* target = Target(t);
  const float* dir = t->launchDir;
  // RACER_PICKUP marks the first leg. It is cleared at the approach point, while pickupFrames
  // stays nonzero until the truck is down, which keeps racer_StartPickup from beginning another
  // lift.
  if (racer->flags & RACER_PICKUP)
  {
    if (Toward(t, target, LiftSpeed(t)))
    {
      racer->flags &= ~RACER_PICKUP;
      // This frame covers the rest of the way to the drop point.
      const float* p = ob->orient.pos;
      const float dx = target[0] - p[0], dz = target[2] - p[2];
      const float frames = static_cast<float>(std::max(1u, Frames()));
      float* v = t->body.LinearVelocity_WS;
      v[0] = dx / (Clock().frameSeconds * frames), v[2] = dz / (Clock().frameSeconds * frames);
      // Moved only after this frame's velocity was worked out from the old target.
      target[0] += 150.0f * dir[0], target[1] -= 25.0f, target[2] += 150.0f * dir[2];
    }
  }
  else if (Toward(t, target, 1.1f * t->data->TOP_SPEED_MPH[0]))
  {
    t->body.Flags &= ~RB_NO_ROTATION;
    if (ObjColl* coll = Collision(racer))
      coll->flags |= COLL_HITS;
    // Set directly, because the drop point can be too far along for the step test in
    // FindPathSector.
    racer->pathSector = racer->pickupPathSector;
    physics_SetPathSector(t, racer->pathSector.get());
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    rbody_SetVelocities(&t->body, zero, zero);
    // The wheels last touched where the lift began: their sweeps start here again.
    physics_ResetWheelHistory(t);
    racer->activeController = racer->ownController;
    Set(racer->step, &racer_PhysicsStep);
    racer->pickupFrames = 0;
    t->flags &= ~PT_LIFTED;
  }
  rbody_Integrate(&t->body, std::max(1u, Frames()));
  worldob_UpdateBounds(ob, 0);
  // The lifted truck still collects the power-ups it passes over.
  powerup_CollectUnder(racer);
}

// ---- path progress ----

void racer_UpdatePath(RacerRecord* racer)
{
  if (racer == nullptr)
    return;
  PhysTruck* t = racer->physics.get();
  WorldOb* ob = racer->truck.get();
  PathSector* found = nullptr;
  const int result = FindPathSector(racer, &found);
  const float* v = t->body.LinearVelocity_WS;
  racer->frameDistance =
      std::sqrt(v[0] * v[0] + v[2] * v[2]) * Clock().frameSeconds * static_cast<float>(Frames());
  racer->odometer += racer->frameDistance;
  // Cleared first and set again only when a sector is found, so racer_CheckTripwires can rely on
  // it for this frame.
  racer->flags &= ~RACER_ON_PATH;
  PathSector* c = racer->pathSector.get();
  if (c != nullptr)
  {
    const bool flagged = found && ((found->flags | c->flags) & PATH_FREE_STEP);
    if (result == 0 || found == nullptr || (flagged && !StepAllowed(c, found)))
    {
      // Ten frames off the path are allowed before the lift. Distances and the stuck test are
      // skipped meanwhile, so progress stays where it was.
      if (racer->offPathCountdown > 0)
        --racer->offPathCountdown;
      if (racer->offPathCountdown == 0)
        racer_StartPickup(racer, 800.0f);
      return;
    }
  }
  // No path under the truck and none before: nothing to measure this frame.
  if (found == nullptr)
    return;
  racer->flags |= RACER_ON_PATH;
  racer->offPathCountdown = 10;
  // Read before the flag changes, so that an entry counts once and not on every frame inside.
  const bool wasMarked = racer->flags & RACER_IN_MARKED;
  racer->pathSector = found;
  if (found->flags & PATH_MARKED)
  {
    if (!wasMarked)
    {
      racer->flags |= RACER_IN_MARKED;
      ++racer->markedEntries;
      racer->markedFrames = 0;
      if (racer == racer_State.local.get())
        raceflow_EnteredMarked(racer);
    }
    ++racer->markedFrames;
  }
  else
    racer->flags &= ~RACER_IN_MARKED;
  const float* p = ob->orient.pos;
  const float f = pathsector_GetFraction(found, p[0], p[2]);
  racer->pathFraction = f;
  t->along = f;
  const float l = TrackLength();
  // Interpolates between the two edges and turns distance left into distance driven. On a 10000
  // track with near 400, far 600 and f = 0.25 it is 10000 - (100 + 450) = 9450.
  const float d = l - (f * EdgeDistance(found, true) + (1.0f - f) * EdgeDistance(found, false));
  // Before the first crossing of the line the lap is -1 and both distances are held at 0.
  float lapD = racer->lap < 0 ? 0.0f : d;
  float race = racer->lap < 0 ? 0.0f : d + static_cast<float>(racer->lap) * l;
  racer->prevLapDistance = racer->lapDistance;
  racer->prevRaceDistance = racer->raceDistance;
  const float r = racer->raceDistance;
  if (race > r)
  {
    // A leap forward of most of a lap means the truck has rolled back over the line before the lap
    // count followed. On a 10000 track in lap 1, going from 10050 to d = 9950 gives 19950, which
    // is corrected to 9950. In lap 0 the old values stand.
    if (race - r < WRAP * l)
      racer->lapDistance = lapD, racer->raceDistance = race;
    else if (racer->lap >= 1 && race - l > 0.0f)
      racer->lapDistance = lapD, racer->raceDistance = race - l;
  }
  else
  {
    // The opposite case, over the line before the lap is counted: in lap 0, from 9950 to d = 50
    // becomes 50 + 10000 = 10050.
    if (r - race > WRAP * l)
      race = lapD + static_cast<float>(racer->lap + 1) * l;
    racer->lapDistance = lapD, racer->raceDistance = race;
  }
  physics_SetPathSector(t, found);
  if (!(racer->flags & RACER_GAME_OVER))
    physics_UpdateStunt(t);
  // The stuck test.
  const float* centre = ob->membership.centre;
  const float dx = centre[0] - racer->stuckCentre[0], dy = centre[1] - racer->stuckCentre[1],
              dz = centre[2] - racer->stuckCentre[2];
  // Stuck means staying inside a small sphere round the place where the count began.
  bool stuck = Racing(racer) && !(racer->flags & RACER_GAME_OVER) &&
               dx * dx + dy * dy + dz * dz < racer->stuckRadius2;
  if (stuck)
  {
    if (racer->controls.gear > 0 && racer->controls.throttle > 0.67f)
      ++racer->stuckThrottleFrames;
    // The driver must have been on the throttle for 70 percent of the counted frames. With the
    // countdown at 40, 20 frames have gone and 14 are needed. A truck standing still on purpose
    // therefore starts over.
    stuck = racer->stuckThrottleFrames >=
            static_cast<int>(0.7f * static_cast<float>(60 - racer->stuckCountdown));
  }
  if (stuck)
  {
    if (racer->stuckCountdown > 0)
      --racer->stuckCountdown;
    if (racer->stuckCountdown == 0)
      racer_StartPickup(racer, 800.0f);
  }
  else
  {
    racer->stuckCountdown = 60;
    // Leaving the sphere makes the present place the new centre.
    std::memcpy(racer->stuckCentre, centre, sizeof(racer->stuckCentre));
    racer->stuckThrottleFrames = 0;
  }
}

// ---- the race's events ----

int8_t racer_StepLap(RacerRecord* racer, int forward)
{
  if (forward)
    ++racer->lap;
  else if (racer->lap > -1)
    --racer->lap;
  return racer->lap;
}

void racer_StartRace(RacerRecord* racer)
{
  if (racer == nullptr)
    return;
  PhysTruck* t = racer->physics.get();
  racer->flags |= RACER_RACING;
  // Replaces whatever controller was active before the start by the racer's own.
  racer->activeController = racer->ownController;
  t->flags |= PT_RELEASED;
  t->body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
  if (racer->startBoost)
  {
    // Rounded, because a rate just below 30 would otherwise be cut to 59 frames.
    racer->boostFrames = static_cast<uint16_t>(std::lround(2.0f * Clock().framesPerSecond));
    if (!(t->flags & PT_STUNTS) && (t->groundMask & 0xC) && !(t->flags & PT_KICK))
    {
      t->flags |= PT_KICK;
      t->kickMode |= 1;
      t->kickTimer = 0.0f;
    }
  }
  if (racer->startPowerup)
    powerup_CollectStart(racer);
  // Cleared once paid out, so a second call gives no second reward.
  racer->startBoost = racer->startPowerup = 0;
}

namespace
{
void Coast(RacerRecord* racer)
{
  RacerControls& c = racer->controls;
  PhysTruck* t = racer->physics.get();
  c.throttle = 0.0f, c.brake = 1.0f;
  // The cosine between the direction of travel and the heading. Full steering to one side holds
  // until the truck stands almost across its motion or points against it, then the wheels
  // straighten.
  const float dot = t->velocityDir[0] * t->heading[0] + t->velocityDir[1] * t->heading[1];
  c.steering = dot < 0.06f ? 0.0f : static_cast<float>(racer->coastSteerSign);
  c.buttons = 0;
  t->nitroActive = 0;
  racer_AutoGearbox(racer);
}
} // namespace

void racer_SetGameOver(RacerRecord* racer)
{
  PhysTruck* t = racer->physics.get();
  racer->flags |= RACER_GAME_OVER;
  t->flags |= PT_GAME_OVER;
  // Both words are set, so that a lift in progress, which copies ownController back at its end,
  // lands into coasting as well.
  Set(racer->activeController, &Coast);
  Set(racer->ownController, &Coast);
  racer->coastSteerSign = t->across < 0.5f ? 1 : -1;
  racer->boostFrames = 0;
  t->nitroActive = 0;
  // A burning slot plays out its end, after which racer_UpdateSlots locks it because of
  // RACER_GAME_OVER. Any other state is locked at once.
  if (racer->nitro.state & POWERUP_BURNING)
    racer->nitro.state |= POWERUP_SPENT;
  else
    racer->nitro.state = POWERUP_LOCKED;
}

void racer_Park(RacerRecord* racer)
{
  WorldOb* ob = racer->truck.get();
  // Does nothing for the local player's truck or one already inactive.
  if ((ob->flags & WOB_INACTIVE) || (racer->flags & RACER_LOCAL))
    return;
  // Null words make racer_Update skip both calls, and RACER_PARKED keeps racer_StartPickup from
  // setting the step again.
  racer->step = racer->activeController = racer->ownController = nullptr;
  racer->flags |= RACER_PARKED;
  ob->flags |= WOB_INACTIVE;
  racer->physics->flags |= PT_HIDDEN_CAB;
  if (ObjColl* coll = Collision(racer))
    coll->flags |= 0x1;
  truckanim_FreeShadow(racer->shadow.get());
  racer->shadow = nullptr;
  carAI_FindRacer(racer);
}

// ---- views ----

namespace
{
constexpr uint32_t VIEW_LAMPS[3] = {1, 2, 4};
constexpr uint32_t LAMP_SLOTS[2] = {8, 16};
} // namespace

void racer_SelectView(int view, bool quiet)
{
  // A view the camera refuses changes no lamp and no state.
  if (racecam_SelectView(view) < 0)
    return;
  RacerModule& m = racer_State;
  // A quiet change leaves chosenView alone, so FollowView can come back to the player's choice.
  if (!quiet)
  {
    if (m.chosenView < 3)
      raceflow_SetLamps(VIEW_LAMPS[m.chosenView], 0);
    if (view >= 0 && view < 3)
      raceflow_SetLamps(VIEW_LAMPS[view], 1);
    m.chosenView = static_cast<uint16_t>(view);
  }
  m.currentView = static_cast<uint16_t>(view);
  RacerRecord* r = m.local.get();
  if (race_IsDemo() || r == nullptr)
    return;
  WorldOb* ob = r->truck.get();
  PhysTruck* t = r->physics.get();
  // View 0 hides the player's own truck and gives up its shadow; the other views bring both back,
  // loading a shadow only when there is none.
  if (view == 0)
  {
    ob->flags |= WOB_HIDDEN;
    t->flags |= PT_HIDDEN_CAB;
    truckanim_FreeShadow(r->shadow.get());
    r->shadow = nullptr;
  }
  else
  {
    ob->flags &= ~WOB_HIDDEN;
    t->flags &= ~PT_HIDDEN_CAB;
    if (!r->shadow)
      r->shadow = truckanim_LoadShadow(ob, r->truckType);
  }
}

namespace
{
constexpr uint32_t VIEW_EVENTS = 0x400000 | 0x100000 | 0x200000;
} // namespace

void racer_ViewButtons()
{
  RacerModule& m = racer_State;
  RacerRecord* r = m.local.get();
  if (r == nullptr)
    return;
  RacerControls pad{};
  // The latch takes the new presses, so a second call in the same frame would miss them.
  raceflow_LatchPad(&pad);
  const RacerControls& c = r->controls;
  // The record combines the pad with the racer's events not yet used and its gear. In neutral the
  // last real gear is sent instead.
  RacerControls record{pad.steering,
                       pad.throttle,
                       pad.brake,
                       pad.buttons,
                       c.events | pad.events,
                       c.gear,
                       c.gear != 0 ? c.gear : c.previousGear};
  if (m.viewButtonsEnabled && !(r->flags & RACER_GAME_OVER) &&
      !(r->physics->flags & PT_AIRBORNE_STUNTS))
  {
    m.viewButtonPressed = 0;
    int view = -1;
    const uint32_t events = record.events;
    // When several view buttons arrive together the last match wins: view 1 before view 0 before
    // view 2.
    if (events & 0x400000)
      view = 2;
    if (events & 0x100000)
      view = 0;
    if (events & 0x200000)
      view = 1;
    if (view >= 0)
    {
      racer_SelectView(view, false);
      m.viewButtonPressed = 1;
    }
    // Taken: merged back from the racer's events every frame, a press left set would select
    // its view again each frame for the rest of the race.
    record.events &= ~VIEW_EVENTS;
    r->controls.events &= ~VIEW_EVENTS;
  }
  // The player's input reaches the racer through this record: racer_HumanControl reads it back
  // from the link.
  link_WriteControls(r->slot, &record);
  // A ready slot's lamp blinks.
  const PowerupSlot* slots[2] = {&r->nitro, &r->second};
  // Twenty frames off, twenty on: frame 19 gives 0, frame 20 gives 1.
  const bool lit = static_cast<int>(0.05f * Clock().frameCounterF) % 2 == 1;
  for (int k = 0; k < 2; ++k)
    raceflow_SetLamps(LAMP_SLOTS[k],
                      (slots[k]->state & ~POWERUP_PLAYED) == POWERUP_READY && lit ? 1 : 0);
}

namespace
{
// The local player's view while it races: back to the chosen one on the road, the chase view
// while the truck flies, crashes or is lifted.
void FollowView(RacerRecord* racer)
{
  RacerModule& m = racer_State;
  const PhysTruck* t = racer->physics.get();
  if (!(t->flags & PT_AIRBORNE_STUNTS) && racer->pickupFrames == 0)
  {
    // The view is switched only when it differs, so a steady state does not reload the shadow or
    // repeat the camera call.
    if (m.currentView != m.chosenView)
      racer_SelectView(m.chosenView, true);
    m.viewGlide = std::max(0.0f, m.viewGlide - 0.1f);
  }
  else
  {
    // Only view 0 is exchanged for view 1; the others stay as they are in the air. The glide rises
    // in 5 calls and falls in 10.
    if (m.currentView == 0)
      racer_SelectView(1, true);
    m.viewGlide = std::min(1.0f, m.viewGlide + 0.2f);
  }
  racecam_SetShrink(m.viewGlide);
}
} // namespace

// ---- tripwires ----

namespace
{
bool ConnectsTo(Sector* target, Sector* from)
{
  // Each search needs a fresh stamp, otherwise the marks of the previous one would make sectors
  // look visited.
  sector_NewVisitStamp();
  return sector_IsConnected(target, from, 6) != 0;
}

// The tripwire sector within reach of the object's sector, or of a sector it overlaps that
// holds its centre (which becomes its sector).
bool TripwireSectorNear(RacerRecord* racer)
{
  Sector* trip = racer->tripwireSector.get();
  // With no sector recorded yet there is nothing to connect to, and the racer counts as on the
  // chain.
  if (trip == nullptr)
    return true;
  WorldOb* ob = racer->truck.get();
  if (Sector* here = ob->membership.sector.get(); here && ConnectsTo(trip, here))
    return true;
  const float* c = ob->membership.centre;
  List* links = &ob->membership.links;
  for (void* n = list_First(links); n != nullptr; n = list_Next(links, n))
  {
    Sector* s = static_cast<TwsLink*>(n)->sector.get();
    if (s && sector_ContainsPoint(s, c[0], c[2]) && ConnectsTo(trip, s))
    {
      // This changes the object's membership, so callers must read its sector after this call.
      ob->membership.sector = s;
      return true;
    }
  }
  return false;
}
} // namespace

void racer_CheckTripwires(RacerRecord* racer)
{
  if (racer == nullptr)
    return;
  racer->flags &= ~RACER_OFF_CHAIN;
  if (!TripwireSectorNear(racer))
    racer->flags |= RACER_OFF_CHAIN;
  // Tripwires count only for a truck on the path, not being lifted and still connected to its last
  // sector.
  if ((racer->flags & (RACER_ON_PATH | RACER_PICKUP | RACER_OFF_CHAIN)) != RACER_ON_PATH)
    return;
  WorldOb* ob = racer->truck.get();
  Sector* here = ob->membership.sector.get();
  worldob_CheckTripwires(ob, racer->tripwireSector.get(), here);
  // Moved on only after a check. While the tests above fail, the old sector stays, and the next
  // check covers everything from there.
  racer->tripwireSector = here;
}

// ---- one frame ----

void racer_Update(RacerRecord* racer)
{
  if (racer == nullptr)
    return;
  PhysTruck* t = racer->physics.get();
  // The slots come before the controller, so nitro acts on the states this frame's animations have
  // led to.
  racer_UpdateSlots(racer);
  CallInto<RacerCallback>(racer->activeController, racer);
  if ((racer->flags & RACER_HUMAN) && (t->flags & PT_CRASHED))
    carAI_UpdateHumanWreck(racer);
  // Count 75 ends the wreck: the damage is cleared and the truck is lifted back 600 units ahead.
  if ((racer->flags & (RACER_HUMAN | RACER_CONVERTED)) && racer->ai.wreckCountdown == 75)
  {
    racer->ai.wreckCountdown = 0;
    racer->ai.damage = 0.0f;
    t->flags &= ~PT_CRASHED;
    racer_StartPickup(racer, 600.0f);
  }
  // After the controller, whose input it overrides, and before the step that uses it.
  if (racer->flags & RACER_HELD)
    racer->controls.throttle = 0.0f, racer->controls.gear = 0;
  // The word is read now, so a lift begun just above already flies in this frame.
  CallInto<RacerCallback>(racer->step, racer);
  if (racer->pickupFrames != 0)
    racer->upsideDownFrames = 0;
  else if ((t->flags & PT_UPSIDE_DOWN) && !(t->flags & PT_CRASHED))
  {
    racer->upsideDownFrames += Frames();
    // Four seconds in whole frames: the clock's rate is 29.99999 at 30 a second.
    if (racer->upsideDownFrames >
        static_cast<uint32_t>(std::lround(4.0f * Clock().framesPerSecond)))
    {
      racer->upsideDownFrames = 0;
      racer_StartPickup(racer, 600.0f);
    }
  }
  else
    racer->upsideDownFrames = 0;
  t->flags &= ~PT_HIGH_LAUNCH;
  if ((racer->flags & RACER_LOCAL) && !(racer->flags & RACER_GAME_OVER) && !race_IsDemo())
    FollowView(racer);
  if ((racer->flags & RACER_MANUAL) && Racing(racer) && racer->controls.gear < 3)
  {
    racer->overRev = racer_OverRev(racer);
    // Between 0.05 and 0.6 the timer neither grows nor resets, so brief improvements do not clear
    // it.
    if (racer->overRev > 0.6f)
      racer->overRevTimer += Frames();
    else if (racer->overRev < 0.05f)
      racer->overRevTimer = 0;
    // After more than 300 frames of a badly chosen gear, ten seconds at 30 a second, the racer is
    // switched to the automatic gearbox for good as far as this function goes.
    if (racer->overRevTimer > 300)
    {
      racer->flags &= ~RACER_MANUAL;
      t->flags &= ~PT_MANUAL;
    }
  }
  else
    racer->overRev = 0.0f, racer->overRevTimer = 0;
  // Last, so that progress and the stuck test use the position after this frame's step.
  racer_UpdatePath(racer);
}
