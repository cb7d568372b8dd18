// board_raster_same_test.cpp -- the pixel pipeline against its reference (raster_exact.cpp):
// random triangles under random and engine-like states, every colour, alpha, depth, fog and
// texture mode, drawn over the same frame and texture memory by both. Colour, depth and the
// count of pixels written must agree to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "board/video/chip_regs.h"
#include "board/video/raster.h"
#include "tests/board/raster_exact.h"

namespace
{
using namespace board;

struct Frame
{
  std::vector<uint16_t> color, depth;
  RasterMemory Memory(const std::vector<uint8_t>& texels)
  {
    return {color.data(), depth.data(), texels.data()};
  }
};

class Same : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::mt19937 fill(7);
    texels.resize(TEXTURE_BYTES);
    for (uint8_t& t : texels)
      t = uint8_t(fill());
    for (Frame* f : {&fast, &exact})
    {
      f->color.resize(size_t(FB_WIDTH) * FB_LINES);
      f->depth.resize(size_t(FB_WIDTH) * FB_LINES);
    }
    for (size_t i = 0; i < fast.color.size(); ++i)
    {
      fast.color[i] = exact.color[i] = uint16_t(fill());
      fast.depth[i] = exact.depth[i] = uint16_t(fill());
    }
  }

  uint32_t Bits(int n) { return uint32_t(rng()) & ((1u << n) - 1); }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  template <size_t N> uint32_t Pick(const uint32_t (&of)[N]) { return of[rng() % N]; }

  // A plane whose value over a triangle of `size` pixels runs about [lo, hi].
  Plane RandomPlane(float lo, float hi, float size)
  {
    const float span = (hi - lo) / size;
    return {Uniform(lo, hi), Uniform(-span, span), Uniform(-span, span)};
  }

  Triangle RandomTriangle()
  {
    Triangle tri{};
    // Mostly small, some large; around the screen and across its edges.
    const float size = rng() % 8 == 0 ? Uniform(40, 200) : Uniform(1, 24);
    const float cx = Uniform(-20, 540), cy = Uniform(-20, 400);
    for (int i = 0; i < 3; ++i)
    {
      const float x = cx + Uniform(-size, size), y = cy + Uniform(-size, size);
      tri.x[i] = int32_t(std::lround(x * 16));
      tri.y[i] = int32_t(std::lround(y * 16));
    }
    tri.ax = float(tri.x[0]) / 16;
    tri.ay = float(tri.y[0]) / 16;
    tri.r = RandomPlane(-20, 280, size);
    tri.g = RandomPlane(-20, 280, size);
    tri.b = RandomPlane(-20, 280, size);
    tri.a = RandomPlane(-20, 280, size);
    tri.z = RandomPlane(-1000, 70000, size);
    // 1/w: mostly a sensible depth, sometimes through 0 or past 1.
    const uint32_t kind = rng() % 8;
    tri.w = kind == 0   ? RandomPlane(-0.2f, 0.2f, size)
            : kind == 1 ? RandomPlane(0.5f, 3.0f, size)
                        : RandomPlane(0.0005f, 0.6f, size);
    for (uint32_t n = 0; n < TEX_UNITS; ++n)
    {
      // s/w and t/w as the engine sends them: texels on the 256 scale over w.
      const float q = Uniform(0.001f, 1.0f), texels_over = Uniform(0.01f, 600);
      tri.tw[n] = rng() % 3 == 0 ? Plane{q, 0, 0} : RandomPlane(q * 0.5f, q * 1.5f, size);
      tri.s[n] = RandomPlane(-texels_over * q, texels_over * q, size);
      tri.t[n] = RandomPlane(-texels_over * q, texels_over * q, size);
    }
    if (rng() % 40 == 0)
    {
      // Values the set-up may be given from the outside.
      const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f};
      Plane* planes[] = {&tri.r, &tri.a, &tri.z, &tri.w, &tri.s[0], &tri.t[0], &tri.tw[0]};
      Plane& p = *planes[rng() % 7];
      (rng() % 2 ? p.start : p.dx) = odd[rng() % 5];
    }
    return tri;
  }

  TexUnitState RandomUnit()
  {
    static const uint32_t formats[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14};
    static const uint32_t combines[] = {0x000, 0x001, 0x049, 0x04D, 0x011, 0x013, 0x091,
                                        0x0A1, 0x040, 0x140, 0x069, 0x00C, 0x030, 0x1FF};
    TexUnitState u;
    u.mode = Bits(8) | Pick(formats) << 8 | Pick(combines) << 12 | Pick(combines) << 21 |
             (rng() % 4 == 0 ? Bits(2) << 30 : 0);
    u.lod = Bits(24);
    u.detail = Bits(22);
    u.base = Bits(19);
    for (auto& ncc : u.ncc)
    {
      for (int16_t& y : ncc.y)
        y = int16_t(Bits(8));
      for (auto& c : ncc.i)
        for (int16_t& v : c)
          v = int16_t(int(Bits(9)) - 256);
      for (auto& c : ncc.q)
        for (int16_t& v : c)
          v = int16_t(int(Bits(9)) - 256);
    }
    return u;
  }

  RasterState RandomState()
  {
    static const uint32_t factors[] = {0, 1, 2, 3, 4, 5, 6, 7, 15, 9};
    RasterState st;
    st.color_path = uint32_t(rng()) & 0x0FFFFFFF;
    if (rng() % 4)
      st.color_path |= 1u << 27;
    st.fog_mode = rng() % 2 ? Bits(4) : 0;
    st.alpha_mode =
        Bits(4) | (rng() % 2) << 4 | Pick(factors) << 8 | Pick(factors) << 12 | Bits(8) << 24;
    st.fbz_mode = Bits(17) | (rng() % 4 == 0 ? 0 : FBZ_RGB_WRITES);
    st.clip_x = rng() % 4 == 0 ? (Bits(9) << 16 | Bits(10)) : SCREEN_WIDTH;
    st.clip_y = rng() % 4 == 0 ? (Bits(9) << 16 | Bits(10)) : SCREEN_HEIGHT;
    st.fog_color = Bits(24);
    st.za_color = uint32_t(rng());
    st.color0 = uint32_t(rng());
    st.color1 = uint32_t(rng());
    for (uint8_t& f : st.fog)
      f = uint8_t(Bits(8));
    for (auto& u : st.tmu)
      u = RandomUnit();
    return st;
  }

  // The states the engine's views, text layer and reflections set.
  std::vector<RasterState> EngineStates()
  {
    std::vector<RasterState> out;
    // The library's decal (the unit's own texel); 0x049 gives it too but reads unit 1's alpha.
    const uint32_t bilinear_565 = 0x7 | 10u << 8 | 0x061u << 12 | 0x061u << 21;
    const uint32_t point_4444 = 0x1 | 12u << 8 | 0x061u << 12 | 0x061u << 21;
    const uint32_t ncc_9 = 0x7 | 0x20 | 9u << 8 | 0x049u << 12 | 0x049u << 21;
    const uint32_t reflect0 = 0x7 | 10u << 8 | 0x0827u << 16;
    struct Case
    {
      uint32_t color_path, alpha_mode, fbz, fog, unit0, unit1, detail1;
    } cases[] = {
        {0x0C600C09, 0x00005110, 0x06F8, 0, bilinear_565, 0, 0},      // the views, blended
        {0x0C600C09, 0x00005119, 0x10678, 0, bilinear_565, 0, 0},     // ... biased, alpha > 0
        {0x0C600C09, 0x00005110, 0x0678, 1, bilinear_565, 0, 0},      // fogged on w, LEQUAL
        {0x0C600C09, 0x80005119, 0x10678, 0, point_4444, 0, 0},       // alpha test, bias
        {0x0C600C09, 0x00005110, 0x0678, 0, point_4444 | 0xC0, 0, 0}, // clamped
        {0x08000001 | 0x5u << 8, 0x00005110, 0x0200, 0, point_4444, 0, 0},
        {0x0C600C09, 0x00000000, 0x0678, 0, ncc_9, 0, 0},
        {0x0C600C09, 0x00005110, 0x06F8, 0, reflect0, bilinear_565, 0x1DF00},
        {0x0C600C09, 0x00005110, 0x06F8, 0, reflect0, bilinear_565, 0x1DF00 | 240},
        {0x00000061, 0x00004110, 0x0678, 0, 0, 0, 0}, // gouraud, added
    };
    for (const Case& c : cases)
    {
      RasterState st;
      st.color_path = c.color_path;
      st.alpha_mode = c.alpha_mode;
      st.fbz_mode = c.fbz;
      st.fog_mode = c.fog;
      st.clip_x = SCREEN_WIDTH;
      st.clip_y = SCREEN_HEIGHT;
      st.color0 = 0xFF8040C0;
      st.color1 = 0xC0000000;
      st.za_color = 0x0000FF80;
      st.fog_color = 0x00406080;
      for (int i = 0; i < 64; ++i)
        st.fog[size_t(i)] = uint8_t(i * 4);
      st.tmu[0].mode = c.unit0;
      st.tmu[0].lod = 0 | 32 << 6;
      st.tmu[0].base = 0x100;
      st.tmu[1].mode = c.unit1;
      st.tmu[1].lod = 4 | 24 << 6;
      st.tmu[1].detail = c.detail1;
      st.tmu[1].base = 0x2000;
      out.push_back(st);
    }
    return out;
  }

  // Draws `tri` through both pipelines over lines [line0, line1) and compares the lines.
  void Both(const Triangle& tri, const RasterState& st, uint32_t line0, uint32_t line1)
  {
    const uint64_t n_fast = DrawTriangle(tri, st, fast.Memory(texels), line0, line1);
    const uint64_t n_exact = rasterexact::DrawTriangle(tri, st, exact.Memory(texels), line0, line1);
    ASSERT_EQ(n_fast, n_exact) << Describe(tri, st);
    written += n_exact;
    const int64_t y_lo = std::max<int64_t>(std::min({tri.y[0], tri.y[1], tri.y[2]}) / 16 - 1, 0);
    const int64_t y_hi =
        std::min<int64_t>(std::max({tri.y[0], tri.y[1], tri.y[2]}) / 16 + 2, FB_LINES);
    for (int64_t y = y_lo; y < y_hi; ++y)
      for (uint32_t x = 0; x < FB_WIDTH; ++x)
      {
        const size_t i = size_t(y) * FB_WIDTH + x;
        ASSERT_EQ(fast.color[i], exact.color[i])
            << "colour at " << x << "," << y << Describe(tri, st);
        ASSERT_EQ(fast.depth[i], exact.depth[i])
            << "depth at " << x << "," << y << Describe(tri, st);
      }
  }

  static std::string Describe(const Triangle& tri, const RasterState& st)
  {
    char text[256];
    std::snprintf(text, sizeof text,
                  "\n colour path %08X alpha %08X fbz %08X fog %X unit modes %08X %08X lods %06X "
                  "%06X, vertex A (%d, %d)",
                  st.color_path, st.alpha_mode, st.fbz_mode, st.fog_mode, st.tmu[0].mode,
                  st.tmu[1].mode, st.tmu[0].lod, st.tmu[1].lod, tri.x[0], tri.y[0]);
    return text;
  }

  std::mt19937 rng{136};
  uint64_t written = 0; // pixels drawn, so that a case that draws nothing shows
  std::vector<uint8_t> texels;
  Frame fast, exact;
};

