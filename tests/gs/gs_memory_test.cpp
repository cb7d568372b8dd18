// gs_memory_test.cpp -- storage layouts, cross-format round trips, transfers, the hand-off
// block surviving a remap from its file, and the read circuits' frame.
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

TEST(GsLayout, KnownPixelOffsets)
{
  const gs::SwizzleTables& t = gs::Swizzle();
  // First rows of the hardware's column layouts.
  const uint16_t ct32_row1[8] = {2, 3, 6, 7, 10, 11, 14, 15};
  const uint16_t t8_row2[8] = {33 + 0, 37, 49, 53, 1, 5, 17, 21};
  const uint16_t t4_row2[8] = {65, 73, 97, 105, 1, 9, 33, 41};
  for (int x = 0; x < 8; x++)
  {
    EXPECT_EQ(t.ct32[1][x], ct32_row1[x]) << x;
    EXPECT_EQ(t.t8[2][x], t8_row2[x]) << x;
    EXPECT_EQ(t.t4[2][x], t4_row2[x]) << x;
  }
  EXPECT_EQ(t.ct16[0][8], 1);         // right half of a column: the high halfword
  EXPECT_EQ(t.ct32[0][8], 64);        // second block of a 32-bit page
  EXPECT_EQ(t.ct32[8][0], 2 * 64);    // block 2 below block 0
  EXPECT_EQ(t.z32[0][0], 24 * 64);    // depth blocks swap the page halves
  EXPECT_EQ(t.ct16s[16][0], 8 * 128); // 16S: block 8 two blocks down
  EXPECT_EQ(t.ct16[16][0], 4 * 128);
  // Every layout is a permutation of its page.
  auto permutation = [](const uint16_t* p, size_t n)
  {
    std::vector<bool> seen(n);
    for (size_t i = 0; i < n; i++)
    {
      if (p[i] >= n || seen[p[i]])
        return false;
      seen[p[i]] = true;
    }
    return true;
  };
  EXPECT_TRUE(permutation(&t.ct32[0][0], 2048));
  EXPECT_TRUE(permutation(&t.z32[0][0], 2048));
  EXPECT_TRUE(permutation(&t.ct16[0][0], 4096));
  EXPECT_TRUE(permutation(&t.ct16s[0][0], 4096));
  EXPECT_TRUE(permutation(&t.z16s[0][0], 4096));
  EXPECT_TRUE(permutation(&t.t8[0][0], 8192));
  EXPECT_TRUE(permutation(&t.t4[0][0], 16384));
}

