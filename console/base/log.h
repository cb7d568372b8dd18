// log.h -- diagnostics of the console stand-in itself (not the system's TTY output).
//
// Errors the stand-in detects in what a program asks of it (a bad DMA tag, an address outside
// memory) are reported here with a device prefix; they never crash the host.
#pragma once

#include <cstdarg>

namespace console
{
// Prints "console: <message>" to stderr.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Prints the message once per call site key (the format string's address), for features the
// stand-in leaves out.
void WarnOnce(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// While quiet, Log and WarnOnce count their messages instead of printing them (fuzz targets,
// whose millions of rejected inputs would each be reported). Fatal always prints.
void SetLogQuiet(bool quiet);
unsigned long QuietLogCount();
// While quiet, counts one message and answers true: for reporters that print their own.
bool CountIfQuiet();

// Prints "console: fatal: <message>" and ends the process with status 70: the console itself
// cannot go on (its memory cannot be mapped, say).
[[noreturn]] void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
} // namespace console
