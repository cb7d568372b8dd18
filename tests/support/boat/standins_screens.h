// standins_screens.h -- STAND-INS of the screens the state manager sequences, until they are
// built: attract mode. It loads and draws nothing; it keeps the numbers the state manager reads
// (stages, lengths) and records its calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"

// ---- attract mode: attract.h (its do-nothing versions here for the state manager's tests) ---

// ---- credits prompt, coins and lamps: credits.h, coins.h and lamps.h ---------------------------

// ---- front-end menus: menu.h and settings.h ---------------------------------------------------

// ---- high scores and letters: hiscore.h ----------------------------------------------------

namespace standin_screens
{
// Clears the log and the knobs: stage length 600 ticks.
void Reset();
// The calls so far, one line each ("attract_Begin"; the menus' stand-in of the state manager's
// tests records its lines here too).
std::vector<std::string>& Log();
// Length (ticks) and type bits of every attract stage.
void SetAttractStage(uint16_t ticks, uint32_t type);
// What the attract stand-in answers: every stage's length and type bits, and its stage.
struct AttractKnobs
{
  uint16_t stageTicks = 600;
  uint32_t stageType = 0;
  int stage = 0;
};
AttractKnobs& Knobs();
} // namespace standin_screens
