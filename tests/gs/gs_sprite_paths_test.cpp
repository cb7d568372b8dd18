// gs_sprite_paths_test.cpp -- textured sprites drawn with the fast sprite paths on and off over
// the same graphics memory must leave every frame pixel identical.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

constexpr uint32_t FBW = 10; // 640 pixels
constexpr uint32_t FW = 640, FH = 256;
constexpr uint32_t TEX_BP = 0x2000, CLUT_BP = 0x3800;

struct Case
{
  const char* name;
  uint32_t psm, cpsm, csa;
  uint32_t tbw, tw, th;
  uint32_t tfx;
  bool tcc;
  uint32_t r, g, b, a;
  bool abe;
  uint64_t alpha; // ALPHA register
  bool pabe, fba, bilinear;
  uint64_t clamp;     // CLAMP register (WMS, WMT, the region's MINV and MAXV)
  int x0, y0, x1, y1; // 12.4
  int u0, v0, u1, v1; // 10.4
  uint32_t tbp = TEX_BP;
};

// The framework's layer sprite is the first case: 1:1 with texel corners on pixel corners,
// bilinear, decal with texture alpha, source-over blending, clamped.
// clang-format off
const Case CASES[] = {
    {"layer_t8", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true, 0x44, false, false, true, 5,
     0, 0, 640 * 16, 256 * 16, 0, 0, 640 * 16, 256 * 16},
    {"layer_t8_opaque", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, false, 0, false, false,
     true, 5, 0, 0, 640 * 16, 256 * 16, 0, 0, 640 * 16, 256 * 16},
    {"t8_texel_centres_nearest", gs::PSMT8, gs::PSMCT32, 0, 4, 8, 8, 1, true, 128, 128, 128, 128, false, 0, false,
     false, false, 5, 16 * 3, 16 * 5, 16 * 203, 16 * 105, 8, 8, 200 * 16 + 8, 100 * 16 + 8},
    {"t8_one_to_one_bilinear_repeat", gs::PSMT8, gs::PSMCT32, 0, 4, 8, 8, 0, true, 90, 128, 200, 128, true, 0x44,
     false, false, true, 0, 16 * 3 + 7, 16 * 5 + 2, 16 * 603 + 7, 16 * 205 + 2, 16 * 250 + 5, 16 * 3 + 11,
     16 * 850 + 5, 16 * 203 + 11},
    {"t4_one_to_one_bilinear_clamp", gs::PSMT4, gs::PSMCT16, 3, 2, 8, 7, 1, false, 128, 128, 128, 60, true, 0x44,
     false, false, true, 5, 16 * 100, 16 * 7, 16 * 400, 16 * 207, 16 * 100 + 8, 16 * 7 + 8, 16 * 400 + 8,
     16 * 207 + 8},
    {"t8_clut16_modulate_scaled", gs::PSMT8, gs::PSMCT16, 0, 3, 8, 8, 0, true, 200, 90, 128, 100, true, 0x44, false,
     true, true, 0, 16 * 7 + 5, 16 * 3 + 9, 16 * 407 + 3, 16 * 203 + 11, 37, 5, 150 * 16 + 3, 77 * 16 + 9},
    {"t8_minified_repeat", gs::PSMT8, gs::PSMCT32, 0, 4, 8, 7, 0, false, 128, 128, 128, 90, true, 0x44, true, false,
     true, 0, 16 * 11, 16 * 1, 16 * 611, 16 * 251, 100, 50, 900 * 16, 700 * 16},
    {"t4_csa_decal", gs::PSMT4, gs::PSMCT32, 5, 2, 7, 7, 1, true, 128, 128, 128, 128, true, 0x44, false, false, true,
     5, 16 * 2 + 1, 16 * 9 + 15, 16 * 301, 16 * 199, 0, 0, 128 * 16, 128 * 16},
    {"t4_clut16_nearest_fix", gs::PSMT4, gs::PSMCT16, 17, 3, 7, 7, 0, true, 64, 255, 128, 128, true,
     0x01ull | (0x2ull << 2) | (0x2ull << 4) | (0x1ull << 6) | (0x50ull << 32), false, false, false, 0, 16 * 5,
     16 * 5, 16 * 250, 16 * 250, 3, 3, 700 * 16, 500 * 16},
    {"t8_dest_alpha_blend", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true,
     0x1ull | (0x0ull << 2) | (0x1ull << 4) | (0x0ull << 6), false, false, true, 5, 0, 0, 640 * 16, 256 * 16, 16 * 3,
     16 * 2, 16 * 700, 16 * 300},
    {"t8_mirrored_uv", gs::PSMT8, gs::PSMCT32, 0, 4, 8, 8, 0, true, 128, 128, 128, 128, true, 0x44, false, false,
     true, 5, 16 * 10, 16 * 10, 16 * 300, 16 * 200, 255 * 16, 255 * 16, 16 * 40, 16 * 60},
    {"ct32_layer", gs::PSMCT32, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true, 0x44, false, false,
     true, 5, 0, 0, 640 * 16, 256 * 16, 0, 0, 640 * 16, 256 * 16},
    {"t8_one_to_one_pabe_fba_odd_width", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true,
     0x44, true, true, true, 5, 16 * 3, 16 * 1, 16 * 304, 16 * 200, 16 * 7 + 3, 16 * 2 + 5, 16 * 308 + 3,
     16 * 150 + 1},
    {"ct24_modulate_identity_one_to_one", gs::PSMCT24, gs::PSMCT32, 0, 4, 8, 8, 0, true, 128, 128, 128, 128, true,
     0x44, false, false, true, 0, 16 * 2 + 9, 16 * 4, 16 * 511 + 9, 16 * 240, 16 * 200 + 13, 16 * 9 + 2,
     16 * 709 + 13, 16 * 245 + 2},
    {"ct24_modulate_scaled", gs::PSMCT24, gs::PSMCT32, 0, 4, 8, 8, 0, false, 100, 150, 250, 70, true, 0x44, false,
     false, true, 0, 16 * 9 + 3, 16 * 4 + 7, 16 * 333, 16 * 222, 13, 29, 16 * 180 + 5, 16 * 90 + 1},
    // One texel per pixel on texel centres, where every bilinear weight of a neighbour is zero;
    // then centres along one axis only, and rows that fall on centres every other line.
    {"t8_texel_centres_bilinear", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true, 0x44,
     false, false, true, 5, 16 * 1, 16 * 2, 16 * 601, 16 * 202, 16 * 5 + 8, 16 * 7 + 8, 16 * 605 + 8, 16 * 207 + 8},
    {"t8_texel_centres_in_u_only", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true, 0x44,
     false, false, true, 5, 16 * 1, 16 * 2, 16 * 601, 16 * 202, 16 * 5 + 8, 16 * 7 + 3, 16 * 605 + 8, 16 * 207 + 3},
    {"t8_texel_centres_in_v_only", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true, 0x44,
     false, false, true, 5, 16 * 1, 16 * 2, 16 * 601, 16 * 202, 16 * 5 + 1, 16 * 7 + 8, 16 * 605 + 1, 16 * 207 + 8},
    {"t8_centres_every_other_row_pabe_fba", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128,
     true, 0x44, true, true, true, 5, 16 * 3, 16 * 4, 16 * 504, 16 * 204, 16 * 9 + 8, 16 * 7 + 8, 16 * 510 + 8,
     16 * 107 + 8},
    {"t4_texel_centres_bilinear_repeat", gs::PSMT4, gs::PSMCT32, 5, 2, 7, 7, 0, false, 128, 128, 128, 60, true,
     0x44, false, false, true, 0, 16 * 100, 16 * 7, 16 * 500, 16 * 207, 16 * 100 + 8, 16 * 7 + 8, 16 * 500 + 8,
     16 * 207 + 8},
    {"ct32_one_to_one_nearest_clamped_edges", gs::PSMCT32, gs::PSMCT32, 0, 4, 8, 8, 1, true, 128, 128, 128, 128,
     true, 0x44, false, false, false, 5, 16 * 5, 16 * 3, 16 * 305, 16 * 253, 16 * 200 + 5, 16 * 100 + 3,
     16 * 500 + 5, 16 * 350 + 3},
    // Layers scaled to the screen: each pixel's texel columns and weights vary along the row.
    {"layer_t8_scaled_up_blended", gs::PSMT8, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, true, 0x44,
     false, false, true, 5, 16 * 16, 0, 16 * 624, 16 * 250, 0, 0, 16 * 512, 16 * 220},
    {"layer_t8_scaled_odd_offsets_pabe_fba", gs::PSMT8, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, true,
     0x44, true, true, true, 5, 16 * 3 + 5, 16 * 1 + 9, 16 * 611 + 3, 16 * 241 + 7, 16 * 2 + 3, 16 * 5 + 1,
     16 * 500 + 11, 16 * 200 + 13},
    // A layer shorter than its texture keeps its filter inside the rows it sent (region clamp
    // along v); the second also starts the region below the texture's top.
    {"layer_t8_scaled_region_clamped_rows", gs::PSMT8, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, true,
     0x44, false, false, true, 1 | (2 << 2) | (uint64_t{199} << 34), 16 * 16, 0, 16 * 624, 16 * 250, 0, 0,
     16 * 512, 16 * 240},
    {"layer_t8_opaque_region_inside_rows", gs::PSMT8, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, false,
     0, false, true, true, 1 | (2 << 2) | (uint64_t{37} << 24) | (uint64_t{180} << 34), 16 * 16, 0, 16 * 624,
     16 * 250, 0, 16 * 20, 16 * 512, 16 * 230},
    {"layer_t8_opaque_fba", gs::PSMT8, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, false, 0, false, true,
     true, 5, 0, 0, 640 * 16, 256 * 16, 0, 0, 640 * 16, 256 * 16},
    {"layer_t8_scaled_opaque_fba_vertex_alpha", gs::PSMT8, gs::PSMCT32, 0, 8, 9, 8, 1, false, 128, 128, 128, 90,
     false, 0, false, true, true, 5, 16 * 16, 0, 16 * 624, 16 * 250, 0, 0, 16 * 512, 16 * 220},
    {"layer_ct16_scaled_up_opaque", gs::PSMCT16, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, false, 0,
     false, false, true, 5, 16 * 16, 0, 16 * 624, 16 * 250, 0, 0, 16 * 320, 16 * 240},
    {"ct16s_scaled_nearest_repeat_shrunk", gs::PSMCT16S, gs::PSMCT32, 0, 4, 8, 8, 1, false, 128, 128, 128, 70,
     true, 0x44, false, true, false, 0, 16 * 7, 16 * 3, 16 * 607, 16 * 253, 16 * 5 + 3, 16 * 9, 16 * 905 + 3,
     16 * 400},
    {"t4_scaled_shrunk_bilinear_repeat", gs::PSMT4, gs::PSMCT32, 2, 2, 7, 7, 0, true, 128, 128, 128, 128, true,
     0x44, false, false, true, 0, 16 * 2, 16 * 2, 16 * 402, 16 * 202, 16 * 3 + 7, 16 * 1 + 2, 16 * 1103 + 7,
     16 * 500 + 2},
    {"ct32_scaled_mirrored_bilinear", gs::PSMCT32, gs::PSMCT32, 0, 4, 8, 8, 1, true, 128, 128, 128, 128, true, 0x44,
     false, false, true, 5, 16 * 10, 16 * 10, 16 * 630, 16 * 240, 16 * 250 + 5, 16 * 200 + 9, 16 * 3, 16 * 7 + 4},
    {"ct24_scaled_modulate_identity", gs::PSMCT24, gs::PSMCT32, 0, 4, 8, 8, 0, false, 128, 128, 128, 128, false, 0,
     false, false, true, 5, 16 * 1, 16 * 1, 16 * 639, 16 * 255, 16 * 5, 16 * 5, 16 * 200, 16 * 150},
    {"t8_scaled_minified_far_past_four_texels_a_pixel", gs::PSMT8, gs::PSMCT32, 0, 4, 8, 8, 1, true, 128, 128, 128,
     128, true, 0x44, false, false, true, 0, 16 * 5, 16 * 5, 16 * 105, 16 * 105, 0, 0, 16 * 1000, 16 * 100},
    // Sixteen-bit textures outside the layer case: modulated and one to one, and another blend.
    {"ct16_modulate_one_to_one_bilinear", gs::PSMCT16, gs::PSMCT32, 0, 4, 8, 8, 0, true, 90, 200, 128, 100, true,
     0x44, false, false, true, 5, 16 * 3 + 7, 16 * 5 + 2, 16 * 603 + 7, 16 * 205 + 2, 16 * 50 + 5, 16 * 3 + 11,
     16 * 650 + 5, 16 * 203 + 11},
    {"ct16s_dest_alpha_blend_scaled", gs::PSMCT16S, gs::PSMCT32, 0, 8, 9, 8, 1, true, 128, 128, 128, 128, true,
     0x1ull | (0x0ull << 2) | (0x1ull << 4) | (0x0ull << 6), false, false, true, 5, 0, 0, 640 * 16, 256 * 16,
     16 * 3, 16 * 2, 16 * 400, 16 * 200},
    // A texture that is the frame itself: rows read what earlier rows wrote.
    {"ct32_texture_is_the_frame_scaled", gs::PSMCT32, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128, true,
     0x44, false, false, true, 5, 16 * 2, 16 * 3, 16 * 630, 16 * 250, 16 * 1 + 3, 16 * 1 + 5, 16 * 500, 16 * 200,
     0},
    {"ct32_texture_is_the_frame_one_to_one", gs::PSMCT32, gs::PSMCT32, 0, 10, 10, 9, 1, true, 128, 128, 128, 128,
     true, 0x44, false, false, true, 5, 16 * 2, 16 * 3, 16 * 602, 16 * 250, 16 * 1 + 3, 16 * 1 + 5, 16 * 601 + 3,
     16 * 248 + 5, 0},
    // An 8-bit texture in the last 16 KiB, whose lower rows wrap to the start of memory.
    {"t8_texture_wraps_past_memory_end", gs::PSMT8, gs::PSMCT32, 0, 2, 7, 8, 1, true, 128, 128, 128, 128, true,
     0x44, false, false, true, 0, 16 * 200, 16 * 8, 16 * 330, 16 * 250, 16 * 3 + 8, 16 * 100 + 3, 16 * 133 + 8,
     16 * 342 + 3, 0x3FC0},
};
// clang-format on

