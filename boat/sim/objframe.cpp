// objframe.cpp -- the world-object frame: the object-id and tripwire resets' module hooks in
// their order, and the race flow's start, update and draw hooks.
#include "boat/sim/objframe.h"

#include "boat/engine/sim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/finale.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/fish.h"
#include "boat/sim/slidetex.h"
#include "boat/sim/storm.h"

// ---- the registry's names for the sliding textures ---------------------------------------------

int slidemesh_OnObject(WorldOb* ob, int instance)
{
  return slidetex_Create(ob, instance);
}

// ---- the object-id reset's hooks (called in this order) --------------------------------------

// Also forgets the arcing jets' record: it lives in the level heap of the track before.
void objclass7_Reset()
{
  objclass7_ResetSlots();
  arcjets_Module = nullptr;
}

void objclass5_Reset()
{
  objclass5_ResetSlots();
}

void slidemesh_Reset()
{
  slidetex_Reset();
}

// After the Nile resets: the late-draw list.
void objclass17_Reset()
{
  latedraw_Reset();
  latescroll_Offset = 0;
}

// ---- the tripwire reset's hooks (called in this order) ---------------------------------------

void objclass5_ResetTrip()
{
  storm_Reset();
}

// The docking ships' trigger and the switchable scroller's slot.
void objclass5_ResetTripB()
{
  dockship_ResetTrigger();
  scroller_State.switchable = nullptr;
  scroller_State.switchCounter = 0;
}

void objclass11_Reset()
{
  takeoff_ResetFlags();
}

// ---- race flow ---------------------------------------------------------------------------------

void objframe_RaceStart(int track, Mesh3dObject* sceneryMesh)
{
  fish_SpawnForTrack(track);
  scenery_InitScroller(sceneryMesh);
  if (track == 5)
  {
    nile_InitFlow(sceneryMesh);
    finale_Start();
  }
}

void objframe_RaceUpdate(int track)
{
  scenery_UpdateScrollers();
  strip_UpdateAll();
  if (track == 5)
  {
    nile_UpdateFlow();
    nile_UpdateFlicker();
    finale_Update();
  }
}

void objframe_RaceDraw(int track)
{
  if (track == 11)
    latedraw_DrawAll();
  if (track == 5)
    finale_Draw();
}
