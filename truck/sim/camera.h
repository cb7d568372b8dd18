// camera.h -- the CAMERA module: the current camera record and the smoothed eye and target that
// follow it, the per-frame camera process, the scene draw driver, the full-screen fade and the
// overlay callbacks drawn after it. Main thread only.
#pragma once

#include <cstdint>

#include "truck/engine/view.h"

struct RacerRecord;
struct Sector;

constexpr uint16_t CAMERA_PROBE = 0x1; // probe the eye against the world

struct CameraRecord
{
  uint16_t flags;
  const float* targetAnchor; // null: the offset is the target itself
  float targetOffset[3];
  const float* eyeAnchor;
  float eyeOffset[3];
  float upGoal[3];
  float targetRateXZ, eyeRateXZ;
  float targetRateY, eyeRateY;
  float upRate;
  float distance;     // eye to target, written by camera_Update
  uint32_t hitFrames; // consecutive frames the eye probe hit the world
};

struct CameraFade
{
  float level; // 0 clear .. 255 opaque
  float step;
  float lower, upper;
  int active;
  uint8_t blue, green, red;
};

using CameraOverlayCallback = void (*)();
struct CameraOverlay
{
  CameraOverlayCallback draw;
  CameraOverlay* next;
};

struct CameraModule
{
  CameraRecord* current;
  CameraRecord defaultRecord, savedDefault;
  float rateXZ, rateY; // the current record's eye rates
  float eye[3], eyeGoal[3], previousEye[3], eyeVelocity[3];
  float speed;
  float target[3], targetGoal[3];
  float up[3];
  float previousDistance;
  Sector* viewSector;
  float probeRadius, probeThreshold;
  const void* probePolygon;
  float probeRatio;
  uint32_t hitFrames;
  float shakeAmplitude, shakeDirection[3];
  int shaking;
  int lastSkyTrack; // -100 until a sky is drawn; the pass of a new one raises camera_BuildPass
  uint32_t surfaceFlags[40]; // 1 for a surface type the camera meets; nothing reads them yet
  CameraFade fade;
  CameraOverlay overlays[10];
  CameraOverlay *freeList, *activeList;
};
extern CameraModule camera_State;
// The view camera_Update builds; the renderers read it as the current view.
extern View camera_View;

CameraRecord* camera_SetCurrent(CameraRecord* record);
void camera_Snap(const float* eye, const float* target);
void camera_Update();
void camera_ProbeEye();
void camera_DrawScene();

void camera_FadeTo(int level, int frames);
void camera_FadeOut(int frames);
void camera_FadeIn(int frames);
int camera_GetFadeLevel();
int camera_SetFadeLevel(int level);
void camera_SetFadeColor(uint8_t* previous, int red, int green, int blue);
void camera_DrawFade();

CameraOverlay* camera_NewOverlay(CameraOverlayCallback callback);
void camera_RemoveOverlay(CameraOverlay* overlay);
void camera_DrawOverlays();

// The track's camera surface flags: 1 for each surface type present and not silent (0x20).
void camera_LoadSurfaceFlags();
// A shake offsets the eye and the target by amplitude x direction until it is stopped.
void camera_StartShake(float amplitude, const float* direction);
void camera_StopShake();

int camera_ModuleInit();
void camera_ModuleReset();

// What the module calls in modules that land later (tests/support/truck stands in): the race
// set-up's track (-1 when no race is set up) and its racers (null past the last). The sky's pass
// is the SKY module's (sky.h).
int race_TrackNumber();
RacerRecord* race_GetRacer(int index);
