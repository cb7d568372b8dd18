// missbehave.cpp -- the Rizi Dovuzu: set-up at the three detail kinds, the booster sequence
// (the mast raised over 40 frames and lowered over 25, the air fan spun up on it), the
// nine-state booster fire with its engine light and glow colour, and the drawing of the hull,
// fins, fan, mast, propeller and, through a one-frame particle, the fire.
#include "boat/sim/boatkit_state.h"
#include "boat/sim/missbehave.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/rand.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

// Ties one boat's private record to meshes that all boats of this type share. Loading raises
// loadStatus, and drawing adds parts as it climbs: the hull from 1, the moving parts from 2, the
// propeller and fire at 3. Each update runs the booster sequence, then the fire, and while the
// fire burns spawns a particle carrying the racer's address. That particle later calls
// missbehave_DrawEffects, which finds the record again through the address. Because meshes are
// shared, their textures are set again before each drawing that depends on them.
PoolParticle missbehave_FireTemplate;

namespace
{
constexpr int kBoat = 3;
constexpr const char* kMemoryMessage = "NOT ENOUGH MEMORY FOR ALL OF RIZI DOVUZU!\n";
constexpr float kMastHeight = 2.42f;

// Part meshes and textures (player kind).
void* s_fin;
void* s_mast;
void* s_fan;
void* s_fanBlur;
void* s_fanTexture;
void* s_fanBlurTexture;
// Effect meshes and textures (player and high kinds).
BoatPropeller s_prop;
void* s_flameA[4];
void* s_flameB[4];
void* s_ignition;
void* s_flameCore;
void* s_glow;
void* s_flameHigh;
void* s_fireTextures[MISSBEHAVE_FIRE_TEXTURES];

Xform s_nozzles[2];

const char* const kFireTextureNames[MISSBEHAVE_FIRE_TEXTURES] = {
    "TBFEXHABO20", "TBFEXHABO21", "TBFEXHABO22", "TBFEXHABO23", "TBFEXHABO24", "TBFEXHABO25",
    "TBFEXHABO26", "TBFFIREBO2A", "TBFFIREBO2B", "TBFFIREBO2C", "TBFFIREBO2D", "TBFFIREBO2E",
    "TBFFIREBO2F", "TBFFIREBO2G", "TBFFIREBO2H", "TBFFIREBO2I", "TBFFIREBO2J"};

using boatkit::Draw;
using boatkit::DrawAt;
using boatkit::FreeTexture;
using boatkit::SetTexture;

void DrawPropeller(RacerRecord* racer, MissBehaveState* s)
{
  static const float kProp[1][3] = {{0.0f, -1.48f, -7.74f}};
  boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
}
} // namespace

const char* missbehave_FireTextureName(int entry)
{
  // An entry outside 0..16 gives null.
  return entry >= 0 && entry < MISSBEHAVE_FIRE_TEXTURES ? kFireTextureNames[entry] : nullptr;
}

int missbehave_FireButton(const RacerRecord* racer)
{
  return boatkit::FireButton(racer);
}

int missbehave_Init()
{
  // The two nozzles mirror each other across the centre line, 3.2 to either side.
  xform_Translation(&s_nozzles[0], -3.2f, 1.8f, -8.0f);
  xform_Translation(&s_nozzles[1], 3.2f, 1.8f, -8.0f);
  return 1;
}

