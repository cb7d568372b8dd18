// track_fakes.h -- stand-ins for the game flow's race clock, player count, finishing place,
// menu unlock and tuning-file load that the track table uses (flow.h), with knobs for tests.
#pragma once

#include <cstdint>
#include <string>

namespace boat_fakes
{
// One player, clock 0, place 1, no menu unlocks, data directory "host0:.".
void ResetTrackFlow();
// The place race_LocalPlace answers.
void SetLocalPlace(uint32_t place);
// The program's data directory tweak_LoadFile reads "zq_tweak.bin" from.
void SetDataDirectory(const std::string& directory);
// Calls of menu_UnlockAllEntries so far.
uint32_t MenuUnlocks();
} // namespace boat_fakes
