// radhazard.cpp -- the Dov Erezov: set-up at the three kinds, the merged booster and fire,
// and the drawing of the hull and, through the one-frame particle, the glowing parts, the glow
// and the fire.
#include "boat/sim/radhazard.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boatkit_state.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

namespace ee = console::ee;
using namespace boatkit;

// Runs one boat type from loading to drawing. radhazard_Load fills a state for the racer plus
// meshes and textures shared by the boats of this type. radhazard_Update steps the booster state
// machine and, while it is not idle, spawns a particle that is drawn by radhazard_DrawEffects.
// radhazard_Draw handles the hull separately and picks its mesh from the same booster state.
// Effects wait for loadStatus 3, so a load that stops half-way leaves a boat without fire.
PoolParticle radhazard_FireTemplate;

namespace
{
constexpr int kBoat = 2;
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF DOV EREZOV!\n";

// One set serves all boats of this type, so a flame texture set for one racer is still on the mesh
// when the next is drawn; the drawing code therefore sets it again before each flame.
void* s_partTextures[4];
void* s_ignition;
void* s_flameA[4];
void* s_flameB[4];
void* s_flameCore;
void* s_glowBright;
void* s_glowDim;
void* s_flameHigh;
void* s_fireTextures[RADHAZARD_FIRE_TEXTURES];
void* s_coreTextures[2];

const char* const kFireNames[RADHAZARD_FIRE_TEXTURES] = {
    "TBFRADHBO20", "TBFRADHBO21", "TBFRADHBO22", "TBFRADHBO23", "TBFRADHBO24", "TBFRADHBO25",
    "TBFRADHBO2A", "TBFRADHBO2B", "TBFRADHBO2C", "TBFRADHBO2D", "TBFRADHBO2E", "TBFRADHBO2F",
    "TBFRADHBO2G", "TBFRADHBO2H", "TBFRADHBO2I", "TBFRADHBO2J"};

// While the fire burns it drops to frame 5, then counts down and goes out.
void WindDown(RadHazardState* s)
{
  if (!s->fireOn)
    return;
  // A burning frame jumps straight into the ignition range and plays it backwards. From frame 12
  // the calls give 5, 4, 3, 2, 1, 0 and then out, seven in all.
  if (s->fireFrame >= 6)
    s->fireFrame = 5;
  else if (s->fireFrame >= 1)
    --s->fireFrame;
  else
  {
    s->fireFrame = -1;
    s->fireOn = 0;
  }
}

int Frames(const RadHazardState* s)
{
  // Without an animation the answer is 1, so unfolding and folding both end on their first step.
  return s->deployAnim.anim ? s->deployAnim.anim->frameCount : 1;
}

void ScrollAndDraw(void* part, float* scroll, uint8_t frame)
{
  auto* m = static_cast<Mesh3dObject*>(part);
  if (!m)
    return;
  // Keeps the running offset bounded by taking 512 off mesh and counter together. After 18 draws
  // the counter is 540; the next draw brings it to 28 and then to 58.
  if (*scroll >= 512.0f)
  {
    mesh3d_ScrollTexture(m, nullptr, 0.0f, -512.0f);
    *scroll -= 512.0f;
  }
  mesh3d_ScrollTexture(m, nullptr, 0.0f, 30.0f);
  *scroll += 30.0f;
  SetTexture(m, s_partTextures[frame & 3]);
  Draw(m);
}
} // namespace

const char* radhazard_FireTextureName(int entry)
{
  return entry >= 0 && entry < RADHAZARD_FIRE_TEXTURES ? kFireNames[entry] : nullptr;
}

int radhazard_Init()
{
  return 1;
}

