// gs_triangle_paths_test.cpp -- triangles (lists, strips, fans) drawn with the fast triangle
// paths and the row workers on, and through the general pixel pipeline one at a time, over the
// same random graphics memory and random drawing state, must leave all of memory identical; a
// mesh of adjacent triangles covers its rectangle exactly once; long batches drawn by the workers
// while the packet goes on match too, and so do triangles whose texture is replaced while they
// wait, and so do triangles whose texel coordinates reach past the floor's clamp or are not
// finite; triangles that are degenerate,
// huge or behind the eye write nothing outside the frame and depth buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

constexpr uint32_t FBW = 10; // 640 pixels
constexpr uint32_t FW = 640, FH = 448;
constexpr uint32_t Z_PAGE = 150;

uint64_t Bits(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// What a scene for the specialised rows keeps fixed: texture, format, filter and coordinates,
// with everything else random among what those rows draw (fog only when asked, no 16-bit frame, no
// destination alpha test on a 32-bit frame, a depth test that can pass, one filter).
struct FastState
{
  bool tme;
  uint32_t tpsm;
  uint64_t filter; // TEX1 filter bits
  bool fst;
  bool apart; // the texture away from the frame and depth buffer
  int vertices;
  bool fog = false;
};

// One random drawing state and its primitives, as register writes; `only` holds it to a state
// of the specialised rows.
AdPacket RandomScene(std::mt19937& rng, std::string& what, const FastState* only = nullptr)
{
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  AdPacket a;
  const uint32_t fpsms[] = {gs::PSMCT32, gs::PSMCT32, gs::PSMCT24, gs::PSMCT16, gs::PSMCT16S};
  uint32_t fpsm = fpsms[pick(5)];
  if (only && (fpsm == gs::PSMCT16 || fpsm == gs::PSMCT16S))
    fpsm = gs::PSMCT32;
  gs::FrameReg f;
  f.set_FBW(chance(10) ? 4 : FBW); // narrower than the scissor now and then
  f.set_PSM(fpsm);
  if (chance(15))
    f.set_FBMSK(rng() & 0xF0F0F0F0u);
  const uint32_t zpsms[] = {gs::PSMZ32, gs::PSMZ24, gs::PSMZ16, gs::PSMZ16S};
  const uint32_t zpsm = zpsms[pick(4)];
  gs::ZbufReg z;
  z.set_ZBP(Z_PAGE);
  z.set_PSM(zpsm & 0xF);
  z.set_ZMSK(chance(25));
  gs::ScissorReg sc;
  if (chance(50))
  {
    sc.set_SCAX1(FW - 1);
    sc.set_SCAY1(FH - 1);
  }
  else
  {
    const uint32_t x0 = rng() % 300, y0 = rng() % 200;
    sc.set_SCAX0(x0);
    sc.set_SCAY0(y0);
    sc.set_SCAX1(std::min<uint32_t>(FW - 1, x0 + 20 + rng() % 400));
    sc.set_SCAY1(std::min<uint32_t>(FH - 1, y0 + 20 + rng() % 300));
  }
  // Window offset: vertices go as window + offset, so some land left of and above the frame.
  const uint32_t ofx = (2048 - 40) * 16, ofy = (2048 - 30) * 16;
  const uint32_t ztsts[] = {1, 2, 2, 3, 3, 0};
  uint32_t ztst = ztsts[pick(6)];
  if (only && ztst == 0)
    ztst = 2;
  gs::TestReg t;
  if (chance(30))
  {
    t.set_ATE(1);
    t.set_ATST(pick(8));
    t.set_AREF(rng() & 0xFF);
    t.set_AFAIL(pick(4));
  }
  if (chance(15) && !(only && fpsm != gs::PSMCT24))
  {
    t.set_DATE(1);
    t.set_DATM(pick(2));
  }
  t.set_ZTE(1);
  t.set_ZTST(ztst);
  const bool tme = only ? only->tme : chance(85);
  const uint32_t tpsms[] = {gs::PSMCT32, gs::PSMCT24, gs::PSMCT16, gs::PSMCT16S,
                            gs::PSMT8,   gs::PSMT4,   gs::PSMT8H};
  const uint32_t tpsm = only ? only->tpsm : tpsms[pick(7)];
  gs::Tex0Reg tex;
  // Texture well away from the buffers, or in the last pages of memory (its rows wrap to the
  // start), or on the frame itself (a program may read what it draws).
  const int where = pick(10);
  tex.set_TBP0(where == 0 && !(only && only->apart)   ? 0x3F00
               : where == 1 && !(only && only->apart) ? 0
                                                      : 0x2A00);
  tex.set_TBW(1 + pick(8));
  tex.set_PSM(tpsm);
  tex.set_TW(3 + pick(6));
  tex.set_TH(3 + pick(6));
  tex.set_TCC(chance(70));
  tex.set_TFX(pick(4));
  tex.set_CBP(0x3800);
  tex.set_CPSM(chance(50) ? gs::PSMCT32 : gs::PSMCT16);
  tex.set_CSA(pick(32));
  tex.set_CLD(1);
  const uint32_t filters[] = {0, 0x60, 0x60, 0x20}; // nearest, bilinear, bilinear, mixed (LOD)
  const uint64_t tex1 = (only ? only->filter : filters[pick(4)]) | (chance(50) ? 1 : 0) |
                        (uint64_t{rng() & 0xFFF} << 32);
  gs::ClampReg cl;
  cl.set_WMS(pick(4));
  cl.set_WMT(pick(4));
  cl.set_MINU(rng() & 0x3FF);
  cl.set_MAXU(rng() & 0x3FF);
  cl.set_MINV(rng() & 0x3FF);
  cl.set_MAXV(rng() & 0x3FF);
  // Source-over, what textures are drawn with most, a third of the time, under every mask,
  // alpha test and frame format.
  const uint64_t alpha =
      chance(33) ? 0x44 | (uint64_t{rng() & 0xFF} << 32)
                 : static_cast<uint64_t>(pick(3)) | (static_cast<uint64_t>(pick(3)) << 2) |
                       (static_cast<uint64_t>(pick(3)) << 4) |
                       (static_cast<uint64_t>(pick(3)) << 6) | (uint64_t{rng() & 0xFF} << 32);
  gs::PrimReg p;
  const uint32_t kinds[] = {gs::PRIM_TRIANGLE, gs::PRIM_TRIANGLE_STRIP, gs::PRIM_TRIANGLE_FAN};
  const uint32_t kind = kinds[pick(3)];
  p.set_PRIM(kind);
  p.set_IIP(chance(60));
  p.set_TME(tme);
  p.set_FGE(only ? only->fog : chance(10));
  p.set_ABE(chance(60));
  p.set_FST(only ? only->fst : chance(40));
  a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_ZBUF_1, z.hex).Ad(gs::GS_SCISSOR_1, sc.hex);
  a.Ad(gs::GS_XYOFFSET_1, ofx | (uint64_t{ofy} << 32)).Ad(gs::GS_TEST_1, t.hex);
  a.Ad(gs::GS_COLCLAMP, chance(80)).Ad(gs::GS_PABE, chance(20)).Ad(gs::GS_FBA_1, chance(20));
  a.Ad(gs::GS_DTHE, chance(30)).Ad(gs::GS_DIMX, rng() | (uint64_t{rng()} << 32));
  a.Ad(gs::GS_FOGCOL, rng() & 0xFFFFFF);
  a.Ad(gs::GS_TEXA, (rng() & 0xFF) | (uint64_t{rng() & 0xFF} << 32) | (chance(50) ? 1u << 15 : 0));
  a.Ad(gs::GS_CLAMP_1, cl.hex).Ad(gs::GS_ALPHA_1, alpha);
  a.Ad(gs::GS_TEX0_1, tex.hex).Ad(gs::GS_TEX1_1, tex1);
  a.Ad(gs::GS_PRIM, p.hex);
  what = "frame " + std::string(gs::PsmName(fpsm)) + " z " + gs::PsmName(zpsm) + " ztst " +
         std::to_string(ztst) +
         (tme ? std::string(" tex ") + gs::PsmName(tpsm) : std::string(" untextured")) + " wrap " +
         std::to_string(cl.WMS()) + "/" + std::to_string(cl.WMT()) + " tex1 " +
         std::to_string(tex1 & 0xFF) + " prim 0x" + std::to_string(p.hex);
  // Vertices: mostly on and around the frame; some far outside the drawing space; every few a
  // repeated one (zero area), Q zero or negative now and then.
  const int n = only ? only->vertices : 60 + pick(40);
  int last_x = static_cast<int>(ofx), last_y = static_cast<int>(ofy);
  for (int i = 0; i < n; i++)
  {
    int x, y;
    if (chance(5))
    {
      x = pick(4096 * 16);
      y = pick(4096 * 16);
    }
    else
    {
      x = static_cast<int>(ofx) + pick((FW + 80) * 16);
      y = static_cast<int>(ofy) + pick((FH + 60) * 16);
    }
    if (chance(20) && i > 0)
    {
      // A neighbour of the last vertex: small and thin triangles.
      x = last_x + pick(401) - 200;
      y = last_y + pick(401) - 200;
    }
    last_x = x;
    last_y = y;
    float q = 0.25f + static_cast<float>(pick(1000)) / 300.0f;
    if (chance(3))
      q = chance(50) ? 0.0f : -q;
    const float s = (static_cast<float>(pick(4000)) / 1000.0f - 1.0f) * q;
    const float tt = (static_cast<float>(pick(4000)) / 1000.0f - 1.0f) * q;
    a.Ad(gs::GS_RGBAQ, (rng() & 0xFFFFFFFFu) | (Bits(q) << 32));
    a.Ad(gs::GS_ST, Bits(s) | (Bits(tt) << 32));
    a.Ad(gs::GS_UV, (rng() & 0x3FFF) | (uint64_t{rng() & 0x3FFF} << 16));
    a.Ad(gs::GS_FOG, uint64_t{rng() & 0xFF} << 56);
    a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(x & 0xFFFF) |
                          (static_cast<uint64_t>(y & 0xFFFF) << 16) | (uint64_t{rng()} << 32));
  }
  return a;
}