uint64_t Tex0(const Case& c)
{
  gs::Tex0Reg t;
  t.set_TBP0(c.tbp);
  t.set_TBW(c.tbw);
  t.set_PSM(c.psm);
  t.set_TW(c.tw);
  t.set_TH(c.th);
  t.set_TFX(c.tfx);
  t.set_TCC(c.tcc);
  t.set_CBP(CLUT_BP);
  t.set_CPSM(c.cpsm);
  t.set_CLD(1);
  t.set_CSA(c.csa);
  return t.hex;
}

// The frame, scissor and depth registers every case here draws with: an FW x FH frame of the
// given format, the depth buffer not written.
void Target(AdPacket& a, uint32_t fpsm, uint32_t fbmsk = 0)
{
  gs::FrameReg f;
  f.set_FBW(FBW);
  f.set_PSM(fpsm);
  f.set_FBMSK(fbmsk);
  gs::ScissorReg s;
  s.set_SCAX1(FW - 1);
  s.set_SCAY1(FH - 1);
  gs::ZbufReg z;
  z.set_ZBP(200);
  z.set_PSM(gs::PSMZ24 & 0xF);
  z.set_ZMSK(1);
  a.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, s.hex).Ad(gs::GS_ZBUF_1, z.hex);
}

std::vector<uint32_t> ReadFrame(gs::Gs& g, uint32_t psm)
{
  std::vector<uint32_t> out(FW * FH);
  for (uint32_t y = 0; y < FH; y++)
    for (uint32_t x = 0; x < FW; x++)
      out[y * FW + x] = g.Memory().ReadPixel(psm, x, y, 0, FBW);
  return out;
}

