// dispgroup.cpp -- display groups, the lighthouse, the sparkle list and the late draw.
#include "boat/sim/dispgroup.h"

#include <cstdio>

#include "boat/engine/sim.h"
#include "boat/sim/objframe.h"
#include "boat/sim/animob.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/flare.h"

// Hides, freezes and reveals scenery by flipping flag bits on the objects listed in worldfx_State.
// Tripwire handlers choose the new state from the crossing direction, and the late-draw list lifts
// its objects' hidden flag just for its own draw. The lists hold plain pointers, so they need
// clearing before the objects go away; worldfx_Reset empties the groups and the lighthouse, while
// the sparkle and late-draw lists have separate resets.
WorldFxState worldfx_State;

namespace
{
void SetHidden(WorldOb* ob, bool hidden)
{
  if (hidden)
    ob->flags |= WORLDOB_HIDDEN;
  else
    ob->flags &= ~WORLDOB_HIDDEN;
}
} // namespace

int dispgroup_Add(WorldOb* ob, int instance)
{
  (void)instance;
  const int g = ob->obSubtype - 1;
  if (g < 0 || g >= DISPGROUP_GROUPS)
    return 0;
  DisplayGroup& group = worldfx_State.groups[g];
  if (group.count < 0 || group.count >= DISPGROUP_MEMBERS)
  {
    std::printf("DISPGROUP: display group %d has too many items\n", ob->obSubtype);
    return 0;
  }
  group.members[group.count++] = ob;
  SetHidden(ob, g < 5);
  return 0;
}

void dispgroup_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  if (argument < 0 || argument >= DISPGROUP_GROUPS)
    return;
  const DisplayGroup& group = worldfx_State.groups[argument];
  // The argument counts groups from 0 while an object's subtype counts from 1: argument 3 crossed
  // forward shows the objects of subtype 4, argument 7 crossed forward hides those of subtype 8.
  const bool hide = argument < 5 ? !forward : forward != 0;
  for (int i = 0; i < group.count && i < DISPGROUP_MEMBERS; ++i)
    SetHidden(group.members[i], hide);
}

int lighthouse_Create(WorldOb* ob, int instance)
{
  if (worldfx_State.lighthouse)
  {
    std::printf("LIGHTHOUSE: only one lighthouse is permitted on a track\n");
    return 0;
  }
  worldfx_State.lighthouse = ob;
  // it turns like the class-8 spinner of subtype 14
  const uint16_t subtype = ob->obSubtype;
  // Borrowed for the spinner's set-up call and put back after it, so later readers of the subtype
  // still find the lighthouse's own.
  ob->obSubtype = 14;
  spinner_OnObject(ob, instance);
  ob->obSubtype = subtype;
  return 0;
}

void lighthouse_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  (void)argument;
  WorldOb* ob = worldfx_State.lighthouse;
  if (!ob)
    return;
  worldob_EnableLights(ob, forward ? 0 : 1);
  SetHidden(ob, forward != 0);
}

void sparkle_AddToList(WorldOb* ob)
{
  if (worldfx_State.sparkleCount < SPARKLE_LIST_MAX)
    worldfx_State.sparkles[worldfx_State.sparkleCount++] = ob;
}

void sparkle_ClearList()
{
  // The slots are nulled as well as the count, because sparkle_OnTripwire walks the whole array
  // and relies on null to skip unused entries.
  worldfx_State.sparkleCount = 0;
  for (WorldOb*& s : worldfx_State.sparkles)
    s = nullptr;
}

void sparkle_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  const bool active = argument == 0 ? forward != 0 : !forward;
  for (WorldOb* s : worldfx_State.sparkles)
  {
    if (!s)
      continue;
    if (active)
      s->flags &= ~WORLDOB_FROZEN;
    else
      s->flags |= WORLDOB_FROZEN;
  }
}

void latedraw_Add(WorldOb* ob)
{
  if (worldfx_State.lateCount >= LATEDRAW_MAX)
    return;
  worldfx_State.late[worldfx_State.lateCount++] = ob;
  // Hiding comes after the capacity test, so an object the full list turns away keeps its flag and
  // stays in the normal draw.
  ob->flags |= WORLDOB_HIDDEN;
}

void latedraw_DrawAll()
{
  for (WorldOb* ob : worldfx_State.late)
  {
    if (!ob)
      continue;
    ob->flags &= ~WORLDOB_HIDDEN;
    worldob_Draw(ob, 1, 1);
    ob->flags |= WORLDOB_HIDDEN;
  }
}

void latedraw_Reset()
{
  worldfx_State.lateCount = 0;
  for (WorldOb*& ob : worldfx_State.late)
    ob = nullptr;
}

int latedraw_Init()
{
  latedraw_Reset();
  return 1;
}

int worldfx_Init()
{
  storm_Reset();
  worldfx_Reset();
  return 1;
}

void worldfx_Reset()
{
  flare_Reset();
  for (DisplayGroup& g : worldfx_State.groups)
    g = {};
  worldfx_State.lighthouse = nullptr;
}

// The names the engine's registries and resets call.
int dispgroup_OnObject(WorldOb* ob, int instance)
{
  if (ob->obSubtype >= 1 && ob->obSubtype <= DISPGROUP_GROUPS)
    return dispgroup_Add(ob, instance);
  if (ob->obSubtype == 15)
    return overlay_Create(ob, instance);
  return 0;
}

int lighthouse_OnObject(WorldOb* ob, int instance)
{
  return lighthouse_Create(ob, instance);
}

void displaygroup_Reset()
{
  worldfx_Reset();
}
