// mpboat.cpp -- the RE Ravi: set-up at the player and high kinds, the raising booster, the
// nine-state fire, the mast's sweep, tracking and siren, the roof rhythm, and the drawing of
// hull, engine, mast, propeller and, through the one-frame particle spawned every frame, the
// roof lights, the fire and the beacon.
#include "boat/sim/mpboat.h"

#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/game.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "boat/sim/seadog.h"

namespace ee = console::ee;
using namespace boatkit;

// Joins three independent cycles on one boat record: the booster that lifts engine and mast, a
// mast that sweeps, tracks and sounds a siren, and the roof lights' rhythm. Each update advances
// all of them and sends out the effects particle whether or not the fire burns. The mast's
// transform is the link between the two drawings: mpboat_Draw rebuilds it from the current angle
// and height, and mpboat_DrawEffects hangs the beacon on it. Meshes and textures are shared by all
// boats of this type, except the roof glow, which is kept in the record.
PoolParticle mpboat_FireTemplate;

namespace
{
constexpr int kBoat = 10;
constexpr const char* kHullMessage = "NOT ENOUGH MEMORY FOR ALL OF THE SECRET COP BOAT!\n";
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF THE RE RAVI!\n";
constexpr int kSirenVoice = 19;
constexpr float kProp[1][3] = {{0.0f, -2.6f, -18.8f}};

// Two pulses, steps 0-4 and 7-11, then twelve dark steps; a light reads it at its own phase.
const float kRhythm[24] = {0.4f, 0.8f, 0.8f, 0.8f, 0.4f, 0.0f, 0.0f, 0.4f, 0.8f, 0.8f, 0.8f, 0.4f,
                           0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

void* s_mast;
void* s_engine;
void* s_mastHigh;
void* s_beacon[3];
BoatPropeller s_prop;
FlameMeshes s_flames;
void* s_fireTextures[MISSBEHAVE_FIRE_TEXTURES];
Xform s_roofLights[4]; // red left, white left, red right, white right
Xform s_beaconOffset;
Xform s_nozzle;

void NewSweep(MpBoatState* s)
{
  // Picks a new resting angle within 12740 units, about 70 degrees, to either side.
  s->sweepAngle = -12740.0f + 25480.0f * rand_Float();
}

// b . d for a circle within reach, else no.
bool InReach(const TwsRecord* own, const TwsRecord* other, const float* b, float* dot, float* d)
{
  // The outputs count only on a true result: d is then the unit direction to the other boat in x
  // and z, and dot its cosine against b.
  if (!own || !other || !tripwire_PointInCircle(other->x, other->z, own, 175.0f))
    return false;
  d[0] = other->x - own->x;
  d[1] = other->z - own->z;
  Normalise2(d);
  *dot = b[0] * d[0] + b[1] * d[1];
  return *dot > BOAT_WATCH_CONE;
}

void Ease(MpBoatState* s, float aim)
{
  // Closes 15 percent of the gap per update: from 0 towards 1000 the mast goes to 150, then 277.5.
  s->mastAngle = 0.85f * s->mastAngle + 0.15f * aim;
}
} // namespace

float mpboat_Rhythm(int step)
{
  return step >= 0 && step < 24 ? kRhythm[step] : 0.0f;
}

float mpboat_Aim(const float* b, const float* d)
{
  float aim = 12740.0f * 1.5198034f * (b[0] * d[0] + b[1] * d[1] - BOAT_WATCH_CONE);
  // The cross product gives the side. For b = (0, 1), d = (0.6, 0.8) yields 0.6 and keeps the
  // sign, while d = (-0.6, 0.8) yields -0.6 and flips it.
  if (b[1] * d[0] - b[0] * d[1] < 0.0f)
    aim = -aim;
  return aim;
}

int mpboat_Init()
{
  // The order here must match roofPhase, since the effects drawing uses one index for both.
  const float at[4][3] = {{-5.12f, 11.164f, 0.694f},
                          {-3.445f, 11.164f, 1.5439999f},
                          {5.12f, 11.164f, 0.694f},
                          {3.445f, 11.164f, 1.5439999f}};
  for (int i = 0; i < 4; ++i)
  {
    Xform t, sc;
    xform_Translation(&t, at[i][0], at[i][1], at[i][2]);
    xform_UniformScale(&sc, 0.2f);
    xform_Mul(&s_roofLights[i], &t, &sc);
  }
  xform_Translation(&s_beaconOffset, 0.0f, 3.607f, -4.799f);
  xform_Translation(&s_nozzle, 0.0f, 5.6f, -10.9f);
  return 1;
}

void mpboat_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  // There is no drone version, so everything below assumes the player or the high kind.
  auto* s = BeginPlayerOrHigh<MpBoatState>(racer, kind, "THE SECRET COP BOAT",
                                           "ERROR: WHY IS THE COP BOAT BEING LOADED AS A DRONE?\n");
  if (!s)
    return;
  s->phase = slot * 8;
  // The red lights, 0 and 2, start 12 steps apart. That is half the rhythm, so one is always in
  // its dark half while the other pulses.
  s->roofPhase[0] = 4;
  s->roofPhase[1] = 8;
  s->roofPhase[2] = 16;
  s->roofPhase[3] = 19;
  // Gives the beacon a valid transform even before the first mpboat_Draw.
  xform_Identity(&s->mastXform);
  BoatHullBounds bounds{};
  void* collision = nullptr;
  if (kind == BOAT_LOD_HIGH && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&mpboat_FireTemplate, mpboat_DrawEffects);
  // Neither recorded into nor replayed from the linear-load file.
  llSuspend();
  // A null result does not stop the load; the effects drawing just leaves out the roof lights.
  s->roofGlow = obsys_Load("G_FGLOWRDHA");
  llResume();
  if (wantLight)
    InitEngineLight(&s->engineLight, racer->worldOb.get(), 3, 0.0f, 5.0f, -15.0f);
  const size_t textureBefore = FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kHullMessage))
    return;
  racer->loadStatus = 1;
  // Only the player kind has an engine mesh of its own; the high kind gets a mast alone.
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {
        {&s_mast, "GBBCOPBMAP0"}, {&s_engine, "GBBCOPBENP0"}, {nullptr, nullptr}};
    if (!LoadList(parts, kHullMessage))
      return;
  }
  else
  {
    const ObsysLoadPair parts[] = {{&s_mastHigh, "GBBCOPBMAH0"}, {nullptr, nullptr}};
    if (!LoadList(parts, kHullMessage))
      return;
  }
  const ObsysLoadPair beacon[] = {{&s_beacon[0], "GBBCOPBFLP0"},
                                  {&s_beacon[1], "GBBCOPBFLP1"},
                                  {&s_beacon[2], "GBBCOPBFLP2"},
                                  {nullptr, nullptr}};
  if (!boatparts_LoadPropellerAndFire(beacon, &s_prop, "GBFCOPB", &s_flames, s_fireTextures,
                                      kMessage))
    return;
  boatkit::Finish(racer, kind, textureBefore, "The RE Ravi");
}

