// camera.cpp -- camera modes, shot slots, the camera points, the victory orbit and the shot
// operations of the attract script.
#include "boat/sim/camera.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"

CameraState camera_State;
uint32_t* camera_Current;
static_assert(offsetof(Sector, visible) == 24 * 4 && offsetof(Sector, visibleCount) == 25 * 4);

namespace
{
constexpr float ABOVE_WATER = 2.0f;
constexpr float FIXED_LOOK_HEIGHT = 0.15f; // share of the boat's height the fixed shot follows
constexpr float RIDE_LOOK_HEIGHT = 0.1f;
constexpr float LAG_CHASE_HEIGHT = 15.0f;
constexpr float MOVE_LOOK_HEIGHT = 5.0f;
constexpr uint32_t VICTORY_RATE = 550; // a turn in about 119 frames
constexpr float VICTORY_RADIUS = 25.0f;
constexpr float VICTORY_CLOSE = 0.05f;
constexpr float VICTORY_HEIGHT_KEEP = 0.95f;
constexpr float VICTORY_HEIGHT_ADD = 0.7f; // with 0.95 the height settles at 14
constexpr uint32_t MAX_SAVED_SHOT = 4;

WorldOb* Boat(uint32_t slot)
{
  return slot < static_cast<uint32_t>(RACER_COUNT) ? racer_Table[slot].worldOb.get() : nullptr;
}

int32_t Heading(uint32_t slot)
{
  return slot < static_cast<uint32_t>(RACER_COUNT) ? racer_Table[slot].physBoat.yaw : 0;
}

void ShowBoat(uint32_t slot, int shown)
{
  if (slot < static_cast<uint32_t>(RACER_COUNT))
    racer_SetHidden(&racer_Table[slot], shown ? 0 : 1);
}

uint32_t LimitSlot(uint32_t slot)
{
  return slot < CAMERA_LAST_SLOT ? slot : CAMERA_LAST_SLOT;
}

// Angles add round the turn: the orbit angle grows without bound.
int32_t AddAngles(uint32_t a, int32_t b)
{
  return static_cast<int32_t>(a + static_cast<uint32_t>(b));
}

int Paused()
{
  return gameloop_PauseFlags[0] || gameloop_PauseFlags[1];
}

// Turns the horizontal part of an offset as a boat of heading a turns its own axes: local z
// (forward) goes to (sin a, cos a), local x (right) to (cos a, -sin a). The length is kept, so
// orbits are circles.
void Turn(int32_t a, const float* in, float* out)
{
  const float s = math_Sin(a), c = math_Cos(a);
  const float x = in[0], z = in[2];
  out[0] = x * c + z * s;
  out[1] = in[1];
  out[2] = -x * s + z * c;
}

// The eye carried by a boat: its position plus the offset, turned by its heading or not.
void CarriedEye(const WorldOb* ob, int32_t heading, int turned)
{
  CameraState& s = camera_State;
  float o[3] = {s.offset[0], s.offset[1], s.offset[2]};
  if (turned)
    Turn(heading, s.offset, o);
  for (int i = 0; i < 3; ++i)
    s.eye[i] = ob->orient.pos[i] + o[i];
}

// Looking at a boat whose height is followed by a share of its difference from the eye's.
void TargetWithHeight(const WorldOb* ob, float share)
{
  CameraState& s = camera_State;
  s.target[0] = ob->orient.pos[0];
  s.target[1] = s.eye[1] + (ob->orient.pos[1] - s.eye[1]) * share;
  s.target[2] = ob->orient.pos[2];
}

void TargetAbove(const WorldOb* ob, float height)
{
  CameraState& s = camera_State;
  s.target[0] = ob->orient.pos[0];
  s.target[1] = ob->orient.pos[1] + height;
  s.target[2] = ob->orient.pos[2];
}

// The boat's world centre across, its position's height.
void TargetCentre(const WorldOb* ob)
{
  CameraState& s = camera_State;
  s.target[0] = ob->tws.x;
  s.target[1] = ob->orient.pos[1];
  s.target[2] = ob->tws.z;
}

// eye = the boat's centre + the offset turned by a, at the boat's height + the offset's.
void OrbitEye(const WorldOb* ob, int32_t a)
{
  CameraState& s = camera_State;
  float o[3];
  Turn(a, s.offset, o);
  s.eye[0] = ob->tws.x + o[0];
  s.eye[1] = ob->orient.pos[1] + s.offset[1];
  s.eye[2] = ob->tws.z + o[2];
}

// The eye's sector (from the hint, or searched afresh), and the eye lifted to 2 above the water
// when it is under it. Without a sector there the last one is kept and the eye is left.
void FindSectorAndFloor(int useHint)
{
  CameraState& s = camera_State;
  Sector* found = sector_Find(useHint ? s.cameraSector : nullptr, s.eye[0], s.eye[2]);
  if (!found)
    return;
  s.cameraSector = found;
  // The world collision's active area: the sectors in view of the eye's sector (its record's
  // words 24 and 25).
  camera_Current = reinterpret_cast<uint32_t*>(found);
  const float surface = water_GetHeight(found, s.eye[0], s.eye[2]);
  if (s.eye[1] < surface)
    s.eye[1] = surface + ABOVE_WATER;
}

// The look-at view of eye and target, its angles to the sky.
void BuildLookAt()
{
  CameraState& s = camera_State;
  view_SetLookAt(&s.cameraView, s.eye, s.target);
  view_Build(&s.cameraView);
  const Xform& x = s.cameraView.xform;
  sky_SetViewAngles(view_GetYaw(&x), view_GetPitch(&x), view_GetRoll(&x));
}

// The fixed angles (yaw turned by the heading in mode 6) into the view record, and to the sky.
void FixedAngles(int32_t yawAdd)
{
  CameraState& s = camera_State;
  const int32_t yaw = AddAngles(s.yaw, yawAdd);
  view_SetAngles(&s.cameraView, yaw, static_cast<int32_t>(s.pitch), static_cast<int32_t>(s.roll),
                 s.eye[0], s.eye[1], s.eye[2]);
  sky_SetViewAngles(yaw, static_cast<int32_t>(s.pitch), static_cast<int32_t>(s.roll));
}

void Projection(int32_t fieldOfView)
{
  gfx_SetProjection(fieldOfView, CAMERA_FAR);
  gfx_FullScreenClip();
  sky_SetTrackHeight();
}

int IsPlayerView(uint16_t mode)
{
  return mode >= CAMERA_CHASE_IN_BOAT && mode <= CAMERA_CHASE_HIGH;
}

int LooksAtTarget(uint16_t mode)
{
  switch (mode)
  {
  case CAMERA_FIXED_LOOK:
  case CAMERA_RIDE_TURNED_LOOK:
  case CAMERA_RIDE_LOOK:
  case CAMERA_ORBIT:
  case CAMERA_LAG_CHASE:
  case CAMERA_MOVE_LOOK:
  case CAMERA_VICTORY:
    return 1;
  default:
    return 0;
  }
}

// Before a scripted shot: a showing player view stops tracking and its boat is drawn again.
void EndPlayerView()
{
  CameraState& s = camera_State;
  if (!IsPlayerView(s.cameraMode))
    return;
  chasecam_Release();
  ShowBoat(s.carrySlot, 1);
}

// The chase camera's eye and angles become the camera's; its boat is hidden in the in-boat view.
void TakeChaseView()
{
  CameraState& s = camera_State;
  ShowBoat(s.carrySlot, chasecam_ShowsBoat());
  if (!chasecam_GetBoat())
    return; // released under the player view (race end): the eye stays
  chasecam_GetPosition(&s.eye[0], &s.eye[1], &s.eye[2]);
  const ChaseCamState& c = chasecam_State;
  // The chase camera's sector is the camera record the world collision's active area reads.
  if (c.sector)
    camera_Current = reinterpret_cast<uint32_t*>(c.sector);
  view_SetAngles(&s.cameraView, c.yaw, c.pitch, c.roll, s.eye[0], s.eye[1], s.eye[2]);
}

void MoveBetweenSlots(int withAngles)
{
  CameraState& s = camera_State;
  s.moveProgress = std::fmin(1.0f, s.moveProgress + s.moveStep);
  const ShotSlot& a = s.shotSlots[LimitSlot(s.moveFrom)];
  const ShotSlot& b = s.shotSlots[LimitSlot(s.moveTo)];
  const float t = s.moveProgress;
  s.eye[0] = a.x + (b.x - a.x) * t;
  s.eye[1] = a.y + (b.y - a.y) * t;
  s.eye[2] = a.z + (b.z - a.z) * t;
  if (!withAngles)
    return;
  s.yaw = static_cast<uint32_t>(
      math_LerpAngle(static_cast<int32_t>(a.yaw), static_cast<int32_t>(b.yaw), t));
  s.pitch = static_cast<uint32_t>(
      math_LerpAngle(static_cast<int32_t>(a.pitch), static_cast<int32_t>(b.pitch), t));
  s.roll = static_cast<uint32_t>(
      math_LerpAngle(static_cast<int32_t>(a.roll), static_cast<int32_t>(b.roll), t));
}

void VictoryStep(const WorldOb* ob)
{
  CameraState& s = camera_State;
  s.orbitAngle += s.orbitRate;
  const float r = std::sqrt(s.offset[0] * s.offset[0] + s.offset[2] * s.offset[2]);
  const float length = r + (VICTORY_RADIUS - r) * VICTORY_CLOSE;
  if (r == 0.0f)
  {
    // No direction to scale: start out along the boat's z.
    s.offset[0] = 0.0f;
    s.offset[2] = length;
  }
  else
  {
    const float scale = length / std::fmax(r, 1.0f);
    s.offset[0] *= scale;
    s.offset[2] *= scale;
  }
  s.offset[1] = s.offset[1] * VICTORY_HEIGHT_KEEP + VICTORY_HEIGHT_ADD;
  OrbitEye(ob, static_cast<int32_t>(s.orbitAngle));
  TargetCentre(ob);
}

// The mode's eye, target and angles for this frame.
void StepMode()
{
  CameraState& s = camera_State;
  const WorldOb* look = Boat(s.lookSlot);
  const WorldOb* carry = Boat(s.carrySlot);
  switch (s.cameraMode)
  {
  case CAMERA_FIXED_LOOK:
    if (look)
      TargetWithHeight(look, FIXED_LOOK_HEIGHT);
    break;
  case CAMERA_RIDE_TURNED:
  case CAMERA_RIDE:
    if (carry)
      CarriedEye(carry, Heading(s.carrySlot), s.cameraMode == CAMERA_RIDE_TURNED);
    break;
  case CAMERA_RIDE_TURNED_LOOK:
  case CAMERA_RIDE_LOOK:
    if (carry)
      CarriedEye(carry, Heading(s.carrySlot), s.cameraMode == CAMERA_RIDE_TURNED_LOOK);
    if (look)
      TargetWithHeight(look, RIDE_LOOK_HEIGHT);
    break;
  case CAMERA_ORBIT:
    s.orbitAngle += s.orbitRate;
    if (look)
    {
      const int32_t a = AddAngles(s.orbitAngle, s.orbitRelative ? Heading(s.lookSlot) : 0);
      OrbitEye(look, a);
      TargetCentre(look);
    }
    break;
  case CAMERA_LAG_CHASE:
    s.lag = (1.0f - s.lagBlend) * s.lag + s.lagBlend * s.lagTarget;
    if (look)
    {
      TargetAbove(look, LAG_CHASE_HEIGHT);
      for (int i = 0; i < 3; ++i)
        s.eye[i] += s.lag * (s.target[i] - s.eye[i]);
    }
    break;
  case CAMERA_MOVE_OLD:
  case CAMERA_MOVE:
    MoveBetweenSlots(1);
    break;
  case CAMERA_MOVE_LOOK:
    MoveBetweenSlots(0);
    if (look)
      TargetAbove(look, MOVE_LOOK_HEIGHT);
    break;
  case CAMERA_VICTORY:
    if (look)
      VictoryStep(look);
    break;
  default:
    break;
  }
}
} // namespace

