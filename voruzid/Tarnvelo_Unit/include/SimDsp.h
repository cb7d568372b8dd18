// SimDsp.h -- the vehicle-simulation DSP: its 256 KB RAM (big-endian words, 0x600000-0x63FFFF
// through the DSP port), the exchange areas its model works on, the step and the reset, and the
// model's exchange with the 68010's work RAM.
//
// Exchange areas (byte offsets into the RAM; every copy swaps the bytes of each word, so the
// host blocks hold host-order words): 0x13C00 block B (108 bytes), 0x13E00 block A (76 bytes;
// 0x13E08 the step word), 0x14000 block C, the object area of (n + 1) x 64 bytes with n the word
// at 0x14000, copied at a reset and held to the 740 records block C has room for.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SIM_BLOCK_A = 0x13E00;
constexpr uint32_t SIM_BLOCK_B = 0x13C00;
constexpr uint32_t SIM_BLOCK_C = 0x14000;
constexpr uint32_t SIM_BLOCK_A_BYTES = 76;
constexpr uint32_t SIM_BLOCK_B_BYTES = 108;
constexpr uint32_t SIM_OBJECT_RECORDS = 740;
constexpr uint32_t SIM_BLOCK_C_BYTES = SIM_OBJECT_RECORDS * 64;
constexpr uint32_t SIM_STEP_WORD = 0x613E08;

struct SimState
{
  alignas(8) uint8_t a[SIM_BLOCK_A_BYTES];
  alignas(8) uint8_t b[SIM_BLOCK_B_BYTES];
  alignas(8) uint8_t c[SIM_BLOCK_C_BYTES];
  uint32_t cBytes; // what the last fetch copied
  uint32_t steps;  // model steps and resets run since the board reset
  uint32_t resets;
};
extern SimState g_sim;

// 68010 addresses (only the low 24 bits count); outside 0x600000-0x63FFFF reads 0 and writes
// vanish. A write of 1 to the step word runs a step.
uint16_t SimRamRead16(uint32_t address);
void SimRamWrite16(uint32_t address, uint16_t value);

// Byte pairs exchanged; an odd last byte is copied as it is.
void SimSwapCopy(uint8_t* destination, const uint8_t* source, size_t count);
void SimIn();
void SimOut();
int SimFetchObjects();
void SimReset();
void SimStep();
// The model's exchange with the 68010: the step length from the timer difference of every
// eighth call, the steering, the flag words and the three force words.
void SimExchangeWithCpu();
// Clears the blocks and the counters (board reset).
void SimResetState();

// The vehicle model (SimDspModel.h) on blocks A, B and C; both count.
void SimModelReset();
void SimModelStep();