// The fast path's frame against the general pipeline's, naming the first pixel that differs.
void ExpectSameFrames(const char* name, const std::vector<uint32_t>& fast,
                      const std::vector<uint32_t>& slow)
{
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < fast.size(); i++)
    if (fast[i] != slow[i] && differing++ == 0)
      first = i;
  EXPECT_EQ(differing, 0u) << name << ": first at (" << first % FW << ", " << first / FW
                           << ") fast 0x" << std::hex << fast[first] << " general 0x"
                           << slow[first];
}

// A depth test and write for a case: the buffer's format and place, the test (2 greater or
// equal, 3 greater), whether it is written, and the sprite's depth.
struct Depth
{
  const char* name;
  uint32_t zpsm, zbp, ztst;
  bool write;
  uint32_t z;
};

// Draws the case into a GS whose memory starts as `image`; returns the frame's words, and with a
// depth test the depth buffer's after them.
std::vector<uint32_t> Draw(const Case& c, const std::vector<uint8_t>& image, bool fast,
                           const Depth* depth = nullptr)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastSprites(fast);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
  gs::PrimReg p;
  p.set_PRIM(gs::PRIM_SPRITE);
  p.set_TME(1);
  p.set_ABE(c.abe);
  p.set_FST(1);
  const uint64_t texa = 0x80 | (uint64_t{0x40} << 32) | (1u << 15);
  AdPacket a;
  Target(a, gs::PSMCT32);
  a.Ad(gs::GS_TEST_1, depth ? 0x10000 | depth->ztst << 17 : 0x30000)
      .Ad(gs::GS_COLCLAMP, 1)
      .Ad(gs::GS_PABE, c.pabe)
      .Ad(gs::GS_FBA_1, c.fba);
  if (depth)
  {
    gs::ZbufReg z;
    z.set_ZBP(depth->zbp);
    z.set_PSM(depth->zpsm & 0xF);
    z.set_ZMSK(!depth->write);
    a.Ad(gs::GS_ZBUF_1, z.hex);
  }
  a.Ad(gs::GS_CLAMP_1, c.clamp).Ad(gs::GS_ALPHA_1, c.alpha).Ad(gs::GS_TEXA, texa);
  a.Ad(gs::GS_TEX0_1, Tex0(c)).Ad(gs::GS_TEX1_1, c.bilinear ? 0x60 : 0);
  a.Ad(gs::GS_PRIM, p.hex).Ad(gs::GS_RGBAQ, c.r | (c.g << 8) | (c.b << 16) | (uint64_t{c.a} << 24));
  const uint64_t z = depth ? uint64_t{depth->z} << 32 : 0;
  a.Ad(gs::GS_UV, static_cast<uint64_t>(c.u0) | (static_cast<uint64_t>(c.v0) << 16));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(c.x0) | (static_cast<uint64_t>(c.y0) << 16) | z);
  a.Ad(gs::GS_UV, static_cast<uint64_t>(c.u1) | (static_cast<uint64_t>(c.v1) << 16));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(c.x1) | (static_cast<uint64_t>(c.y1) << 16) | z);
  a.Send(*g);
  std::vector<uint32_t> out = ReadFrame(*g, gs::PSMCT32);
  if (depth)
    for (uint32_t y = 0; y < FH; y++)
      for (uint32_t x = 0; x < FW; x++)
        out.push_back(g->Memory().ReadPixel(depth->zpsm, x, y, depth->zbp, FBW));
  return out;
}

