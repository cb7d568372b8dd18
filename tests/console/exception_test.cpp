// exception_test.cpp -- the per-cause exception hooks over the host's fault signals: the cause a
// fault is taken as, the context the handler gets, and the causes left to the host.
#include <gtest/gtest.h>

#include <setjmp.h>
#include <signal.h>

#include "console/ee/exception.h"

namespace ee = console::ee;

namespace
{
sigjmp_buf s_back;
ee::ExceptionContext s_taken;
uint64_t s_frames[ee::EXC_MAX_FRAMES];
uint64_t s_sp = 0, s_ra = 0;

void Take(const ee::ExceptionContext& context)
{
  s_taken = context;
  for (int i = 0; i < context.frameCount; ++i)
    s_frames[i] = context.frames[i];
  s_sp = context.regs[29][0];
  s_ra = context.regs[31][0];
  siglongjmp(s_back, 1);
}

volatile int* volatile s_bad = reinterpret_cast<int*>(24);
volatile int s_sink = 0;

[[gnu::noinline]] void Load()
{
  s_sink = *s_bad;
}

[[gnu::noinline]] void Store()
{
  *s_bad = 1;
}

template <typename F> [[gnu::noinline]] bool Faults(F f)
{
  if (sigsetjmp(s_back, 0))
    return true;
  f();
  return false;
}
} // namespace

TEST(ExceptionHooks, FaultsAreTakenByTheirCauseWithTheirContext)
{
  ee::SetExceptionHandler(ee::EXC_TLB_LOAD, Take);
  ee::SetExceptionHandler(ee::EXC_TLB_STORE, Take);
  s_taken = {};
  ASSERT_TRUE(Faults([] { Load(); }));
  EXPECT_EQ(s_taken.cause >> 2, uint32_t{ee::EXC_TLB_LOAD});
  EXPECT_EQ(s_taken.badvaddr, 24u);
  // The faulting function's caller is the first frame, and register 31 holds it.
  ASSERT_GT(s_taken.frameCount, 1);
  EXPECT_EQ(s_ra, s_frames[0]);
  EXPECT_NE(s_sp, 0u);
  EXPECT_NE(s_taken.epc, 0u);
  ASSERT_TRUE(Faults([] { Store(); }));
  EXPECT_EQ(s_taken.cause >> 2, uint32_t{ee::EXC_TLB_STORE});
  // A hook stays installed for the next fault.
  ASSERT_TRUE(Faults([] { Load(); }));
  EXPECT_EQ(s_taken.cause >> 2, uint32_t{ee::EXC_TLB_LOAD});
  EXPECT_EQ(ee::SetExceptionHandler(ee::EXC_TLB_LOAD, nullptr), Take);
  ee::SetExceptionHandler(ee::EXC_TLB_STORE, nullptr);
}

TEST(ExceptionHooks, SignalsMapToCauses)
{
  struct Case
  {
    int signal, code;
    bool write;
    int cause;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, ee::EXC_TLB_LOAD},
      {SIGSEGV, SEGV_MAPERR, true, ee::EXC_TLB_STORE},
      {SIGSEGV, SEGV_ACCERR, true, ee::EXC_TLB_MODIFIED},
      {SIGBUS, BUS_ADRALN, false, ee::EXC_ADDRESS_LOAD},
      {SIGBUS, BUS_ADRALN, true, ee::EXC_ADDRESS_STORE},
      {SIGBUS, BUS_ADRERR, false, ee::EXC_BUS_DATA},
      {SIGILL, ILL_ILLOPC, false, ee::EXC_RESERVED_INSTRUCTION},
      {SIGFPE, FPE_INTOVF, false, ee::EXC_OVERFLOW},
      {SIGFPE, FPE_INTDIV, false, ee::EXC_TRAP},
      {SIGTERM, 0, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ee::ExceptionCauseOfSignal(c.signal, c.code, c.write), c.cause)
        << c.signal << " " << c.code;
}

TEST(ExceptionHooksDeathTest, ACauseWithoutAHandlerKeepsTheHostsHandling)
{
  ee::SetExceptionHandler(ee::EXC_TLB_STORE, Take);
  // Loads have no handler: the fault ends the run as it would without hooks.
  EXPECT_DEATH(Load(), "");
  EXPECT_EQ(ee::SetExceptionHandler(ee::EXC_INTERRUPT, Take), nullptr);
  EXPECT_EQ(ee::SetExceptionHandler(ee::EXC_CAUSES, Take), nullptr) << "no such cause";
  ee::SetExceptionHandler(ee::EXC_INTERRUPT, nullptr);
  ee::SetExceptionHandler(ee::EXC_TLB_STORE, nullptr);
}
