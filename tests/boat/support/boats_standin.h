// boats_standin.h -- a stand-in for the racers' boat objects until they are built: each racer
// gets a WorldOb and rigid body from the level heap, placed at the track start of its grid
// position and heading along it when a track with starts is set up (otherwise on a line of grid
// places 20 units apart along -z, 10 across), the racer set-up's control flags, and the physics
// set-up of its boat number's craft (by the boat-type table's names) when the world file holds that craft's water-collision mesh,
// with the craft's hull mesh (the player hull, or the drone hull for a computer boat) when the
// world file holds it and a box hull otherwise.
#pragma once

#include <string>
#include <vector>

struct Mesh3dObject;

namespace boat_boats
{
// Forgets the boats added so far and their log.
void Reset();
// "boats_AddRacer boat kind slot grid physics" and "boats_RemoveRacer slot" lines.
std::vector<std::string>& Log();
// The box hull every stand-in boat uses (half sizes 4, 2, 10; z from -10 to 10).
Mesh3dObject* Hull();
} // namespace boat_boats