TEST(GsSpritePaths, FastSpritesMatchThePixelPipeline)
{
  // Random graphics memory: texture, CLUT and the frame's previous contents (blend input).
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(1234);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (const Case& c : CASES)
  {
    const std::vector<uint32_t> fast = Draw(c, image, true);
    const std::vector<uint32_t> slow = Draw(c, image, false);
    ExpectSameFrames(c.name, fast, slow);
    // The sprite drew something (not both untouched).
    size_t changed = 0;
    for (uint32_t y = 0; y < FH; y++)
      for (uint32_t x = 0; x < FW; x++)
      {
        uint32_t before = 0;
        std::memcpy(&before, image.data() + 4 * gs::GsMemory::Addr32(x, y, 0, FBW), 4);
        changed += slow[y * FW + x] != before;
      }
    EXPECT_GT(changed, 1000u) << c.name;
  }
}

// 2D layers drawn with a depth test and write (a program's 2D library may keep its depth
// buffer on): over random depths about half the pixels pass, in each buffer format; a buffer
// that shares memory with the texture goes the per-pixel way. Frame and depth must both match.
TEST(GsSpritePaths, DepthTestedSpritesMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(99);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  // clang-format off
  const Depth depths[] = {
      {"z32_gequal_written", gs::PSMZ32, 200, 2, true, 0x80000000u},
      {"z24_greater_written", gs::PSMZ24, 200, 3, true, 0x800000},
      {"z24_gequal_kept", gs::PSMZ24, 200, 2, false, 0x7FFFFF},
      {"z16_gequal_written", gs::PSMZ16, 200, 2, true, 0x8000},
      {"z16s_greater_written", gs::PSMZ16S, 200, 3, true, 0x9000},
      {"z24_clamped_to_its_range", gs::PSMZ24, 200, 2, true, 0xFF000123u},
      {"z32_over_the_texture", gs::PSMZ32, TEX_BP, 2, true, 0x80000000u},
  };
  // clang-format on
  for (const char* name : {"layer_t8", "layer_t8_scaled_up_blended",
                           "ct32_scaled_mirrored_bilinear", "t8_clut16_modulate_scaled"})
  {
    const Case* c = nullptr;
    for (const Case& k : CASES)
      if (std::strcmp(k.name, name) == 0)
        c = &k;
    ASSERT_NE(c, nullptr) << name;
    for (const Depth& d : depths)
    {
      SCOPED_TRACE(d.name);
      const std::vector<uint32_t> fast = Draw(*c, image, true, &d);
      const std::vector<uint32_t> slow = Draw(*c, image, false, &d);
      ExpectSameFrames(name, fast, slow);
    }
  }
}

