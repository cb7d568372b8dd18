// finale.cpp -- the temple course's finale sequence, figure, water fade, tint and eye beams.
#include "boat/sim/finale.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/racer.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"

// Runs a scripted sequence that tripwires start, stop and reset, with its whole state in
// finale_State. finale_OnObject has to collect the body, head and six limbs before finale_Start,
// which stores their poses relative to the body; with a part absent the figure stays disabled,
// though the water, tint and beams still work. Once a frame finale_Update advances the step
// counter and the beam's timing, and finale_UpdateFigure rebuilds the figure from the stored
// poses. finale_Draw turns the beam's progress into a point on the water and moves the marker
// there.
FinaleState finale_State;
WorldOb finale_Marker;
namespace
{
void SwitchStorm(int forward)
{
  storm_OnTripwire(nullptr, 0, forward);
}
} // namespace
void (*finale_Storm)(int forward) = SwitchStorm;
const float FINALE_EYES[2][3] = {{20374.6f, -4308.0f, 46141.4f}, {20487.3f, -4308.0f, 46155.5f}};

namespace
{
FinaleState& F = finale_State;
const float ZERO3[3] = {0, 0, 0};

bool Carries(const SectorLink* link, uint32_t id)
{
  for (uint32_t t : link->tripwire)
    if (t == id)
      return true;
  return false;
}

void SetOpacity(float level)
{
  for (int i = 0; i < F.stretchCount; ++i)
    water_SetSectorOpacity(F.stretch[i], 0, level);
}

// A pose is twelve floats, nine of rotation and then three of position; the pose helpers here and
// F.rest share that layout.
void PoseOf(float* pose, const WorldOb* ob)
{
  std::memcpy(pose, ob->orient.rot, 9 * sizeof(float));
  std::memcpy(pose + 9, ob->orient.pos, 3 * sizeof(float));
}

void Rot(float* pose, float* (*rot)(float*, int32_t), int32_t a)
{
  float m[9];
  nile_PoseMul(pose, rot(m, a), ZERO3);
}

// pose = pose x rel for a stored relative pose (rotation rows, then position).
void Compose(float* pose, const float* rel)
{
  float m[9];
  // rel's rows are its axes in the parent's frame: as a local rotation it is rel itself.
  std::memcpy(m, rel, sizeof(m));
  nile_PoseMul(pose, m, rel + 9);
}

void Place(WorldOb* ob, const float* pose)
{
  orient_FromMtxPos(&ob->orient, pose);
  worldob_UpdateBounds(ob, 1);
}

void SetSlots()
{
  if (!F.lights)
    return;
  nile_SetSlotRgb(17, F.c1);
  nile_SetSlotRgb(18, F.c2);
}

// Shared by a sweep that runs out and by the storm tripwire that cuts one short; freezing the
// marker is what stops its spray.
void EndBeam()
{
  F.beam = 0;
  finale_Marker.flags |= WORLDOB_FROZEN;
  audio_StopId(238);
}

bool InWorld(const WorldOb* ob)
{
  for (auto* o = static_cast<WorldOb*>(list_First(&worldob_Active)); o;
       o = static_cast<WorldOb*>(list_Next(&worldob_Active, o)))
    if (o == ob)
      return true;
  return false;
}

// The marker put into the world at the first eye, inactive, throwing spray from a square of
// ten units round it.
void SetUpMarker()
{
  WorldOb* m = &finale_Marker;
  // A second race start without the world emptied in between must not add it twice.
  if (InWorld(m))
    worldob_Remove(m);
  worldob_Init(m);
  m->sphere[0] = m->sphere[1] = m->sphere[2] = 0.0f;
  m->sphere[3] = 250.0f;
  std::memcpy(m->orient.pos, FINALE_EYES[0], sizeof(m->orient.pos));
  worldob_Add(m);
  m->flags |= WORLDOB_FROZEN;
  // Five points for four corners: the last repeats the first to close the square.
  static const float kOutline[5 * 3] = {-5, 0, -5, -5, 0, 5, 5, 0, 5, 5, 0, -5, -5, 0, -5};
  waterspray_AddEmitter(1, nullptr, m, 5, kOutline, nullptr, nullptr);
}

// One eye's beam as a screen line, clipped to the view.
void BeamLine(const float* eye, const float (*planes)[3])
{
  // Clipping shortens the segment in place, so it works on copies and leaves the eye and F.target
  // as they were.
  float p0[3], p1[3];
  std::memcpy(p0, eye, sizeof(p0));
  std::memcpy(p1, F.target, sizeof(p1));
  if (!gfx_ClipWorldSegment(p0, p1, planes))
    return;
  ScreenVertex v[2];
  std::memset(v, 0, sizeof(v));
  const float* ends[2] = {p0, p1};
  for (int i = 0; i < 2; ++i)
  {
    float view[3], screen[2];
    gfx_WorldToView(view, ends[i]);
    if (view[2] < 1.0f)
      view[2] = 1.0f; // on the near plane: projected there, at the far depth value
    gfx_WorldToScreen(screen, view);
    v[i].x = screen[0];
    v[i].y = screen[1];
    // Depth falls with distance: a point 100 units into the view gets 16777000 / 100 = 167770, and
    // the clamp above keeps the divisor from reaching zero.
    v[i].z = view[2] <= 1.0f ? FINALE_BEAM_DEPTH : FINALE_BEAM_DEPTH / view[2];
    v[i].oow = 1.0f;
  }
  ps2draw_Line(&v[0], &v[1]);
}
} // namespace

