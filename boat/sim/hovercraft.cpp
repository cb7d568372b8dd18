// hovercraft.cpp -- the Hovercraft: set-up at the player and high kinds, the booster sequence
// over the housing animation, the nine-state fire, the fans, and the drawing of hull, housings,
// fan blades and fire.
#include "boat/sim/hovercraft.h"

#include <cstdio>
#include <initializer_list>

#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

namespace ee = console::ee;
using namespace boatkit;

// Loads, animates and draws one boat type with two swivelling fan housings. hovercraft_Init sets
// the shared nozzle offset and hovercraft_Load fills a racer's state and the shared meshes.
// hovercraft_Update then advances booster, fire, steering yaw and fan angles, and spawns a
// particle from the template below. hovercraft_Draw stores the two housing transforms, which
// hovercraft_DrawEffects reads back when that particle is drawn, so blades and fire sit where the
// housings were last drawn.
PoolParticle hovercraft_FireTemplate;

namespace
{
constexpr int kBoat = 11;
// The boat's texts spell it two ways.
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF THE HOVERCRAFT!\n";
constexpr const char* kEffectsMessage = "NOT ENOUGH MEMORY FOR ALL OF HOVERCRAFT!\n";
// Housing position relative to the hull; the left housing uses the negated x.
constexpr float kHousingX = 6.0f, kHousingY = 7.0f, kHousingZ = -7.1f;

void* s_housing[3]; // stowed, deployed, unfolding
void* s_liftFan;
void* s_blades;
void* s_bladesBlur;
FlameMeshes s_flames;
void* s_unusedIgnition;
void* s_fireTextures[MISSBEHAVE_FIRE_TEXTURES];
void* s_exhaust[5];
Xform s_nozzle;
} // namespace

int hovercraft_Init()
{
  // Pushed on top of a housing's transform, this puts the fire 2.3 behind the housing origin and
  // lets it swing with the steering.
  xform_Translation(&s_nozzle, 0.0f, 0.0f, -2.3f);
  return 1;
}

void hovercraft_BladeAlphas(float throttle, float* slow, float* blurred)
{
  // The two alphas always add up to 1, cross-fading sharp blades into blurred ones: throttle 0.5
  // gives 0.45 and 0.55. From about 0.91 upward just the blur is left; zero or reverse throttle
  // shows just the sharp blades.
  float a = 1.1f * throttle;
  a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
  *slow = 1.0f - a > 0.0f ? 1.0f - a : 0.0f;
  *blurred = a > 0.0f ? a : 0.0f;
}

