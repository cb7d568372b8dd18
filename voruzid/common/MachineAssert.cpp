// Routing of machine assertion reports.
#include "voruzid/common/MachineAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Holds one handler slot for fatal reports and a separate one for notices; setting either replaces
// the earlier handler without returning it, so a caller cannot put it back.
MachineAssertHandler s_pfnHandler = nullptr;
MachineAssertHandler s_pfnNoticeHandler = nullptr;
} // namespace

void SetMachineAssertHandler(MachineAssertHandler handler)
{
  s_pfnHandler = handler;
}

void MachineAssert(const char* description, const char* expression, bool* pReported,
                   const char* file, int line)
{
  if (s_pfnHandler == nullptr)
    std::abort(); // fatal and nobody to show it: stop here, where a debugger sees the caller
  // The flag goes through untouched: if the handler returns without setting it, MACHINE_REPORT
  // reports again the next time that site is reached.
  s_pfnHandler(description, expression, pReported, file, line);
}

void SetMachineNoticeHandler(MachineAssertHandler handler)
{
  s_pfnNoticeHandler = handler;
}

void MachineNotice(const char* description, const char* expression, bool* pReported,
                   const char* file, int line)
{
  if (s_pfnNoticeHandler != nullptr)
  {
    s_pfnNoticeHandler(description, expression, pReported, file, line);
    return;
  }
  // Leaves pReported alone; MACHINE_NOTICE sets it after the call, so its site prints once.
  std::fprintf(stderr, "%s(%d) : ASSERTION FAILED:\n     Description:%s\n     Expression:%s\n",
               file, line, description, expression);
}
