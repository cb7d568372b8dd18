// view.h -- the camera record and the making of the current view.
#pragma once

#include <cstdint>

#include "boat/engine/xform.h"

struct View
{
  Xform xform; // world to camera; its inverse half is camera to world, invTrans the eye
  float eye[3];
  float target[3];   // look-at mode
  float up[3];       // look-at reference vector
  int32_t angles[3]; // yaw, pitch, roll (angle mode)
  int32_t mode;      // 0 look-at, 1 angles
};
static_assert(sizeof(View) == 160);

extern uint32_t view_Stamp;
extern const Xform* view_Current;

View* view_SetLookAt(View* view, const float* eye, const float* target);
View* view_SetAngles(View* view, int32_t yaw, int32_t pitch, int32_t roll, float x, float y,
                     float z);
// Rebuilds view->xform from the look-at or the angle fields.
View* view_Build(View* view);
// view_Build, then view_SetXform.
View* view_Set(View* view);
// Makes xf the current view: stacks reset to depth 1, stamps advanced, the back end told.
void view_SetXform(const Xform* xf);
int32_t view_GetRoll(const Xform* xf);
int32_t view_GetPitch(const Xform* xf);
int32_t view_GetYaw(const Xform* xf);
// Both stamps = 1; start-up entry (returns 1) and race start.
int view_InitCounters();
void view_ResetCounters();

Xform* view_BuildLookAt(Xform* xf, const float* eye, const float* target, const float* up);
Xform* view_BuildFromAngles(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll, const float* eye);