// The ways triangles are drawn: the general pipeline, the fast rows (AVX2 where the processor
// has it) and the fast rows held to SSE2.
struct DrawPath
{
  const char* name;
  bool fast, avx2;
};
constexpr DrawPath PATHS[] = {
    {"general", false, true}, {"fast", true, true}, {"fast SSE2 rows", true, false}};

std::unique_ptr<gs::Gs> MakeGs(const DrawPath& path)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastTriangles(path.fast);
  g->SetAvx2Triangles(path.avx2);
  return g;
}

std::vector<uint8_t> Draw(const AdPacket& scene, const std::vector<uint8_t>& image,
                          const DrawPath& path, unsigned threads)
{
  auto g = MakeGs(path);
  g->SetDrawThreads(threads);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
  AdPacket copy = scene;
  copy.Send(*g);
  return std::vector<uint8_t>(g->Memory().Bytes(), g->Memory().Bytes() + gs::LOCAL_MEMORY_SIZE);
}

// Memory of random bytes whose depth buffer is a third zero, so that GEQUAL passes and fails.
std::vector<uint8_t> WaterMemory(uint32_t seed)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 fill(seed);
  for (auto& b : image)
    b = static_cast<uint8_t>(fill());
  for (size_t i = Z_PAGE * gs::PAGE_BYTES; i < (Z_PAGE + 70) * gs::PAGE_BYTES; i += 3)
    image[i] = 0;
  return image;
}

// The frame, unwritten depth and scissor, then depth GEQUAL without writes, source-over
// blending, modulated: the racer's water.
AdPacket WaterSceneStart()
{
  AdPacket scene;
  gs::FrameReg f;
  f.set_FBW(FBW);
  gs::ScissorReg sc;
  sc.set_SCAX1(FW - 1);
  sc.set_SCAY1(FH - 1);
  gs::ZbufReg z;
  z.set_ZBP(Z_PAGE);
  z.set_PSM(gs::PSMZ24 & 0xF);
  z.set_ZMSK(1);
  scene.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_ZBUF_1, z.hex).Ad(gs::GS_SCISSOR_1, sc.hex);
  scene.Ad(gs::GS_TEST_1, 0x10000 | (2u << 17)).Ad(gs::GS_COLCLAMP, 1).Ad(gs::GS_ALPHA_1, 0x44);
  scene.Ad(gs::GS_TEX1_1, 0x60);
  return scene;
}

// How many bytes of two memories differ, and the first that does (0 when none).
std::pair<size_t, size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i] && differing++ == 0)
      first = i;
  return {differing, first};
}

TEST(GsTrianglePaths, FastTrianglesMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(4321);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  // Some of the depth buffer low, so depth tests pass as well as fail.
  for (size_t i = Z_PAGE * gs::PAGE_BYTES; i < (Z_PAGE + 70) * gs::PAGE_BYTES; i += 3)
    image[i] = 0;
  for (int round = 0; round < 16; round++)
  {
    std::string what;
    const AdPacket scene = RandomScene(rng, what);
    const std::vector<uint8_t> general = Draw(scene, image, PATHS[0], 1);
    size_t changed = 0;
    for (size_t i = 0; i < image.size(); i++)
      changed += general[i] != image[i];
    // The specialised rows alone on one thread, and with the batch in bands on four; the AVX2
    // and the SSE2 rows each way in turn.
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], round % 2 ? 4u : 1u}, std::pair{PATHS[2], round % 2 ? 1u : 4u}})
    {
      const std::vector<uint8_t> fast = Draw(scene, image, path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << "round " << round << " (" << what << "), " << path.name << ", "
                               << threads << " threads: first difference at byte 0x" << std::hex
                               << first << ", fast 0x" << int{fast[first]} << " general 0x"
                               << int{general[first]} << std::dec << "; general changed " << changed
                               << " bytes";
    }
  }
}

// A packet fed in pieces while triangles are held (as a DMA chain feeds the GIF) draws what the
// packet sent in one write draws, with the batch in bands or on one thread; a read-out inside
// the hold sees the triangles already sent.
TEST(GsTrianglePaths, HeldTrianglesDrawAsOneWriteDoes)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(99);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (int round = 0; round < 6; round++)
  {
    std::string what;
    AdPacket scene = RandomScene(rng, what);
    const unsigned threads = round % 2 ? 4u : 1u;
    const std::vector<uint8_t> whole = Draw(scene, image, PATHS[1], threads);
    auto g = MakeGs(PATHS[1]);
    g->SetDrawThreads(threads);
    std::memcpy(g->Memory().Bytes(), image.data(), image.size());
    gs::GifTag tag;
    tag.lo.set_NLOOP(scene.q.size() / 2 - 1);
    tag.lo.set_EOP(1);
    tag.lo.set_FLG(gs::GIF_PACKED);
    tag.lo.set_NREG(1);
    tag.regs = gs::GIF_REG_AD;
    scene.q[0] = tag.lo.hex;
    scene.q[1] = tag.regs;
    const size_t qwc = scene.q.size() / 2;
    g->HoldTriangles();
    g->HoldTriangles(); // holds nest: only the last release draws
    for (size_t at = 0, piece = 1; at < qwc; at += piece, piece = piece % 7 + 1)
    {
      g->GifWrite(gs::Path::PATH1, &scene.q[at * 2], std::min(piece, qwc - at));
      if (at < qwc / 2 && at + piece >= qwc / 2)
        (void)Download(*g, 0, 1, gs::PSMCT32, 0, 0, 8, 8); // draws the batch so far
    }
    g->ReleaseTriangles();
    const uint64_t before_release = g->PixelsDrawn();
    g->ReleaseTriangles();
    EXPECT_GE(g->PixelsDrawn(), before_release);
    const std::vector<uint8_t> held(g->Memory().Bytes(),
                                    g->Memory().Bytes() + gs::LOCAL_MEMORY_SIZE);
    size_t differing = 0;
    for (size_t i = 0; i < held.size(); i++)
      differing += held[i] != whole[i];
    EXPECT_EQ(differing, 0u) << "round " << round << " (" << what << "), " << threads << " threads";
  }
}

// Every texture format, filter and coordinate kind of the specialised rows (and none), some
// with fog, under random state otherwise: the AVX2 and the SSE2 rows against the general
// pipeline.
TEST(GsTrianglePaths, EachSpecialisedRowMatchesThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(8765);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (size_t i = Z_PAGE * gs::PAGE_BYTES; i < (Z_PAGE + 70) * gs::PAGE_BYTES; i += 3)
    image[i] = 0;
  // Each twice: with the texture apart from the buffers, and anywhere (on the frame, or past
  // the end of memory, the AVX2 rows leave it to the SSE2 rows).
  std::vector<FastState> states = {{false, 0, 0, false, true, 16}, {false, 0, 0, false, false, 16}};
  for (const uint32_t tpsm :
       {gs::PSMCT32, gs::PSMCT24, gs::PSMCT16, gs::PSMCT16S, gs::PSMT8, gs::PSMT4})
    for (const uint64_t filter : {0x0u, 0x60u})
      for (const bool fst : {false, true})
        for (int twice = 0; twice < 2; twice++)
          states.push_back({true, tpsm, filter, fst, twice == 0, 16});
  // Fog, which only the AVX2 rows take: untextured and with a 32-bit and an 8-bit texture.
  states.push_back({false, 0, 0, false, true, 16, true});
  for (const uint32_t tpsm : {gs::PSMCT32, gs::PSMT8})
    for (const uint64_t filter : {0x0u, 0x60u})
      for (const bool fst : {false, true})
        states.push_back({true, tpsm, filter, fst, true, 16, true});
  int round = 0;
  for (const FastState& state : states)
  {
    std::string what;
    const AdPacket scene = RandomScene(rng, what, &state);
    const std::vector<uint8_t> general = Draw(scene, image, PATHS[0], 1);
    round++;
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], round % 2 ? 4u : 1u}, std::pair{PATHS[2], round % 2 ? 1u : 4u}})
    {
      const std::vector<uint8_t> fast = Draw(scene, image, path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << what << (state.fst ? " UV" : " ST") << ", " << path.name << ", "
                               << threads << " threads: first difference at byte 0x" << std::hex
                               << first;
    }
  }
}

