// boats_standin.h -- a stand-in for the boat types until they are built: every boat number's
// set-up loads the craft's hull mesh when the world file holds it (the player hull "..HUP0", or
// the drone hull "GBBD...HUH0" for the drone kind) and a box hull otherwise, and marks the boat
// loaded; the per-frame function does nothing and the draw draws the hull.
#pragma once

#include <string>
#include <vector>

struct Mesh3dObject;

namespace boat_boats
{
// Forgets the set-ups so far and their log; the hull loads again.
void Reset();
// "boat_Load boat kind slot wantLight" lines, one per set-up.
std::vector<std::string>& Log();
// The box hull every stand-in boat uses (half sizes 4, 2, 10; z from -10 to 10).
Mesh3dObject* Hull();
// While set, every set-up leaves the boat without a hull (not loaded).
void SetFailLoads(bool fail);
bool LoadsFail();
} // namespace boat_boats
