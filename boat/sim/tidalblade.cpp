// tidalblade.cpp -- the Zizav Adado: set-up, the deploy and stow scripts, engine shake, exhaust,
// the pilot-flame fire, and the drawing of the hull, rails, side parts, engine, propeller,
// fire and exhaust flames.
#include "boat/sim/tidalblade.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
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
// Runs one boat from loading to drawing, with a TidalbladeState per racer and the static meshes,
// flame and nozzle data shared between racers. Init fills the nozzle and pipe transforms, and Load
// hangs the meshes on the state. Update then steps the booster script, the pilot fire and the
// exhaust in that order, and spawns a particle drawn through tidalblade_DrawEffects. Draw picks a
// hull from boosterState and places the moving parts from railShift and flapShift, which the
// scripts write. Only a player load makes rail copies, and a drone load stops before the exhaust
// mesh.
constexpr int kBoat = 1;
constexpr const char* kMemoryMessage = "NOT ENOUGH MEMORY FOR ALL OF ZIZAV ADADO!\n";
constexpr float kRail = 1.757f;
// The vertices of a rail mesh that the booster moves. The highest is 16, so a mesh must have
// kRailVertexCount vertices before these may index it.
constexpr int kRailVertices[9] = {1, 3, 4, 7, 9, 10, 13, 15, 16};
constexpr uint32_t kRailVertexCount = 17;
constexpr uint32_t kFlameVertexCount = 6;

void* s_cowl[2];  // "GBBTIDACWP1", "GBBTIDACWP2"
void* s_flaps[2]; // "GBBTIDABOP1", "GBBTIDABOP2"
void* s_engine;
// Loaded heights of the moved vertices, by rail and then by place in kRailVertices. One table
// serves all racers, while the meshes belong to the state.
float s_railBase[2][9];
EngineFlame s_flame;
PilotFireSet s_fire;
BoatPropeller s_prop;
Xform s_pipes[8];
PoolParticle s_template;

// A fresh private copy of a mesh with at least `count` vertices, or null.
void* LoadCopy(const char* name, uint32_t count)
{
  // A missing name and a mesh with too few vertices both end as null, so callers need one test and
  // later writes by vertex index stay in range.
  if (!obsys_Exists(name))
    return nullptr;
  void* m = obsys_LoadFresh(name);
  return boatparts_Vertices(m, count) ? m : nullptr;
}

// Sets heights from the loaded base plus the shift instead of adding to the last frame's height,
// so repeated calls cannot drift. The rails move opposite ways: at railShift -1.757 rail A's
// vertices sit 1.757 lower and rail B's 1.757 higher.
void WriteRails(TidalbladeState* s)
{
  MeshVertex* a = boatparts_Vertices(ee::HostPtr<void>(s->railA), kRailVertexCount);
  MeshVertex* b = boatparts_Vertices(ee::HostPtr<void>(s->railB), kRailVertexCount);
  if (!a || !b)
    return;
  for (int i = 0; i < 9; ++i)
  {
    a[kRailVertices[i]].position[1] = s_railBase[0][i] + s->railShift;
    b[kRailVertices[i]].position[1] = s_railBase[1][i] - s->railShift;
  }
}

// An S-curve step, small at both ends and largest near the middle; the constant 0.01 gets it
// moving from 0. The first call gives 0.01, the second about 0.0218, the 29th about 0.988 and the
// 30th about 1.0.
float Ease(float p)
{
  return p + (p * (1.0f - p) * 0.180728f + 0.01f);
}

// The deploy script's step at the current count; 1 once it has run its 53 frames.
int DeployScript(TidalbladeState* s)
{
  // Counts 0 to 52 each do a step; the call that finds 53 returns 1 and leaves the shifts as they
  // are.
  const int c = s->boosterCount;
  if (c >= TIDALBLADE_DEPLOY_FRAMES)
    return 1;
  float& p = s->scriptProgress;
  if (c <= 28)
  {
    p = Ease(p);
    s->railShift = -kRail * p;
  }
  else if (c == 29)
  {
    // Ease has reached about 0.988, so the rail is near -1.735. This frame overshoots to -1.807
    // and the next four swing in to -1.757. Progress restarts at 0 for the flap slide.
    s->railShift = -1.8069999f;
    p = 0.0f;
  }
  else if (c <= 33)
  {
    const float settle[4] = {-1.717f, -1.787f, -1.742f, -1.757f};
    s->railShift = settle[c - 30];
  }
  else if (c <= 48)
  {
    // Counts 34 to 48 are 15 steps of 1/15, taking flapShift from 0 to -3. Four settling frames
    // follow and end on -3.0 again.
    p += 0.06666667f;
    s->flapShift = -3.0f * p;
  }
  else
  {
    const float settle[4] = {-3.05f, -2.965f, -3.015f, -3.0f};
    s->flapShift = settle[c - 49];
  }
  ++s->boosterCount;
  return 0;
}