// Follows the single way out of each sector from the start link on. With start link, A, B, end
// link it stores A and B and returns 2. A failed walk returns 0 even if some entries of out were
// already written, so callers must go by the count.
int finale_FindStretch(const TrackRecord* track, Sector** out)
{
  if (!track || !track->links)
    return 0;
  const SectorLink* links = track->links.get();
  const SectorLink* start = nullptr;
  for (uint32_t i = 0; i < track->linkCount && !start; ++i)
    if (Carries(&links[i], FINALE_STRETCH_START))
      start = &links[i];
  if (!start)
    return 0;
  int n = 0;
  Sector* s = start->b.get();
  // A track may lack the end mark or loop back on itself: never walk further than its sectors.
  for (uint32_t steps = 0; s && steps < track->sectorCount; ++steps)
  {
    // A fork or a dead end makes the stretch ambiguous, so the search gives up.
    if (s->leaveCount != 1 || !s->leave)
      return 0;
    // Past the array's limit the walk goes on without storing, so a long but complete stretch
    // still yields its first 50 sectors.
    if (n < FINALE_STRETCH_MAX)
      out[n++] = s;
    const SectorLink* onward = s->leave.get()[0].get();
    if (!onward)
      return 0;
    if (Carries(onward, FINALE_STRETCH_END))
      return n;
    s = onward->b.get();
  }
  return 0;
}

// Subtypes 52 to 57 map to limbs 0 to 5, so 55 becomes limbs[3]. The body alone gets an update
// callback, because that callback also places the head and limbs.
int finale_OnObject(WorldOb* ob, int)
{
  const int st = ob->obSubtype;
  if (st == 50)
  {
    F.body = ob;
    ob->update = finale_UpdateFigure;
  }
  else if (st == 51)
    F.head = ob;
  else if (st >= 52 && st <= 57)
    F.limbs[st - 52] = ob;
  return 0;
}

// Rewinds the sequence but keeps the objects, the stretch and the rest poses, so it can run in
// mid-race.
void finale_Reset()
{
  finale_Marker.flags |= WORLDOB_FROZEN;
  F.waterLevel = 1.0f;
  SetOpacity(1.0f);
  F.lights = F.running = F.step = 0;
  F.tintFade = 0;
  F.tint = 0.0f;
  F.waterFade = 0;
  F.beam = 0;
  F.nextShot = 0;
  audio_StopId(238);
  F.b1Target = 0.0f;
  // The current value is set along with the target, so the head's pitch jumps to 8000 instead of
  // easing there as its roll does.
  F.b2 = F.b2Target = 8000.0f;
  F.nextLimb = 0;
  for (int k = 0; k < 6; ++k)
  {
    F.go[k] = 0;
    F.swing[k] = 0;
    F.limbAnim[k].frame = 1;
  }
  std::memset(F.c1, 0, sizeof(F.c1));
  std::memset(F.c2, 0, sizeof(F.c2));
}

