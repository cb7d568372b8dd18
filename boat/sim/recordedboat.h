// recordedboat.h -- the boat types whose booster is a recorded animation, played forward while
// the booster deploys and backward while it stows (Vuduror, Rivivuzoz, Vavizira, Vode Davar):
// their set-up, frame, draw and effect draw over each boat's own record, with what differs
// between them (names, light, propellers, the player kind's part, the fire) in a descriptor.
#pragma once

#include <cstdint>
#include <cstdio>

#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

// What a recorded-booster boat's functions need to know of it.
struct RecordedBoatDesc
{
  int boat;
  const char* upperName;     // its name in its memory message
  const char* memoryMessage; // "NOT ENOUGH MEMORY FOR ALL OF ...!\n"
  const char* textureName;   // as its texture-space line names it
  const char* droneMessage;  // null when the drone kind is allowed
  int phaseFactor;
  int lightMode;
  float lightOffset[3];
  uint32_t lightWord;
  const char* animName;
  int pilotLead; // pilot-flame boats: frames before the end at which the pilot starts; 0:
                 // nine-state
  int propellers;
  float propOffsets[2][3];
  const char* partName; // the player kind's own part (fin, thruster), or null
  // The effect meshes by the kit's flame names (pilot-flame names, or the nine-state's), with
  // the boat's own glows and whether it has the high flame.
  struct
  {
    const char* flames;
    const char* parts;
    const char* glow;
    const char* glow2;
    bool high;
  } fire;
  float nozzles[2][3]; // one nozzle only for the nine-state fire
  int nozzleCount;
  BoatEffectsFn effects; // the boat's effect draw, the fire template's draw
};

// A recorded-booster boat type's static data, shared by its racers.
struct RecordedBoatAssets
{
  PilotFireSet fire;
  BoatPropeller prop;
  void* part;
  Xform partXforms[2];
  PoolParticle fireTemplate;
};

// What a boat's record holds decides what its functions do.
template <typename S> constexpr bool recordedboat_HasFin = requires(S s)
{
  s.finAngle;
};
template <typename S> constexpr bool recordedboat_HasThruster = requires(S s)
{
  s.thrusterAngle;
};
template <typename S> constexpr bool recordedboat_HasHorn = requires(S s)
{
  s.hornTimer;
};
template <typename S> constexpr bool recordedboat_HasPilot = requires(S s)
{
  s.pilotOn;
};

constexpr float RECORDEDBOAT_THRUSTER_Z = -12.108f;

template <typename S>
void recordedboat_Load(const RecordedBoatDesc& d, RecordedBoatAssets& a, int kind, int slot,
                       RacerRecord* racer, int wantLight)
{
  if (!racer)
    return;
  if (kind == BOAT_LOD_DRONE && d.droneMessage)
  {
    std::printf("%s", d.droneMessage);
    return;
  }
  BoatHullBounds bounds{};
  void* collision = nullptr;
  auto* s = static_cast<S*>(
      boatparts_Begin(d.boat, kind, racer, sizeof(S), d.upperName, &bounds, &collision));
  if (!s)
    return;
  s->phase = slot * d.phaseFactor;
  if constexpr (recordedboat_HasHorn<S>)
    s->hornTimer = 330;
  boatkit::InitTemplate(&a.fireTemplate, d.effects);
  WorldOb* ob = racer->worldOb.get();
  if (wantLight && ob)
    boatparts_AttachLight(&s->engineLight, ob, d.lightMode, d.lightOffset, 50.0f, d.lightWord);
  const uint32_t texture = boatparts_FreeTexture();
  if (!boattypes_LoadHulls(d.boat, kind, s->hulls, racer, &bounds, collision, d.memoryMessage))
    return;
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER && d.partName)
  {
    const ObsysLoadPair parts[] = {{&a.part, d.partName}, {nullptr, nullptr}};
    if (!boatkit::LoadList(parts, d.memoryMessage))
      return;
  }
  if (kind == BOAT_LOD_DRONE)
  {
    boatkit::Finish(racer, kind, texture, d.textureName);
    return;
  }
  ObsysLoadPair effects[48] = {};
  int k = 0;
  effects[k++] = {&a.prop.mesh, "GBBBOATPRP0"};
  effects[k++] = {&a.prop.texture, "TBBBOATPR10"};
  effects[k++] = {&a.prop.blurTexture, "TBBBOATPR11"};
  const boatkit::FlameNames flames(d.fire.flames, d.fire.parts);
  PilotFireNames names = boatfire_Names(flames, d.fire.glow, d.fire.glow2);
  if (!d.fire.high)
    names.high = nullptr;
  boatfire_AddLoads(&a.fire, names, effects, &k, d.pilotLead != 0);
  if (!boatkit::LoadList(effects, d.memoryMessage))
    return;
  if (!anim_Load(d.animName, &s->deployAnim))
  {
    std::printf("%s", d.memoryMessage);
    return;
  }
  boatkit::Finish(racer, kind, texture, d.textureName);
}

