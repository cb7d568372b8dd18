// gs_bench.cpp -- GS fill rates for a full 640 x 448 screen (flat, and textured bilinear with
// alpha blending), each also as a ratio to memset bandwidth measured in the same run, and the
// read circuits building one frame.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "console/hw/gs.h"

namespace
{
namespace gs = console::hw::gs;

constexpr int W = 640, H = 448;

// Bytes per second memset reaches over a buffer of `bytes`, best of a few rounds, measured once
// per size: a frame-sized buffer stays in cache, a 64 MiB one goes to memory.
double MeasureMemset(size_t bytes)
{
  std::vector<uint8_t> buf(bytes);
  double best = 0;
  const int reps = static_cast<int>(std::max<size_t>(2, (256u << 20) / bytes));
  for (int round = 0; round < 3; round++)
  {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++)
    {
      std::memset(buf.data(), i, buf.size());
      benchmark::ClobberMemory();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, reps * static_cast<double>(buf.size()) / s);
  }
  return best;
}
double MemsetBandwidth()
{
  static const double bw = MeasureMemset(64u << 20);
  return bw;
}
double CachedMemsetBandwidth()
{
  static const double bw = MeasureMemset(static_cast<size_t>(W) * H * 4);
  return bw;
}

void Ad(gs::Gs& g, uint8_t reg, uint64_t v)
{
  g.WriteReg(reg, v);
}

std::unique_ptr<gs::Gs> Screen()
{
  auto g = std::make_unique<gs::Gs>();
  gs::FrameReg f;
  f.set_FBW(W / 64);
  f.set_PSM(gs::PSMCT32);
  Ad(*g, gs::GS_FRAME_1, f.hex);
  gs::ScissorReg s;
  s.set_SCAX1(W - 1);
  s.set_SCAY1(H - 1);
  Ad(*g, gs::GS_SCISSOR_1, s.hex);
  gs::ZbufReg z;
  z.set_ZBP(210);
  z.set_PSM(1);
  z.set_ZMSK(1);
  Ad(*g, gs::GS_ZBUF_1, z.hex);
  Ad(*g, gs::GS_TEST_1, 0x30000);
  return g;
}