void finale_Start()
{
  // The stretch has to be known before finale_Reset, which restores the opacity of its sectors.
  F.stretchCount = finale_FindStretch(sector_Track, F.stretch);
  SetUpMarker();
  finale_Reset();
  bool whole = F.body && F.head;
  for (WorldOb* l : F.limbs)
    whole = whole && l;
  // Stays 0 until the parts and the six animations are in place, and finale_UpdateFigure does
  // nothing until then.
  F.enabled = 0;
  if (!whole)
    return;
  PoseOf(F.rest[0], F.body);
  WorldOb* parts[7] = {F.head,     F.limbs[0], F.limbs[1], F.limbs[2],
                       F.limbs[3], F.limbs[4], F.limbs[5]};
  for (int i = 0; i < 7; ++i)
  {
    PoseOf(F.rest[i + 1], parts[i]);
    // Relative to the body: rotation R_part R_body^T, position in the body's axes.
    float rel[9];
    mtx3_MulTransposedB(rel, F.rest[0], F.rest[i + 1]);
    // The offset is copied out first because the loop below overwrites the position it comes from.
    // Dotting it with the body's rows gives body axes: a part 10 units along the first row ends up
    // at (10, 0, 0).
    float d[3];
    for (int j = 0; j < 3; ++j)
      d[j] = F.rest[i + 1][9 + j] - F.rest[0][9 + j];
    for (int j = 0; j < 3; ++j)
      F.rest[i + 1][9 + j] =
          F.rest[0][3 * j] * d[0] + F.rest[0][3 * j + 1] * d[1] + F.rest[0][3 * j + 2] * d[2];
    std::memcpy(F.rest[i + 1], rel, sizeof(rel));
  }
  for (int k = 0; k < 6; ++k)
    if (!anim_Load("ANXZARSAMH0", &F.limbAnim[k]))
      return;
  F.enabled = 1;
  for (int k = 0; k < 6; ++k)
  {
    // The limb's racer pointer carries its AnimState instead of a racer; finale_DrawLimb casts it
    // back, so other code must not treat a limb as having a racer.
    F.limbs[k]->racer = reinterpret_cast<RacerRecord*>(&F.limbAnim[k]);
    F.limbs[k]->draw = finale_DrawLimb;
    F.limbAnim[k].frame = 1;
    F.swing[k] = F.go[k] = 0;
  }
}

void finale_UpdateFigure(WorldOb*)
{
  if (!F.enabled)
    return;
  // Closes a fifth of the remaining gap per frame: with a target of -2000 the pitch goes 0, -400,
  // -720 and so on.
  F.a1 += 0.2f * (F.a1Target - F.a1);
  F.a2 += 0.2f * (F.a2Target - F.a2);
  float body[12];
  // Starting from the rest pose each frame keeps rounding errors from building up in the figure.
  std::memcpy(body, F.rest[0], sizeof(body));
  Rot(body, mtx3_RotationX, static_cast<int32_t>(F.a1));
  Rot(body, mtx3_RotationZ,
      static_cast<int32_t>(1000.0f * math_Sin(static_cast<int32_t>(256u * gameloop_FrameCounter))));
  const float lift[3] = {0.0f, F.a2, 0.0f};
  static const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  nile_PoseMul(body, I, lift);
  Place(F.body, body);

  float head[12];
  std::memcpy(head, body, sizeof(head));
  // The head is attached to the finished body pose before its own pitch and roll, so it follows
  // the body's movement and then turns about itself.
  Compose(head, F.rest[1]);
  Rot(head, mtx3_RotationX, static_cast<int32_t>(F.b2));
  Rot(head, mtx3_RotationZ, static_cast<int32_t>(F.b1));
  Place(F.head, head);
  F.b1 += 0.2f * (F.b1Target - F.b1);
  F.b2 += 0.2f * (F.b2Target - F.b2);
  // The timer rearms itself 10 to 30 frames ahead at each hit. A draw of 0.8 gives a roll target
  // of 15000 x 0.3 = 4500.
  if (gameloop_FrameCounter == F.nextLook)
  {
    F.nextLook = gameloop_FrameCounter + static_cast<uint32_t>(rand_Range(10, 30));
    F.b1Target = 15000.0f * (rand_Float() - 0.5f);
  }
  if (!F.lights)
    return;
  for (int k = 0; k < 6; ++k)
  {
    float limb[12];
    std::memcpy(limb, body, sizeof(limb));
    Compose(limb, F.rest[2 + k]);
    // The added quarter turn makes a limb with swing 0 rest at -4000, one end of its arc, so it
    // starts moving without a jump when go is set.
    Rot(limb, mtx3_RotationZ, static_cast<int32_t>(-4000.0f * math_Sin(F.swing[k] + 16384)));
    Place(F.limbs[k], limb);
    if (F.go[k])
    {
      F.swing[k] += FINALE_SWING_STEPS[k];
      // Two calls advance the limb's animation by two frames per update.
      anim_NextFrame(&F.limbAnim[k]);
      anim_NextFrame(&F.limbAnim[k]);
    }
  }
}

