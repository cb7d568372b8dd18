// cab_fixture.h -- a fresh board per test with the kernel started on it (up to the self-test's
// start), on the virtual clock; a reset ends a death test's child with the record's reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"
#include "console/base/settings.h"
#include "tests/arcade/kernel/cab_start.h"

class CabKernel : public ::testing::Test
{
protected:
  // A death test's child ends here when the kernel stops and the watchdog resets the board.
  static constexpr int STOPPED = 3;

  void SetUp() override { Start(""); }
  void TearDown() override
  {
    cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
    board::SetCurrent(nullptr);
    // The kernel set the board's floating-point mode; the other suites want the host's.
    __builtin_ia32_ldmxcsr(0x1F80);
  }

  // A board with `faults` (BOARD_FAULTS), its battery RAM blank, the kernel started.
  static void Start(const std::string& faults)
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    console::SetSetting("BOARD_FAULTS", faults);
    board::MapRam();
    board::SetCurrent(std::make_unique<board::Board>());
    uint8_t* bram = board::MapBram();
    std::memset(bram, 0, board::BRAM_LANES);
    board::Current().regs().AttachBram(bram);
    board::Current().reset_handler = [](board::ResetKind, uint32_t)
    {
      const CabCrashRecord* r = CabCrash();
      std::fprintf(stderr, "stopped: %s, ra %s, cause 0x%x\n",
                   r->reason ? CabAt<const char>(r->reason) : "", r->regs[31] ? "set" : "clear",
                   r->cause);
      std::_Exit(STOPPED);
    };
    std::memset(CabCrash(), 0, sizeof(CabCrashRecord));
    CabStartKernel();
  }

  // Interrupts on, as the foreground runs.
  static void InterruptsOn() { CabIntLevelSet(CAB_LEVEL_ON); }
  static void WaitUs(uint32_t us) { cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + us * 50); }
};