template <typename S>
void recordedboat_Update(const RecordedBoatDesc& d, RecordedBoatAssets& a, WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  S* s = boatkit::StateOf<S>(racer);
  if (!s)
    return;
  if constexpr (recordedboat_HasHorn<S>)
    if (s->hornTimer > 0)
      --s->hornTimer;
  if (racer->loadStatus < 2 ||
      (racer->lodKind != BOAT_LOD_PLAYER && racer->lodKind != BOAT_LOD_HIGH))
    return;
  const int n = s->deployAnim.anim ? s->deployAnim.anim->frameCount : 0;
  int32_t* thruster = nullptr;
  if constexpr (recordedboat_HasThruster<S>)
    thruster = &s->thrusterAngle;
  boatparts_RecordedBoosterStep(
      racer, {&s->boosterState, &s->boosterCount, &s->fireState, thruster}, n, d.pilotLead);
  Light* light = racer->lodKind == BOAT_LOD_PLAYER ? &s->engineLight.light : nullptr;
  BoatFire f = boatfire_Get(*s);
  if constexpr (recordedboat_HasPilot<S>)
    boatfire_PilotStep(racer, &f, light);
  else
    boatfire_NineStateStep(racer, &f, light);
  boatfire_Put(*s, f);
  if constexpr (recordedboat_HasFin<S>)
  {
    const auto goal = static_cast<int32_t>(-10012.292f * racer->controls.steer);
    s->finAngle = math_LerpAngle(s->finAngle, goal, 0.15f) & 0xFFFF;
  }
  if constexpr (recordedboat_HasHorn<S>)
    if (racer->lodKind == BOAT_LOD_PLAYER && s->hornTimer == 0)
    {
      audio_Call(506, 255, 0, 19, 102);
      s->hornTimer = 210 + static_cast<int32_t>(450.0f * rand_Float());
    }
  bool burning = f.fireOn != 0;
  if constexpr (recordedboat_HasPilot<S>)
    burning = burning || f.pilotOn != 0;
  if (burning && racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    boatparts_Spawn(&a.fireTemplate, racer, ob);
}

template <typename S>
void recordedboat_Draw(const RecordedBoatDesc& d, RecordedBoatAssets& a, WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  S* s = boatkit::StateOf<S>(racer);
  boatkit::DrawFrame scope;
  scope.Open(racer, s ? s->phase : 0);
  if (racer->loadStatus == 0 || !s || !s->hulls[0])
  {
    scope.Close();
    return;
  }
  if (racer->lodKind == BOAT_LOD_DRONE)
  {
    mesh3d_DrawObjectLODs(console::ee::HostPtr<Mesh3dObject>(s->hulls[0]), 15, 1);
    scope.Close();
    return;
  }
  boats_ExchangeLightColors(0);
  if (s->fireOn)
    boatkit::SetGlow(2, 0.25f + s->fireIntensity);
  else if constexpr (recordedboat_HasPilot<S>)
    if (s->pilotOn)
      boatkit::SetGlow(15, 0.65f + s->fireIntensity);
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    const int level = boatkit::DrawHighHull(s->hulls, s->boosterState != 0);
    if (level == 0 && racer->loadStatus == 3)
      boatparts_DrawPropellers(&a.prop, racer, &s->propAngle, d.propOffsets, d.propellers);
  }
  else
  {
    auto hull = [&](int i)
    { return console::ee::HostPtr<Mesh3dObject>(s->hulls[i] ? s->hulls[i] : s->hulls[0]); };
    bool withPart = false;
    bool animFrame = s->boosterState == 1 || s->boosterState == 3;
    if constexpr (recordedboat_HasThruster<S>)
    {
      // The thruster shows deployed, and while stowing until it is back at centre.
      withPart = s->boosterState == 2 || (s->boosterState == 3 && s->thrusterAngle != 0);
      animFrame = s->boosterState == 1 || (s->boosterState == 3 && s->thrusterAngle == 0);
    }
    if (s->boosterState == 0)
      boatkit::Draw(hull(0));
    else if (animFrame)
      anim_DrawFrame(hull(2), &s->deployAnim, s->boosterCount);
    else
      boatkit::Draw(hull(1));
    if constexpr (recordedboat_HasThruster<S>)
      if (withPart && racer->loadStatus >= 2)
      {
        Xform xf;
        xform_RotYTrans(&xf, s->thrusterAngle, 0.0f, 0.0f, RECORDEDBOAT_THRUSTER_Z);
        boatkit::DrawAt(a.part, &xf);
      }
    if (racer->loadStatus == 3)
    {
      boatparts_DrawPropellers(&a.prop, racer, &s->propAngle, d.propOffsets, d.propellers);
      if constexpr (recordedboat_HasFin<S>)
        for (const Xform& hinge : a.partXforms)
        {
          Xform turn, xf;
          xform_RotationY(&turn, s->finAngle);
          xform_Mul(&xf, &hinge, &turn);
          boatkit::DrawAt(a.part, &xf);
        }
    }
  }
  boatkit::CloseLit(&scope);
}