// Source-over blending, what textures are drawn with most, and each setting that changes what
// a blended pixel writes besides: an alpha test that fails pixels (each way of failing), a frame
// mask, PABE, FBA and a 24-bit frame; the scene's own register writes are set to each case.
TEST(GsTrianglePaths, SourceOverUnderMasksAndTestsMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(2468);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (size_t i = Z_PAGE * gs::PAGE_BYTES; i < (Z_PAGE + 70) * gs::PAGE_BYTES; i += 3)
    image[i] = 0;
  struct Case
  {
    const char* name;
    uint64_t test;  // TEST_1 bits beside the depth test's: ATE, ATST, AREF, AFAIL
    uint32_t fbmsk; // FRAME_1
    bool f24, pabe, fba;
  };
  auto alpha_test = [](uint64_t afail) { return 1 | (2u << 1) | (0x60u << 4) | (afail << 12); };
  const Case cases[] = {
      {"plain", 0, 0, false, false, false},
      {"alpha test, keep nothing", alpha_test(0), 0, false, false, false},
      {"alpha test, frame only", alpha_test(1), 0, false, false, false},
      {"alpha test, depth only", alpha_test(2), 0, false, false, false},
      {"alpha test, colour only", alpha_test(3), 0, false, false, false},
      {"frame mask", 0, 0x0F00F0F0u, false, false, false},
      {"PABE", 0, 0, false, true, false},
      {"FBA", 0, 0, false, false, true},
      {"24-bit frame", 0, 0, true, false, false},
  };
  for (const Case& c : cases)
    for (const bool fst : {false, true})
    {
      const FastState state{true, gs::PSMCT32, 0x60, fst, true, 40};
      std::string what;
      AdPacket scene = RandomScene(rng, what, &state);
      // The tag, then (value, register) pairs.
      for (size_t i = 2; i + 1 < scene.q.size(); i += 2)
      {
        uint64_t& v = scene.q[i];
        switch (scene.q[i + 1])
        {
        case gs::GS_ALPHA_1:
          v = 0x44 | (uint64_t{0x80} << 32);
          break;
        case gs::GS_TEST_1:
          v = (v & 0x70000) | c.test; // ZTE and ZTST kept
          break;
        case gs::GS_FRAME_1:
        {
          gs::FrameReg f;
          f.hex = v;
          f.set_PSM(c.f24 ? gs::PSMCT24 : gs::PSMCT32);
          f.set_FBMSK(c.fbmsk);
          v = f.hex;
          break;
        }
        case gs::GS_PABE:
          v = c.pabe;
          break;
        case gs::GS_FBA_1:
          v = c.fba;
          break;
        case gs::GS_PRIM:
          v |= 1 << 6; // ABE
          break;
        default:
          break;
        }
      }
      const std::vector<uint8_t> general = Draw(scene, image, PATHS[0], 1);
      const std::vector<uint8_t> fast = Draw(scene, image, PATHS[1], fst ? 4 : 1);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << c.name << (fst ? " UV" : " ST") << " (" << what
                               << "): first difference at byte 0x" << std::hex << first;
    }
}

// Long runs of small triangles, as a racer's frame sends them: the workers draw the first
// parts of the batch while the rest of the packet is read, a register changes halfway; under
// several of the specialised rows' states, against the general pipeline.
TEST(GsTrianglePaths, LongBatchesDrawnWhileThePacketGoesOnMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(2468);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (size_t i = Z_PAGE * gs::PAGE_BYTES; i < (Z_PAGE + 70) * gs::PAGE_BYTES; i += 3)
    image[i] = 0;
  const FastState states[] = {{true, gs::PSMCT32, 0x60, false, true, 0},
                              {true, gs::PSMT8, 0x0, true, true, 0},
                              {true, gs::PSMCT16, 0x0, false, true, 0},
                              {false, 0, 0, false, true, 0}};
  for (const FastState& state : states)
  {
    std::string what;
    AdPacket scene = RandomScene(rng, what, &state);
    // The whole frame, so most triangles reach the batch.
    gs::FrameReg f;
    f.set_FBW(FBW);
    f.set_PSM(&state - states == 1 ? gs::PSMCT24 : gs::PSMCT32);
    gs::ScissorReg sc;
    sc.set_SCAX1(FW - 1);
    sc.set_SCAY1(FH - 1);
    scene.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, sc.hex);
    gs::PrimReg p;
    p.set_PRIM(gs::PRIM_TRIANGLE);
    p.set_IIP(1);
    p.set_TME(state.tme);
    p.set_ABE(1);
    p.set_FST(state.fst);
    scene.Ad(gs::GS_PRIM, p.hex);
    const uint32_t ofx = (2048 - 40) * 16, ofy = (2048 - 30) * 16; // RandomScene's offset
    for (int tri = 0; tri < 2600; tri++)
    {
      if (tri == 1300)
        scene.Ad(gs::GS_ALPHA_1, 0x48 | (uint64_t{rng() & 0xFF} << 32));
      const int cx = static_cast<int>(rng() % (FW * 16)), cy = static_cast<int>(rng() % (FH * 16));
      for (int i = 0; i < 3; i++)
      {
        const float q = 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
        const int x = cx + static_cast<int>(rng() % 321) - 160,
                  y = cy + static_cast<int>(rng() % 321) - 160;
        scene.Ad(gs::GS_RGBAQ, (rng() & 0xFFFFFFFFu) | (Bits(q) << 32));
        scene.Ad(gs::GS_ST, Bits(static_cast<float>(rng() % 1000) / 500.0f * q) |
                                (Bits(static_cast<float>(rng() % 1000) / 500.0f * q) << 32));
        scene.Ad(gs::GS_UV, (rng() & 0x3FFF) | (uint64_t{rng() & 0x3FFF} << 16));
        scene.Ad(gs::GS_XYZ2,
                 static_cast<uint64_t>((ofx + static_cast<uint32_t>(x)) & 0xFFFF) |
                     (static_cast<uint64_t>((ofy + static_cast<uint32_t>(y)) & 0xFFFF) << 16) |
                     (uint64_t{rng()} << 32));
      }
    }
    const std::vector<uint8_t> general = Draw(scene, image, PATHS[0], 1);
    for (const DrawPath& path : {PATHS[1], PATHS[2]})
    {
      const std::vector<uint8_t> fast = Draw(scene, image, path, 4);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << what << ", " << path.name << ": first difference at byte 0x"
                               << std::hex << first;
    }
  }
}

