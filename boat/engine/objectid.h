// objectid.h -- the object-id registry: per class and subtype of a track object the
// simulation's behaviour handler that takes the object over when the track is loaded.
#pragma once

#include <cstdint>

#include "boat/engine/fn32.h"
#include "boat/engine/sim.h"

struct ObjectIdEntry
{
  uint16_t obClass;
  uint16_t obSubtype;
  Fn32<ObjectIdHandler> handler;
  uint32_t count; // objects handed to the handler since the reset; ~0 ends the table
};
static_assert(sizeof(ObjectIdEntry) == 12);

constexpr int OBJECTID_ENTRIES = 227;
extern ObjectIdEntry objectid_Table[OBJECTID_ENTRIES + 1];

// 0 for class 0, an unknown id or an entry without a handler; else the handler's result.
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();
int objectid_Init();
