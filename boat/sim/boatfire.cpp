// boatfire.cpp -- the nine-state booster fire, the pilot-flame booster fire and its effect draw.
#include "boat/sim/boatfire.h"

#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rand.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/racer.h"

namespace
{
// Indexed by fireCount: entries 0-6 go on the ignition mesh, 7-16 on the burning flames. The limit
// of 7 tested in the steps and draws, and the burning count's return to 7, both rest on this
// split.
const char* const kFireTextureNames[BOATFIRE_TEXTURES] = {
    "TBFEXHABO20", "TBFEXHABO21", "TBFEXHABO22", "TBFEXHABO23", "TBFEXHABO24", "TBFEXHABO25",
    "TBFEXHABO26", "TBFFIREBO2A", "TBFFIREBO2B", "TBFFIREBO2C", "TBFFIREBO2D", "TBFFIREBO2E",
    "TBFFIREBO2F", "TBFFIREBO2G", "TBFFIREBO2H", "TBFFIREBO2I", "TBFFIREBO2J"};
const char* const kPilotTextureNames[BOATFIRE_PILOT_TEXTURES] = {
    "TBBEXHABU50", "TBBEXHABU51", "TBBEXHABU52", "TBBEXHABU53", "TBBEXHABU54"};

// Changes the brightness and leaves the enable state alone, so a light that is switched off stays
// off. All three light helpers accept null, since boats other than the player kind have no light.
void LightTo(Light* l, float intensity)
{
  if (l)
    light_SetIntensity(l, intensity);
}

void LightOn(Light* l, float intensity)
{
  if (!l)
    return;
  light_SetIntensity(l, intensity);
  light_Enable(l, 1);
}

void LightOff(Light* l)
{
  if (!l)
    return;
  light_SetIntensity(l, 0.0f);
  light_Enable(l, 0);
}

// Ends the fire and returns to the armed state 4, where the next press lights it again. The
// flicker fields keep their values.
void NineOut(BoatFire* f, Light* l)
{
  f->fireOn = 0;
  f->fireCount = 0;
  f->fireState = 4;
  f->fireIntensity = 0.0f;
  LightOff(l);
}

// Walks the flame index up and down, one step a frame: from 0 it gives 1, 2, 3, 2, 1, 0, 1 and so
// on. The direction turns at 3 and at 0, which keeps it inside the four flameA/flameB meshes.
void FlickerStep(BoatFire* f)
{
  if (!f->flickerDown)
  {
    if (++f->flicker >= 3)
      f->flickerDown = 1;
  }
  else if (--f->flicker <= 0)
    f->flickerDown = 0;
}

// Sets up the pilot but not fireState: the caller picks 4 (the button is ignored) or 5 (the button
// ignites).
void PilotStart(BoatFire* f, Light* l)
{
  f->fireOn = 0;
  f->pilotOn = 1;
  f->fireCount = 0;
  f->fireIntensity = 0.35f;
  if (l)
  {
    light_SetColorMode(l, 15);
    light_Enable(l, 1);
    light_SetIntensity(l, f->fireIntensity);
  }
}

void BackToPilot(BoatFire* f, Light* l)
{
  PilotStart(f, l);
  f->fireState = 5;
}

// Leaves fireIntensity and the light's brightness as they are, so the full fire grows from the
// pilot's 0.35.
void Ignite(BoatFire* f, Light* l, int mode)
{
  f->fireOn = 1;
  f->pilotOn = 0;
  f->fireCount = 0;
  f->fireState = 7;
  f->flicker = 0;
  f->flickerDown = 0;
  if (l)
    light_SetColorMode(l, mode);
}
} // namespace

const char* boatfire_TextureName(int entry)
{
  return entry >= 0 && entry < BOATFIRE_TEXTURES ? kFireTextureNames[entry] : nullptr;
}

const char* boatfire_PilotTextureName(int entry)
{
  return entry >= 0 && entry < BOATFIRE_PILOT_TEXTURES ? kPilotTextureNames[entry] : nullptr;
}

int boatfire_Button(const RacerRecord* racer)
{
  return (racer->controls.buttons & 2u) && racer->finishTime == 0.0f ? 1 : 0;
}

