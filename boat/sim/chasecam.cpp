// chasecam.cpp -- the chase camera and the camera fields every boat keeps for it.
#include "boat/sim/chasecam.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/orient.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"

// Turns the motion of one followed boat into a camera position and three angles.
// chasecam_UpdateBoatState steps the blends and timers a boat carries in its viewState,
// chasecam_Update eases the offsets towards the current mode's and runs Compute on both, and
// chasecam_ApplyView hands the result to the view. All of it shares the single chasecam_State, so
// the calls act on whichever copy was restored last.
ChaseCamState chasecam_State;

namespace
{
ChaseCamState savedSlots[CHASECAM_SLOTS];

constexpr uint32_t STATUS_TOUCHING = 0x4;
constexpr uint32_t STATUS_ALL_WET = 0x10;
constexpr uint32_t STATUS_BOOSTING = 0x40;
constexpr int32_t UPRIGHT_FRAMES = 60;
constexpr float FALL_START = 50.0f; // rise of the height over the surface in one frame
constexpr float ABOVE_WATER = 1.5f;
constexpr float LAUNCH_PITCH = 3000.0f;

// [swayStyle] yaw and pitch amplitudes.
constexpr float SWAY_TABLE[3][2] = {{100.0f, 130.0f}, {150.0f, 195.0f}, {200.0f, 260.0f}};

// Truncated toward zero; outside the int range (or NaN) no angle.
int32_t Angle(float v)
{
  if (!(std::fabs(v) < 2.0e9f))
    return 0;
  return static_cast<int32_t>(v);
}

float Sin(int32_t a)
{
  return math_Sin(a);
}

int Upright(const PhysBoat* boat)
{
  const WorldOb* ob = boat->worldOb.get();
  return ob && ob->orient.rot[4] > 0.0f;
}

// The mode's offsets; the in-boat mode sits at the high offsets while the boat is upside down
// or has only just come upright.
void TargetOffsets(const PhysBoat* boat, int mode, float* y, float* z, float* p)
{
  const PhysData* d = boat->data.get();
  *p = 0.0f;
  if (mode == 0 && boat->viewState.uprightCountdown == 0)
  {
    *y = d->CAMERA_NOBOAT_COORD_Y;
    *z = d->CAMERA_NOBOAT_COORD_Z;
    *p = d->CAMERA_NOBOAT_BASE_PITCH;
  }
  else if (mode == 1)
  {
    *y = d->CAMERA_LOW_COORD_Y;
    *z = d->CAMERA_LOW_COORD_Z;
  }
  else
  {
    *y = d->CAMERA_HIGH_COORD_Y;
    *z = d->CAMERA_HIGH_COORD_Z;
  }
}

// How far the distance offset is into the boat: 1 at the in-boat distance, 0 from the low one.
float InBoatWeight(const PhysData* d, float z)
{
  // With an in-boat distance of 2 and a low one of -18 the span is 20, so z = -8 gives 1 - 10/20 =
  // 0.5. The fmin holds the result at 0 for distances beyond the low one.
  const float span = d->CAMERA_NOBOAT_COORD_Z - d->CAMERA_LOW_COORD_Z;
  if (span == 0.0f)
    return z == d->CAMERA_NOBOAT_COORD_Z ? 1.0f : 0.0f;
  return 1.0f - std::fmin(1.0f, (d->CAMERA_NOBOAT_COORD_Z - z) / span);
}

void Compute(int snap)
{
  ChaseCamState& s = chasecam_State;
  PhysBoat* boat = s.boat;
  const PhysData* d = boat->data.get();
  const BoatCamState& c = boat->viewState;
  const float* b = boat->worldOb.get()->orient.pos;
  const float hx = c.forwardX, hz = c.forwardZ;
  const float Y = s.offsetY, Z = s.offsetZ, P = s.offsetPitch;
  const uint32_t f = gameloop_FrameCounter;

  // 1-4.
  const float w = InBoatWeight(d, Z);
  s.headingYaw = math_Atan2(hx, hz);
  s.workPitch = s.workRoll = 0;
  if (s.sway)
  {
    s.workPitch = s.swayPitch;
    s.workRoll = s.swayRoll;
  }
  s.workPitch += Angle(P);
  const float desired[3] = {b[0] + Z * hx, b[1] + Y, b[2] + Z * hz};
  if (w != 0.0f)
  {
    s.workPitch += Angle(w * d->CAMERA_NOBOAT_PITCH_FRACTION * static_cast<float>(boat->pitch));
    s.workRoll += Angle(w * d->CAMERA_NOBOAT_ROLL_FRACTION * static_cast<float>(boat->roll));
  }
  // 5-7. The follow point lags behind the desired one, less so the further into the boat.
  const float rXZ = (1.0f - d->CAMERA_SPEED_LAG_XZ) * c.lagFactor;
  // lagY is the share of the vertical gap that remains after a frame, and a fall pulls it towards
  // 0.8. With fallBlend 0.5 and a data lag of 0.4 it is 0.4 + 0.2 = 0.6, so the boat drops away
  // below the camera.
  float lagY = d->CAMERA_SPEED_LAG_Y;
  if (c.fallBlend != 0.0f)
    lagY = 0.8f * c.fallBlend + (1.0f - c.fallBlend) * d->CAMERA_SPEED_LAG_Y;
  float* F = s.follow;
  if (snap)
  {
    F[0] = desired[0];
    F[1] = desired[1];
    F[2] = desired[2];
  }
  else
  {
    // Two steps: the lag first, then w of what is left. With a gap of 10, lagY 0.6 and w 0.5 the
    // point moves 4, then 3 of the remaining 6; at w = 1 it lands on the desired point, without
    // lag.
    F[1] += (desired[1] - F[1]) * (1.0f - lagY);
    F[1] += w * (desired[1] - F[1]);
    F[0] += (desired[0] - F[0]) * rXZ;
    F[0] += w * (desired[0] - F[0]);
    F[2] += (desired[2] - F[2]) * rXZ;
    F[2] += w * (desired[2] - F[2]);
  }
  s.heightOverDesired = F[1] - desired[1];

  // 8-10.
  int32_t yaw = s.headingYaw;
  int32_t pitch = s.workPitch;
  int32_t roll = s.workRoll;
  if (c.swayBlend != 0.0f)
  {
    const int style = c.swayStyle >= 0 && c.swayStyle < 3 ? c.swayStyle : 0;
    const float a = SWAY_TABLE[style][0], cc = SWAY_TABLE[style][1];
    // The frame count is multiplied as unsigned, where overflow wraps and is well defined. At
    // 65536 units a turn the sines repeat about every 60, 30 and 15 frames; yaw adds them, while
    // pitch multiplies them and stays within cc.
    const float s1 = Sin(static_cast<int32_t>(1086u * f)),
                s2 = Sin(static_cast<int32_t>(2172u * f)),
                s3 = Sin(static_cast<int32_t>(4344u * f));
    yaw += Angle(c.swayBlend * a * (s1 + s2 + s3));
    pitch += Angle(c.swayBlend * cc * s1 * s2 * s3);
  }
  if (d->CAMERA_STEER_HEADING_BIAS != 0.0f)
    yaw += Angle(10000.0f * d->CAMERA_STEER_HEADING_BIAS * boat->steerRaw);
  // Looks down further the higher the lagging point hangs over its goal: 4 above with fallBlend
  // 0.25 adds 130 * 4 * 0.5 = 260.
  if (c.fallBlend != 0.0f && s.heightOverDesired > 0.0f)
    pitch += Angle(130.0f * s.heightOverDesired * std::sqrt(c.fallBlend));

  // 11. A launched boat: swing behind it along its recent travel, look down, lose the roll.
  const float lambda = c.launchBlend;
  if (lambda == 0.0f)
  {
    s.pos[0] = F[0];
    s.pos[1] = F[1];
    s.pos[2] = F[2];
  }
  else
  {
    const float* o = s.ring[s.ringOldest];
    const float* n = s.ring[s.ringNewest];
    float tx = n[0] - o[0], tz = n[1] - o[1];
    const float tl = std::sqrt(tx * tx + tz * tz);
    if (tl == 0.0f)
    {
      tx = 0.0f;
      tz = 1.0f;
    }
    else
    {
      tx = tx / tl;
      tz = tz / tl;
    }
    // Directions are blended as vectors, since averaging the angles could go the long way round
    // where they wrap. Opposite directions can cancel at lambda 0.5, hence the second guard.
    const float sy = Sin(yaw), cy = math_Cos(yaw);
    float dx = sy + lambda * (tx - sy), dz = cy + lambda * (tz - cy);
    const float dl = std::sqrt(dx * dx + dz * dz);
    if (dl == 0.0f)
    {
      dx = 1.0f;
      dz = 0.0f;
    }
    else
    {
      dx = dx / dl;
      dz = dz / dl;
    }
    yaw = math_Atan2(dx, dz);
    pitch = Angle(LAUNCH_PITCH * lambda + (1.0f - lambda) * static_cast<float>(pitch));
    roll = Angle((1.0f - lambda) * static_cast<float>(roll));
    // The goal takes the high mode's offsets in any mode. Only s.pos is blended towards it;
    // s.follow keeps trailing as usual, so the camera has a point to return to as lambda fades.
    const float behind[3] = {b[0] + tx * d->CAMERA_HIGH_COORD_Z, b[1] + d->CAMERA_HIGH_COORD_Y,
                             b[2] + tz * d->CAMERA_HIGH_COORD_Z};
    for (int i = 0; i < 3; ++i)
      s.pos[i] = F[i] + lambda * (behind[i] - F[i]);
  }

  // 12.
  float shakeX = 0.0f, shakeY = 0.0f;
  chasecam_GetShake(&shakeX, &shakeY);
  yaw += Angle(50.0f * shakeX);
  pitch += Angle(50.0f * shakeY);
  s.yaw = yaw;
  s.pitch = pitch;
  s.roll = roll;

  // 13-14.
  if (Sector* found = sector_Find(s.sector, s.pos[0], s.pos[2]))
    s.sector = found;
  // A failed lookup keeps the last sector. Lifting changes s.pos but not s.follow, so the
  // correction isn't fed into the next frame's lag.
  if (s.keepAboveWater && s.sector)
  {
    const float floor = water_GetHeight(s.sector, s.pos[0], s.pos[2]) + ABOVE_WATER;
    if (s.pos[1] < floor)
      s.pos[1] = floor;
  }
  sky_SetViewAngles(s.yaw, s.pitch, s.roll);
}

void SetSwayZone(WorldOb* crosser, int argument, bool enter)
{
  RacerRecord* racer = crosser ? crosser->racer.get() : nullptr;
  if (!racer)
    return;
  BoatCamState& c = racer->physBoat.viewState;
  if (enter)
  {
    c.flags |= CHASECAM_FLAG_SWAY;
    // The style is left in place on exit, because swayBlend still needs it while it fades over up
    // to 150 frames.
    c.swayStyle = argument;
  }
  else
    c.flags &= ~CHASECAM_FLAG_SWAY;
}

// Offsets straight to the mode's, then the camera without lag.
void Snap()
{
  ChaseCamState& s = chasecam_State;
  if (!s.boat->data.get())
    return;
  TargetOffsets(s.boat, s.mode, &s.offsetY, &s.offsetZ, &s.offsetPitch);
  Compute(1);
}
} // namespace

