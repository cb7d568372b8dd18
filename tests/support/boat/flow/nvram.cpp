// standin_nvram.cpp -- STAND-IN of the bookkeeping's operator record (boat/game/nvram.cpp) for
// programs without it: the adjustments, the engine's stored word and the high scores are the
// knobs of flow_fakes.h; the win histories are kept across resets, as on a machine.
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/sim/game.h"
#include "tests/support/boat/flow_fakes.h"

uint32_t game_Adjustments[NVRAM_ADJUSTMENTS];

uint32_t nvram_StoredWord()
{
  return *boat_fakes::StoredWord();
}

void nvram_GetAdjustments(uint32_t* buffer)
{
  std::memcpy(buffer, boat_fakes::OperatorAdjustments(), NVRAM_ADJUSTMENTS * sizeof(uint32_t));
}

void nvram_StoreHiscores(void* tables)
{
  std::memcpy(tables, boat_fakes::OperatorHiscores(), 13 * 10 * 2 * sizeof(uint32_t));
}

uint8_t* opdata_WinHistoryBlock()
{
  static uint8_t block[728];
  return block;
}
