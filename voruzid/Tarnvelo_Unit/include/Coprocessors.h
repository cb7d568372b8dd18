// Coprocessors.h -- what the board reaches of the graphics processor, the 3D-pipeline DSP and
// the simulation DSP. Until those machines join, each entry answers as an idle device: reads
// give 0, writes and commands change nothing but what is stated here.
#pragma once

#include <cstdint>

// Graphics-processor host port (0xC00000-0xC03FFF) and second host port (0xC04000-0xCFFFFF).
uint16_t GspHostRead16(uint32_t address);
void GspHostWrite16(uint32_t address, uint16_t value);
uint32_t GspHostRead32(uint32_t address);
void GspHostWrite32(uint32_t address, uint32_t value);
// The host port's control word; bit 7 is the processor's interrupt request to the host.
extern uint16_t g_gspHostControl;
// Host port and latches, and the second host port (which also sets the simulation model's
// reset-pending flag), to their reset state.
void GspResetHostPort();
void GspResetSecondHostPort();
// The frame flip of the ROM hook at 0x026F24, and the graphics program started afresh.
void GspFlipFrame();
void GspDestroyHle();

// The 3D-pipeline DSP's memories as the 68010 sees them (0x808000-0x817FFF, and the byte and
// long accesses of 0x818000-0x83FFFF).
uint8_t AdspRamRead8(uint32_t address);
uint16_t AdspRamRead16(uint32_t address);
uint32_t AdspRamRead32(uint32_t address);
void AdspRamWrite16(uint32_t address, uint16_t value);
void AdspRamWrite32(uint32_t address, uint32_t value);
// The port registers and the pipeline state to their reset values.
void AdspResetState();

// The simulation model: its reset is pending (set by the second host port's reset and a ROM
// hook); one simulation DSP step runs when the program writes 1 to 0x613E08.
extern int g_simResetPending;
void SimDspStep();
