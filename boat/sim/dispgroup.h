// dispgroup.h -- scenery that tripwires hide and reveal: ten display groups, the lighthouse,
// the sparkle list, and the late-draw list of objects drawn over the world.
#pragma once

#include <cstdint>

#include "boat/engine/worldob.h"

constexpr int DISPGROUP_GROUPS = 10;
constexpr int DISPGROUP_MEMBERS = 10;
constexpr int SPARKLE_LIST_MAX = 100;
constexpr int LATEDRAW_MAX = 10;

struct DisplayGroup
{
  int32_t count;
  WorldOb* members[DISPGROUP_MEMBERS];
};

struct WorldFxState
{
  DisplayGroup groups[DISPGROUP_GROUPS];
  WorldOb* lighthouse;
  int sparkleCount;
  WorldOb* sparkles[SPARKLE_LIST_MAX];
  int lateCount;
  WorldOb* late[LATEDRAW_MAX];
};
extern WorldFxState worldfx_State;

// Class 9, subtypes 1-10: joins group subtype - 1 (groups 0-4 start hidden, 5-9 shown); a full
// group prints a message with the subtype and leaves the object as loaded. Always 0.
int dispgroup_Add(WorldOb* ob, int instance);
// Groups 0-4 show forward and hide in reverse; groups 5-9 the other way; 10 and more nothing.
void dispgroup_OnTripwire(WorldOb* crosser, int argument, int forward);
// Class 5, subtype 40: the first one turns about the vertical at 436 a frame; a second one is
// refused with a message and stays still. Always 0.
int lighthouse_Create(WorldOb* ob, int instance);
// Forward: the lighthouse's lights off and the lighthouse hidden; reverse: both back.
void lighthouse_OnTripwire(WorldOb* crosser, int argument, int forward);
// Appends a sparkle (class 5, subtype 53); a full list ignores it.
void sparkle_AddToList(WorldOb* ob);
void sparkle_ClearList();
// Argument 0: forward activates every listed sparkle, reverse deactivates; argument 1 the
// other way.
void sparkle_OnTripwire(WorldOb* crosser, int argument, int forward);
// Lists the object for the late draw and leaves it out of the normal draw; a full list
// ignores it.
void latedraw_Add(WorldOb* ob);
// After the world: each listed object drawn once in both passes.
void latedraw_DrawAll();
void latedraw_Reset();
int latedraw_Init();
// The object-id reset of the lens flare, the groups and the lighthouse.
void worldfx_Reset();
// Start-up: the storm's reset, then worldfx_Reset. Returns 1.
int worldfx_Init();
