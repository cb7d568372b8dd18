// xform.h -- the boat racer's transform constructors over the shared record (engine/xform.h).
#pragma once

#include <cstdint>

#include "engine/xform.h"

Xform* xform_Copy(Xform* dst, const Xform* src);
// Swaps the halves and the two scales in place; the kind stays.
Xform* xform_Invert(Xform* xf);
Xform* xform_Translation(Xform* xf, float x, float y, float z);
Xform* xform_TranslationVec(Xform* xf, const float* v);
Xform* xform_UniformScale(Xform* xf, float s);
Xform* xform_MirrorY(Xform* xf);
Xform* xform_RotationX(Xform* xf, int32_t a);
Xform* xform_RotationY(Xform* xf, int32_t a);
Xform* xform_RotationZ(Xform* xf, int32_t a);
Xform* xform_RotXTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotYTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotZTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotXTransVec(Xform* xf, int32_t a, const float* v);
Xform* xform_RotYTransVec(Xform* xf, int32_t a, const float* v);
// R = Ry(yaw) Rx(pitch) Rz(roll).
Xform* xform_FromEuler(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll);
Xform* xform_FromEulerPos(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll, float x, float y,
                          float z);
// Camera-facing rotations about one axis, from the eye in the view stack top's local space.
Xform* xform_BillboardY(Xform* xf);
Xform* xform_BillboardX(Xform* xf);
Xform* xform_BillboardZ(Xform* xf);

// The forward transform of a point (out must not alias p).
float* xform_Apply(float* out, const Xform* xf, const float* p);
// The rotation R = Ry(yaw) Rx(pitch) Rz(roll) as images of the axes (nine words, column form).
void xform_EulerColumns(float* m, int32_t yaw, int32_t pitch, int32_t roll);