// States 0 and 1 are off, 4 is armed, 5 ignites, 6 dies down, 7 burns and 8 burns out. No case
// here leads to 2 (arm) or 3 (shut down); they are requests that have to be written into fireState
// from outside. A state outside 0-8 does nothing.
void boatfire_NineStateStep(const RacerRecord* racer, BoatFire* f, Light* l)
{
  const bool button = boatfire_Button(racer) != 0;
  switch (f->fireState)
  {
  case 0:
    f->fireState = 1;
    f->fireOn = 0;
    f->fireCount = 0;
    f->flicker = 0;
    f->flickerDown = 0;
    f->fireIntensity = 0.0f;
    LightOff(l);
    return;
  case 1:
    return;
  case 2:
    NineOut(f, l);
    return;
  case 3:
    if (f->fireOn)
    {
      // A burning count would skip the burn-out, as state 8 ends at 6 or more. From 0 it runs
      // seven frames through the ignition textures.
      if (f->fireCount >= 7)
        f->fireCount = 0;
      f->fireState = 8;
    }
    else
      f->fireState = 0;
    return;
  case 4:
    if (!button)
      return;
    f->fireOn = 1;
    f->fireCount = 0;
    f->fireState = 5;
    f->fireIntensity = 0.25f;
    LightOn(l, f->fireIntensity);
    return;
  case 5:
    ++f->fireCount;
    if (button)
    {
      // Seven counted frames complete the ignition and jump to full brightness, though the growth
      // usually gets there first: from 0.25, five steps of 1.25 give about 0.763, which is held at
      // 0.75.
      if (f->fireCount >= 7)
      {
        f->fireState = 7;
        f->flickerDown = 0;
        f->fireIntensity = 0.75f;
      }
      f->fireIntensity *= 1.25f;
      if (f->fireIntensity > 0.75f)
        f->fireIntensity = 0.75f;
      LightOn(l, f->fireIntensity);
      return;
    }
    f->fireIntensity *= 0.75f;
    // A release before the seventh frame dies down through state 6 with the count kept, so
    // lighting up and dying down share the same seven frames. From the seventh on the fire goes
    // straight out.
    if (f->fireCount < 7)
    {
      f->fireState = 6;
      LightOn(l, f->fireIntensity);
    }
    else
      NineOut(f, l);
    return;
  case 6:
    f->fireIntensity *= 0.75f;
    ++f->fireCount;
    if (button)
    {
      f->fireState = 5;
      // The fire may have faded far down, so a new press lifts it to the starting brightness of
      // 0.25 at least.
      if (f->fireIntensity < 0.25f)
        f->fireIntensity = 0.25f;
      LightOn(l, f->fireIntensity);
    }
    else if (f->fireCount >= 7)
      NineOut(f, l);
    return;
  case 7:
    FlickerStep(f);
    // Cycles through the burning textures 7-16: after 16 the count returns to 7, not to 0, which
    // would show the ignition again.
    if (++f->fireCount > 16)
      f->fireCount = 7;
    if (!button)
    {
      // Counting from 0 shows the ignition textures while the fire dies down and gives state 6 its
      // full seven frames.
      f->fireCount = 0;
      f->fireState = 6;
    }
    return;
  case 8:
    f->fireIntensity *= 0.75f;
    if (!(f->fireIntensity > 0.0f))
      f->fireIntensity = 0.0f;
    LightOn(l, f->fireIntensity);
    if (f->fireCount < 6)
      ++f->fireCount;
    else
    {
      // The light is still on here, at a low intensity; state 0 turns it off in the next step.
      f->fireOn = 0;
      f->fireState = 0;
    }
    return;
  default:
    return;
  }
}

