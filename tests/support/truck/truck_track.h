// truck_track.h -- the track loader's part until the game flow lands: a track object's bytes
// placed in the level heap and handed to the sector cache, and the tripwires fired, recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SectorConnection;

namespace truck_support
{
// The bytes copied to the level heap's high end, then sector_LoadCache; the object or null.
void* LoadTrack(const std::vector<uint8_t>& bytes);
// The tripwire callback: records "tripwire ID forward" for each entry of the crossing.
void tripwire_Dispatch(SectorConnection* connection, int forward);
std::vector<std::string> TakeTripwires();
// The frame counter frame_GetCounter answers.
extern uint32_t g_frame;
} // namespace truck_support