void missbehave_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  if (!racer)
    return;
  // 2. The private record, cleared (the light's attachment word included).
  auto* s = static_cast<MissBehaveState*>(
      boatkit::Begin(racer, kind, sizeof(MissBehaveState), "RIZI DOVUZU"));
  if (!s)
    return;
  s->phase = slot * 13;
  // 3. The high and drone hulls get the player hull's physics and collision data.
  BoatHullBounds bounds{};
  void* collision = nullptr;
  // The player kind skips the borrowing and passes empty bounds and no collision data on to the
  // hull loader.
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  // 4. The template's fixed fields.
  boatkit::InitTemplate(&missbehave_FireTemplate, missbehave_DrawEffects);
  // 5. The engine light, off until the fire burns.
  if (wantLight)
    boatkit::InitEngineLight(&s->engineLight, racer->worldOb.get(), 3, 0.0f, 5.0f, -7.0f);
  // 6-7. The kind's hulls.
  const size_t textureBefore = FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMemoryMessage))
    return;
  // A failure further down returns with the status still at 1, so the boat is drawn as a bare hull
  // and spawns no fire particle.
  racer->loadStatus = 1;
  // 8. The player kind's parts.
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {{&s_fin, "GBBMISSFIP0"},
                                   {&s_mast, "GBBMISSCWP0"},
                                   {&s_fan, "GBBMISSENP0"},
                                   {&s_fanBlur, "GBBMISSENP1"},
                                   {&s_fanTexture, "TBFMISSBO11"},
                                   {&s_fanBlurTexture, "TBFMISSBO12"},
                                   {nullptr, nullptr}};
    // A result of -1 means the whole list loaded; anything else is treated as a failure.
    if (obsys_LoadList(parts) != -1)
    {
      std::printf("%s", kMemoryMessage);
      return;
    }
  }
  // 9. The effects of the player and high kinds.
  if (kind == BOAT_LOD_PLAYER || kind == BOAT_LOD_HIGH)
  {
    // 15 named entries and 17 fire textures fill 32 of the 34 places; the zeroed rest ends the
    // list.
    ObsysLoadPair effects[16 + MISSBEHAVE_FIRE_TEXTURES + 1] = {};
    int k = 0;
    effects[k++] = {&s_prop.mesh, "GBBBOATPRP0"};
    static const char* const kA[4] = {"GBFMISS_AH1", "GBFMISS_AH2", "GBFMISS_AH3", "GBFMISS_AH4"};
    static const char* const kB[4] = {"GBFMISS_BH1", "GBFMISS_BH2", "GBFMISS_BH3", "GBFMISS_BH4"};
    for (int i = 0; i < 4; ++i)
      effects[k++] = {&s_flameA[i], kA[i]};
    for (int i = 0; i < 4; ++i)
      effects[k++] = {&s_flameB[i], kB[i]};
    effects[k++] = {&s_ignition, "GBFMISSFLP1"};
    effects[k++] = {&s_flameCore, "GBFMISS_AH0"};
    effects[k++] = {&s_glow, "GBFMISSFLPA"};
    effects[k++] = {&s_flameHigh, "GBFMISS_CH1"};
    effects[k++] = {&s_prop.texture, "TBBBOATPR10"};
    effects[k++] = {&s_prop.blurTexture, "TBBBOATPR11"};
    for (int i = 0; i < MISSBEHAVE_FIRE_TEXTURES; ++i)
      effects[k++] = {&s_fireTextures[i], kFireTextureNames[i]};
    if (obsys_LoadList(effects) != -1)
    {
      std::printf("%s", kMemoryMessage);
      return;
    }
  }
  // 10.
  boatkit::Finish(racer, kind, textureBefore, "Rizi Dovuzu");
}

