// board_video.h -- what the video chip's tests and benchmarks share: a fresh board with the
// chip opened as an image's start opens it, and the engine's 64-byte vertex the triangle calls
// read.
#pragma once

#include <functional>

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/video/video_chip.h"
#include "tests/support/board_fresh.h"

namespace boardvideo
{
struct EngineVertex
{
  float x, y;
  float spare8, spare12;
  float oow_two; // 16: 1/depth for the two-unit triangle
  float s1, t1;  // 20, 24: unit 1's s/w and t/w
  float normal_y;
  float shade; // 32
  float spare36;
  float oow; // 40
  float s0, t0;
  float cam[3];
};
static_assert(sizeof(EngineVertex) == 64);

// A vertex at screen (x, y) with texture (s, t) at depth w, both units alike.
inline EngineVertex Vertex(float x, float y, float s, float t, float w = 1, float shade = 0)
{
  EngineVertex v{};
  v.x = x;
  v.y = y;
  v.oow = v.oow_two = 1 / w;
  v.s0 = v.s1 = s / w;
  v.t0 = v.t1 = t / w;
  v.shade = shade;
  return v;
}

// A fresh board on `clock` whose reset runs `on_reset`, interrupts off, and the chip opened at
// 512 x 384 with two buffers. False when the library refuses.
inline bool Open(const char* clock, std::function<void()> on_reset)
{
  boardfresh::Make(clock, std::move(on_reset));
  cab_cp0_w(CAB_CP0_STATUS, 0);
  return grSstQueryHardware(nullptr) &&
         grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                   GR_ORIGIN_LOWER_LEFT, GR_SMOOTHING_ENABLE, 2);
}
// The library shut and the board gone, as each test ends.
inline void Close()
{
  grGlideShutdown();
  board::SetCurrent(nullptr);
}

// Pixel (x, y) of the buffer being drawn.
inline uint16_t BackPixel(int x, int y)
{
  board::VideoChip& chip = board::Current().chip();
  return chip.Buffer(chip.Back())[size_t(y) * board::FB_WIDTH + size_t(x)];
}
} // namespace boardvideo
