// gs_golden_test.cpp -- drawn scenes compared exactly with checked-in PNGs, one table of cases.
//
// UPDATE_GOLDEN=1 rewrites tests/gs/golden/*.png from the current rasteriser (run from the
// project root); look at the pictures before committing them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

// The frame is one buffer-width unit (64 pixels) wide, so the FBW, TBW and upload widths of 1
// below all mean 64. Changing W means changing those too, along with every checked-in picture.
constexpr uint32_t W = 64, H = 64;
// Both are block numbers, 32 blocks to a page: the texture starts at page 8 and the CLUT at page
// 16. That keeps them clear of the frame (pages 0 and 1 in 32-bit format) and of the depth buffer
// at page 4, so an upload never disturbs what has been drawn.
constexpr uint32_t TEX_BP = 256, CLUT_BP = 512;

uint64_t Prim(uint32_t kind, bool iip, bool tme, bool fge, bool abe, bool fst, int ctxt = 0)
{
  gs::PrimReg p;
  p.set_PRIM(kind);
  p.set_IIP(iip);
  p.set_TME(tme);
  p.set_FGE(fge);
  p.set_ABE(abe);
  p.set_FST(fst);
  p.set_CTXT(ctxt);
  return p.hex;
}
// Q goes in the top half as the bit pattern of 1.0f. Channels are not masked, so each must stay
// within 0..255 or it spills into the next one.
uint64_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
  return r | (g << 8) | (b << 16) | (uint64_t{a} << 24) | (uint64_t{0x3F800000} << 32);
}
// X and Y are 12.4 fixed point, so pixel 60 is written as 960. They must be 0..4095: a negative
// value would sign-extend over Y and Z, and a larger one would carry into the neighbouring field.
uint64_t Xyz(int x, int y, uint32_t z = 0)
{
  return static_cast<uint64_t>(x * 16) | (static_cast<uint64_t>(y * 16) << 16) |
         (uint64_t{z} << 32);
}
// Takes sixteenths of a texel, unlike Xyz, which takes whole pixels: 8 is the middle of texel 0
// and 248 the middle of texel 15.
uint64_t Uv(int u16, int v16)
{
  return static_cast<uint64_t>(u16) | (static_cast<uint64_t>(v16) << 16);
}
// The registers hold raw IEEE floats, so the bits are copied with memcpy rather than converted to
// integers.
uint64_t St(float s, float t)
{
  uint32_t a, b;
  std::memcpy(&a, &s, 4);
  std::memcpy(&b, &t, 4);
  return a | (uint64_t{b} << 32);
}
// Q shares a register with the colour, so a perspective vertex needs this write, after its ST or
// before it, but ahead of the XYZ2 that completes the vertex.
uint64_t RgbaQ(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q)
{
  uint32_t qb;
  std::memcpy(&qb, &q, 4);
  return r | (g << 8) | (b << 16) | (uint64_t{a} << 24) | (uint64_t{qb} << 32);
}
// TW and TH are log2 sizes, so 4 means 16 texels. TFX 0 modulates, 1 takes the texel as it is and
// 2 is highlight; TCC chooses the texture's alpha over the vertex's. With CLD at 1, writing the
// register also loads the CLUT, so an indexed case has to upload its palette before it writes
// TEX0.
uint64_t Tex0(uint32_t psm, uint32_t tw, uint32_t th, uint32_t tfx, bool tcc, uint32_t cpsm = 0,
              uint32_t cld = 1, uint32_t csa = 0)
{
  gs::Tex0Reg t;
  t.set_TBP0(TEX_BP);
  t.set_TBW(1);
  t.set_PSM(psm);
  t.set_TW(tw);
  t.set_TH(th);
  t.set_TFX(tfx);
  t.set_TCC(tcc);
  t.set_CBP(CLUT_BP);
  t.set_CPSM(cpsm);
  t.set_CLD(cld);
  t.set_CSA(csa);
  return t.hex;
}

// A fresh GS with a 64 x 64 PSMCT32 frame at page 0, depth (Z24, masked) at page 4, a grey
// background and the common state.
struct Scene
{
  std::unique_ptr<gs::Gs> g = std::make_unique<gs::Gs>();
  uint32_t fpsm = gs::PSMCT32;