int camera_Startup()
{
  camera_Reset();
  return 1;
}

void camera_Reset()
{
  camera_State = CameraState{};
  camera_Current = nullptr;
  chasecam_Release();
  camera_State.cameraSector = nullptr;
  Projection(CAMERA_FOV_90);
}

void camera_Update()
{
  CameraState& s = camera_State;
  const uint16_t mode = s.cameraMode;
  if (mode == CAMERA_OFF)
    return;
  if (IsPlayerView(mode))
  {
    if (Paused())
    {
      const ChaseCamState& c = chasecam_State;
      sky_SetViewAngles(c.yaw, c.pitch, c.roll);
    }
    else
      chasecam_Update();
    TakeChaseView();
    return;
  }
  if (!Paused())
    StepMode();
  if (mode >= CAMERA_RIDE_TURNED)
    FindSectorAndFloor(1);
  if (LooksAtTarget(mode))
    BuildLookAt();
  else
    FixedAngles(mode == CAMERA_RIDE_TURNED ? Heading(s.carrySlot) : 0);
}

void camera_ApplyView()
{
  CameraState& s = camera_State;
  const uint16_t mode = s.cameraMode;
  if (mode == CAMERA_OFF)
    return;
  if (IsPlayerView(mode))
  {
    chasecam_ApplyView();
    return;
  }
  if (LooksAtTarget(mode))
  {
    view_SetXform(&s.cameraView.xform);
    return;
  }
  const int32_t yaw = AddAngles(s.yaw, mode == CAMERA_RIDE_TURNED ? Heading(s.carrySlot) : 0);
  view_SetAngles(&s.cameraView, yaw, static_cast<int32_t>(s.pitch), static_cast<int32_t>(s.roll),
                 s.eye[0], s.eye[1], s.eye[2]);
  view_Set(&s.cameraView);
}

