// cutthroat.cpp -- the Der Izuriv: set-up, steering fins, the six-state booster, the pulse, the
// pilot-flame fire, and the drawing of the hull, fins, irises, engines, top fins and propeller.
#include "boat/sim/cutthroat.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

namespace
{
constexpr int kBoat = 5;
constexpr const char* kMemoryMessage = "NOT ENOUGH MEMORY FOR ALL OF DER IZURIV!\n";
// Folded engine offset and scale. Ten booster steps of 0.185 and 0.033 take them to 0 and 1, so
// these values, the step sizes and the step counts must change together.
constexpr float kSlide = 1.85f;
constexpr float kSmall = 0.67f;

// These meshes are shared by all boats of this type and are filled when a player-detail boat
// loads.
void* s_engines[2];   // "GBBCUTTENP1", "GBBCUTTENP2"
void* s_topFins[2];   // "GBBCUTTFIP1", "GBBCUTTFIP2"
void* s_steerFins[2]; // "GBBCUTTFPP1", "GBBCUTTFPP2"
void* s_petals[8];
PilotFireSet s_fire;
BoatPropeller s_prop;
PoolParticle s_template;
Xform s_hinges[2], s_hingesInverse[2];
Xform s_petalBack[8]; // from each petal's hinge back to the origin
Xform s_engineBack[2];

struct Petal
{
  float at[3];
  int axis; // 0 X, 1 Y
  int sign;
};
// Four petals surround each engine point, the first four on the negative x side. Petals facing
// each other across the opening turn on the same axis with opposite signs.
const Petal kPetals[8] = {{{-3.97f, 2.602f, -7.133f}, 0, 1},   {{-2.823f, 1.785f, -7.133f}, 1, -1},
                          {{-3.964f, 0.969f, -7.133f}, 0, -1}, {{-5.109f, 1.705f, -7.133f}, 1, 1},
                          {{3.97f, 2.602f, -7.133f}, 0, 1},    {{5.109f, 1.705f, -7.133f}, 1, -1},
                          {{3.964f, 0.969f, -7.133f}, 0, -1},  {{2.823f, 1.785f, -7.133f}, 1, 1}};
const float kEnginePoints[2][3] = {{-3.965f, 1.78f, -6.665f}, {3.965f, 1.78f, -6.665f}};

// One step of an accelerating curve. The rates used below are fitted to the step counts: from
// 0.01, 19 steps at 0.1479625 or 9 steps at 0.47393683 arrive at about 1.0. Changing a count
// without its rate makes the motion stop short or overshoot.
float Grow(float p, float k)
{
  return p + (0.01f + k * p);
}

// e moved by a truncated 0.15 of the way to the goal.
int32_t FinStep(int32_t e, float goal)
{
  return e + static_cast<int32_t>(0.15f * (goal - static_cast<float>(e)));
}

// a then b then c (a(b(c(p)))).
void Compose(Xform* out, const Xform* a, const Xform* b, const Xform* c)
{
  Xform ab;
  xform_Mul(&ab, a, b);
  xform_Mul(out, &ab, c);
}

// Draws the parts that move while the booster opens or folds. A part at its rest value is drawn as
// modelled; the others are carried to the origin, turned or scaled there and put back, so they
// move about their own point.
void DrawMovingParts(const CutthroatState* s)
{
  for (int i = 0; i < 8; ++i)
  {
    if (s->irisAngle == 0)
    {
      boatkit::Draw(s_petals[i]);
      continue;
    }
    const Petal& p = kPetals[i];
    Xform at, turn, xf;
    xform_Translation(&at, p.at[0], p.at[1], p.at[2]);
    if (p.axis == 0)
      xform_RotationX(&turn, p.sign * s->irisAngle);
    else
      xform_RotationY(&turn, p.sign * s->irisAngle);
    Compose(&xf, &at, &turn, &s_petalBack[i]);
    boatkit::DrawAt(s_petals[i], &xf);
  }
  if (s->enginesOut)
    for (int i = 0; i < 2; ++i)
    {
      // The booster sets the slide to exactly 0 when opening ends, so float error left by the ten
      // subtractions does not keep this test from passing.
      if (!(s->engineSlide > 0.0f))
      {
        boatkit::Draw(s_engines[i]);
        continue;
      }
      Xform at, scale, xf;
      xform_Translation(&at, kEnginePoints[i][0], kEnginePoints[i][1],
                        kEnginePoints[i][2] + s->engineSlide);
      xform_UniformScale(&scale, s->engineScale);
      Compose(&xf, &at, &scale, &s_engineBack[i]);
      boatkit::DrawAt(s_engines[i], &xf);
    }
  // The top fins need no move back to the origin: their meshes are turned first and then placed.
  // The two sides mirror each other in x and in angle.
  if (s->topFinAngle != 0)
  {
    Xform xf;
    xform_RotYTrans(&xf, s->topFinAngle, 0.633f, 3.407f, -7.688f);
    boatkit::DrawAt(s_topFins[1], &xf);
    xform_RotYTrans(&xf, -s->topFinAngle, -0.633f, 3.407f, -7.688f);
    boatkit::DrawAt(s_topFins[0], &xf);
  }
}

// The inverse hinge brings the fin into the hinge's tilted frame, where a plain X rotation is the
// steering motion, and the hinge transform takes it back.
void DrawSteeringFin(int side, int32_t angle)
{
  if (angle == 0)
  {
    boatkit::Draw(s_steerFins[side]);
    return;
  }
  Xform turn, xf;
  xform_RotationX(&turn, angle);
  Compose(&xf, &s_hinges[side], &turn, &s_hingesInverse[side]);
  boatkit::DrawAt(s_steerFins[side], &xf);
}
} // namespace