  // The same frame, scissor and depth setup goes to both contexts, so a case can switch context
  // and change one register alone. XYOFFSET, ALPHA, CLAMP and TEX1 are not written here: they hold
  // what a new Gs starts with, and as each case gets its own Scene, no state carries over from one
  // to the next.
  explicit Scene(uint32_t frame_psm = gs::PSMCT32) : fpsm(frame_psm)
  {
    gs::FrameReg f;
    f.set_FBW(1);
    f.set_PSM(frame_psm);
    gs::ScissorReg s;
    // Scissor bounds are inclusive, hence W - 1, whereas a sprite leaves out its right and bottom
    // edges, hence the plain W and H in the background sprite below.
    s.set_SCAX1(W - 1);
    s.set_SCAY1(H - 1);
    gs::ZbufReg z;
    z.set_ZBP(4);
    // The ZBUF field holds only the low four bits of the format number.
    z.set_PSM(gs::PSMZ24 & 0xF);
    z.set_ZMSK(1);
    AdPacket p;
    p.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, s.hex).Ad(gs::GS_ZBUF_1, z.hex);
    p.Ad(gs::GS_FRAME_2, f.hex).Ad(gs::GS_SCISSOR_2, s.hex).Ad(gs::GS_ZBUF_2, z.hex);
    // 0x30000 turns the depth test on with method ALWAYS, so every pixel passes until a case
    // chooses another. COLCLAMP 1 makes blended colours saturate rather than wrap.
    p.Ad(gs::GS_TEST_1, 0x30000).Ad(gs::GS_TEST_2, 0x30000).Ad(gs::GS_COLCLAMP, 1);
    p.Ad(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0))
        .Ad(gs::GS_RGBAQ, Rgba(60, 60, 70, 0x80));
    p.Ad(gs::GS_XYZ2, Xyz(0, 0)).Ad(gs::GS_XYZ2, Xyz(W, H));
    p.Send(*g);
  }
  // Writes take effect in call order: a vertex written through XYZ2 picks up the colour and
  // texture coordinates set before it, so cases must set those first.
  void R(uint8_t reg, uint64_t v) { g->WriteReg(reg, v); }
  // Reads the frame back out of local memory, not through the display circuits, so no PMODE or
  // DISPLAY setup is needed. The result is row by row, with red in the low byte.
  std::vector<uint32_t> Pixels() const
  {
    std::vector<uint32_t> px(W * H);
    for (uint32_t y = 0; y < H; y++)
      for (uint32_t x = 0; x < W; x++)
      {
        uint32_t v = g->Memory().ReadPixel(fpsm, x, y, 0, 1);
        // Each 5-bit channel moves to the top of its byte with zeros below, so full red 31 becomes
        // 248, not 255. The single alpha bit becomes 0x80 or 0: the pixel 0x801F reads as
        // 0x800000F8.
        if (fpsm == gs::PSMCT16 || fpsm == gs::PSMCT16S)
          v = ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
              ((v & 0x8000) ? 0x80000000u : 0);
        px[y * W + x] = v;
      }
    return px;
  }
};

// A 16 x 16 test picture: quadrants of colour with a diagonal, alpha rising left to right.
uint32_t TestTexel(uint32_t x, uint32_t y)
{
  // The blue checkerboard changes at every texel, so a sampling position that is off by one shows
  // up.
  uint32_t r = x < 8 ? 220 : 30, g = y < 8 ? 200 : 40, b = (x ^ y) & 1 ? 255 : 90;
  if (x == y)
    r = g = b = 255;
  // Alpha runs from 8 at x = 0 to 128 at x = 15. Only that last column has bit 7 set, which is
  // what the PABE case depends on.
  return r | (g << 8) | (b << 16) | ((x * 8 + 8) << 24);
}

void UploadCt32Texture(Scene& s)
{
  std::vector<uint32_t> t(256);
  for (uint32_t y = 0; y < 16; y++)
    for (uint32_t x = 0; x < 16; x++)
      t[y * 16 + x] = TestTexel(x, y);
  Upload(*s.g, TEX_BP, 1, gs::PSMCT32, 0, 0, 16, 16, t.data(), t.size() * 4);
}