void radhazard_Load(int kind, int slot, RacerRecord* racer, int)
{
  if (!racer || kind < BOAT_LOD_PLAYER || kind > BOAT_LOD_DRONE)
    return;
  auto* s = static_cast<RadHazardState*>(
      boatkit::Begin(racer, kind, sizeof(RadHazardState), "DOV EREZOV"));
  if (!s)
    return;
  // Gives each slot its own phase for the hull drawing, for example 27 for slot 3.
  s->phase = slot * 9;
  BoatHullBounds bounds{};
  void* collision = nullptr;
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&radhazard_FireTemplate, radhazard_DrawEffects);
  const size_t textureBefore = FreeTexture();
  if (!boattypes_LoadHulls(kBoat, kind, s->hulls, racer, &bounds, collision, kMessage))
    return;
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    // Copies of their own: their textures scroll per racer.
    s->glowPartA = obsys_LoadFresh("GBBRADHELP1");
    s->glowPartB = s->glowPartA ? obsys_LoadFresh("GBBRADHELP2") : nullptr;
    const ObsysLoadPair textures[] = {{&s_partTextures[0], "TBFRADHEL21"},
                                      {&s_partTextures[1], "TBFRADHEL22"},
                                      {&s_partTextures[2], "TBFRADHEL23"},
                                      {&s_partTextures[3], "TBFRADHEL24"},
                                      {nullptr, nullptr}};
    if (!s->glowPartA || !s->glowPartB)
    {
      std::printf("%s", kMessage);
      return;
    }
    if (!LoadList(textures, kMessage))
      return;
  }
  if (kind != BOAT_LOD_DRONE)
  {
    if (!anim_Load("ABBRADHPUP0", &s->deployAnim))
    {
      std::printf("%s", kMessage);
      return;
    }
    // The array starts zeroed, so the entry after the last one written is the null pair that ends
    // the list. Anyone adding loads must enlarge it to keep that entry.
    ObsysLoadPair effects[14 + RADHAZARD_FIRE_TEXTURES + 2 + 1] = {};
    int k = 0;
    effects[k++] = {&s_ignition, "GBFRADHFLP1"};
    // The flames by the kit's names; the rest of its fire is named its own way.
    const FlameNames flames("GBFRADH");
    FlameSlots slots;
    slots.flameA = s_flameA;
    slots.flameB = s_flameB;
    AddFlameLoads(flames, slots, effects, &k);
    effects[k++] = {&s_flameCore, "GBFRADH_CH1"};
    effects[k++] = {&s_glowBright, "GBFRADHOGHB"};
    effects[k++] = {&s_glowDim, "GBFRADHOGHA"};
    effects[k++] = {&s_flameHigh, "GBFRADH_CHA"};
    for (int i = 0; i < RADHAZARD_FIRE_TEXTURES; ++i)
      effects[k++] = {&s_fireTextures[i], kFireNames[i]};
    effects[k++] = {&s_coreTextures[0], "TBFRADHIF2A"};
    effects[k++] = {&s_coreTextures[1], "TBFRADHIF2B"};
    if (!LoadList(effects, kMessage))
      return;
  }
  boatkit::Finish(racer, kind, textureBefore, "Dov Erezov");
}

// The states are 0 stowed, 1 unfolding, 2 running and 3 folding. Each change is also passed to
// phys_SetBoosterState, so the physics must not be left out when a transition is added.
void radhazard_UpdateBooster(RacerRecord* racer, RadHazardState* s)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  const bool button = FireButton(racer) != 0;
  switch (s->boosterState)
  {
  case 0:
    if (!seconds)
      return;
    s->boosterState = 1;
    s->boosterCount = 1;
    phys_SetBoosterState(&racer->physBoat, 1);
    s->showA = s->frameA = s->showB = s->frameB = 0;
    s->fireOn = 0;
    s->fireFrame = 0;
    s->flicker = 0;
    return;
  case 1:
    // Unfolding pauses while there are no seconds and later goes on from the same count.
    if (!seconds)
      return;
    // The count starts at 1, so an animation of 30 frames takes 29 calls. The booster timer is
    // activated only once the hull is open.
    if (++s->boosterCount >= Frames(s))
    {
      powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
      s->boosterState = 2;
      phys_SetBoosterState(&racer->physBoat, 2);
    }
    return;
  case 2:
    if (seconds)
    {
      if (button)
      {
        s->showA = 1;
        s->frameA = static_cast<uint8_t>((s->frameA + 1) & 3);
        s->showB = 1;
        s->frameB = static_cast<uint8_t>((s->frameB + 1) & 3);
        s->fireOn = 1;
        // Frames up to 5 play once as ignition; after 15 the count goes back to 6, so the burn
        // loops over ten frames.
        if (++s->fireFrame >= 16)
          s->fireFrame = 6;
      }
      else
      {
        s->showA = 0;
        s->frameA = 0;
        s->showB = 0;
        // Releasing the button sets the parts two frames apart: the next press shows texture 1 on
        // A and 3 on B.
        s->frameB = 2;
        WindDown(s);
      }
      s->flicker = static_cast<uint16_t>((s->flicker + 1) & 3);
      return;
    }
    s->boosterState = 3;
    // Folding runs the same animation backwards from its last frame.
    s->boosterCount = static_cast<int16_t>(Frames(s) - 1);
    phys_SetBoosterState(&racer->physBoat, 3);
    s->showA = s->frameA = s->showB = s->frameB = 0;
    WindDown(s);
    return;
  case 3:
    // Seconds gained while folding are not looked at until state 0 is reached.
    WindDown(s);
    if (--s->boosterCount < 1)
    {
      s->boosterState = 0;
      phys_SetBoosterState(&racer->physBoat, 0);
      // A full burn needs seven calls to die down, so a short animation can finish first; this
      // puts the fire out in that case.
      s->fireFrame = -1;
      s->fireOn = 0;
    }
    return;
  default:
    return;
  }
}

