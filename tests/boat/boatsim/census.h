// census.h -- what the harness reports of the world's own movers: the ambient craft on the
// radar list and the circling craft (kind, subtype, escort state, where), and the world objects
// driven by a given update callback (the fish schools).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/worldob.h"

namespace boatsim
{
// One line per ambient craft in the radar list's order ("craft K kind G subtype 3 escorting
// at X Y Z speed S"), then one per circling craft ("circler K subtype 3 at X Y Z point P").
std::vector<std::string> CraftLines();
// Ambient craft escorting now.
uint32_t CraftEscorting();
// The active world objects whose update callback is `update`, in the active list's order.
std::vector<WorldOb*> ObjectsUpdatedBy(WorldObCallback update);
} // namespace boatsim