// Indexed picture: index = (x + 2y) mod n, CLUT of n entries (32- or 16-bit).
void UploadIndexed(Scene& s, uint32_t psm, bool clut16)
{
  const bool eight = psm == gs::PSMT8 || psm == gs::PSMT8H;
  // T8H is read with eight-bit indices like T8; the 4-bit formats (T4, T4HL, T4HH) share the
  // 16-entry path.
  const uint32_t n = eight ? 256 : 16;
  std::vector<uint8_t> bytes;
  // Eight-bit indices are (16x + 3y) & 255, so one row already steps through the whole table.
  if (psm == gs::PSMT8 || psm == gs::PSMT8H)
    for (uint32_t y = 0; y < 16; y++)
      for (uint32_t x = 0; x < 16; x++)
        bytes.push_back(static_cast<uint8_t>((x * 16 + y * 3) & 255));
  else
    for (uint32_t y = 0; y < 16; y++)
      for (uint32_t x = 0; x < 16; x += 2)
        bytes.push_back(static_cast<uint8_t>(((x + 2 * y) & 15) | (((x + 1 + 2 * y) & 15) << 4)));
  Upload(*s.g, TEX_BP, 1, psm, 0, 0, 16, 16, bytes.data(), bytes.size());
  // The CLUT image: entry i at its CSM1 place (the uploader arranges it as the GS reads it).
  const uint32_t cw = eight ? 16 : 8, ch = eight ? 16 : 2;
  std::vector<uint32_t> c32(cw * ch);
  std::vector<uint16_t> c16(cw * ch);
  for (uint32_t i = 0; i < n; i++)
  {
    // A 256-entry CSM1 palette is a 16 x 16 picture with index bits 3 and 4 swapped: entry 8 sits
    // at position 16, the start of the second row, and entry 20 at position 12. A 16-entry palette
    // is 8 x 2 in plain order.
    const uint32_t pos = eight ? ((i & ~0x18u) | ((i & 0x10) >> 1) | ((i & 0x08) << 1)) : i;
    const uint32_t r = (i * 37) & 255, g = (i * 91) & 255, b = 255 - ((i * 53) & 255);
    // Every fourth entry gets a low alpha (0x20, or a clear top bit in the 16-bit form), so a
    // wrong alpha lookup shows in the picture as well as a wrong colour.
    c32[pos] = r | (g << 8) | (b << 16) | (((i & 3) == 0 ? 0x20 : 0x80) << 24);
    c16[pos] = static_cast<uint16_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) |
                                     ((i & 3) ? 0x8000 : 0));
  }
  if (clut16)
    Upload(*s.g, CLUT_BP, 1, gs::PSMCT16, 0, 0, cw, ch, c16.data(), c16.size() * 2);
  else
    Upload(*s.g, CLUT_BP, 1, gs::PSMCT32, 0, 0, cw, ch, c32.data(), c32.size() * 4);
}

// The caller uploads the texture and writes TEX0 first; this sets the filter and draws. UV runs
// from the middle of the first texel to the middle of the last, 240 sixteenths over the default 48
// pixels, so each pixel advances 5/16 of a texel. The vertex colour 128 stands for 1.0, so
// modulation leaves texels unchanged.
void TexSprite(Scene& s, bool bilinear, int x0 = 8, int y0 = 8, int x1 = 56, int y1 = 56)
{
  // 0x60 selects linear filtering for both magnification and minification.
  s.R(gs::GS_TEX1_1, bilinear ? 0x60 : 0);
  s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 1, 0, 0, 1));
  s.R(gs::GS_RGBAQ, Rgba(128, 128, 128, 128));
  s.R(gs::GS_UV, Uv(8, 8));
  s.R(gs::GS_XYZ2, Xyz(x0, y0));
  s.R(gs::GS_UV, Uv(16 * 16 - 8, 16 * 16 - 8));
  s.R(gs::GS_XYZ2, Xyz(x1, y1));
}

// Alpha (128, 64, 0) and depth (100, 200, 300) vary over the triangle along with colour, so the
// alpha and depth cases can reuse it and get a pass/fail border inside the shape. It replaces
// PRIM, but the tests, masks and scissor stay as the caller set them.
void GouraudTriangle(Scene& s, uint32_t prim_extra = 0)
{
  s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE, 1, 0, 0, 0, 0) | prim_extra);
  s.R(gs::GS_RGBAQ, Rgba(255, 0, 0, 128));
  s.R(gs::GS_XYZ2, Xyz(4, 4, 100));
  s.R(gs::GS_RGBAQ, Rgba(0, 255, 0, 64));
  s.R(gs::GS_XYZ2, Xyz(60, 12, 200));
  s.R(gs::GS_RGBAQ, Rgba(0, 0, 255, 0));
  s.R(gs::GS_XYZ2, Xyz(20, 60, 300));
}

