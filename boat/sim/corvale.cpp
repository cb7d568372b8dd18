// corvale.cpp -- the Corvale: set-up at the three kinds, the booster sequence over the engines'
// animation, the exhaust stacks with their spray, and the drawing of hull, engines, propellers
// and, through the one-frame particle, the stack flame.
#include "boat/sim/corvale.h"

#include <cstdio>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/rand.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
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

// Runs the Corvale's booster, exhaust and drawing. corvale_Load fills a per-racer CorvaleState
// with hulls and animation, while engines, propeller, flame data and stack transforms are statics
// shared by all Corvales. Each corvale_Update steps the booster, then the exhaust, and spawns a
// particle whose draw callback, corvale_DrawEffects, draws the flame; corvale_Draw chooses hull
// and engines from the state these steps leave. corvale_Init has to run before a flame is drawn,
// as it builds the stack transforms.
PoolParticle corvale_FireTemplate;
const float corvale_StackPos[3][3] = {
    {0.0f, 3.75f, -5.247f}, {0.0f, 3.65f, -6.477f}, {0.0f, 3.5f, -7.721f}};

namespace
{
constexpr int kBoat = 8;
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF CORVALE!\n";
constexpr float kProp[1][3] = {{0.0f, -2.944f, -12.837f}};

void* s_engineLeft;
void* s_engineRight;
BoatPropeller s_prop;
EngineFlame s_flame;
Xform s_stacks[3];

void SprayPuff(RacerRecord* racer, const CorvaleState* s)
{
  WorldOb* ob = racer->worldOb.get();
  if (!ob)
    return;
  float at[3];
  orient_LocalToWorld(at, corvale_StackPos[s->stack], &ob->orient);
  // Angles from 16384 to 48128, just under half a turn, in 32 steps. The one random r also sets
  // lift, spread and size, so a puff thrown higher is larger.
  const int32_t a = static_cast<int32_t>(rand_Next() & 31u) * 1024 + 16384;
  const float r = rand_Float();
  const float direction[3] = {math_Cos(a), 1.5f + 1.5f * r, -math_Sin(a)};
  const float spread[3] = {r - 0.5f, 0.5f, 0.5f - r};
  const float size = 0.75f + 0.25f * s->exhaustLevel * r;
  static const float kStill[3] = {0.0f, 0.0f, 0.0f};
  const RigidBody* body = ob->body.get();
  collpart_SpawnBoatSpray(at, direction, spread, body ? body->LinearVelocity_WS : kStill, 5, size);
}
} // namespace

int corvale_Init()
{
  for (int i = 0; i < 3; ++i)
    xform_Translation(&s_stacks[i], corvale_StackPos[i][0], corvale_StackPos[i][1],
                      corvale_StackPos[i][2]);
  return 1;
}

void corvale_Load(int kind, int slot, RacerRecord* racer, int)
{
  if (!racer || kind < BOAT_LOD_PLAYER || kind > BOAT_LOD_DRONE)
    return;
  auto* s =
      static_cast<CorvaleState*>(boatkit::Begin(racer, kind, sizeof(CorvaleState), "CORVALE"));
  if (!s)
    return;
  s->phase = slot * 4;
  s->enginePropAngle = 12345;
  // Different starting frames keep the three flames out of step; corvale_UpdateExhaust advances
  // them all by one, so the offsets last.
  s->stackFrame[0] = 0;
  s->stackFrame[1] = 5;
  s->stackFrame[2] = 2;
  BoatHullBounds bounds{};
  void* collision = nullptr;
  // Other kinds take bounds and collision from the player hull, and can't load without it.
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&corvale_FireTemplate, corvale_DrawEffects);
  const size_t textureBefore = FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMessage))
    return;
  // Set as soon as the hulls are in. A failure below returns with 1, and the drawing code uses
  // propellers, engines and flame only at 3.
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {
        {&s_engineLeft, "GBBCRVLENP1"}, {&s_engineRight, "GBBCRVLENP2"}, {nullptr, nullptr}};
    if (!LoadList(parts, kMessage))
      return;
  }
  if (kind != BOAT_LOD_DRONE)
  {
    if (!anim_Load("ABBCRVLPUP0", &s->deployAnim))
    {
      std::printf("%s", kMessage);
      return;
    }
    s->flameMesh = obsys_LoadFresh("GBFCRVLFLP1");
    if (!boatparts_LoadPropellerAndFlame(s->flameMesh.get(), &s_prop, &s_flame, kMessage))
      return;
  }
  boatkit::Finish(racer, kind, textureBefore, "Corvale");
}

