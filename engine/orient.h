// orient.h -- a placement in the world: position and a row-major rotation whose row i is the
// world direction of local axis i (local = rot (world - pos), world = rot^T local + pos).
#pragma once

struct Xform;

struct Orient
{
  float pos[3];
  float rot[9];
};
static_assert(sizeof(Orient) == 48);

// General-kind Xform of the placement (rotation, translation, inverse, scale 1).
Xform* orient_ToXform(Xform* xf, const Orient* o);
