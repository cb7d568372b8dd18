// later_standin.h -- what the game's later modules' stand-ins recorded.
#pragma once

#include <string>
#include <vector>

namespace truck_later
{
// What the controls read of the race, the attract cycle and the pause menu.
struct LaterState
{
  int raceRunning = 0;
  int raceLock = 0;
  int attractLock = 0;
  int pauseLocked = 0;
  int coinSounds = 0; // the coin sound played
};
extern LaterState g_state;
// The recorded calls ("sound_Spawn 0x55c41d57", "attract_Cycle 14 0", ...), taken.
std::vector<std::string> TakeCalls();
// The next module init of this name ("OPERATOR" ...) answers 0.
void FailInit(const char* name);
} // namespace truck_later
