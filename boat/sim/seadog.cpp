// seadog.cpp -- the Dor Eze: set-up at the player and high kinds, the two-stage engine deploy,
// the nine-state fire, the figures, and the drawing of hull, figures, engine, propeller and,
// through the one-frame particle, the fire.
#include "boat/sim/seadog.h"

#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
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
#include "boat/sim/game.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

namespace ee = console::ee;
using namespace boatkit;

// Each frame seadog_Update moves the booster and its deploy stages first, then the fire, then
// spawns a particle from this template, whose draw function is seadog_DrawEffects. seadog_Draw
// rebuilds the racer's engine transform, and the fire is later drawn through that stored
// transform, so flames stay on the engine. Meshes, textures and the nozzle offset are shared by
// the type's racers, while frames, angles and timers sit in each SeadogState. Only the player kind
// runs the figure logic; the high kind keeps the poses set while loading.
PoolParticle seadog_FireTemplate;

namespace
{
constexpr int kBoat = 9;
constexpr const char* kHullMessage = "NOT ENOUGH MEMORY FOR ALL OF THE SEADOG!\n";
constexpr const char* kMessage = "NOT ENOUGH MEMORY FOR ALL OF SEADOG!\n";
constexpr int kWatchVoice = 19;
// Measured from the engine's pivot, not the hull: with the engine straight at (0, 2.3, -10.5), the
// propeller sits at (0, -1.6, -12.9) in the hull's space.
constexpr float kProp[1][3] = {{0.0f, -3.9f, -2.4f}};

// Indexed by role rather than by deployStage: stage 1 draws entry 2, stage 2 draws entry 3 and
// stage 3 draws entry 1. Only the player kind fills these, and only its draw path uses them.
void* s_engine[4]; // stowed, deployed, first stage, second stage
void* s_bow;
void* s_tail;
void* s_steerFigure;
void* s_gestureFigure;
void* s_topper;
BoatPropeller s_prop;
FlameMeshes s_flames;
void* s_fireTextures[MISSBEHAVE_FIRE_TEXTURES];
Xform s_nozzle;

// Gives 0 while no animation is loaded, which callers use as the sign to draw nothing or skip a
// clamp.
int Frames(const AnimState& a)
{
  return a.anim ? a.anim->frameCount : 0;
}

// A figure's animation frame, held inside the animation.
void DrawFigure(void* mesh, AnimState* a, int frame)
{
  const int n = Frames(*a);
  if (!mesh || n == 0)
    return;
  // Counters may run past the recording, so the frame is clamped here: with 20 frames, 25 draws
  // frame 19 and -1 draws frame 0.
  anim_DrawFrame(static_cast<Mesh3dObject*>(mesh), a, frame >= n ? n - 1 : frame < 0 ? 0 : frame);
}

// Whether the circle is in the cone ahead: h . d, and d.
bool InCone(const TwsRecord* own, const TwsRecord* other, const float* h, float* dot, float* d)
{
  // On this early return neither d nor dot is written, so callers may use them only after a true
  // result.
  if (!tripwire_PointInCircle(other->x, other->z, own, 175.0f))
    return false;
  d[0] = other->x - own->x;
  d[1] = other->z - own->z;
  Normalise2(d);
  *dot = h[0] * d[0] + h[1] * d[1];
  return *dot > BOAT_WATCH_CONE;
}

// Keeps at most one target. A new one is sought on one frame in 32, but a held one is tested again
// every frame, so it is dropped as soon as it leaves the circle or the cone. The test also
// refreshes dot and d, which the yaw below depends on.
void Watch(RacerRecord* racer, SeadogState* s)
{
  const WorldOb* ob = racer->worldOb.get();
  const TwsRecord* own = s->ownCircle.get();
  if (!ob || !own)
    return;
  // The heading is the x and z of the orientation's third row, normalised because dropping y
  // shortens it when the boat pitches.
  float h[2] = {ob->orient.rot[6], ob->orient.rot[8]};
  Normalise2(h);
  float dot = 0.0f, d[2] = {0.0f, 1.0f};
  if (!s->target)
  {
    if ((gameloop_FrameCounter & 31u) == 31u)
      for (uint32_t i = 0; i < racerCount && i < RACER_COUNT; ++i)
      {
        RacerRecord* other = racerList[i];
        // A rival from another machine or a computer racer; never the boat itself.
        if (!other || other == racer || (other->flags & RACER_FLAG_LOCAL) || !other->worldOb)
          continue;
        TwsRecord* circle = &other->worldOb->tws;
        if (InCone(own, circle, h, &dot, d))
        {
          // The first match in racerList order wins, not the nearest. The pointer leads into the
          // other racer's world object, which must outlive the hold.
          s->target = circle;
          if (racer->lodKind == BOAT_LOD_PLAYER && !audio_IsHandlePlaying(kWatchVoice))
            audio_Call(SEADOG_WATCH_SOUND, 255, 0, kWatchVoice, 0);
          break;
        }
      }
  }
  else if (!InCone(own, s->target.get(), h, &dot, d))
  {
    s->target = nullptr;
    audio_StopId(SEADOG_WATCH_SOUND);
  }
  if (s->target)
  {
    float a = (dot - BOAT_WATCH_CONE) * 1.5198034f * 12740.0f;
    // The sign of the 2D cross product picks the side: heading (0, 1) with a target towards (1, 0)
    // gives +1 and keeps a positive, while (-1, 0) gives -1 and negates it.
    if (-h[0] * d[1] + h[1] * d[0] < 0.0f)
      a = -a;
    // Smoothing moves 15% of the way each frame: from 0 towards 1000 the yaw goes 150, then 277.5.
    s->bowYaw = 0.15f * a + 0.85f * s->bowYaw;
    const int n = Frames(s->bowAnim);
    s->bowFrame = static_cast<uint16_t>(n > 0 && s->bowFrame + 1 >= n ? 0 : s->bowFrame + 1);
  }
  else
  {
    // With no target the yaw decays by a tenth each frame instead of snapping to centre, while the
    // animation restarts at once.
    s->bowYaw *= 0.9f;
    s->bowFrame = 0;
  }
}
} // namespace