// A sprite layer over a picture: texel rows in bands of eight, every other band clear (alpha 0
// in every texel, whatever the colours), so the blended rows that filter only clear texels, the
// rows at a band's edge that filter both kinds and the rows inside a drawn band all meet.
TEST(GsSpritePaths, LayersWithClearRowsMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(4321);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  // The 32-bit CLUT's first eight rows hold entries 0-127: those are clear.
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 16; x++)
      image[4 * gs::GsMemory::Addr32(x, y, CLUT_BP, 1) + 3] = 0;
  for (const Case& c : CASES)
  {
    if (c.psm != gs::PSMT8 && c.psm != gs::PSMCT32)
      continue;
    std::vector<uint8_t> layer = image;
    for (uint32_t y = 0; y < (1u << c.th); y++)
      for (uint32_t x = 0; x < (1u << c.tw) && (y / 8) % 2 == 0; x++)
        if (c.psm == gs::PSMT8)
          layer[gs::GsMemory::Addr8(x, y, c.tbp, c.tbw) % layer.size()] &= 0x7F;
        else
          layer[(4 * gs::GsMemory::Addr32(x, y, c.tbp, c.tbw) + 3) % layer.size()] = 0;
    ExpectSameFrames(c.name, Draw(c, layer, true), Draw(c, layer, false));
  }
}

