// exception.cpp -- the per-cause exception hooks over the host's fault signals.
#include "console/ee/exception.h"

#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cstring>

namespace console::ee
{
namespace
{
constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t ALT_STACK_BYTES = 1 << 20; // the handler draws a screen on it

ExceptionHandler g_handlers[EXC_CAUSES] = {};
alignas(16) char g_altStack[ALT_STACK_BYTES];
// The cause of the last fault a handler took (-1: none): the run has failed whatever follows.
std::atomic<int> g_taken{-1};
bool g_installed = false;

void OnFault(int signal, siginfo_t* info, void* raw)
{
  const auto* uc = static_cast<const ucontext_t*>(raw);
#if defined(__x86_64__)
  const uint64_t pc = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  const uint64_t sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
  const uint64_t fp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RBP]);
  const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0; // the page fault's write bit
#else
  const uint64_t pc = 0, sp = 0, fp = 0;
  const bool write = false;
#endif
  const int cause = ExceptionCauseOfSignal(signal, info->si_code, write);
  const ExceptionHandler handler = cause >= 0 ? g_handlers[cause] : nullptr;
  if (!handler)
  {
    // The host's handling: the fault comes again on return and ends the run.
    ::signal(signal, SIG_DFL);
    return;
  }
  g_taken.store(cause);
  // The chain from here runs through the signal frame to the faulting address; what follows
  // it are the callers.
  void* chain[EXC_MAX_FRAMES + 8];
  const int depth = backtrace(chain, EXC_MAX_FRAMES + 8);
  static uint64_t frames[EXC_MAX_FRAMES];
  int count = 0;
  for (int i = 0; i < depth; ++i)
    if (reinterpret_cast<uint64_t>(chain[i]) == pc)
    {
      for (int j = i + 1; j < depth && count < EXC_MAX_FRAMES; ++j)
        frames[count++] = reinterpret_cast<uint64_t>(chain[j]);
      break;
    }
  static uint64_t regs[32][2];
  std::memset(regs, 0, sizeof(regs));
  regs[29][0] = sp;
  regs[30][0] = fp;
  regs[31][0] = count ? frames[0] : 0;
  ExceptionContext context;
  context.cause = static_cast<uint32_t>(cause) << 2;
  context.epc = pc;
  context.badvaddr = reinterpret_cast<uint64_t>(info->si_addr);
  context.regs = regs;
  context.frames = frames;
  context.frameCount = count;
  handler(context);
}

void InstallSignals()
{
  // The first backtrace loads the unwinder; it must not happen inside the handler.
  void* warm[1];
  backtrace(warm, 1);
  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = ALT_STACK_BYTES;
  sigaltstack(&alt, nullptr);
  struct sigaction action
  {
  };
  action.sa_sigaction = OnFault;
  // A fault inside the handler comes in again (the handler knows a nested fault).
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : SIGNALS)
    sigaction(s, &action, nullptr);
  g_installed = true;
}
} // namespace

int ExceptionCauseOfSignal(int signal, int code, bool write)
{
  switch (signal)
  {
  case SIGSEGV:
    if (code == SEGV_ACCERR)
      return write ? EXC_TLB_MODIFIED : EXC_TLB_LOAD;
    return write ? EXC_TLB_STORE : EXC_TLB_LOAD;
  case SIGBUS:
    return code == BUS_ADRALN ? (write ? EXC_ADDRESS_STORE : EXC_ADDRESS_LOAD) : EXC_BUS_DATA;
  case SIGILL:
    return EXC_RESERVED_INSTRUCTION;
  case SIGFPE:
    // The processor's divide never faults: the compiler's check of a zero divisor traps.
    return code == FPE_INTDIV ? EXC_TRAP : EXC_OVERFLOW;
  default:
    return -1;
  }
}

int ExceptionTaken()
{
  return g_taken.load();
}

ExceptionHandler SetExceptionHandler(int cause, ExceptionHandler handler)
{
  if (cause < 0 || cause >= EXC_CAUSES)
    return nullptr;
  const ExceptionHandler old = g_handlers[cause];
  g_handlers[cause] = handler;
  if (handler && !g_installed)
    InstallSignals();
  return old;
}
} // namespace console::ee
