// racecam.cpp -- the RACECAM module's tables, set-up and per-frame updates (racecam.h); the
// motion is camspring.cpp's.
#include "truck/sim/racecam.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/math.h"
#include "engine/orient.h"
#include "truck/engine/orient.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

// Chooses and eases the race camera, then hands the CAMERA module an eye, a look-at point and an
// up vector each frame. Settings go into the selected camera; the working camera is what the
// motion uses. In follow mode it moves by the fixed steps racecam_Setup prepared, in blend mode it
// closes a share of the gap to the selected one each frame. Both updates then run the motion,
// place the sound listener and send the request, which also consumes a pending snap. Nothing moves
// until racecam_SetTarget has supplied a racer.
RacecamModule racecam_State{};
RaceCamera racecam_DefaultTrack[32];
RaceCamera racecam_DefaultTruck[4];

namespace
{
RacecamModule& S = racecam_State;
// A marker, not a length: racecam_Setup compares for exact equality, so callers must pass
// precisely this value to ask for the truck camera's own length.
constexpr float SMALLEST_NORMAL = 1.17549435e-38f;

void Default(RaceCamera* c, int index)
{
  *c = RaceCamera{};
  std::snprintf(c->name, sizeof(c->name), "DFAULT%d", index);
  c->tetherElasticity = 0.075f;
  // The tether length and height are repeated in the working fields below, so that the orbit
  // starts at rest; change them together. A height of 12000 is about 66 degrees, with 65536 to a
  // turn.
  c->tetherLength = 55.0f;
  c->rollDampening = 1.0f;
  c->positionInterp = c->targetInterp = 0.85f;
  c->positionYInterp = c->targetYInterp = 0.7f;
  c->angleInterp = c->rollInterp = 0.75f;
  c->height = 12000.0f;
  // Takes the local racer as it is at the time of the call; a later change of local racer does not
  // reach the tables.
  c->racer = racer_State.local.get();
  c->localOffset[2] = 15.0f;
  c->localOffsetWeight = 1.0f;
  c->lookaheadDist = 100.0f;
  c->lookaheadFilter = 2;
  c->velocityLookaheadDist = 100.0f;
  c->workingLength = 55.0f;
  c->workingElevation = 12000.0f;
}

RaceCamera* TruckCamera()
{
  // Never null: without a loaded table, or with a view outside it, the first built-in truck camera
  // serves, which is why racecam_ModuleInit fills the built-in ones.
  return S.truckTable != nullptr && S.truckView < S.truckCount ? &S.truckTable[S.truckView]
                                                               : &racecam_DefaultTruck[0];
}

// The truck's heading angle as the motion takes it.
float Heading(const RacerRecord* racer)
{
  const float* h = racer->physics->heading;
  return static_cast<float>(math_Atan2(h[1], -h[0]));
}

void Normalise(float v[3])
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is, avoiding a division by zero.
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i)
      v[i] /= l;
}

// The request the CAMERA module follows, its up vector v of the world vertical and k of the
// truck's up axis.
void Request(const RaceCamera& w, float v, float k)
{
  CameraRecord& r = S.request;
  // The orientation's second row is the truck's up axis.
  const float* u = &w.racer->truck->orient.rot[3];
  r.targetAnchor = S.look;
  // The anchors are already world points, so the offsets are zero.
  r.eyeAnchor = S.eye;
  for (int i = 0; i < 3; ++i)
    r.targetOffset[i] = r.eyeOffset[i] = 0.0f;
  r.flags = 0;
  // With v 1 and k 0 the horizon stays level; with v 0 and k 1 the view rolls with the truck. Only
  // the direction counts, as the sum is normalised.
  r.upGoal[0] = u[0] * k;
  r.upGoal[1] = v + u[1] * k;
  r.upGoal[2] = u[2] * k;
  Normalise(r.upGoal);
  r.targetRateXZ = w.targetInterp;
  r.eyeRateXZ = w.positionInterp;
  r.targetRateY = w.targetYInterp;
  r.eyeRateY = w.positionYInterp;
  r.upRate = w.rollInterp;
  // The snap is cleared only here, at the end of an update, because racecam_UpdateBlend has to see
  // it first.
  if (S.snap)
  {
    camera_Snap(S.eye, S.look);
    S.snap = 0;
  }
  camera_SetCurrent(&r);
}

void Motion(RaceCamera* w)
{
  racecam_ComputeTarget(w, S.look);
  racecam_ComputeEye(w, S.eye);
}
} // namespace