TEST(GsSpritePaths, SixteenBitTexelsTakeTheirAlphaAsThePixelPipelineDoes)
{
  // Memory of few bits: an eighth of the halfwords are black (TEXA's AEM clears their alpha),
  // half of those with the top bit set (TA1 instead), so every alpha rule meets whole rows.
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(77);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng() & 0x81);
  for (const Case& c : CASES)
    if (c.psm == gs::PSMCT16 || c.psm == gs::PSMCT16S)
      ExpectSameFrames(c.name, Draw(c, image, true), Draw(c, image, false));
}
} // namespace

namespace
{
// A 32-bit picture copied into a 16-bit frame, as a 2D layer presents its draw buffer.
struct Case16
{
  const char* name;
  uint32_t fpsm;
  bool dither, colclamp, tcc, fba, bilinear;
  uint32_t a;
  int x0, y0, x1, y1;          // 12.4
  int u0, v0, u1, v1;          // 10.4
  uint32_t tpsm = gs::PSMCT32; // 16-bit pictures copied between one another too
};

// clang-format off
const Case16 CASES16[] = {
    {"present_ct16s_dither_centres", gs::PSMCT16S, true, true, false, false, true, 128,
     0, 0, 640 * 16, 256 * 16, 8, 8, 640 * 16 + 8, 256 * 16 + 8},
    {"ct16_nearest_offset_no_dither", gs::PSMCT16, false, true, false, false, false, 60,
     16 * 3, 16 * 5, 16 * 403, 16 * 205, 16 * 7 + 5, 16 * 2 + 9, 16 * 407 + 5, 16 * 202 + 9},
    {"ct16s_texture_alpha_fba_wrapping_channels", gs::PSMCT16S, true, false, true, true, true, 128,
     16 * 1, 16 * 2, 16 * 601, 16 * 252, 16 * 5 + 8, 16 * 7 + 8, 16 * 605 + 8, 16 * 257 + 8},
    {"ct16_texels_a_block_row_apart_dither", gs::PSMCT16, true, true, true, false, false, 128,
     16 * 5, 16 * 3, 16 * 613, 16 * 250, 16 * 13 + 2, 16 * 1 + 3, 16 * 621 + 2, 16 * 248 + 3},
    {"ct16_unclamped_fba_from_a_block_row", gs::PSMCT16, true, false, false, true, true, 200,
     16 * 32, 16 * 9, 16 * 640, 16 * 200, 16 * 8 + 8, 16 * 4 + 8, 16 * 616 + 8, 16 * 195 + 8},
    // Not on texel centres, scaled, or past the texture's edge: the pixel pipeline's own.
    {"ct16s_off_centre_bilinear", gs::PSMCT16S, true, true, false, false, true, 128,
     0, 0, 640 * 16, 256 * 16, 3, 8, 640 * 16 + 3, 256 * 16 + 8},
    {"ct16s_scaled", gs::PSMCT16S, true, true, false, false, false, 128,
     0, 0, 640 * 16, 256 * 16, 0, 0, 320 * 16, 200 * 16},
    {"ct16s_past_texture_edge", gs::PSMCT16S, true, true, false, false, false, 128,
     0, 0, 640 * 16, 256 * 16, 16 * 600, 0, 16 * 1240, 256 * 16},
    // 16-bit pictures: the alpha bit through TEXA (black may be clear), the vertex's or FBA.
    {"t16s_to_16s_centres_texture_alpha", gs::PSMCT16S, false, true, true, false, true, 128,
     0, 0, 640 * 16, 256 * 16, 8, 8, 640 * 16 + 8, 256 * 16 + 8, gs::PSMCT16S},
    {"t16_to_16_nearest_offset_dither", gs::PSMCT16, true, true, false, false, false, 200,
     16 * 3, 16 * 5, 16 * 403, 16 * 205, 16 * 7 + 5, 16 * 2 + 9, 16 * 407 + 5, 16 * 202 + 9, gs::PSMCT16},
    {"t16_to_16s_fba_unclamped", gs::PSMCT16S, true, false, true, true, true, 60,
     16 * 32, 16 * 9, 16 * 640, 16 * 200, 16 * 8 + 8, 16 * 4 + 8, 16 * 616 + 8, 16 * 195 + 8, gs::PSMCT16},
    {"t16s_scaled", gs::PSMCT16S, false, true, true, false, true, 128,
     0, 0, 640 * 16, 256 * 16, 0, 0, 512 * 16, 200 * 16, gs::PSMCT16S},
};
// clang-format on

std::vector<uint32_t> Draw16(const Case16& c, const std::vector<uint8_t>& image, bool fast)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastSprites(fast);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
  gs::PrimReg p;
  p.set_PRIM(gs::PRIM_SPRITE);
  p.set_TME(1);
  p.set_FST(1);
  gs::Tex0Reg t;
  t.set_TBP0(TEX_BP);
  t.set_TBW(16);
  t.set_PSM(c.tpsm);
  t.set_TW(10);
  t.set_TH(9);
  t.set_TFX(1);
  t.set_TCC(c.tcc);
  AdPacket a;
  Target(a, c.fpsm);
  a.Ad(gs::GS_TEST_1, 0x20002).Ad(gs::GS_COLCLAMP, c.colclamp).Ad(gs::GS_FBA_1, c.fba);
  a.Ad(gs::GS_DTHE, c.dither).Ad(gs::GS_DIMX, 0x7340241751620635ull);
  a.Ad(gs::GS_CLAMP_1, 5).Ad(gs::GS_TEX0_1, t.hex).Ad(gs::GS_TEX1_1, c.bilinear ? 0x60 : 0);
  a.Ad(gs::GS_TEXA, 0x30 | (1u << 15) | (uint64_t{0xA0} << 32));
  a.Ad(gs::GS_PRIM, p.hex).Ad(gs::GS_RGBAQ, 0x80808080u | (uint64_t{c.a} << 24));
  a.Ad(gs::GS_UV, static_cast<uint64_t>(c.u0) | (static_cast<uint64_t>(c.v0) << 16));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(c.x0) | (static_cast<uint64_t>(c.y0) << 16));
  a.Ad(gs::GS_UV, static_cast<uint64_t>(c.u1) | (static_cast<uint64_t>(c.v1) << 16));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(c.x1) | (static_cast<uint64_t>(c.y1) << 16));
  a.Send(*g);
  return ReadFrame(*g, c.fpsm);
}

