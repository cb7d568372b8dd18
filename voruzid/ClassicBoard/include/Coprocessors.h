// Coprocessors.h -- what the board reaches of the graphics processor (Gsp.h) and the 3D-pipeline
// DSP (Adsp.h), and the hand-over to the polygon driving board's simulation DSP.
#pragma once

#include <cstdint>

// Graphics-processor host port (0xC00000-0xC03FFF) and second host port (0xC04000-0xCFFFFF).
uint16_t GspHostRead16(uint32_t address);
void GspHostWrite16(uint32_t address, uint16_t value);
uint32_t GspHostRead32(uint32_t address);
void GspHostWrite32(uint32_t address, uint32_t value);
// The host port's control word; bit 7 is the processor's interrupt request to the host.
extern uint16_t g_gspHostControl;
// Clears bit 7 in the control word and in the low byte half it is made of, so that a later
// write of either half does not bring the request back.
void GspClearHostInterrupt();
// Host port and latches, and the second host port (which also sets the simulation model's
// reset-pending flag), to their reset state.
void GspResetHostPort();
void GspResetSecondHostPort();
// The step the second host port's step request runs: the polygon driving board's simulation
// DSP, which its reset installs; the tube racer's board has no simulation DSP and leaves it unset.
void GspSetSecondPortStep(void (*step)());
// The frame flip of the ROM hook at 0x026F24, and the graphics program started afresh.
void GspFlipFrame();
void GspDestroyHle();

// The 3D-pipeline DSP's memories as the 68010 sees them (0x808000-0x817FFF, and the byte and
// long accesses of 0x818000-0x83FFFF): data RAM twice through 0x808000-0x80FFFF, the current
// program-RAM bank above, word index (address AND 0x3FFE) / 2. A word write of 0 to 0x80BFFE
// (data word 8191) chooses the bank by the work-RAM word 0x900040 (non-zero: bank 2) and runs
// the pipeline; long writes never start it.
uint8_t AdspRamRead8(uint32_t address);
uint16_t AdspRamRead16(uint32_t address);
uint32_t AdspRamRead32(uint32_t address);
void AdspRamWrite16(uint32_t address, uint16_t value);
void AdspRamWrite32(uint32_t address, uint32_t value);
// The port registers and the pipeline state to their reset values (the view reset, status
// 0xFFFF, program-RAM bank 1).
void AdspResetState();

// The simulation model's reset is pending (set by the second host port's reset and a ROM hook):
// the next step resets it first.
extern int g_simResetPending;