TEST(GsTransfer, Write8Read32AndBack)
{
  gs::Gs g;
  // The hand-off geometry: 256 x 320 bytes at block 16064, width 4.
  std::vector<uint8_t> img(256 * 320);
  for (size_t i = 0; i < img.size(); i++)
    img[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  Upload(g, 16064, 4, gs::PSMT8, 0, 0, 256, 320, img.data(), img.size());
  // The same ten pages as 32-bit pixels: 128 x 160 at width 2.
  std::vector<uint8_t> as32 = Download(g, 16064, 2, gs::PSMCT32, 0, 0, 128, 160);
  ASSERT_EQ(as32.size(), img.size());
  EXPECT_NE(as32, img) << "8-bit and 32-bit layouts must differ";
  // Bytes live where the layout says: the first 32-bit pixel holds 8-bit pixels at its words.
  EXPECT_EQ(g.Memory().Bytes()[16064 * 256 + gs::Swizzle().t8[0][1]], img[1]);
  // Clear, write the 32-bit view back, and the 8-bit image returns unchanged.
  std::vector<uint8_t> zeros(img.size());
  Upload(g, 16064, 4, gs::PSMT8, 0, 0, 256, 320, zeros.data(), zeros.size());
  Upload(g, 16064, 2, gs::PSMCT32, 0, 0, 128, 160, as32.data(), as32.size());
  EXPECT_EQ(Download(g, 16064, 4, gs::PSMT8, 0, 0, 256, 320), img);
}

TEST(GsTransfer, FormatsRoundTripWithOddSizes)
{
  struct F
  {
    uint32_t psm, bytes_per_16px;
  } formats[] = {{gs::PSMCT32, 64}, {gs::PSMCT24, 48}, {gs::PSMCT16, 32}, {gs::PSMCT16S, 32},
                 {gs::PSMT8, 16},   {gs::PSMT4, 8},    {gs::PSMT8H, 16},  {gs::PSMT4HL, 8},
                 {gs::PSMT4HH, 8},  {gs::PSMZ32, 64},  {gs::PSMZ24, 48},  {gs::PSMZ16, 32},
                 {gs::PSMZ16S, 32}};
  for (const F& f : formats)
  {
    gs::Gs g;
    const uint32_t w = 48, h = 24; // not a whole page; 24-bit rows straddle quadwords
    std::vector<uint8_t> src(w * h * f.bytes_per_16px / 16);
    for (size_t i = 0; i < src.size(); i++)
      src[i] = static_cast<uint8_t>(i * 13 + 5);
    Upload(g, 0x100, 1, f.psm, 7, 3, w, h, src.data(), src.size());
    std::vector<uint8_t> back = Download(g, 0x100, 1, f.psm, 7, 3, w, h);
    back.resize(src.size());
    EXPECT_EQ(back, src) << gs::PsmName(f.psm);
  }
}

TEST(GsTransfer, ForeignBitsSurviveSharedWords)
{
  // 8H and 24-bit share words: writing one leaves the other's bits alone.
  gs::Gs g;
  std::vector<uint8_t> rgb(16 * 16 * 3, 0x5A), idx(16 * 16, 0xC3);
  Upload(g, 0, 1, gs::PSMCT24, 0, 0, 16, 16, rgb.data(), rgb.size());
  Upload(g, 0, 1, gs::PSMT8H, 0, 0, 16, 16, idx.data(), idx.size());
  EXPECT_EQ(g.Memory().ReadPixel(gs::PSMCT32, 5, 9, 0, 1), 0xC35A5A5Au);
}

TEST(GsMemoryFile, HandoffBlockSurvivesRemap)
{
  char path[] = "/tmp/gs_handoff_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<uint8_t> block(81920);
  for (size_t i = 0; i < block.size(); i++)
    block[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  {
    auto g = std::make_unique<gs::Gs>(path);
    Upload(*g, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320, block.data(), block.size());
    // Clearing the lower 2 MB (the display layer's clear) leaves the block alone.
    std::vector<uint32_t> zeros(1024 * 16);
    for (uint32_t y = 0; y < 512; y += 16)
      Upload(*g, 0, 16, gs::PSMCT32, 0, y, 1024, 16, zeros.data(), zeros.size() * 4);
  }
  // A new GS (the next program) maps the same file.
  auto g = std::make_unique<gs::Gs>(path);
  EXPECT_EQ(Download(*g, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320), block);
  unlink(path);
}

TEST(GsReadCircuits, FrameSizeAndMerge)
{
  for (bool pal : {false, true})
  {
    gs::Gs g;
    g.SetVideoMode(pal);
    const uint32_t h = pal ? 512 : 448;
    // A 640 x h 32-bit buffer at page 0 with a marker colour in the first pixel row.
    std::vector<uint32_t> row(640, 0x00FF8040);
    Upload(g, 0, 10, gs::PSMCT32, 0, 0, 640, 1, row.data(), row.size() * 4);
    gs::DispfbReg fb;
    fb.set_FBW(10);
    gs::DisplayReg d;
    d.set_DX(pal ? 656 : 636);
    d.set_DY(pal ? 70 : 50);
    d.set_MAGH(3);
    d.set_DW(2559);
    d.set_DH(h - 1);
    g.WritePriv(gs::GS_DISPFB2, fb.hex);
    g.WritePriv(gs::GS_DISPLAY2, d.hex);
    g.WritePriv(gs::GS_DISPFB1, fb.hex);
    d.set_DY(d.DY() + 1); // circuit 1 one line lower, mixed at half
    g.WritePriv(gs::GS_DISPLAY1, d.hex);
    g.WritePriv(gs::GS_PMODE, 0x7F23);
    g.WritePriv(gs::GS_SMODE2, 1);
    g.WritePriv(gs::GS_BGCOLOR, 0x000010);
    gs::FrameImage f;
    g.BuildFrame(f);
    ASSERT_EQ(f.width, 640u);
    ASSERT_EQ(f.height, h);
    // Line 0: only circuit 2 covers it and shows the marker.
    const uint32_t p0 = f.pixels[0], p1 = f.pixels[640];
    EXPECT_EQ(p0 & 0xFFFFFF, 0x00FF8040u);
    // Line 1: circuit 1 shows the marker, circuit 2 black.
    EXPECT_NEAR(static_cast<int>(p1 & 0xFF), 0x40 * 127 / 255, 2);
    EXPECT_EQ(f.pixels[5 * 640] & 0xFFFFFF, 0u);
    // CSR tracks the field at each vertical blank.
    uint64_t shown = 0;
    g.SetPresenter([&](const gs::FrameImage&, uint64_t field) { shown = field + 1; });
    g.OnVBlank(1);
    EXPECT_EQ(shown, 2u);
    const gs::CsrReg csr{g.ReadPriv(gs::GS_CSR)};
    EXPECT_EQ(csr.FIELD(), 1u);
    EXPECT_EQ(csr.VSINT(), 1u);
    g.WritePriv(gs::GS_CSR, 8); // write 1 clears
    EXPECT_EQ(gs::CsrReg{g.ReadPriv(gs::GS_CSR)}.VSINT(), 0u);
  }
}

TEST(GsBands, WorkerThreadsDrawTheSamePixels)
{
  auto scene = [](unsigned threads)
  {
    auto g = std::make_unique<gs::Gs>();
    g->SetDrawThreads(threads);
    std::vector<uint32_t> tex(64 * 64);
    for (uint32_t i = 0; i < tex.size(); i++)
      tex[i] = i * 2654435761u;
    Upload(*g, 0x2000, 1, gs::PSMCT32, 0, 0, 64, 64, tex.data(), tex.size() * 4);
    AdPacket p;
    gs::FrameReg f;
    f.set_FBW(10);
    gs::ScissorReg sc;
    sc.set_SCAX1(639);
    sc.set_SCAY1(447);
    gs::Tex0Reg t;
    t.set_TBP0(0x2000);
    t.set_TBW(1);
    t.set_TW(6);
    t.set_TH(6);
    t.set_TCC(1);
    p.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, sc.hex).Ad(gs::GS_TEST_1, 0x30000);
    p.Ad(gs::GS_ZBUF_1, uint64_t{1} << 32).Ad(gs::GS_TEX0_1, t.hex).Ad(gs::GS_TEX1_1, 0x60);
    p.Ad(gs::GS_ALPHA_1, 0x44);
    // A stretched, blended textured sprite, then a Gouraud triangle over most of the screen.
    p.Ad(gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 4) | (1 << 6) | (1 << 8))
        .Ad(gs::GS_RGBAQ, 0x80808080);
    p.Ad(gs::GS_UV, 8 | (8 << 16)).Ad(gs::GS_XYZ2, 0).Ad(gs::GS_UV, 1000 | (1000 << 16));
    p.Ad(gs::GS_XYZ2, (640 * 16) | (448u * 16 << 16));
    p.Ad(gs::GS_PRIM, gs::PRIM_TRIANGLE | (1 << 3) | (1 << 6));
    p.Ad(gs::GS_RGBAQ, 0x400000FF).Ad(gs::GS_XYZ2, 16 | (16 << 16));
    p.Ad(gs::GS_RGBAQ, 0x8000FF00).Ad(gs::GS_XYZ2, (630 * 16) | (40 * 16 << 16));
    p.Ad(gs::GS_RGBAQ, 0x20FF0000).Ad(gs::GS_XYZ2, (100 * 16) | (440 * 16 << 16));
    p.Send(*g);
    gs::FrameImage frame;
    g->WritePriv(gs::GS_PMODE, 0x7F23);
    gs::DispfbReg fb;
    fb.set_FBW(10);
    g->WritePriv(gs::GS_DISPFB1, fb.hex);
    g->WritePriv(gs::GS_DISPFB2, fb.hex);
    gs::DisplayReg d;
    d.set_DX(636);
    d.set_DY(51);
    d.set_MAGH(3);
    d.set_DW(2559);
    d.set_DH(447);
    g->WritePriv(gs::GS_DISPLAY1, d.hex);
    d.set_DY(50);
    g->WritePriv(gs::GS_DISPLAY2, d.hex);
    g->BuildFrame(frame);
    std::vector<uint8_t> mem(g->Memory().Bytes(), g->Memory().Bytes() + 640 * 448 * 4);
    return std::make_pair(mem, frame.pixels);
  };
  const auto one = scene(1), many = scene(7);
  ASSERT_GT(one.first.size(), 0u);
  EXPECT_TRUE(one.first == many.first);
  EXPECT_TRUE(one.second == many.second);
}

