// Collects machine assertion reports during a test instead of stopping the program.
#pragma once

#include <string>
#include <vector>

#include "voruzid/common/MachineAssert.h"

inline std::vector<std::string>& RecordedReports()
{
  static std::vector<std::string> reports;
  return reports;
}

inline void RecordReport(const char* description, const char*, bool*, const char*, int)
{
  RecordedReports().push_back(description);
}

// Installs the recorder for the lifetime of the object.
struct ScopedReportRecorder
{
  ScopedReportRecorder()
  {
    RecordedReports().clear();
    SetMachineAssertHandler(&RecordReport);
  }
  ~ScopedReportRecorder() { SetMachineAssertHandler(nullptr); }
  bool Saw(const std::string& text) const
  {
    for (const std::string& r : RecordedReports())
      if (r == text)
        return true;
    return false;
  }
};
