// razorback.cpp -- the Zazazevav: set-up at the three kinds, the hatch and engine scripts of the
// booster sequence, the exhaust bursts with their spray, and the drawing of hull, hatches,
// engines, propellers and, through the one-frame particle, the exhaust flames.
#include "boat/sim/razorback.h"

#include <cstdio>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boatparts.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

namespace ee = console::ee;
using namespace boatkit;

// Runs one boat type whose booster swings three engines out through three hatches.
// razorback_Update first steps the booster sequence, which writes hatch angles, engine pitches and
// shifts into the racer's state, and then the exhaust, which uses the resulting engine yaw to
// place flames and spray. razorback_Draw turns those numbers into transforms, while the flames are
// drawn from a spawned particle by razorback_DrawEffects. razorback_Init has to run before any
// drawing, because the moving parts need its hinge transforms.
PoolParticle razorback_FireTemplate;

namespace
{
constexpr int kBoat = 6;
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF RAZORBACK!\n";
// Each step adds 0.01 plus this share of the progress so far, so the swing speeds up and goes from
// 0 to about 1.0 in 20 steps.
constexpr float kSwing = 0.1479625f;

const float kHatchHinge[3][3] = {
    {0.019f, 1.891f, -6.18f}, {2.635f, 1.891f, -6.18f}, {-0.019f, 1.891f, -6.18f}};
const float kEngineHinge[3][3] = {
    {-2.676f, 0.15f, -9.194f}, {0.028f, 0.15f, -9.194f}, {2.735f, 0.15f, -9.194f}};
const float kExhaustDx[3] = {0.176f, -0.028f, -0.235f};

void* s_engines[3];
void* s_hatches[3];
void* s_vents[3];
BoatPropeller s_prop;
EngineFlame s_flame;
Xform s_hatchBack[3];
Xform s_engineBack[3];

void SteerEngines(RazorbackState* s, const RacerRecord* racer, float rate)
{
  // Closes a fraction of the gap to the steering target on each call. With steerRaw 1 and rate 0.2
  // the yaw goes 0, -800, -1440 towards -4000. The cast drops fractions, so it stops a few units
  // short.
  s->engineYaw += static_cast<int32_t>(
      (racer->controls.steerRaw * -4000.0f - static_cast<float>(s->engineYaw)) * rate);
}

void ClearSequence(RazorbackState* s)
{
  for (int i = 0; i < 3; ++i)
  {
    s->hatchAngle[i] = s->enginePitch[i] = 0;
    s->hatchProgress[i] = s->engineProgress[i] = 0.0f;
    s->jitter[i] = 0.0f;
  }
  s->leftShift = s->rightShift = 0.0f;
  s->engineYaw = 0;
}
} // namespace

int razorback_Init()
{
  for (int i = 0; i < 3; ++i)
  {
    // Undoes the hinge's own translation, so that hinge times back turns a part about its hinge
    // point and not about the boat's origin.
    xform_Translation(&s_hatchBack[i], -kHatchHinge[i][0], -kHatchHinge[i][1], -kHatchHinge[i][2]);
    xform_Translation(&s_engineBack[i], -kEngineHinge[i][0], -kEngineHinge[i][1],
                      -kEngineHinge[i][2]);
  }
  return 1;
}

// The angle comes from accumulated progress, so f has to rise by one per call from 0; a skipped or
// repeated frame shifts the motion. Frames outside 0 to 61 are ignored, which lets the caller pass
// c - 16 before its turn has come.
void razorback_HatchScript(RazorbackState* s, int i, int f)
{
  if (f < 0 || f > 61)
    return;
  float& p = s->hatchProgress[i];
  int32_t& angle = s->hatchAngle[i];
  if (f == 0)
    p = 0.0f;
  // The hatch overshoots to about 17384 at frame 19, drops back to 15884 and settles on 16384 at
  // frame 21.
  if (f <= 19)
  {
    p += p * kSwing + 0.01f;
    angle = static_cast<int32_t>(17384.0f * p);
  }
  else if (f == 20)
  {
    p = 0.0f;
    angle = 15884;
  }
  else if (f == 21)
    angle = 16384;
  else if (f <= 41)
  {
    // Twenty quickening steps take the angle from 16384 to about 5384; from frame 42 twenty even
    // steps of 0.05 take it to about 0.
    p += p * kSwing + 0.01f;
    angle = static_cast<int32_t>(16384.0f - 11000.0f * p);
  }
  else
  {
    if (f == 42)
      p = 0.0f;
    p += 0.05f;
    angle = static_cast<int32_t>(5384.0f - 5384.0f * p);
  }
}