// Programs put the next texture where the last one lay while triangles that read the last one
// still wait in the batch: each triangle keeps the texels it came with. Rounds of an upload into
// the texture's place (all of it, its lower half, or in two pieces with triangles between them)
// and blended triangles reading it, held as a DMA transfer holds them; now and then an upload
// into the frame itself, more uploads than one batch keeps copies of, or a round long enough to
// go to the workers while the packet goes on. The fast rows on one and four threads against the
// general pipeline, which draws each triangle as it comes.
TEST(GsTrianglePaths, TexturesReplacedUnderWaitingTrianglesKeepTheirTexels)
{
  enum Replace
  {
    WHOLE,
    LOWER_HALF,
    TWO_PIECES,
    INTO_FRAME
  };
  struct Case
  {
    const char* name;
    uint32_t tpsm;
    uint64_t filter;
    bool fst;
    Replace upload;
    int rounds, tris;
    uint64_t clamp; // CLAMP_1: the region modes reach past the texture's size
  };
  const uint64_t region_clamp = 2 | (2 << 2) | (uint64_t{150} << 14) | (uint64_t{100} << 34);
  const uint64_t region_repeat = 3 | (3 << 2) | (0x3F << 4) | (uint64_t{0x40} << 14) |
                                 (uint64_t{0x1F} << 24) | (uint64_t{0x20} << 34);
  const Case cases[] = {
      {"32-bit bilinear, whole, region clamp", gs::PSMCT32, 0x60, false, WHOLE, 6, 12,
       region_clamp},
      {"8-bit indexed, lower half, region repeat", gs::PSMT8, 0, true, LOWER_HALF, 6, 12,
       region_repeat},
      {"16-bit, in two pieces", gs::PSMCT16, 0, true, TWO_PIECES, 6, 12, 0},
      {"24-bit bilinear, into the frame now and then", gs::PSMCT24, 0x60, false, INTO_FRAME, 6, 12,
       0},
      {"32-bit, more uploads than copies", gs::PSMCT32, 0, false, WHOLE, 80, 2, 0},
      {"32-bit bilinear, a long round", gs::PSMCT32, 0x60, false, WHOLE, 3, 1100, 0},
  };
  constexpr uint32_t TBP = 0x2A00, TBW = 1, TSIZE = 64;
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 fill(1357);
  for (auto& b : image)
    b = static_cast<uint8_t>(fill());
  for (const Case& c : cases)
  {
    const uint32_t bits = c.tpsm == gs::PSMCT24 ? 24 : gs::GetPsmInfo(c.tpsm).bpp;
    auto scene = [&](gs::Gs& g)
    {
      std::mt19937 rng(2024);
      gs::FrameReg f;
      f.set_FBW(FBW);
      gs::ScissorReg sc;
      sc.set_SCAX1(FW - 1);
      sc.set_SCAY1(FH - 1);
      gs::ZbufReg z;
      z.set_ZBP(Z_PAGE);
      z.set_PSM(gs::PSMZ24 & 0xF);
      gs::Tex0Reg tex;
      tex.set_TBP0(TBP);
      tex.set_TBW(TBW);
      tex.set_PSM(c.tpsm);
      tex.set_TW(6);
      tex.set_TH(6);
      tex.set_TCC(1);
      tex.set_CBP(0x3800);
      tex.set_CLD(1);
      AdPacket setup;
      setup.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_ZBUF_1, z.hex).Ad(gs::GS_SCISSOR_1, sc.hex);
      // 16- and 24-bit texels take their alpha from TEXA: not 0, or blending would hide them.
      setup.Ad(gs::GS_TEST_1, 0x30000 | (3u << 17)).Ad(gs::GS_COLCLAMP, 1).Ad(gs::GS_ALPHA_1, 0x44);
      setup.Ad(gs::GS_TEXA, 0x80 | (uint64_t{0x40} << 32));
      setup.Ad(gs::GS_TEX0_1, tex.hex).Ad(gs::GS_TEX1_1, c.filter).Ad(gs::GS_CLAMP_1, c.clamp);
      setup.Send(g);
      tex.set_CLD(0); // the palette stays; a load would draw the batch
      // Vertices alone (`registers` false) go on with the last triangle's state.
      auto triangles = [&](int n, bool registers = true)
      {
        AdPacket a;
        gs::PrimReg p;
        p.set_PRIM(gs::PRIM_TRIANGLE);
        p.set_IIP(1);
        p.set_TME(1);
        p.set_ABE(1);
        p.set_FST(c.fst);
        if (registers)
          a.Ad(gs::GS_TEX0_1, tex.hex).Ad(gs::GS_PRIM, p.hex);
        const int size = n > 100 ? 40 : 400;
        for (int t = 0; t < n; t++)
        {
          const int cx = static_cast<int>(rng() % FW), cy = static_cast<int>(rng() % FH);
          for (int i = 0; i < 3; i++)
          {
            const float q = 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
            const int x = (cx + static_cast<int>(rng() % size) - size / 2) * 16,
                      y = (cy + static_cast<int>(rng() % size) - size / 2) * 16;
            a.Ad(gs::GS_RGBAQ, (rng() & 0xFFFFFFFFu) | (Bits(q) << 32));
            a.Ad(gs::GS_ST, Bits(static_cast<float>(rng() % 1000) / 1000.0f * q) |
                                (Bits(static_cast<float>(rng() % 1000) / 1000.0f * q) << 32));
            a.Ad(gs::GS_UV, (rng() % (TSIZE * 16)) | (uint64_t{rng() % (TSIZE * 16)} << 16));
            a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(std::clamp(x, 0, 0xFFFF)) |
                                  (static_cast<uint64_t>(std::clamp(y, 0, 0xFFFF)) << 16) |
                                  (uint64_t{rng()} << 32));
          }
        }
        a.Send(g, gs::Path::PATH1);
      };
      for (int round = 0; round < c.rounds; round++)
      {
        const uint32_t rows = c.upload == LOWER_HALF ? TSIZE / 2 : TSIZE, y0 = TSIZE - rows;
        std::vector<uint8_t> texels(TSIZE * rows * bits / 8);
        for (auto& b : texels)
          b = static_cast<uint8_t>(rng());
        if (c.upload == INTO_FRAME && round % 2 == 1)
        {
          // Over a corner of the frame the waiting triangles draw into.
          std::vector<uint8_t> pixels(32 * 32 * 4);
          for (auto& b : pixels)
            b = static_cast<uint8_t>(rng());
          Upload(g, 0, FBW, gs::PSMCT32, 0, 0, 32, 32, pixels.data(), pixels.size());
        }
        if (c.upload == TWO_PIECES)
        {
          // The image data in two writes, with triangles reading the half-replaced texture
          // between them, and after them triangles with no register written since.
          gs::BitbltbufReg b;
          b.set_DBP(TBP);
          b.set_DBW(TBW);
          b.set_DPSM(c.tpsm);
          gs::TrxregReg r;
          r.set_RRW(TSIZE);
          r.set_RRH(TSIZE);
          AdPacket start;
          start.Ad(gs::GS_BITBLTBUF, b.hex)
              .Ad(gs::GS_TRXPOS, 0)
              .Ad(gs::GS_TRXREG, r.hex)
              .Ad(gs::GS_TRXDIR, 0);
          start.Send(g);
          const size_t qwc = texels.size() / 16;
          std::vector<uint8_t> data(16 + texels.size());
          gs::GifTag tag;
          tag.lo.set_NLOOP(qwc);
          tag.lo.set_EOP(1);
          tag.lo.set_FLG(gs::GIF_IMAGE);
          std::memcpy(data.data(), &tag, 16);
          std::memcpy(data.data() + 16, texels.data(), texels.size());
          g.GifWrite(gs::Path::PATH3, data.data(), 1 + qwc / 2);
          triangles(c.tris / 2);
          g.GifWrite(gs::Path::PATH3, data.data() + 16 * (1 + qwc / 2), qwc - qwc / 2);
          triangles(c.tris, false);
        }
        else
        {
          Upload(g, TBP, TBW, c.tpsm, 0, y0, TSIZE, rows, texels.data(), texels.size());
          triangles(c.tris);
        }
      }
    };
    auto draw = [&](const DrawPath& path, unsigned threads)
    {
      auto g = MakeGs(path);
      g->SetDrawThreads(threads);
      std::memcpy(g->Memory().Bytes(), image.data(), image.size());
      g->HoldTriangles();
      scene(*g);
      g->ReleaseTriangles();
      return std::vector<uint8_t>(g->Memory().Bytes(), g->Memory().Bytes() + gs::LOCAL_MEMORY_SIZE);
    };
    const std::vector<uint8_t> general = draw(PATHS[0], 1);
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], 1u}, std::pair{PATHS[1], 4u}, std::pair{PATHS[2], 4u}})
    {
      const std::vector<uint8_t> fast = draw(path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << c.name << ", " << path.name << ", " << threads
                               << " threads: first difference at byte 0x" << std::hex << first;
    }
  }
}

