// truck_tex.h -- the texture manager stand-in's controls.
#pragma once

#include <cstdint>

namespace truck_support
{
// Empties the table; loads past limit entries fail as texture memory exhausted.
void ResetTextures(uint32_t limit = 512);
} // namespace truck_support