void camera_GetPosition(float* out)
{
  if (!out)
    return;
  std::memcpy(out, camera_State.eye, sizeof(camera_State.eye));
}

int camera_PointHandler(WorldOb* ob)
{
  const uint32_t n = ob->obSubtype;
  if (n >= 1 && n <= static_cast<uint32_t>(CAMERA_SHOT_SLOTS))
  {
    ShotSlot& slot = camera_State.shotSlots[n - 1];
    slot.x = ob->orient.pos[0];
    slot.y = ob->orient.pos[1];
    slot.z = ob->orient.pos[2];
    slot.yaw = static_cast<uint32_t>(mtx3_GetYaw(ob->orient.rot));
    slot.pitch = static_cast<uint32_t>(mtx3_GetPitch(ob->orient.rot));
    slot.roll = static_cast<uint32_t>(mtx3_GetRoll(ob->orient.rot));
  }
  return 2;
}

// The object-id registry's class-15 entry.
int campoint_OnObject(WorldOb* ob, int)
{
  return camera_PointHandler(ob);
}

void camera_StartVictoryOrbit(uint32_t slot, int32_t fieldOfView)
{
  CameraState& s = camera_State;
  float chase[3];
  chasecam_GetPosition(&chase[0], &chase[1], &chase[2]);
  EndPlayerView();
  s.lookSlot = static_cast<uint8_t>(slot < 255 ? slot : 255);
  s.cameraMode = CAMERA_VICTORY;
  s.orbitRate = VICTORY_RATE;
  s.orbitAngle = 0;
  if (const WorldOb* ob = Boat(slot))
  {
    s.offset[0] = chase[0] - ob->tws.x;
    s.offset[1] = chase[1] - ob->orient.pos[1];
    s.offset[2] = chase[2] - ob->tws.z;
    OrbitEye(ob, 0);
    TargetCentre(ob);
  }
  FindSectorAndFloor(0);
  BuildLookAt();
  chasecam_Release();
  ShowBoat(slot, 1);
  Projection(fieldOfView);
}

