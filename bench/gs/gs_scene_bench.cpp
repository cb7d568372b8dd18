// gs_scene_bench.cpp -- what a racer's frame costs the GS: a colour-and-depth clear followed by
// 5,000 textured, depth-tested, perspective-correct, blended triangles at 640 x 448 (mean 70 or
// 180 pixels, a 256 x 256 texture, bilinear, random depth), the race view's kind (150 of
// 3,000 pixels, depth ALWAYS with writes) or the boat race's most drawn kind (600 of 1,300
// pixels, one Q, depth GEQUAL without writes; and as its water, one colour and a 32 x 64 texture
// that repeats, on one thread), on the worker pool (and the first scene on eight
// threads that always take part) and on one thread; the same scene
// through Mesa's llvmpipe with as many threads, where the library is installed; the clear alone
// against memset of the same bytes; and a full-screen picture as two ST triangles against the same
// picture as a UV sprite, on the pool and on one thread. Each reports milliseconds per frame and
// the ratio to a 16.7 ms field.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/hw/gs.h"

#ifdef GS_BENCH_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace
{
namespace gs = console::hw::gs;

constexpr int W = 640, H = 448;
constexpr uint32_t TEX_BP = 0x2BC0; // above the frame (0-139) and the depth buffer (140-279 pages)
constexpr uint32_t Z_PAGE = 140;
constexpr double FIELD_MS = 16.7;
constexpr unsigned POOL_THREADS = 8; // what the GS's default pool takes on this machine

// Milliseconds per frame and the share of a 16.7 ms field, timed around the benchmark loop.
struct FrameTimer
{
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  void Report(benchmark::State& state) const
  {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_per_frame"] = ms;
    state.counters["of_field"] = ms / FIELD_MS;
  }
};

struct SceneVertex
{
  float x, y; // pixels
  uint32_t z; // 24-bit depth, larger is nearer
  float q;    // 1/w
  float u, v; // texel coordinates / texture size (0-1 over the texture, may repeat)
  uint8_t r, g, b, a;
};

// Triangles of a random size around `mean_px` pixels (half to one and a half times), anywhere
// on the screen, with random depth and perspective (or, with `flat_q`, one Q for all);
// deterministic.
std::vector<SceneVertex> MakeScene(int triangles, double mean_px, bool flat_q = false)
{
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<SceneVertex> out;
  out.reserve(static_cast<size_t>(triangles) * 3);
  while (static_cast<int>(out.size()) < triangles * 3)
  {
    double px[3], py[3];
    for (int i = 0; i < 3; i++)
    {
      const double ang = unit(rng) * 6.283185307, rad = std::sqrt(unit(rng));
      px[i] = rad * std::cos(ang);
      py[i] = rad * std::sin(ang);
    }
    const double area =
        std::fabs((px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0])) / 2;
    if (area < 0.15)
      continue; // too thin
    const double target = mean_px * (0.5 + unit(rng));
    const double k = std::sqrt(target / area);
    const double cx = unit(rng) * W, cy = unit(rng) * H;
    const double u0 = unit(rng), v0 = unit(rng);
    for (int i = 0; i < 3; i++)
    {
      SceneVertex v;
      v.x = static_cast<float>(std::clamp(cx + px[i] * k, 0.0, W - 0.0625));
      v.y = static_cast<float>(std::clamp(cy + py[i] * k, 0.0, H - 0.0625));
      v.z = static_cast<uint32_t>(unit(rng) * 0xFFFFFF);
      v.q = flat_q ? 1.0f : static_cast<float>(0.5 + unit(rng) * 1.5);
      // About one texel per pixel.
      v.u = static_cast<float>(u0 + px[i] * k / 256.0);
      v.v = static_cast<float>(v0 + py[i] * k / 256.0);
      v.r = static_cast<uint8_t>(64 + rng() % 64);
      v.g = static_cast<uint8_t>(64 + rng() % 64);
      v.b = static_cast<uint8_t>(64 + rng() % 64);
      v.a = 0x80;
      out.push_back(v);
    }
  }
  return out;
}