// Builds the fixed transforms that the draw functions read, so it must run before any boat of this
// type is drawn.
int cutthroat_Init()
{
  xform_FromEulerPos(&s_hinges[0], 1216, 0, 1419, -9.062f, 1.127f, -2.964f);
  xform_FromEulerPos(&s_hinges[1], -1216, 0, -1419, 6.491f, 1.479f, -3.265f);
  for (int i = 0; i < 2; ++i)
  {
    xform_Copy(&s_hingesInverse[i], &s_hinges[i]);
    xform_Invert(&s_hingesInverse[i]);
    xform_Translation(&s_engineBack[i], -kEnginePoints[i][0], -kEnginePoints[i][1],
                      -kEnginePoints[i][2]);
  }
  for (int i = 0; i < 8; ++i)
    xform_Translation(&s_petalBack[i], -kPetals[i].at[0], -kPetals[i].at[1], -kPetals[i].at[2]);
  xform_Translation(&s_fire.nozzles[0], -3.965f, 1.747f, -9.69f);
  xform_Translation(&s_fire.nozzles[1], 3.965f, 1.747f, -9.69f);
  s_fire.variant = BOATFIRE_BOAT_GLOW;
  return 1;
}

void cutthroat_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  if (!racer)
    return;
  BoatHullBounds bounds{};
  void* collision = nullptr;
  auto* s = static_cast<CutthroatState*>(boatparts_Begin(kBoat, kind, racer, sizeof(CutthroatState),
                                                         "DER IZURIV", &bounds, &collision));
  if (!s)
    return;
  // Slots are 11 frames apart in the pulse, so boats of this type do not throb together.
  s->phase = slot * 11;
  s->pulse = 0.75f;
  s->engineSlide = kSlide;
  s->engineScale = kSmall;
  // The template is shared too; it routes the spawned particles to cutthroat_DrawEffects.
  boatkit::InitTemplate(&s_template, cutthroat_DrawEffects);
  WorldOb* ob = racer->worldOb.get();
  if (wantLight && ob)
  {
    // Range 25, and it also lights its own boat.
    const float offset[3] = {0.0f, 4.5f, -8.5f};
    boatparts_AttachLight(&s->engineLight, ob, 15, offset, 25.0f, WORLDLIGHT_LIGHTS_OWNER);
  }
  const uint32_t texture = boatparts_FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMemoryMessage))
    return;
  // Draw uses this status as a gate: the hull alone at 1, steering fins and moving parts from 2,
  // and the propeller at 3. The flame particle also waits for 3.
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    // Six entries are given here and eight petals fill 6 to 13. The last of the 15 stays null and
    // ends the list.
    ObsysLoadPair parts[15] = {{&s_engines[0], "GBBCUTTENP1"},   {&s_engines[1], "GBBCUTTENP2"},
                               {&s_topFins[0], "GBBCUTTFIP1"},   {&s_topFins[1], "GBBCUTTFIP2"},
                               {&s_steerFins[0], "GBBCUTTFPP1"}, {&s_steerFins[1], "GBBCUTTFPP2"}};
    static const char* const kPetalNames[8] = {"GBBCUTTDRP1", "GBBCUTTDRP2", "GBBCUTTDRP3",
                                               "GBBCUTTDRP4", "GBBCUTTDRP5", "GBBCUTTDRP6",
                                               "GBBCUTTDRP7", "GBBCUTTDRP8"};
    for (int i = 0; i < 8; ++i)
      parts[6 + i] = {&s_petals[i], kPetalNames[i]};
    if (!boatkit::LoadList(parts, kMemoryMessage))
      return;
  }
  // Drones finish here, without a propeller or pilot flame being loaded.
  if (kind == BOAT_LOD_DRONE)
  {
    boatkit::Finish(racer, kind, texture, "Der Izuriv");
    return;
  }
  if (!boatparts_LoadPropellerAndPilotFire(&s_prop, &s_fire, "GBFCUTT", "GBBCUTT", nullptr,
                                           kMemoryMessage))
    return;
  boatkit::Finish(racer, kind, texture, "Der Izuriv");
}

