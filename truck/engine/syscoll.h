// syscoll.h -- collision-sphere records: a colliding object's mesh descriptor and callbacks,
// paired with its object-collision record (objcoll.h), from a pool of 100 or the level heap;
// and the game's hooks the collision pass runs (object names, the class-pair table, the pair
// filter and the pair- and world-hit handlers). Main thread only.
#pragma once

#include <cstdint>

#include "truck/engine/objcoll.h"

// The handlers the pass calls; null until syscoll_SetCollideHandler (no pass of that kind).
struct SysCollHooks
{
  ObjCollPairFilter pairFilter;
  ObjCollPairHit pairHit;
  ObjCollWorldHit worldHit;
};
extern SysCollHooks syscoll_Hooks;

int syscoll_InitPool();
// A record pair (the collision-sphere record returned), or 0 with nothing kept.
SysColl* syscoll_Alloc(int fromPool);
int syscoll_Init(SysColl* sc, const CollDescriptor* descriptor, ObjCollCollide collide,
                 ObjCollFilter filter, WorldOb* ob, CollSphereSet* spheres,
                 ObjCollTransform transform);
int syscoll_SetSphere(SysColl* sc, const CollDescriptor* descriptor, ObjCollCollide collide,
                      ObjCollFilter filter);
void syscoll_Free(SysColl* sc);
const char* syscoll_GetObjectName(uint32_t id);
void syscoll_SetCallbacks(ObjCollName name, uint32_t rows, const ObjCollPairHit* pairTable,
                          uint32_t rowWidth);
// The default pair filter and pair-hit handler, and this world-hit handler (the default when
// null).
void syscoll_SetCollideHandler(ObjCollWorldHit worldHandler);
// The installed table's handler for a class pair; null outside the table or for an empty entry.
ObjCollPairHit syscoll_PairHandler(uint32_t classA, uint32_t classB);
int syscoll_Clear();
