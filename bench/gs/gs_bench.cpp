// gs_bench.cpp -- GS fill rates for a full 640 x 448 screen (flat, and textured bilinear with
// alpha blending), each also as a ratio to memset bandwidth measured in the same run, host-to-
// local uploads per storage mode, the framework's 8-bit layer sprite (1:1 and scaled, and a
// scaled 16-bit one), and the read circuits building one frame, and a vertical blank's frame
// from a 16-bit display of which some rows changed since the frames it presented before.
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
  state.counters["Mpixel/s"] =
      benchmark::Counter(per_frame / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["memset_GB/s"] = MemsetBandwidth() / 1e9;
  state.counters["cached_memset_GB/s"] = CachedMemsetBandwidth() / 1e9;
  // Frame bytes written per second against memset's bytes per second, to memory and in cache.
  state.counters["ratio_to_memset"] = benchmark::Counter(
      per_frame * 4 / MemsetBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ratio_to_cached"] = benchmark::Counter(
      per_frame * 4 / CachedMemsetBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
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
      Ad(*g, gs::GS_XYZ2,
         static_cast<uint64_t>(xs[i] * 16) | (static_cast<uint64_t>(ys[i] * 16) << 16));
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
      Ad(*g, gs::GS_XYZ2,
         static_cast<uint64_t>(xs[i] * 16) | (static_cast<uint64_t>(ys[i] * 16) << 16));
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
      g->Memory().WritePixel(gs::PSMCT32, x, y, tbp, 4,
                             (x ^ y) | (x << 8) | (y << 16) | ((x & 0x7F) << 24));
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
  auto st = [](float s_coord, float t_coord)
  {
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
          Ad(*g, gs::GS_XYZ2,
             static_cast<uint64_t>(x * 16) | (static_cast<uint64_t>(y * 16) << 16) |
                 (uint64_t{1000 + frame} << 32));
        }
      }
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_TexturedDepthTriangles)->UseRealTime();

// Host-to-local uploads through the GIF as the layer output sends them: one IMAGE packet of a
// whole texture. Arguments: storage mode, width, rows.
void SendImage(gs::Gs& g, uint32_t psm, uint32_t bw, uint32_t w, uint32_t h,
               const std::vector<uint8_t>& packet)
{
  gs::BitbltbufReg b;
  b.set_DBP(0x2320);
  b.set_DBW(bw);
  b.set_DPSM(psm);
  gs::TrxregReg r;
  r.set_RRW(w);
  r.set_RRH(h);
  Ad(g, gs::GS_BITBLTBUF, b.hex);
  Ad(g, gs::GS_TRXPOS, 0);
  Ad(g, gs::GS_TRXREG, r.hex);
  Ad(g, gs::GS_TRXDIR, 0);
  g.GifWrite(gs::Path::PATH3, packet.data(), packet.size() / 16);
}

// The data under IMAGE tags of at most 16384 quadwords each (NLOOP has 15 bits).
std::vector<uint8_t> ImagePacket(size_t bytes)
{
  constexpr size_t CHUNK = 16384;
  const size_t qwc = (bytes + 15) / 16;
  std::vector<uint8_t> packet((qwc + (qwc + CHUNK - 1) / CHUNK) * 16);
  size_t at = 0;
  for (size_t done = 0; done < qwc; done += CHUNK)
  {
    gs::GifTag tag;
    tag.lo.set_NLOOP(static_cast<uint32_t>(std::min(CHUNK, qwc - done)));
    tag.lo.set_EOP(1);
    tag.lo.set_FLG(gs::GIF_IMAGE);
    std::memcpy(packet.data() + at, &tag, 16);
    at += 16;
    for (size_t i = 0; i < std::min(CHUNK, qwc - done) * 16; i++, at++)
      packet[at] = static_cast<uint8_t>(at * 31 + (at >> 11));
  }
  return packet;
}

void BM_Upload(benchmark::State& state)
{
  const auto psm = static_cast<uint32_t>(state.range(0));
  const auto w = static_cast<uint32_t>(state.range(1)), h = static_cast<uint32_t>(state.range(2));
  auto g = Screen();
  const unsigned bits = psm == gs::PSMCT24 ? 24 : gs::GetPsmInfo(psm).bpp;
  const size_t bytes = static_cast<size_t>(w) * h * bits / 8;
  const std::vector<uint8_t> packet = ImagePacket(bytes);
  for (auto _ : state)
    SendImage(*g, psm, w / 64, w, h, packet);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.SetLabel(gs::PsmName(psm));
}
BENCHMARK(BM_Upload)
    ->Args({gs::PSMT8, 1024, 448})
    ->Args({gs::PSMT4, 1024, 448})
    ->Args({gs::PSMCT32, 640, 448})
    ->Args({gs::PSMCT24, 640, 448})
    ->Args({gs::PSMCT16, 640, 448})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The layer sprite: a 640 x 448 window of a 1024-wide 8-bit texture drawn 1:1, bilinear, decal
