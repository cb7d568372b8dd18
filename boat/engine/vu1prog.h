// vu1prog.h -- the mesh microprogram of vector unit 1: its image (the chain that uploads it)
// and the function the console runs for it. Entered at 0 once per call packet (object part);
// each later continue runs the packet part (after a prepared packet's header) or a batch part.
#pragma once

#include <cstdint>

namespace console::ee
{
class Vu1;
}

// VU1 data memory the main processor fills (quadwords).
constexpr uint32_t VU1_MODEL = 0;        // 0-3 model matrix, then model-to-screen
constexpr uint32_t VU1_FLAGS = 4;        // {1, unlit, quadwords per vertex, 0}
constexpr uint32_t VU1_SCROLL = 5;       // {u, v, 0, 0}
constexpr uint32_t VU1_NORMAL_LIGHT = 6; // 6-9
constexpr uint32_t VU1_LIGHT_COLOR = 10; // 10-13
constexpr uint32_t VU1_POINT_COUNT = 14;
constexpr uint32_t VU1_POINT_POS = 15;    // 15-18
constexpr uint32_t VU1_POINT_COLOR = 19;  // 19-22
constexpr uint32_t VU1_POINT_PARAM = 23;  // 23-26: range squared, falloff, 1 / range squared
constexpr uint32_t VU1_WORLD_SCREEN = 27; // 27-30
constexpr uint32_t VU1_WORLD_CLIP = 31;   // 31-34
constexpr uint32_t VU1_CLIP_GS = 35;      // 35-38
constexpr uint32_t VU1_CLIP_TAG = 46;
constexpr uint32_t VU1_INPUT_BASE = 157;
constexpr uint32_t VU1_INPUT_OFFSET = 392;
constexpr uint32_t VU1_FAN_AREA = 941; // 941-1023: clipped fans, outside both input buffers
constexpr uint32_t VU1_MAX_BATCH = 51;

// Micro-memory addresses (instruction pairs) of the three parts.
constexpr uint32_t VU1_PC_OBJECT = 0;
constexpr uint32_t VU1_PC_PACKET = 256;
constexpr uint32_t VU1_PC_BATCH = 320;

// The upload chain: one end tag of 242 quadwords (NOP, MPG of 256 pairs at 0, the code, MPG of
// 227 pairs at 256, the code), 16-byte aligned in the program image.
const void* vu1prog_Chain();
// The 483 instruction pairs as uploaded (what the microprogram is registered by).
const void* vu1prog_Code();
constexpr uint32_t VU1_CODE_BYTES = 483 * 8;

// Registers the microprogram's function with the console (once; before the upload).
void vu1prog_Register();
// The function itself (tests call it on a VU1 memory image directly).
void vu1prog_Run(console::ee::Vu1& vu, uint32_t pc, void* context);