// Supplies the steps that boatkit::BoosterStep runs for the sequence; Deploy and Stow return true
// on the frame they finish. Fan speeds are negative throughout, so "faster" means further below
// zero.
void missbehave_BoosterStep(RacerRecord* racer, MissBehaveState* s)
{
  // The mast rises on a curve over 40 frames and sinks over 25; the fan spins up with it, runs
  // with the fire button while deployed and winds down as it stows.
  struct Steps : boatkit::BoosterSteps
  {
    MissBehaveState* s;
    RacerRecord* racer;
    void Arm()
    {
      s->boosterCount = 0;
      s->raise = 0.0f;
      // The fan must start from a value other than 0, because Deploy only multiplies it and 0
      // would never grow.
      s->fanSpeed = -4.0f;
      s->raiseHeight = 0.0f;
    }
    bool Deploy()
    {
      // The added 0.01 gets the curve off zero, and the product term makes it steepest near the
      // middle: 0, 0.01, 0.0211, 0.0333 and so on.
      s->raise += s->raise * (1.0f - s->raise) * 0.109102f + 0.01f;
      s->raiseHeight = s->raise * kMastHeight;
      ++s->boosterCount;
      // From -4 the speed passes -130 on the 37th frame and is held there for the rest of the
      // rise.
      s->fanSpeed *= 1.1f;
      if (s->fanSpeed < -130.0f)
        s->fanSpeed = -130.0f;
      if (s->boosterCount <= 39)
        return false;
      // The curve need not end exactly at 1, so the height is set outright. Progress goes back to
      // 0 while raiseHeight alone keeps the mast up.
      s->raise = 0.0f;
      s->raiseHeight = kMastHeight;
      s->fanSpeed = -130.0f;
      return true;
    }
    void Hold()
    {
      if (missbehave_FireButton(racer))
      {
        // Holding the button takes the fan from -130 to -1900 in 32 frames; letting go takes 76
        // frames to come back.
        s->fanSpeed *= 1.09f;
        if (s->fanSpeed < -1900.0f)
          s->fanSpeed = -1900.0f;
      }
      else
      {
        s->fanSpeed *= 0.965f;
        if (s->fanSpeed > -130.0f)
          s->fanSpeed = -130.0f;
      }
    }
    void Retract()
    {
      s->boosterCount = 0;
      // Deploy left the progress at 0, so it must be put back to 1 before Stow can count it down.
      s->raise = 1.0f;
      s->raiseHeight = kMastHeight;
    }
    bool Stow()
    {
      // The fan keeps about 19 percent of its speed over the 25 frames, -130 falling to about -24,
      // and is then stopped outright.
      s->fanSpeed *= 0.935f;
      if (s->fanSpeed > 0.0f)
        s->fanSpeed = 0.0f;
      // 25 steps of 0.04 make 1; the final assignments clear whatever rounding leaves.
      s->raise -= 0.04f;
      s->raiseHeight = s->raise * kMastHeight;
      ++s->boosterCount;
      if (s->boosterCount <= 24)
        return false;
      s->boosterCount = 0;
      s->raise = 0.0f;
      s->fanSpeed = 0.0f;
      s->raiseHeight = 0.0f;
      return true;
    }
  };
  boatkit::BoosterStep(racer, s, Steps{{}, s, racer});
}

void missbehave_FireStep(RacerRecord* racer, MissBehaveState* s)
{
  // The shared fire code works on a BoatFire, so the record's fire fields go out to one and must
  // be put back afterwards. Only the player kind passes its engine light; the others pass null.
  BoatFire f = boatfire_Get(*s);
  boatfire_NineStateStep(racer, &f,
                         racer->lodKind == BOAT_LOD_PLAYER ? &s->engineLight.light : nullptr);
  boatfire_Put(*s, f);
}