void racecam_MakeDefaults(int which)
{
  // Bit 0 picks the track table and bit 1 the truck table, so 3 makes both; each also replaces the
  // table pointer and count in use.
  if (which & 1)
  {
    for (int i = 0; i < 32; ++i)
      Default(&racecam_DefaultTrack[i], i);
    S.trackTable = racecam_DefaultTrack;
    S.trackCount = 32;
  }
  if (which & 2)
  {
    for (int i = 0; i < 4; ++i)
      Default(&racecam_DefaultTruck[i], i);
    S.truckTable = racecam_DefaultTruck;
    S.truckCount = 4;
  }
}

int racecam_ModuleInit()
{
  racecam_ModuleReset();
  for (int i = 0; i < 4; ++i)
  {
    // Lengths 1, 2, 4 and 8 are powers of two, so length minus one works as a wrapping mask; the
    // last gives 8, 7 and 0.125, matching the eight lookahead entries.
    const uint16_t n = static_cast<uint16_t>(1u << i);
    S.filters[i] = {n, static_cast<uint16_t>(n - 1), 1.0f / static_cast<float>(n)};
  }
  racecam_MakeDefaults(3);
  // The built-in cameras stay filled but are unhooked. With counts of 0, racecam_SelectView
  // returns -1 and racecam_FindByName finds nothing until tables are set.
  S.trackTable = S.truckTable = nullptr;
  S.trackCount = S.truckCount = 0;
  S.truckView = 0;
  for (CamSpringParams& p : S.springs)
    p = CamSpringParams{0, 140.0f, 15.0f, 0.2f, 90.0f, 15.0f, 0.0f, 140.0f, 15.0f, 0.0f, 1.5f};
  S.confines[0] = S.confines[3] = CamConfineParams{};
  S.confines[1] = CamConfineParams{1, 1.0f, 1.4f, 20.0f, {0, 0}, 25.0f, 20.0f, 0.01f, 0.005f, 0.5f};
  S.confines[2] = CamConfineParams{1, 2.0f, 2.0f, 35.0f, {0, 0}, 35.0f, 30.0f, 0.04f, 0.007f, 0.3f};
  S.spritesEnabled = 1;
  S.mode = 1;
  return 1;
}

void racecam_ModuleReset()
{
  S.mode = 1;
  // The first update after a reset jumps to its place instead of easing in from the zeroed eye.
  S.snap = 1;
  S.target = nullptr;
  S.frameCounter = 0;
  S.driverView = 0;
  S.framesLeft = 0;
  S.collision = 0;
  S.countdown = 30;
  S.blendRate = 0.85f;
  S.offsetScale = 1.0f;
  S.rollBlend = 0.0f;
  S.spring = CamSpringState{};
  // Each ring entry starts as the unit vector (0, 1, 0), not as zero.
  for (auto& e : S.yawRing)
    e[0] = 0.0f, e[1] = 1.0f, e[2] = 0.0f;
  S.yawIndex = 0;
  std::memset(S.lookahead, 0, sizeof(S.lookahead));
  S.pullIn = S.pull = 0.0f;
  S.misses = 0;
  for (int i = 0; i < 3; ++i)
    S.tether[i] = S.tetherStep[i] = S.lastEye[i] = S.look[i] = S.eye[i] = 0.0f;
  S.swing = S.forwardPush = S.verticalOffset = 0.0f;
  S.pathSector = nullptr;
  // Clearing the racers idles both updates. The tables, truck view, springs and confines keep
  // their values through a reset.
  S.working.racer = S.selected.racer = nullptr;
  S.spriteCount = 0;
}

// No surface is left out of the camera's sweep. The world sweep skips a class whose entry is 0,
// so every entry is 1: a filter of zeros would let the eye through every wall.
void racecam_BuildSurfaceFilter()
{
  for (uint32_t& e : S.surfaceFilter)
    e = 1;
  // Has to equal the number of entries filled above.
  S.surfaceFilterLength = 40;
}

int racecam_SetMode(int mode)
{
  const int previous = S.mode;
  // Another value changes nothing, and the current mode is still returned. Modes 2 and 3 leave the
  // last request standing, as racecam_Update ignores them.
  if (mode >= 0 && mode < 4)
  {
    S.mode = mode;
    if (mode == 0)
      S.frameCounter = 0;
  }
  return previous;
}

RacerRecord* racecam_SetTarget(RacerRecord* racer)
{
  RacerRecord* previous = S.target;
  // Both cameras need the racer: the motion reads the working one's, while racecam_SelectView and
  // racecam_SelectSlot carry the selected one's over.
  S.working.racer = S.selected.racer = racer;
  S.target = racer;
  return previous;
}