// Small 32- and 24-bit textures that repeat or clamp each way, bilinear, as a racer tiles its
// water and walls and stretches its backdrop: the batch's states take turns between textures
// (some read the same one, some one of the same place and size in another format, alpha
// expansion or wrap mode), with one Q per triangle or Q varying, ST and UV, a long run that goes
// to the workers while the packet goes on, and textures from one texel up to 64 x 64 (magnified
// far and minified), coordinates from below zero to past the far edge; the fast rows on one and
// four threads against the general pipeline.
TEST(GsTrianglePaths, SmallRepeatingAndClampedTexturesMatchThePixelPipeline)
{
  struct Texture
  {
    uint32_t tbp, psm, tw, th; // TW and TH as their logarithms
    uint64_t texa;
    uint64_t clamp = 0; // WMS | WMT << 2: 0 repeat, 1 clamp
  };
  struct Case
  {
    const char* name;
    bool fst, flat_q;
    int tris, size;                // triangles a turn, and their reach in pixels
    std::vector<Texture> textures; // the states' turns, in order
  };
  const uint64_t texa = 0x80 | (uint64_t{0x40} << 32), texa_aem = texa | (1u << 15);
  const Texture a64{0x2A00, gs::PSMCT32, 6, 6, texa}, b64{0x2B00, gs::PSMCT32, 6, 6, texa};
  const Case cases[] = {
      {"64 x 64, 32-bit, one Q", false, true, 60, 200, {a64, b64, a64}},
      {"32 x 8 and 8 x 32, 24-bit with and without alpha expansion, Q varying",
       false,
       false,
       40,
       160,
       {{0x2A00, gs::PSMCT24, 5, 3, texa},
        {0x2A00, gs::PSMCT24, 5, 3, texa_aem},
        {0x2A00, gs::PSMCT24, 3, 5, texa},
        {0x2A00, gs::PSMCT32, 5, 3, texa}}},
      {"one texel, 1 x 16 and 16 x 1, UV",
       true,
       false,
       40,
       120,
       {{0x2A00, gs::PSMCT32, 0, 0, texa},
        {0x2A00, gs::PSMCT32, 0, 4, texa},
        {0x2A00, gs::PSMCT32, 4, 0, texa}}},
      {"64 x 64, a long run to the workers, minified",
       false,
       true,
       1200,
       40,
       {b64, {0x2A00, gs::PSMCT24, 6, 6, texa}}},
      {"64 x 64 clamped both ways, then the same texture repeating, one Q",
       false,
       true,
       60,
       200,
       {{0x2A00, gs::PSMCT32, 6, 6, texa, 1 | (1 << 2)},
        a64,
        {0x2A00, gs::PSMCT32, 6, 6, texa, 1 | (1 << 2)}}},
      {"32 x 8 clamped across and repeating down, 8 x 32 the other way, 24-bit, Q varying",
       false,
       false,
       40,
       160,
       {{0x2A00, gs::PSMCT24, 5, 3, texa, 1},
        {0x2A00, gs::PSMCT24, 3, 5, texa_aem, 1 << 2},
        {0x2A00, gs::PSMCT32, 5, 3, texa, 1}}},
      {"one texel and 16 x 1 clamped, UV",
       true,
       false,
       40,
       120,
       {{0x2A00, gs::PSMCT32, 0, 0, texa, 1 | (1 << 2)},
        {0x2A00, gs::PSMCT32, 4, 0, texa, 1 | (1 << 2)}}},
  };
  const std::vector<uint8_t> image = WaterMemory(97531);
  for (const Case& c : cases)
  {
    std::mt19937 rng(8642);
    AdPacket scene = WaterSceneStart();
    for (const Texture& t : c.textures)
    {
      scene.Ad(gs::GS_CLAMP_1, t.clamp);
      gs::Tex0Reg tex;
      tex.set_TBP0(t.tbp);
      tex.set_TBW(1);
      tex.set_PSM(t.psm);
      tex.set_TW(t.tw);
      tex.set_TH(t.th);
      tex.set_TCC(1);
      scene.Ad(gs::GS_TEXA, t.texa).Ad(gs::GS_TEX0_1, tex.hex);
      gs::PrimReg p;
      p.set_PRIM(gs::PRIM_TRIANGLE);
      p.set_IIP(1);
      p.set_TME(1);
      p.set_ABE(1);
      p.set_FST(c.fst);
      scene.Ad(gs::GS_PRIM, p.hex);
      for (int tri = 0; tri < c.tris; tri++)
      {
        const int cx = static_cast<int>(rng() % FW), cy = static_cast<int>(rng() % FH);
        const float flat = 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
        for (int i = 0; i < 3; i++)
        {
          const float q = c.flat_q ? flat : 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
          const int x = (cx + static_cast<int>(rng() % c.size) - c.size / 2) * 16,
                    y = (cy + static_cast<int>(rng() % c.size) - c.size / 2) * 16;
          scene.Ad(gs::GS_RGBAQ, (rng() & 0xFFFFFFFFu) | (Bits(q) << 32));
          // Up to three repeats each way, from below zero.
          scene.Ad(gs::GS_ST,
                   Bits((static_cast<float>(rng() % 3000) / 1000.0f - 1.0f) * q) |
                       (Bits((static_cast<float>(rng() % 3000) / 1000.0f - 1.0f) * q) << 32));
          scene.Ad(gs::GS_UV, (rng() & 0x3FFF) | (uint64_t{rng() & 0x3FFF} << 16));
          scene.Ad(gs::GS_XYZ2, static_cast<uint64_t>(std::clamp(x, 0, 0xFFFF)) |
                                    (static_cast<uint64_t>(std::clamp(y, 0, 0xFFFF)) << 16) |
                                    (uint64_t{rng()} << 32));
        }
      }
    }
    auto draw = [&](const DrawPath& path, unsigned threads)
    {
      auto g = MakeGs(path);
      g->SetDrawThreads(threads);
      std::memcpy(g->Memory().Bytes(), image.data(), image.size());
      g->HoldTriangles();
      AdPacket copy = scene;
      copy.Send(*g, gs::Path::PATH1);
      g->ReleaseTriangles();
      return std::vector<uint8_t>(g->Memory().Bytes(), g->Memory().Bytes() + gs::LOCAL_MEMORY_SIZE);
    };
    const std::vector<uint8_t> general = draw(PATHS[0], 1);
    size_t changed = 0;
    for (size_t i = 0; i < image.size(); i++)
      changed += general[i] != image[i];
    EXPECT_GT(changed, 10000u) << c.name;
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], 1u}, std::pair{PATHS[1], 4u}, std::pair{PATHS[2], 1u}})
    {
      const std::vector<uint8_t> fast = draw(path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << c.name << ", " << path.name << ", " << threads
                               << " threads: first difference at byte 0x" << std::hex << first;
    }
  }
}

// Triangles whose texel coordinates reach from well inside the range where the queued rows
// floor them without SafeFloor's clamp to past the clamp's 2^26 sixteenths, either sign, with one
// Q and with Q varying, and those whose coordinates are infinite or NaN: the
// fast rows (one and four threads) and the SSE2 rows against the general pipeline. Past the clamp
// the texel a pixel gets depends on it, so a bound that lets such a triangle skip the clamp shows
// here.
TEST(GsTrianglePaths, TexelCoordinatesNearAndPastTheClampMatchThePixelPipeline)
{
  // Q: every vertex's, or with `spread` each vertex's times 1 - spread .. 1.
  struct Case
  {
    const char* name;
    float q, spread;
    double reach; // the largest |S / Q| and |T / Q| in sixteenths of a texel (0: `special`)
    float special;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"inside: 2^20 sixteenths", 0.75f, 0, 1048576.0, 0},
      {"just inside the bound: 2^24.9 sixteenths", 1.0f, 0, 31000000.0, 0},
      {"about the bound: 2^25 sixteenths", 0.5f, 0, 33554432.0, 0},
      {"about the clamp: 2^26 sixteenths", 1.0f, 0, 67108864.0, 0},
      {"past the clamp: 2^28 sixteenths", 2.0f, 0, 268435456.0, 0},
      {"S infinite", 1.0f, 0, 0, inf},
      {"S minus infinity", 1.0f, 0, 0, -inf},
      {"S NaN", 1.0f, 0, 0, std::numeric_limits<float>::quiet_NaN()},
      {"Q varying, inside: 2^20 sixteenths", 1.0f, 0.5f, 1048576.0, 0},
      {"Q varying, past the clamp: 2^28 sixteenths", 1.0f, 0.9f, 268435456.0, 0},
      {"Q varying, S NaN", 1.0f, 0.5f, 0, std::numeric_limits<float>::quiet_NaN()},
  };
  const std::vector<uint8_t> image = WaterMemory(24680);
  for (const Case& c : cases)
  {
    std::mt19937 rng(1357);
    AdPacket scene = WaterSceneStart();
    // 32 x 64 repeating and 64 x 64 clamped (footprints), 256 x 256 repeating (texels fetched).
    struct Texture
    {
      uint32_t tw, th;
      uint64_t clamp;
    };
    for (const Texture& t : {Texture{5, 6, 0}, Texture{6, 6, 1 | (1 << 2)}, Texture{8, 8, 0}})
    {
      gs::Tex0Reg tex;
      tex.set_TBP0(0x2A00);
      tex.set_TBW(4);
      tex.set_PSM(gs::PSMCT32);
      tex.set_TW(t.tw);
      tex.set_TH(t.th);
      tex.set_TCC(1);
      scene.Ad(gs::GS_CLAMP_1, t.clamp).Ad(gs::GS_TEX0_1, tex.hex);
      gs::PrimReg p;
      p.set_PRIM(gs::PRIM_TRIANGLE);
      p.set_IIP(1);
      p.set_TME(1);
      p.set_ABE(1);
      scene.Ad(gs::GS_PRIM, p.hex);
      for (int tri = 0; tri < 40; tri++)
      {
        const int cx = static_cast<int>(rng() % FW), cy = static_cast<int>(rng() % FH);
        for (int i = 0; i < 3; i++)
        {
          const int x = (cx + static_cast<int>(rng() % 160) - 80) * 16,
                    y = (cy + static_cast<int>(rng() % 160) - 80) * 16;
          const float q = c.q * (1.0f - c.spread * static_cast<float>(rng() % 1001) / 1000.0f);
          // S / Q and T / Q from -reach to reach.
          auto coordinate = [&](uint32_t size_log)
          {
            if (c.reach == 0)
              return rng() % 2 ? c.special : 0.5f;
            const double unit = static_cast<double>(rng() % 2001) / 1000.0 - 1.0;
            return static_cast<float>(unit * c.reach / (16 << size_log) * q);
          };
          const float s_coord = coordinate(t.tw), t_coord = coordinate(t.th);
          scene.Ad(gs::GS_RGBAQ, (rng() & 0xFFFFFFFFu) | (Bits(q) << 32));
          scene.Ad(gs::GS_ST, Bits(s_coord) | (Bits(t_coord) << 32));
          scene.Ad(gs::GS_XYZ2, static_cast<uint64_t>(std::clamp(x, 0, 0xFFFF)) |
                                    (static_cast<uint64_t>(std::clamp(y, 0, 0xFFFF)) << 16) |
                                    (uint64_t{rng()} << 32));
        }
      }
    }
    const std::vector<uint8_t> general = Draw(scene, image, PATHS[0], 1);
    size_t changed = 0;
    for (size_t i = 0; i < image.size(); i++)
      changed += general[i] != image[i];
    EXPECT_GT(changed, 10000u) << c.name;
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], 1u}, std::pair{PATHS[1], 4u}, std::pair{PATHS[2], 1u}})
    {
      const std::vector<uint8_t> fast = Draw(scene, image, path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << c.name << ", " << path.name << ", " << threads
                               << " threads: first difference at byte 0x" << std::hex << first;
    }
  }
}

