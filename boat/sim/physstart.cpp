// physstart.cpp -- the throttle games of the race countdown: the rhythm check that earns a
// power-up and the throttle class sampled before the signal that decides a boat's start shove.
#include <cmath>

#include "boat/engine/list.h"
#include "boat/engine/rbody.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physstep.h"
#include "boat/sim/game.h"

namespace
{
// Not among the bits physstep_Controls clears on each step, so the result outlasts the countdown
// until phys_ResetStart.
constexpr uint32_t STATUS_RHYTHM_PASSED = 0x400;
// Added to the velocity in one go; about 102 mph.
constexpr float START_SHOVE = 150.0f; // ft/s

template <typename F> void EachBoat(F f)
{
  // The next node is read after f has run, so f must not unlink its boat.
  for (void* n = list_First(&phys_State.list); n; n = list_Next(&phys_State.list, n))
    f(static_cast<PhysBoat*>(n));
}

bool IsHuman(const PhysBoat* boat)
{
  return (boat->controlFlags & PHYS_CTRL_HUMAN) != 0;
}
} // namespace

void phys_ResetStart()
{
  EachBoat(
      [](PhysBoat* boat)
      {
        // Zero means no start yet: EntryAndFarNear measures distance only once
        // phys_ApplyStartBoost has stored a value here.
        boat->startDistance = 0.0f;
        boat->distanceSinceStart = 0.0f;
        boat->startThrottleClass = 0;
        boat->startCheckPending = IsHuman(boat) ? 1 : 0;
        boat->status &= ~(STATUS_RHYTHM_PASSED | PHYS_STATUS_FINISHED);
      });
}

// One call is one beat. A single miss drops the boat until the next reset, and passing the final
// beat sets the status bit. Reverse throttle counts as released, while exactly 0.9 does not count
// as pressed.
void phys_CheckStartThrottle(int wantPressed, int final)
{
  EachBoat(
      [&](PhysBoat* boat)
      {
        if (!boat->startCheckPending)
          return;
        const bool pass = wantPressed ? boat->throttle > 0.9f : boat->throttle < 0.1f;
        if (!pass)
          boat->startCheckPending = 0;
        else if (final)
        {
          boat->status |= STATUS_RHYTHM_PASSED;
          boat->startCheckPending = 0;
        }
      });
}

void phys_SampleStartThrottle()
{
  EachBoat(
      [](PhysBoat* boat)
      {
        const float t = boat->throttle;
        int cls = 0;
        if (IsHuman(boat))
        {
          // Hard reverse earns class 2, near neutral class 1. Anything between or forward, such as
          // -0.3 or 0.5, earns nothing, as do boats not driven by a human.
          if (t < -0.75f)
            cls = 2;
          else if (t > -0.1f && t < 0.1f)
            cls = 1;
        }
        boat->startThrottleClass = cls;
      });
}

// Run at the start signal, after phys_SampleStartThrottle: the shove needs both an earned class
// and a throttle pushed past 0.9 by now.
void phys_ApplyStartBoost()
{
  EachBoat(
      [](PhysBoat* boat)
      {
        // The zero point from which EntryAndFarNear measures distanceSinceStart.
        if (boat->path.sector)
          boat->startDistance = boat->path.distanceToGo;
        if (boat->startThrottleClass != 0 && boat->throttle > 0.9f)
        {
          if (boat == phys_State.soundBoats[0].get() || boat == phys_State.soundBoats[1].get())
            audio_StartCountdownPause();
          RigidBody* rb = boat->body.get();
          if (rb)
          {
            // The forward axis' horizontal heading; straight up or down gives +z.
            const float* rot = rb->OrientRef ? rb->OrientRef->rot : rb->OrientCache.rot;
            float hx = rot[6], hz = rot[8];
            const float len = std::sqrt(hx * hx + hz * hz);
            if (len > 0.0f)
            {
              hx /= len;
              hz /= len;
            }
            else
            {
              hx = 0.0f;
              hz = 1.0f;
            }
            // Added to the present motion instead of replacing it. Class 2 also gets the same
            // amount upwards, together about 212 ft/s at 45 degrees.
            rb->LinearVelocity_WS[0] += START_SHOVE * hx;
            rb->LinearVelocity_WS[2] += START_SHOVE * hz;
            if (boat->startThrottleClass == 2)
              rb->LinearVelocity_WS[1] += START_SHOVE;
          }
        }
        // Spent whether or not it was used, so a second call gives no second shove.
        boat->startThrottleClass = 0;
      });
}