// with texture alpha and source-over blending, the CLUT loaded with it. Arguments: draw threads
// (0 for the default pool; one shows the per-pixel cost without the machine's load), and 1 to
// put the coordinates on texel centres, where the filter's neighbour weights are all zero.
void BM_LayerSprite8(benchmark::State& state)
{
  auto g = Screen();
  if (state.range(0) > 0)
    g->SetDrawThreads(static_cast<unsigned>(state.range(0)));
  const uint64_t centre = state.range(1) ? 8 : 0;
  const std::vector<uint8_t> packet = ImagePacket(1024 * 448);
  SendImage(*g, gs::PSMT8, 16, 1024, 448, packet);
  for (uint32_t i = 0; i < 256; i++)
    g->Memory().WritePixel(gs::PSMCT32, i & 15, i >> 4, 0x2300, 1, i * 0x01030507u);
  gs::Tex0Reg t;
  t.set_TBP0(0x2320);
  t.set_TBW(16);
  t.set_PSM(gs::PSMT8);
  t.set_TW(10);
  t.set_TH(9);
  t.set_TCC(1);
  t.set_TFX(1);
  t.set_CBP(0x2300);
  t.set_CLD(1);
  Ad(*g, gs::GS_CLAMP_1, 5);
  Ad(*g, gs::GS_ALPHA_1, 0x44);
  Ad(*g, gs::GS_TEX1_1, 0x60);
  for (auto _ : state)
  {
    Ad(*g, gs::GS_TEX0_1, t.hex);
    Ad(*g, gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 4) | (1 << 6) | (1 << 8));
    Ad(*g, gs::GS_UV, centre | (centre << 16));
    Ad(*g, gs::GS_XYZ2, 0);
    Ad(*g, gs::GS_UV, (W * 16 + centre) | ((H * 16 + centre) << 16));
    Ad(*g, gs::GS_XYZ2, (W * 16) | (uint64_t{H * 16} << 16));
  }
  Report(state, static_cast<uint64_t>(W) * H);
}
BENCHMARK(BM_LayerSprite8)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A classic machine's picture layer scaled up to the screen: a 512 x 384 window of an 8-bit
// texture (the polygon driver's two layers, source-over blended) or a 320 x 240 window of a
// 16-bit one (the off-road machine's, opaque), bilinear, drawn to 608 x 426 of the 640 x 448
// screen. Arguments: draw threads (0 for the default pool), texture format.
void BM_ScaledLayer(benchmark::State& state)
{
  auto g = Screen();
  if (state.range(0) > 0)
    g->SetDrawThreads(static_cast<unsigned>(state.range(0)));
  const auto psm = static_cast<uint32_t>(state.range(1));
  const bool indexed = psm == gs::PSMT8;
  const uint32_t tw = indexed ? 512 : 320, th = indexed ? 384 : 240;
  const std::vector<uint8_t> packet = ImagePacket(512 * th * (indexed ? 1 : 2));
  SendImage(*g, psm, 8, 512, th, packet);
  for (uint32_t i = 0; i < 256; i++)
    g->Memory().WritePixel(gs::PSMCT32, i & 15, i >> 4, 0x2300, 1, i * 0x01030507u);
  gs::Tex0Reg t;
  t.set_TBP0(0x2320);
  t.set_TBW(8);
  t.set_PSM(psm);
  t.set_TW(9);
  t.set_TH(9);
  t.set_TCC(1);
  t.set_TFX(1);
  t.set_CBP(0x2300);
  t.set_CLD(indexed);
  Ad(*g, gs::GS_CLAMP_1, 5);
  Ad(*g, gs::GS_ALPHA_1, 0x44);
  Ad(*g, gs::GS_TEXA, 0x80 | (uint64_t{0x80} << 32));
  Ad(*g, gs::GS_TEX1_1, 0x60);
  const uint64_t x0 = 16 * 16, y0 = 11 * 16, x1 = 624 * 16, y1 = 437 * 16;
  for (auto _ : state)
  {
    Ad(*g, gs::GS_TEX0_1, t.hex);
    Ad(*g, gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 4) | (indexed ? 1 << 6 : 0) | (1 << 8));
    Ad(*g, gs::GS_UV, 0);
    Ad(*g, gs::GS_XYZ2, x0 | (y0 << 16));
    Ad(*g, gs::GS_UV, (tw * 16) | (uint64_t{th * 16} << 16));
    Ad(*g, gs::GS_XYZ2, x1 | (y1 << 16));
  }
  Report(state, 608 * 426);
}
BENCHMARK(BM_ScaledLayer)
    ->Args({1, gs::PSMT8})
    ->Args({0, gs::PSMT8})
    ->Args({1, gs::PSMCT16})
    ->Args({0, gs::PSMCT16})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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

// The menu's display: a 16-bit buffer both circuits show one line apart, blended. Before each
// blank `range(0)` of its seven 64-line page rows change: a pixel of every 16-pixel group of one
// row of each pair, so each piece of those rows and of the frame rows mixed from them is rebuilt.
void BM_VBlankFrame16(benchmark::State& state)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetPresenter([](const gs::FrameImage&, uint64_t) {});
  gs::DispfbReg fb;
  fb.set_FBW(10);
  fb.set_PSM(gs::PSMCT16);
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
  uint8_t* mem = g->Memory().Bytes();
  for (size_t i = 0; i < 7 * 80 * 1024; i++)
    mem[i] = static_cast<uint8_t>(i * 7);
  const size_t changed = static_cast<size_t>(state.range(0)) * 80 * 1024; // ten 8 KB pages a row
  uint64_t field = 0;
  for (auto _ : state)
  {
    mem = g->Memory().Bytes();
    for (size_t i = 0; i < changed; i += 64)
      mem[i] ^= 0x55;
    g->OnVBlank(field++);
  }
  state.counters["changed_rows"] = static_cast<double>(std::min<int64_t>(state.range(0) * 64, H));
}
BENCHMARK(BM_VBlankFrame16)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(7)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
} // namespace
