// fwglobals.cpp -- the framework's globals and its check reporter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/base/log.h"
#include "framework/source/fw.h"
#include "framework/source/fwassert.h"
#include "voruzid/common/MachineAssert.h"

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
  // Before the framework exists (tools, tests) reports go to the error stream; a fuzz target
  // counts the reports of the input it rejects instead.
  if (!fatal && console::CountIfQuiet())
    return;
  if (line != -1)
    std::fprintf(stderr, "%s(%d) : ", file, line);
  std::fprintf(stderr, "%s\n", report);
  if (fatal)
    std::abort();
}

namespace
{
// The report names its source by the file's bare name: no drive, folders or extension.
std::string ReportSourceName(const char* path)
{
  if (!path)
    return std::string();
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':')
      base = p + 1;
  const char* dot = std::strrchr(base, '.');
  return dot ? std::string(base, size_t(dot - base)) : std::string(base);
}

void Report(int fatal, const char* description, const char* expression, bool* reported,
            const char* file, int line)
{
  const std::string text = std::string("ASSERTION FAILED:\n     Description:") +
                           (description ? description : "") +
                           "\n     Expression:" + (expression ? expression : "") + "\n";
  int ignore = reported && *reported ? 1 : 0;
  const std::string source = ReportSourceName(file);
  FwAssert(text.c_str(), fatal, &ignore, source.c_str(), line);
  if (reported && ignore)
    *reported = true;
}

void MachineReport(const char* description, const char* expression, bool* reported,
                   const char* file, int line)
{
  Report(1, description, expression, reported, file, line);
}

// A case the machine recovers from: the same report, not fatal.
void MachineNoticeReport(const char* description, const char* expression, bool* reported,
                         const char* file, int line)
{
  Report(0, description, expression, reported, file, line);
}
} // namespace

void FwInstallMachineReports()
{
  SetMachineAssertHandler(&MachineReport);
  SetMachineNoticeHandler(&MachineNoticeReport);
}
