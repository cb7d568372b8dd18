// cab_test_image.cpp -- a host image of the kernel with a game of its own for the tests that
// run `board`: each case (CABTEST_CASE) drives the kernel as a game would and prints what it
// sees, across the board's resets where the case needs one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/nvram/ee.h"

namespace
{
// Outlives the reset: which run of the case this is.
volatile uint32_t* const g_run = reinterpret_cast<volatile uint32_t*>(0x80200000);
uint32_t g_start = 0;

void PrintRecord()
{
  const CabCrashRecord* r = CabCrash();
  std::printf("record: count %d reason \"%s\" pc %s\n", r->count,
              r->reason ? CabAt<const char>(r->reason) : "", r->pc ? "set" : "clear");
}

void TimerText(int, int row, const char* text)
{
  const uint32_t us = (cab_cp0_r(CAB_CP0_COUNT) - g_start) / 50;
  std::printf("row %d: %s at %u us\n", row, text, us);
}

int Timers()
{
  CabTextOutSet(TimerText);
  CabFrameWait(0);
  g_start = cab_cp0_r(CAB_CP0_COUNT);
  CabTimerTest();
  CabTextOutSet([](int, int row, const char* text) { std::printf("list %d: %s\n", row, text); });
  std::printf("listed %d\n", CabTimerShow(0, 1, 0));
  CabTextOutSet(TimerText);
  for (;;)
    CabFrameWait(0);
}

void Game()
{
  const char* which = std::getenv("CABTEST_CASE");
  const std::string_view c = which ? which : "";
  const uint32_t run = *g_run;
  *g_run = run + 1;
  if (run > 0)
  {
    PrintRecord();
    std::fflush(stdout);
    for (;;)
      CabFrameWait(0);
  }
  if (c == "timers")
    Timers();
  if (c == "records")
  {
    // The start's ee_init has read the battery RAM.
    std::printf("records: counter 1 0x%x, counter 0x17 0x%x, corrected %u, uncorrectable %u\n",
                ee_get(1), ee_get(0x17), g_ee_stats.corrected, g_ee_stats.uncorrectable);
    std::fflush(stdout);
    for (;;)
      CabFrameWait(0);
  }
  if (c == "buserror")
    cab_io_r32(0xB5000000);
  if (c == "reboot")
    CabReboot();
  if (c == "badrecord")
  {
    CabCrash()->count = 5;
    CabCrash()->status = 0x08;
  }
  if (c == "break")
    CabBreak();
  if (c == "fpdivide")
  {
    // The board traps a divide by zero; the host's flag is seen after the next frame.
    volatile float zero = 0;
    volatile float q = 1.0f / zero;
    (void)q;
    CabFrameWait(0);
    std::printf("divide by zero counted %u\n", g_cab_exc.fp_traps[3]);
    std::fflush(stdout);
    for (;;)
      CabFrameWait(0);
  }
  // Unfed, the watchdog resets the board.
  for (;;)
    CabIdle();
}

const CabGameInfo s_game = {
    .entry = Game,
    .options = nullptr,
    .coin_options = nullptr,
    .version = "test",
    .option_arg = 0x700,
    .zero = {},
    .options2 = nullptr,
};
} // namespace

CAB_GAME_LINK(s_game);
