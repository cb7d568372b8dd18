// pipeline_bench.cpp -- one 3D pipeline run over the generated scene's ROM: 60 objects (52 road
// strips in 13 overlapping columns of four rows, a road's length apart, the nearest row cut by
// the near, bottom and side planes, and 8 cubes) culled, ordered, transformed, clipped and
// emitted up to the 490-polygon cap, with the drawing order. One iteration is one run as the
// 68010's start write makes it, without the copy into the graphics processor's RAM.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
void Put32(int word, int32_t v)
{
  AdspDataWrite(word, static_cast<int>(static_cast<uint32_t>(v) >> 16));
  AdspDataWrite(word + 1, v & 0xFFFF);
}

void Setup()
{
  BoardAllocate();
  const std::vector<uint16_t> rom = tarn_scene::Rom();
  for (size_t i = 0; i < rom.size(); i++)
  {
    BoardAdspDataRom()[2 * i] = static_cast<uint8_t>(rom[i]);
    BoardAdspDataRom()[2 * i + 1] = static_cast<uint8_t>(rom[i] >> 8);
  }
  for (int i = 0; i < 9; i++)
    AdspDataWrite(8181 + i, i % 4 == 0 ? 0x4000 : 0);
  for (int n = 0; n < 60; n++)
  {
    const int base = ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * n;
    const bool road = n < 52;
    AdspDataWrite(base, road ? tarn_scene::ROAD : tarn_scene::CUBE);
    for (int i = 0; i < 9; i++)
      AdspDataWrite(base + 1 + i, i % 4 == 0 ? 0x4000 : 0);
    const int32_t x = road ? 450 * (n % 13 - 6) : 400 * (n - 56);
    const int32_t z = road ? 8000 * (n / 13) - 600 : 1500 + 300 * (n % 4);
    Put32(base + 10, x);
    Put32(base + 12, road ? -100 : -150);
    Put32(base + 14, z);
    AdspDataWrite(base + 16, road ? 32767 : 0);
    AdspDataWrite(base + 17, 0x1000);
  }
  AdspDataWrite(ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * 60, -1);
}

void BM_PipelineRun(benchmark::State& state)
{
  Setup();
  AdspLoadParameters();
  for (auto _ : state)
  {
    AdspRunObjectList();
    benchmark::DoNotOptimize(g_adsp.run.polygons);
  }
  state.counters["objects"] = g_adsp.objectCount;
  state.counters["polygons"] = g_adsp.run.polygons;
  state.counters["overflow"] = g_adsp.run.overflow ? 1 : 0;
}
BENCHMARK(BM_PipelineRun)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