// States 4 and 5 burn the pilot, 7 ignites, 8 dies down, 9 burns at full, 6 fades the pilot and 10
// fades the fire. As in the nine-state fire, 2 and 3 are requests from outside. So is the change
// from 4 to 5 after arming, because no case here makes it; BackToPilot goes to 5 directly.
void boatfire_PilotStep(const RacerRecord* racer, BoatFire* f, Light* l, int igniteMode)
{
  const bool button = boatfire_Button(racer) != 0;
  switch (f->fireState)
  {
  case 0:
    f->fireState = 1;
    f->fireOn = 0;
    f->pilotOn = 0;
    f->fireCount = 0;
    f->fireIntensity = 0.0f;
    f->flicker = 0;
    f->flickerDown = 0;
    LightOff(l);
    return;
  case 1:
    return;
  case 2:
    PilotStart(f, l);
    f->fireState = 4;
    return;
  case 3:
    // The pilot and the full fire fade in different ways, so the one that is lit decides the
    // state. With neither lit there is nothing to fade and the record is simply reset.
    if (f->pilotOn)
    {
      f->fireOn = 0;
      f->fireState = 6;
    }
    else if (f->fireOn)
    {
      f->pilotOn = 0;
      f->fireState = 10;
      if (f->fireCount >= 7)
        f->fireCount = 0;
    }
    else
      f->fireState = 0;
    return;
  case 4:
  case 5:
    if (!f->pilotOn)
      return;
    if (++f->fireCount >= 5)
      f->fireCount = 0;
    if (f->fireState == 5 && button)
      Ignite(f, l, igniteMode);
    return;
  case 6:
    if (!f->pilotOn)
      return;
    // The pilot fades in even steps: from 0.35 at 0.03 a frame it is out after twelve. pilotOn
    // stays set until state 0 clears it.
    f->fireIntensity -= 0.03f;
    if (f->fireIntensity <= 0.0f)
    {
      f->fireIntensity = 0.0f;
      f->fireState = 0;
    }
    LightTo(l, f->fireIntensity);
    return;
  case 7:
    if (!f->fireOn)
      return;
    ++f->fireCount;
    if (button)
    {
      // Six steps from the pilot's 0.35 reach only 0.53, so the seventh frame jumps to 0.75 as
      // burning begins.
      if (f->fireCount >= 7)
      {
        f->fireState = 9;
        f->fireIntensity = 0.75f;
      }
      f->fireIntensity += 0.03f;
      if (f->fireIntensity > 0.75f)
        f->fireIntensity = 0.75f;
      LightTo(l, f->fireIntensity);
    }
    else if (f->fireCount < 7)
      f->fireState = 8;
    else
      BackToPilot(f, l);
    return;
  case 8:
    if (!f->fireOn)
      return;
    ++f->fireCount;
    f->fireIntensity -= 0.03f;
    if (f->fireIntensity <= 0.0f)
    {
      f->fireIntensity = 0.0f;
      if (l)
        light_Enable(l, 0);
    }
    LightTo(l, f->fireIntensity);
    // The pilot comes back at its own brightness; the button returns to igniting with the
    // count and intensity kept.
    if (button)
      f->fireState = 7;
    else if (f->fireCount >= 7)
      BackToPilot(f, l);
    return;
  case 9:
    if (!f->fireOn)
      return;
    FlickerStep(f);
    if (++f->fireCount >= 17)
      f->fireCount = 7;
    if (!button)
    {
      // The fall from 0.75 takes seven frames, to about 0.54, before state 8 hands over to the
      // pilot at 0.35.
      f->fireCount = 0;
      f->fireState = 8;
    }
    return;
  case 10:
    if (!f->fireOn)
      return;
    f->fireIntensity -= 0.03f;
    if (f->fireIntensity < 0.0f)
      f->fireIntensity = 0.0f;
    LightTo(l, f->fireIntensity);
    if (f->fireCount < 6)
      ++f->fireCount;
    else
    {
      f->fireOn = 0;
      f->fireState = 0;
    }
    return;
  default:
    return;
  }
}

// Copies pointers, not text, so the FlameNames must outlive the loading of the list built from the
// result.
PilotFireNames boatfire_Names(const boatkit::FlameNames& f, const char* glow, const char* glow2)
{
  PilotFireNames n{};
  for (int i = 0; i < 4; ++i)
  {
    n.flameA[i] = f.flameA[i];
    n.flameB[i] = f.flameB[i];
  }
  n.glow = glow;
  n.glow2 = glow2;
  n.pilot = f.booster;
  n.ignition = f.ignition;
  n.burningGlow = f.glow;
  n.core = f.core;
  n.high = f.high;
  return n;
}

