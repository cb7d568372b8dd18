// raster.h -- the video chip's pixel pipeline: a triangle's set-up as its registers leave it,
// the state the pipeline draws with (decoded once from the register file when it changes), and
// the drawing of one triangle over a band of frame-memory lines.
//
// A band is drawn from nothing but the triangle, its state and the memories, so bands of one
// frame may be drawn on different threads and give the same pixels whatever the split.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace board
{
// Texture memory: 8 MB, the first 4 MB unit 0's and the rest unit 1's.
constexpr uint32_t TEX_UNITS = 2;
constexpr uint32_t TEX_UNIT_BYTES = 4u << 20;

// A parameter's plane: its value at vertex A, and its steps along x and y.
struct Plane
{
  float start = 0, dx = 0, dy = 0;
};

// What the triangle command finds in the set-up registers.
struct Triangle
{
  // Vertices in 1/16 pixel (the set-up's 12.4 fixed point): A, B, C in any order.
  int32_t x[3], y[3];
  float ax, ay; // vertex A in pixels: where the planes start
  Plane r, g, b, a, z, w;
  Plane s[TEX_UNITS], t[TEX_UNITS], tw[TEX_UNITS];
};

// One texture unit's state, from its registers.
struct TexUnitState
{
  uint32_t mode = 0, lod = 0, detail = 0, base = 0;
  // The two colour tables, decoded: 16 intensities, 4 and 4 signed colour offsets.
  struct Ncc
  {
    std::array<int16_t, 16> y{};
    std::array<std::array<int16_t, 3>, 4> i{}, q{};
  };
  std::array<Ncc, 2> ncc{};
};

struct RasterState
{
  uint32_t color_path = 0, fog_mode = 0, alpha_mode = 0, fbz_mode = 0;
  uint32_t clip_x = 0, clip_y = 0;
  uint32_t fog_color = 0, za_color = 0, color0 = 0, color1 = 0;
  std::array<uint8_t, 64> fog{}; // the fog table's values
  std::array<TexUnitState, TEX_UNITS> tmu{};
};

struct RasterMemory
{
  uint16_t* color;       // the buffer drawn
  uint16_t* depth;       // the depth buffer
  const uint8_t* texels; // TEX_UNITS x TEX_UNIT_BYTES
};

// The pixels a triangle covers, for the chip's busy time (its area, as the set-up gives it).
uint64_t TrianglePixels(const Triangle& tri);

// Draws the part of `tri` on frame-memory lines [line0, line1) within the clip window. Returns
// the pixels written. A texture format the pipeline does not draw gives a flat colour.
uint64_t DrawTriangle(const Triangle& tri, const RasterState& state, const RasterMemory& mem,
                      uint32_t line0, uint32_t line1);
// The same for `count` triangles in one state, which is decoded once for them all.
uint64_t DrawTriangles(const Triangle* tris, size_t count, const RasterState& state,
                       const RasterMemory& mem, uint32_t line0, uint32_t line1);
// The texture format `state` would read that the pipeline does not draw, or ~0u.
uint32_t UndrawnFormat(const RasterState& state);

// The depth and fog code of w (1/w is what the set-up iterates): a 4-bit exponent and 12-bit
// fraction growing with w; its top 6 bits are the fog table's index.
uint32_t WDepth(float oow);
// Fog table entry i stands for w = 2^(3 + i/4) / (8 - i mod 4).
float FogIndexToW(int i);
} // namespace board