void finale_Update()
{
  if (F.running)
  {
    ++F.step;
    if (F.step == 35)
    {
      F.waterFade = 1;
      F.nextShot = gameloop_FrameCounter + 90;
    }
    if (F.step == 45 && finale_Storm)
      finale_Storm(1);
    if (F.step == 46)
    {
      F.b2Target = -8000.0f;
      F.nextLook = gameloop_FrameCounter + 30;
    }
    if (F.step == 55)
      F.tintFade = 1;
    // One limb is released at a time and just the next table entry is compared, so
    // FINALE_LIMB_STEPS must stay in ascending order.
    if (F.nextLimb < 6 && F.step == FINALE_LIMB_STEPS[F.nextLimb])
      F.go[F.nextLimb++] = 1;
    if (F.nextShot != 0 && gameloop_FrameCounter == F.nextShot)
    {
      // Width and duration share the factor f, which keeps the sweep's pace constant: f = 0.75
      // covers 150 units in 33.75 frames, f = 1 covers 200 in 45, both about 4.4 a frame. The sign
      // of the offset picks the side it starts from.
      const float f = 0.5f + 0.5f * rand_Float();
      F.beamOffset = rand_Chance(0.5f) ? 100.0f * f : -100.0f * f;
      F.beamT = 0.0f;
      F.beam = 1;
      F.beamSpeed = 1.0f / (45.0f * f);
      finale_Marker.flags &= ~WORLDOB_FROZEN;
      audio_StopId(238);
      audio_Call(238, 155, 155, 5, 110);
    }
    if (F.waterFade)
    {
      // Takes about ten frames from 1 to 0.3; fmax lands exactly on 0.3f, which lets the test
      // below end the fade.
      F.waterLevel = std::fmax(F.waterLevel - 0.07f, 0.3f);
      SetOpacity(F.waterLevel);
      if (F.waterLevel <= 0.3f)
        F.waterFade = 0;
    }
    if (F.tintFade)
    {
      F.tint = std::fmin(F.tint + 1.0f / 30.0f, 1.0f);
      const float s =
          0.5f + 0.5f * math_Sin(static_cast<int32_t>(1024u * (gameloop_FrameCounter % 64u)));
      const float t =
          F.tint *
          (0.5f + 0.5f * math_Sin(static_cast<int32_t>(512u * (gameloop_FrameCounter + 12777u))));
      // The colour swings between blue (0, 0, t) at s = 0 and red (t, 0.15t, 0.15t) at s = 1, over
      // 64 frames.
      F.c1[0] = t * s;
      F.c1[1] = 0.15f * t * s;
      F.c1[2] = t * (1.0f - 0.85f * s);
    }
  }
  SetSlots();
  // Outside the running test, so a sweep already under way finishes after the sequence is stopped,
  // while new shots need it running.
  if (F.beam && F.beamT < 1.0f)
  {
    F.beamT = std::fmin(F.beamT + F.beamSpeed, 1.0f);
    if (F.beamT >= 1.0f)
    {
      EndBeam();
      F.nextShot = gameloop_FrameCounter + static_cast<uint32_t>(rand_Range(15, 35));
      if (WorldOb* boat = nile_ViewedBoat())
        nile_AddSpeaker(boat->orient.pos, 493, 7, 1.0f, 500.0f, 0.6f);
    }
  }
  if (F.strikeEnd != 0 && gameloop_FrameCounter == F.strikeEnd)
  {
    F.strikeEnd = 0;
    F.a1Target = F.a2Target = 0.0f;
  }
}