// ---- shot operations -------------------------------------------------------------------------

void camera_ScriptFollowBoat(uint32_t racer, uint32_t variant)
{
  CameraState& s = camera_State;
  if (variant > 3)
    variant = 2;
  ShowBoat(s.carrySlot, 1);
  const uint8_t slot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  s.lookSlot = s.carrySlot = slot;
  if (racer < static_cast<uint32_t>(RACER_COUNT))
  {
    PhysBoat* boat = &racer_Table[racer].physBoat;
    if (chasecam_GetBoat() != boat && boat->worldOb.get())
      chasecam_Follow(boat);
  }
  if (variant <= 2)
    s.cameraMode = static_cast<uint16_t>(CAMERA_CHASE_IN_BOAT + variant);
  chasecam_SetMode(static_cast<int>(variant));
  Projection(CAMERA_FOV_90);
  chasecam_Update();
  TakeChaseView();
}

void camera_ScriptCmd4(uint32_t slot, uint32_t racer, int32_t fieldOfView)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = CAMERA_FIXED_LOOK;
  s.lookSlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  const ShotSlot& shot = s.shotSlots[LimitSlot(slot)];
  s.eye[0] = shot.x;
  s.eye[1] = shot.y;
  s.eye[2] = shot.z;
  if (const WorldOb* ob = Boat(racer))
    TargetAbove(ob, 0.0f);
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}