template <typename S>
void recordedboat_DrawEffects(const RecordedBoatDesc&, RecordedBoatAssets& a,
                              PoolParticle* particle)
{
  RacerRecord* racer = boatkit::OwnerOf(particle);
  S* s = boatkit::StateOf<S>(racer);
  WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
  if (!s || !ob)
    return;
  if constexpr (!recordedboat_HasPilot<S>)
    if (!s->fireOn)
      return;
  boatkit::EffectsFrame drawn;
  drawn.Open(ob);
  const float alpha = particle->f[4];
  const BoatFire f = boatfire_Get(*s);
  if constexpr (recordedboat_HasPilot<S>)
  {
    int pushed = 0;
    if constexpr (recordedboat_HasThruster<S>)
    {
      Xform xf;
      xform_RotYTrans(&xf, s->thrusterAngle, 0.0f, 0.0f, RECORDEDBOAT_THRUSTER_Z);
      mstack_Push(&xf);
      pushed = 1;
    }
    boatfire_DrawPilotFire(&a.fire, f, racer->lodKind, alpha);
    if (pushed)
      mstack_Pop();
  }
  else
    boatfire_DrawNineStateFire(&a.fire, f, racer->lodKind, alpha);
  drawn.Close();
}

template <typename S> void recordedboat_Init(const RecordedBoatDesc& d, RecordedBoatAssets& a)
{
  for (int i = 0; i < d.nozzleCount && i < 2; ++i)
    xform_Translation(&a.fire.nozzles[i], d.nozzles[i][0], d.nozzles[i][1], d.nozzles[i][2]);
}
