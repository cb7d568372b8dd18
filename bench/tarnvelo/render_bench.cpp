// render_bench.cpp -- the polygon driving game's render: the graphics processor's display (256
// rows of a frame buffer, 128 of the panel area, both palettes) into the two 8-bit layers with
// the display interrupt run at its lines, against memcpy of the same 196,608 bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"

namespace
{
void Render(benchmark::State& state)
{
  BoardAllocate();
  GspHostWrite16(0xC00008, 0x0800); // running: both interrupt phases do their work
  for (uint32_t i = 0; i < BOARD_FRAME_MEMORY_SIZE; i++)
    BoardFrameMemory()[i] = static_cast<uint8_t>(i * 7);
  Tarnvelo_Unit unit;
  std::vector<uint8_t> upper(512 * 256), lower(512 * 128), palettes(2048);
  for (auto _ : state)
  {
    TarnveloRender(unit, upper.data(), 512, palettes.data(), lower.data(), 512,
                   palettes.data() + 1024);
    benchmark::DoNotOptimize(upper.data());
    benchmark::DoNotOptimize(lower.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 196608);
}
BENCHMARK(Render);

void Memcpy(benchmark::State& state)
{
  std::vector<uint8_t> src(196608, 3), dst(196608);
  for (auto _ : state)
  {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 196608);
}
BENCHMARK(Memcpy);
} // namespace