void camera_ScriptCmd5(uint32_t slot, int32_t fieldOfView)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = CAMERA_FIXED;
  const ShotSlot& shot = s.shotSlots[LimitSlot(slot)];
  s.eye[0] = shot.x;
  s.eye[1] = shot.y;
  s.eye[2] = shot.z;
  s.yaw = shot.yaw;
  s.pitch = shot.pitch;
  s.roll = shot.roll;
  FindSectorAndFloor(0);
  FixedAngles(0);
  Projection(fieldOfView);
}

namespace
{
void Ride(uint16_t mode, uint32_t racer, const float* offset)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = mode;
  s.carrySlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  std::memcpy(s.offset, offset, sizeof(s.offset));
  const int turned = mode == CAMERA_RIDE_TURNED || mode == CAMERA_RIDE_TURNED_LOOK;
  if (const WorldOb* ob = Boat(racer))
    CarriedEye(ob, Heading(racer), turned);
}

void RideFixed(uint16_t mode, uint32_t racer, const float* offset, uint32_t yaw, uint32_t pitch,
               uint32_t roll, int32_t fieldOfView)
{
  CameraState& s = camera_State;
  Ride(mode, racer, offset);
  s.yaw = yaw;
  s.pitch = pitch;
  s.roll = roll;
  FindSectorAndFloor(0);
  FixedAngles(mode == CAMERA_RIDE_TURNED ? Heading(racer) : 0);
  Projection(fieldOfView);
}

void RideLooking(uint16_t mode, uint32_t racer, const float* offset, uint32_t lookRacer,
                 int32_t fieldOfView)
{
  CameraState& s = camera_State;
  Ride(mode, racer, offset);
  s.lookSlot = static_cast<uint8_t>(lookRacer < 255 ? lookRacer : 255);
  // The first frame looks at the boat's height in full in the fixed-offset ride.
  if (const WorldOb* ob = Boat(lookRacer))
    TargetWithHeight(ob, mode == CAMERA_RIDE_TURNED_LOOK ? RIDE_LOOK_HEIGHT : 1.0f);
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}
} // namespace

void camera_ScriptCmd6(uint32_t racer, const float* offset, uint32_t yaw, uint32_t pitch,
                       uint32_t roll, int32_t fieldOfView)
{
  RideFixed(CAMERA_RIDE_TURNED, racer, offset, yaw, pitch, roll, fieldOfView);
}

void camera_ScriptCmd7(uint32_t racer, const float* offset, uint32_t yaw, uint32_t pitch,
                       uint32_t roll, int32_t fieldOfView)
{
  RideFixed(CAMERA_RIDE, racer, offset, yaw, pitch, roll, fieldOfView);
}

void camera_ScriptCmd8(uint32_t racer, const float* offset, uint32_t lookRacer, int32_t fieldOfView)
{
  RideLooking(CAMERA_RIDE_TURNED_LOOK, racer, offset, lookRacer, fieldOfView);
}

void camera_ScriptCmd9(uint32_t racer, const float* offset, uint32_t lookRacer, int32_t fieldOfView)
{
  RideLooking(CAMERA_RIDE_LOOK, racer, offset, lookRacer, fieldOfView);
}

void camera_ScriptCmd10(uint32_t racer, const float* offset, uint32_t rate, int relative,
                        int32_t fieldOfView)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = CAMERA_ORBIT;
  s.lookSlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  std::memcpy(s.offset, offset, sizeof(s.offset));
  s.orbitRate = rate;
  s.orbitAngle = 0;
  s.orbitRelative = relative ? 1 : 0;
  if (const WorldOb* ob = Boat(racer))
  {
    OrbitEye(ob, relative ? Heading(racer) : 0);
    TargetCentre(ob);
  }
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}

