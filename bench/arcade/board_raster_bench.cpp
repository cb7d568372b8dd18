// board_raster_bench.cpp -- what the video chip's drawing costs the host, on the real clock:
// textured, blended triangles of 16, 256 and 4,096 pixels with 1 and 4 drawing threads, and a
// race-like frame of 6,000 triangles at 2.5 times overdraw on 512 x 384 (goal: under 5 ms of
// host CPU, a third of a 60 Hz frame). Each figure is per triangle or per frame, with the
// process's CPU time beside the wall's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/video/video_chip.h"
#include "console/base/settings.h"
#include "tests/support/board_video.h"

namespace
{
constexpr uint32_t CHIP = 0xA8000000;

using boardvideo::EngineVertex;
using boardvideo::Vertex;

double CpuSeconds()
{
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A fresh board with a 64 x 64 565 texture loaded, the engine's colour path, blending on.
void Setup(int threads)
{
  console::SetSetting("CONSOLE_SCREENSHOTS", "");
  boardfresh::Make("real", [] {});
  board::Current().chip().SetDrawThreads(threads);
  grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
            GR_SMOOTHING_ENABLE, 2);
  std::vector<uint16_t> texels;
  for (int lod = GR_LOD_64; lod <= GR_LOD_1; ++lod)
    for (int i = 0; i < (64 >> (lod - GR_LOD_64)) * (64 >> (lod - GR_LOD_64)); ++i)
      texels.push_back(uint16_t(i * 0x1234 + lod * 0x0841));
  const GrTexInfo info{GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
  cab_io_w32(CHIP + 0x104, 0x0C600C09);
  grConstantColorValue(0xFF000000);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
}

// Right triangles of `pixels` (legs of sqrt(2 x pixels)), spread over the screen.
void BM_Triangle(benchmark::State& state)
{
  const int pixels = int(state.range(0)), threads = int(state.range(1));
  Setup(threads);
  const float leg = std::sqrt(2.0f * float(pixels));
  std::vector<EngineVertex> v;
  for (int i = 0; i < 64; ++i)
  {
    const float x = float((i * 97) % int(512 - leg)), y = float((i * 61) % int(384 - leg));
    v.push_back(Vertex(x, y, 0, 0, 4, 40));
    v.push_back(Vertex(x + leg, y, 256, 0, 4, 40));
    v.push_back(Vertex(x, y + leg, 0, 256, 4, 40));
  }
  board::VideoChip& chip = board::Current().chip();
  size_t i = 0;
  const double cpu0 = CpuSeconds();
  for (auto _ : state)
  {
    grDrawTriangleTmu0(&v[i], &v[i + 1], &v[i + 2]);
    i = (i + 3) % v.size();
    if (i == 0)
      chip.Flush();
  }
  chip.Flush();
  state.counters["cpu_us"] =
      benchmark::Counter((CpuSeconds() - cpu0) * 1e6 / double(state.iterations()));
  boardvideo::Close();
}
BENCHMARK(BM_Triangle)
    ->ArgsProduct({{16, 256, 4096}, {1, 4}})
    ->ArgNames({"pixels", "threads"})
    ->UseRealTime();

// A frame of a race: 6,000 triangles of about 82 pixels (2.5 x 512 x 384 in all), in strips
// across the screen at varied depths, then the swap. The views' state as the engine sets it:
// depth less or equal with its bias on, the alpha test passing more than 0.
void BM_RaceFrame(benchmark::State& state)
{
  const int threads = int(state.range(0));
  Setup(threads);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  grDepthBiasLevel(0);
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(0);
  std::vector<EngineVertex> v;
  const float leg = std::sqrt(2.0f * 82.0f);
  for (int i = 0; i < 6000; ++i)
  {
    const float x = float((i * 37) % int(512 - leg)), y = float((i * 53) % int(384 - leg));
    const float w = 2.0f + float(i % 50) * 20.0f;
    const float shade = float((i * 7) % 256);
    if (i % 2)
    {
      v.push_back(Vertex(x, y, 0, 0, w, shade));
      v.push_back(Vertex(x + leg, y, 256, 0, w * 1.2f, shade));
      v.push_back(Vertex(x, y + leg, 0, 256, w, shade));
    }
    else
    {
      v.push_back(Vertex(x + leg, y + leg, 256, 256, w, shade));
      v.push_back(Vertex(x, y + leg, 0, 256, w * 1.2f, shade));
      v.push_back(Vertex(x + leg, y, 256, 0, w, shade));
    }
  }
  board::VideoChip& chip = board::Current().chip();
  const double cpu0 = CpuSeconds();
  for (auto _ : state)
  {
    grBufferClear(0x00203040, 0, 0xFFFF);
    for (size_t i = 0; i < v.size(); i += 3)
    {
      grDrawTriangleTmu0(&v[i], &v[i + 1], &v[i + 2]);
      if ((i / 3) % 128 == 127)
        grSstStatus(); // the engine's poll
    }
    chip.Flush();
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((CpuSeconds() - cpu0) * 1e3 / double(state.iterations()));
  boardvideo::Close();
}
BENCHMARK(BM_RaceFrame)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