// Undoes the deploy in reverse order: the flaps come home in 20 steps of 0.05, then the rails in
// 30 Ease steps, which bring railShift to about 0. The count and scriptProgress must both be 0 at
// the start; Retract sees to that.
int StowScript(TidalbladeState* s)
{
  const int c = s->boosterCount;
  if (c >= TIDALBLADE_STOW_FRAMES)
    return 1;
  float& p = s->scriptProgress;
  if (c <= 19)
  {
    p += 0.05f;
    s->flapShift = -3.0f + 3.0f * p;
  }
  else
  {
    if (c == 20)
      p = 0.0f;
    p = Ease(p);
    s->railShift = -kRail + kRail * p;
  }
  ++s->boosterCount;
  return 0;
}

void ClearScript(TidalbladeState* s)
{
  s->boosterCount = 0;
  s->railShift = 0.0f;
  s->flapShift = 0.0f;
  s->scriptProgress = 0.0f;
}
} // namespace

// Indices out of range give 0, which a caller cannot tell from a loaded height of 0.
float tidalblade_RailBase(int rail, int i)
{
  return rail >= 0 && rail < 2 && i >= 0 && i < 9 ? s_railBase[rail][i] : 0.0f;
}

float tidalblade_RailHeight(uint32_t rail, int i)
{
  MeshVertex* v = boatparts_Vertices(ee::HostPtr<void>(rail), kRailVertexCount);
  return v && i >= 0 && i < 9 ? v[kRailVertices[i]].position[1] : 0.0f;
}

int tidalblade_Init()
{
  xform_Translation(&s_fire.nozzles[0], -4.169f, 3.109f, -9.44f);
  xform_Translation(&s_fire.nozzles[1], 4.169f, 3.109f, -9.44f);
  s_fire.variant = BOATFIRE_BOAT_GLOW;
  const float z[4] = {-9.8f, -10.4f, -11.3f, -12.0f};
  const float y[4] = {3.1f, 3.0f, 2.9f, 2.8f};
  for (int i = 0; i < 4; ++i)
  {
    // Pipes i and 4 + i share height and depth on opposite sides, x -2 and 2. The effects drawing
    // relies on this numbering to treat them as a pair.
    xform_RotZTrans(&s_pipes[i], 9472, -2.0f, y[i], z[i]);
    xform_RotZTrans(&s_pipes[4 + i], 55552, 2.0f, y[i], z[i]);
  }
  return 1;
}

void tidalblade_Load(int kind, int, RacerRecord* racer, int wantLight)
{
  if (!racer)
    return;
  BoatHullBounds bounds{};
  void* collision = nullptr;
  auto* s = static_cast<TidalbladeState*>(boatparts_Begin(
      kBoat, kind, racer, sizeof(TidalbladeState), "ZIZAV ADADO", &bounds, &collision));
  if (!s)
    return;
  // Staggered starting frames. The pipes advance together, so these offsets last; pipes 0 and 7
  // stay in step.
  const uint8_t frames[8] = {0, 6, 2, 4, 1, 3, 5, 0};
  for (int i = 0; i < 8; ++i)
    s->pipeFrame[i] = frames[i];
  boatkit::InitTemplate(&s_template, tidalblade_DrawEffects);
  WorldOb* ob = racer->worldOb.get();
  if (wantLight && ob)
  {
    const float offset[3] = {0.0f, 5.0f, -15.0f};
    boatparts_AttachLight(&s->engineLight, ob, 15, offset, 50.0f, 0);
  }
  const uint32_t texture = boatparts_FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMemoryMessage))
    return;
  // A load that fails after this point leaves loadStatus at 1, so Draw skips the separate parts
  // and propellers, and Update spawns no effects.
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {{&s_cowl[0], "GBBTIDACWP1"},  {&s_cowl[1], "GBBTIDACWP2"},
                                   {&s_engine, "GBBTIDAENP0"},   {&s_flaps[0], "GBBTIDABOP1"},
                                   {&s_flaps[1], "GBBTIDABOP2"}, {nullptr, nullptr}};
    if (!boatkit::LoadList(parts, kMemoryMessage))
      return;
    // The rails need their own copies because WriteRails edits vertices; a shared mesh would move
    // for its other users too.
    void* a = LoadCopy("GBBTIDASRP1", kRailVertexCount);
    void* b = a ? LoadCopy("GBBTIDASRP2", kRailVertexCount) : nullptr;
    if (!a || !b)
    {
      std::printf("%s", kMemoryMessage);
      return;
    }
    s->railA = ee::AddrOf(a);
    s->railB = ee::AddrOf(b);
    const MeshVertex* va = boatparts_Vertices(a, kRailVertexCount);
    const MeshVertex* vb = boatparts_Vertices(b, kRailVertexCount);
    // The base must be read before a script first moves the copies, or a shift would become part
    // of it.
    for (int i = 0; i < 9; ++i)
    {
      s_railBase[0][i] = va[kRailVertices[i]].position[1];
      s_railBase[1][i] = vb[kRailVertices[i]].position[1];
    }
  }
  if (kind == BOAT_LOD_DRONE)
  {
    boatkit::Finish(racer, kind, texture, "Zizav Adado");
    return;
  }
  void* flame = LoadCopy("GBBTIDAFLP0", kFlameVertexCount);
  if (!flame)
  {
    std::printf("%s", kMemoryMessage);
    return;
  }
  s->flameMesh = ee::AddrOf(flame);
  // Taken while the mesh is still as loaded, before UpdateExhaust starts stretching it.
  boatparts_TakeFlameDepths(&s_flame, flame);
  if (!boatparts_LoadPropellerAndPilotFire(&s_prop, &s_fire, "GBFTIDA", "GBBTIDA", &s_flame,
                                           kMemoryMessage))
    return;
  boatkit::Finish(racer, kind, texture, "Zizav Adado");
}

