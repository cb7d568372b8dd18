// sim_fakes.h -- recorders for what the car contacts and the car step call in modules not built
// yet: the racers' words, the coin modes' notice, the respawn request and the race sounds; the
// car-to-car check does nothing and no track object moves.
#pragma once

#include <string>
#include <vector>

struct RacerFlow;

namespace sim_fakes
{
// "coin S O E", "respawn S M", "sound ID", "touch S S DAMAGE", "hit A B BY_A BY_B" in call
// order (racers by their car slot word).
std::vector<std::string>& Calls();
RacerFlow& Racer(int slot);
// Forgets the calls and clears the racers.
void Reset();
} // namespace sim_fakes