// Must run before any fire is drawn, since seadog_DrawEffects pushes this offset on top of the
// engine transform.
int seadog_Init()
{
  xform_Translation(&s_nozzle, 0.0f, 3.3f, -3.858f);
  return 1;
}

// Loads in steps and returns at the first failure. loadStatus becomes 1 once the hulls are in; the
// remaining parts are drawn only from status 2, and the propeller and fire only at 3.
void seadog_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  auto* s = BeginPlayerOrHigh<SeadogState>(racer, kind, "THE SEADOG",
                                           "ERROR: WHY IS THE SEADOG BEING LOADED AS A DRONE?\n");
  if (!s)
    return;
  s->phase = slot * 15;
  WorldOb* ob = racer->worldOb.get();
  s->ownCircle = ob ? &ob->tws : nullptr;
  // Only the first wait is fixed; later ones are drawn at random when a gesture ends.
  s->gestureWait = 155;
  xform_Identity(&s->engineXform);
  BoatHullBounds bounds{};
  void* collision = nullptr;
  if (kind == BOAT_LOD_HIGH && !boattypes_BorrowPlayerHull(kBoat, &bounds, &collision))
    return;
  InitTemplate(&seadog_FireTemplate, seadog_DrawEffects);
  if (wantLight)
    InitEngineLight(&s->engineLight, ob, 3, 0.0f, 5.0f, -15.0f);
  const size_t textureBefore = FreeTexture();
  static const char* const kPlayer[3] = {"GBBSEADHUP0", "GBBSEADHUP0", "GBBSEADHUP0"};
  static const char* const kHigh[3] = {"GBBSEADHUH0", "GBBSEADHUH1", nullptr};
  // The high kind never runs seadog_UpdateFigures, so these frames stay put: 10 is the steering
  // pose for a centred stick and the held pose of the gesture.
  if (kind == BOAT_LOD_HIGH)
    s->steerFrame = s->gestureFrame = 10;
  if (!LoadHulls(kind == BOAT_LOD_PLAYER ? kPlayer : kHigh, kind, s->hulls, racer, &bounds,
                 collision, kHullMessage))
    return;
  racer->loadStatus = 1;
  if (kind == BOAT_LOD_PLAYER)
  {
    const ObsysLoadPair parts[] = {{&s_engine[0], "GBBSEADENP0"},
                                   {&s_engine[2], "GBBSEADENP2"},
                                   {&s_engine[3], "GBBSEADENP3"},
                                   {&s_engine[1], "GBBSEADENP1"},
                                   {&s_bow, "GBBSEADDHP0"},
                                   {&s_tail, "GBBSEADTLP0"},
                                   {nullptr, nullptr}};
    if (!LoadList(parts, kMessage))
      return;
    if (!anim_Load("ABBSEADDHP0", &s->bowAnim) || !anim_Load("ABBSEADTLP0", &s->tailAnim))
    {
      std::printf("%s", kMessage);
      return;
    }
  }
  if (!anim_Load("ABBSEADMAP0", &s->steerAnim) || !anim_Load("ABBSEADHDP0", &s->gestureAnim) ||
      !anim_Load("ABBSEADPUP1", &s->deployAnim1) || !anim_Load("ABBSEADPUP2", &s->deployAnim2))
  {
    std::printf("%s", kMessage);
    return;
  }
  // Safe to dereference only because the loads above have succeeded. The counts are cached for the
  // booster steps, which compare against them every frame.
  s->deployFrames1 = s->deployAnim1.anim->frameCount;
  s->deployFrames2 = s->deployAnim2.anim->frameCount;
  s_topper = obsys_Load("GBBSEADTPP0");
  if (!s_topper)
  {
    std::printf("%s", kMessage);
    return;
  }
  const ObsysLoadPair figures[] = {
      {&s_steerFigure, "GBBSEADMAP0"}, {&s_gestureFigure, "GBBSEADHDP0"}, {nullptr, nullptr}};
  if (!boatparts_LoadPropellerAndFire(figures, &s_prop, "GBFSEAD", &s_flames, s_fireTextures,
                                      kMessage))
    return;
  boatkit::Finish(racer, kind, textureBefore, "Seadog");
}