// Advances the booster by one update. The states run 0 folded, 1 opening, 2 raising the top fins,
// 3 boosting, 4 lowering the top fins, 5 closing, and back to 0. The pickup seconds are looked at
// only in states 0 and 3, so a started movement is completed. The physics is told of the change on
// entering 1, 3, 5 and 0.
void cutthroat_UpdateBooster(RacerRecord* racer, CutthroatState* s)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  switch (s->boosterState)
  {
  case 0:
    if (!seconds)
      return;
    s->boosterState = 1;
    s->topFinAngle = 0;
    s->irisAngle = static_cast<int32_t>(10350.0f * 0.01f);
    s->enginesOut = 0;
    s->engineSlide = kSlide;
    s->engineScale = kSmall;
    s->fireState = 0;
    s->progress = 0.01f;
    s->boosterCount = 1;
    phys_SetBoosterState(&racer->physBoat, 1);
    return;
  case 1: // opening runs to the end whatever the seconds do
    if (s->boosterCount < 20)
    {
      s->progress = Grow(s->progress, 0.1479625f);
      s->irisAngle = static_cast<int32_t>(10350.0f * s->progress);
      // Counts 10 to 19 give the ten engine steps, so the engines start out when the irises are
      // partly open.
      if (s->boosterCount >= 10)
      {
        s->enginesOut = 1;
        s->engineSlide -= 0.185f;
        s->engineScale += 0.033000004f;
      }
      ++s->boosterCount;
      return;
    }
    // The last step left the angle near 10350, so the irises swing slightly too far and settle
    // back to 9648. The exact slide and scale also remove rounding error.
    s->irisAngle = 9648;
    s->engineSlide = 0.0f;
    s->engineScale = 1.0f;
    s->boosterState = 2;
    s->progress = 0.01f;
    s->topFinAngle = static_cast<int32_t>(8800.0f * 0.01f) + 1190;
    s->boosterCount = 1;
    s->fireState = 2;
    return;
  case 2:
    if (s->boosterCount < 10)
    {
      s->progress = Grow(s->progress, 0.47393683f);
      s->topFinAngle = static_cast<int32_t>(8800.0f * s->progress) + 1190;
      ++s->boosterCount;
      return;
    }
    // The fins likewise pass their resting angle, reaching about 9990 before they settle at 9467.
    s->topFinAngle = 9467;
    s->boosterState = 3;
    s->progress = 0.0f;
    s->boosterCount = 0;
    // The power-up starts here, 30 updates after the opening began, and not when the pickup
    // arrives. The second argument is 1 for the local racer.
    powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
    s->fireState = 5;
    phys_SetBoosterState(&racer->physBoat, 2);
    return;
  case 3:
    if (seconds)
      return;
    s->boosterState = 4;
    s->progress = 0.0f;
    s->boosterCount = 0;
    s->irisAngle = 9648;
    s->fireState = 3;
    return;
  case 4: // folding runs to the end even if a new pickup arrives
    if (s->boosterCount < 10)
    {
      s->progress = Grow(s->progress, 0.47393683f);
      // Runs from 9412 on the first of ten steps down to about 3967. The fixed 175 steps that
      // follow carry on from there.
      s->topFinAngle = static_cast<int32_t>(5500.0f * (1.0f - s->progress)) + 3967;
      ++s->boosterCount;
      return;
    }
    s->topFinAngle -= 175;
    s->boosterState = 5;
    s->progress = 0.0f;
    s->boosterCount = 0;
    phys_SetBoosterState(&racer->physBoat, 3);
    return;
  case 5:
    if (s->boosterCount < 20)
    {
      // Twenty steps of 175 take the fins from 3792 to 292, and the final assignment below closes
      // the rest.
      s->topFinAngle -= 175;
      s->progress = Grow(s->progress, 0.1479625f);
      s->irisAngle = static_cast<int32_t>(9648.0f * (1.0f - s->progress));
      if (s->boosterCount >= 10)
      {
        s->engineSlide += 0.185f;
        s->engineScale -= 0.033000004f;
      }
      ++s->boosterCount;
      return;
    }
    // Puts every value back to its exact folded figure, so errors do not build up over repeated
    // boosts.
    s->irisAngle = 0;
    s->enginesOut = 0;
    s->engineSlide = kSlide;
    s->engineScale = kSmall;
    s->topFinAngle = 0;
    s->boosterState = 0;
    s->progress = 0.0f;
    s->boosterCount = 0;
    phys_SetBoosterState(&racer->physBoat, 0);
    return;
  default:
    return;
  }
}