int racecam_Setup(int angle, int height, const float* offset, int frames, float length)
{
  // The truck view chosen by racecam_SelectView supplies whatever the caller leaves open.
  const RaceCamera& t = *TruckCamera();
  RaceCamera& s = S.selected;
  s.angle = angle == 0xFFFF ? t.angle : static_cast<float>(angle);
  s.height = height == 0xFFFF ? t.height : static_cast<float>(height);
  const float* o = offset != nullptr ? offset : t.localOffset;
  for (int i = 0; i < 3; ++i)
    s.localOffset[i] = o[i];
  s.tetherLength = length == SMALLEST_NORMAL ? t.tetherLength : length;
  RaceCamera& w = S.working;
  if (frames <= 0)
  {
    // The struct copy would overwrite the racer with the table entry's, so it is saved and put
    // back.
    RacerRecord* racer = w.racer.get();
    w = t;
    w.racer = racer;
    w.angle = s.angle, w.height = s.height, w.tetherLength = s.tetherLength;
    for (int i = 0; i < 3; ++i)
      w.localOffset[i] = s.localOffset[i];
    w.workingLength = s.tetherLength;
    w.workingElevation = s.height;
    if (racer != nullptr)
    {
      // Needs the racer's present heading, so the orbit starts at the asked angle relative to the
      // truck; the tether likewise starts at its point on the truck. Without a racer both keep
      // their old values.
      w.workingYaw = 65535.0f - (s.angle + Heading(racer));
      orient_LocalToWorld(S.tether, w.localTether, &racer->truck->orient);
    }
    S.tetherStep[0] = S.tetherStep[1] = S.tetherStep[2] = 0.0f;
    S.snap = 1;
    S.framesLeft = 0;
    return 0;
  }
  // Only length, height, angle and the local offset are stepped; the working camera's other fields
  // stay. Going from 55 to 85 in 30 frames adds 1.0 a frame.
  const float n = static_cast<float>(frames);
  S.framesLeft = static_cast<uint16_t>(frames);
  S.stepLength = (s.tetherLength - w.tetherLength) / n;
  S.stepHeight = (s.height - w.height) / n;
  S.stepAngle = (s.angle - w.angle) / n;
  for (int i = 0; i < 3; ++i)
    S.stepOffset[i] = (s.localOffset[i] - w.localOffset[i]) / n;
  return 0;
}

int racecam_SelectView(int index)
{
  if (index < 0 || index >= S.truckCount)
    return -1;
  const int previous = S.truckView;
  // The table entry's racer must not replace the one being followed.
  RacerRecord* racer = S.selected.racer.get();
  S.selected = S.truckTable[index];
  S.selected.racer = racer;
  // Also decides which camera racecam_Setup falls back on and, at 0, the driver view. The working
  // camera is untouched here; blend mode brings it over.
  S.truckView = static_cast<uint16_t>(index);
  static const char* const MIXES[3] = {"Race-Driver", "Race-Overhead", "Race-Chopper"};
  // Views 0 to 2 load banks 3 to 5, so view 1 loads 4 with "Race-Overhead"; further views keep the
  // sound as it is.
  if (!race_IsDemo() && index < 3)
    sound_LoadBanks(3 + index, MIXES[index]);
  return previous;
}

int racecam_FindByName(const char* name)
{
  // Returns the first match among at most 32 entries, even if the table is longer.
  for (int i = 0; i < S.trackCount && i < 32; ++i)
    if (std::strcmp(S.trackTable[i].name, name) == 0)
      return i;
  return -1;
}

void racecam_SelectSlot(int slot)
{
  if (slot < 0)
  {
    std::printf("Racecam: Invalid camera slot\n");
    return;
  }
  // A slot past the table is ignored without a message, unlike a negative one such as
  // racecam_FindByName's -1.
  if (slot < S.trackCount)
  {
    RacerRecord* racer = S.selected.racer.get();
    S.selected = S.trackTable[slot];
    S.selected.racer = racer;
  }
}

void racecam_RequestSnap()
{
  S.snap = 1;
}

void racecam_SetShrink(float f)
{
  // Raises the level share of the up vector in blend mode: with f 0.5 and dampening 0.4 it becomes
  // 0.5 + 0.5 * 0.4 = 0.7, leaving 0.3 for the truck's axis. At f 1 the view is fully upright.
  S.rollBlend = f;
  S.offsetScale = 1.0f - f;
}

void racecam_Update()
{
  if (S.mode == 0)
    racecam_UpdateFollow();
  else if (S.mode == 1)
    racecam_UpdateBlend();
}

void racecam_UpdateFollow()
{
  ++S.frameCounter;
  // Tested before the countdown below, so the driver view begins on the frame after the last step.
  S.driverView = S.truckView == 0 && S.framesLeft == 0;
  RaceCamera& w = S.working;
  S.target = w.racer.get();
  if (S.target == nullptr)
    return;
  // The steps were sized by racecam_Setup to land on the selected values, up to rounding, when the
  // count reaches 0.
  if (S.framesLeft > 0)
  {
    --S.framesLeft;
    w.tetherLength += S.stepLength;
    w.height += S.stepHeight;
    w.angle += S.stepAngle;
    for (int i = 0; i < 3; ++i)
      w.localOffset[i] += S.stepOffset[i];
  }
  Motion(&w);
  racecam_UpdateListener();
  const float r = w.rollDampening;
  Request(w, r, (1.0f - r) * S.offsetScale);
}