void tidalblade_UpdateBooster(RacerRecord* racer, TidalbladeState* s)
{
  // The deploy and stow scripts move the rails, flaps and engine; the player's rails follow
  // each scripted frame.
  struct Steps : boatkit::BoosterSteps
  {
    TidalbladeState* s;
    bool player;
    void Arm() { ClearScript(s); }
    bool Deploy()
    {
      // The count tested below is already incremented: 46 means counts 0 to 45 have run, with the
      // flaps 0.8 of the way out at flapShift -2.4.
      const bool out = DeployScript(s);
      if (out)
        s->scriptProgress = 0.0f;
      else if (s->boosterCount == 46)
        s->fireState = 2; // the pilot lights after the 46th script frame
      Rails();
      return out;
    }
    void Retract()
    {
      // Sets the exact end values of the deploy, so the stow starts from them whatever the last
      // frame left.
      s->boosterCount = 0;
      s->railShift = -kRail;
      s->flapShift = -3.0f;
      s->scriptProgress = 0.0f;
    }
    bool Stow()
    {
      // On the finishing call ClearScript runs before Rails, so the vertices are written with a
      // shift of exactly 0 and not Ease's small remainder.
      const bool in = StowScript(s);
      if (in)
        ClearScript(s);
      Rails();
      return in;
    }
    void Rails()
    {
      if (player)
        WriteRails(s);
    }
  };
  boatkit::BoosterStep(racer, s, Steps{{}, s, racer->lodKind == BOAT_LOD_PLAYER}, 5);
}

void tidalblade_UpdateExhaust(const RacerRecord* racer, TidalbladeState* s)
{
  // Closes 15% of the gap per frame, with reverse throttle counting like forward. Full throttle
  // from rest gives 0.15, then 0.2775; after release from 1 it takes 23 frames to fall under 0.025
  // and snap to 0. From rest, a throttle below about 0.167 adds less than 0.025 and is snapped
  // back, so the flames stay off.
  s->exhaustLevel += (std::fabs(racer->controls.throttle) - s->exhaustLevel) * 0.15f;
  if (s->exhaustLevel < 0.025f)
    s->exhaustLevel = 0.0f;
  if (!(s->exhaustLevel > 0.0f))
  {
    s->exhaustOn = 0;
    return;
  }
  s->exhaustOn = 1;
  boatparts_StretchFlame(s_flame, ee::HostPtr<void>(s->flameMesh), s->exhaustLevel);
  for (uint8_t& f : s->pipeFrame)
    f = f >= 6 ? 0 : static_cast<uint8_t>(f + 1);
}

void tidalblade_Update(WorldOb* ob)
{
  RacerRecord* racer;
  TidalbladeState* s = boatkit::UpdatedState<TidalbladeState>(ob, &racer);
  if (!s)
    return;
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    // The added 0.25 keeps the engine trembling at zero throttle. Height and angle use separate
    // random draws, so they vary independently.
    const float v = (std::fabs(racer->controls.throttle) + 0.25f) * math_FrameCycle4();
    s->shakeOffset = v * rand_Float() * 0.05f;
    s->shakeAngle = static_cast<int32_t>(v * rand_Float() * 100.0f);
  }
  // The booster goes first because Deploy may set fireState, which the fire step should see this
  // frame. That step works on the local f, so its result must be put back into the state.
  tidalblade_UpdateBooster(racer, s);
  BoatFire f = boatfire_Get(*s);
  boatfire_PilotStep(racer, &f, racer->lodKind == BOAT_LOD_PLAYER ? &s->engineLight.light : nullptr,
                     5);
  boatfire_Put(*s, f);
  tidalblade_UpdateExhaust(racer, s);
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN) &&
      (s->exhaustOn || s->fireOn || s->pilotOn))
    boatparts_Spawn(&s_template, racer, ob);
}