void razorback_EngineScript(RazorbackState* s, int i, int f, int up)
{
  if (f < 0 || f > 39)
    return;
  float& p = s->engineProgress[i];
  int32_t& pitch = s->enginePitch[i];
  // Unlike the hatch script, this does not reset progress at frame 0, so the caller must zero
  // engineProgress beforehand. Upwards the pitch goes from 0 to about -32768 by frame 19 and to
  // about -47692 by frame 39; downwards it returns to 0.
  if (f <= 19)
  {
    p += p * kSwing + 0.01f;
    pitch = static_cast<int32_t>(up ? -32768.0f * p : -47684.0f + 32768.0f * p);
    return;
  }
  if (f == 20)
    p = 0.0f;
  p += 0.05f;
  pitch = static_cast<int32_t>(up ? -32768.0f - 14924.0f * p : -14924.0f + 14924.0f * p);
}

void razorback_Load(int kind, int, RacerRecord* racer, int)
{
  if (!racer || kind < BOAT_LOD_PLAYER || kind > BOAT_LOD_DRONE)
    return;
  auto* s = static_cast<RazorbackState*>(
      boatkit::Begin(racer, kind, sizeof(RazorbackState), "RAZORBACK"));
  if (!s)
    return;
  // The three flames start at different points of their seven-frame cycle, so they do not flicker
  // alike.
  s->exhaustFrame[0] = 0;
  s->exhaustFrame[1] = 4;
  s->exhaustFrame[2] = 2;
  BoatHullBounds bounds{};
  void* collision = nullptr;
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&razorback_FireTemplate, razorback_DrawEffects);
  const size_t textureBefore = FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMessage))
    return;
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {{&s_engines[0], "GBBRAZRENP1"}, {&s_engines[1], "GBBRAZRENP2"},
                                   {&s_engines[2], "GBBRAZRENP3"}, {&s_hatches[0], "GBBRAZRDRP1"},
                                   {&s_hatches[1], "GBBRAZRDRP2"}, {&s_hatches[2], "GBBRAZRDRP3"},
                                   {&s_vents[0], "GBBRAZRVEP1"},   {&s_vents[1], "GBBRAZRVEP2"},
                                   {&s_vents[2], "GBBRAZRVEP3"},   {nullptr, nullptr}};
    if (!LoadList(parts, kMessage))
      return;
  }
  if (kind != BOAT_LOD_DRONE)
  {
    // Each racer needs its own mesh, because razorback_UpdateExhaust stretches it to suit that
    // racer's flames.
    s->flameMesh = obsys_LoadFresh("GBFRAZRFLP1");
    if (!boatparts_LoadPropellerAndFlame(s->flameMesh.get(), &s_prop, &s_flame, kMessage))
      return;
  }
  boatkit::Finish(racer, kind, textureBefore, "Zazazevav");
}

