// flow_knobs.h -- the flow stand-ins' knobs that the always-linked files (flow_fakes.cpp,
// track_fakes.cpp) own and the stand-in files (standin_*.cpp) read: a stand-in file is pulled
// into a program only for its own names, never by a reset.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace boat_fakes::knobs
{
// The level heap's allocation log and overrun refusal (LogAllocations, RefuseOverruns).
extern std::vector<std::pair<uint32_t, uint32_t>>* allocLog;
extern bool refuseOverrun;
// The vertical-blank count (SetFrameCount), the drawing waits so far, the frame clear.
extern uint32_t frames;
extern uint32_t waits;
extern bool clearFrames;
// The local place, the menu unlocks so far and the data directory (track_fakes.h).
extern uint32_t place;
extern uint32_t menuUnlocks;
extern std::string dataDirectory;
} // namespace boat_fakes::knobs
