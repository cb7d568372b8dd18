// route_builder.h -- builds a car racer track's path set, its big-endian route block: gates
// across the track's road, the main path along its centre, side paths (a short cut inside the
// road, an alternative lane outside it, a free-standing one beside the road) and four lines with
// speeds in mph (braking for the race tracks' bends) and mode bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace cartrack
{
// Track t's route block, driven the other way round when backward.
std::vector<uint8_t> BuildRoutes(int track, bool backward);
// The number of routes track t's block holds (4 to 10).
int RouteCount(int track);
} // namespace cartrack