void radhazard_Update(WorldOb* ob)
{
  RacerRecord* racer;
  RadHazardState* s = UpdatedState<RadHazardState>(ob, &racer);
  if (!s)
    return;
  radhazard_UpdateBooster(racer, s);
  if (racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN) && s->boosterState != 0)
  {
    // The glowing parts are loaded for the player kind only, so the flags the booster step may
    // just have set are taken back.
    if (racer->lodKind == BOAT_LOD_HIGH)
      s->showA = s->showB = 0;
    Spawn(&radhazard_FireTemplate, racer);
  }
}

void radhazard_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  RadHazardState* s = StateOf<RadHazardState>(racer);
  DrawFrame frame;
  if (!frame.OpenHull(racer, s ? s->hulls[0] : 0, s ? s->phase : 0))
    return;
  boats_ExchangeLightColors(0);
  // The button brightens it whatever the finish time.
  const float k = (racer->controls.buttons & 2u) ? 1.0f : 0.65f;
  for (int c = 0; c < 3; ++c)
    light_ColorSlots[18][c] = light_ColorSlots[16][c] * k;
  if (racer->lodKind == BOAT_LOD_HIGH)
    DrawHighHull(s->hulls, s->boosterState);
  else if (s->boosterState == 0 || s->boosterState == 2)
    DrawPlayerHull(s->hulls, s->boosterState);
  else
  {
    const int32_t frames = s->deployAnim.anim ? s->deployAnim.anim->frameCount : 0;
    int32_t f = s->boosterCount;
    f = f >= frames ? frames - 1 : f < 0 ? 0 : f;
    auto* hull = ee::HostPtr<Mesh3dObject>(s->hulls[2]);
    // The status is tested first, so the animation is not touched before loading is complete. The
    // plain mesh is the fallback when anim_DrawFrame returns 0.
    if (racer->loadStatus < 3 || anim_DrawFrame(hull, &s->deployAnim, f) == 0)
      Draw(hull);
  }
  CloseLit(&frame);
}

void radhazard_DrawEffects(PoolParticle* particle)
{
  BoatEffects<RadHazardState> drawn(particle);
  if (!drawn.Open(true))
    return;
  RacerRecord* racer = drawn.racer;
  RadHazardState* s = drawn.s;
  const float alpha = particle->f[4];
  mesh3d_SetAlpha(alpha);
  if (s->showA)
    ScrollAndDraw(s->glowPartA.get(), &s->scrollA, s->frameA);
  if (s->showB)
    ScrollAndDraw(s->glowPartB.get(), &s->scrollB, s->frameB);
  if (!s->fireOn)
  {
    // The glow flickers with its own alpha, not the particle's: a random 0.5 gives 0.45 here and
    // 0.85 with the fire on.
    mesh3d_SetAlpha(0.35f + 0.2f * rand_Float());
    Draw(s_glowDim);
  }
  else
  {
    mesh3d_SetAlpha(0.7f + 0.3f * rand_Float());
    Draw(s_glowBright);
  }
  if (s->fireOn && s->fireFrame >= 0 && s->fireFrame < RADHAZARD_FIRE_TEXTURES)
  {
    void* texture = s_fireTextures[s->fireFrame];
    const int f = s->flicker & 3;
    const bool igniting = s->fireFrame < 6;
    if (igniting)
      SetTexture(s_ignition, texture);
    else
    {
      SetTexture(s_flameHigh, texture);
      SetTexture(s_flameA[f], texture);
      SetTexture(s_flameB[f], texture);
      // The core swaps its two textures on every game frame, independent of fireFrame.
      SetTexture(s_flameCore, s_coreTextures[(gameloop_FrameCounter & 1u) ? 0 : 1]);
    }
    mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The glow has changed the alpha, so the particle's value is put back before the flames.
    mesh3d_SetAlpha(alpha);
    if (igniting)
      Draw(s_ignition);
    else if (racer->lodKind == BOAT_LOD_PLAYER)
    {
      Draw(s_flameB[f]);
      Draw(s_flameCore);
      Draw(s_flameA[f]);
    }
    else
      Draw(s_flameHigh);
  }
  drawn.Close();
}