void corvale_UpdateBooster(RacerRecord* racer, CorvaleState* s)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  // Without an animation this is 1, so unfolding ends on its first step.
  const int frames = s->deployAnim.anim ? s->deployAnim.anim->frameCount : 1;
  switch (s->boosterState)
  {
  case 0:
    if (!seconds)
      return;
    s->boosterState = 1;
    s->boosterCount = 1;
    s->engineYaw = 0;
    phys_SetBoosterState(&racer->physBoat, 1);
    return;
  case 1:
    if (!seconds)
      return;
    // With 20 frames, the count starts at 1 and reaches 20 after 19 updates; only then is the
    // power-up activated, so it waits for the engines. If the seconds run out meanwhile, the state
    // holds.
    if (++s->boosterCount >= frames)
    {
      powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
      s->boosterState = 2;
      phys_SetBoosterState(&racer->physBoat, 2);
    }
    return;
  case 2:
    if (seconds)
    {
      // Turns the engines against the steer, by 4004 units or about 22 degrees for a steer of 1,
      // covering a fifth of the gap each frame.
      const auto target = static_cast<int32_t>(racer->controls.steer * -4004.9167f);
      s->engineYaw = math_LerpAngle(s->engineYaw, target, 0.2f) & 0xFFFF;
      return;
    }
    s->boosterState = 3;
    s->boosterCount = static_cast<int16_t>(frames - 1);
    phys_SetBoosterState(&racer->physBoat, 3);
    return;
  case 3:
    // The engines swing back to the centre (the shorter way) before they fold.
    if ((s->engineYaw & 0xFFFF) >= 81)
    {
      s->engineYaw = math_LerpAngle(s->engineYaw, 0, 0.2f) & 0xFFFF;
      if (s->engineYaw < 81)
        s->engineYaw = 0;
      return;
    }
    // The count has waited for the engines to centre, since in this state corvale_Draw shows the
    // fold animation only at yaw 0.
    s->engineYaw = 0;
    if (--s->boosterCount < 1)
    {
      s->boosterState = 0;
      phys_SetBoosterState(&racer->physBoat, 0);
    }
    return;
  default:
    return;
  }
}

void corvale_UpdateExhaust(RacerRecord* racer, CorvaleState* s)
{
  if (racer->physBoat.boostRequest && (racer->pickupFlags & 1u))
  {
    if (s->exhaustLevel >= 0.9f)
      s->exhaustLevel = 0.9f + 0.1f * rand_Float();
    else
    {
      // From 0 the clamp gives 0.2, then come 0.29, 0.42, 0.61, 0.88 and 0.91; multiplication
      // alone could never leave 0.
      s->exhaustLevel *= 1.45f;
      s->exhaustLevel = s->exhaustLevel < 0.2f    ? 0.2f
                        : s->exhaustLevel > 0.91f ? 0.91f
                                                  : s->exhaustLevel;
    }
    s->exhaustOn = 1;
  }
  else
  {
    // Dies in a few frames: 0.9, 0.495, 0.27, then 0.15, which is cut to 0.
    s->exhaustLevel *= 0.55f;
    if (s->exhaustLevel <= 0.2f)
    {
      s->exhaustLevel = 0.0f;
      s->exhaustOn = 0;
    }
    else
      s->exhaustOn = 1;
  }
  if (!s->exhaustOn)
    return;
  // Twelve-frame cycle: three frames for each stack, then three dark ones. At frame 16, p is 4, so
  // stack 1 burns in its middle frame at full scale; its first and last frames get 0.6 of it.
  const uint32_t p = gameloop_FrameCounter % 12u;
  if (p >= 9)
  {
    s->exhaustLevel *= 0.9f;
    // Cleared for the dark frames, so no particle is spawned; the code above sets it again next
    // frame while the level lasts.
    s->exhaustOn = 0;
    s->flameScale = 0.0f;
    s->stack = 0;
    return;
  }
  s->stack = static_cast<int32_t>(p / 3);
  s->flameScale = s->exhaustLevel + 0.45f;
  if (p % 3 != 1)
    s->flameScale *= 0.6f;
  boatparts_StretchFlame(s_flame, s->flameMesh.get(), s->exhaustLevel);
  for (uint8_t& f : s->stackFrame)
    f = f >= 6 ? 0 : static_cast<uint8_t>(f + 1);
}

