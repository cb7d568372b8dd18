// esvc_test.cpp -- the arena's rounding and its end, the clock's jump guard and frame time,
// and the maths library's errors on the message line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "board/bus/cab_io.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_math.h"
#include "tests/support/board_fresh.h"

namespace
{
constexpr uint32_t BASE = 0x80200000;

class EngineServices : public ::testing::Test
{
protected:
  void SetUp() override
  {
    boardfresh::Make("virtual", [] { std::_Exit(3); });
    cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
    CabExcInstall();
    CabKernelInit();
    // An arena of 64 KB.
    eng::arena_setup(BASE, 0x807FFFFC - BASE - 0x10000);
    eng::msg_reset();
    eng::msg_quiet(false);
  }
  void TearDown() override
  {
    board::SetCurrent(nullptr);
    __builtin_ia32_ldmxcsr(0x1F80);
  }
};

TEST_F(EngineServices, AllocMemRoundsToEightAndStopsAtTheEnd)
{
  EXPECT_EQ(eng::arena_size(), 0x10000u);
  EXPECT_EQ(eng::AllocMem(1), CabAt<void>(BASE));
  EXPECT_EQ(eng::arena_free_address(), BASE + 8);
  EXPECT_EQ(eng::AllocMem(9), CabAt<void>(BASE + 8));
  eng::arena_mark();
  eng::AllocMem(100);
  eng::arena_release();
  EXPECT_EQ(eng::arena_free_address(), BASE + 24);
  EXPECT_EQ(eng::arena_free_bytes(), 0x10000u - 24);
  // What is left less 8 fits; a request that ends at the arena's size already stops (the
  // stop halts without feeding the watchdog, whose reset ends the child).
  eng::AllocMem(eng::arena_free_bytes() - 8);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(eng::AllocMem(8), testing::ExitedWithCode(3), "");
}

TEST_F(EngineServices, TheClockDropsAStallAndResetsOnAStillFrame)
{
  CabClockSet(100000000);
  eng::clock_start();
  const uint32_t now = cab_cp0_r(CAB_CP0_COUNT);
  eng::clock_tick(now + 50000); // 1 ms at Count's 50 MHz
  EXPECT_NEAR(eng::game_time(), 0.002f, 1e-6f);
  eng::clock_tick(now + 50000 + 5000000); // a 0.1 s stall: nothing added
  EXPECT_NEAR(eng::game_time(), 0.002f, 1e-6f);
  eng::clock_tick(now + 50000 + 5000000 + 3333333); // 1/15 s less a little: added
  EXPECT_NEAR(eng::game_time(), 0.002f + 0.0666667f, 1e-5f);
  EXPECT_EQ(eng::clock_ticks(), 3u);
  eng::TimerCalc(false);
  EXPECT_NEAR(eng::game_spf(), eng::game_time(), 1e-6f);
  EXPECT_EQ(eng::game_ms(), uint32_t(eng::game_time() * 1000.0f));
  eng::clock_stop();
  EXPECT_FALSE(eng::clock_long_run());
}

TEST_F(EngineServices, MathsErrorsGoToTheMessageLine)
{
  eng::engine_init();
  eng::msg_reset();
  EXPECT_EQ(libc::sqrt(-2), 0.0);
  EXPECT_STREQ(eng::msg_line(eng::msg_newest()), "MATH ERR: sqrt(-2): DOMAIN error");
  EXPECT_EQ(libc::log(0), 0.0);
  EXPECT_STREQ(eng::msg_line(eng::msg_newest()), "MATH ERR: log(0): SING error");
  libc::math_set_hook(nullptr);
}
} // namespace
