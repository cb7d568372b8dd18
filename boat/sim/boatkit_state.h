// boatkit_state.h -- what a boat module with a record of its own opens its set-up, update, draw
// and effects draw with, and the booster's four states, over that record's type.
#pragma once

#include <cstdio>

#include "boat/engine/particle.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

namespace boatkit
{
// The racer's boat record (null for no racer).
template <typename S> S* StateOf(const RacerRecord* racer)
{
  return racer ? static_cast<S*>(racer->boatState.get()) : nullptr;
}

// The set-up's opening for a boat that loads at the player and high kinds alone: Begin's record,
// or null when there is nothing to set up (no racer, another kind; the drone kind is an error,
// `droneError` printed).
template <typename S>
S* BeginPlayerOrHigh(RacerRecord* racer, int kind, const char* upperName, const char* droneError)
{
  if (!racer)
    return nullptr;
  if (kind == BOAT_LOD_DRONE)
  {
    std::printf("%s", droneError);
    return nullptr;
  }
  if (kind != BOAT_LOD_PLAYER && kind != BOAT_LOD_HIGH)
    return nullptr;
  return static_cast<S*>(Begin(racer, kind, sizeof(S), upperName));
}

// The update's record: null unless the object's racer has one, loaded past its hulls (status
// 2 or more), at the player or high kind.
template <typename S> S* UpdatedState(const WorldOb* ob, RacerRecord** racer)
{
  *racer = ob ? ob->racer.get() : nullptr;
  S* s = StateOf<S>(*racer);
  if (!s || (*racer)->loadStatus < 2 ||
      ((*racer)->lodKind != BOAT_LOD_PLAYER && (*racer)->lodKind != BOAT_LOD_HIGH))
    return nullptr;
  return s;
}

// The draw's opening for a boat of hulls and the nine-state fire: the frame opened at the
// record's phase, nothing more (closed, false) without a loaded record and its first hull or
// for the drone kind; else the light colours exchanged and, while the fire burns, colour 17
// glowing with it. CloseLit puts the colours back.
template <typename S> bool OpenFireBoat(DrawFrame* frame, const RacerRecord* racer, const S* s)
{
  frame->Open(racer, s ? s->phase : 0);
  if (racer->loadStatus == 0 || !s || !s->hulls[0] || racer->lodKind == BOAT_LOD_DRONE)
  {
    frame->Close();
    return false;
  }
  boats_ExchangeLightColors(0);
  if (s->fireOn)
    SetGlow17(s->fireIntensity + 0.25f);
  return true;
}

// The draw's close after boats_ExchangeLightColors(0): the light colours back, the frame closed.
inline void CloseLit(DrawFrame* frame)
{
  boats_ExchangeLightColors(1);
  frame->Close();
}

// The effects draw of a boat's one-frame particle: its racer and record, and the frame opened
// at the boat when both are there with the boat's world object (and, with `whole`, the boat
// loaded whole: status 3).
template <typename S> struct BoatEffects
{
  RacerRecord* racer;
  S* s;
  EffectsFrame frame;

  explicit BoatEffects(const PoolParticle* particle)
      : racer(OwnerOf(particle)), s(StateOf<S>(racer))
  {
  }
  bool Open(bool whole)
  {
    WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
    if (!s || !ob || (whole && racer->loadStatus != 3))
      return false;
    frame.Open(ob);
    return true;
  }
  void Close() { frame.Close(); }
};

// What a boat's booster does of its own in each state: a boat's steps derive from this and
// hide what they need.
struct BoosterSteps
{
  void Arm() {}                  // deploying begins
  bool Deploy() { return true; } // a frame of deploying with seconds left: true when it is out
  void Hold() {}                 // a frame deployed with seconds left
  void Retract() {}              // stowing begins
  bool Stow() { return true; }   // a frame of stowing: true when it is in
};

// The booster over a record with boosterState and fireState: off (0) until the pickup's seconds
// run, then deploying (1) while they last; deployed (2), the pickup's timer started, until they
// end; stowing (3) until it is in. The fire state goes 0 as deploying begins, `deployedFire`
// deployed (2, or 5 where a pilot flame leads), 3 stowing; the physics follows each state.
template <typename S, typename Steps>
void BoosterStep(RacerRecord* racer, S* s, Steps steps, int deployedFire = 2)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  switch (s->boosterState)
  {
  case 0:
    if (!seconds)
      return;
    s->boosterState = 1;
    s->fireState = 0;
    steps.Arm();
    phys_SetBoosterState(&racer->physBoat, 1);
    return;
  case 1:
    if (!seconds || !steps.Deploy())
      return;
    s->boosterState = 2;
    s->fireState = static_cast<decltype(s->fireState)>(deployedFire);
    powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
    phys_SetBoosterState(&racer->physBoat, 2);
    return;
  case 2:
    if (seconds)
    {
      steps.Hold();
      return;
    }
    s->boosterState = 3;
    s->fireState = 3;
    steps.Retract();
    phys_SetBoosterState(&racer->physBoat, 3);
    return;
  case 3:
    if (!steps.Stow())
      return;
    s->boosterState = 0;
    phys_SetBoosterState(&racer->physBoat, 0);
    return;
  default:
    return;
  }
}
} // namespace boatkit