TEST_F(Same, RandomStatesAndTriangles)
{
  for (int s = 0; s < 1500; ++s)
  {
    const RasterState st = RandomState();
    for (int t = 0; t < 4; ++t)
    {
      Both(RandomTriangle(), st, 0, FB_LINES);
      if (HasFatalFailure())
        return;
    }
  }
  EXPECT_GT(written, 200000u) << written;
}

TEST_F(Same, EngineStatesInBands)
{
  const std::vector<RasterState> states = EngineStates();
  for (int k = 0; k < 2000; ++k)
  {
    const RasterState& st = states[size_t(k) % states.size()];
    // Bands as the drawing threads split the screen, and the whole of it.
    const uint32_t bands = 1 + uint32_t(k % 4), band = uint32_t(rng()) % bands;
    const uint32_t from = SCREEN_HEIGHT * band / bands;
    const uint32_t to = band == bands - 1 ? FB_LINES : SCREEN_HEIGHT * (band + 1) / bands;
    Both(RandomTriangle(), st, from, to);
    if (HasFatalFailure())
      return;
  }
  EXPECT_GT(written, 200000u) << written;
}

TEST_F(Same, BandsChangeNoPixel)
{
  // One run of triangles drawn over the whole frame, and again band by band as the drawing
  // threads split it: the frames must be the same.
  std::vector<RasterState> states = EngineStates();
  for (int s = 0; s < 40; ++s)
    states.push_back(RandomState());
  for (const RasterState& st : states)
  {
    std::vector<Triangle> tris;
    for (int t = 0; t < 12; ++t)
      tris.push_back(RandomTriangle());
    const uint32_t bands = 2 + uint32_t(rng()) % 7;
    DrawTriangles(tris.data(), tris.size(), st, exact.Memory(texels), 0, FB_LINES);
    for (uint32_t band = 0; band < bands; ++band)
    {
      const uint32_t from = SCREEN_HEIGHT * band / bands;
      const uint32_t to = band == bands - 1 ? FB_LINES : SCREEN_HEIGHT * (band + 1) / bands;
      DrawTriangles(tris.data(), tris.size(), st, fast.Memory(texels), from, to);
    }
    for (size_t i = 0; i < fast.color.size(); ++i)
    {
      ASSERT_EQ(fast.color[i], exact.color[i])
          << "colour at " << i % FB_WIDTH << "," << i / FB_WIDTH << " in " << bands << " bands"
          << Describe(tris[0], st);
      ASSERT_EQ(fast.depth[i], exact.depth[i])
          << "depth at " << i % FB_WIDTH << "," << i / FB_WIDTH << Describe(tris[0], st);
    }
  }
}

