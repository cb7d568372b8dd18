// fwassert.h -- the framework's checks: report text, per-site ignore flag, fatal stop.
#pragma once

// Reports a failed check through the framework's Assert (or, before a framework exists, on
// stdout) and stops the program when fatal is nonzero.
void FwAssert(const char* report, int fatal, int* ignore, const char* file, int line);

// Routes the emulated machines' reports to FwAssert: the "ASSERTION FAILED:" text from their
// description and expression, fatal, with their per-site flag, source name and line; their
// notices (cases they recover from) the same way, not fatal.
void FwInstallMachineReports();

// A check with its own ignore flag. desc is the description, file the source name the report
// gives (without drive, project folder and extension).
#define FW_CHECK(expr, desc, file, fatal)                                                          \
  do                                                                                               \
  {                                                                                                \
    static int s_ignore = 0;                                                                       \
    if (!s_ignore && !(expr))                                                                      \
      FwAssert("ASSERTION FAILED:\n     Description:" desc "\n     Expression:" #expr "\n",        \
               (fatal), &s_ignore, (file), __LINE__);                                              \
  } while (0)
