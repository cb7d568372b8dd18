// car_fakes.h -- recorders for what car_core calls in modules not built yet (the car racer's
// port glue), for the core's tests and benchmark.
#pragma once

#include <string>
#include <vector>

namespace car_fakes
{
// The paths diPreloadFile was asked for, in order; the preload also goes to the port server.
std::vector<std::string>& Preloads();
void Reset();
} // namespace car_fakes
