// board_poll_bench.cpp -- what a poll point costs the image on the real clock when nothing is
// due: a board register written, and read between writes (a read streak would sleep).
#include <benchmark/benchmark.h>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/bus/ram.h"
#include "console/base/settings.h"

namespace
{
constexpr uint32_t LAMPS = 0xB7900000, WATCHDOG = 0xB7100000;

void Fresh()
{
  console::SetSetting("CONSOLE_CLOCK", "real");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  board::MapRam();
  board::SetCurrent(std::make_unique<board::Board>());
  board::Current().reset_handler = [](board::ResetKind, uint32_t) {};
}

void BM_PollPointWrite(benchmark::State& state)
{
  Fresh();
  uint32_t v = 0;
  for (auto _ : state)
    cab_io_w32(LAMPS, v++ & 7);
  board::SetCurrent(nullptr);
}
BENCHMARK(BM_PollPointWrite);

void BM_PollPointRead(benchmark::State& state)
{
  Fresh();
  uint32_t n = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(cab_io_r32(LAMPS));
    if (++n % 100 == 0)
      cab_io_w32(WATCHDOG, 0);
  }
  board::SetCurrent(nullptr);
}
BENCHMARK(BM_PollPointRead);
} // namespace
