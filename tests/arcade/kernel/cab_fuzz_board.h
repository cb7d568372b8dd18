// cab_fuzz_board.h -- the board the fuzz targets share, made once on the virtual clock;
// returns its battery RAM's lanes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/host/board_settings.h"
#include "cabinet/kernel/cab_exc.h"
#include "console/base/settings.h"
#include "tests/support/fuzz_target.h"

inline uint8_t* CabFuzzBoard()
{
  static uint8_t* s_bram = []
  {
    board::RegisterBoardSettings();
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    board::MapRam();
    board::SetCurrent(std::make_unique<board::Board>());
    uint8_t* bram = board::MapBram();
    board::Current().regs().AttachBram(bram);
    board::Current().reset_handler = [](board::ResetKind, uint32_t) { __builtin_trap(); };
    cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
    CabExcInstall();
    return bram;
  }();
  return s_bram;
}

// Lets `us` of board time pass, the watchdog kept quiet.
inline void CabFuzzRunUs(uint32_t us)
{
  const uint32_t until = cab_cp0_r(CAB_CP0_COUNT) + us * 50;
  while (int32_t(until - cab_cp0_r(CAB_CP0_COUNT)) > 0)
  {
    cab_io_w32(CAB_WATCHDOG, 0);
    CabIdle();
  }
}
