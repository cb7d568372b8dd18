// boatfire.h -- the two booster fires the boat types share: the nine-state fire (armed, igniting,
// dying, burning, burn-out) and the fire with a pilot flame (eleven states: a blue pilot that
// burns while the booster is armed, the full fire while the button is held, back to the pilot
// when it is released), with the pilot-flame fire's effect draw. Each boat keeps the fields in
// its own record with its own widths; the steps run on a copy (BoatFire) read and written back.
#pragma once

#include <cstdint>

#include "boat/engine/xform.h"

struct Light;
struct RacerRecord;

struct BoatFire
{
  int32_t fireOn;
  int32_t pilotOn;
  int32_t fireState;
  int32_t fireCount;
  int32_t flicker;
  int32_t flickerDown;
  float fireIntensity;
};

template <typename S> BoatFire boatfire_Get(const S& s)
{
  BoatFire f{};
  f.fireOn = s.fireOn;
  if constexpr (requires { s.pilotOn; })
    f.pilotOn = s.pilotOn;
  f.fireState = s.fireState;
  f.fireCount = s.fireCount;
  f.flicker = s.flicker;
  f.flickerDown = s.flickerDown;
  f.fireIntensity = s.fireIntensity;
  return f;
}

template <typename S> void boatfire_Put(S& s, const BoatFire& f)
{
  s.fireOn = static_cast<decltype(s.fireOn)>(f.fireOn);
  if constexpr (requires { s.pilotOn; })
    s.pilotOn = static_cast<decltype(s.pilotOn)>(f.pilotOn);
  s.fireState = static_cast<decltype(s.fireState)>(f.fireState);
  s.fireCount = static_cast<decltype(s.fireCount)>(f.fireCount);
  s.flicker = static_cast<decltype(s.flicker)>(f.flicker);
  s.flickerDown = static_cast<decltype(s.flickerDown)>(f.flickerDown);
  s.fireIntensity = f.fireIntensity;
}

constexpr int BOATFIRE_TEXTURES = 17;
constexpr int BOATFIRE_PILOT_TEXTURES = 5;

// The button counts: the booster-fire bit held and the racer still racing.
int boatfire_Button(const RacerRecord* racer);
// One frame of the nine-state fire; the light (player kind only, may be null) follows it.
void boatfire_NineStateStep(const RacerRecord* racer, BoatFire* f, Light* light);
// One frame of the pilot-flame fire; the player kind's light takes colour mode 15 for the pilot
// and `igniteMode` for the full fire (3, or 5 for the Zizav Adado).
void boatfire_PilotStep(const RacerRecord* racer, BoatFire* f, Light* light, int igniteMode = 3);
// The standard fire texture names by entry ("TBFEXHABO20".."TBFEXHABO26",
// "TBFFIREBO2A".."TBFFIREBO2J") and the pilot's ("TBBEXHABU50".."TBBEXHABU54").
const char* boatfire_TextureName(int entry);
const char* boatfire_PilotTextureName(int entry);

// How a pilot-flame boat's effect draw differs from the plain one.
enum BoatFireVariant
{
  BOATFIRE_PLAIN,     // glow per nozzle, ignition billboard, high-kind flame
  BOATFIRE_THRUSTER,  // under the thruster turn; pilot and flames as billboards
  BOATFIRE_BOAT_GLOW, // glow meshes once at the boat, every nozzle with the billboard
};

// A pilot-flame boat's effect objects (filled by its effect list) and its nozzles.
struct PilotFireSet
{
  int variant;
  void* glow[2]; // the second only for BOATFIRE_BOAT_GLOW
  void* pilot;
  void* ignition;
  void* burningGlow;
  void* core;
  void* high;
  void* flameA[4];
  void* flameB[4];
  void* pilotTextures[BOATFIRE_PILOT_TEXTURES];
  void* fireTextures[BOATFIRE_TEXTURES];
  Xform nozzles[2];
};

// The set's names (each may be null where the boat has none), appended to a load list from
// index *k: the flame meshes A then B, then glow, glow2, pilot, ignition, burning glow, core and
// high, then the 17 fire textures and, with `pilotTextures`, the 5 pilot textures.
struct PilotFireNames
{
  const char* flameA[4];
  const char* flameB[4];
  const char* glow;
  const char* glow2;
  const char* pilot;
  const char* ignition;
  const char* burningGlow;
  const char* core;
  const char* high;
};
struct ObsysLoadPair;
namespace boatkit
{
struct FlameNames;
}
// The names of a boat's kit flames (flames, booster as the pilot, ignition, glow as the burning
// glow, core, high flame) with glows of its own (null where it has none); they point into
// `names`.
PilotFireNames boatfire_Names(const boatkit::FlameNames& names, const char* glow,
                              const char* glow2);
void boatfire_AddLoads(PilotFireSet* set, const PilotFireNames& names, ObsysLoadPair* list, int* k,
                       bool pilotTextures = true);

// The effect draw of a pilot-flame fire, under the boat's transform already pushed (and the
// thruster's, for BOATFIRE_THRUSTER); colour state and light range are the caller's.
void boatfire_DrawPilotFire(const PilotFireSet* set, const BoatFire& f, int lodKind, float alpha);
// The nine-state fire's effect draw at one nozzle (nozzles[0]): the ignition billboard, or the
// burning glow and the flames (the player kind's 3D flames, the high kind's billboard); only
// while the fire burns.
void boatfire_DrawNineStateFire(const PilotFireSet* set, const BoatFire& f, int lodKind,
                                float alpha);