// A null name adds no entry and leaves its slot untouched; the draws skip a null mesh, so the set
// should start out cleared. Up to 37 entries are written (15 meshes, 17 fire and 5 pilot
// textures). The list's size is not checked and no end entry is added: both are the caller's part.
void boatfire_AddLoads(PilotFireSet* set, const PilotFireNames& n, ObsysLoadPair* list, int* k,
                       bool pilotTextures)
{
  auto add = [&](void** slot, const char* name)
  {
    if (name)
      list[(*k)++] = {slot, name};
  };
  for (int i = 0; i < 4; ++i)
    add(&set->flameA[i], n.flameA[i]);
  for (int i = 0; i < 4; ++i)
    add(&set->flameB[i], n.flameB[i]);
  add(&set->glow[0], n.glow);
  add(&set->glow[1], n.glow2);
  add(&set->pilot, n.pilot);
  add(&set->ignition, n.ignition);
  add(&set->burningGlow, n.burningGlow);
  add(&set->core, n.core);
  add(&set->high, n.high);
  for (int i = 0; i < BOATFIRE_TEXTURES; ++i)
    add(&set->fireTextures[i], kFireTextureNames[i]);
  for (int i = 0; pilotTextures && i < BOATFIRE_PILOT_TEXTURES; ++i)
    add(&set->pilotTextures[i], kPilotTextureNames[i]);
}

// The pilot has precedence over the fire, and with neither lit nothing is drawn. Textures are
// written into the meshes themselves, so they are set again for every draw, before the first mesh
// that uses them.
void boatfire_DrawPilotFire(const PilotFireSet* set, const BoatFire& f, int lodKind, float alpha)
{
  const bool boatGlow = set->variant == BOATFIRE_BOAT_GLOW;
  const bool thruster = set->variant == BOATFIRE_THRUSTER;
  // The boat-glow boats set every nozzle inside one billboard, computed at the boat.
  Xform billboard;
  xform_Identity(&billboard);
  if (boatGlow)
    xform_BillboardZ(&billboard);
  auto pushNozzle = [&](int i)
  {
    mstack_Push(&set->nozzles[i]);
    if (boatGlow)
      mstack_Push(&billboard);
  };
  // Must pop as many transforms as pushNozzle pushed: the boat-glow variant has the billboard on
  // top of the nozzle.
  auto popNozzle = [&] { mstack_PopN(boatGlow ? 2 : 1); };
  const int flick = f.flicker >= 0 && f.flicker < 4 ? f.flicker : 0;
  mesh3d_SetAlpha(alpha);
  if (f.pilotOn)
  {
    const int t = f.fireCount >= 0 && f.fireCount < BOATFIRE_PILOT_TEXTURES ? f.fireCount : 0;
    boatkit::SetTexture(set->pilot, set->pilotTextures[t]);
    mesh3d_SetColor(0.0f, 0.0f, 1.0f, f.fireIntensity == 0.35f ? 1.0f : 0.75f - f.fireIntensity);
    if (boatGlow)
    {
      boatkit::Draw(set->glow[0]);
      boatkit::Draw(set->glow[1]);
    }
    for (int i = 0; i < 2; ++i)
    {
      pushNozzle(i);
      // The thruster's second glow keeps the first nozzle's pilot alpha.
      if (!boatGlow)
      {
        if (!(thruster && i == 1))
          mesh3d_SetAlpha(alpha);
        boatkit::Draw(set->glow[0]);
      }
      mesh3d_SetAlpha(0.35f + 0.6f * rand_Float());
      if (thruster)
      {
        boatkit::PushBillboardZ();
        boatkit::Draw(set->pilot);
        mstack_Pop();
      }
      else
        boatkit::Draw(set->pilot);
      popNozzle();
    }
    return;
  }
  if (!f.fireOn)
    return;
  const bool igniting = f.fireCount < 7;
  void* texture =
      set->fireTextures[f.fireCount >= 0 && f.fireCount < BOATFIRE_TEXTURES ? f.fireCount : 0];
  if (igniting)
    boatkit::SetTexture(set->ignition, texture);
  else
  {
    boatkit::SetTexture(set->high, texture);
    boatkit::SetTexture(set->flameA[flick], texture);
    boatkit::SetTexture(set->flameB[flick], texture);
  }
  // Scales the intensity so that full fire, 0.75, gives an alpha of 1; the pilot's 0.35 at
  // ignition gives about 0.47.
  const float k = f.fireIntensity == 0.75f ? 1.0f : 1.3333334f * f.fireIntensity;
  mesh3d_SetColor(1.0f, 0.94509804f, 0.54509807f, k);
  if (boatGlow)
  {
    boatkit::Draw(set->glow[0]);
    boatkit::Draw(set->glow[1]);
  }
  else
    for (int i = 0; i < 2; ++i)
    {
      mstack_Push(&set->nozzles[i]);
      boatkit::Draw(set->glow[0]);
      mstack_Pop();
    }
  // Takes the yellow glow tint off again, or it would colour the ignition and flame meshes too.
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  // The plain fire draws a new flicker alpha at each nozzle, the others one for both.
  const float shared = igniting ? 0.0f : 0.7f + 0.3f * rand_Float();
  for (int i = 0; i < 2; ++i)
  {
    pushNozzle(i);
    if (igniting)
    {
      if (set->variant != BOATFIRE_PLAIN)
      {
        mesh3d_SetAlpha(k);
        boatkit::Draw(set->burningGlow);
      }
      mesh3d_SetAlpha(alpha);
      if (boatGlow)
        boatkit::Draw(set->ignition);
      else
      {
        boatkit::PushBillboardZ();
        boatkit::Draw(set->ignition);
        mstack_Pop();
      }
    }
    else
    {
      mesh3d_SetAlpha(set->variant == BOATFIRE_PLAIN && i == 1 ? 0.7f + 0.3f * rand_Float()
                                                               : shared);
      boatkit::Draw(set->burningGlow);
      mesh3d_SetAlpha(alpha);
      if (thruster)
      {
        boatkit::PushBillboardZ();
        boatkit::Draw(set->flameB[flick]);
        boatkit::Draw(set->core);
        boatkit::Draw(set->flameA[flick]);
        mstack_Pop();
      }
      else if (lodKind == 0)
      {
        boatkit::Draw(set->flameB[flick]);
        boatkit::Draw(set->core);
        boatkit::Draw(set->flameA[flick]);
      }
      else
        boatkit::Draw(set->high);
    }
    popNozzle();
  }
}