uint32_t TexelColour(uint32_t x, uint32_t y)
{
  return ((x * 3) & 0xFF) | (((y * 5) & 0xFF) << 8) | (((x ^ y) & 0xFF) << 16) |
         ((0x40 + ((x + y) & 0x3F)) << 24);
}

uint64_t Bits(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// GIF packets built once: A+D writes, then PACKED vertices.
struct Packet
{
  std::vector<uint64_t> q;
  void Tag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, uint64_t regs, bool pre = false,
           uint32_t prim = 0)
  {
    gs::GifTag t;
    t.lo.set_NLOOP(nloop);
    t.lo.set_EOP(eop);
    t.lo.set_FLG(flg);
    t.lo.set_NREG(nreg);
    t.lo.set_PRE(pre);
    t.lo.set_PRIM(prim);
    q.push_back(t.lo.hex);
    q.push_back(regs);
  }
  // A+D writes under one tag: Open, then Ad for each, then Close sets the count.
  size_t open_at = 0;
  void Open(bool eop = false)
  {
    open_at = q.size();
    Tag(0, eop, gs::GIF_PACKED, 1, 0xE);
  }
  void Ad(uint8_t reg, uint64_t value)
  {
    q.push_back(value);
    q.push_back(reg);
  }
  void Close()
  {
    gs::GifTag t;
    t.lo.hex = q[open_at];
    t.lo.set_NLOOP(static_cast<uint32_t>((q.size() - open_at - 2) / 2));
    q[open_at] = t.lo.hex;
  }
  void Send(gs::Gs& g) const { g.GifWrite(gs::Path::PATH2, q.data(), q.size() / 2); }
};

uint64_t Xyz(double x, double y, uint32_t z)
{
  return static_cast<uint64_t>(std::lround(x * 16)) |
         (static_cast<uint64_t>(std::lround(y * 16)) << 16) | (uint64_t{z} << 32);
}

// The GS with its frame (32-bit), a 24-bit depth buffer and the texture in memory.
std::unique_ptr<gs::Gs> SceneGs(unsigned threads)
{
  auto g = std::make_unique<gs::Gs>();
  if (threads)
    g->SetDrawThreads(threads);
  for (uint32_t y = 0; y < 256; y++)
    for (uint32_t x = 0; x < 256; x++)
      g->Memory().WritePixel(gs::PSMCT32, x, y, TEX_BP, 4, TexelColour(x, y));
  return g;
}

// How the scene's triangles meet the depth buffer.
enum class Depth
{
  GEQUAL,   // depth GEQUAL with writes
  ALWAYS,   // depth ALWAYS with writes (a racer's sky and water layers, drawn in order)
  OVERLAID, // depth GEQUAL without writes (the boat race's water and haze over its world)
  WATER,    // as OVERLAID, one colour, a 32 x 64 texture that repeats (the boat race's water)
};

