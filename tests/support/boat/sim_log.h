// sim_log.h -- the log the boat stand-ins record their calls in (sim_fakes.h reads it), and the
// resets of stand-ins that are linked only in some tests.
#pragma once

#include <string>
#include <vector>

#include "boat/engine/sim.h"

struct Sector;

namespace boat_fakes
{
// Records a printf-style line (nothing while quiet; printed too while echoing).
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The log of the game flow's stand-in (tests/boat/support/game_standin.cpp) when set: the HUD's
// messages and the sky's view calls record there. GameLog writes there, else (when orHere)
// as Log does.
void SetGameLog(std::vector<std::string>* log);
void GameLog(bool orHere, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The object's collision number, -1 for none; the sector's index, -1 for none.
int Number(const WorldOb* ob);
int SectorNumber(const Sector* s);

// A reset ResetSim runs as well: a stand-in file that only some tests link registers its own
// knobs' reset here, so ResetSim needs no reference that would pull that file in.
class OnReset
{
public:
  explicit OnReset(void (*reset)());
};
} // namespace boat_fakes
