// zelvo_start.h -- the boat racer's own console start-up over the port layer (arguments, the
// hand-off block read back, region, display, I/O processor and its modules, the port server's
// clients, the disk image, the loading screen and the VU1 microcode).
#pragma once

// Runs the start-up steps in order; returns once every service runs.
void zelvo_ConsoleStartup(int argc, char** argv);
// The result of reading the hand-off block back from graphics memory, which the start-up does
// first of all, before anything is uploaded there (the title stage prints and acts on it).
int zelvo_HandoffReadBack();