void Report(benchmark::State& state, uint64_t pixels)
{
  const double per_frame = static_cast<double>(pixels);
  state.counters["Mpixel/s"] = benchmark::Counter(per_frame / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["memset_GB/s"] = MemsetBandwidth() / 1e9;
  state.counters["cached_memset_GB/s"] = CachedMemsetBandwidth() / 1e9;
  // Frame bytes written per second against memset's bytes per second, to memory and in cache.
  state.counters["ratio_to_memset"] = benchmark::Counter(per_frame * 4 / MemsetBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ratio_to_cached"] = benchmark::Counter(per_frame * 4 / CachedMemsetBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memset(benchmark::State& state)
{
  std::vector<uint8_t> buf(static_cast<size_t>(W) * H * 4);
  for (auto _ : state)
  {
    std::memset(buf.data(), 0x40, buf.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Memset);

void BM_FlatSpriteFill(benchmark::State& state)
{
  auto g = Screen();
  for (auto _ : state)
  {
    Ad(*g, gs::GS_PRIM, gs::PRIM_SPRITE);
    Ad(*g, gs::GS_RGBAQ, 0x80283137);
    Ad(*g, gs::GS_XYZ2, 0);
    Ad(*g, gs::GS_XYZ2, (W * 16) | (uint64_t{H * 16} << 16));
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_FlatSpriteFill)->UseRealTime();

void BM_GouraudTriangleFill(benchmark::State& state)
{
  auto g = Screen();
  for (auto _ : state)
  {
    Ad(*g, gs::GS_PRIM, gs::PRIM_TRIANGLE_STRIP | (1 << 3));
    const int xs[4] = {0, W, 0, W}, ys[4] = {0, 0, H, H};
    for (int i = 0; i < 4; i++)
    {
      Ad(*g, gs::GS_RGBAQ, 0x80000000u | (i * 60) | ((255 - i * 60) << 8));
      Ad(*g, gs::GS_XYZ2, static_cast<uint64_t>(xs[i] * 16) | (static_cast<uint64_t>(ys[i] * 16) << 16));
    }
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_GouraudTriangleFill)->UseRealTime();

void BM_FlatTriangleFill(benchmark::State& state)
{
  auto g = Screen();
  for (auto _ : state)
  {
    Ad(*g, gs::GS_PRIM, gs::PRIM_TRIANGLE_STRIP);
    Ad(*g, gs::GS_RGBAQ, 0x80405060);
    const int xs[4] = {0, W, 0, W}, ys[4] = {0, 0, H, H};
    for (int i = 0; i < 4; i++)
      Ad(*g, gs::GS_XYZ2, static_cast<uint64_t>(xs[i] * 16) | (static_cast<uint64_t>(ys[i] * 16) << 16));
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_FlatTriangleFill)->UseRealTime();

void BM_TexturedBilinearBlendedFill(benchmark::State& state)
{
  auto g = Screen();
  // A 256 x 256 32-bit texture at block 0x2BC0 with alpha, written straight into memory.
  const uint32_t tbp = 0x2BC0;
  for (uint32_t y = 0; y < 256; y++)
    for (uint32_t x = 0; x < 256; x++)
      g->Memory().WritePixel(gs::PSMCT32, x, y, tbp, 4, (x ^ y) | (x << 8) | (y << 16) | ((x & 0x7F) << 24));
  gs::Tex0Reg t;
  t.set_TBP0(tbp);
  t.set_TBW(4);
  t.set_PSM(gs::PSMCT32);
  t.set_TW(8);
  t.set_TH(8);
  t.set_TCC(1);
  Ad(*g, gs::GS_TEX0_1, t.hex);
  Ad(*g, gs::GS_TEX1_1, 0x60);
  Ad(*g, gs::GS_CLAMP_1, 5 | (uint64_t{255} << 14) | (uint64_t{255} << 34));
  Ad(*g, gs::GS_ALPHA_1, 0x44);
  for (auto _ : state)
  {
    Ad(*g, gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 4) | (1 << 6) | (1 << 8));
    Ad(*g, gs::GS_RGBAQ, 0x80808080);
    Ad(*g, gs::GS_UV, 8 | (8 << 16));
    Ad(*g, gs::GS_XYZ2, 0);
    Ad(*g, gs::GS_UV, (256 * 16 - 8) | ((256 * 16 - 8) << 16));
    Ad(*g, gs::GS_XYZ2, (W * 16) | (uint64_t{H * 16} << 16));
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_TexturedBilinearBlendedFill)->UseRealTime();

// The 3D case: small textured Gouraud triangles with a depth test and depth writes, as the
// vector-unit programs send them (a 32 x 14 grid of 20 x 32 quads over the screen).
void BM_TexturedDepthTriangles(benchmark::State& state)
{
  auto g = Screen();
  const uint32_t tbp = 0x2BC0;
  for (uint32_t y = 0; y < 64; y++)
    for (uint32_t x = 0; x < 64; x++)
      g->Memory().WritePixel(gs::PSMCT32, x, y, tbp, 1, (x * 4) | ((y * 4) << 8) | 0x80400000u);
  gs::Tex0Reg t;
  t.set_TBP0(tbp);
  t.set_TBW(1);
  t.set_TW(6);
  t.set_TH(6);
  Ad(*g, gs::GS_TEX0_1, t.hex);
  Ad(*g, gs::GS_TEX1_1, 0x60);
  gs::ZbufReg z;
  z.set_ZBP(210);
  z.set_PSM(gs::PSMZ24 & 0xF);
  Ad(*g, gs::GS_ZBUF_1, z.hex);
  Ad(*g, gs::GS_TEST_1, 0x50000);
  auto st = [](float s_coord, float t_coord) {
    uint32_t a, b;
    std::memcpy(&a, &s_coord, 4);
    std::memcpy(&b, &t_coord, 4);
    return a | (uint64_t{b} << 32);
  };
  uint32_t frame = 0;
  for (auto _ : state)
  {
    frame++;
    Ad(*g, gs::GS_PRIM, gs::PRIM_TRIANGLE_STRIP | (1 << 3) | (1 << 4));
    for (int qy = 0; qy < 14; qy++)
      for (int qx = 0; qx < 32; qx++)
      {
        Ad(*g, gs::GS_PRIM, gs::PRIM_TRIANGLE_STRIP | (1 << 3) | (1 << 4));
        for (int i = 0; i < 4; i++)
        {
          const int x = (qx + (i & 1)) * 20, y = (qy + (i >> 1)) * 32;
          Ad(*g, gs::GS_ST, st((i & 1) ? 1.0f : 0.0f, (i >> 1) ? 1.0f : 0.0f));
          Ad(*g, gs::GS_RGBAQ, 0x3F80000000000000ull | 0x80000000u | ((i * 40 + 60) << 8) | 0x80);
          Ad(*g, gs::GS_XYZ2, static_cast<uint64_t>(x * 16) | (static_cast<uint64_t>(y * 16) << 16) |
                                  (uint64_t{1000 + frame} << 32));
        }
      }
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_TexturedDepthTriangles)->UseRealTime();

void BM_PresentFrame(benchmark::State& state)
{
  auto g = Screen();
  // Both circuits on the same 32-bit buffer one line apart, blended (the display layer's set-up).
  gs::DispfbReg fb;
  fb.set_FBW(10);
  gs::DisplayReg d;
  d.set_DX(636);
  d.set_DY(50);
  d.set_MAGH(3);
  d.set_DW(2559);
  d.set_DH(H - 1);
  g->WritePriv(gs::GS_DISPFB2, fb.hex);
  g->WritePriv(gs::GS_DISPLAY2, d.hex);
  d.set_DY(51);
  g->WritePriv(gs::GS_DISPFB1, fb.hex);
  g->WritePriv(gs::GS_DISPLAY1, d.hex);
  g->WritePriv(gs::GS_PMODE, 0x7F23);
  g->WritePriv(gs::GS_SMODE2, 1);
  Ad(*g, gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 3));
  Ad(*g, gs::GS_RGBAQ, 0x80203040);
  Ad(*g, gs::GS_XYZ2, 0);
  Ad(*g, gs::GS_XYZ2, (W * 16) | (uint64_t{H * 16} << 16));
  gs::FrameImage f;
  for (auto _ : state)
  {
    g->BuildFrame(f);
    benchmark::DoNotOptimize(f.pixels.data());
  }
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