TEST(GsSpritePaths, SixteenBitFramesMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(4321);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  gs::Gs before;
  std::memcpy(before.Memory().Bytes(), image.data(), image.size());
  for (const Case16& c : CASES16)
  {
    const std::vector<uint32_t> fast = Draw16(c, image, true);
    const std::vector<uint32_t> slow = Draw16(c, image, false);
    ExpectSameFrames(c.name, fast, slow);
    // The sprite drew something.
    size_t changed = 0;
    for (uint32_t y = 0; y < FH; y++)
      for (uint32_t x = 0; x < FW; x++)
        changed += slow[y * FW + x] != before.Memory().ReadPixel(c.fpsm, x, y, 0, FBW);
    EXPECT_GT(changed, 1000u) << c.name;
  }
}
} // namespace

namespace
{
// An untextured sprite drawn through the blender: where the blend gives the source colour back
// whatever the frame holds, the fast path fills; elsewhere it must leave the pipeline to blend.
struct FillCase
{
  const char* name;
  uint32_t fpsm, fbmsk;
  uint64_t alpha; // ALPHA register
  uint32_t a;     // vertex alpha
  bool pabe, fba;
};

constexpr uint64_t SOURCE_OVER = 0x44; // (Cs - Cd) x As + Cd
constexpr uint64_t FIX_OVER = 0x64;    // (Cs - Cd) x FIX + Cd
// clang-format off
const FillCase FILLS[] = {
    {"opaque_source_over", gs::PSMCT32, 0, SOURCE_OVER, 128, false, false},
    {"fix_128_any_vertex_alpha", gs::PSMCT32, 0, FIX_OVER | (uint64_t{128} << 32), 30, false, false},
    {"pabe_with_the_top_bit", gs::PSMCT32, 0, SOURCE_OVER, 128, true, false},
    {"pabe_fix_without_the_top_bit", gs::PSMCT32, 0, FIX_OVER | (uint64_t{128} << 32), 5, true, false},
    {"fba_and_a_write_mask", gs::PSMCT32, 0xF0F00F0Fu, SOURCE_OVER, 128, false, true},
    {"rgb_frame", gs::PSMCT24, 0, SOURCE_OVER, 128, false, false},
    // These blend: the pixels depend on the frame.
    {"source_over_127", gs::PSMCT32, 0, SOURCE_OVER, 127, false, false},
    {"source_over_129", gs::PSMCT32, 0, SOURCE_OVER, 129, false, false},
    {"fix_127", gs::PSMCT32, 0, FIX_OVER | (uint64_t{127} << 32), 128, false, false},
    {"dest_alpha_factor", gs::PSMCT32, 0, 0x54, 128, false, false},
    {"additive", gs::PSMCT32, 0, 0x48, 128, false, false},
};
// clang-format on

std::vector<uint32_t> DrawFill(const FillCase& c, const std::vector<uint8_t>& image, bool fast)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastSprites(fast);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
  gs::PrimReg p;
  p.set_PRIM(gs::PRIM_SPRITE);
  p.set_ABE(1);
  AdPacket a;
  Target(a, c.fpsm, c.fbmsk);
  a.Ad(gs::GS_TEST_1, 0x30000)
      .Ad(gs::GS_COLCLAMP, 1)
      .Ad(gs::GS_PABE, c.pabe)
      .Ad(gs::GS_FBA_1, c.fba);
  a.Ad(gs::GS_ALPHA_1, c.alpha);
  a.Ad(gs::GS_PRIM, p.hex)
      .Ad(gs::GS_RGBAQ, 0x20u | (0xD0u << 8) | (0x70u << 16) | (uint64_t{c.a} << 24));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(16 * 3 + 5) | (static_cast<uint64_t>(16 * 2 + 9) << 16));
  a.Ad(gs::GS_XYZ2, static_cast<uint64_t>(16 * 631 + 3) | (static_cast<uint64_t>(16 * 250) << 16));
  a.Send(*g);
  return ReadFrame(*g, gs::PSMCT32);
}

TEST(GsSpritePaths, BlendedFillsMatchThePixelPipeline)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(2468);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  for (const FillCase& c : FILLS)
  {
    const std::vector<uint32_t> fast = DrawFill(c, image, true);
    const std::vector<uint32_t> slow = DrawFill(c, image, false);
    ExpectSameFrames(c.name, fast, slow);
    size_t changed = 0;
    for (uint32_t y = 0; y < FH; y++)
      for (uint32_t x = 0; x < FW; x++)
      {
        uint32_t before = 0;
        std::memcpy(&before, image.data() + 4 * gs::GsMemory::Addr32(x, y, 0, FBW), 4);
        changed += slow[y * FW + x] != before;
      }
    EXPECT_GT(changed, 100000u) << c.name;
  }
}
} // namespace
