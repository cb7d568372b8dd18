// module.h -- what an I/O-processor module (an .IRX: a host shared object) exports.
//
// A module is built with -fvisibility=hidden and exports one symbol, its entry point, which
// CONSOLE_IOP_MODULE defines around the module's start function. The loader passes the
// interface version it was built with; a module built for another version refuses to start.
// The start function's result says whether the module stays resident.
#pragma once

namespace console::iop
{
constexpr int MODULE_API_VERSION = 1;

enum ModuleStartResult : int
{
  RESIDENT_END = 0,           // stays loaded
  NO_RESIDENT_END = 1,        // done (or failed): unloaded again
  REMOVABLE_RESIDENT_END = 2, // stays loaded
  MODULE_WRONG_VERSION = -1000,
};

using ModuleStart = int (*)(int argc, char** argv);
} // namespace console::iop

#define CONSOLE_IOP_MODULE_ENTRY_NAME "console_iop_module_entry"

// Defines the module's exported entry point calling start(argc, argv).
#define CONSOLE_IOP_MODULE(start)                                                                  \
  extern "C" __attribute__((visibility("default"))) int console_iop_module_entry(                  \
      int api_version, int argc, char** argv);                                                     \
  extern "C" int console_iop_module_entry(int api_version, int argc, char** argv)                  \
  {                                                                                                \
    if (api_version != ::console::iop::MODULE_API_VERSION)                                         \
      return ::console::iop::MODULE_WRONG_VERSION;                                                 \
    return start(argc, argv);                                                                      \
  }
