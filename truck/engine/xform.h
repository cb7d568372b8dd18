// xform.h -- the truck racer's own transform builders over the shared Xform (engine/xform.h).
// Matrices are row-major for row vectors: p' = p M + T, word 3i + j is M[i][j]. Angles are
// 16-bit (65,536 to the turn). Each returns its first argument.
#pragma once

#include <cstdint>

#include "engine/xform.h"

// Matrix and inverse matrix to the identity; translation, scales and kind kept.
Xform* xform_ResetRotation(Xform* xf);
// out = the inverse of xf (the halves exchanged, scales exchanged, kind kept); out != xf.
Xform* xform_InverseTo(Xform* out, const Xform* xf);
Xform* xform_FromEuler(Xform* out, int32_t a1, int32_t a2, int32_t a3);
Xform* xform_FromEulerPos(Xform* out, int32_t a1, int32_t a2, int32_t a3, const float* position);
Xform* xform_RotationY(Xform* out, int32_t a);
Xform* xform_RotationX(Xform* out, int32_t a);
Xform* xform_RotYTrans(Xform* out, int32_t a, float x, float y, float z);
// A scale this close to 0 gets the inverse +-1e20 instead of a division.
Xform* xform_UniformScale(Xform* out, float s);
Xform* xform_MirrorY(Xform* out);
Xform* xform_TranslationVec(Xform* out, const float* v);
// A turn about y that faces +z towards the camera of the view-stack top (sprites); the
// identity when the camera is straight above or below.
Xform* xform_FacingView(Xform* out);
// Rotation in the upper-left 3 x 3 of a row-major 4 x 4 matrix, translation in its row 3.
Xform* xform_FromMtx4(Xform* out, const float* m);
