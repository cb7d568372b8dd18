// car_fakes.h -- recorders for what car_core calls in modules not built yet (services.h), for
// the core's tests, fuzz targets and benchmark.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace car_fakes
{
// The paths diPreloadFile was asked for, in order; the preload also goes to the port server.
std::vector<std::string>& Preloads();
// Every other call, as "name" or "name:argument", in order.
std::vector<std::string>& Calls();
// Model names whose objects obj_Link does not find (it answers the owner address otherwise).
std::set<std::string>& MissingObjects();
// Calls of one name.
size_t Count(const std::string& call);
void Reset();
// Installs the vertical-blank handler that counts g_vblankCount (once).
void StartVBlankCount();
} // namespace car_fakes