int chasecam_Startup()
{
  ChaseCamState& s = chasecam_State;
  s = ChaseCamState{};
  s.mode = 1;
  s.sway = 1;
  s.keepAboveWater = 1;
  s.view.mode = 1;
  return 1;
}

void chasecam_InitBoatState(BoatCamState* cam)
{
  *cam = BoatCamState{};
  cam->forwardZ = 1.0f;
  cam->lagFactor = 1.0f;
}

PhysBoat* chasecam_Follow(PhysBoat* boat)
{
  ChaseCamState& s = chasecam_State;
  PhysBoat* previous = s.boat;
  if (!boat)
  {
    s.boat = nullptr;
    waterfall_StopSound();
    return previous;
  }
  s.boat = boat;
  // Setting the mode to itself changes nothing but clears the upright countdown of an upright boat
  // in mode 0, so s.boat has to be assigned first.
  chasecam_SetMode(s.mode);
  BoatCamState& c = boat->viewState;
  // The blend is held at 0 for boats that aren't followed, so it jumps to its end value here,
  // before Snap uses it.
  c.launchBlend = (c.flags & CHASECAM_FLAG_LAUNCHED) ? 1.0f : 0.0f;
  Snap();
  return previous;
}

PhysBoat* chasecam_Release()
{
  ChaseCamState& s = chasecam_State;
  PhysBoat* previous = s.boat;
  s.boat = nullptr;
  s.sector = nullptr;
  waterfall_StopSound();
  return previous;
}