// Supplies the stage changes to BoosterStep; Deploy and Stow return true only on the call that
// completes the movement.
void seadog_UpdateBooster(RacerRecord* racer, SeadogState* s)
{
  // The engine deploys in two animated stages and stows back through both.
  struct Steps : BoosterSteps
  {
    SeadogState* s;
    void Arm()
    {
      s->stageFrame = 0;
      s->deployStage = 1;
    }
    bool Deploy()
    {
      // Armed every frame, so it cannot light while the engine deploys.
      s->fireState = 2;
      if (s->deployStage == 1)
      {
        // With 30 and 20 frames, calls 1 to 29 stay in stage 1, call 30 enters stage 2 at frame 0,
        // and call 50 finishes in stage 3.
        if (++s->stageFrame >= s->deployFrames1)
        {
          s->deployStage = 2;
          s->stageFrame = 0;
        }
        return false;
      }
      if (++s->stageFrame < s->deployFrames2)
        return false;
      s->deployStage = 3;
      s->stageFrame = 0;
      return true;
    }
    void Retract()
    {
      // Stowing starts on the last frame of the second recording and counts down, so the same two
      // recordings serve both directions.
      s->stageFrame = static_cast<int16_t>(s->deployFrames2 - 1);
      s->deployStage = 2;
    }
    bool Stow()
    {
      if (s->deployStage == 2)
      {
        // Frame 0 is never shown on the way back: reaching it switches at once to the last frame
        // of stage 1. With 30 and 20 frames, stowing takes 19 + 29 = 48 calls.
        if (--s->stageFrame <= 0)
        {
          s->deployStage = 1;
          s->stageFrame = static_cast<int16_t>(s->deployFrames1 - 1);
        }
        return false;
      }
      if (--s->stageFrame > 0)
        return false;
      s->deployStage = 0;
      s->stageFrame = 0;
      return true;
    }
  };
  BoosterStep(racer, s, Steps{{}, s});
}

void seadog_UpdateFigures(RacerRecord* racer, SeadogState* s)
{
  const int steerFrames = Frames(s->steerAnim);
  // Maps steer -1, 0 and 1 to frames 0, 10 and 20; the clamps below keep the result inside a
  // shorter recording.
  int steer = static_cast<int>((racer->controls.steer + 1.0f) * 0.5f * 20.0f);
  if (steerFrames > 0 && steer > steerFrames - 1)
    steer = steerFrames - 1;
  s->steerFrame = static_cast<uint8_t>(steer < 0 ? 0 : steer);
  // Derived from the clamped frame, so engine and figure agree: frame 0 aims at 5460 and frame 20
  // at -5460. The yaw closes half the gap each call, and the mask keeps the stored angle within 0
  // to 65535.
  s->engineYaw = math_LerpAngle(s->engineYaw, (10 - s->steerFrame) * 546, 0.5f) & 0xFFFF;

  const bool idle = hudRacePhase < 3 || racer->controls.throttle < 0.1f;
  // The gesture cycle: wait at frame 0, play up to frame 10, hold for 15 calls, then play 11 to 20
  // and start again. Idling cuts the wait short.
  if (s->gestureFrame == 0)
  {
    if (++s->gestureCount >= s->gestureWait || idle)
    {
      s->gestureFrame = 1;
      s->gestureCount = 0;
    }
  }
  else if (s->gestureFrame < 10)
    ++s->gestureFrame;
  else if (s->gestureCount < 15)
    ++s->gestureCount; // the hold
  else if (hudRacePhase > 2 && racer->controls.throttle > 0.1f && ++s->gestureFrame > 20)
  {
    s->gestureFrame = 0;
    s->gestureCount = 0;
    s->gestureWait = static_cast<uint8_t>(rand_Range(155, 255));
  }

  const int tailFrames = Frames(s->tailAnim);
  s->tailFrame = static_cast<uint16_t>(
      tailFrames > 0 && s->tailFrame + 1 >= tailFrames ? 0 : s->tailFrame + 1);
  if (hudRacePhase >= 4)
    Watch(racer, s);
}

