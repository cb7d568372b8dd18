// floatrig.h -- the rig that keeps a floating track object on the waves: four test points round
// its hull turn the water depth into upward forces on its rigid body, with water damping and the
// optional tilt damping, self-righting and tether back to where it was placed.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct MeshBounds;
struct Orient;
struct RigidBody;
struct Sector;
struct WorldOb;

constexpr uint32_t FLOAT_TILT_DAMPING = 0x1;
constexpr uint32_t FLOAT_SELF_RIGHTING = 0x2;
constexpr uint32_t FLOAT_TETHERED = 0x4;

struct FloatRig
{
  uint32_t flags;
  float buoyancy;     // force per unit of depth
  float points[4][3]; // local: (0, 0.3, zMin), (xMin, 0.3, 0), (0, 0.3, zMax), (xMax, 0.3, 0)
  console::ee::Ptr32<Sector> pointSectors[4]; // last sector under each point (search hints)
  float anchor[3];                            // tethered: placed position, 50 lower
  float bottomY;                              // tethered: the mesh's lowest local y
  float placedHeading[2];                     // tethered: (-r22, r20) of the placed rotation
};
static_assert(sizeof(FloatRig) == 96);

// Fills the rig of an object placed at the orient's position (the body's rotation gives the
// tether's heading); meshBounds are the mesh's MeshBounds.
void float_InitRig(void* rig, const void* meshBounds, void* orient, int mode, void* body,
                   float parameter);
// One frame of buoyancy, damping, tilt damping, self-righting and tether for the object's body.
void float_UpdateRig(WorldOb* ob);
