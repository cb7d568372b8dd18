// DspPort.h -- the polygon driving board's DSP port (0x850000-0x85C7FF): an address and a bank
// register over bank 0's memory and the simulation DSP's RAM (banks 0x60-0x63).
#pragma once

#include <cstdint>

// The DSP port's registers.
struct DspPortState
{
  uint16_t address;
  uint8_t bank;
  uint16_t r8;
  uint8_t r12;
  uint16_t r14;
  uint16_t r16; // also read by the simulation DSP's exchange
  uint16_t r24;
};
extern DspPortState g_dspPort;

// The DSP port's registers to 0.
void BoardResetDspPort();

// 0x850000-0x85C7FF, word accesses.
uint16_t DspPortRead16(uint32_t a);
void DspPortWrite16(uint32_t a, uint16_t v);
