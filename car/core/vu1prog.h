// vu1prog.h -- the car racer's VU1 microprogram: its image (the chain the port start-up sends,
// an end tag of 325 quadwords with MPG transfers of 256, 256 and 136 instructions at 0) and the
// function the console runs for it. Entered at 0 by the MSCALF ending each model block; the
// MSCNT after a prebuilt packet's header runs the header part, each later one a batch.
#pragma once

#include <cstdint>

namespace console::ee
{
class Vu1;
}

// Micro-memory addresses (instruction pairs) of the three parts.
constexpr uint32_t VU1_PC_MODEL = 0;
constexpr uint32_t VU1_PC_HEADER = 256;
constexpr uint32_t VU1_PC_BATCH = 512;
constexpr uint32_t VU1_CODE_INSTRUCTIONS = 648;

// The upload chain, 16-byte aligned.
const void* vu1prog_Chain();
// The instruction pairs as uploaded (what the microprogram is registered by).
const void* vu1prog_Code();
// Registers the function with the console (once; before the upload).
void vu1prog_Register();
// Registers it and sends the chain on VIF1, waiting for the transfer.
void vu1prog_Upload();
// The function itself (tests and the fuzz target call it on a VU1 memory image directly).
void vu1prog_Run(console::ee::Vu1& vu, uint32_t pc, void* context);
// Resets the program's registers (a fresh unit).
void vu1prog_Reset();