// Pictures and layers sent as textured quads (two triangles or a strip), where the texture row
// is the same along each frame row when the quad is upright and Q constant: every format,
// filter, wrap mode, ST and UV, Q exactly and nearly constant, scaled up, down, far down and
// mirrored, tilted, flat and Gouraud colours, with and without source-over blending, clipped by
// the scissor; the fast rows on one and four threads and the SSE2 rows against the general
// pipeline.
TEST(GsTrianglePaths, PicturesAsTrianglesMatchThePixelPipeline)
{
  enum Q
  {
    Q_ONE,
    Q_CONSTANT,
    Q_NEARLY,
    Q_UV
  };
  enum Look
  {
    DECAL,
    GREY,
    TINTED,
    GOURAUD_ROWS,
    GOURAUD_DECAL,
    GOURAUD_ANY
  };
  struct Case
  {
    uint32_t tpsm;
    bool bilinear;
    Q q;
    uint32_t wrap; // both ways
    double scale;  // texels per pixel (negative: mirrored)
    Look look;
    int blend; // 0 none, 1 source over, 2 another
    bool tilted, depth_written;
    bool aligned; // corners on whole pixels, coordinates on whole texels
  };
  const Case cases[] = {
      {gs::PSMT8, true, Q_ONE, 1, 0.8, GREY, 1, false, false, false},
      {gs::PSMT8, true, Q_CONSTANT, 0, 1.25, DECAL, 1, false, false, false},
      {gs::PSMT8, false, Q_ONE, 0, 0.8, DECAL, 0, false, false, false},
      {gs::PSMT8, true, Q_UV, 0, 1.0, GREY, 1, false, false, false},
      {gs::PSMT4, true, Q_ONE, 0, 0.6, DECAL, 1, false, false, false},
      {gs::PSMT4, false, Q_UV, 1, 1.5, GREY, 0, false, false, false},
      {gs::PSMCT32, true, Q_CONSTANT, 1, -0.9, GREY, 1, false, false, false},
      {gs::PSMCT32, false, Q_ONE, 2, 1.1, DECAL, 1, false, false, false},
      {gs::PSMCT32, true, Q_ONE, 3, 0.7, DECAL, 0, false, false, false},
      {gs::PSMCT24, true, Q_CONSTANT, 0, 0.9, DECAL, 1, false, false, false},
      {gs::PSMCT24, false, Q_UV, 2, 1.0, GREY, 1, false, false, false},
      {gs::PSMCT16, true, Q_ONE, 3, -1.3, GREY, 1, false, false, false},
      {gs::PSMCT16S, true, Q_UV, 1, 0.75, DECAL, 0, false, false, false},
      {gs::PSMCT16, false, Q_CONSTANT, 2, 2.0, DECAL, 1, false, false, false},
      // Far down: each row's texels lie too far apart for the column blend.
      {gs::PSMT8, true, Q_ONE, 0, 11.0, GREY, 1, false, false, false},
      {gs::PSMCT32, true, Q_UV, 0, -9.0, DECAL, 1, false, false, false},
      // On whole pixels and texels, sizes a multiple of five: every fifth pixel's coordinate
      // is a whole sixteenth of a texel, where the sums' last bits decide the texel.
      {gs::PSMCT32, true, Q_ONE, 0, 0.8, DECAL, 0, false, false, true},
      {gs::PSMT8, false, Q_ONE, 0, 1.2, GREY, 1, false, false, true},
      {gs::PSMT8, true, Q_UV, 1, 0.8, GREY, 1, false, false, true},
      {gs::PSMCT16, false, Q_UV, 0, 2.4, DECAL, 0, false, false, true},
      {gs::PSMCT32, false, Q_ONE, 0, -0.8, DECAL, 0, false, false, true},
      // Q nearly constant, a tilted quad, other colours and states: the queued rows.
      {gs::PSMT8, true, Q_NEARLY, 1, 0.8, GREY, 1, false, false, false},
      {gs::PSMCT32, true, Q_NEARLY, 0, 1.0, DECAL, 0, false, false, false},
      {gs::PSMT8, true, Q_ONE, 1, 0.8, GREY, 1, true, false, false},
      {gs::PSMCT16, true, Q_UV, 0, 1.2, DECAL, 1, true, false, false},
      {gs::PSMT8, true, Q_ONE, 0, 0.8, TINTED, 1, false, false, false},
      {gs::PSMCT32, true, Q_CONSTANT, 0, 0.8, GOURAUD_ROWS, 1, false, false, false},
      {gs::PSMT4, true, Q_UV, 1, 1.1, GOURAUD_DECAL, 1, false, false, false},
      {gs::PSMT8, false, Q_ONE, 0, 0.9, GOURAUD_ANY, 1, false, false, false},
      {gs::PSMCT32, true, Q_ONE, 0, 0.8, GREY, 2, false, false, false},
      {gs::PSMT8, true, Q_ONE, 1, 0.8, DECAL, 1, false, true, false},
  };
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(1357);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const uint32_t ofx = (2048 - 40) * 16, ofy = (2048 - 30) * 16;
  for (const Case& c : cases)
  {
    AdPacket a;
    gs::FrameReg f;
    f.set_FBW(FBW);
    gs::ZbufReg z;
    z.set_ZBP(Z_PAGE);
    z.set_PSM(gs::PSMZ24 & 0xF);
    z.set_ZMSK(!c.depth_written);
    gs::ScissorReg sc;
    const uint32_t x0 = pick(2) ? 0 : rng() % 200, y0 = pick(2) ? 0 : rng() % 150;
    sc.set_SCAX0(x0);
    sc.set_SCAY0(y0);
    sc.set_SCAX1(pick(2) ? FW - 1 : std::min<uint32_t>(FW - 1, x0 + 100 + rng() % 400));
    sc.set_SCAY1(pick(2) ? FH - 1 : std::min<uint32_t>(FH - 1, y0 + 100 + rng() % 250));
    gs::TestReg t;
    t.set_ZTE(1);
    t.set_ZTST(1);
    if (pick(3) == 0)
    {
      t.set_ATE(1);
      t.set_ATST(1); // always
    }
    gs::Tex0Reg tex;
    tex.set_TBP0(0x2A00);
    tex.set_TW(6 + pick(4));
    tex.set_TH(6 + pick(4));
    tex.set_TBW(std::max(1u, (1u << tex.TW()) / 64));
    tex.set_PSM(c.tpsm);
    tex.set_TCC(pick(10) < 7);
    tex.set_TFX(c.look == DECAL || c.look == GOURAUD_DECAL ? 1 : 0);
    tex.set_CBP(0x3800);
    tex.set_CPSM(pick(2) ? gs::PSMCT32 : gs::PSMCT16);
    tex.set_CSA(pick(32));
    tex.set_CLD(1);
    gs::ClampReg cl;
    cl.set_WMS(c.wrap);
    cl.set_WMT(c.wrap);
    const uint32_t tw = 1u << tex.TW(), th = 1u << tex.TH();
    cl.set_MINU(c.wrap == 3 ? tw - 1 - (rng() % tw & 0x30) : rng() % (tw / 2));
    cl.set_MAXU(c.wrap == 3 ? rng() % tw & 0x30 : tw / 2 + rng() % (tw / 2));
    cl.set_MINV(c.wrap == 3 ? th - 1 - (rng() % th & 0x30) : rng() % (th / 2));
    cl.set_MAXV(c.wrap == 3 ? rng() % th & 0x30 : th / 2 + rng() % (th / 2));
    const uint64_t alpha = c.blend == 1   ? 0x44
                           : c.blend == 2 ? (0 | (2 << 2) | (2 << 4) | (1 << 6))
                                          : 0;
    a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_ZBUF_1, z.hex).Ad(gs::GS_SCISSOR_1, sc.hex);
    a.Ad(gs::GS_XYOFFSET_1, ofx | (uint64_t{ofy} << 32)).Ad(gs::GS_TEST_1, t.hex);
    a.Ad(gs::GS_COLCLAMP, pick(10) < 8)
        .Ad(gs::GS_PABE, pick(5) == 0)
        .Ad(gs::GS_FBA_1, pick(5) == 0);
    a.Ad(gs::GS_TEXA, (rng() & 0xFF) | (uint64_t{rng() & 0xFF} << 32) | (pick(2) ? 1u << 15 : 0));
    a.Ad(gs::GS_CLAMP_1, cl.hex).Ad(gs::GS_ALPHA_1, alpha | (uint64_t{rng() & 0xFF} << 32));
    a.Ad(gs::GS_TEX0_1, tex.hex).Ad(gs::GS_TEX1_1, c.bilinear ? 0x60 : 0);
    gs::PrimReg p;
    p.set_TME(1);
    p.set_ABE(c.blend != 0);
    p.set_FST(c.q == Q_UV);
    p.set_IIP(c.look >= GOURAUD_ROWS);
    for (int quad = 0; quad < 5; quad++)
    {
      const bool strip = quad % 2 == 1;

      p.set_PRIM(strip ? gs::PRIM_TRIANGLE_STRIP : gs::PRIM_TRIANGLE);
      a.Ad(gs::GS_PRIM, p.hex);
      // Corners A B / C D in window pixels (sixteenths), some left of and above the frame.
      // The last quad tall and narrow, so its rows' left ends stay put for several rows.
      const int w16 = c.aligned ? (8 + pick(100)) * 80
                                : (quad == 4 ? 12 + pick(30) : 40 + pick(500)) * 16 + pick(16);
      const int h16 = c.aligned ? (6 + pick(60)) * 80
                                : (quad == 4 ? 200 + pick(200) : 30 + pick(300)) * 16 + pick(16);
      const int qx = static_cast<int>(ofx) + (static_cast<int>(sc.SCAX0()) - 40 +
                                              pick(static_cast<int>(sc.SCAX1() - sc.SCAX0()))) *
                                                 16;
      const int qy = static_cast<int>(ofy) + (static_cast<int>(sc.SCAY0()) - 30 +
                                              pick(static_cast<int>(sc.SCAY1() - sc.SCAY0()))) *
                                                 16;
      const int xs[4] = {qx, qx + w16, qx, qx + w16}, ys[4] = {qy, qy, qy + h16, qy + h16};
      const int lean = c.tilted ? 8 + pick(64) : 0; // sixteenths of a pixel
      // Texel coordinates at A and their steps across and down.
      const double u0 = static_cast<double>(pick(static_cast<int>(tw) * 2)) - tw / 2.0 +
                        (c.aligned ? 0 : pick(16) / 16.0);
      const double v0 = static_cast<double>(pick(static_cast<int>(th) * 2)) - th / 2.0 +
                        (c.aligned ? 0 : pick(16) / 16.0);
      const double du = c.scale * w16 / 16.0, dv = std::fabs(c.scale) * h16 / 16.0;
      const float q = c.q == Q_ONE ? 1.0f : 0.3f + static_cast<float>(pick(1000)) / 400.0f;
      const uint32_t top = 0x80808080u & (c.look == TINTED ? 0xFFFF70FFu : ~0u);
      const uint32_t alpha_top = rng() & 0xFF, alpha_bottom = rng() & 0xFF;
      // (A, B, C), (B, D, C), or split the other way, (A, B, D), (A, D, C): a left edge that
      // moves right down the triangle.
      const int lists[2][6] = {{0, 1, 2, 1, 3, 2}, {0, 1, 3, 0, 3, 2}};
      const int* const list = lists[quad == 4];
      for (int n = 0; n < (strip ? 4 : 6); n++)
      {
        const int i = strip ? n : list[n];
        const bool right = i & 1, bottom = i >= 2;
        const double u = u0 + (right ? du : 0), v = v0 + (bottom ? dv : 0);
        float qv = q;
        if (c.q == Q_NEARLY && i == 3)
          qv = std::nextafter(q, 2.0f);
        uint32_t colour = (top & 0xFFFFFF) | (alpha_top << 24);
        if (c.look >= GOURAUD_ROWS && bottom)
          colour = c.look == GOURAUD_ANY ? rng()
                                         : (c.look == GOURAUD_ROWS ? 0x808080u : rng() & 0xFFFFFF) |
                                               (alpha_bottom << 24);
        a.Ad(gs::GS_RGBAQ, colour | (Bits(qv) << 32));
        if (c.q == Q_UV)
        {
          const uint64_t uu = static_cast<uint64_t>(std::clamp(u + tw, 0.0, 1023.0) * 16);
          const uint64_t vvv = static_cast<uint64_t>(std::clamp(v + th, 0.0, 1023.0) * 16);
          a.Ad(gs::GS_UV, uu | (vvv << 16));
        }
        else
          a.Ad(gs::GS_ST, Bits(static_cast<float>(u / tw) * qv) |
                              (Bits(static_cast<float>(v / th) * qv) << 32));
        const int x = xs[i] + (bottom ? lean : 0), y = ys[i] + (right ? lean : 0);
        a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(x & 0xFFFF) |
                              (static_cast<uint64_t>(y & 0xFFFF) << 16) | (uint64_t{rng()} << 32));
      }
    }
    const std::string what = std::string(gs::PsmName(c.tpsm)) +
                             (c.bilinear ? " bilinear" : " point") + " q " + std::to_string(c.q) +
                             " wrap " + std::to_string(c.wrap) + " scale " +
                             std::to_string(c.scale) + " look " + std::to_string(c.look) +
                             " blend " + std::to_string(c.blend) + (c.tilted ? " tilted" : "");
    const std::vector<uint8_t> general = Draw(a, image, PATHS[0], 1);
    size_t changed = 0;
    for (size_t i = 0; i < image.size(); i++)
      changed += general[i] != image[i];
    EXPECT_GT(changed, 1000u) << what;
    for (const auto& [path, threads] :
         {std::pair{PATHS[1], 1u}, std::pair{PATHS[1], 4u}, std::pair{PATHS[2], 1u}})
    {
      const std::vector<uint8_t> fast = Draw(a, image, path, threads);
      const auto [differing, first] = Differences(fast, general);
      EXPECT_EQ(differing, 0u) << what << ", " << path.name << ", " << threads
                               << " threads: first difference at byte 0x" << std::hex << first;
    }
  }
}