PhysBoat* chasecam_GetBoat()
{
  return chasecam_State.boat;
}

int chasecam_SetMode(int mode)
{
  ChaseCamState& s = chasecam_State;
  const int previous = s.mode;
  if (mode >= 0 && mode <= 2)
    s.mode = mode;
  if (s.mode == 0 && s.boat && Upright(s.boat))
    s.boat->viewState.uprightCountdown = 0;
  return previous;
}

int chasecam_GetMode()
{
  return chasecam_State.mode;
}

int chasecam_SetKeepAboveWater(int on)
{
  const int previous = chasecam_State.keepAboveWater;
  chasecam_State.keepAboveWater = on ? 1 : 0;
  return previous;
}

void chasecam_SnapToBoat()
{
  ChaseCamState& s = chasecam_State;
  if (!s.boat)
    return;
  if (s.mode == 0 && Upright(s.boat))
    s.boat->viewState.uprightCountdown = 0;
  Snap();
}

// An upturned boat's countdown stays at 60, even after it rights itself, until the hull touches.
// From 59 on it runs regardless of touching and reaches 0 on the 60th frame, when mode 0 may use
// the in-boat offsets again.
void chasecam_UpdateBoatState(PhysBoat* boat)
{
  BoatCamState& c = boat->viewState;
  const WorldOb* ob = boat->worldOb.get();
  // 1. Upside down: hold at 60; come upright: wait for the hull to touch, then count down.
  if (!Upright(boat))
    c.uprightCountdown = UPRIGHT_FRAMES;
  else if (c.uprightCountdown > 0 &&
           (c.uprightCountdown != UPRIGHT_FRAMES || (boat->status & STATUS_TOUCHING)))
    c.uprightCountdown -= 1;
  else if (c.uprightCountdown < 0)
    c.uprightCountdown = 0;
  // 2-4.
  if (c.flags & CHASECAM_FLAG_SWAY)
    c.swayBlend = std::fmin(1.0f, c.swayBlend + 1.0f / 150.0f);
  else
    c.swayBlend = std::fmax(0.0f, c.swayBlend - 1.0f / 150.0f);
  // One shake lasts about 30 frames. The fmax ends it at exactly 0, the value
  // chasecam_IsShakePending tests for.
  c.shakeLeft = std::fmax(0.0f, c.shakeLeft - 1.0f / 30.0f);
  if (boat->status & STATUS_BOOSTING)
    c.lagFactor += (0.7f - c.lagFactor) * 0.05f;
  else
    c.lagFactor += (1.0f - c.lagFactor) * 0.025f;

  // 5-6. Launch and drop blends only matter to the followed boat.
  if (boat != chasecam_State.boat)
  {
    c.launchBlend = 0.0f;
    c.fallBlend = 0.0f;
    return;
  }
  if (c.flags & CHASECAM_FLAG_LAUNCHED)
  {
    // Swings in fast and out slowly: 0.4, 0.64, 0.784 on the way up, but only 3% less a frame on
    // the way down. The thresholds finish what easing would only approach, and Compute tests for
    // exactly 0.
    c.launchBlend += (1.0f - c.launchBlend) * 0.4f;
    if (c.launchBlend > 0.99999f)
      c.launchBlend = 1.0f;
  }
  else
  {
    c.launchBlend -= c.launchBlend * 0.03f;
    if (c.launchBlend < 0.00001f)
      c.launchBlend = 0.0f;
  }
  if (!c.falling)
  {
    const Sector* sector = boat->path.worldSector.get();
    if (sector && ob)
    {
      const float h =
          ob->orient.pos[1] - sector_GetSurfaceHeight(sector, ob->orient.pos[0], ob->orient.pos[2]);
      if (h - c.lastHeight >= FALL_START)
        c.falling = 1;
      else
      {
        c.fallBlend -= c.fallBlend * 0.1f;
        if (c.fallBlend < 0.00001f)
          c.fallBlend = 0.0f;
      }
      // Not updated during a fall, so the first frame after landing compares with the large height
      // that began it; the difference is then negative and doesn't start another fall.
      c.lastHeight = h;
    }
  }
  else if (boat->status & STATUS_ALL_WET)
    c.falling = 0;
  else
  {
    c.fallBlend += (1.0f - c.fallBlend) * 0.1f;
    if (c.fallBlend > 0.99999f)
      c.fallBlend = 1.0f;
  }
}

