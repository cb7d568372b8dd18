// start.h -- the console's start-up of the truck racer's test programs (trucksim and the engine
// probe), as the game's main makes it until the game flow lands.
#pragma once

namespace drive
{
// The kernel, the settings from the command line, the IOP rebooted with the racer's modules,
// RPC, the disc's read mode when booted from it, the vertical-blank handler, pads, files and
// textures.
void StartConsole(int argc, char** argv);
} // namespace drive