void razorback_UpdateBooster(RacerRecord* racer, RazorbackState* s)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  const int c = s->boosterCount;
  switch (s->boosterState)
  {
  case 0:
    if (!seconds)
      return;
    s->boosterState = 1;
    s->boosterCount = 0;
    ClearSequence(s);
    phys_SetBoosterState(&racer->physBoat, 1);
    return;
  case 1: // deploying goes on without seconds
    if (c < 70)
    {
      // The hatches open 8 ticks apart and stop at script frame 21, which leaves them at 16384.
      // From tick 70 all three go on together from frame 22 and reach frame 61 at tick 109.
      if (c < 22)
        razorback_HatchScript(s, 0, c);
      if (c < 30)
        razorback_HatchScript(s, 1, c - 8);
      if (c < 38)
        razorback_HatchScript(s, 2, c - 16);
    }
    else
      for (int i = 0; i < 3; ++i)
        razorback_HatchScript(s, i, c - 48);
    // The engines start at ticks 10, 20 and 30 and take 40 ticks each, so the last is out at tick
    // 69, just before the hatches begin to close.
    if (c >= 10)
    {
      if (s->leftShift > -0.2f)
        s->leftShift -= 0.01f;
      razorback_EngineScript(s, 0, c - 10, 1);
    }
    if (c >= 20)
      razorback_EngineScript(s, 1, c - 20, 1);
    if (c >= 30)
    {
      if (s->rightShift < 0.2f)
        s->rightShift += 0.005f;
      razorback_EngineScript(s, 2, c - 30, 1);
      SteerEngines(s, racer, 0.05f);
    }
    if (++s->boosterCount == 110)
    {
      s->boosterState = 2;
      for (int32_t& a : s->hatchAngle)
        a = 0;
      powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
      phys_SetBoosterState(&racer->physBoat, 2);
    }
    return;
  case 2:
    if (seconds)
    {
      SteerEngines(s, racer, 0.2f);
      static const float kCycle[4] = {0.0f, 1.0f, 0.0f, -1.0f};
      // The engines shake in a four-frame cycle of 0, +, 0, -. With the button down and full
      // throttle the swing is 0.0092 + 0.0097 = 0.0189, and the middle engine gets the opposite
      // sign.
      const float v =
          ((FireButton(racer) ? 0.0092f : 0.0075f) + racer->controls.throttleRaw * 0.0097f) *
          kCycle[gameloop_FrameCounter & 3u];
      const float r1 = rand_Float(), r2 = rand_Float(), r3 = rand_Float();
      s->jitter[0] = v + 0.008f * r1;
      s->jitter[1] = -v + 0.009f * r2;
      s->jitter[2] = v - 0.008f * r3;
      return;
    }
    s->boosterState = 3;
    s->boosterCount = 0;
    for (int i = 0; i < 3; ++i)
    {
      s->hatchAngle[i] = 0;
      s->enginePitch[i] = -47684;
      s->hatchProgress[i] = s->engineProgress[i] = 0.0f;
      s->jitter[i] = 0.0f;
    }
    s->leftShift = -0.2f;
    s->rightShift = 0.2f;
    phys_SetBoosterState(&racer->physBoat, 3);
    return;
  case 3:
    // Folding reverses the order: hatch and engine 2 start at tick 0, number 1 at 8 and number 0
    // at 16. Engine 0 takes its last step at tick 55, when the hatches begin to close together.
    if (c < 55)
    {
      if (c < 38)
        razorback_HatchScript(s, 0, c - 16);
      if (c < 30)
        razorback_HatchScript(s, 1, c - 8);
      if (c < 22)
        razorback_HatchScript(s, 2, c);
    }
    else
      for (int i = 0; i < 3; ++i)
        razorback_HatchScript(s, i, c - 33);
    if (c >= 16)
    {
      if (s->leftShift < 0.0f)
        s->leftShift += 0.005f;
      razorback_EngineScript(s, 0, c - 16, 0);
    }
    if (c >= 8)
      razorback_EngineScript(s, 1, c - 8, 0);
    razorback_EngineScript(s, 2, c, 0);
    if (s->rightShift > 0.0f)
      s->rightShift -= 0.005f;
    // Takes 5% off the yaw per tick. The cast drops fractions, so a remainder under 20 would stay
    // for good; the end of the sequence zeroes it.
    s->engineYaw += static_cast<int32_t>(static_cast<float>(-s->engineYaw) * 0.05f);
    if (++s->boosterCount > 93)
    {
      // The last tick is 93, which is script frame 60 and leaves the hatches near 269, so the
      // final step to 0 is made here.
      for (int32_t& a : s->hatchAngle)
        a = 0;
      s->boosterState = 0;
      s->leftShift = s->rightShift = 0.0f;
      s->engineYaw = 0;
      phys_SetBoosterState(&racer->physBoat, 0);
    }
    return;
  default:
    return;
  }
}