// Clear (colour and depth, depth test ALWAYS), then the triangles: Gouraud, textured with ST and
// Q, bilinear, modulate with texture alpha, source-over blending, depth as `depth` says.
Packet ScenePacket(const std::vector<SceneVertex>& scene, Depth depth = Depth::GEQUAL)
{
  Packet p;
  p.Open(scene.empty());
  gs::FrameReg f;
  f.set_FBW(W / 64);
  f.set_PSM(gs::PSMCT32);
  p.Ad(gs::GS_FRAME_1, f.hex);
  gs::ZbufReg z;
  z.set_ZBP(Z_PAGE);
  z.set_PSM(gs::PSMZ24 & 0xF);
  p.Ad(gs::GS_ZBUF_1, z.hex);
  gs::ScissorReg s;
  s.set_SCAX1(W - 1);
  s.set_SCAY1(H - 1);
  p.Ad(gs::GS_SCISSOR_1, s.hex);
  p.Ad(gs::GS_XYOFFSET_1, 0);
  p.Ad(gs::GS_TEST_1, 0x30000); // ZTE, ALWAYS
  p.Ad(gs::GS_PRIM, gs::PRIM_SPRITE);
  p.Ad(gs::GS_RGBAQ, 0x80201008);
  p.Ad(gs::GS_XYZ2, Xyz(0, 0, 0));
  p.Ad(gs::GS_XYZ2, Xyz(W, H, 0));
  gs::Tex0Reg t;
  t.set_TBP0(TEX_BP);
  t.set_TBW(4);
  t.set_PSM(gs::PSMCT32);
  t.set_TW(depth == Depth::WATER ? 5 : 8);
  t.set_TH(depth == Depth::WATER ? 6 : 8);
  t.set_TCC(1);
  t.set_TFX(0);
  p.Ad(gs::GS_TEX0_1, t.hex);
  p.Ad(gs::GS_TEX1_1, 0x60); // bilinear both ways
  p.Ad(gs::GS_ALPHA_1, 0x44);
  p.Ad(gs::GS_TEST_1, depth == Depth::ALWAYS ? 0x30000 : 0x50000); // ZTE, ALWAYS or GEQUAL
  if (depth == Depth::OVERLAID || depth == Depth::WATER)
  {
    z.set_ZMSK(1);
    p.Ad(gs::GS_ZBUF_1, z.hex);
  }
  p.Close();
  if (scene.empty())
    return p;
  const uint32_t n = static_cast<uint32_t>(scene.size());
  const uint32_t gouraud = depth == Depth::WATER ? 0 : 1 << 3;
  p.Tag(n, true, gs::GIF_PACKED, 3, 0x412, true, gs::PRIM_TRIANGLE | gouraud | (1 << 4) | (1 << 6));
  for (const SceneVertex& v : scene)
  {
    p.q.push_back(Bits(v.u * v.q) | (Bits(v.v * v.q) << 32));
    p.q.push_back(Bits(v.q));
    p.q.push_back(v.r | (uint64_t{v.g} << 32));
    p.q.push_back(v.b | (uint64_t{v.a} << 32));
    p.q.push_back(static_cast<uint64_t>(std::lround(v.x * 16)) |
                  (static_cast<uint64_t>(std::lround(v.y * 16)) << 32));
    p.q.push_back(v.z);
  }
  return p;
}