TEST_F(Same, LevelOfDetailAtQuarterEdges)
{
  // A texel step a pixel (rho) just either side of 2^(e + j/4), under biases and clamps of
  // each quarter: the level and the filter chosen must be the reference's.
  RasterState st = EngineStates()[0];
  st.alpha_mode = 0;
  st.fbz_mode = FBZ_RGB_WRITES;
  for (int e = -3; e <= 9; ++e)
    for (int j = 0; j < 4; ++j)
      for (int ulps : {-4000, -2049, -2048, -1, 0, 1, 2047, 2048, 4000})
        for (uint32_t lod : {0u | 32u << 6, 5u | 27u << 6, 3u | 9u << 6 | 0x3Fu << 12,
                             0u | 32u << 6 | 2u << 12, 8u | 8u << 6})
        {
          const float edge = float(std::exp2(double(e) + j / 4.0));
          uint32_t bits;
          std::memcpy(&bits, &edge, sizeof bits);
          bits = uint32_t(int64_t(bits) + ulps);
          float rho;
          std::memcpy(&rho, &bits, sizeof rho);
          st.tmu[0].mode = 0x4 | 10u << 8 | 0x049u << 12 | 0x049u << 21; // magnified bilinear
          st.tmu[0].lod = lod;
          Triangle tri{};
          const int32_t x0 = 16 * (8 + 12 * (j + 4 * (e + 3)) % 480), y0 = 16 * 100;
          const int32_t xs[3] = {x0, x0 + 64, x0}, ys[3] = {y0, y0, y0 + 64};
          std::copy(xs, xs + 3, tri.x);
          std::copy(ys, ys + 3, tri.y);
          tri.ax = float(x0) / 16;
          tri.ay = float(y0) / 16;
          tri.w = {0.5f, 0, 0};
          tri.tw[0] = {1, 0, 0};
          tri.s[0] = {3.0f, rho, 0};
          tri.t[0] = {5.0f, 0, rho / 2};
          Both(tri, st, 0, FB_LINES);
          if (HasFatalFailure())
            return;
        }
}