void missbehave_Update(WorldOb* ob)
{
  RacerRecord* racer;
  MissBehaveState* s = boatkit::UpdatedState<MissBehaveState>(ob, &racer);
  if (!s)
    return;
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    // Full steer turns the fins by 8191 units, about 45 degrees, against the sign of the steering.
    // Each update closes a fifth of the gap.
    const auto target = static_cast<int32_t>(racer->controls.steer * -8191.875f);
    s->finAngle = math_LerpAngle(s->finAngle, target, 0.2f) & 0xFFFF;
    // Runs before the booster step, so the fan turns by the speed the previous update left.
    s->fanAngle += static_cast<int32_t>(s->fanSpeed);
  }
  missbehave_BoosterStep(racer, s);
  missbehave_FireStep(racer, s);
  if (s->fireOn && racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
  {
    // One template serves all boats of this type, so position and owner are written just before
    // each allocation.
    PoolParticle& t = missbehave_FireTemplate;
    t.x = ob->orient.pos[0];
    t.y = ob->orient.pos[1];
    t.z = ob->orient.pos[2];
    (&t.flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(racer);
    particle_Alloc(&t, 0);
  }
}

void missbehave_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  // The colour state is saved before the doubling below, and both later ways out restore it.
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  float r, g, b, intensity;
  mesh3d_GetColor(&r, &g, &b, &intensity);
  mesh3d_SetColor(2.0f * r, 2.0f * g, 2.0f * b, 1.0f);
  MissBehaveState* s = boatkit::StateOf<MissBehaveState>(racer);
  if (racer->loadStatus == 0 || !s || !s->hulls[0])
  {
    mesh3d_RestoreColorState(saved);
    return;
  }
  const bool flash = (racer->physBoat.status & BOAT_HULL_CHARGED) != 0;
  const float w = mesh3d_GetColorW();
  if (flash)
  {
    // The phase of 13 per slot keeps boats that are charged together from flashing in step.
    const float v = boattypes_FlashGrey(gameloop_FrameCounter, s->phase);
    mesh3d_SetColor(v, v, v, 1.0f);
    mesh3d_SetColorW(w);
  }
  if (racer->lodKind == BOAT_LOD_DRONE)
  {
    mesh3d_DrawObjectLODs(ee::HostPtr<Mesh3dObject>(s->hulls[0]), 15, 1);
  }
  else
  {
    boats_ExchangeLightColors(0);
    // Slot 17 is shared by the boats, so it is rewritten for each one before its hull is drawn. An
    // intensity of 0 to 0.75 gives 0.25 to 1 times slot 2, and black when the fire is off.
    float* glow = light_ColorSlots[17];
    const float f = s->fireOn ? s->fireIntensity + 0.25f : 0.0f;
    for (int c = 0; c < 3; ++c)
      glow[c] = light_ColorSlots[2][c] * f;
    if (racer->lodKind == BOAT_LOD_HIGH)
    {
      auto* hull = ee::HostPtr<Mesh3dObject>(s->boosterState == 0 || !s->hulls[1] ? s->hulls[0]
                                                                                  : s->hulls[1]);
      int level = 0;
      Mesh3dObject* pick = mesh3d_SelectLOD(hull, &level);
      if (pick)
        mesh3d_DrawObject(pick, 15, 1);
      // The propeller is drawn only with the nearest level of detail; a null pick draws nothing at
      // all.
      if (pick && level == 0 && racer->loadStatus == 3)
        DrawPropeller(racer, s);
    }
    else
    {
      // Booster state 0 uses hull 0, state 2 hull 1, and the moving states 1 and 3 hull 2. A hull
      // that is not there falls back to hull 0.
      const int h = s->boosterState == 0 ? 0 : s->boosterState == 2 ? 1 : 2;
      Draw(ee::HostPtr<void>(s->hulls[h] ? s->hulls[h] : s->hulls[0]));
      if (racer->loadStatus >= 2)
      {
        Xform xf;
        xform_RotYTrans(&xf, s->finAngle, -2.25f, 0.0f, -8.0f);
        DrawAt(s_fin, &xf);
        xform_RotYTrans(&xf, s->finAngle, 2.25f, 0.0f, -8.0f);
        DrawAt(s_fin, &xf);
        xform_RotZTrans(&xf, s->fanAngle, 0.0f, 1.6f + s->raiseHeight, 0.0f);
        mstack_Push(&xf);
        const float alpha = mesh3d_GetColorW();
        // Up to 300 units a frame the plain fan is drawn, from 1700 only the blurred one. Between
        // them the two cross-fade: at -1000 the blur is (1000 - 300) / 1400 = 0.5, so both show at
        // half alpha.
        if (s->fanSpeed >= -300.0f)
        {
          Draw(s_fan);
        }
        else if (s->fanSpeed > -1700.0f)
        {
          const float blur = (-s->fanSpeed - 300.0f) / 1400.0f;
          // The blur mesh is shared by two cases, wearing the plain fan's texture during the
          // cross-fade and its own at full speed, so each case sets it first.
          SetTexture(s_fanBlur, s_fanTexture);
          mesh3d_SetAlpha(blur);
          Draw(s_fanBlur);
          mesh3d_SetAlpha(1.0f - blur);
          Draw(s_fan);
          mesh3d_SetAlpha(alpha);
        }
        else
        {
          SetTexture(s_fanBlur, s_fanBlurTexture);
          Draw(s_fanBlur);
        }
        mstack_Pop();
        // The separate mast is drawn only while it moves, together with hull 2.
        if (s->boosterState == 1 || s->boosterState == 3)
        {
          xform_Translation(&xf, 0.0f, s->raiseHeight, 0.0f);
          DrawAt(s_mast, &xf);
        }
        if (racer->loadStatus == 3)
          DrawPropeller(racer, s);
      }
    }
    boats_ExchangeLightColors(1);
  }
  if (flash)
    mesh3d_SetColorW(w);
  mesh3d_RestoreColorState(saved);
}