// Arguments: triangles, mean pixels, draw threads (0 for the default pool, which stays on the
// caller for a frame one thread draws in time; 8 for eight threads that always take part),
// depth (Depth). 150 triangles of 3,000 pixels with depth ALWAYS is near what a race view
// sends each frame: some 140 triangles of about 3,000 pixels, mostly depth ALWAYS with writes.
// 600 of 1,300 pixels with one Q, depth GEQUAL without writes, is the boat race's most drawn
// kind; its water (WATER) has one colour and a small texture that repeats.
void BM_Scene(benchmark::State& state)
{
  const Depth depth = static_cast<Depth>(state.range(3));
  const auto scene =
      MakeScene(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)),
                depth == Depth::OVERLAID || depth == Depth::WATER);
  auto g = SceneGs(static_cast<unsigned>(state.range(2)));
  const Packet p = ScenePacket(scene, depth);
  const uint64_t before = g->PixelsDrawn();
  const FrameTimer timer;
  for (auto _ : state)
    p.Send(*g);
  timer.Report(state);
  state.counters["pixels"] =
      static_cast<double>(g->PixelsDrawn() - before) / static_cast<double>(state.iterations());
  state.SetLabel(state.range(2) == 1   ? "one thread"
                 : state.range(2) == 0 ? "pool"
                                       : "eight threads");
}
BENCHMARK(BM_Scene)
    ->Args({5000, 70, 0, 0})
    ->Args({5000, 70, 1, 0})
    ->Args({5000, 70, POOL_THREADS, 0})
    ->Args({5000, 180, 0, 0})
    ->Args({5000, 180, 1, 0})
    ->Args({150, 3000, 0, 1})
    ->Args({150, 3000, 1, 1})
    ->Args({600, 1300, 0, 2})
    ->Args({600, 1300, 1, 2})
    ->Args({600, 1300, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef GS_BENCH_OSMESA
// The same scene through llvmpipe: same frame size, texture, filter, blend, depth test and
// threads. Vertices go as clip coordinates with w = 1/q, so texture coordinates interpolate as
// the GS's S/Q and T/Q do.
void BM_SceneLlvmpipe(benchmark::State& state)
{
  setenv("LP_NUM_THREADS", std::to_string(POOL_THREADS).c_str(), 0);
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!ctx)
  {
    state.SkipWithError("OSMesa gave no context");
    return;
  }
  std::vector<uint32_t> buffer(static_cast<size_t>(W) * H);
  OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, W, H);
  const auto scene =
      MakeScene(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)));
  std::vector<float> pos, tex;
  std::vector<uint8_t> col;
  for (const SceneVertex& v : scene)
  {
    const float w = 1.0f / v.q;
    const float nx = v.x / W * 2 - 1, ny = 1 - v.y / H * 2,
                nz = static_cast<float>(v.z) / 0xFFFFFF * 2 - 1;
    pos.insert(pos.end(), {nx * w, ny * w, nz * w, w});
    tex.insert(tex.end(), {v.u, v.v});
    // GS modulate is colour / 128, GL's / 255.
    col.insert(col.end(), {static_cast<uint8_t>(std::min(255, v.r * 2)),
                           static_cast<uint8_t>(std::min(255, v.g * 2)),
                           static_cast<uint8_t>(std::min(255, v.b * 2)), 255});
  }
  std::vector<uint32_t> texels(256 * 256);
  for (uint32_t y = 0; y < 256; y++)
    for (uint32_t x = 0; x < 256; x++)
      texels[y * 256 + x] =
          TexelColour(x, y) | 0; // alpha 0x40-0x7F as in the GS (128 = opaque there)
  for (uint32_t& t : texels)
    t = (t & 0xFFFFFF) | (std::min(255u, (t >> 24) * 2) << 24);
  GLuint name;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glShadeModel(GL_SMOOTH);
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(4, GL_FLOAT, 0, pos.data());
  glTexCoordPointer(2, GL_FLOAT, 0, tex.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, col.data());
  glClearColor(0.03f, 0.06f, 0.12f, 0.5f);
  glClearDepth(0.0);
  const FrameTimer timer;
  for (auto _ : state)
  {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scene.size()));
    glFinish();
  }
  timer.Report(state);
  state.SetLabel(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", " +
                 std::getenv("LP_NUM_THREADS") + " threads");
  glDeleteTextures(1, &name);
  OSMesaDestroyContext(ctx);
}
BENCHMARK(BM_SceneLlvmpipe)
    ->Args({5000, 70})
    ->Args({5000, 180})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#else
void BM_SceneLlvmpipe(benchmark::State& state)
{
  state.SkipWithError("llvmpipe not measured: libosmesa6-dev was not found when this was built");
}
BENCHMARK(BM_SceneLlvmpipe);
#endif

