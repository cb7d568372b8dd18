// ps2init.h -- the platform start-up: arguments, DMA, vector-unit and GS resets, the I/O
// processor's reboot and modules, the time base, the loading screen and every service of the
// port layer, in a fixed order; and the helpers the port programs' own start-ups use.
#pragma once

#include "port/port_program.h"

// The program's names: its server module, its disk image from the disc and from the host
// (nullptr: it opens none) and its first read-profile file (nullptr: none).
struct Ps2ProgramNames
{
  const char* serverModule;
  const char* imageDisc;
  const char* imageHost;
  const char* firstProfile;
};
extern const Ps2ProgramNames ps2ProgramNames;

// The launcher's complete start-up; returns when every service runs. Runs once, first.
void ps2Init(int argc, char** argv);

// The module path of name: "cdrom0:\\MODULES2\\NAME;1" from the disc (upper case after the
// device name), "host0:modules2\\name" from the host. buffer holds at least 128 characters.
void ps2MakeModulePath(char* buffer, const char* name, int fromDisc);
// Reboots the I/O processor with the update image of the module folder (retried for ever with
// "Can't load %s\n"), waits for it and binds the main processor's services again.
void ps2RebootIop(const char* imageName, int fromDisc);
// Loads a module of the module folder without arguments, retried for ever with
// "Can't load irx: %s\n" while the load fails. The module's result.
int ps2LoadIrx(const char* name, int fromDisc);
// Initialises the CD/DVD library and sets the media mode from the disc type.
void ps2InitCdMode();
// Key-combination callback (with "-diprof"): has the port server write its access profile to
// the next numbered file.
void ps2DumpDiProfile();
// Non-zero while the disk image is open.
int ps2IsDiImageOpen();

// A start-up trace: each step's name (and each module path) as it runs; nullptr: none. Probe
// programs and tests print it.
void ps2SetInitTrace(void (*trace)(const char* step));