void cutthroat_Update(WorldOb* ob)
{
  RacerRecord* racer;
  CutthroatState* s = boatkit::UpdatedState<CutthroatState>(ob, &racer);
  if (!s)
    return;
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    // At full steer one fin's goal is 10922, a sixth of 65536, while the other's is 0. With the
    // stick centred both return towards 0.
    const float steer = racer->controls.steer;
    const float right = steer > 0.0f ? 10922.667f * steer : 0.0f;
    const float left = steer < 0.0f ? -10922.667f * steer : 0.0f;
    s->finRight = FinStep(s->finRight, right);
    s->finLeft = FinStep(s->finLeft, left);
  }
  // The booster goes first, so the fire step below sees a fireState changed in this same update.
  cutthroat_UpdateBooster(racer, s);
  // The fire step works on a separate BoatFire, so its results reach the state only through
  // boatfire_Put.
  BoatFire f = boatfire_Get(*s);
  boatfire_PilotStep(racer, &f,
                     racer->lodKind == BOAT_LOD_PLAYER ? &s->engineLight.light : nullptr);
  boatfire_Put(*s, f);
  // Each frame adds 1024 of 65536, giving a 64-frame wave; the pulse swings between 0.3 and 1.0.
  const uint32_t a = ((gameloop_FrameCounter + static_cast<uint32_t>(s->phase)) * 1024u) & 0xFFFFu;
  s->pulse = 0.65f + 0.35f * math_Sin(static_cast<int32_t>(a));
  if ((s->fireOn || s->pilotOn) && racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    boatparts_Spawn(&s_template, racer, ob);
}

void cutthroat_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  CutthroatState* s = boatkit::StateOf<CutthroatState>(racer);
  boatkit::DrawFrame scope;
  if (!scope.OpenHull(racer, s ? s->hulls[0] : 0, s ? s->phase : 0))
    return;
  static const float kProp[1][3] = {{0.0f, -1.12f, -6.827f}};
  // The pulse tints the hull alone. Both branches below restore the previous colour right after
  // the hull, before fins and propeller are drawn.
  const uint32_t second = mesh3d_SetSecondColor(s->pulse, s->pulse, s->pulse, 1.0f);
  boats_ExchangeLightColors(0);
  // The main fire takes precedence, so the pilot glow shows only while fireOn is clear.
  if (s->fireOn)
    boatkit::SetGlow(2, 0.25f + s->fireIntensity);
  else if (s->pilotOn)
    boatkit::SetGlow(15, 0.65f + s->fireIntensity);
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    const int level = boatkit::DrawHighHull(s->hulls, s->boosterState != 0);
    mesh3d_SetSecondColorPacked(second);
    if (level == 0 && racer->loadStatus == 3)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  else
  {
    // Hull 1 goes with full boost, hull 0 with the folded boat and hull 2 with the movements
    // between, when DrawMovingParts adds the separate parts. A hull that is absent falls back to
    // hull 0.
    const int h = s->boosterState == 3 ? 1 : s->boosterState == 0 ? 0 : 2;
    boatkit::Draw(ee::HostPtr<void>(s->hulls[h] ? s->hulls[h] : s->hulls[0]));
    mesh3d_SetSecondColorPacked(second);
    if (racer->loadStatus >= 2)
    {
      DrawSteeringFin(0, s->finLeft);
      DrawSteeringFin(1, s->finRight);
      if (s->boosterState != 0 && s->boosterState != 3)
        DrawMovingParts(s);
    }
    if (racer->loadStatus == 3)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  boatkit::CloseLit(&scope);
}

// Draws the flames for one particle spawned by cutthroat_Update. Close is reached only after a
// successful Open, and the two must stay paired.
void cutthroat_DrawEffects(PoolParticle* particle)
{
  boatkit::BoatEffects<CutthroatState> drawn(particle);
  if (!drawn.Open(false))
    return;
  RacerRecord* racer = drawn.racer;
  CutthroatState* s = drawn.s;
  boatfire_DrawPilotFire(&s_fire, boatfire_Get(*s), racer->lodKind, particle->f[4]);
  drawn.Close();
}