// Supplies the rise and fall to the shared booster sequence. No Hold is defined here, so the one
// from BoosterSteps applies while deployed.
void mpboat_UpdateBooster(RacerRecord* racer, MpBoatState* s)
{
  // The engine rises on a curve over 40 frames and sinks over 25.
  struct Steps : BoosterSteps
  {
    MpBoatState* s;
    void Arm()
    {
      s->boosterCount = 0;
      s->raise = s->raiseHeight = 0.0f;
    }
    bool Deploy()
    {
      // The constant 0.01 starts the curve from zero, and the product term speeds it up towards
      // the middle.
      s->raise += s->raise * (1.0f - s->raise) * 0.109102f + 0.01f;
      s->raiseHeight = 4.0f * s->raise;
      if (++s->boosterCount < 40)
        return false;
      // On the 40th frame the height is fixed at 4 and the progress is cleared; Retract sets it to
      // 1 again for the way down.
      s->raise = 0.0f;
      s->raiseHeight = 4.0f;
      return true;
    }
    void Retract()
    {
      s->boosterCount = 0;
      s->raise = 1.0f;
      s->raiseHeight = 4.0f;
    }
    bool Stow()
    {
      // 25 steps of 0.04 use up the whole progress; the exact zeros below remove any rounding left
      // over.
      s->raise -= 0.04f;
      s->raiseHeight = 4.0f * s->raise;
      if (++s->boosterCount < 25)
        return false;
      s->boosterCount = 0;
      s->raise = s->raiseHeight = 0.0f;
      return true;
    }
  };
  BoosterStep(racer, s, Steps{{}, s});
}