void seadog_Update(WorldOb* ob)
{
  RacerRecord* racer;
  SeadogState* s = UpdatedState<SeadogState>(ob, &racer);
  if (!s)
    return;
  // Must come before FireStep, because Deploy writes the fireState that FireStep then works from.
  seadog_UpdateBooster(racer, s);
  FireStep(racer, s);
  if (s->fireOn && racer->loadStatus == 3 && !(racer->flags & RACER_FLAG_HIDDEN))
    Spawn(&seadog_FireTemplate, racer);
  if (racer->lodKind == BOAT_LOD_PLAYER)
    seadog_UpdateFigures(racer, s);
}

void seadog_Draw(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  SeadogState* s = StateOf<SeadogState>(racer);
  DrawFrame frame;
  if (!OpenFireBoat(&frame, racer, s))
    return;
  const bool parts = racer->loadStatus >= 2;
  const bool full = racer->loadStatus == 3;
  Xform xf;
  if (racer->lodKind == BOAT_LOD_PLAYER)
  {
    DrawPlayerHull(s->hulls, s->boosterState);
    // Stored in the state even when the parts are not drawn, because the propeller and the later
    // fire draw both use it.
    xform_RotYTrans(&s->engineXform, s->engineYaw, 0.0f, 2.3f, -10.5f);
    if (parts)
    {
      xform_RotYTrans(&xf, static_cast<int32_t>(s->bowYaw), 0.0f, 3.4f, 7.1f);
      mstack_Push(&xf);
      DrawFigure(s_bow, &s->bowAnim, s->bowFrame);
      mstack_Pop();
      DrawFigure(s_tail, &s->tailAnim, s->tailFrame);
      DrawFigure(s_steerFigure, &s->steerAnim, s->steerFrame);
      xform_Translation(&xf, 1.8f, 5.3f, -6.1f);
      mstack_Push(&xf);
      DrawFigure(s_gestureFigure, &s->gestureAnim, s->gestureFrame);
      mstack_Pop();
      mstack_Push(&s->engineXform);
      switch (s->deployStage)
      {
      case 0:
        Draw(s_engine[0]);
        break;
      case 1:
        DrawFigure(s_engine[2], &s->deployAnim1, s->stageFrame);
        break;
      case 2:
        DrawFigure(s_engine[3], &s->deployAnim2, s->stageFrame);
        break;
      default:
        Draw(s_engine[1]);
        break;
      }
      if (full)
        boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
      mstack_Pop();
      if (full)
      {
        mesh3d_SetAlpha(0.01f);
        Draw(s_topper);
        // Puts the frame's own alpha back, so the topper's 0.01 does not carry over to later
        // drawing.
        mesh3d_SetAlpha(frame.w);
      }
    }
  }
  else
  {
    const int level = DrawHighHull(s->hulls, s->boosterState);
    // The engine does not steer here, so a plain translation to the same pivot is enough for the
    // propeller and the fire.
    xform_Translation(&s->engineXform, 0.0f, 2.3f, -10.5f);
    if (parts)
    {
      DrawFigure(s_steerFigure, &s->steerAnim, s->steerFrame);
      xform_Translation(&xf, 1.8f, 5.3f, -6.1f);
      mstack_Push(&xf);
      DrawFigure(s_gestureFigure, &s->gestureAnim, s->gestureFrame);
      mstack_Pop();
    }
    if (level == 0 && full)
    {
      mstack_Push(&s->engineXform);
      boatparts_DrawPropellers(&s_prop, racer, &s->propAngle, kProp, 1);
      mstack_Pop();
      mesh3d_SetAlpha(0.01f);
      Draw(s_topper);
      mesh3d_SetAlpha(frame.w);
    }
  }
  CloseLit(&frame);
}

void seadog_DrawEffects(PoolParticle* particle)
{
  BoatEffects<SeadogState> drawn(particle);
  // The fire is tested again because the particle is drawn after the update that spawned it; the
  // frame is opened only when there is something to draw.
  if (!drawn.s || !drawn.s->fireOn || !drawn.Open(true))
    return;
  const RacerRecord* racer = drawn.racer;
  const SeadogState* s = drawn.s;
  const float alpha = particle->f[4];
  const int f = SetFireTextures(&s_flames, s_fireTextures, MISSBEHAVE_FIRE_TEXTURES, s->fireCount,
                                s->flicker);
  // Order matters: the nozzle offset is applied inside the engine's space, so it swings with the
  // yaw. With the engine straight it lands at (0, 5.6, -14.358).
  mstack_Push(&s->engineXform);
  mstack_Push(&s_nozzle);
  DrawFire(s_flames, racer, s->fireCount, f, alpha, false);
  mstack_PopN(2);
  drawn.Close();
}