void corvale_Update(WorldOb* ob)
{
  RacerRecord* racer;
  CorvaleState* s = UpdatedState<CorvaleState>(ob, &racer);
  if (!s)
    return;
  corvale_UpdateBooster(racer, s);
  // Kept from before the exhaust step, so that a puff comes when the stack changes: at p = 3, 6
  // and 9.
  const int32_t stack = s->stack;
  corvale_UpdateExhaust(racer, s);
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN) && s->exhaustOn)
    Spawn(&corvale_FireTemplate, racer);
  if (racer->lodKind == BOAT_LOD_PLAYER && s->stack != stack)
    SprayPuff(racer, s);
}

void corvale_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  CorvaleState* s = StateOf<CorvaleState>(racer);
  DrawFrame frame;
  if (!frame.OpenHull(racer, s ? s->hulls[0] : 0, s ? s->phase : 0))
    return;
  boats_ExchangeLightColors(0);
  for (int c = 0; c < 3; ++c)
    light_ColorSlots[18][c] = light_ColorSlots[4][c] * s->exhaustLevel;
  const bool full = racer->loadStatus == 3;
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    if (DrawHighHull(s->hulls, s->boosterState) == 0 && full)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  else
  {
    auto* hull1 = ee::HostPtr<void>(s->hulls[1]);
    bool engines = false;
    if (s->boosterState == 0)
      Draw(ee::HostPtr<void>(s->hulls[0]));
    else if (s->boosterState == 2 || s->engineYaw != 0)
    {
      Draw(hull1);
      engines = true;
    }
    else
    {
      int32_t f = s->boosterCount;
      const int32_t frames = s->deployAnim.anim ? s->deployAnim.anim->frameCount : 0;
      f = f >= frames ? frames - 1 : f < 0 ? 0 : f;
      // If the animation frame can't be drawn, the plain mesh is, so the hull doesn't vanish.
      if (!full || anim_DrawFrame(ee::HostPtr<Mesh3dObject>(s->hulls[2]), &s->deployAnim, f) == 0)
        Draw(ee::HostPtr<void>(s->hulls[2]));
    }
    if (full)
    {
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
      if (engines)
      {
        boatparts_StepEnginePropellers(&s_prop, racer, &s->enginePropAngle);
        const float side[2] = {-2.911f, 2.911f};
        void* const mesh[2] = {s_engineLeft, s_engineRight};
        for (int e = 0; e < 2; ++e)
        {
          Xform xf;
          xform_RotYTrans(&xf, s->engineYaw, side[e], 0.0f, -13.946f);
          mstack_Push(&xf);
          Draw(mesh[e]);
          // The engine's transform is still on the stack, so this one is relative to it and the
          // propeller swings with the engine. The two spin in opposite directions.
          xform_RotZTrans(&xf, e == 0 ? s->enginePropAngle : -s->enginePropAngle, 0.0f, -3.062f,
                          -2.008f);
          DrawAt(s_prop.mesh, &xf);
          mstack_Pop();
        }
      }
    }
  }
  CloseLit(&frame);
}

void corvale_DrawEffects(PoolParticle* particle)
{
  RacerRecord* racer = OwnerOf(particle);
  CorvaleState* s = StateOf<CorvaleState>(racer);
  WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
  if (!s || !ob || racer->loadStatus != 3 || s->flameScale == 0.0f || !s->flameMesh)
    return;
  EffectsFrame drawn;
  drawn.Open(ob);
  mesh3d_SetAlpha(particle->f[4]);
  const int st = s->stack >= 0 && s->stack < 3 ? s->stack : 0;
  mstack_Push(&s_stacks[st]);
  PushBillboardY();
  Xform scale;
  xform_UniformScale(&scale, s->flameScale);
  mstack_Push(&scale);
  SetTexture(s->flameMesh.get(), boatparts_FlameTexture(s_flame, s->stackFrame[st]));
  float r, g, b, intensity;
  mesh3d_GetColor(&r, &g, &b, &intensity);
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, intensity);
  // Shifted for the flame alone and put back, so later draws keep their key.
  ps2mesh_DrawingKey -= 3000.0f;
  Draw(s->flameMesh.get());
  ps2mesh_DrawingKey += 3000.0f;
  // Matches the three pushes above: stack position, billboard and scale.
  mstack_PopN(3);
  drawn.Close();
}
