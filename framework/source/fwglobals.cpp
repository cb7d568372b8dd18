// fwglobals.cpp -- the framework's globals and its check reporter.
#include <cstdio>
#include <cstdlib>

#include "framework/source/fw.h"
#include "framework/source/fwassert.h"

Framework* gFramework = nullptr;
Game* gGame = nullptr;
void (*gCreateGame)(const char* name) = nullptr;

void FwAssert(const char* report, int fatal, int* ignore, const char* file, int line)
{
  if (gFramework)
  {
    gFramework->Assert(report, fatal, ignore, file, line);
    return;
  }
  // Before the framework exists (tools, tests) reports go to the error stream.
  if (line != -1)
    std::fprintf(stderr, "%s(%d) : ", file, line);
  std::fprintf(stderr, "%s\n", report);
  if (fatal)
    std::abort();
}
