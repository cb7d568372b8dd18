// mpeg_picture_test.cpp -- decoded pictures to macroblocks: the vector path gives the scalar
// path's bytes for every sample triple, over random planes of odd macroblock counts and padded
// strides, and the macroblocks come column after column.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "console/ee/mpeg_local.h"

namespace
{
namespace mpeg = console::ee::mpeg;

struct Planes
{
  int width, height, y_stride, c_stride;
  std::vector<uint8_t> y, u, v;
  mpeg::PlanarPicture Picture() const
  {
    return {y.data(), u.data(), v.data(), width, height, y_stride, c_stride};
  }
};

Planes Make(int width, int height, int pad)
{
  Planes p{width, height, width + pad, width / 2 + pad / 2, {}, {}, {}};
  p.y.resize(static_cast<size_t>(p.y_stride) * height);
  p.u.resize(static_cast<size_t>(p.c_stride) * height / 2);
  p.v.resize(p.u.size());
  return p;
}

void ExpectSame(const Planes& p, const char* what)
{
  const size_t n = static_cast<size_t>(p.width) * p.height;
  std::vector<uint32_t> scalar(n, 0xDEADBEEF), vector(n, 0xDEADBEEF);
  mpeg::WriteMacroblocksScalar(p.Picture(), scalar.data());
  mpeg::WriteMacroblocks(p.Picture(), vector.data());
  for (size_t i = 0; i < n; i++)
    if (scalar[i] != vector[i])
    {
      ADD_FAILURE() << what << " " << p.width << "x" << p.height << ": pixel " << i << " is "
                    << std::hex << vector[i] << ", scalar " << scalar[i];
      return;
    }
}

TEST(MpegPicture, VectorPathMatchesScalarForEverySampleTriple)
{
  // Chroma sample (cx, cy) holds u = cx, v = cy; its four luma samples step through all 256
  // values over 64 pictures.
  Planes p = Make(512, 512, 0);
  for (int cy = 0; cy < 256; cy++)
    for (int cx = 0; cx < 256; cx++)
    {
      p.u[static_cast<size_t>(cy) * p.c_stride + cx] = static_cast<uint8_t>(cx);
      p.v[static_cast<size_t>(cy) * p.c_stride + cx] = static_cast<uint8_t>(cy);
    }
  for (int k = 0; k < 64; k++)
  {
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++)
        p.y[static_cast<size_t>(y) * p.y_stride + x] =
            static_cast<uint8_t>((x & 1) + 2 * (y & 1) + 4 * k);
    ExpectSame(p, "sweep");
  }
}

TEST(MpegPicture, VectorPathMatchesScalarOverRandomPlanes)
{
  std::mt19937 rng(20261219);
  struct Size
  {
    int width, height, pad;
  };
  for (const Size s : {Size{16, 16, 0}, Size{48, 16, 0}, Size{16, 80, 2}, Size{208, 144, 6},
                       Size{640, 448, 0}, Size{720, 480, 32}})
  {
    Planes p = Make(s.width, s.height, s.pad);
    for (auto* plane : {&p.y, &p.u, &p.v})
      for (uint8_t& b : *plane)
        b = static_cast<uint8_t>(rng());
    ExpectSame(p, "random");
  }
}

TEST(MpegPicture, MacroblocksComeColumnAfterColumnWithKnownColours)
{
  // 32 x 32: four macroblocks; each gets its own grey, white, black or red.
  Planes p = Make(32, 32, 0);
  const uint8_t luma[2][2] = {{126, 235}, {16, 81}}; // [mx][my]
  const uint8_t cr[2][2] = {{128, 128}, {128, 240}};
  const uint8_t cb[2][2] = {{128, 128}, {128, 90}};
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
    {
      p.y[static_cast<size_t>(y) * p.y_stride + x] = luma[x / 16][y / 16];
      p.u[static_cast<size_t>(y / 2) * p.c_stride + x / 2] = cb[x / 16][y / 16];
      p.v[static_cast<size_t>(y / 2) * p.c_stride + x / 2] = cr[x / 16][y / 16];
    }
  std::vector<uint32_t> out(32 * 32);
  mpeg::WriteMacroblocks(p.Picture(), out.data());
  // Column 0 top (grey), column 0 bottom (white), column 1 top (black), column 1 bottom (red).
  const uint32_t expected[4] = {0x80808080u, 0x80FFFFFFu, 0x80000000u, 0x800000FFu};
  for (int mb = 0; mb < 4; mb++)
  {
    EXPECT_EQ(out[static_cast<size_t>(mb) * 256], expected[mb]) << "macroblock " << mb;
    EXPECT_EQ(out[static_cast<size_t>(mb) * 256 + 255], expected[mb]) << "macroblock " << mb;
  }
}
} // namespace
