// board_fresh.h -- a fresh board made the current one, for the board's tests, fuzz targets and
// benchmarks: headless backends, the given clock, RAM mapped; a reset runs `on_reset` instead
// of starting the program again.
#pragma once

#include <functional>
#include <memory>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/host/board_settings.h"
#include "console/base/settings.h"

namespace boardfresh
{
inline board::Board& Make(const char* clock, std::function<void()> on_reset)
{
  board::RegisterBoardSettings();
  console::SetSetting("CONSOLE_CLOCK", clock);
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  board::MapRam();
  board::SetCurrent(nullptr);
  board::SetCurrent(std::make_unique<board::Board>());
  board::Current().reset_handler = [on_reset](board::ResetKind, uint32_t) { on_reset(); };
  return board::Current();
}
} // namespace boardfresh
