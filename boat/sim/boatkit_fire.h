// boatkit_fire.h -- the nine-state booster fire over any boat record (included by boatkit.h).
#pragma once

namespace boatkit
{
// Puts the fire out along with its light. The calls in FireStep all pass 4, so an extinguished
// fire waits there for the next press.
template <typename S> void FireOut(const RacerRecord* racer, S* s, int state)
{
  s->fireOn = 0;
  s->fireCount = 0;
  s->fireState = static_cast<decltype(s->fireState)>(state);
  s->fireIntensity = 0.0f;
  SetFireLight(racer, &s->engineLight, 0.0f, 0);
}

// Advances the fire one step per call. States 2 and 3 are requests written from outside, as
// BoosterStep does: 2 leads to the wait for the button in 4, 3 to the fade in 8, or back to 0 when
// nothing burns.
template <typename S> void FireStep(const RacerRecord* racer, S* s)
{
  const bool button = FireButton(racer) != 0;
  switch (s->fireState)
  {
  case 0:
    s->fireState = 1;
    s->fireOn = 0;
    s->fireCount = 0;
    s->flicker = 0;
    s->flickerDown = 0;
    s->fireIntensity = 0.0f;
    SetFireLight(racer, &s->engineLight, 0.0f, 0);
    return;
  case 1:
    return;
  case 2:
    FireOut(racer, s, 4);
    return;
  case 3:
    if (s->fireOn)
    {
      // The fade ends at count 6, so a count from the steady burn restarts at 0 and gets seven
      // steps; one caught igniting at 4 gets three.
      if (s->fireCount >= 7)
        s->fireCount = 0;
      s->fireState = 8;
    }
    else
      s->fireState = 0;
    return;
  case 4:
    if (!button)
      return;
    s->fireOn = 1;
    s->fireCount = 0;
    s->fireState = 5;
    s->fireIntensity = 0.25f;
    SetFireLight(racer, &s->engineLight, s->fireIntensity, 1);
    return;
  case 5:
    ++s->fireCount;
    if (button)
    {
      if (s->fireCount >= 7)
      {
        s->fireState = 7;
        s->flickerDown = 0;
        s->fireIntensity = 0.75f;
      }
      // From 0.25 the level climbs through 0.3125, 0.39, 0.49 and 0.61 to the 0.75 cap on the
      // fifth held step, two before the steady burn.
      s->fireIntensity *= 1.25f;
      if (s->fireIntensity > 0.75f)
        s->fireIntensity = 0.75f;
      SetFireLight(racer, &s->engineLight, s->fireIntensity, 1);
      return;
    }
    s->fireIntensity *= 0.75f;
    if (s->fireCount < 7)
    {
      s->fireState = 6;
      SetFireLight(racer, &s->engineLight, s->fireIntensity, 1);
    }
    else
      FireOut(racer, s, 4);
    return;
  case 6:
    s->fireIntensity *= 0.75f;
    ++s->fireCount;
    if (button)
    {
      s->fireState = 5;
      // A press while the flame dies resumes ignition at the count reached, lifting a faded level
      // to 0.25.
      if (s->fireIntensity < 0.25f)
        s->fireIntensity = 0.25f;
      SetFireLight(racer, &s->engineLight, s->fireIntensity, 1);
    }
    else if (s->fireCount >= 7)
      FireOut(racer, s, 4);
    return;
  case 7:
    if (!s->flickerDown)
    {
      // From 0 the flicker runs 1, 2, 3, 2, 1, 0, the flag turning it round at each end.
      if (++s->flicker >= 3)
        s->flickerDown = 1;
    }
    else if (--s->flicker <= 0)
      s->flickerDown = 0;
    if (++s->fireCount > 16)
      s->fireCount = 7;
    if (!button)
    {
      s->fireCount = 0;
      s->fireState = 6;
    }
    return;
  case 8:
    s->fireIntensity *= 0.75f;
    if (!(s->fireIntensity > 0.0f))
      s->fireIntensity = 0.0f;
    SetFireLight(racer, &s->engineLight, s->fireIntensity, 1);
    if (s->fireCount < 6)
      ++s->fireCount;
    else
    {
      s->fireOn = 0;
      s->fireState = 0;
    }
    return;
  default:
    return;
  }
}
} // namespace boatkit
