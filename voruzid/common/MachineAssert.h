// Assertion reports of the emulated machines, passed on to whoever installed a report handler.
#pragma once

// Receives one report: the description, the tested expression, the caller's per-site report
// flag (a handler may set it to silence that site), and the source position. Every report of
// the machines is fatal: a handler that returns lets the caller go on as documented at the site.
typedef void (*MachineAssertHandler)(const char* description, const char* expression,
                                     bool* pReported, const char* file, int line);

// Installs the report handler (the framework installs its own; tests install recorders).
// Passing null restores the default, which stops the program.
void SetMachineAssertHandler(MachineAssertHandler handler);

// Issues one report through the installed handler.
void MachineAssert(const char* description, const char* expression, bool* pReported,
                   const char* file, int line);

// Reports from the calling site unless that site's flag has been set.
#define MACHINE_REPORT(description, expression)                                                    \
  do                                                                                               \
  {                                                                                                \
    static bool s_bReported = false;                                                               \
    if (!s_bReported)                                                                              \
      MachineAssert(description, expression, &s_bReported, __FILE__, __LINE__);                    \
  } while (0)

// Reports of cases the machine recovers from and runs on (a stray opcode run as a no-op): the same
// report, not fatal. Without an installed handler the report goes to the error stream.
void SetMachineNoticeHandler(MachineAssertHandler handler);
void MachineNotice(const char* description, const char* expression, bool* pReported,
                   const char* file, int line);

// Reports once from the calling site; the program goes on whatever the handler does.
#define MACHINE_NOTICE(description, expression)                                                    \
  do                                                                                               \
  {                                                                                                \
    static bool s_bNoticed = false;                                                                \
    if (!s_bNoticed)                                                                               \
    {                                                                                              \
      MachineNotice(description, expression, &s_bNoticed, __FILE__, __LINE__);                     \
      s_bNoticed = true;                                                                           \
    }                                                                                              \
  } while (0)