TEST(GsBands, TexturedSpriteFastPathMatchesThePixelPipeline)
{
  // The same blits drawn twice: plainly (the fast path) and with a destination alpha test that
  // every pixel passes (which forces the general pixel pipeline).
  auto draw = [](bool general, uint64_t alpha, uint32_t rgba, bool bilinear, uint32_t psm)
  {
    auto g = std::make_unique<gs::Gs>();
    std::vector<uint32_t> tex(32 * 32);
    for (uint32_t i = 0; i < tex.size(); i++)
      tex[i] = (i * 2654435761u) & 0x7FFFFFFFu; // alpha up to 0x7F
    tex[5] = 0xFF000000u | tex[5];              // and one above 0x80
    Upload(*g, 0x1000, 1, gs::PSMCT32, 0, 0, 32, 32, tex.data(), tex.size() * 4);
    std::vector<uint32_t> back(128 * 64);
    for (uint32_t i = 0; i < back.size(); i++)
      back[i] = (i * 40503u) & 0x00FFFFFFu; // alpha bit clear: the test passes everywhere
    Upload(*g, 0, 2, gs::PSMCT32, 0, 0, 128, 64, back.data(), back.size() * 4);
    AdPacket p;
    gs::FrameReg f;
    f.set_FBW(2);
    gs::ScissorReg sc;
    sc.set_SCAX1(127);
    sc.set_SCAY1(63);
    gs::Tex0Reg t;
    t.set_TBP0(0x1000);
    t.set_TBW(1);
    t.set_PSM(psm);
    t.set_TW(5);
    t.set_TH(5);
    t.set_TCC(1);
    p.Ad(gs::GS_FRAME_1, f.hex).Ad(gs::GS_SCISSOR_1, sc.hex).Ad(gs::GS_ZBUF_1, uint64_t{1} << 32);
    p.Ad(gs::GS_TEST_1, 0x30000 | (general ? (1u << 14) : 0)).Ad(gs::GS_TEX0_1, t.hex);
    p.Ad(gs::GS_TEX1_1, bilinear ? 0x60 : 0).Ad(gs::GS_ALPHA_1, alpha).Ad(gs::GS_CLAMP_1, 0);
    p.Ad(gs::GS_TEXA, 0x40);
    p.Ad(gs::GS_PRIM, gs::PRIM_SPRITE | (1 << 4) | (1 << 6) | (1 << 8)).Ad(gs::GS_RGBAQ, rgba);
    p.Ad(gs::GS_UV, 3 | (5 << 16)).Ad(gs::GS_XYZ2, (3 * 16) | (2 * 16 << 16));
    p.Ad(gs::GS_UV, 900 | (700 << 16)).Ad(gs::GS_XYZ2, (120 * 16) | (60 * 16 << 16));
    p.Send(*g);
    return std::vector<uint8_t>(g->Memory().Bytes(), g->Memory().Bytes() + 128 * 64 * 4);
  };
  for (uint64_t alpha : {uint64_t{0x44}, uint64_t{0x48}, uint64_t{0x64} | (uint64_t{0x50} << 32)})
    for (uint32_t rgba : {0x80808080u, 0x40A0FF60u})
      for (bool bilinear : {false, true})
        for (uint32_t psm : {uint32_t{gs::PSMCT32}, uint32_t{gs::PSMCT24}})
          EXPECT_TRUE(draw(false, alpha, rgba, bilinear, psm) ==
                      draw(true, alpha, rgba, bilinear, psm))
              << "alpha 0x" << std::hex << alpha << " colour 0x" << rgba << " bilinear " << bilinear
              << " psm 0x" << psm;
}

