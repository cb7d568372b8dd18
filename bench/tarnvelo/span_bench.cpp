// span_bench.cpp -- the graphics program's span fill: solid window-wide spans into a frame
// buffer (the whole window at once, and one row at a time), against memset of the same 128 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

// Buffer 1 with the display lists' registers and a window over the whole buffer.
void Setup()
{
  BoardAllocate();
  GspHleInstance();
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER1);
  B(GSP_DPTCH) = 0x200;
  g_gsp.io[GSP_PSIZE] = 1;
  B(GSP_WSTART) = 0;
  B(GSP_WEND) = 0x00FF01FF;
  g_gsp.io[GSP_CONTROL] = 0xC0;
  B(GSP_COLOR1) = -1;
}

// The window-wide span of the whole window (512 x 256) into a buffer: one set-up, one fill.
void SpanFill(benchmark::State& state)
{
  Setup();
  uint8_t colour = 1;
  for (auto _ : state)
  {
    g_gsp.fillColour = colour++ | 1;
    B(GSP_DADDR) = 0;
    B(GSP_DYDX) = 256 << 16 | 512;
    GspSpanSetup();
    GspSpanFill();
    benchmark::DoNotOptimize(BoardFrameMemory());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GSP_BUFFER_BYTES);
}
BENCHMARK(SpanFill);

// The same rows as 256 spans of one row each, each with its set-up (as a polygon's lines are
// drawn when their pattern changes).
void RowSpans(benchmark::State& state)
{
  Setup();
  uint8_t colour = 1;
  for (auto _ : state)
  {
    g_gsp.fillColour = colour++ | 1;
    for (int y = 0; y < 256; y++)
    {
      B(GSP_DADDR) = y << 16;
      B(GSP_DYDX) = 1 << 16 | 512;
      GspDrawSpan();
    }
    benchmark::DoNotOptimize(BoardFrameMemory());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GSP_BUFFER_BYTES);
}
BENCHMARK(RowSpans);

void Memset(benchmark::State& state)
{
  std::vector<uint8_t> buffer(GSP_BUFFER_BYTES);
  uint8_t colour = 1;
  for (auto _ : state)
  {
    std::memset(buffer.data(), colour++, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GSP_BUFFER_BYTES);
}
BENCHMARK(Memset);
} // namespace