// A region clamp whose MIN is past its MAX: every way of drawing takes MAX, whatever the
// coordinate, nearest or filtered, sprite or triangles (the per-pixel path and the lanes agree).
TEST(GsTrianglePaths, ARegionClampWithMinimumPastMaximumTakesTheMaximum)
{
  struct Case
  {
    const char* name;
    uint32_t minu, maxu, minv, maxv;
  };
  const Case cases[] = {
      {"both ways inside the texture", 11, 4, 9, 3},
      {"MAX past the texture", 60, 40, 50, 33},
      {"MIN at the register's top", 0x3FF, 7, 0x3FF, 12},
  };
  constexpr uint32_t TBP = 0x2A00, TBW = 1, TEX = 64;
  std::vector<uint32_t> texels(TEX * TEX);
  for (uint32_t y = 0; y < TEX; y++)
    for (uint32_t x = 0; x < TEX; x++)
      texels[y * TEX + x] = 0x80000000u | (y << 16) | (x << 8) | 0x5A;
  for (const Case& c : cases)
    for (const DrawPath& path : PATHS)
      for (const uint64_t filter : {uint64_t{0}, uint64_t{0x60}})
      {
        auto g = MakeGs(path);
        std::memset(g->Memory().Bytes(), 0, gs::LOCAL_MEMORY_SIZE);
        Upload(*g, TBP, TBW, gs::PSMCT32, 0, 0, TEX, TEX, texels.data(), texels.size() * 4);
        gs::FrameReg f;
        f.set_FBW(FBW);
        gs::ScissorReg sc;
        sc.set_SCAX1(FW - 1);
        sc.set_SCAY1(FH - 1);
        gs::ZbufReg z;
        z.set_ZBP(Z_PAGE);
        z.set_ZMSK(1);
        gs::Tex0Reg tex;
        tex.set_TBP0(TBP);
        tex.set_TBW(TBW);
        tex.set_PSM(gs::PSMCT32);
        tex.set_TW(4);
        tex.set_TH(4);
        tex.set_TCC(1);
        tex.set_TFX(1);
        gs::ClampReg cl;
        cl.set_WMS(2);
        cl.set_WMT(2);
        cl.set_MINU(c.minu);
        cl.set_MAXU(c.maxu);
        cl.set_MINV(c.minv);
        cl.set_MAXV(c.maxv);
        AdPacket a;
        a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, sc.hex).Ad(gs::GS_ZBUF_1, z.hex);
        a.Ad(gs::GS_TEST_1, 0x30000).Ad(gs::GS_COLCLAMP, 1);
        a.Ad(gs::GS_TEX0_1, tex.hex).Ad(gs::GS_TEX1_1, filter).Ad(gs::GS_CLAMP_1, cl.hex);
        // The coordinates run over the whole texture and past it: 0 to 48 texels across 64
        // pixels, a sprite on the left and two triangles on the right.
        auto vertex = [&](int x, int y, int u, int v)
        {
          a.Ad(gs::GS_UV, static_cast<uint64_t>(u * 16) | (static_cast<uint64_t>(v * 16) << 16));
          a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(x * 16) | (static_cast<uint64_t>(y * 16) << 16));
        };
        gs::PrimReg p;
        p.set_PRIM(gs::PRIM_SPRITE);
        p.set_TME(1);
        p.set_FST(1);
        a.Ad(gs::GS_PRIM, p.hex).Ad(gs::GS_RGBAQ, 0x80808080);
        vertex(8, 8, 0, 0);
        vertex(72, 72, 48, 48);
        p.set_PRIM(gs::PRIM_TRIANGLE_STRIP);
        a.Ad(gs::GS_PRIM, p.hex);
        vertex(100, 8, 0, 0);
        vertex(164, 8, 48, 0);
        vertex(100, 72, 0, 48);
        vertex(164, 72, 48, 48);
        a.Send(*g);
        const uint32_t want = g->Memory().ReadPixel(gs::PSMCT32, c.maxu, c.maxv, TBP, TBW);
        int wrong = 0;
        for (const uint32_t x0 : {8u, 100u})
          for (uint32_t y = 8; y < 72; y++)
            for (uint32_t x = x0; x < x0 + 64; x++)
            {
              const uint32_t v = g->Memory().ReadPixel(gs::PSMCT32, x, y, 0, FBW);
              if (v != want && wrong++ < 3)
                ADD_FAILURE() << c.name << ", " << path.name << ", filter 0x" << std::hex << filter
                              << ": pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                              << v << ", not 0x" << want;
            }
        EXPECT_EQ(wrong, 0) << c.name << ", " << path.name << ", filter " << filter;
      }
}