TEST(GsRegisters, FormatterAndSignalFinish)
{
  {
    // A sprite counts the pixels its scissored rectangle covers.
    gs::Gs g;
    AdPacket p;
    gs::ScissorReg sc;
    sc.set_SCAX1(9);
    sc.set_SCAY1(9);
    p.Ad(gs::GS_SCISSOR_1, sc.hex)
        .Ad(gs::GS_FRAME_1, uint64_t{1} << 16)
        .Ad(gs::GS_PRIM, gs::PRIM_SPRITE);
    p.Ad(gs::GS_XYZ2, 0).Ad(gs::GS_XYZ2, (100 * 16) | (4 * 16 << 16));
    p.Send(g);
    EXPECT_EQ(g.PixelsDrawn(), 40u);
  }
  gs::Tex0Reg t;
  t.set_TBP0(0x2BC0);
  t.set_PSM(gs::PSMT8);
  t.set_CLD(1);
  const std::string s = gs::Format(t);
  EXPECT_NE(s.find("TBP0=0x2bc0"), std::string::npos) << s;
  EXPECT_NE(s.find("PSM=0x13"), std::string::npos) << s;
  gs::Gs g;
  std::vector<std::string> trace;
  g.SetTrace([&](const std::string& line) { trace.push_back(line); });
  AdPacket p;
  p.Ad(gs::GS_SIGNAL, 0x1234 | (uint64_t{0xFFFF} << 32))
      .Ad(gs::GS_FINISH, 0)
      .Ad(gs::GS_LABEL, 0x77 | (uint64_t{0xFF} << 32));
  p.Send(g);
  const gs::CsrReg csr{g.ReadPriv(gs::GS_CSR)};
  EXPECT_TRUE(csr.SIGNAL() && csr.FINISH());
  const gs::SiglblidReg id{g.ReadPriv(gs::GS_SIGLBLID)};
  EXPECT_EQ(id.SIGID(), 0x1234u);
  EXPECT_EQ(id.LBLID(), 0x77u);
  ASSERT_GE(trace.size(), 4u);
  EXPECT_NE(trace[0].find("GIFTAG NLOOP=3"), std::string::npos) << trace[0];
  EXPECT_NE(trace[1].find("SIGNAL"), std::string::npos) << trace[1];
}
} // namespace
