// view.h -- the four viewports, their split-screen layouts, the field of view and the
// projection between world points and the 640 x 448 screen.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "console/ee/memory.h"

struct ViewRect
{
  uint16_t x0, y0, x1, y1; // x1 and y1 exclusive
};

struct ViewScreenRecord
{
  float scale[4];  // 4 x half width, 4 x half height
  float offset[4]; // 4 x centre
};

struct Viewport
{
  console::ee::Ptr32<ViewScreenRecord> screenRecord;
  console::ee::Ptr32<ViewRect> rect;
  int32_t fovDefaulted;
  float fovX, fovY;
  float tanHalfFovX, tanHalfFovY;
  float projScaleX, projScaleY;
  float width, height;
  float centreX, centreY;
  float aspect;
  float nearZ, farZ;
  int16_t fogMin, fogMax;
  uint8_t fogColor[4];
};
static_assert(sizeof(Viewport) == 72);

// A camera as the projections take it: rows are the camera's axes in world space.
struct CameraMatrix
{
  Matrix33 rotation;
  Vec3 position;
};

extern Viewport g_viewports[4];
extern int16_t g_numViews;
extern int8_t g_viewLayout;
extern float g_defaultFov;
extern ViewRect g_viewRects[7];
extern ViewScreenRecord g_viewScreenRecords[7];
extern uint8_t g_mirrorTrack;
extern uint8_t g_screenInverted;

Viewport* view_Setup(int view, ViewScreenRecord* screenRecord, ViewRect* rect, float fovXDeg,
                     float fovYDeg, float width, float height, float centreX, float centreY);
Viewport* view_SetFov(int view, float fovXDeg, float fovYDeg, float width, float height,
                      float centreX, float centreY);
void view_SetFullScreen();
int8_t view_SetupMenuViews(int count);
int8_t view_SetupRaceViews(int count);
Viewport* view_GetFog(int16_t* fogMin, int16_t* fogMax, uint8_t* red, uint8_t* green, uint8_t* blue,
                      uint8_t* alpha, int view);
Viewport* view_SetFog(int fogMin, int fogMax, int red, int green, int blue, int alpha, int view);
void view_Project(int view, const Vec3* world, const CameraMatrix* camera, Vec3* cameraOut,
                  int16_t* screenOut);
void view_Unproject(int view, const int16_t* screen, const CameraMatrix* camera, Vec3* worldOut,
                    float depth);
