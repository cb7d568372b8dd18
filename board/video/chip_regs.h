// chip_regs.h -- the video chip's register offsets and bits, shared by the chip's model and
// the graphics library (the host's board and the board's own image build alike: nothing here
// but <cstdint>).
#pragma once

#include <cstdint>

namespace board
{
// Register offsets in the chip's window (0xA8000000), beside the timing registers of
// video_timing.h. The bit layouts are the library's (board/glide/glide_regs.cpp) and the chip's.
enum ChipReg : uint32_t
{
  // Triangle set-up (floats): the vertices in pixels, then each parameter's value at vertex A
  // and its steps along x and y: red, green, blue, z, alpha, s/w, t/w, 1/w. A texture unit's
  // s, t and 1/w are written at its own select (below); the depth's 1/w at the pipeline's.
  CHIP_VERTEX_AX = 0x088,
  CHIP_START_R = 0x0A0,
  CHIP_D_DX = 0x0C0,
  CHIP_D_DY = 0x0E0,
  CHIP_TRIANGLE = 0x100,   // any write draws the triangle the set-up registers hold
  CHIP_COLOR_PATH = 0x104, // colour and alpha combine (docs/board.md); 27 texturing
  CHIP_FOG_MODE = 0x108,   // 0 fog on, 1 add, 2 multiply, 3 from the iterated alpha
  CHIP_ALPHA_MODE = 0x10C, // 0 test on, 1-3 test function, 4 blend on, 8-23 blend factors,
                           // 24-31 test reference
  CHIP_FBZ_MODE = 0x110,   // 3 w-buffer, 4 depth on, 5-7 depth function, 9 colour writes,
                           // 10 depth writes, 16 depth bias, 17 lower-left origin
  CHIP_LFB_MODE = 0x114,   // 0-3 the write format, 4-5 the buffer written, 6-7 the one read
  CHIP_CLIP_X = 0x118,     // left << 16 | right (exclusive)
  CHIP_CLIP_Y = 0x11C,     // low << 16 | high (exclusive)
  CHIP_FAST_FILL = 0x124,  // any write clears the clip window of the back buffer
  CHIP_SWAP = 0x128,       // bit 0 wait for a retrace, 1-8 the swap interval
  CHIP_FOG_COLOR = 0x12C,  // 0x00RRGGBB
  CHIP_ZA_COLOR = 0x130,   // 0-15 depth clear value and depth bias, 24-31 alpha clear
  CHIP_CHROMA_KEY = 0x134,
  CHIP_COLOR0 = 0x144,    // the local constant colour, 0xAARRGGBB
  CHIP_COLOR1 = 0x148,    // the clear colour and the other constant, 0xAARRGGBB
  CHIP_FOG_TABLE = 0x160, // 32 words, two entries each
  CHIP_GAMMA = 0x228,     // index (0-32) << 24 | red << 16 | green << 8 | blue

  // A texture unit's registers, at its select.
  CHIP_TEXTURE_MODE = 0x300,
  CHIP_TEXTURE_LOD = 0x304,
  CHIP_TEXTURE_DETAIL = 0x308,
  CHIP_TEXTURE_BASE = 0x30C,
  CHIP_NCC_TABLE0 = 0x324, // 12 words
  CHIP_NCC_TABLE1 = 0x354, // 12 words
};

// The parameters' order in the start and step registers.
enum SetupParam : uint32_t
{
  PARAM_R,
  PARAM_G,
  PARAM_B,
  PARAM_Z,
  PARAM_A,
  PARAM_S,
  PARAM_T,
  PARAM_W,
  PARAMS
};

// Bits 10-12 of a register's offset select who takes a write: 0x400 the pixel pipeline, 0x800
// texture unit 0, 0x1000 texture unit 1; none, all of them. A read gives the pipeline's word,
// or at a texture unit's select that unit's.
constexpr uint32_t SELECT_PIPELINE = 0x400, SELECT_UNIT0 = 0x800, SELECT_UNIT1 = 0x1000;
constexpr uint32_t SELECT_UNIT2 = 0x2000; // no such unit: writes there go nowhere

constexpr uint32_t STATUS_BUSY = 0x80;
constexpr uint32_t STATUS_SHOWN_BUFFER = 0x400;
constexpr uint32_t FBZ_RGB_WRITES = 1u << 9, FBZ_DEPTH_WRITES = 1u << 10;
constexpr uint32_t FBZ_LOWER_LEFT = 1u << 17;
// The frame buffer's reads: 0 the shown buffer, 1 the back one, 2 the depth buffer.
constexpr uint32_t LFB_READ_SHIFT = 6;
constexpr uint32_t SWAP_WAIT_RETRACE = 1;

// Frame memory: 1024 pixels a line, 1024 lines a buffer; lines 384 and up are off screen.
constexpr uint32_t FB_WIDTH = 1024, FB_LINES = 1024;
constexpr uint32_t SCREEN_WIDTH = 512, SCREEN_HEIGHT = 384;
constexpr uint32_t FB_STRIDE_BYTES = FB_WIDTH * 2;
constexpr uint32_t GAMMA_ENTRIES = 33; // entry i is the output for input 8 x i (0-256)
// The chip's window: registers below 0x400000, the frame buffer's write window from there
// (the back buffer, 16-bit pixels, FB_STRIDE_BYTES a line).
constexpr uint32_t CHIP_REGS_END = 0x00400000;
constexpr uint32_t CHIP_LFB = 0x00400000;
// Texture memory's write window: byte a of the 8 MB, unit a >> 22's address a & 0x3FFFFF.
constexpr uint32_t CHIP_TEXTURE = 0x00800000;
constexpr uint32_t TEXTURE_BYTES = 8u << 20;

} // namespace board