// The name is also the PNG's file name and the test's suffix, so it must be unique, made of
// letters, digits and underscores, and renamed together with its picture.
struct Case
{
  const char* name;
  uint32_t frame_psm;
  std::function<void(Scene&)> draw;
};

const Case CASES[] = {
    {"point", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_POINT, 0, 0, 0, 0, 0));
       for (int i = 0; i < 32; i++)
       {
         s.R(gs::GS_RGBAQ, Rgba(255, i * 8, 0, 128));
         // Steps of 7 rows modulo 64 scatter the points: i = 10 lands at (20, 6).
         s.R(gs::GS_XYZ2, Xyz(2 * i, (i * 7) % 64));
       }
     }},
    {"line_strip_gouraud", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_LINE_STRIP, 1, 0, 0, 0, 0));
       const int pts[][2] = {{2, 2}, {60, 10}, {30, 60}, {5, 40}, {50, 50}};
       for (int i = 0; i < 5; i++)
       {
         s.R(gs::GS_RGBAQ, Rgba(50 * i, 255 - 50 * i, 128, 128));
         s.R(gs::GS_XYZ2, Xyz(pts[i][0], pts[i][1]));
       }
     }},
    {"lines_flat", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_LINE, 0, 0, 0, 0, 0));
       for (int i = 0; i < 8; i++)
       {
         s.R(gs::GS_RGBAQ, Rgba(255, 255, 32 * i, 128));
         s.R(gs::GS_XYZ2, Xyz(i * 8, 0));
         s.R(gs::GS_XYZ2, Xyz(63 - i * 3, 63));
       }
     }},
    {"triangle_gouraud", gs::PSMCT32, [](Scene& s) { GouraudTriangle(s); }},
    {"triangle_flat", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 0, 0, 128));
       s.R(gs::GS_XYZ2, Xyz(4, 4));
       s.R(gs::GS_XYZ2, Xyz(60, 12));
       s.R(gs::GS_RGBAQ, Rgba(10, 200, 90, 128)); // the last vertex gives the colour
       s.R(gs::GS_XYZ2, Xyz(20, 60));
     }},
    {"triangle_strip", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE_STRIP, 1, 0, 0, 0, 0));
       // Eight vertices make six triangles, each after the first reusing two earlier vertices.
       for (int i = 0; i < 8; i++)
       {
         s.R(gs::GS_RGBAQ, Rgba(i * 32, 255 - i * 32, (i & 1) * 255, 128));
         s.R(gs::GS_XYZ2, Xyz(4 + i * 8, (i & 1) ? 50 : 10));
       }
     }},
    {"triangle_fan", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE_FAN, 1, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 255, 128));
       s.R(gs::GS_XYZ2, Xyz(32, 32));
       for (int i = 0; i < 7; i++)
       {
         // Seven rim points up to 5.4 radians leave the fan open, short of a full turn. The radius
         // of 28 around 32 keeps every coordinate within 4..60, so none goes negative in Xyz.
         const float a = static_cast<float>(i) * 0.9f;
         s.R(gs::GS_RGBAQ, Rgba(i * 40, 100, 255 - i * 30, 128));
         s.R(gs::GS_XYZ2,
             Xyz(32 + static_cast<int>(28 * std::cos(a)), 32 + static_cast<int>(28 * std::sin(a))));
       }
     }},
    {"sprite_flat", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(200, 120, 40, 128));
       s.R(gs::GS_XYZ2, Xyz(5, 9));
       s.R(gs::GS_XYZ2, Xyz(47, 33));
     }},
    {"sprite_ct32_nearest", gs::PSMCT32,
     [](Scene& s)
     {
       UploadCt32Texture(s);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT32, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"sprite_ct32_bilinear_modulate", gs::PSMCT32,
     [](Scene& s)
     {
       UploadCt32Texture(s);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT32, 4, 4, 0, true));
       TexSprite(s, true);
     }},
    {"sprite_ct32_highlight", gs::PSMCT32,
     [](Scene& s)
     {
       UploadCt32Texture(s);
       // Highlight adds the vertex alpha to the modulated colour: with alpha 128, a red of 30
       // becomes 158 and one of 220 saturates at 255.
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT32, 4, 4, 2, true));
       TexSprite(s, false);
     }},
    {"triangle_textured_stq", gs::PSMCT32,
     [](Scene& s)
     {
       UploadCt32Texture(s);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT32, 4, 4, 1, false));
       s.R(gs::GS_CLAMP_1, 0); // repeat
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE, 0, 1, 0, 0, 0));
       // Perspective: the far edge has q = 0.25.
       s.R(gs::GS_ST, St(0, 0));
       s.R(gs::GS_RGBAQ, RgbaQ(128, 128, 128, 128, 1.0f));
       s.R(gs::GS_XYZ2, Xyz(2, 62));
       // S is given already multiplied by Q: 0.5 / 0.25 is 2, so the 16-texel picture repeats
       // twice along this edge.
       s.R(gs::GS_ST, St(2 * 0.25f, 0));
       s.R(gs::GS_RGBAQ, RgbaQ(128, 128, 128, 128, 0.25f));
       s.R(gs::GS_XYZ2, Xyz(40, 2));
       s.R(gs::GS_ST, St(2, 2));
       s.R(gs::GS_RGBAQ, RgbaQ(128, 128, 128, 128, 1.0f));
       s.R(gs::GS_XYZ2, Xyz(62, 62));
     }},
    {"texture_t8_clut32", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT8, false);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT8, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"texture_t8_clut16", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT8, true);
       // Supplies the alpha for 16-bit palette entries: 0x80 where the top bit is set, 0 where it
       // is clear.
       s.R(gs::GS_TEXA, uint64_t{0x80} << 32);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT8, 4, 4, 1, true, gs::PSMCT16));
       TexSprite(s, false);
     }},
    {"texture_t4_clut32", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT4, false);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT4, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"texture_t8h_clut32", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT8H, false);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT8H, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"texture_t4hl_clut32", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT4HL, false);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT4HL, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"texture_t4hh_clut32", gs::PSMCT32,
     [](Scene& s)
     {
       UploadIndexed(s, gs::PSMT4HH, false);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMT4HH, 4, 4, 1, true));
       TexSprite(s, false);
     }},
    {"texture_ct16_texa", gs::PSMCT32,
     [](Scene& s)
     {
       std::vector<uint16_t> t(256);
       for (uint32_t i = 0; i < 256; i++)
         t[i] = static_cast<uint16_t>((i & 0x1F) | ((i >> 3) << 5) | (((i * 7) & 0x1F) << 10) |
                                      ((i & 16) ? 0x8000 : 0));
       t[0] = 0; // black: transparent with AEM
       Upload(*s.g, TEX_BP, 1, gs::PSMCT16, 0, 0, 16, 16, t.data(), 512);
       // TA0 is 0x40, TA1 is 0x80 and AEM is on. Texels with the top bit set (the odd rows) come
       // out opaque, the others blend at half strength, and an all-zero texel gets alpha 0.
       s.R(gs::GS_TEXA, 0x40 | (1u << 15) | (uint64_t{0x80} << 32));
       s.R(gs::GS_ALPHA_1, 0x44);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT16, 4, 4, 1, true));
       s.R(gs::GS_TEX1_1, 0);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 1, 0, 1, 1));
       s.R(gs::GS_RGBAQ, Rgba(128, 128, 128, 128));
       s.R(gs::GS_UV, Uv(8, 8));
       s.R(gs::GS_XYZ2, Xyz(0, 0));
       s.R(gs::GS_UV, Uv(248, 248));
       s.R(gs::GS_XYZ2, Xyz(64, 64));
     }},
    {"texture_ct24_clamp_region", gs::PSMCT32,
     [](Scene& s)
     {
       UploadCt32Texture(s);
       // A 24-bit texel has no alpha of its own; it takes TA0, here 0x80. The upload is 32-bit,
       // and the CT24 view of the same words just ignores the top byte.
       s.R(gs::GS_TEXA, 0x80);
       gs::Tex0Reg t{Tex0(gs::PSMCT24, 4, 4, 1, true)};
       s.R(gs::GS_TEX0_1, t.hex);
       gs::ClampReg c;
       c.set_WMS(2);
       // Horizontally this is region clamp, with u held to 3..12. Vertically it is region repeat,
       // where MINV is a mask and MAXV is ORed in: v becomes v & 7. Texel (20, 20) is therefore
       // fetched from (12, 4).
       c.set_WMT(3);
       c.set_MINU(3);
       c.set_MAXU(12);
       c.set_MINV(7);
       c.set_MAXV(0);
       s.R(gs::GS_CLAMP_1, c.hex);
       s.R(gs::GS_TEX1_1, 0);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 1, 0, 0, 1));
       s.R(gs::GS_UV, Uv(-0, 0));
       s.R(gs::GS_XYZ2, Xyz(0, 0));
       // UV reaches 32 texels, twice the picture's size, so that both wrap modes have coordinates
       // outside their region to act on.
       s.R(gs::GS_UV, Uv(32 * 16, 32 * 16));
       s.R(gs::GS_XYZ2, Xyz(64, 64));
     }},
    {"blend_source_over", gs::PSMCT32,
     [](Scene& s)
     {
       GouraudTriangle(s);
       // (Cs - Cd) * As + Cd, where alpha 0x80 counts as 1.0. At 0x40, red 255 over the
       // background's 60 gives 157.
       s.R(gs::GS_ALPHA_1, 0x44);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 1, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 0, 0x40));
       s.R(gs::GS_XYZ2, Xyz(10, 10));
       s.R(gs::GS_XYZ2, Xyz(54, 54));
     }},
    {"blend_reverse_subtract", gs::PSMCT32,
     [](Scene& s)
     {
       GouraudTriangle(s);
       // (Cd - Cs) * As + Cs, so the source alpha weights the destination: at 0x60 the result is
       // three quarters of what was there and one quarter of the sprite.
       s.R(gs::GS_ALPHA_1, 0x01);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 1, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 0, 0x60));
       s.R(gs::GS_XYZ2, Xyz(10, 10));
       s.R(gs::GS_XYZ2, Xyz(54, 54));
     }},
    {"blend_additive_fix", gs::PSMCT32,
     [](Scene& s)
     {
       GouraudTriangle(s);
       // Cs * FIX + Cd with FIX at 0x60, or 0.75. Red 200 adds 150, giving 210 over the
       // background's 60 and saturating where the triangle is already bright.
       s.R(gs::GS_ALPHA_1, 0x68 | (uint64_t{0x60} << 32));
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 1, 0));
       s.R(gs::GS_RGBAQ, Rgba(200, 100, 50, 0x80));
       s.R(gs::GS_XYZ2, Xyz(10, 10));
       s.R(gs::GS_XYZ2, Xyz(54, 54));
     }},
    {"blend_pabe_fba_no_clamp", gs::PSMCT32,
     [](Scene& s)
     {
       GouraudTriangle(s);
       // PABE blends only pixels whose source alpha has bit 7 set, here just those from the
       // texture's last column; the rest overwrite the frame. FBA then sets bit 7 in every alpha
       // written. With clamping off, sums wrap: blue 255 over the background's 70 is 325 and is
       // stored as 69.
       s.R(gs::GS_PABE, 1);
       s.R(gs::GS_FBA_1, 1);
       s.R(gs::GS_COLCLAMP, 0);
       s.R(gs::GS_ALPHA_1, 0x48); // Cs * As + Cd
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 1, 0, 1, 1));
       UploadCt32Texture(s);
       s.R(gs::GS_TEX0_1, Tex0(gs::PSMCT32, 4, 4, 1, true));
       s.R(gs::GS_UV, Uv(8, 8));
       s.R(gs::GS_XYZ2, Xyz(0, 0));
       s.R(gs::GS_UV, Uv(248, 248));
       s.R(gs::GS_XYZ2, Xyz(64, 64));
     }},
    {"alpha_test_gequal_keep", gs::PSMCT32,
     [](Scene& s)
     {
       // Pixels with alpha of at least 0x40 pass; the rest are dropped entirely, which cuts the
       // triangle off towards its third corner.
       s.R(gs::GS_TEST_1, 0x30000 | 1 | (5 << 1) | (0x40 << 4));
       GouraudTriangle(s);
     }},
    {"alpha_test_fail_rgb_only", gs::PSMCT32,
     [](Scene& s)
     {
       // Pixels with alpha below 0x40 pass. The others still write their colour but keep the
       // frame's alpha, so the whole triangle is visible and the test's effect is only in the
       // alpha channel.
       s.R(gs::GS_TEST_1, 0x30000 | 1 | (2 << 1) | (0x40 << 4) | (3 << 12));
       GouraudTriangle(s);
     }},
    {"depth_gequal", gs::PSMCT32,
     [](Scene& s)
     {
       gs::ZbufReg z;
       z.set_ZBP(4);
       z.set_PSM(gs::PSMZ24 & 0xF);
       // ZBUF is written again with ZMSK clear, because Scene masks depth writes and nothing would
       // be stored to compare with.
       s.R(gs::GS_ZBUF_1, z.hex);
       s.R(gs::GS_TEST_1, 0x30000); // clear depth with ALWAYS
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(0, 0, 0, 128));
       s.R(gs::GS_XYZ2, Xyz(0, 0, 0));
       s.R(gs::GS_XYZ2, Xyz(64, 64, 0));
       s.R(gs::GS_TEST_1, 0x50000); // GEQUAL
       GouraudTriangle(s);          // depth 100..300
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 255, 128));
       // At depth 180 the sprite covers the cleared background and the part of the triangle no
       // deeper than 180, and stays hidden where the triangle stored more.
       s.R(gs::GS_XYZ2, Xyz(16, 16, 180));
       s.R(gs::GS_XYZ2, Xyz(48, 48, 180));
     }},
    {"depth_greater_zmsk", gs::PSMCT32,
     [](Scene& s)
     {
       gs::ZbufReg z;
       z.set_ZBP(4);
       z.set_PSM(gs::PSMZ24 & 0xF);
       s.R(gs::GS_ZBUF_1, z.hex);
       s.R(gs::GS_TEST_1, 0x30000);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(0, 0, 0, 128));
       s.R(gs::GS_XYZ2, Xyz(0, 0, 150));
       s.R(gs::GS_XYZ2, Xyz(64, 64, 150));
       // Masking has to follow the clear to 150, otherwise that depth would not be stored.
       z.set_ZMSK(1);
       s.R(gs::GS_ZBUF_1, z.hex);
       s.R(gs::GS_TEST_1, 0x70000); // GREATER, depth not written
       GouraudTriangle(s);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 255, 128));
       // Depth 151 beats the stored 150 across the whole rectangle, including over the triangle,
       // because the triangle left no depth behind. If the mask failed, the triangle's deeper
       // parts would show through.
       s.R(gs::GS_XYZ2, Xyz(16, 16, 151));
       s.R(gs::GS_XYZ2, Xyz(48, 48, 151));
     }},
    {"scissor_xyoffset", gs::PSMCT32,
     [](Scene& s)
     {
       gs::ScissorReg sc;
       sc.set_SCAX0(10);
       sc.set_SCAX1(40);
       sc.set_SCAY0(20);
       sc.set_SCAY1(50);
       s.R(gs::GS_SCISSOR_1, sc.hex);
       // The offset is subtracted from vertex positions, so (2064, 2010) lands at pixel (64, 10).
       // Y sits in the upper half of this register, not at bit 16 as in XYZ2.
       s.R(gs::GS_XYOFFSET_1, (2000u * 16) | (uint64_t{2000u * 16} << 32));
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE, 1, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(255, 0, 255, 128));
       s.R(gs::GS_XYZ2, Xyz(2000, 2000));
       s.R(gs::GS_RGBAQ, Rgba(0, 255, 255, 128));
       s.R(gs::GS_XYZ2, Xyz(2064, 2010));
       s.R(gs::GS_RGBAQ, Rgba(255, 255, 0, 128));
       s.R(gs::GS_XYZ2, Xyz(2010, 2064));
     }},
    {"fog", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_FOGCOL, 0x2080E0);
       s.R(gs::GS_PRIM, Prim(gs::PRIM_TRIANGLE, 1, 0, 1, 0, 0));
       // The fog coefficient works backwards from what one might expect: 255 keeps the vertex
       // colour and 0 gives the fog colour, here red 0xE0, green 0x80, blue 0x20.
       const uint64_t fogs[] = {255, 128, 0};
       const int pts[][2] = {{4, 4}, {60, 20}, {20, 60}};
       for (int i = 0; i < 3; i++)
       {
         s.R(gs::GS_RGBAQ, Rgba(250, 250, 250, 128));
         // XYZF2 carries fog in its top byte, which leaves only 24 bits for Z; Z stays 0 here.
         s.R(gs::GS_XYZF2, static_cast<uint64_t>(pts[i][0] * 16) |
                               (static_cast<uint64_t>(pts[i][1] * 16) << 16) | (fogs[i] << 56));
       }
     }},
    {"dither_to_ct16", gs::PSMCT16,
     [](Scene& s)
     {
       s.R(gs::GS_DIMX, 0x7340241751620635ull);
       // Dithering is switched on after Scene has drawn the background, so only the triangle is
       // dithered.
       s.R(gs::GS_DTHE, 1);
       GouraudTriangle(s);
     }},
    {"ct16s_frame_fbmsk", gs::PSMCT16S,
     [](Scene& s)
     {
       gs::FrameReg f;
       f.set_FBW(1);
       f.set_PSM(gs::PSMCT16S);
       f.set_FBMSK(0x00F800F8); // keep red and alpha
       s.R(gs::GS_FRAME_1, f.hex);
       GouraudTriangle(s);
     }},
    {"destination_alpha_test", gs::PSMCT32,
     [](Scene& s)
     {
       s.R(gs::GS_PRIM, Prim(gs::PRIM_SPRITE, 0, 0, 0, 0, 0));
       s.R(gs::GS_RGBAQ, Rgba(20, 20, 20, 0x80));
       s.R(gs::GS_XYZ2, Xyz(0, 0));
       // PRIM stays in force, so the next two vertices start a second sprite. Both halves have the
       // same colour and differ only in alpha, so the triangle's cut at x = 32 can come only from
       // the destination alpha test.
       s.R(gs::GS_XYZ2, Xyz(32, 64)); // left half: alpha bit 7 set
       s.R(gs::GS_RGBAQ, Rgba(20, 20, 20, 0x00));
       s.R(gs::GS_XYZ2, Xyz(32, 0));
       s.R(gs::GS_XYZ2, Xyz(64, 64));
       s.R(gs::GS_TEST_1, 0x30000 | (1 << 14) | (1 << 15)); // pass where the bit is 1
       GouraudTriangle(s);
     }},
    {"context2_reglist", gs::PSMCT32,
     [](Scene& s)
     {
       // Context 2 draws into a frame at page 2 shown nowhere, except through its scissor: the
       // frame is the same here, with a different scissor.
       gs::ScissorReg sc;
       sc.set_SCAX1(31);
       sc.set_SCAY1(63);
       s.R(gs::GS_SCISSOR_2, sc.hex);
       // A REGLIST packet: PRIM, RGBAQ, XYZ2 x 3.
       gs::GifTag tag;
       tag.lo.set_NLOOP(1);
       tag.lo.set_EOP(1);
       tag.lo.set_FLG(gs::GIF_REGLIST);
       tag.lo.set_NREG(5);
       // Register numbers are read from the lowest nibble up: 0 is PRIM, 1 is RGBAQ and 5 is XYZ2,
       // three times.
       tag.regs = 0x55510;
       // The tag fills one quadword. Five 64-bit values follow, and a zero pads them to three
       // whole quadwords, which makes the 4 passed to GifWrite.
       uint64_t q[2 + 6] = {tag.lo.hex,
                            tag.regs,
                            Prim(gs::PRIM_TRIANGLE, 0, 0, 0, 0, 0, 1),
                            Rgba(0, 200, 255, 128),
                            Xyz(4, 4),
                            Xyz(60, 30),
                            Xyz(10, 60),
                            0};
       s.g->GifWrite(gs::Path::PATH3, q, 4);
     }},
};

class GsGolden : public ::testing::TestWithParam<Case>
{
};

// MatchGoldenPng's text, empty on a match, becomes the failure message. The path is relative, so
// the test has to run from the project root.
TEST_P(GsGolden, MatchesPng)
{
  const Case& c = GetParam();
  Scene s(c.frame_psm);
  c.draw(s);
  const std::vector<uint32_t> got = s.Pixels();
  const std::string path = std::string("tests/gs/golden/") + c.name + ".png";
  EXPECT_EQ(MatchGoldenPng(path, W, H, got), "") << c.name;
}

// CASES needs run-time initialisation for its std::function members; being defined earlier in the
// same file, it is ready before this registration reads it.
INSTANTIATE_TEST_SUITE_P(Cases, GsGolden, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i)
                         { return std::string(i.param.name); });
} // namespace