void razorback_UpdateExhaust(RacerRecord* racer, RazorbackState* s)
{
  bool burst = false;
  if (racer->physBoat.boostRequest && (racer->pickupFlags & 1u))
  {
    for (int i = 0; i < 3; ++i)
    {
      // Each exhaust waits up to two ticks, shows a flame for two and then goes dark. A random
      // value above 0.91 cuts the wait short. A flame lit with a random 0.5 has size 0.675, then
      // 0.8775, then 0.
      switch (s->exhaustState[i])
      {
      case 0:
      case 1:
      {
        const float r = rand_Float();
        if (r > 0.91f)
        {
          s->exhaustState[i] = 3;
          s->exhaustSize[i] = 0.55f + 0.25f * r;
        }
        else
          ++s->exhaustState[i];
        break;
      }
      case 2:
        s->exhaustState[i] = 3;
        s->exhaustSize[i] = 0.55f + 0.25f * rand_Float();
        break;
      case 3:
        s->exhaustState[i] = 4;
        s->exhaustSize[i] *= 1.3f;
        break;
      default:
        s->exhaustState[i] = 0;
        s->exhaustSize[i] = 0.0f;
        break;
      }
    }
    // Spray comes only on the first two ticks of a boost; the count goes back to 0 when the boost
    // stops.
    if (s->burstFrames < 2)
    {
      burst = true;
      ++s->burstFrames;
    }
  }
  else
  {
    for (int i = 0; i < 3; ++i)
    {
      s->exhaustState[i] = 0;
      s->exhaustSize[i] = 0.0f;
    }
    s->burstFrames = 0;
  }
  float sn, cs;
  math_SinCos(s->engineYaw, &sn, &cs);
  float m = 0.0f;
  for (int i = 0; i < 3; ++i)
  {
    s->exhaustFrame[i] = s->exhaustFrame[i] >= 6 ? 0 : static_cast<uint8_t>(s->exhaustFrame[i] + 1);
    if (s->exhaustSize[i] != 0.0f || burst)
    {
      // With the yaw at 0 the three exhausts lie at x -2.5, 0 and 2.5 and z -8.088. A burst needs
      // these positions even while the flame size is 0.
      s->exhaustPos[i][0] = kEngineHinge[i][0] + kExhaustDx[i] * cs - 1.106f * sn;
      s->exhaustPos[i][1] = 2.5f;
      s->exhaustPos[i][2] = -9.194f + 1.106f * cs - kExhaustDx[i] * sn;
      if (s->exhaustSize[i] > m)
        m = s->exhaustSize[i];
    }
  }
  // No flame particle is spawned on the burst ticks, so the spray comes before the flames.
  if (m == 0.0f || burst)
    s->glow = 0.0f;
  else
  {
    // A flame of 0.8 grows to 1.04 in its second tick, so the largest size is capped for the
    // stretch and the glow.
    m = m > 1.0f ? 1.0f : m;
    boatparts_StretchFlame(s_flame, s->flameMesh.get(), m);
    Spawn(&razorback_FireTemplate, racer);
    s->glow = 0.5f * m + 0.25f + 0.25f * rand_Float();
  }
  WorldOb* ob = racer->worldOb.get();
  if (!burst || !ob)
    return;
  static const float kStill[3] = {0.0f, 0.0f, 0.0f};
  const RigidBody* body = ob->body.get();
  for (int i = 0; i < 3; ++i)
  {
    const int32_t a = static_cast<int32_t>(rand_Next() & 31u) * 1024 + 16384;
    const float r = rand_Float();
    const float direction[3] = {0.25f * math_Cos(a), 8.0f + 5.0f * r, -0.25f * math_Sin(a)};
    const float spread[3] = {0.0f, 0.5f, 0.5f * r};
    float at[3];
    orient_LocalToWorld(at, s->exhaustPos[i], &ob->orient);
    collpart_SpawnBoatSpray(at, direction, spread, body ? body->LinearVelocity_WS : kStill, 5,
                            0.75f + 0.25f * r);
  }
}

void razorback_Update(WorldOb* ob)
{
  RacerRecord* racer;
  RazorbackState* s = UpdatedState<RazorbackState>(ob, &racer);
  if (!s)
    return;
  razorback_UpdateBooster(racer, s);
  // A hidden or partly loaded boat still runs its booster sequence. Its glow is zeroed so that
  // razorback_Draw does not use an old value.
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    razorback_UpdateExhaust(racer, s);
  else
    s->glow = 0.0f;
}

