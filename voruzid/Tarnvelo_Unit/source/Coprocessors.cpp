// Coprocessors.cpp -- the 3D-pipeline DSP and the simulation DSP as the board reaches them,
// answering as idle devices until their machines join: RAM reads give 0, writes vanish, the
// simulation step does nothing. The graphics processor's host side is Gsp.cpp.
#include "voruzid/Tarnvelo_Unit/include/Coprocessors.h"

#include "voruzid/Tarnvelo_Unit/include/BoardDevices.h"

uint8_t AdspRamRead8(uint32_t) { return 0; }
uint16_t AdspRamRead16(uint32_t) { return 0; }
uint32_t AdspRamRead32(uint32_t) { return 0; }
void AdspRamWrite16(uint32_t, uint16_t) {}
void AdspRamWrite32(uint32_t, uint32_t) {}

void AdspResetState() { g_adspPort = {}; }

void SimDspStep() {}