void racecam_UpdateBlend()
{
  ++S.frameCounter;
  S.driverView = S.truckView == 0;
  S.spriteCount = 0;
  RaceCamera& w = S.working;
  if (w.racer == nullptr)
    return;
  // A snap takes the selected values whole and puts the tether on the truck, so no lag from the
  // old place carries over.
  if (S.snap)
  {
    racecam_BlendToSelected(1.0f);
    const float* p = w.racer->truck->orient.pos;
    S.tether[0] = p[0], S.tether[1] = p[1], S.tether[2] = p[2];
  }
  // At the reset rate of 0.85, a length going from 55 to 100 reads 93.25 after one frame and about
  // 98.99 after two.
  racecam_BlendToSelected(S.blendRate);
  Motion(&w);
  racecam_UpdateListener();
  const float q = S.rollBlend + S.offsetScale * w.rollDampening;
  Request(w, q, 1.0f - q);
}

void racecam_QueueSprite(const float* position, uint32_t kind, float size)
{
  if (!S.spritesEnabled || S.spriteCount >= RACECAM_SPRITES)
    return;
  // The position is copied, so the caller's array need not outlive the call.
  CamSprite& e = S.sprites[S.spriteCount++];
  e.position[0] = position[0], e.position[1] = position[1], e.position[2] = position[2];
  e.size = size;
  e.kind = kind;
}

void racecam_FlushSprites()
{
  S.spriteCount = 0;
}

void racecam_UpdateListener()
{
  SoundListener* l = sound_GetListener();
  const RacerRecord* r = S.working.racer.get();
  const WorldOb* ob = r != nullptr ? r->truck.get() : nullptr;
  if (l == nullptr || ob == nullptr)
    return;
  for (int i = 0; i < 3; ++i)
    l->position[i] = ob->orient.pos[i];
  // The forward axis is the orientation's third row.
  l->forward[0] = ob->orient.rot[6];
  // The vertical part, rot[7], is dropped and the rest is not rescaled, so the vector is shorter
  // than one when the truck points up or down.
  l->forward[1] = ob->orient.rot[8];
}

void racecam_BlendToSelected(float t)
{
  RaceCamera& w = S.working;
  const RaceCamera& s = S.selected;
  // The two lists are matched by position, so a new field must go at the same place in both; the
  // assertion below catches a difference in length, not in order. The name, the racer and the
  // working orbit values are left out on purpose of keeping the followed truck and its motion.
  float* wf[] = {&w.tetherElasticity,
                 &w.tetherLength,
                 &w.rollDampening,
                 &w.positionInterp,
                 &w.targetInterp,
                 &w.positionYInterp,
                 &w.targetYInterp,
                 &w.angleInterp,
                 &w.rollInterp,
                 &w.height,
                 &w.angle,
                 &w.localTether[0],
                 &w.localTether[1],
                 &w.localTether[2],
                 &w.localOffset[0],
                 &w.localOffset[1],
                 &w.localOffset[2],
                 &w.localOffsetWeight,
                 &w.lookaheadPointWeight,
                 &w.lookaheadDist,
                 &w.lookaheadBaseDist,
                 &w.velocityLookaheadDist,
                 &w.velocityLookaheadWeight};
  const float* sf[] = {&s.tetherElasticity,
                       &s.tetherLength,
                       &s.rollDampening,
                       &s.positionInterp,
                       &s.targetInterp,
                       &s.positionYInterp,
                       &s.targetYInterp,
                       &s.angleInterp,
                       &s.rollInterp,
                       &s.height,
                       &s.angle,
                       &s.localTether[0],
                       &s.localTether[1],
                       &s.localTether[2],
                       &s.localOffset[0],
                       &s.localOffset[1],
                       &s.localOffset[2],
                       &s.localOffsetWeight,
                       &s.lookaheadPointWeight,
                       &s.lookaheadDist,
                       &s.lookaheadBaseDist,
                       &s.velocityLookaheadDist,
                       &s.velocityLookaheadWeight};
  static_assert(sizeof(wf) == sizeof(sf));
  for (size_t i = 0; i < sizeof(wf) / sizeof(wf[0]); ++i)
    *wf[i] += t * (*sf[i] - *wf[i]);
  // An index into the filter table cannot be blended, so it switches at once.
  w.lookaheadFilter = s.lookaheadFilter;
}