// Mode 0 sets up, 1 sweeps and looks for a boat, 2 turns to it, 3 sounds the siren and returns to
// 1. The timer is counted down before the switch, so a mode that sets 30 sees 0 on the 30th update
// after.
void mpboat_UpdateMast(RacerRecord* racer, MpBoatState* s)
{
  if (s->mastTimer > 0)
    --s->mastTimer;
  const WorldOb* ob = racer->worldOb.get();
  const TwsRecord* own = ob ? &ob->tws : nullptr;
  const float* row = racer->boatXform.get();
  // Takes x and z of the first row, negated, to match the x and z direction that InReach compares
  // it with.
  float b[2] = {row ? -row[0] : 0.0f, row ? -row[2] : 0.0f};
  Normalise2(b);
  float dot = 0.0f, d[2] = {0.0f, 1.0f};
  switch (s->mastMode)
  {
  case 0:
    s->mastTimer = 30;
    NewSweep(s);
    s->sirenOn = 0;
    s->mastMode = 1;
    break;
  case 1:
    // The target is dropped and searched for anew on each update in this mode. The first boat in
    // list order that is within reach wins, not the nearest.
    s->mastTarget = nullptr;
    if (StateMgrMode == MPBOAT_STATE_RACE)
      for (uint32_t i = 0; i < racerCount && i < RACER_COUNT; ++i)
      {
        RacerRecord* other = racerList[i];
        // Another machine's boat or a computer racer's; never the boat itself.
        if (!other || other == racer || (other->flags & RACER_FLAG_LOCAL) || !other->worldOb)
          continue;
        if (InReach(own, &other->worldOb->tws, b, &dot, d))
        {
          s->mastTarget = &other->worldOb->tws;
          break;
        }
      }
    if (s->mastTarget)
    {
      Ease(s, mpboat_Aim(b, d));
      s->mastMode = 2;
    }
    else
    {
      // The easing never quite arrives, so a new angle is chosen within 182 units, about one
      // degree. For a sweep to 10000 from 9800, the mast reaches 9810 with 190 left and goes on,
      // then 9819.5 with 180.5 left, and picks again.
      s->mastAngle = 0.95f * s->mastAngle + 0.05f * s->sweepAngle;
      const float left = s->sweepAngle - s->mastAngle;
      if (s->sweepAngle >= 0.0f ? left < 182.0f : left > -182.0f)
        NewSweep(s);
    }
    break;
  case 2:
    // Reach and cone are tested again on each update, so a boat that slips away sends the mast
    // back to sweeping.
    if (InReach(own, s->mastTarget.get(), b, &dot, d))
    {
      const float aim = mpboat_Aim(b, d);
      Ease(s, aim);
      const float left = aim - s->mastAngle;
      // The timer test spaces the sirens: mode 3 leaves it at 30 when it ends, so tracking a boat
      // at once still waits for it to run out.
      if (s->mastTimer == 0 && (aim >= 0.0f ? left < 364.0f : left > -364.0f))
      {
        // Only the sound depends on the player kind and an unfinished race; the mode change and
        // the blinking beacon follow either way.
        if (racer->lodKind == BOAT_LOD_PLAYER && racer->finishTime == 0.0f)
          audio_Call(MPBOAT_SIREN_SOUND, 255, 0, kSirenVoice, 102);
        s->mastTimer = 30;
        s->mastMode = 3;
        s->sirenOn = 1;
      }
    }
    else
    {
      s->mastTarget = nullptr;
      s->mastTimer = 30;
      NewSweep(s);
      s->mastMode = 1;
      s->sirenOn = 0;
    }
    break;
  case 3:
    // The siren lasts 30 updates, and the mast holds its angle meanwhile, as nothing here eases
    // it.
    if (s->mastTimer == 0)
    {
      s->mastTimer = 30;
      NewSweep(s);
      s->mastMode = 1;
      s->sirenOn = 0;
    }
    break;
  default:
    // An unknown mode starts over from the set-up.
    s->mastMode = 0;
    break;
  }
  // Two frames on, two frames off while the siren sounds.
  s->sirenBlink = s->sirenOn && (gameloop_FrameCounter & 3u) < 2 ? 1 : 0;
}

void mpboat_Update(WorldOb* ob)
{
  RacerRecord* racer;
  MpBoatState* s = UpdatedState<MpBoatState>(ob, &racer);
  if (!s)
    return;
  mpboat_UpdateBooster(racer, s);
  FireStep(racer, s);
  // The effects draw carries the roof lights and the beacon, so it goes out every frame.
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    Spawn(&mpboat_FireTemplate, racer);
  mpboat_UpdateMast(racer, s);
  // Steps run 0 to 23 and wrap, which keeps the lights' offsets from each other unchanged.
  for (uint8_t& p : s->roofPhase)
    p = p + 1 >= 24 ? 0 : static_cast<uint8_t>(p + 1);
}