void finale_Draw()
{
  if (!F.beam)
    return;
  WorldOb* boat = nile_ViewedBoat();
  if (!boat)
    return;
  const float* p = boat->orient.pos;
  float ux = FINALE_EYES[0][0] - p[0], uz = FINALE_EYES[0][2] - p[2];
  const float len = std::sqrt(ux * ux + uz * uz);
  if (len > 0.0f)
  {
    ux /= len;
    uz /= len;
  }
  else
  {
    ux = 0.0f;
    uz = 1.0f;
  }
  const float o = F.beamOffset, t = F.beamT;
  // a and b lie 50 units from the boat towards the eye, on opposite sides of that line. With the
  // boat at the origin, u = (0, 1) and o = 75, they are (75, 50) and (-75, 50), and t = 0.5 gives
  // (0, 50).
  const float ax = p[0] + 50.0f * ux + o * uz, bx = p[0] + 50.0f * ux - o * uz;
  const float az = p[2] + 50.0f * uz - o * ux, bz = p[2] + 50.0f * uz + o * ux;
  F.target[0] = ax + (bx - ax) * t;
  F.target[2] = az + (bz - az) * t;
  Sector* at = sector_Find(boat->tws.sector.get(), F.target[0], F.target[2]);
  F.target[1] = water_GetHeight(at, F.target[0], F.target[2]) - 5.0f;

  rstate_Push();
  rstate_SetColorCombine(1, 0, 1, 2, 0);
  rstate_SetAlphaCombine(1, 0, 1, 2, 0);
  rstate_SetConstantColor(127u << 24 | 0xFF0000u);
  float planes[4][3];
  gfx_RotatePlanesByView(planes, gfx_Projection.frustumNormals);
  for (const float* eye : FINALE_EYES)
    BeamLine(eye, planes);
  rstate_Pop(1);

  std::memcpy(finale_Marker.orient.pos, F.target, sizeof(F.target));
  worldob_UpdateBounds(&finale_Marker, 1);
}

void finale_DrawLimb(WorldOb* limb)
{
  auto* state = reinterpret_cast<AnimState*>(limb->racer.get());
  auto* mesh = static_cast<Mesh3dObject*>(limb->mesh.get());
  if (state && mesh)
    anim_DrawFrame(mesh, state, state->frame);
}

void finale_OnStartTripwire(WorldOb*, int, int forward)
{
  if (forward)
  {
    F.step = 0;
    F.running = 1;
  }
  else
    F.running = 0;
}

void finale_OnResetTripwire(WorldOb*, int, int)
{
  // The reset clears lights, so they must be switched on after it.
  finale_Reset();
  F.lights = 1;
}

void finale_OnStormTripwire(WorldOb*, int, int forward)
{
  // The sense is inverted here: crossing forward turns the storm off, reverse turns it on.
  if (finale_Storm)
    finale_Storm(forward ? 0 : 1);
  if (forward)
  {
    F.lights = 0;
    EndBeam();
    // Cancels a shot still waiting; without this a new beam would start after the tripwire had
    // ended the current one.
    F.nextShot = 0;
  }
  else
    F.lights = 1;
}

void finale_OnStrikeTripwire(WorldOb* crosser, int, int)
{
  const RacerRecord* r =
      crosser ? reinterpret_cast<const RacerRecord*>(crosser->racer.get()) : nullptr;
  // A non-zero strikeEnd means a strike is in progress, and a second crossing must not extend it.
  if (!r || !(r->flags & RACER_FLAG_HUMAN) || F.strikeEnd != 0)
    return;
  if (race_SyncRandom(8, 1) > 0.5f)
    return;
  F.a1Target = -2000.0f;
  F.b1Target = 0.0f;
  F.a2Target = 150.0f;
  F.strikeEnd = gameloop_FrameCounter + 60;
  // Holding back the next look until the strike ends keeps the head's roll target at 0 during it.
  F.nextLook = F.strikeEnd;
  if (F.head)
    nile_AddSpeaker(F.head->orient.pos, 494, 6, 1.0f, 1000.0f, 0.5f);
}

void finale_ResetAll()
{
  FinaleState blank{};
  F = blank;
  // Must follow the blanking, since it supplies the defaults that are not zero, such as water
  // level 1 and animation frame 1. The stretch count is 0 by then, so no sector is touched.
  finale_Reset();
}

int finale_Init()
{
  finale_ResetAll();
  return 1;
}
