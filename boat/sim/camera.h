// camera.h -- the one camera of the race, the finish and the attract demo: a state machine of
// sixteen modes (the chase camera's player views, fixed shots, shots riding on or looking at a
// boat, orbits, a lagging chase, moves between stored shots, the victory orbit), the shot
// slots that the track's camera points and saved shots fill, and the shot operations the
// attract script starts.
//
// Per frame call camera_Update once (in modes 1-3 it runs chasecam_Update itself, so the
// chase camera is not updated a second time), then camera_ApplyView before the view is drawn.
// A race sets a player view with camera_ScriptFollowBoat (racer, distance mode), the finish
// starts the victory orbit with camera_StartVictoryOrbit.
#pragma once

#include <cstdint>

#include "boat/engine/view.h"

struct Sector;
struct WorldOb;

constexpr int CAMERA_SHOT_SLOTS = 25; // 0..19 camera points, 20..24 saved shots
constexpr int CAMERA_SAVED_SHOTS = 20;
constexpr uint32_t CAMERA_LAST_SLOT = CAMERA_SHOT_SLOTS - 1;
constexpr int32_t CAMERA_FOV_90 = 16384;
constexpr float CAMERA_FAR = 12000.0f;

struct ShotSlot
{
  float x, y, z;
  uint32_t yaw, pitch, roll;
};

enum : uint16_t
{
  CAMERA_OFF = 0,
  CAMERA_CHASE_IN_BOAT = 1, // 1, 2, 3: the chase camera in its distance mode 0, 1, 2
  CAMERA_CHASE_LOW = 2,
  CAMERA_CHASE_HIGH = 3,
  CAMERA_FIXED_LOOK = 4,  // fixed eye looking at the look racer
  CAMERA_FIXED = 5,       // fixed eye and angles
  CAMERA_RIDE_TURNED = 6, // eye and yaw follow the carrying racer's heading
  CAMERA_RIDE = 7,        // eye rides at a fixed offset, fixed angles
  CAMERA_RIDE_TURNED_LOOK = 8,
  CAMERA_RIDE_LOOK = 9,
  CAMERA_ORBIT = 10,
  CAMERA_LAG_CHASE = 11,
  CAMERA_MOVE_OLD = 12, // handled as 13
  CAMERA_MOVE = 13,
  CAMERA_MOVE_LOOK = 14,
  CAMERA_VICTORY = 15,
};

struct CameraState
{
  uint16_t cameraMode;
  float eye[3];
  float target[3];
  float offset[3];   // from the carrying or orbited racer's boat
  uint8_t lookSlot;  // racer looked at or orbited
  uint8_t carrySlot; // racer carrying the eye, or whose player view is shown
  uint32_t yaw, pitch, roll;
  uint32_t orbitAngle, orbitRate;
  uint32_t orbitRelative; // 1: the orbit angle is added to the boat's heading
  float lag, lagTarget, lagBlend;
  uint32_t moveFrom, moveTo;
  float moveProgress, moveStep;
  Sector* cameraSector; // holds the eye; search hint and the sector drawing's start
  View cameraView;
  ShotSlot shotSlots[CAMERA_SHOT_SLOTS];
};

extern CameraState camera_State;

// Start-up entry (returns 1): camera_Reset.
int camera_Startup();
// Race and attract start: every slot and the whole state cleared (mode 0), the chase camera's
// tracking stopped, projection of far distance 12000 and 90 degrees, full-screen clip, the
// sky's track height.
void camera_Reset();
// Per frame: the mode's eye, target and angles (kept while the game is paused), the eye's
// sector and water floor, the sky's angles.
void camera_Update();
// Makes the mode's view the renderer's view.
void camera_ApplyView();
// The eye (3 floats).
void camera_GetPosition(float* out);
// Object-id handler of the camera points: subtype n (1..25) fills slot n - 1 with the object's
// position and angles. Returns 2: the object is not kept.
int camera_PointHandler(WorldOb* ob);
// The object-id registry's class-15 handler (object, instance): camera_PointHandler.
int campoint_OnObject(WorldOb* ob, int instance);
// The finish: orbit the racer in slot, closing in to 25 out and 14 up.
void camera_StartVictoryOrbit(uint32_t slot, int32_t fieldOfView);

// Shot operations (the attract script's camera commands). Racers are slots of the racer table;
// shot slots count from 0 and are limited to 24; angles are 16-bit; fieldOfView 16-bit.
// Each ends a player view that is showing (except FollowBoat and Cmd12) and ends by setting
// the projection with the given field of view.
void camera_ScriptFollowBoat(uint32_t racer, uint32_t variant);
void camera_ScriptCmd4(uint32_t slot, uint32_t racer, int32_t fieldOfView);
void camera_ScriptCmd5(uint32_t slot, int32_t fieldOfView);
void camera_ScriptCmd6(uint32_t racer, const float* offset, uint32_t yaw, uint32_t pitch,
                       uint32_t roll, int32_t fieldOfView);
void camera_ScriptCmd7(uint32_t racer, const float* offset, uint32_t yaw, uint32_t pitch,
                       uint32_t roll, int32_t fieldOfView);
void camera_ScriptCmd8(uint32_t racer, const float* offset, uint32_t lookRacer,
                       int32_t fieldOfView);
void camera_ScriptCmd9(uint32_t racer, const float* offset, uint32_t lookRacer,
                       int32_t fieldOfView);
void camera_ScriptCmd10(uint32_t racer, const float* offset, uint32_t rate, int relative,
                        int32_t fieldOfView);
void camera_ScriptCmd11(uint32_t slot, uint32_t racer, int32_t fieldOfView, float lag,
                        float lagTarget, float lagBlend);
void camera_ScriptCmd12(int32_t fieldOfView);
void camera_ScriptCmd13(uint32_t from, uint32_t to, uint32_t frames, int32_t fieldOfView);
void camera_ScriptCmd14(uint32_t from, uint32_t to, uint32_t frames, uint32_t racer,
                        int32_t fieldOfView);
void camera_ScriptCmdOther(const float* eye, uint32_t racer, int32_t fieldOfView);
// Stores the current eye and view angles in slot 20 + n (n limited to 4); returns the slot.
uint32_t camera_SaveShot(uint32_t n);
