// xform.cpp -- the sixteen composition routines and the identity.
#include "engine/xform.h"

#include <cstring>

namespace
{
// Composes two transforms by one of sixteen routines picked from the kinds of both operands, and
// makes the identity. Each routine fills the forward matrix and translation, then the inverse
// pair, and ends in Finish with the scales and kind of the result. The shortcuts drop products
// with parts that a kind says are identity or zero, so an operand marked with the wrong kind gives
// a wrong result.
constexpr float IDENTITY12[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// out = a . b for column-form 3 x 3 matrices.
void Mul3(float* out, const float* a, const float* b)
{
  // Each element is stored as soon as it is summed, so out must not overlap a or b.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      out[3 * c + r] = a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] + a[6 + r] * b[3 * c + 2];
}

// out = m . v.
void MulV(float* out, const float* m, const float* v)
{
  for (int r = 0; r < 3; ++r)
    out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

// out = t + m . v.
void MulVAdd(float* out, const float* t, const float* m, const float* v)
{
  float p[3];
  MulV(p, m, v);
  for (int r = 0; r < 3; ++r)
    out[r] = t[r] + p[r];
}

void Add3(float* out, const float* a, const float* b)
{
  for (int r = 0; r < 3; ++r)
    out[r] = a[r] + b[r];
}

void Copy(float* out, const float* a, int n)
{
  std::memcpy(out, a, sizeof(float) * static_cast<size_t>(n));
}

void Scaled(float* out, const float* a, float s, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = s * a[i];
}

void ScaledIdentity(float* out, float s)
{
  // i % 4 == 0 picks words 0, 4 and 8, the diagonal of a 3 x 3 matrix.
  for (int i = 0; i < 9; ++i)
    out[i] = (i % 4 == 0) ? s : 0.0f;
}

void Zero3(float* out)
{
  out[0] = out[1] = out[2] = 0.0f;
}

void Finish(Xform* out, float scale, float invScale, int32_t kind)
{
  out->scale = scale;
  out->invScale = invScale;
  out->kind = kind;
}

using MulFn = void (*)(Xform*, const Xform*, const Xform*);

// The inverse of a o b undoes a first and b second, so the inverse matrices multiply as b times a,
// and a's inverse translation goes through b's inverse matrix before b's own is added.
void MulGG(Xform* o, const Xform* a, const Xform* b)
{
  Mul3(o->mtx, a->mtx, b->mtx);
  MulVAdd(o->trans, a->trans, a->mtx, b->trans);
  Mul3(o->invMtx, b->invMtx, a->invMtx);
  MulVAdd(o->invTrans, b->invTrans, b->invMtx, a->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_GENERAL);
}
// b's matrices count as identity and are not read: its translation turns through a's matrix, while
// on the inverse side the two translations simply add.
void MulGT(Xform* o, const Xform* a, const Xform* b)
{
  Copy(o->mtx, a->mtx, 9);
  MulVAdd(o->trans, a->trans, a->mtx, b->trans);
  Copy(o->invMtx, a->invMtx, 9);
  Add3(o->invTrans, a->invTrans, b->invTrans);
  Finish(o, a->scale, a->invScale, XFORM_GENERAL);
}
void MulGR(Xform* o, const Xform* a, const Xform* b)
{
  Mul3(o->mtx, a->mtx, b->mtx);
  Copy(o->trans, a->trans, 3);
  Mul3(o->invMtx, b->invMtx, a->invMtx);
  MulV(o->invTrans, b->invMtx, a->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_GENERAL);
}
// From a scale operand only scale and invScale are read, not its matrices. a's translation stays
// as it is because b acts first, but a's inverse translation is multiplied by b's inverse scale.
void MulGS(Xform* o, const Xform* a, const Xform* b)
{
  Scaled(o->mtx, a->mtx, b->scale, 9);
  Copy(o->trans, a->trans, 3);
  Scaled(o->invMtx, a->invMtx, b->invScale, 9);
  Scaled(o->invTrans, a->invTrans, b->invScale, 3);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_GENERAL);
}
void MulTG(Xform* o, const Xform* a, const Xform* b)
{
  Copy(o->mtx, b->mtx, 9);
  Add3(o->trans, b->trans, a->trans);
  Copy(o->invMtx, b->invMtx, 9);
  MulVAdd(o->invTrans, b->invTrans, b->invMtx, a->invTrans);
  Finish(o, b->scale, b->invScale, XFORM_GENERAL);
}
// The one pair whose result stays XFORM_TRANSLATION. The matrices are still written out as
// identity, since xform_MulGG reads them whatever the kind.
void MulTT(Xform* o, const Xform* a, const Xform* b)
{
  ScaledIdentity(o->mtx, 1.0f);
  Add3(o->trans, a->trans, b->trans);
  ScaledIdentity(o->invMtx, 1.0f);
  Add3(o->invTrans, a->invTrans, b->invTrans);
  Finish(o, 1.0f, 1.0f, XFORM_TRANSLATION);
}
void MulTR(Xform* o, const Xform* a, const Xform* b)
{
  Copy(o->mtx, b->mtx, 9);
  Copy(o->trans, a->trans, 3);
  Copy(o->invMtx, b->invMtx, 9);
  MulV(o->invTrans, b->invMtx, a->invTrans);
  Finish(o, b->scale, b->invScale, XFORM_GENERAL);
}
void MulTS(Xform* o, const Xform* a, const Xform* b)
{
  ScaledIdentity(o->mtx, b->scale);
  Copy(o->trans, a->trans, 3);
  ScaledIdentity(o->invMtx, b->invScale);
  Scaled(o->invTrans, a->invTrans, b->invScale, 3);
  Finish(o, b->scale, b->invScale, XFORM_GENERAL);
}
void MulRG(Xform* o, const Xform* a, const Xform* b)
{
  Mul3(o->mtx, a->mtx, b->mtx);
  MulV(o->trans, a->mtx, b->trans);
  Mul3(o->invMtx, b->invMtx, a->invMtx);
  Copy(o->invTrans, b->invTrans, 3);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_GENERAL);
}
void MulRT(Xform* o, const Xform* a, const Xform* b)
{
  Copy(o->mtx, a->mtx, 9);
  MulV(o->trans, a->mtx, b->trans);
  Copy(o->invMtx, a->invMtx, 9);
  Copy(o->invTrans, b->invTrans, 3);
  Finish(o, a->scale, a->invScale, XFORM_GENERAL);
}
void MulRR(Xform* o, const Xform* a, const Xform* b)
{
  Mul3(o->mtx, a->mtx, b->mtx);
  Zero3(o->trans);
  Mul3(o->invMtx, b->invMtx, a->invMtx);
  Zero3(o->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_ROTATION);
}
// The result is marked XFORM_ROTATION although its matrix is scaled, so that kind promises no
// translation, not unit scale.
void MulRS(Xform* o, const Xform* a, const Xform* b)
{
  Scaled(o->mtx, a->mtx, b->scale, 9);
  Zero3(o->trans);
  Scaled(o->invMtx, a->invMtx, b->invScale, 9);
  Zero3(o->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_ROTATION);
}
void MulSG(Xform* o, const Xform* a, const Xform* b)
{
  Scaled(o->mtx, b->mtx, a->scale, 9);
  Scaled(o->trans, b->trans, a->scale, 3);
  Scaled(o->invMtx, b->invMtx, a->invScale, 9);
  Copy(o->invTrans, b->invTrans, 3);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_GENERAL);
}
void MulST(Xform* o, const Xform* a, const Xform* b)
{
  ScaledIdentity(o->mtx, a->scale);
  Scaled(o->trans, b->trans, a->scale, 3);
  ScaledIdentity(o->invMtx, a->invScale);
  Copy(o->invTrans, b->invTrans, 3);
  Finish(o, a->scale, a->invScale, XFORM_GENERAL);
}
void MulSR(Xform* o, const Xform* a, const Xform* b)
{
  Scaled(o->mtx, b->mtx, a->scale, 9);
  Zero3(o->trans);
  Scaled(o->invMtx, b->invMtx, a->invScale, 9);
  Zero3(o->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_ROTATION);
}
void MulSS(Xform* o, const Xform* a, const Xform* b)
{
  ScaledIdentity(o->mtx, a->scale * b->scale);
  Zero3(o->trans);
  ScaledIdentity(o->invMtx, a->invScale * b->invScale);
  Zero3(o->invTrans);
  Finish(o, a->scale * b->scale, a->invScale * b->invScale, XFORM_SCALE);
}

// The order is fixed by 4 * a.kind + b.kind: a translation (1) with a scale (3) gives 7, MulTS.
constexpr MulFn MUL_TABLE[16] = {MulGG, MulGT, MulGR, MulGS, MulTG, MulTT, MulTR, MulTS,
                                 MulRG, MulRT, MulRR, MulRS, MulSG, MulST, MulSR, MulSS};

} // namespace

Xform* xform_Mul(Xform* out, const Xform* a, const Xform* b)
{
  // The masks keep the index within 0 to 15 whatever the kind words hold.
  MUL_TABLE[((a->kind & 3) << 2) | (b->kind & 3)](out, a, b);
  return out;
}

Xform* xform_MulGG(Xform* out, const Xform* a, const Xform* b)
{
  MulGG(out, a, b);
  return out;
}

Xform* xform_Identity(Xform* xf)
{
  // Twelve floats cover mtx and the trans that follows it, so the field order of Xform matters
  // here.
  Copy(xf->mtx, IDENTITY12, 12);
  Copy(xf->invMtx, IDENTITY12, 12);
  // Marked as a translation, here by zero, so later products take the routines that skip its
  // matrices.
  Finish(xf, 1.0f, 1.0f, XFORM_TRANSLATION);
  return xf;
}
