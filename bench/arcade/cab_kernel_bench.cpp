// cab_kernel_bench.cpp -- the arcade kernel's own work in one video frame on the real clock:
// sixteen ticks with sixteen timers queued (the ones that fall due run and start again), the
// frame service, and the battery RAM writer's byte.
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/nvram/ee.h"
#include "console/base/settings.h"

namespace
{
constexpr int TIMERS = 16;
// Static: the kernel links its records by 32-bit addresses.
CabTimer g_timers[TIMERS];
uint32_t g_fired = 0;

void Rearm(uint32_t i)
{
  g_fired++;
  g_timers[i].delta = 1000 * (i + 1);
  CabTimerStart(&g_timers[i]);
}

void Start()
{
  console::SetSetting("CONSOLE_CLOCK", "real");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  board::MapRam();
  board::SetCurrent(std::make_unique<board::Board>());
  board::Current().reset_handler = [](board::ResetKind, uint32_t) {};
  uint8_t* bram = board::MapBram();
  std::memset(bram, 0, board::BRAM_LANES);
  board::Current().regs().AttachBram(bram);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  CabExcInstall();
  CabKernelInit();
  qio_init();
  // The clock left unknown, each tick is 1000 us: the timers fall due as they would in a
  // frame of 16 ticks, however fast the host runs them.
  CabClockSet(0);
  ee_init();
  ee_finish();
  for (uint32_t i = 0; i < TIMERS; i++)
  {
    g_timers[i] = {};
    g_timers[i].action.routine = Rearm;
    g_timers[i].action.param = i;
    g_timers[i].delta = 1000 * (i + 1);
    CabTimerStart(&g_timers[i]);
  }
}

void BM_KernelFrame(benchmark::State& state)
{
  Start();
  g_fired = 0;
  uint32_t n = 0;
  const uint32_t off = cab_cp0_r(CAB_CP0_STATUS), on = off | CAB_LEVEL_ON;
  for (auto _ : state)
  {
    for (int t = 0; t < 16; t++)
    {
      CabTick(0);
      CabActRun(off, on);
    }
    // A counter changes every frame, so the writer always has a byte to write.
    ee_set(1, n++);
    CabFrameService(0);
    CabActRun(off, on);
    cab_io_w32(CAB_WATCHDOG, 0);
  }
  state.counters["timers fired/frame"] =
      benchmark::Counter(double(g_fired) / double(state.iterations()));
  for (CabTimer& t : g_timers)
    CabTimerCancel(&t);
  board::SetCurrent(nullptr);
}
BENCHMARK(BM_KernelFrame)->Unit(benchmark::kMicrosecond);
} // namespace