void hovercraft_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  auto* s = BeginPlayerOrHigh<HovercraftState>(
      racer, kind, "THE HOVERCRAFT", "ERROR: WHY IS THE HOVERCRAFT BEING LOADED AS A DRONE?\n");
  if (!s)
    return;
  s->phase = slot * 3;
  // Gives the effects draw valid transforms to read even before hovercraft_Draw has stored real
  // ones.
  xform_Identity(&s->leftHousing);
  xform_Identity(&s->rightHousing);
  BoatHullBounds bounds{};
  void* collision = nullptr;
  // The high kind takes its bounds and collision from the player hull, so it cannot load when that
  // hull cannot be borrowed.
  if (kind == BOAT_LOD_HIGH && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&hovercraft_FireTemplate, hovercraft_DrawEffects);
  if (wantLight)
    InitEngineLight(&s->engineLight, racer->worldOb.get(), 15, 0.0f, 5.0f, -15.0f);
  const size_t textureBefore = FreeTexture();
  static const char* const kPlayer[3] = {"GBBHOVRHUP0", "GBBHOVRHUP0", "GBBHOVRHUP0"};
  static const char* const kHigh[3] = {"GBBHOVRHUH0", "GBBHOVRHUH1", nullptr};
  if (!LoadHulls(kind == BOAT_LOD_PLAYER ? kPlayer : kHigh, kind, s->hulls, racer, &bounds,
                 collision, kMessage))
    return;
  // A failure further down leaves the status at 1: the hull counts as loaded, but the housings
  // wait for 2 and the effects particle for 3.
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {{&s_housing[0], "GBBHOVRENP0"},
                                   {&s_housing[2], "GBBHOVRENP2"},
                                   {&s_housing[1], "GBBHOVRENP1"},
                                   {&s_liftFan, "GBBHOVRFAPM"},
                                   {&s_blades, "GBBHOVRFAPT"},
                                   {&s_bladesBlur, "GBBHOVRFAPU"},
                                   {nullptr, nullptr}};
    if (!LoadList(parts, kMessage))
      return;
  }
  // Loaded for the high kind too, although its housings are not animated, because the frame count
  // sets the length of the booster sequence.
  if (!anim_Load("ABBHOVRENP0", &s->housingAnim))
  {
    std::printf("%s", kMessage);
    return;
  }
  s->boosterFrames = s->housingAnim.anim->frameCount;
  // Zero-filled, so the entry after the last one added is the null pair that ends the list. Any
  // further load needs the array enlarged to keep that entry.
  ObsysLoadPair effects[14 + MISSBEHAVE_FIRE_TEXTURES + 5 + 1] = {};
  int k = 0;
  const FlameNames flames("GBFHOVR");
  AddNineStateFireLoads(flames, &s_flames, s_fireTextures, effects, &k);
  effects[k++] = {&s_unusedIgnition, "GBFHOVRFLP1"};
  static const char* const kExhaust[5] = {"TBBEXHABU50", "TBBEXHABU51", "TBBEXHABU52",
                                          "TBBEXHABU53", "TBBEXHABU54"};
  for (int i = 0; i < 5; ++i)
    effects[k++] = {&s_exhaust[i], kExhaust[i]};
  if (!LoadList(effects, kEffectsMessage))
    return;
  boatkit::Finish(racer, kind, textureBefore, "Hovercraft");
}

void hovercraft_UpdateBooster(RacerRecord* racer, HovercraftState* s)
{
  // The housings' animation is the booster's: deployed at its last frame, stowed back to 0.
  boatparts_RecordedBoosterStep(racer, {&s->boosterState, &s->boosterCount, &s->fireState, nullptr},
                                s->boosterFrames, 0);
}

void hovercraft_UpdateFire(RacerRecord* racer, HovercraftState* s)
{
  // Runs before the status and hidden tests, so the fire state keeps advancing while nothing is
  // spawned.
  FireStep(racer, s);
  // The effects draw carries the fan blades too, so the particle goes out every frame.
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    Spawn(&hovercraft_FireTemplate, racer);
}

void hovercraft_Update(WorldOb* ob)
{
  RacerRecord* racer;
  HovercraftState* s = UpdatedState<HovercraftState>(ob, &racer);
  if (!s)
    return;
  // The booster step is handed fireState, so it goes before the fire step, which then works from
  // this frame's value.
  hovercraft_UpdateBooster(racer, s);
  hovercraft_UpdateFire(racer, s);
  // Moves 15 percent of the way to the target each frame, opposite in sign to the steering: full
  // steer from rest gives -1092, then -2020.2.
  s->housingYaw = 0.15f * (racer->controls.steer * -7280.0f) + 0.85f * s->housingYaw;
  // The 16-bit wrap makes this a backward step of 4550: 10000 becomes 70986, which wraps to 5450.
  s->liftFanAngle = static_cast<uint16_t>(s->liftFanAngle + 60986u);
  const float target = racer->controls.throttle > 0.0f ? 6666.0f : 4350.0f;
  // Closes a tenth of the gap each frame, so the fans spin up gradually: from 4350 with throttle
  // on, the next speed is 4581.6. The lower target keeps them turning at idle and in reverse.
  s->fanSpeed = 0.1f * target + 0.9f * s->fanSpeed;
  s->fanAngle += static_cast<int32_t>(s->fanSpeed);
}

