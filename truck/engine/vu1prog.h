// vu1prog.h -- the truck racer's mesh microprogram for vector unit 1: its image (the chain that
// uploads it) and the function the console runs for it. MSCALF 0 takes a draw's 27-quadword
// context; the first MSCNT takes a packet's header (the clipped polygons' tag), each later one
// a chunk of vertices: transformed by the model matrix, lit, fogged by the fog distance,
// clipped at the near plane and the screen edges, and kicked to the GS.
#pragma once

#include <cstdint>

namespace console::ee
{
class Vu1;
}

// VU1 data memory (quadwords): the draw's context (ps2draw's upload), the projection the frame
// start uploads, and the area the clipped fans are built in (outside both input buffers).
constexpr uint32_t TVU_MODEL = 0;         // 0-3: model to camera
constexpr uint32_t TVU_FLAGS = 4;         // {1, blend, 3 mesh part / 4 other, 0}
constexpr uint32_t TVU_FOG = 5;           // {0, 0, D, D}
constexpr uint32_t TVU_NORMAL_LIGHT = 6;  // 6-9
constexpr uint32_t TVU_LIGHT_COLOUR = 10; // 10-13: three colours, ambient
constexpr uint32_t TVU_POINT_COUNT = 14;
constexpr uint32_t TVU_POINT_POS = 15;     // 15-18
constexpr uint32_t TVU_POINT_COLOUR = 19;  // 19-22
constexpr uint32_t TVU_POINT_FALLOFF = 23; // 23-26: {f0, f1, f2}: k = (f0 - f1 d^2) f2, d^2 < f0
constexpr uint32_t TVU_PROJECTION = 28; // 28: {focal, focal, near, 0}; 29: {half w, half h, 0, 0}
constexpr uint32_t TVU_PROJECTION_QWC = 2;
constexpr uint32_t TVU_FAN_AREA = 941;
constexpr uint32_t TVU_MAX_CHUNK = 51;
// The near plane (feet) and the depth scale: GS Z = TVU_DEPTH_SCALE / z, larger nearer.
constexpr float TVU_NEAR = 1.0f;
constexpr float TVU_DEPTH_SCALE = 16777215.0f;

// Micro-memory addresses (instruction pairs) of the three parts.
constexpr uint32_t TVU_PC_CONTEXT = 0;
constexpr uint32_t TVU_PC_HEADER = 96;
constexpr uint32_t TVU_PC_CHUNK = 128;
constexpr uint32_t TVU_CODE_PAIRS = 224;
constexpr uint32_t TVU_CODE_BYTES = TVU_CODE_PAIRS * 8;

// The upload chain (an end tag, NOP, MPG of the code at 0, the code), 16-byte aligned.
const void* tvu1_Chain();
const void* tvu1_Code();
// Registers the function for the code's bytes (once; before the upload).
void tvu1_Register();
// The function itself (tests and the fuzz target call it on a VU1 memory image directly).
void tvu1_Run(console::ee::Vu1& vu, uint32_t pc, void* context);

// Uploads the microprogram through VIF1 and waits for it.
void vu1_LoadMicrocode();