// A grid of quads whose inner corners are moved off the pixel grid, each quad two triangles
// sharing the diagonal, drawn additively onto black: every pixel of the rectangle gets exactly
// one triangle's colour (no gaps along shared edges, none drawn twice), and nothing outside it.
TEST(GsTrianglePaths, AdjacentTrianglesCoverEachPixelOnce)
{
  constexpr int X0 = 37, Y0 = 21, CELLS_X = 9, CELLS_Y = 7, CELL = 23;
  std::mt19937 rng(99);
  int cx[CELLS_X + 1][CELLS_Y + 1], cy[CELLS_X + 1][CELLS_Y + 1];
  for (int i = 0; i <= CELLS_X; i++)
    for (int j = 0; j <= CELLS_Y; j++)
    {
      const bool inner_x = i > 0 && i<CELLS_X, inner_y = j> 0 && j < CELLS_Y;
      cx[i][j] = (X0 + i * CELL) * 16 + (inner_x ? static_cast<int>(rng() % 121) - 60 : 0);
      cy[i][j] = (Y0 + j * CELL) * 16 + (inner_y ? static_cast<int>(rng() % 121) - 60 : 0);
    }
  for (const DrawPath& path : PATHS)
    for (const uint32_t kind : {gs::PRIM_TRIANGLE, gs::PRIM_TRIANGLE_STRIP})
    {
      auto g = MakeGs(path);
      std::memset(g->Memory().Bytes(), 0, gs::LOCAL_MEMORY_SIZE);
      gs::FrameReg f;
      f.set_FBW(FBW);
      gs::ScissorReg s;
      s.set_SCAX1(FW - 1);
      s.set_SCAY1(FH - 1);
      gs::ZbufReg z;
      z.set_ZBP(Z_PAGE);
      z.set_ZMSK(1);
      AdPacket a;
      a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, s.hex).Ad(gs::GS_ZBUF_1, z.hex);
      a.Ad(gs::GS_TEST_1, 0x30000).Ad(gs::GS_COLCLAMP, 1);
      // Cs * FIX + Cd with FIX 128: one triangle adds its colour once.
      a.Ad(gs::GS_ALPHA_1, 0 | (2 << 2) | (2 << 4) | (1 << 6) | (uint64_t{128} << 32));
      a.Ad(gs::GS_RGBAQ, 0x80010101);
      auto xyz = [&](int i, int j)
      { return static_cast<uint64_t>(cx[i][j]) | (static_cast<uint64_t>(cy[i][j]) << 16); };
      for (int j = 0; j < CELLS_Y; j++)
      {
        gs::PrimReg p;
        p.set_PRIM(kind);
        p.set_ABE(1);
        a.Ad(gs::GS_PRIM, p.hex);
        if (kind == gs::PRIM_TRIANGLE_STRIP)
          for (int i = 0; i <= CELLS_X; i++)
            a.Ad(gs::GS_XYZ2, xyz(i, j)).Ad(gs::GS_XYZ2, xyz(i, j + 1));
        else
          for (int i = 0; i < CELLS_X; i++)
          {
            a.Ad(gs::GS_XYZ2, xyz(i, j))
                .Ad(gs::GS_XYZ2, xyz(i + 1, j))
                .Ad(gs::GS_XYZ2, xyz(i + 1, j + 1));
            a.Ad(gs::GS_XYZ2, xyz(i, j))
                .Ad(gs::GS_XYZ2, xyz(i + 1, j + 1))
                .Ad(gs::GS_XYZ2, xyz(i, j + 1));
          }
      }
      a.Send(*g);
      int wrong = 0;
      for (uint32_t y = 0; y < FH; y++)
        for (uint32_t x = 0; x < FW; x++)
        {
          const bool inside =
              static_cast<int>(x) >= X0 && static_cast<int>(x) < X0 + CELLS_X * CELL &&
              static_cast<int>(y) >= Y0 && static_cast<int>(y) < Y0 + CELLS_Y * CELL;
          const uint32_t v = g->Memory().ReadPixel(gs::PSMCT32, x, y, 0, FBW) & 0xFFFFFF;
          if (v != (inside ? 0x010101u : 0u) && wrong++ < 5)
            ADD_FAILURE() << path.name << " kind " << kind << ": pixel (" << x << ", " << y
                          << ") is 0x" << std::hex << v;
        }
      EXPECT_EQ(wrong, 0) << path.name << " kind " << kind;
    }
}

// Triangles with a zero area, with vertices at the far ends of the drawing space and with Q zero
// or negative: only the frame and depth buffer may change, and Q <= 0 draws nothing at all.
TEST(GsTrianglePaths, DegenerateHugeAndBehindTheEyeStayInsideTheBuffers)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(7);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  const uint64_t frame_end = 140 * uint64_t{gs::PAGE_BYTES}; // 640 x 448 x 4
  const uint64_t z_lo = Z_PAGE * uint64_t{gs::PAGE_BYTES}, z_hi = z_lo + frame_end;
  for (const DrawPath& path : PATHS)
  {
    auto g = MakeGs(path);
    std::memcpy(g->Memory().Bytes(), image.data(), image.size());
    gs::FrameReg f;
    f.set_FBW(FBW);
    gs::ScissorReg s;
    s.set_SCAX1(FW - 1);
    s.set_SCAY1(FH - 1);
    gs::ZbufReg z;
    z.set_ZBP(Z_PAGE);
    gs::Tex0Reg t;
    t.set_TBP0(0x3FC0); // the texture's rows run past the end of memory
    t.set_TBW(4);
    t.set_TW(8);
    t.set_TH(8);
    AdPacket a;
    a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, s.hex).Ad(gs::GS_ZBUF_1, z.hex);
    a.Ad(gs::GS_TEST_1, 0x30000).Ad(gs::GS_TEX0_1, t.hex).Ad(gs::GS_TEX1_1, 0x60);
    a.Ad(gs::GS_PRIM, gs::PRIM_TRIANGLE | (1 << 4));
    auto vertex = [&](int x, int y, float q)
    {
      a.Ad(gs::GS_RGBAQ, 0x80808080u | (Bits(q) << 32))
          .Ad(gs::GS_ST, Bits(0.5f * q) | (Bits(0.25f * q) << 32));
      a.Ad(gs::GS_XYZ2,
           static_cast<uint64_t>(x) | (static_cast<uint64_t>(y) << 16) | (uint64_t{0x1234} << 32));
    };
    // Behind the eye: nothing drawn.
    for (float q : {0.0f, -1.0f, -0.001f})
    {
      vertex(0, 0, 1.0f);
      vertex(600 * 16, 0, q);
      vertex(0, 400 * 16, 1.0f);
    }
    {
      AdPacket copy = a;
      copy.Send(*g);
    }
    EXPECT_EQ(g->PixelsDrawn(), 0u) << path.name;
    // Zero area (a repeated vertex, three in a line) and huge, across the whole 4096 x 4096 space.
    AdPacket b;
    b.Ad(gs::GS_PRIM, gs::PRIM_TRIANGLE | (1 << 4));
    auto vb = [&](int x, int y)
    {
      b.Ad(gs::GS_RGBAQ, 0x80808080u | (Bits(1.0f) << 32))
          .Ad(gs::GS_ST, Bits(0.3f) | (Bits(0.7f) << 32));
      b.Ad(gs::GS_XYZ2,
           static_cast<uint64_t>(x) | (static_cast<uint64_t>(y) << 16) | (uint64_t{0x1234} << 32));
    };
    vb(100 * 16, 100 * 16), vb(100 * 16, 100 * 16), vb(300 * 16, 200 * 16);
    vb(0, 0), vb(200 * 16, 200 * 16), vb(400 * 16, 400 * 16);
    vb(0, 0), vb(0xFFFF, 0), vb(0, 0xFFFF);
    vb(0xFFFF, 0xFFFF), vb(0, 0xFFFF), vb(0xFFFF, 0);
    b.Send(*g);
    EXPECT_EQ(g->PixelsDrawn(), uint64_t{FW} * FH)
        << path.name; // the huge pair covers the frame once
    size_t outside = 0;
    for (uint64_t i = 0; i < image.size(); i++)
      if ((i >= frame_end && (i < z_lo || i >= z_hi)) && g->Memory().Bytes()[i] != image[i])
        outside++;
    EXPECT_EQ(outside, 0u) << path.name;
  }
}
} // namespace