void chasecam_Update()
{
  ChaseCamState& s = chasecam_State;
  PhysBoat* boat = s.boat;
  // A boat whose physics never started has no camera offsets to follow: the view stays put.
  if (!boat || !boat->data.get())
  {
    waterfall_StopSound();
    return;
  }
  const uint32_t f = gameloop_FrameCounter;
  s.swayPitch = Angle(400.0f * Sin(static_cast<int32_t>(197u * f)) +
                      200.0f * Sin(static_cast<int32_t>(47u * f)));
  s.swayRoll = Angle(532.0f * Sin(static_cast<int32_t>(233u * f)) +
                     180.0f * Sin(static_cast<int32_t>(37u * f)));
  float ty = 0.0f, tz = 0.0f, tp = 0.0f;
  TargetOffsets(boat, s.mode, &ty, &tz, &tp);
  // Covers 40% of the gap a frame: from -10 to a goal of -20 the distance goes to -14, then -16.4.
  // InBoatWeight follows it, so a mode change also fades the lag and the hull's motion.
  s.offsetY += (ty - s.offsetY) * 0.4f;
  s.offsetZ += (tz - s.offsetZ) * 0.4f;
  s.offsetPitch += (tp - s.offsetPitch) * 0.4f;
  Compute(0);

  if (boat->controlFlags & PHYS_CTRL_SILENT)
    waterfall_StopSound();
  else if (!race_State.twoPlayer)
    waterfall_UpdateSound(s.pos[0], s.pos[1], s.pos[2]);

  // Once newest lands on the oldest entry, that one moves on: 29 and 0 become 0 and 1, and 30
  // positions stay. This runs without a launch too, so a direction is ready when one starts.
  s.ringNewest = (s.ringNewest + 1) % CHASECAM_RING;
  if (s.ringNewest == s.ringOldest)
    s.ringOldest = (s.ringOldest + 1) % CHASECAM_RING;
  const float* b = boat->worldOb.get()->orient.pos;
  s.ring[s.ringNewest][0] = b[0];
  s.ring[s.ringNewest][1] = b[2];
}

