// txt_draw_bench.cpp -- the text layer's draw of a full screen (64 x 48 shown cells) into the
// back buffer through the graphics library's lock, with the FIFO wait before each cell, on the
// real clock. Goal: under 1 ms (6% of a 60 Hz frame).
#include <benchmark/benchmark.h>

#include "cabinet/video/txt.h"
#include "tests/arcade/kernel/cab_graphics.h"

namespace
{
void Start()
{
  CabOpenGraphics("real");
  txt_palettes_default();
  txt_clear();
  // Every cell shown: printable text in every palette, half of it opaque.
  char line[TXT_COLUMNS + 1];
  for (int row = 0; row < TXT_ROWS; row++)
  {
    for (int c = 0; c < TXT_COLUMNS; c++)
      line[c] = char('!' + (row * TXT_COLUMNS + c) % 94);
    line[TXT_COLUMNS] = 0;
    txt_print(0, row, line, uint32_t(row % 8) << 10 | (row & 1 ? uint32_t(TXT_OPAQUE) : 0u));
  }
}

void BM_TxtDrawFullScreen(benchmark::State& state)
{
  static bool started = false;
  if (!started)
    Start();
  started = true;
  for (auto _ : state)
    txt_draw(TXT_DRAW_FIFO_WAIT);
  state.counters["cells"] = TXT_COLUMNS * TXT_ROWS;
}
BENCHMARK(BM_TxtDrawFullScreen)->Unit(benchmark::kMicrosecond);
} // namespace
