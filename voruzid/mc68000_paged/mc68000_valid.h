// mc68000_valid.h -- the opcode words the 68000 decodes as instructions.
#pragma once

#include <cstdint>

// True when the word is an instruction of the 68000 with valid addressing modes (68010 and later
// instructions, line A and F and ILLEGAL are not).
bool Mc68000IsInstruction(uint32_t opcode);
