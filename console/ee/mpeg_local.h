// mpeg_local.h -- inside the MPEG library stand-in: decoded 4:2:0 pictures to the 32-bit
// macroblocks sceMpegGetPicture writes (BT.601 video range, integer arithmetic).
#pragma once

#include <cstdint>

namespace console::ee::mpeg
{
// One decoded picture: three planes, chroma at half the width and height of luma.
struct PlanarPicture
{
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int width;  // multiple of 16
  int height; // multiple of 16
  int y_stride;
  int c_stride;
};

// The picture as 16 x 16 macroblocks of 1,024 bytes, column after column: pixels are
// R, G, B, 0x80. The vector path where the host has one; the same bytes as the scalar path.
void WriteMacroblocks(const PlanarPicture& picture, uint32_t* out);
// The reference the vector path is checked against.
void WriteMacroblocksScalar(const PlanarPicture& picture, uint32_t* out);
} // namespace console::ee::mpeg
