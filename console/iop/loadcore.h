// loadcore.h -- the I/O processor's module table and the console maker's built-in modules.
//
// Every loaded module is recorded with its name, the I/O-processor memory its code holds and
// whether it stays resident. The console maker's modules (sio2man, padman, mtapman, libsd,
// sdrdrv, mcman, mcserv, cdvdstm ...) are stand-in files on the disc; loading one switches on
// the matching built-in service of this registry, found by module name (case-insensitive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/iop/module.h"

namespace console::iop
{
struct ModuleInfo
{
  int id = 0;
  std::string name;       // upper case, without folder, extension or version: "SIO2MAN"
  std::string path;       // as loaded: "cdrom0:\\MODULES2\\SIO2MAN.IRX;1"
  uint32_t text_addr = 0; // I/O-processor memory its code holds
  uint32_t text_size = 0;
  bool builtin = false; // a console maker's module served by a built-in service
};

// Modules resident now, in load order.
std::vector<ModuleInfo> ListModules();
// True when a module of that name (any case, "padman" or "PADMAN.IRX") is resident. The main
// processor's libraries ask before they talk to the module's service.
bool IsModuleLoaded(const char* name);

// A built-in service for a console maker's module: start runs when the module's stand-in
// file is loaded (nullptr: nothing to start), reset at every reboot. footprint is the memory
// its code holds. Registering a name again replaces the service.
struct BuiltinModule
{
  const char* name = "";
  ModuleStart start = nullptr;
  void (*reset)() = nullptr;
  uint32_t footprint = 0x4000;
};
void RegisterBuiltinModule(const BuiltinModule& module);
// The service registered for a module name (any case); false when there is none.
bool FindBuiltinModule(const char* name, BuiltinModule* out);

// The module name of a path: folder, extension and ";N" dropped, upper case.
std::string ModuleNameOfPath(const std::string& path);
} // namespace console::iop
