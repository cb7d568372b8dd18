// orient.cpp -- an Orient as a transform for the matrix stacks.
#include "engine/orient.h"

#include <cstring>

#include "engine/mtx3.h"
#include "engine/xform.h"

Xform* orient_ToXform(Xform* xf, const Orient* o)
{
  std::memcpy(xf->mtx, o->rot, sizeof(xf->mtx));
  std::memcpy(xf->trans, o->pos, sizeof(xf->trans));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      xf->invMtx[3 * j + i] = o->rot[3 * i + j];
  float p[3];
  mtx3_MulVec(p, o->rot, o->pos);
  for (int i = 0; i < 3; ++i)
    xf->invTrans[i] = -p[i];
  xf->scale = xf->invScale = 1.0f;
  xf->kind = XFORM_GENERAL;
  return xf;
}
