// xform.cpp -- view set-up, the matrix stacks and the point transforms.
#include "car/core/xform.h"

#include <cstdio>

// Keeps a view matrix and a light matrix that change in step. Setting the view loads a rotation
// without translation and resets the light matrix to identity; the multiply calls then put each
// object transform in front of both, and push and pop save and restore the pair. The point and
// vector calls only read the matrices, so the view must be set and multiplied before they are
// used.
Matrix44 g_viewMatrix;
Matrix44 g_lightMatrix;
// top starts at the stack's own first entry, which means empty.
XformStack g_viewStack = {{}, g_viewStack.entries};
XformStack g_lightStack = {{}, g_lightStack.entries};

namespace
{
float& At(Matrix44& m, int i, int j)
{
  return m.m[4 * i + j];
}

void SetIdentity(Matrix44& m)
{
  for (int k = 0; k < 16; ++k)
    m.m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

void SetViewSigned(const Matrix33* m, float s0, float s1)
{
  const float sign[3] = {s0, s1, 1.0f};
  for (int i = 0; i < 3; ++i)
  {
    // Indices are swapped, so m is loaded transposed. The sign applies to a whole output column:
    // s0 = -1 negates the resulting x of every point.
    for (int j = 0; j < 3; ++j)
      At(g_viewMatrix, i, j) = sign[j] * m->at(j, i);
    At(g_viewMatrix, i, 3) = 0.0f;
    At(g_viewMatrix, 3, i) = 0.0f;
  }
  At(g_viewMatrix, 3, 3) = 1.0f;
  SetIdentity(g_lightMatrix);
}

// N = A x M with A = [[T, 0], [t, 1]], column 3 forced to (0, 0, 0, 1); `v` adds v_i times the
// old row 3 to row i.
void Multiply(Matrix44& mat, const float* t, const Vec3* v)
{
  // Every new row reads several old rows, so the source has to be a copy.
  const Matrix44 old = mat;
  const float vv[3] = {v ? v->x : 0.0f, v ? v->y : 0.0f, v ? v->z : 0.0f};
  for (int i = 0; i < 3; ++i)
  {
    for (int j = 0; j < 3; ++j)
    {
      float sum = t[3 * i] * old.m[j] + t[3 * i + 1] * old.m[4 + j] + t[3 * i + 2] * old.m[8 + j];
      if (v)
        sum += vv[i] * old.m[12 + j];
      At(mat, i, j) = sum;
    }
    At(mat, i, 3) = 0.0f;
  }
  // The new translation goes through the old matrix before the old one is added: with an identity
  // rotation at (5,0,0), a step of (1,2,3) gives (6,2,3).
  for (int j = 0; j < 3; ++j)
    At(mat, 3, j) = t[9] * old.m[j] + t[10] * old.m[4 + j] + t[11] * old.m[8 + j] + old.m[12 + j];
  At(mat, 3, 3) = 1.0f;
}

void Apply(const Matrix44& m, const Vec3* p, Vec3* out, bool translate)
{
  // Read into locals first, so out may be the same vector as p.
  const float x = p->x, y = p->y, z = p->z;
  float r[3];
  for (int j = 0; j < 3; ++j)
  {
    r[j] = x * m.m[j] + y * m.m[4 + j] + z * m.m[8 + j];
    if (translate)
      r[j] += m.m[12 + j];
  }
  *out = {r[0], r[1], r[2]};
}
} // namespace

void xform_SetView(const Matrix33* m)
{
  SetViewSigned(m, 1.0f, 1.0f);
}

void xform_SetViewMirrorX(const Matrix33* m)
{
  SetViewSigned(m, -1.0f, 1.0f);
}

void xform_SetViewMirrorY(const Matrix33* m)
{
  SetViewSigned(m, 1.0f, -1.0f);
}

void xform_SetViewMirrorXY(const Matrix33* m)
{
  SetViewSigned(m, -1.0f, -1.0f);
}

bool xform_Push()
{
  // Both stacks are checked before either is written, so a refusal can't leave them at different
  // depths.
  if (g_viewStack.top >= g_viewStack.entries + XFORM_STACK_DEPTH ||
      g_lightStack.top >= g_lightStack.entries + XFORM_STACK_DEPTH)
  {
    std::printf("xform: push refused, the view stack holds %d entries\n", XFORM_STACK_DEPTH);
    return false;
  }
  *g_viewStack.top++ = g_viewMatrix;
  *g_lightStack.top++ = g_lightMatrix;
  return true;
}

bool xform_Pop()
{
  if (g_viewStack.top <= g_viewStack.entries || g_lightStack.top <= g_lightStack.entries)
  {
    std::printf("xform: pop refused, the view stack is empty\n");
    return false;
  }
  g_viewMatrix = *--g_viewStack.top;
  g_lightMatrix = *--g_lightStack.top;
  return true;
}

void xform_MulMatrix34(const float* t)
{
  Multiply(g_viewMatrix, t, nullptr);
  Multiply(g_lightMatrix, t, nullptr);
}

void xform_MulRotPos(const float* t, const Vec3* v)
{
  Multiply(g_viewMatrix, t, v);
  Multiply(g_lightMatrix, t, v);
}

void xform_Point(const Vec3* p, Vec3* out)
{
  Apply(g_viewMatrix, p, out, true);
}

void xform_Vector(const Vec3* v, Vec3* out)
{
  Apply(g_viewMatrix, v, out, false);
}

void xform_LightPoint(const Vec3* p, Vec3* out)
{
  Apply(g_lightMatrix, p, out, true);
}

void xform_RotateBy(const Matrix33* m, const Vec3* v, Vec3* out)
{
  // Uses just the matrix given; the view and light matrices play no part.
  math_MatMulVec(v, out, m);
}

void xform_TransposeView()
{
  // Swaps only the 3 x 3 part, which inverts a pure rotation. The translation row and the light
  // matrix stay as they are.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
    {
      const float t = At(g_viewMatrix, i, j);
      At(g_viewMatrix, i, j) = At(g_viewMatrix, j, i);
      At(g_viewMatrix, j, i) = t;
    }
}

uint32_t xform_Identity(uint32_t value)
{
  return value;
}
