// xform.h -- the renderer's view and lighting matrices and their stacks.
//
// 4 x 4 matrices of row vectors, element (i, j) at 4i + j; the translation is row 3. The view
// matrix takes object coordinates to the camera, the lighting matrix to the lights' frame; both
// are pushed and popped together. Main thread only.
#pragma once

#include <cstdint>

#include "car/core/math.h"

constexpr int XFORM_STACK_DEPTH = 225;

struct Matrix44
{
  float m[16];
};

struct XformStack
{
  Matrix44 entries[XFORM_STACK_DEPTH];
  Matrix44* top; // the next free entry
};

extern Matrix44 g_viewMatrix;
extern Matrix44 g_lightMatrix;
extern XformStack g_viewStack;
extern XformStack g_lightStack;

void xform_SetView(const Matrix33* m);
void xform_SetViewMirrorX(const Matrix33* m);
void xform_SetViewMirrorY(const Matrix33* m);
void xform_SetViewMirrorXY(const Matrix33* m);
// A push onto a full stack or a pop from an empty one is refused with a warning and answers
// false; the matrices stay as they are.
bool xform_Push();
bool xform_Pop();
void xform_MulMatrix34(const float* t); // a Matrix33 then a translation vector
void xform_MulRotPos(const float* t, const Vec3* v);
void xform_Point(const Vec3* p, Vec3* out);
void xform_Vector(const Vec3* v, Vec3* out);
void xform_LightPoint(const Vec3* p, Vec3* out);
void xform_RotateBy(const Matrix33* m, const Vec3* v, Vec3* out);
void xform_TransposeView();
uint32_t xform_Identity(uint32_t value);
