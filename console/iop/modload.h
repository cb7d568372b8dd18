// modload.h -- loading and starting I/O-processor modules from the disc or the host.
//
// A module file is either a host shared object with the entry point of module.h (dlopened from
// a private copy, so every load starts from fresh static data) or a console maker's stand-in:
// a file of any other (non-empty) content whose module name the built-in registry of
// loadcore.h knows; discs write STANDIN_MARKER into them. The entry runs on an I/O-processor
// thread; the module stays resident when it returns RESIDENT_END or REMOVABLE_RESIDENT_END.
#pragma once

namespace console::iop
{
// What discs write into a console maker's stand-in module or update image.
constexpr char STANDIN_MARKER[] = "CONSOLE STAND-IN MODULE";

enum LoadError : int
{
  LOAD_ERROR_NO_FILE = -203,     // the file is missing or unreadable
  LOAD_ERROR_BAD_FILE = -204,    // neither a loadable module nor a known stand-in
  LOAD_ERROR_NO_MEMORY = -400,   // no room for its code
  LOAD_ERROR_BAD_VERSION = -205, // built for another module interface version
  LOAD_ERROR_NO_CPU = -206,      // the I/O processor could not run the entry
};

// Loads the module at path ("cdrom0:\\MODULES2\\X.IRX;1", "host0:modules2\\x.irx") and runs
// its entry with argv[0] = path followed by args. Returns the module id (> 0) when it stays
// resident, 0 when it ended without staying (its result in *result), or a LoadError. Blocks
// until the entry returns; from any thread.
int LoadStartModule(const char* path, int argc, const char* const* args, int* result);
} // namespace console::iop
