// syscoll.cpp -- collision-sphere records and the collision hooks (see syscoll.h).
#include "truck/engine/syscoll.h"

#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"

// Keeps collision-sphere records, each tied both ways to an object-collision record, and the
// game's hooks and class-pair table. syscoll_Alloc makes the pair, syscoll_Init fills and
// activates it or frees it when the object cannot collide, and syscoll_Free gives it back.
// syscoll_Clear drops the pool, hooks and table, so syscoll_InitPool and the setters must come
// after it.
SysCollHooks syscoll_Hooks;

namespace
{
BlockPool* s_spheres = nullptr;
ObjCollName s_name = nullptr;
const ObjCollPairHit* s_pairTable = nullptr;
uint32_t s_rows = 0, s_rowWidth = 0;

template <typename Fn> Ptr32<void> Address(Fn fn)
{
  return Ptr32<void>(reinterpret_cast<void*>(fn));
}
} // namespace

int syscoll_InitPool()
{
  // A null pool is no failure: syscoll_Alloc then takes records from the level heap.
  s_spheres = blockpool_Create(sizeof(SysColl), SYSCOLL_POOL, 1);
  return 1;
}

SysColl* syscoll_Alloc(int fromPool)
{
  // Taken before either allocation, so a failure on the way can give back whatever the level heap
  // handed out since.
  void* mark = level_GetMark();
  ObjColl* rec = objcoll_Alloc(fromPool);
  if (rec == nullptr)
  {
    level_Release(mark);
    return nullptr;
  }
  SysColl* sc = nullptr;
  if (fromPool && s_spheres != nullptr)
  {
    sc = static_cast<SysColl*>(blockpool_Alloc(s_spheres));
    if (sc != nullptr)
    {
      *sc = SysColl{};
      // Marks the block for syscoll_Free, which returns only marked ones to the pool.
      sc->descriptor.flags = COLLDESC_POOLED;
    }
  }
  else
    sc = static_cast<SysColl*>(level_AllocClearChecked(sizeof(SysColl)));
  if (sc == nullptr)
  {
    objcoll_Free(rec);
    level_Release(mark);
    return nullptr;
  }
  sc->record = rec;
  rec->sphereRecord = sc;
  return sc;
}

int syscoll_Init(SysColl* sc, const CollDescriptor* d, ObjCollCollide collide, ObjCollFilter filter,
                 WorldOb* ob, CollSphereSet* spheres, ObjCollTransform transform)
{
  // sc is freed on both refusals, here and at the class test, so the caller must not use or free
  // it after a 0.
  if (spheres == nullptr && transform == nullptr)
  {
    debug_Print("syscoll_Init: Object Id %s (%d)\n", syscoll_GetObjectName(d->id), d->id);
    debug_Print("Missing collision spheres\n");
    debug_Print("Collisions disabled for this object\n");
    syscoll_Free(sc);
    return 0;
  }
  if (d->pairClass == COLLDESC_NO_COLLISION)
  {
    syscoll_Free(sc);
    return 0;
  }
  uint32_t flags = 0;
  if (d->flags & COLLDESC_FLAT)
    flags |= OBJCOLL_FLAT;
  if (d->flags & COLLDESC_WORLD)
    flags |= OBJCOLL_WORLD;
  if (d->level != 0)
    flags |= OBJCOLL_OBJECTS;
  if (d->flags & COLLDESC_BIT5)
    flags |= OBJCOLL_BIT4;
  // An object set to hit neither the world nor other objects is still set up and activated, but
  // disabled.
  if (!(flags & (OBJCOLL_WORLD | OBJCOLL_OBJECTS)))
    flags |= OBJCOLL_DISABLED;
  ObjColl* rec = sc->record.get();
  objcoll_Setup(rec, ob, spheres, transform, flags, sc);
  objcoll_Activate(rec);
  sc->collide = Address(collide);
  sc->filter = Address(filter);
  // Saved before the descriptor is overwritten: where the record came from decides how it is
  // freed, whatever bit the caller's descriptor carries.
  const uint16_t pool = sc->descriptor.flags & COLLDESC_POOLED;
  sc->descriptor = *d;
  sc->descriptor.flags = static_cast<uint16_t>((d->flags & ~COLLDESC_POOLED) | pool);
  return 1;
}

int syscoll_SetSphere(SysColl* sc, const CollDescriptor* d, ObjCollCollide collide,
                      ObjCollFilter filter)
{
  sc->collide = Address(collide);
  sc->filter = Address(filter);
  sc->descriptor = *d;
  sc->descriptor.flags &= static_cast<uint16_t>(~COLLDESC_POOLED);
  return 1;
}

void syscoll_Free(SysColl* sc)
{
  if (sc == nullptr)
    return;
  objcoll_Free(sc->record.get());
  sc->record = nullptr;
  if ((sc->descriptor.flags & COLLDESC_POOLED) && s_spheres != nullptr)
    blockpool_Free(s_spheres, sc);
}

const char* syscoll_GetObjectName(uint32_t id)
{
  return s_name != nullptr ? s_name(id) : "UNKNOWN";
}

void syscoll_SetCallbacks(ObjCollName name, uint32_t rows, const ObjCollPairHit* pairTable,
                          uint32_t rowWidth)
{
  s_name = name;
  s_rows = rows;
  s_pairTable = pairTable;
  s_rowWidth = rowWidth;
}

void syscoll_SetCollideHandler(ObjCollWorldHit worldHandler)
{
  syscoll_Hooks.pairFilter = objcoll_DefaultPairFilter;
  syscoll_Hooks.pairHit = objcoll_DefaultPairHit;
  syscoll_Hooks.worldHit = worldHandler != nullptr ? worldHandler : objcoll_DefaultWorldHit;
}

ObjCollPairHit syscoll_PairHandler(uint32_t classA, uint32_t classB)
{
  if (s_pairTable == nullptr || classA >= s_rows || classB >= s_rowWidth)
    return nullptr;
  // Rows go by classA: with a row width of 4, classes 2 and 1 pick entry 2 * 4 + 1 = 9.
  return s_pairTable[classA * s_rowWidth + classB];
}

int syscoll_Clear()
{
  s_name = nullptr;
  s_pairTable = nullptr;
  s_rows = s_rowWidth = 0;
  syscoll_Hooks = SysCollHooks{};
  s_spheres = nullptr;
  return 1;
}