// Follows the burning half of the pilot fire's draw, but with one nozzle and no tinted glow. Each
// branch pops its own billboard, so the last pop takes off the nozzle.
void boatfire_DrawNineStateFire(const PilotFireSet* set, const BoatFire& f, int lodKind,
                                float alpha)
{
  if (!f.fireOn)
    return;
  const bool igniting = f.fireCount < 7;
  // The guard matters here: a fire released at flicker 3 and lit again counts upwards from 3, so
  // flicker is 4 for one frame, and mesh 0 is shown.
  const int flick = f.flicker >= 0 && f.flicker < 4 ? f.flicker : 0;
  void* texture =
      set->fireTextures[f.fireCount >= 0 && f.fireCount < BOATFIRE_TEXTURES ? f.fireCount : 0];
  if (igniting)
    boatkit::SetTexture(set->ignition, texture);
  else
  {
    boatkit::SetTexture(set->high, texture);
    boatkit::SetTexture(set->flameA[flick], texture);
    boatkit::SetTexture(set->flameB[flick], texture);
  }
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  mstack_Push(&set->nozzles[0]);
  if (igniting)
  {
    boatkit::PushBillboardZ();
    mesh3d_SetAlpha(alpha);
    boatkit::Draw(set->ignition);
    mstack_Pop();
  }
  else
  {
    mesh3d_SetAlpha(0.7f + 0.3f * rand_Float());
    boatkit::Draw(set->burningGlow);
    mesh3d_SetAlpha(alpha);
    if (lodKind == 0)
    {
      boatkit::Draw(set->flameB[flick]);
      boatkit::Draw(set->core);
      boatkit::Draw(set->flameA[flick]);
    }
    else
    {
      boatkit::PushBillboardZ();
      boatkit::Draw(set->high);
      mstack_Pop();
    }
  }
  mstack_Pop();
}