void chasecam_GetPosition(float* x, float* y, float* z)
{
  const ChaseCamState& s = chasecam_State;
  const int on = s.boat != nullptr;
  if (x)
    *x = on ? s.pos[0] : 0.0f;
  if (y)
    *y = on ? s.pos[1] : 0.0f;
  if (z)
    *z = on ? s.pos[2] : 0.0f;
}

void chasecam_GetViewDirection(float* out)
{
  if (!out)
    return;
  // Row 2 of the camera-to-world rotation, whose rows are the camera's axes in the world.
  const float* m = chasecam_State.view.xform.invMtx;
  out[0] = m[6];
  out[1] = m[7];
  out[2] = m[8];
}

void chasecam_ApplyView()
{
  ChaseCamState& s = chasecam_State;
  view_SetAngles(&s.view, s.yaw, s.pitch, s.roll, s.pos[0], s.pos[1], s.pos[2]);
  view_Set(&s.view);
}

int chasecam_ShowsBoat()
{
  const ChaseCamState& s = chasecam_State;
  if (!s.boat || !s.boat->data.get())
    return 1;
  const PhysData* d = s.boat->data.get();
  if (d->CAMERA_NOBOAT_COORD_Z - s.offsetZ >= d->CAMERA_BOAT_DRAW_DIST_THRESH)
    return 1;
  // In the boat, a launch moves the camera out through s.pos while offsetZ stays, so the blend has
  // to bring the hull back.
  const BoatCamState& c = s.boat->viewState;
  return (c.flags & CHASECAM_FLAG_LAUNCHED) && c.launchBlend > 0.1f ? 1 : 0;
}

void chasecam_GetShake(float* x, float* y)
{
  float sx = 0.0f, sy = 0.0f;
  if (const PhysBoat* boat = chasecam_State.boat)
  {
    const BoatCamState& c = boat->viewState;
    // shakeLeft runs from 1 to 0, so the phase starts at 0 and makes about three turns in x and
    // 1.4 in y while the amplitude shrinks. At 0.5 the x phase is 100000 and the swing is half.
    sx = c.shakeX * Sin(Angle(200000.0f * (1.0f - c.shakeLeft))) * c.shakeLeft;
    sy = c.shakeY * Sin(Angle(90000.0f * (1.0f - c.shakeLeft))) * c.shakeLeft;
  }
  if (x)
    *x = sx;
  if (y)
    *y = sy;
}

int chasecam_IsShakePending(const BoatCamState* cam)
{
  return cam->shakeLeft != 0.0f ? 1 : 0;
}

void chasecam_PostShake(BoatCamState* cam, float x, float y)
{
  // A running shake isn't replaced, so repeated hits can't restart it each frame.
  if (chasecam_IsShakePending(cam))
    return;
  cam->shakeX = x;
  cam->shakeY = y;
  cam->shakeLeft = 1.0f;
}

void chasecam_SaveSlot(int n)
{
  if (n >= 0 && n < CHASECAM_SLOTS)
    savedSlots[n] = chasecam_State;
}

void chasecam_RestoreSlot(int n)
{
  // A slot that was never saved is all zero: restoring it gives mode 0 and no boat.
  if (n >= 0 && n < CHASECAM_SLOTS)
    chasecam_State = savedSlots[n];
}

void chasecam_SwayTripwireIn(WorldOb* crosser, int argument, int forward)
{
  SetSwayZone(crosser, argument, forward != 0);
}

void chasecam_SwayTripwireOut(WorldOb* crosser, int argument, int forward)
{
  SetSwayZone(crosser, argument, forward == 0);
}
