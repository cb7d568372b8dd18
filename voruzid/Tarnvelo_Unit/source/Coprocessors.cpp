// Coprocessors.cpp -- the graphics processor, 3D-pipeline DSP and simulation DSP as the board
// reaches them, answering as idle devices until their machines join: host and RAM reads give 0,
// writes vanish, the frame flip and the graphics program's restart do nothing.
#include "voruzid/Tarnvelo_Unit/include/Coprocessors.h"

#include "voruzid/Tarnvelo_Unit/include/BoardDevices.h"

uint16_t g_gspHostControl = 0;
int g_simResetPending = 0;

uint16_t GspHostRead16(uint32_t) { return 0; }
void GspHostWrite16(uint32_t, uint16_t) {}
uint32_t GspHostRead32(uint32_t) { return 0; }
void GspHostWrite32(uint32_t, uint32_t) {}

void GspResetHostPort() { g_gspHostControl = 0; }
void GspResetSecondHostPort() { g_simResetPending = 1; }
void GspFlipFrame() {}
void GspDestroyHle() {}

uint8_t AdspRamRead8(uint32_t) { return 0; }
uint16_t AdspRamRead16(uint32_t) { return 0; }
uint32_t AdspRamRead32(uint32_t) { return 0; }
void AdspRamWrite16(uint32_t, uint16_t) {}
void AdspRamWrite32(uint32_t, uint32_t) {}

void AdspResetState() { g_adspPort = {}; }

void SimDspStep() {}
