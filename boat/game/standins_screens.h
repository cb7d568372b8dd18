// standins_screens.h -- STAND-INS of the screens the state manager sequences, until they are
// built: attract mode. It loads and draws nothing; it keeps the numbers the state manager reads
// (stages, lengths) and records its calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"

// ---- attract mode ---------------------------------------------------------------------------

// Start-up table entry. 1.
int attract_ModuleInit();
// Entering attract mode; starting stage 0 (made current, a pass counted).
void attract_Init();
int attract_Begin();
// Loads a stage's data without making it current (true: not aborted); makes it current.
int attract_StartStage(int stage);
void attract_SetStage(int stage);
uint8_t attract_GetNextStage();
// The current stage's length in ticks and its type bits (bit 0 a demo race, bit 1 the credits
// roll: the next stage follows at once; after a still picture a linked group synchronises).
uint16_t attract_GetStageFrames();
uint32_t attract_GetStageType();
int attract_GetStageMusic(int stage);
void attract_Update();
void attract_Draw(float seconds);
void attract_Reset();
void attract_RequestLoadRefresh();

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
} // namespace standin_screens
