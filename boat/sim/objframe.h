// objframe.h -- the world-object frame's hooks into the race flow: what the race start, every
// race update and every race draw call of the track's object behaviours.
#pragma once

#include "boat/engine/mesh3d.h"

// Race start (after the track's objects are loaded): the track's fish schools, the scenery
// scroller on the track's scenery mesh (null: none).
void objframe_RaceStart(int track, Mesh3dObject* sceneryMesh);
// Every race update, after the world-object update: the scenery, material, chain and strip
// scrollers.
void objframe_RaceUpdate(int track);
// Every race view's draw, after the world: the late-drawn objects on track 11.
void objframe_RaceDraw(int track);

// The storm's reset, which the tripwire reset runs first (it also empties the sparkle list).
#include "boat/sim/storm.h"