void hovercraft_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  HovercraftState* s = StateOf<HovercraftState>(racer);
  DrawFrame frame;
  if (!OpenFireBoat(&frame, racer, s))
    return;
  // No housing mesh is drawn for the high kind, but the transforms are still stored, unsteered,
  // because its fire is placed by them.
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    DrawHighHull(s->hulls, s->boosterState);
    xform_Translation(&s->leftHousing, -kHousingX, kHousingY, kHousingZ);
    xform_Translation(&s->rightHousing, kHousingX, kHousingY, kHousingZ);
  }
  else
  {
    DrawPlayerHull(s->hulls, s->boosterState);
    const int32_t yaw = static_cast<int32_t>(s->housingYaw);
    xform_RotYTrans(&s->leftHousing, yaw, -kHousingX, kHousingY, kHousingZ);
    xform_RotYTrans(&s->rightHousing, yaw, kHousingX, kHousingY, kHousingZ);
    if (racer->loadStatus >= 2)
    {
      // Any state other than 0 and 2 is a move between the poses and takes the unfolding mesh.
      void* mesh = s->boosterState == 0   ? s_housing[0]
                   : s->boosterState == 2 ? s_housing[1]
                                          : s_housing[2];
      // Deployed, the count stands at the frame count: the last frame holds the pose.
      int32_t f = s->boosterCount;
      if (f >= s->boosterFrames)
        f = s->boosterFrames - 1;
      // Must follow the upper clamp, which yields -1 when the animation has no frames.
      if (f < 0)
        f = 0;
      for (const Xform* xf : {&s->leftHousing, &s->rightHousing})
      {
        mstack_Push(xf);
        anim_DrawFrame(static_cast<Mesh3dObject*>(mesh), &s->housingAnim, f);
        mstack_Pop();
      }
    }
  }
  CloseLit(&frame);
}

void hovercraft_DrawEffects(PoolParticle* particle)
{
  BoatEffects<HovercraftState> drawn(particle);
  if (!drawn.Open(true))
    return;
  const RacerRecord* racer = drawn.racer;
  const HovercraftState* s = drawn.s;
  const float alpha = particle->f[4];
  mesh3d_SetAlpha(alpha);
  const Xform* housings[2] = {&s->leftHousing, &s->rightHousing};
  // The fan and blade meshes are loaded for the player kind alone, so other kinds skip straight to
  // the fire.
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    Xform xf;
    xform_RotYTrans(&xf, s->liftFanAngle, 0.0f, 4.3f, 2.6f);
    DrawAt(s_liftFan, &xf);
    float slow, blurred;
    hovercraft_BladeAlphas(racer->controls.throttle, &slow, &blurred);
    for (const Xform* h : housings)
    {
      // Housing first, spin second: the blades turn about the housing's own z axis and follow its
      // steering yaw. Both pushes are undone by the PopN(2) below.
      mstack_Push(h);
      xform_RotationZ(&xf, s->fanAngle);
      mstack_Push(&xf);
      if (slow > 0.0f)
      {
        mesh3d_SetAlpha(slow);
        Draw(s_blades);
      }
      if (blurred > 0.0f)
      {
        mesh3d_SetAlpha(blurred);
        Draw(s_bladesBlur);
      }
      mstack_PopN(2);
    }
  }
  // The particle arrives even without fire, for the blades' sake, so the fire needs its own test
  // here.
  if (s->fireOn)
  {
    // Chosen once, outside the loop, so both housings show the same flame frame.
    const int f = SetFireTextures(&s_flames, s_fireTextures, MISSBEHAVE_FIRE_TEXTURES, s->fireCount,
                                  s->flicker);
    for (const Xform* h : housings)
    {
      mstack_Push(h);
      mstack_Push(&s_nozzle);
      PushBillboardZ();
      DrawFire(s_flames, racer, s->fireCount, f, alpha, true);
      mstack_PopN(3);
    }
  }
  drawn.Close();
}