namespace
{
void DrawHullPropellers(const RacerRecord* racer, RazorbackState* s)
{
  const int32_t step = boats_PropellerStep(racer->tachometer);
  // The angle advances per draw, not per update. A step of -32768 marks the speed at which the
  // blurred texture is used.
  s->propAngle += step;
  SetTexture(s_prop.mesh, step == -32768 ? s_prop.blurTexture : s_prop.texture);
  Xform xf;
  xform_RotZTrans(&xf, s->propAngle, -1.875f, -1.55f, -5.9f);
  DrawAt(s_prop.mesh, &xf);
  xform_RotZTrans(&xf, -s->propAngle, 0.0f, -1.6f, -7.0f);
  DrawAt(s_prop.mesh, &xf);
  xform_RotZTrans(&xf, s->propAngle, 1.875f, -1.55f, -5.9f);
  DrawAt(s_prop.mesh, &xf);
}

void DrawHatches(const RazorbackState* s)
{
  for (int i = 0; i < 3; ++i)
  {
    if (s->hatchAngle[i] == 0)
    {
      Draw(s_hatches[i]);
      continue;
    }
    Xform at, xf;
    xform_RotXTrans(&at, s->hatchAngle[i], kHatchHinge[i][0], kHatchHinge[i][1], kHatchHinge[i][2]);
    xform_Mul(&xf, &at, &s_hatchBack[i]);
    DrawAt(s_hatches[i], &xf);
  }
}

void DrawEngines(const RacerRecord* racer, RazorbackState* s)
{
  boatparts_StepEnginePropellers(&s_prop, racer, &s->enginePropAngle);
  for (int i = 0; i < 3; ++i)
  {
    const int32_t pitch = s->enginePitch[i];
    // A pitch of 0 means the engine has not left its rest position, so it is drawn without a
    // transform or propeller.
    if (pitch == 0)
    {
      Draw(s_engines[i]);
      continue;
    }
    const float shift = i == 0 ? s->leftShift : i == 2 ? s->rightShift : 0.0f;
    const float* h = kEngineHinge[i];
    Xform hinge, back, offset, xf;
    xform_FromEulerPos(&hinge, s->engineYaw, pitch, 0, h[0], h[1], h[2]);
    xform_Mul(&back, &hinge, &s_engineBack[i]);
    // Shift and jitter are applied before the hinge rotation, so they move the engine along its
    // own tilted axes.
    xform_Translation(&offset, shift, 0.0f, s->jitter[i]);
    xform_Mul(&xf, &back, &offset);
    mstack_Push(&xf);
    Draw(s_engines[i]);
    // The vent shows once the engine is about half-way through its full pitch, which on the way up
    // is script frame 17.
    if (pitch < -23841)
      Draw(s_vents[i]);
    mstack_Pop();
    Xform propHinge, spin;
    // The propeller turns on the same hinge at its own fixed pitch offset and takes the shift but
    // not the jitter. The middle one spins against the outer two.
    xform_FromEulerPos(&propHinge, s->engineYaw, pitch - 18000, 0, h[0], h[1], h[2]);
    xform_RotZTrans(&spin, i == 1 ? -s->enginePropAngle : s->enginePropAngle, shift, -2.822f,
                    -0.956f);
    xform_Mul(&xf, &propHinge, &spin);
    DrawAt(s_prop.mesh, &xf);
  }
}
} // namespace

void razorback_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  RazorbackState* s = StateOf<RazorbackState>(racer);
  DrawFrame frame;
  // Every flashing Zazazevav pulses together.
  if (!frame.OpenHull(racer, s ? s->hulls[0] : 0, 0, false))
    return;
  boats_ExchangeLightColors(0);
  SetGlow17(s->glow);
  const bool full = racer->loadStatus == 3;
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    if (DrawHighHull(s->hulls, s->boosterState) == 0 && full)
      DrawHullPropellers(racer, s);
  }
  else
  {
    DrawPlayerHull(s->hulls, s->boosterState);
    if (racer->loadStatus >= 2)
    {
      if (s->boosterState == 1 || s->boosterState == 3)
        DrawHatches(s);
      if (s->boosterState != 0)
        DrawEngines(racer, s);
    }
    if (full)
      DrawHullPropellers(racer, s);
  }
  CloseLit(&frame);
}

void razorback_DrawEffects(PoolParticle* particle)
{
  RacerRecord* racer = OwnerOf(particle);
  RazorbackState* s = StateOf<RazorbackState>(racer);
  WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
  if (!s || !ob || racer->loadStatus != 3 || !s->flameMesh)
    return;
  EffectsFrame drawn;
  drawn.Open(ob);
  mesh3d_SetAlpha(particle->f[4]);
  for (int i = 0; i < 3; ++i)
  {
    if (!(s->exhaustSize[i] > 0.0f))
      continue;
    Xform at, scale;
    xform_Translation(&at, s->exhaustPos[i][0], s->exhaustPos[i][1], s->exhaustPos[i][2]);
    mstack_Push(&at);
    PushBillboardY();
    xform_UniformScale(&scale, s->exhaustSize[i]);
    mstack_Push(&scale);
    // The three exhausts share one mesh but are at different frames, so the texture is set before
    // each draw.
    SetTexture(s->flameMesh.get(), boatparts_FlameTexture(s_flame, s->exhaustFrame[i]));
    Draw(s->flameMesh.get());
    // Matches the position, the billboard and the scale pushed above; a push added there needs one
    // more pop here.
    mstack_PopN(3);
  }
  drawn.Close();
}
