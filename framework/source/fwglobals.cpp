// fwglobals.cpp -- the framework's globals and its check reporter.
#include <cstdio>
#include <cstdlib>

#include "framework/source/fw.h"
#include "framework/source/fwassert.h"

Framework* gFramework = nullptr;
Game* gGame = nullptr;

void FwAssert(const char* report, int fatal, int* ignore, const char* file, int line)
{
  if (gFramework)
  {
    gFramework->Assert(report, fatal, ignore, file, line);
    return;
  }
  if (line != -1)
    std::printf("%s(%d) : ", file, line);
  std::printf("%s\n", report);
  std::fflush(stdout);
  if (fatal)
    std::abort();
}
