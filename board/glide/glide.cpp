// glide.cpp -- what the host's board gives the graphics library's calls: the frame buffer in
// the chip's model and the host's power function.
#include <cmath>

#include "board/bus/board.h"
#include "board/glide/glide_build.h"
#include "board/video/video_chip.h"

void* GlideLfbAddress(bool back)
{
  board::VideoChip& chip = board::Current().chip();
  return chip.Buffer(back ? chip.Back() : chip.Shown());
}

void GlideWrite(uint32_t offset, uint32_t value)
{
  board::Current().chip().FifoWrite(offset, value);
}

double GlidePow(double x, double y)
{
  return std::pow(x, y);
}