TEST_F(Same, LevelOfDetailSweptAlongTheViewsSpans)
{
  // The views' states with 1/w falling eightfold across each span, so that the texel step runs
  // over six octaves from pixel to pixel and crosses every quarter's edge, under biases and
  // clamps: each pixel's level must be its own, not the last one's.
  std::vector<RasterState> states = EngineStates();
  states.resize(3); // blended, biased and alpha tested, fogged
  for (RasterState st : states)
    for (uint32_t lod : {0u | 32u << 6, 5u | 27u << 6, 3u | 9u << 6 | 0x3Fu << 12,
                         0u | 32u << 6 | 2u << 12, 8u | 8u << 6})
      for (int k = 0; k < 6; ++k)
      {
        st.tmu[0].lod = lod;
        Triangle tri{};
        const int32_t x0 = 16 * 40, y0 = 16 * (20 + 50 * k);
        const int32_t xs[3] = {x0, x0 + 16 * 440, x0}, ys[3] = {y0, y0 + 16 * 8, y0 + 16 * 40};
        std::copy(xs, xs + 3, tri.x);
        std::copy(ys, ys + 3, tri.y);
        tri.ax = float(x0) / 16;
        tri.ay = float(y0) / 16;
        const float q0 = 1.0f + 0.37f * float(k), dq = -q0 * 0.875f / 440.0f;
        tri.w = {q0 / 64, dq / 64, 0.0001f};
        tri.tw[0] = {q0, dq, 0.001f};
        tri.s[0] = {0.5f, 40.0f + 13.0f * float(k), 1.5f};
        tri.t[0] = {2.0f, 3.0f, 25.0f + 7.0f * float(k)};
        tri.a = {float(20 * k), 0.1f, 0.5f};
        Both(tri, st, 0, FB_LINES);
        if (HasFatalFailure())
          return;
      }
  EXPECT_GT(written, 100000u) << written;
}

TEST_F(Same, DepthCodeOfW)
{
  // Every exponent and the fractions at and around each fog table boundary.
  std::mt19937 pick(3);
  for (int i = 0; i < 200000; ++i)
  {
    uint32_t bits = uint32_t(pick());
    if (i % 3 == 0)
      bits = (bits & 0x807FFFFF) | (100u + bits % 30) << 23;
    float oow;
    std::memcpy(&oow, &bits, sizeof oow);
    ASSERT_EQ(WDepth(oow), rasterexact::WDepth(oow)) << oow;
  }
}
} // namespace