void missbehave_DrawEffects(PoolParticle* particle)
{
  auto* racer = ee::HostPtr<RacerRecord>((&particle->flags)[MISSBEHAVE_OWNER_WORD]);
  MissBehaveState* s = boatkit::StateOf<MissBehaveState>(racer);
  WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
  if (!s || !ob)
    return;
  boatkit::EffectsFrame drawn;
  drawn.Open(ob);
  // The key is shifted for this drawing only and must be moved back by the same amount; the early
  // return above comes before the shift.
  ps2mesh_DrawingKey -= 3000.0f;
  const float alpha = particle->f[4];
  if (s->fireOn)
  {
    const bool igniting = s->fireCount < 7;
    // fireCount picks the texture and the stage: 0 to 6 show the ignition mesh, 7 and up the
    // flames. A count past the table falls back to texture 0.
    void* texture = s_fireTextures[s->fireCount < MISSBEHAVE_FIRE_TEXTURES ? s->fireCount : 0];
    if (igniting)
      SetTexture(s_ignition, texture);
    else
    {
      const int f = s->flicker >= 0 && s->flicker < 4 ? s->flicker : 0;
      SetTexture(s_flameHigh, texture);
      SetTexture(s_flameA[f], texture);
      SetTexture(s_flameB[f], texture);
    }
    mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const Xform& nozzle : s_nozzles)
    {
      mstack_Push(&nozzle);
      if (igniting)
      {
        boatkit::PushBillboardZ();
        mesh3d_SetAlpha(alpha);
        Draw(s_ignition);
        mstack_Pop();
      }
      else
      {
        const int f = s->flicker >= 0 && s->flicker < 4 ? s->flicker : 0;
        // Drawn afresh for each nozzle, so the two glows flicker independently between 0.7 and 1.
        mesh3d_SetAlpha(0.7f + 0.3f * rand_Float());
        Draw(s_glow);
        mesh3d_SetAlpha(alpha);
        // The player kind layers three flame meshes in place; the high kind makes do with one that
        // is turned to the camera.
        if (racer->lodKind == BOAT_LOD_PLAYER)
        {
          Draw(s_flameB[f]);
          Draw(s_flameCore);
          Draw(s_flameA[f]);
        }
        else
        {
          boatkit::PushBillboardZ();
          Draw(s_flameHigh);
          mstack_Pop();
        }
      }
      mstack_Pop();
    }
  }
  ps2mesh_DrawingKey += 3000.0f;
  drawn.Close();
}