void tidalblade_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  TidalbladeState* s = boatkit::StateOf<TidalbladeState>(racer);
  boatkit::DrawFrame scope;
  if (!scope.OpenHull(racer, s ? s->hulls[0] : 0, 0))
    return;
  static const float kProp[1][3] = {{0.0f, -1.211f, -12.62f}};
  boats_ExchangeLightColors(0);
  // A burning booster takes precedence; the pilot's glow shows only while the fire is off.
  if (s->fireOn)
    boatkit::SetGlow(2, s->fireIntensity + 0.25f);
  else if (s->pilotOn)
    boatkit::SetGlow(15, s->fireIntensity + 0.65f);
  // Slot 18 is slot 5 dimmed by the exhaust, so it is black when exhaustLevel is 0.
  for (int c = 0; c < 3; ++c)
    light_ColorSlots[18][c] = light_ColorSlots[5][c] * s->exhaustLevel;
  if (racer->lodKind == BOAT_LOD_HIGH)
  {
    const int level = boatkit::DrawHighHull(s->hulls, s->boosterState != 0);
    if (level == 0 && racer->loadStatus == 3)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  else
  {
    // Hull 0 is for stowed, 1 for deployed and 2 for the two moving states, when the rails, cowls
    // and flaps are drawn separately. A missing hull falls back to hull 0.
    const int h = s->boosterState == 0 ? 0 : s->boosterState == 2 ? 1 : 2;
    boatkit::Draw(ee::HostPtr<void>(s->hulls[h] ? s->hulls[h] : s->hulls[0]));
    if (racer->loadStatus >= 2)
    {
      Xform xf;
      if (s->boosterState == 1 || s->boosterState == 3)
      {
        boatkit::Draw(ee::HostPtr<void>(s->railA));
        boatkit::Draw(ee::HostPtr<void>(s->railB));
        for (int side = 0; side < 2; ++side)
        {
          // The cowls slide opposite ways along x. Each flap is drawn while its cowl's transform
          // is on the stack, so it takes that offset and adds its own slide: fully out, side 0 is
          // at x -1.757 and z -3.
          xform_Translation(&xf, side == 0 ? s->railShift : -s->railShift, 0.0f, 0.0f);
          mstack_Push(&xf);
          boatkit::Draw(s_cowl[side]);
          Xform flap;
          xform_Translation(&flap, 0.0f, 0.0f, s->flapShift);
          boatkit::DrawAt(s_flaps[side], &flap);
          mstack_Pop();
        }
      }
      xform_RotZTrans(&xf, s->shakeAngle, 0.0f, s->shakeOffset, 0.0f);
      boatkit::DrawAt(s_engine, &xf);
    }
    if (racer->loadStatus == 3)
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
  }
  boatkit::CloseLit(&scope);
}

void tidalblade_DrawEffects(PoolParticle* particle)
{
  boatkit::BoatEffects<TidalbladeState> drawn(particle);
  if (!drawn.Open(false))
    return;
  RacerRecord* racer = drawn.racer;
  TidalbladeState* s = drawn.s;
  boatfire_DrawPilotFire(&s_fire, boatfire_Get(*s), racer->lodKind, particle->f[4]);
  void* flame = ee::HostPtr<void>(s->flameMesh);
  if (s->exhaustOn && flame)
  {
    Xform billboard;
    xform_Identity(&billboard);
    xform_BillboardY(&billboard);
    // One pair of pipes per frame is drawn 1.25 times larger, and the swelling goes round in four
    // frames: frame 9 picks pipes 1 and 5.
    const int larger = static_cast<int>(gameloop_FrameCounter % 4u);
    for (int i = 0; i < 4; ++i)
      for (int pipe : {i, 4 + i})
      {
        mstack_Push(&s_pipes[pipe]);
        mstack_Push(&billboard);
        // Counts the pushes so the pop matches, 3 for an enlarged flame and 2 otherwise; a
        // mismatch would displace whatever is drawn next.
        int pushed = 2;
        if (i == larger)
        {
          Xform grow;
          xform_UniformScale(&grow, 1.25f);
          mstack_Push(&grow);
          ++pushed;
        }
        boatkit::SetTexture(flame, boatparts_FlameTexture(s_flame, s->pipeFrame[pipe]));
        boatkit::Draw(flame);
        mstack_PopN(pushed);
      }
  }
  drawn.Close();
}
