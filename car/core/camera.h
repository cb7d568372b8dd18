// camera.h -- the car racer's four view cameras: the records the renderer reads, the camera
// mode every racer carries, the race-start set-up, the director that runs once a race frame
// (attract shots, the player's change-view action, the finish hold, the car cycling of the
// ghost races), the per-view step and the publish step at the end of every frame. The chase
// family lives in chasecam.cpp, the views from the car and the scripted shots in shotcam.cpp.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/core/spots.h"

struct CarRacer;

struct Camera
{
  Matrix33 orientation; // rows: side, up, viewing direction
  Vec3 position;
  Matrix33 renderOrientation; // published, in the renderer's flipped frame
  Vec3 renderPosition;
  Matrix33 workOrientation; // what the mode functions of modes 2-10 produce
  Vec3 workPosition;        // also the chase smoothing's memory
  float roadJolt;           // written by the vehicle effects each frame
  uint8_t carSlot;          // whose racer this view follows
};

enum CameraMode : int8_t
{
  CAMERA_BUMPER = 0,
  CAMERA_IN_CAR = 1,
  CAMERA_CHASE_FAR = 2,
  CAMERA_CHASE_NEAR = 3,
  CAMERA_WRECK = 4,
  CAMERA_FINISH_ORBIT = 5,
  CAMERA_TRACKSIDE = 6,
  CAMERA_START_FLY_IN = 7,
  CAMERA_FIXED_CHASE = 8,
  CAMERA_PATH_FOLLOW = 9,
  CAMERA_REAR_CHASE = 10,
};

constexpr int CAMERA_VIEWS = 4;

extern Camera g_cameras[CAMERA_VIEWS];

// Per-view state of the director and the modes.
extern float g_camChaseDistance[CAMERA_VIEWS], g_camChaseHeight[CAMERA_VIEWS];
extern uint8_t g_camSnap[CAMERA_VIEWS]; // the next chase update runs without lag
extern Vec3 g_camShake[CAMERA_VIEWS];
extern float g_camShotStart[CAMERA_VIEWS], g_camShotLength[CAMERA_VIEWS];
extern int8_t g_camGroundedWheels[CAMERA_VIEWS];
extern float g_camGroundCompression[CAMERA_VIEWS];
// The chase family's smoothing (chasecam.cpp).
extern float g_camSmoothWeight[CAMERA_VIEWS], g_camSmoothFactor[CAMERA_VIEWS];
extern float g_camDirBlend[CAMERA_VIEWS], g_camUpBlend[CAMERA_VIEWS];
extern Vec3 g_camSmoothDir[CAMERA_VIEWS], g_camSmoothUp[CAMERA_VIEWS];
// The scripted shots (shotcam.cpp).
extern uint8_t g_camTracksideZoom[CAMERA_VIEWS];
extern Vec3 g_camTracksideSpot[CAMERA_VIEWS];
extern int16_t g_camIntroStage[CAMERA_VIEWS];
extern float g_camIntroTimer[CAMERA_VIEWS];
extern Vec3 g_camIntroStart[CAMERA_VIEWS];
extern int16_t g_camPathNode[CAMERA_VIEWS], g_camPathIndex[CAMERA_VIEWS];
extern int16_t g_camPathStartNode[CAMERA_VIEWS];
extern float g_camPathStartTime[CAMERA_VIEWS], g_camPathTravelled[CAMERA_VIEWS];

// The body scale switch (0 off, 1-3 pick a scale of the body's height); the button-sequence
// screen cycles it.
extern int8_t g_carBodyScaleSwitch;
extern const float g_carBodyScales[3];

extern const float g_camIntroDurations[2];

void camera_ResetOne(int16_t viewMask);
void camera_ResetAll();
void camera_ResetAndPublish();
void camera_Publish();
void camera_RaceInit();
void camera_ClearShake(int16_t view);
// A wreck of the car view v follows: its mode is saved and the wreck camera starts from the
// camera's position; the return restores the mode and clears the shake.
void camera_BeginWreck(int view);
void camera_EndWreck(int view);
void camera_UpdateAll();
void camera_UpdateView(CarRacer* racer);
void camera_MatrixFromDirection(const Vec3* direction, Matrix33* out);
// View v's camera position (the fog reads it), and its camera as the renderer takes it.
void camera_GetViewPosition(int view, Vec3* out);
struct CameraMatrix;
void camera_GetViewCamera(int view, CameraMatrix* out);

// The body placement every mode makes: the racer's body instance at point with orientation,
// the body scale applied when scaled.
void camera_PlaceBody(const CarRacer* racer, const Vec3* point, const Matrix33* orientation,
                      bool scaled);

// The chase family.
void camera_LookAt(CarRacer* racer, const Vec3* focus, const Matrix33* orientation,
                   const Vec3* offset);
void camera_ChaseOffset(CarRacer* racer, Vec3* out, float d, float h);
void camera_ModeChase(CarRacer* racer, const Vec3* focus);
void camera_ModeWreck(CarRacer* racer, const Vec3* focus, const Matrix33* orientation);
void camera_RearChase(CarRacer* racer, const Vec3* focus);
void camera_FixedChase(CarRacer* racer, const Vec3* focus);

// The views from the car, the orbit and the scripted shots.
void camera_Bumper(CarRacer* racer, const Vec3* focus, bool lookBack);
void camera_InCar(CarRacer* racer, bool lookBack);
void camera_FinishOrbit(CarRacer* racer, const Vec3* focus);
void camera_ModeTrackside(int16_t phase, CarRacer* racer, const Vec3* point,
                          const Matrix33* orientation);
void camera_PlaceTrackside(CarRacer* racer);
void camera_ModeIntro(int16_t phase, CarRacer* racer, const Vec3* point,
                      const Matrix33* orientation);
void camera_ModePath(int16_t phase, CarRacer* racer, const Vec3* point,
                     const Matrix33* orientation);

// Neighbours: the sky follows each view, the HUD and the countdown are placed from the published
// cameras, and the profile keeps the player's view per game type (a non-zero reference is a
// loaded profile).
void sky_Follow(int16_t view);
void hud_Update();
uint8_t profile_GetCameraView(uint32_t profile);
void profile_SetCameraView(uint32_t profile, uint8_t view);