// The clear alone: a sprite writing colour and 24-bit depth with the depth test ALWAYS; then
// memset of the same bytes (frame and depth buffer).
void BM_Clear(benchmark::State& state)
{
  auto g = SceneGs(static_cast<unsigned>(state.range(0)));
  const std::vector<SceneVertex> none;
  const Packet p = ScenePacket(none);
  const FrameTimer timer;
  for (auto _ : state)
    p.Send(*g);
  timer.Report(state);
  state.SetLabel(state.range(0) == 1 ? "one thread" : "pool");
}
BENCHMARK(BM_Clear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ClearMemset(benchmark::State& state)
{
  std::vector<uint32_t> frame(static_cast<size_t>(W) * H), depth(static_cast<size_t>(W) * H);
  const FrameTimer timer;
  for (auto _ : state)
  {
    std::memset(frame.data(), 0x40, frame.size() * 4);
    std::memset(depth.data(), 0, depth.size() * 4);
    benchmark::ClobberMemory();
  }
  timer.Report(state);
}
BENCHMARK(BM_ClearMemset)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The launcher's picture: an 8-bit 512 x 512 picture with a 32-bit CLUT stretched over the
// screen, bilinear, modulated by grey 128, texture alpha, source-over blending, no depth (as
// the port layer sets it up). Arguments: 1 for two ST triangles, 0 for a UV sprite; draw
// threads (0 for the default pool).
void BM_Picture(benchmark::State& state)
{
  auto g = SceneGs(static_cast<unsigned>(state.range(1)));
  constexpr uint32_t PIC_BP = 0x2C00, CLUT_BP = 0x3800;
  for (uint32_t y = 0; y < 512; y++)
    for (uint32_t x = 0; x < 512; x++)
      g->Memory().WritePixel(gs::PSMT8, x, y, PIC_BP, 8, (x * 7 + y * 3) & 0xFF);
  for (uint32_t i = 0; i < 256; i++)
    g->Memory().WritePixel(gs::PSMCT32, i & 15, i >> 4, CLUT_BP, 1, i * 0x01030507u | 0x40000000u);
  const bool triangles = state.range(0) != 0;
  Packet p;
  p.Open();
  gs::FrameReg f;
  f.set_FBW(W / 64);
  p.Ad(gs::GS_FRAME_1, f.hex);
  gs::ZbufReg z;
  z.set_ZBP(Z_PAGE);
  z.set_PSM(gs::PSMZ24 & 0xF);
  z.set_ZMSK(1);
  p.Ad(gs::GS_ZBUF_1, z.hex);
  gs::ScissorReg s;
  s.set_SCAX1(W - 1);
  s.set_SCAY1(H - 1);
  p.Ad(gs::GS_SCISSOR_1, s.hex);
  p.Ad(gs::GS_XYOFFSET_1, 0);
  p.Ad(gs::GS_TEST_1, 0x30000);
  gs::Tex0Reg t;
  t.set_TBP0(PIC_BP);
  t.set_TBW(8);
  t.set_PSM(gs::PSMT8);
  t.set_TW(9);
  t.set_TH(9);
  t.set_TCC(1);
  t.set_CBP(CLUT_BP);
  t.set_CPSM(gs::PSMCT32);
  t.set_CLD(1);
  p.Ad(gs::GS_TEX0_1, t.hex);
  p.Ad(gs::GS_TEX1_1, 0x60);
  p.Ad(gs::GS_CLAMP_1, 5 | (uint64_t{512} << 14) | (uint64_t{512} << 34));
  p.Ad(gs::GS_ALPHA_1, 0x44 | (uint64_t{0x7F} << 32));
  p.Ad(gs::GS_RGBAQ, 0x3F80000080808080ull);
  p.Close();
  if (triangles)
  {
    // Corners A (0, 0), B (W, 0), C (0, H), D (W, H) as (A, B, C) and (B, D, C), S/T 0-1, Q 1.
    const double xs[6] = {0, W, 0, W, W, 0}, ys[6] = {0, 0, H, 0, H, H};
    p.Tag(6, true, gs::GIF_PACKED, 2, 0x42, true, gs::PRIM_TRIANGLE | (1 << 4) | (1 << 6));
    for (int i = 0; i < 6; i++)
    {
      p.q.push_back(Bits(static_cast<float>(xs[i] / W)) |
                    (Bits(static_cast<float>(ys[i] / H)) << 32));
      p.q.push_back(Bits(1.0f));
      p.q.push_back(static_cast<uint64_t>(xs[i] * 16) | (static_cast<uint64_t>(ys[i] * 16) << 32));
      p.q.push_back(0);
    }
  }
  else
  {
    p.Tag(2, true, gs::GIF_PACKED, 2, 0x43, true, gs::PRIM_SPRITE | (1 << 4) | (1 << 6) | (1 << 8));
    p.q.push_back(0);
    p.q.push_back(0);
    p.q.push_back(0);
    p.q.push_back(0);
    p.q.push_back(uint64_t{512 * 16} | (uint64_t{512 * 16} << 32));
    p.q.push_back(0);
    p.q.push_back(static_cast<uint64_t>(W * 16) | (static_cast<uint64_t>(H * 16) << 32));
    p.q.push_back(0);
  }
  const FrameTimer timer;
  for (auto _ : state)
    p.Send(*g);
  timer.Report(state);
  state.SetLabel(std::string(triangles ? "two ST triangles" : "UV sprite") +
                 (state.range(1) == 1 ? ", one thread" : ", pool"));
}
BENCHMARK(BM_Picture)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
} // namespace
