// glide_build.h -- what each build of the graphics library gives its calls (glide_regs.cpp):
// where the frame buffer is written, the command FIFO's writes and a power function. The host's
// board has them in glide.cpp, the board's own image in cabinet/target/glide_target.cpp.
#pragma once

#include <cstdint>

// The colour buffer a lock writes: the back buffer, or the one shown.
void* GlideLfbAddress(bool back);
// A write through the chip's command FIFO: a register by its offset in the chip's window (with
// its unit select), or a word of texture memory. Drawing goes this way, with no bus access.
void GlideWrite(uint32_t offset, uint32_t value);
// x to the power y, for x in [0, 1] and y above 0.
double GlidePow(double x, double y);

// Round to the nearest whole number, halves away from zero.
inline long GlideRound(double x)
{
  return x < 0 ? -long(-x + 0.5) : long(x + 0.5);
}