void camera_ScriptCmd11(uint32_t slot, uint32_t racer, int32_t fieldOfView, float lag,
                        float lagTarget, float lagBlend)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = CAMERA_LAG_CHASE;
  s.lookSlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  // fmax/fmin also take a NaN to 0.
  s.lag = std::fmin(1.0f, std::fmax(0.0f, lag));
  s.lagTarget = std::fmin(1.0f, std::fmax(0.0f, lagTarget));
  s.lagBlend = std::fmin(1.0f, std::fmax(0.0f, lagBlend));
  const ShotSlot& shot = s.shotSlots[LimitSlot(slot)];
  s.eye[0] = shot.x;
  s.eye[1] = shot.y;
  s.eye[2] = shot.z;
  if (const WorldOb* ob = Boat(racer))
    TargetAbove(ob, LAG_CHASE_HEIGHT);
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}

void camera_ScriptCmd12(int32_t fieldOfView)
{
  // Keeps the shot, a player view included: only the field of view changes.
  FindSectorAndFloor(1);
  Projection(fieldOfView);
}

namespace
{
void StartMove(uint16_t mode, uint32_t from, uint32_t to, uint32_t frames)
{
  CameraState& s = camera_State;
  EndPlayerView();
  s.cameraMode = mode;
  s.moveFrom = LimitSlot(from);
  s.moveTo = LimitSlot(to);
  s.moveProgress = 0.0f;
  // No frames: there at the next update.
  s.moveStep = frames ? 1.0f / static_cast<float>(frames) : 1.0f;
  const ShotSlot& a = s.shotSlots[s.moveFrom];
  s.eye[0] = a.x;
  s.eye[1] = a.y;
  s.eye[2] = a.z;
  s.yaw = a.yaw;
  s.pitch = a.pitch;
  s.roll = a.roll;
}
} // namespace

void camera_ScriptCmd13(uint32_t from, uint32_t to, uint32_t frames, int32_t fieldOfView)
{
  StartMove(CAMERA_MOVE, from, to, frames);
  FindSectorAndFloor(0);
  FixedAngles(0);
  Projection(fieldOfView);
}

void camera_ScriptCmd14(uint32_t from, uint32_t to, uint32_t frames, uint32_t racer,
                        int32_t fieldOfView)
{
  CameraState& s = camera_State;
  StartMove(CAMERA_MOVE_LOOK, from, to, frames);
  s.lookSlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  if (const WorldOb* ob = Boat(racer))
    TargetAbove(ob, MOVE_LOOK_HEIGHT);
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}

void camera_ScriptCmdOther(const float* eye, uint32_t racer, int32_t fieldOfView)
{
  CameraState& s = camera_State;
  const float at[3] = {eye[0], eye[1], eye[2]}; // eye may be camera_State.eye itself
  EndPlayerView();
  s.cameraMode = CAMERA_FIXED_LOOK;
  s.lookSlot = static_cast<uint8_t>(racer < 255 ? racer : 255);
  std::memcpy(s.eye, at, sizeof(s.eye));
  if (const WorldOb* ob = Boat(racer))
    TargetAbove(ob, 0.0f);
  FindSectorAndFloor(0);
  BuildLookAt();
  Projection(fieldOfView);
}

uint32_t camera_SaveShot(uint32_t n)
{
  CameraState& s = camera_State;
  const uint32_t index = CAMERA_SAVED_SHOTS + (n < MAX_SAVED_SHOT ? n : MAX_SAVED_SHOT);
  ShotSlot& shot = s.shotSlots[index];
  shot.x = s.eye[0];
  shot.y = s.eye[1];
  shot.z = s.eye[2];
  const View& v = s.cameraView;
  if (v.mode == 1)
  {
    shot.yaw = static_cast<uint32_t>(v.angles[0]);
    shot.pitch = static_cast<uint32_t>(v.angles[1]);
    shot.roll = static_cast<uint32_t>(v.angles[2]);
  }
  else
  {
    shot.yaw = static_cast<uint32_t>(view_GetYaw(&v.xform));
    shot.pitch = static_cast<uint32_t>(view_GetPitch(&v.xform));
    shot.roll = static_cast<uint32_t>(view_GetRoll(&v.xform));
  }
  return index;
}
