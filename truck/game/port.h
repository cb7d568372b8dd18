// port.h -- the truck racer's start-up sequence on the port layer and the front end's drawing
// flag.
#pragma once

// Launch options, the I/O processor with the racer's modules, the display, the archive, the
// memory card, the boot batch and the boot screen, the microcode. Called first by main.
void port_Boot(int argc, char** argv);

// The front end's drawing flag: the code panel picks its overlay depth by it.
void port_SetWrapperFlag();
void port_ClearWrapperFlag();
int port_WrapperFlag();

// The 2D layer's scale factors port_Boot set (PAL 1.0 and 1.28, else 1.25 and 1.12).
float port_ScaleX();
float port_ScaleY();