void mpboat_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  MpBoatState* s = StateOf<MpBoatState>(racer);
  DrawFrame frame;
  // A refusal returns before anything is drawn; once opened, the frame must reach CloseLit.
  if (!OpenFireBoat(&frame, racer, s))
    return;
  const bool parts = racer->loadStatus >= 2;
  const bool full = racer->loadStatus == 3;
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    DrawPlayerHull(s->hulls, s->boosterState);
    // Rebuilt even when the mast itself is not drawn yet, because the beacon uses it.
    xform_RotYTrans(&s->mastXform, static_cast<int32_t>(s->mastAngle), 0.0f, 4.0f + s->raiseHeight,
                    -7.3f);
    if (parts)
    {
      // The separate engine is drawn only while it is rising or sinking.
      if (s->boosterState == 1 || s->boosterState == 3)
      {
        Xform xf;
        xform_Translation(&xf, 0.0f, s->raiseHeight, 0.0f);
        DrawAt(s_engine, &xf);
      }
      DrawAt(s_mast, &s->mastXform);
    }
    if (full)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  else
  {
    const int level = DrawHighHull(s->hulls, s->boosterState);
    // The high kind skips the curve: its mast jumps from height 4 to 8 as soon as the booster
    // leaves state 0.
    const float h = s->boosterState == 0 ? 0.0f : 4.0f;
    xform_RotYTrans(&s->mastXform, static_cast<int32_t>(s->mastAngle), 0.0f, 4.0f + h, -7.3f);
    if (parts)
      DrawAt(s_mastHigh, &s->mastXform);
    if (level == 0 && full)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  CloseLit(&frame);
}

void mpboat_DrawEffects(PoolParticle* particle)
{
  BoatEffects<MpBoatState> drawn(particle);
  if (!drawn.Open(true))
    return;
  const RacerRecord* racer = drawn.racer;
  MpBoatState* s = drawn.s;
  if (s->roofGlow)
  {
    // Red left, white left, white right, red right.
    static const int kOrder[4] = {0, 1, 3, 2};
    // Each light is drawn at its rhythm's brightness, and a dark step is skipped before anything
    // is pushed.
    for (int i : kOrder)
    {
      const float b = mpboat_Rhythm(s->roofPhase[i]);
      if (!(b > 0.0f))
        continue;
      mesh3d_SetAlpha(b);
      const bool red = i == 0 || i == 2;
      mesh3d_SetColor(1.0f, red ? 0.0f : 1.0f, red ? 0.0f : 1.0f, 1.0f);
      mstack_Push(&s_roofLights[i]);
      Xform x, y;
      xform_Identity(&x);
      xform_BillboardX(&x);
      mstack_Push(&x);
      xform_Identity(&y);
      xform_BillboardY(&y);
      mstack_Push(&y);
      Draw(s->roofGlow.get());
      // Takes off the light's transform and both billboards together.
      mstack_PopN(3);
    }
    // The fire and the beacon start again from the colours and the light range found.
    mesh3d_SetLightRange(drawn.frame.range);
    mesh3d_RestoreColorState(drawn.frame.saved);
    mesh3d_NextLightRange();
  }
  const float alpha = particle->f[4];
  if (s->fireOn)
  {
    // Flame meshes are shared between boats, so their textures are set for this racer's own fire
    // count before drawing.
    const int f = SetFireTextures(&s_flames, s_fireTextures, MISSBEHAVE_FIRE_TEXTURES, s->fireCount,
                                  s->flicker);
    mstack_Push(&s_nozzle);
    DrawFire(s_flames, racer, s->fireCount, f, alpha, false);
    mstack_Pop();
  }
  if (s->sirenBlink)
  {
    mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The offset is stacked on the mast's transform, so the beacon swings and rises with the mast.
    mstack_Push(&s->mastXform);
    mstack_Push(&s_beaconOffset);
    PushBillboardY();
    Draw(s_beacon[0]);
    mstack_Pop();
    PushBillboardZ();
    Draw(s_beacon[1]);
    Draw(s_beacon[2]);
    // The Y billboard is already gone; these three are the Z billboard, the offset and the mast.
    mstack_PopN(3);
  }
  drawn.Close();
}
