// port_program.h -- which program a build of the port layer is part of.
//
// The launcher and the three port programs carry builds of the same modules that differ in a
// few records and messages. Each program's libraries are compiled with PORT_PROGRAM set to its
// value; without it a module builds as the launcher's, the reference build.
#pragma once

#define PORT_PROGRAM_HUB 0      // the launcher
#define PORT_PROGRAM_ZELVO 1    // the boat racer
#define PORT_PROGRAM_KLVRN_VX 2 // the truck racer
#define PORT_PROGRAM_KESH 3     // the car racer

#ifndef PORT_PROGRAM
#define PORT_PROGRAM PORT_PROGRAM_HUB
#endif

#if PORT_PROGRAM < PORT_PROGRAM_HUB || PORT_PROGRAM > PORT_PROGRAM_KESH
#error "PORT_PROGRAM names no program of the port layer"
#endif
