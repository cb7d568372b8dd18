// gs_frame_paths_test.cpp -- the read circuits' frame with the fast row fetch and mixing on and
// off over the same graphics memory must be identical, also when vertical blanks rebuild only
// what changed since the frames they presented before.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

struct Circuit
{
  uint32_t psm, fbp, fbw, dbx, dby;
  uint32_t dx, dy, magh, magv, dw, dh; // DISPLAY fields (DW, DH as written: size - 1)
};

struct FrameCase
{
  const char* name;
  bool pal;
  uint64_t pmode; // EN1, EN2, MMOD, AMOD, SLBG, ALP
  Circuit c1, c2;
};

void Configure(gs::Gs& g, const FrameCase& f)
{
  g.SetVideoMode(f.pal);
  const Circuit* cs[2] = {&f.c1, &f.c2};
  for (int i = 0; i < 2; i++)
  {
    const Circuit& c = *cs[i];
    gs::DispfbReg fb;
    fb.set_FBP(c.fbp);
    fb.set_FBW(c.fbw);
    fb.set_PSM(c.psm);
    fb.set_DBX(c.dbx);
    fb.set_DBY(c.dby);
    gs::DisplayReg d;
    d.set_DX(c.dx);
    d.set_DY(c.dy);
    d.set_MAGH(c.magh);
    d.set_MAGV(c.magv);
    d.set_DW(c.dw);
    d.set_DH(c.dh);
    g.WritePriv(i == 0 ? gs::GS_DISPFB1 : gs::GS_DISPFB2, fb.hex);
    g.WritePriv(i == 0 ? gs::GS_DISPLAY1 : gs::GS_DISPLAY2, d.hex);
  }
  g.WritePriv(gs::GS_PMODE, f.pmode);
  g.WritePriv(gs::GS_SMODE2, 1);
  g.WritePriv(gs::GS_BGCOLOR, 0x203040);
}

std::vector<uint32_t> Frame(const FrameCase& f, const std::vector<uint8_t>& image, bool fast)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastFrame(fast);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
  Configure(*g, f);
  gs::FrameImage out;
  g->BuildFrame(out);
  return out.pixels;
}

// PMODE: EN1 1, EN2 2, MMOD 0x20 (fixed alpha), SLBG 0x80, ALP << 8.
// clang-format off
const FrameCase kCases[] = {
      {"display_layer", false, 0x7F23, {gs::PSMCT32, 0, 10, 0, 0, 636, 51, 3, 0, 2559, 447},
                                       {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"pixel_alpha_odd_dbx", false, 0x03, {gs::PSMCT32, 0, 10, 3, 1, 636, 50, 3, 0, 2559, 447},
                                           {gs::PSMCT32, 70, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"partial_circuits_24_over_16", false, 0x4023, {gs::PSMCT24, 10, 8, 1, 0, 700, 60, 3, 0, 1999, 300},
                                                     {gs::PSMCT16, 200, 10, 5, 3, 900, 50, 3, 0, 1599, 400}},
      {"ct24_pixel_alpha", false, 0x03, {gs::PSMCT24, 10, 10, 1, 0, 636, 50, 3, 0, 2559, 447},
                                        {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"circuit1_inside_circuit2_slbg", false, 0xC0A3, {gs::PSMCT32, 0, 10, 0, 0, 1000, 80, 3, 0, 1003, 200},
                                                       {gs::PSMCT16S, 100, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"magnified_pal", true, 0x03, {gs::PSMCT32, 0, 5, 0, 0, 656, 70, 7, 1, 2559, 511},
                                    {gs::PSMCT32, 20, 5, 2, 0, 656, 70, 1, 0, 2559, 511}},
      {"wrapping_dbx", false, 0x01, {gs::PSMCT32, 0, 32, 1700, 0, 636, 50, 3, 0, 2559, 447},
                                    {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"display_layer_16", false, 0x7F23, {gs::PSMCT16, 0, 10, 0, 0, 636, 51, 3, 0, 2559, 447},
                                          {gs::PSMCT16, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447}},
      {"ct16_odd_dbx_ct16s", false, 0x4023, {gs::PSMCT16, 30, 10, 7, 2, 640, 50, 3, 0, 2450, 447},
                                            {gs::PSMCT16S, 100, 9, 21, 0, 648, 50, 3, 0, 2300, 447}},
      {"circuit2_only", false, 0x02, {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447},
                                     {gs::PSMCT32, 0, 10, 1, 0, 640, 50, 3, 0, 2500, 447}},
      // Buffer columns starting two and six pixels into a block, odd first lines, a row end
      // that is not a multiple of four pixels.
      {"ct24_over_ct32_block_offsets", false, 0x4023, {gs::PSMCT24, 10, 10, 6, 3, 644, 51, 3, 0, 2489, 440},
                                                      {gs::PSMCT32, 0, 10, 2, 1, 636, 50, 3, 0, 2545, 447}},
};
// clang-format on

// Graphics memory of random bytes.
std::vector<uint8_t> RandomImage(std::mt19937& rng)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  return image;
}

// Empty when `got` is the general path's frame `want`, else how many pixels differ and the
// first of them.
std::string FrameDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
{
  if (got.size() != want.size())
    return "frames of " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           " pixels";
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < want.size(); i++)
    if (got[i] != want[i] && differing++ == 0)
      first = i;
  if (differing == 0)
    return "";
  std::ostringstream o;
  o << differing << " pixels differ, the first at (" << first % 640 << ", " << first / 640
    << "): 0x" << std::hex << got[first] << ", general 0x" << want[first];
  return o.str();
}

TEST(GsFramePaths, FastFrameMatchesThePixelPath)
{
  std::mt19937 rng(7);
  const std::vector<uint8_t> image = RandomImage(rng);
  for (const FrameCase& f : kCases)
  {
    const std::vector<uint32_t> fast = Frame(f, image, true);
    const std::vector<uint32_t> slow = Frame(f, image, false);
    EXPECT_EQ(FrameDifference(fast, slow), "") << f.name;
  }
}

// Vertical blanks after small changes to what the circuits show, a few pixels or a run of
// bytes at a time, sometimes none, with the display settings switched to the next layout now
// and then: every presented frame must be what the general path makes of that memory afresh.
TEST(GsFramePaths, FramesRebuiltFromWhatChangedMatchTheGeneralPath)
{
  std::mt19937 rng(21);
  std::vector<uint8_t> image = RandomImage(rng);
  gs::Gs g;
  std::vector<uint32_t> presented;
  g.SetPresenter([&](const gs::FrameImage& f, uint64_t) { presented = f.pixels; });
  std::memcpy(g.Memory().Bytes(), image.data(), image.size());
  const size_t n_cases = sizeof kCases / sizeof kCases[0];
  size_t layout = 0;
  Configure(g, kCases[layout]);
  for (int step = 0; step < 60; step++)
  {
    const uint32_t kind = rng() % 8;
    if (kind == 0 && step % 3 == 0)
      Configure(g, kCases[layout = (layout + 1) % n_cases]);
    else if (kind <= 4)
      for (uint32_t i = 1 + rng() % 12; i > 0; i--)
        image[rng() % (2u << 20)] ^= static_cast<uint8_t>(1 + rng() % 255);
    else if (kind <= 6)
    {
      const size_t at = rng() % ((2u << 20) - 256);
      for (size_t i = at; i < at + 1 + rng() % 256; i++)
        image[i] = static_cast<uint8_t>(rng());
    }
    std::memcpy(g.Memory().Bytes(), image.data(), image.size());
    g.OnVBlank(static_cast<uint64_t>(step));
    const std::vector<uint32_t> want = Frame(kCases[layout], image, false);
    ASSERT_EQ(FrameDifference(presented, want), "") << kCases[layout].name << " step " << step;
  }
}

// A double-buffered display: the circuits show one buffer, then the other, each changed a little
// while the other is shown, sometimes a buffer twice in a row and now and then a third layout
// that takes one of the two caches' places. Every presented frame must be what the general path
// makes of that memory afresh, however the frames and caches were paired before.
TEST(GsFramePaths, TwoBuffersShownInTurnMatchTheGeneralPath)
{
  std::mt19937 rng(33);
  std::vector<uint8_t> image = RandomImage(rng);
  gs::Gs g;
  std::vector<uint32_t> presented;
  g.SetPresenter([&](const gs::FrameImage& f, uint64_t) { presented = f.pixels; });
  FrameCase buffers[3] = {kCases[1], kCases[1], kCases[8]};
  buffers[1].c1.fbp += 140;
  buffers[1].c2.fbp += 140;
  size_t shown = 0;
  for (int step = 0; step < 80; step++)
  {
    const uint32_t kind = rng() % 10;
    shown = kind == 0 ? 2 : kind == 1 ? shown : (shown == 0 ? 1 : 0);
    for (uint32_t i = 1 + rng() % 12; i > 0; i--)
      image[rng() % (2u << 20)] ^= static_cast<uint8_t>(1 + rng() % 255);
    if (kind >= 8)
    {
      // A run of rows' worth of bytes in one of the buffers.
      const size_t at = (rng() % 2) * 140 * 8192 + rng() % (70 * 8192);
      for (size_t i = at; i < at + 1 + rng() % 4096; i++)
        image[i] = static_cast<uint8_t>(rng());
    }
    std::memcpy(g.Memory().Bytes(), image.data(), image.size());
    Configure(g, buffers[shown]);
    g.OnVBlank(static_cast<uint64_t>(step));
    const std::vector<uint32_t> want = Frame(buffers[shown], image, false);
    ASSERT_EQ(FrameDifference(presented, want), "") << "buffer " << shown << " step " << step;
  }
}
} // namespace

namespace
{
// The menu's layout: a 16-bit display buffer at page 0 and a 32-bit draw buffer behind it.
struct Screen
{
  gs::Gs g;
  std::vector<std::vector<uint32_t>> presented;
  Screen()
  {
    g.SetPresenter([this](const gs::FrameImage& f, uint64_t) { presented.push_back(f.pixels); });
    gs::DispfbReg fb;
    fb.set_FBW(10);
    fb.set_PSM(gs::PSMCT16);
    gs::DisplayReg d;
    d.set_DX(636);
    d.set_DY(50);
    d.set_MAGH(3);
    d.set_DW(2559);
    d.set_DH(447);
    g.WritePriv(gs::GS_DISPFB1, fb.hex);
    g.WritePriv(gs::GS_DISPLAY1, d.hex);
    g.WritePriv(gs::GS_PMODE, 0x7F01);
    g.WritePriv(gs::GS_SMODE2, 1);
  }
  // A flat sprite over the whole of a 640 x 448 buffer at `fbp`.
  void Fill(uint32_t fbp, uint32_t psm, uint32_t rgba)
  {
    AdPacket()
        .Ad(gs::GS_FRAME_1, fbp | uint64_t{10} << 16 | uint64_t{psm} << 24)
        .Ad(gs::GS_ZBUF_1, uint64_t{1} << 32)
        .Ad(gs::GS_XYOFFSET_1, 0)
        .Ad(gs::GS_SCISSOR_1, uint64_t{639} << 16 | uint64_t{447} << 48)
        .Ad(gs::GS_TEST_1, 0)
        .Ad(gs::GS_PRIM, gs::PRIM_SPRITE)
        .Ad(gs::GS_RGBAQ, rgba)
        .Ad(gs::GS_XYZ2, 0)
        .Ad(gs::GS_XYZ2, (640 << 4) | uint64_t{448 << 4} << 16)
        .Send(g);
  }
  std::vector<uint32_t> Built()
  {
    gs::FrameImage f;
    g.BuildFrame(f);
    return f.pixels;
  }
};

TEST(GsFramePaths, VerticalBlanksBuildAFrameOnlyWhenTheShownPictureChanged)
{
  Screen s;
  uint64_t field = 1;
  auto blank = [&] { s.g.OnVBlank(field++); };
  blank();
  blank();
  EXPECT_EQ(s.g.PicturesShown(), 1u);
  EXPECT_EQ(s.g.FieldsPresented(), 2u);
  // Drawing and uploading behind the display leave its picture as it was.
  s.Fill(70, gs::PSMCT32, 0x80FF0000);
  std::vector<uint32_t> texels(64 * 32, 0x80123456);
  Upload(s.g, 70 * 32, 10, gs::PSMCT32, 0, 0, 64, 32, texels.data(), texels.size() * 4);
  // A palette in the last blocks of local memory, whose page span runs past its end.
  Upload(s.g, 0x3FFC, 1, gs::PSMCT32, 0, 0, 16, 16, texels.data(), 16 * 16 * 4);
  blank();
  EXPECT_EQ(s.g.PicturesShown(), 1u);
  ASSERT_EQ(s.presented.size(), 3u);
  EXPECT_EQ(s.presented[2], s.presented[0]);

  // Each of these reaches the shown picture; what is presented is the frame built afresh.
  struct Change
  {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"draw", [&] { s.Fill(0, gs::PSMCT16, 0x80FF8040); }},
      {"upload",
       [&] { Upload(s.g, 5, 10, gs::PSMCT16, 3, 100, 64, 32, texels.data(), texels.size() * 2); }},
      {"setting", [&] { s.g.WritePriv(gs::GS_PMODE, 0x4021); }},
      {"memory", [&] { s.g.Memory().Bytes()[100] ^= 0xFF; }},
  };
  for (const Change& c : changes)
  {
    const uint64_t before = s.g.PicturesShown();
    c.make();
    blank();
    EXPECT_EQ(s.g.PicturesShown(), before + 1) << c.what;
    EXPECT_EQ(s.presented.back(), s.Built()) << c.what;
    EXPECT_NE(s.presented.back(), s.presented[s.presented.size() - 2]) << c.what;
  }
}
} // namespace

namespace
{
// Whether a drawing kick reaches the shown picture is worked out again after every register it
// depends on changes: each change below, made alone between two kicks of the same sprite, makes
// the second kick's picture new. The display shows a 16-bit buffer at page 80; the sprite is
// drawn behind it (page 70, 32 rows) until the change.
TEST(GsFramePaths, EachRegisterMovingTheDrawnBuffersIsSeenAtTheNextKick)
{
  Screen s;
  uint64_t field = 1;
  auto blank = [&] { s.g.OnVBlank(field++); };
  auto show = [&](uint32_t fbp)
  {
    gs::DispfbReg fb;
    fb.set_FBP(fbp);
    fb.set_FBW(10);
    fb.set_PSM(gs::PSMCT16);
    s.g.WritePriv(gs::GS_DISPFB1, fb.hex);
  };
  auto base = [&]
  {
    show(80);
    AdPacket()
        .Ad(gs::GS_FRAME_1, 70 | uint64_t{10} << 16)
        .Ad(gs::GS_ZBUF_1, 300 | uint64_t{1} << 32)
        .Ad(gs::GS_XYOFFSET_1, 0)
        .Ad(gs::GS_SCISSOR_1, uint64_t{639} << 16 | uint64_t{31} << 48)
        .Ad(gs::GS_TEST_1, 0)
        .Ad(gs::GS_FRAME_2, 80 | uint64_t{10} << 16 | uint64_t{gs::PSMCT16} << 24)
        .Ad(gs::GS_ZBUF_2, 300 | uint64_t{1} << 32)
        .Ad(gs::GS_XYOFFSET_2, 0)
        .Ad(gs::GS_SCISSOR_2, uint64_t{639} << 16 | uint64_t{31} << 48)
        .Ad(gs::GS_TEST_2, 0)
        .Ad(gs::GS_PRMODECONT, 1)
        .Ad(gs::GS_PRIM, gs::PRIM_SPRITE)
        .Send(s.g);
  };
  uint32_t colour = 0x80000010;
  // Vertex data only: nothing here moves the buffers.
  auto kick = [&]
  {
    AdPacket()
        .Ad(gs::GS_RGBAQ, colour++)
        .Ad(gs::GS_XYZ2, 0)
        .Ad(gs::GS_XYZ2, (640 << 4) | uint64_t{448 << 4} << 16)
        .Send(s.g);
  };
  struct Change
  {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"frame",
       [&]
       {
         AdPacket()
             .Ad(gs::GS_FRAME_1, 80 | uint64_t{10} << 16 | uint64_t{gs::PSMCT16} << 24)
             .Send(s.g);
       }},
      {"depth buffer", [&] { AdPacket().Ad(gs::GS_ZBUF_1, 80 | uint64_t{2} << 24).Send(s.g); }},
      {"scissor", [&]
       { AdPacket().Ad(gs::GS_SCISSOR_1, uint64_t{639} << 16 | uint64_t{447} << 48).Send(s.g); }},
      {"primitive mode",
       [&] { AdPacket().Ad(gs::GS_PRMODECONT, 0).Ad(gs::GS_PRMODE, 1 << 9).Send(s.g); }},
      {"context in a tag's PRIM",
       [&]
       {
         gs::GifTag tag;
         tag.lo.set_NLOOP(0);
         tag.lo.set_EOP(1);
         tag.lo.set_PRE(1);
         tag.lo.set_PRIM(gs::PRIM_SPRITE | 1 << 9);
         s.g.GifWrite(gs::Path::PATH3, &tag, 1);
       }},
      {"display",
       [&]
       {
         show(70);
         blank(); // the setting itself is a new picture; the kick after it is another
       }},
  };
  for (const Change& c : changes)
  {
    base();
    kick();
    blank();
    kick();
    const uint64_t before = s.g.PicturesShown();
    blank();
    EXPECT_EQ(s.g.PicturesShown(), before) << c.what << ": the sprite behind the display";
    c.make();
    const uint64_t changed = s.g.PicturesShown();
    kick();
    blank();
    EXPECT_EQ(s.g.PicturesShown(), changed + 1) << c.what;
  }
}

// Drawing under scissors of a few rows (as a layer redrawn in bands is), drawing only depth,
// uploads, local copies and bytes written through Memory(), into either buffer of a double-buffered
// display: a frame build fetches only buffer rows whose pages were written since its cache last
// fetched them, so each path that writes must count. Every presented frame must be what the general
// path builds from the same memory, kept by a twin GS given the same packets.
TEST(GsFramePaths, FramesAfterEachWayOfWritingMatchTheGeneralPath)
{
  struct Layout
  {
    const char* name;
    uint32_t psm, buffer[2]; // the two buffers' first pages
    FrameCase shown;
  };
  // clang-format off
  const Layout layouts[] = {
      {"32-bit", gs::PSMCT32, {0, 140}, {"", false, 0x03, {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447},
                                                          {gs::PSMCT32, 0, 10, 1, 0, 636, 50, 3, 0, 2559, 447}}},
      {"16-bit", gs::PSMCT16, {0, 70}, {"", false, 0x01, {gs::PSMCT16, 0, 10, 7, 2, 640, 50, 3, 0, 2450, 447},
                                                         {gs::PSMCT16, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447}}},
  };
  // clang-format on
  for (const Layout& lay : layouts)
  {
    std::mt19937 rng(45);
    const std::vector<uint8_t> image = RandomImage(rng);
    gs::Gs g, ref;
    ref.SetFastFrame(false);
    std::vector<uint32_t> presented;
    g.SetPresenter([&](const gs::FrameImage& f, uint64_t) { presented = f.pixels; });
    ref.SetPresenter([](const gs::FrameImage&, uint64_t) {});
    for (gs::Gs* x : {&g, &ref})
      std::memcpy(x->Memory().Bytes(), image.data(), image.size());
    // Send empties a packet.
    auto send = [&](AdPacket p)
    {
      AdPacket twin = p;
      p.Send(g);
      twin.Send(ref);
    };
    auto any = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    int shown = 0;
    for (int step = 0; step < 120; step++)
    {
      const uint32_t into = lay.buffer[any(2)];
      const uint32_t kind = any(6);
      if (kind <= 1)
      {
        // A flat sprite over the screen under a scissor of a few rows (or its depth alone).
        const uint32_t y0 = any(448), y1 = std::min(447u, y0 + any(40));
        const uint32_t x0 = any(640), x1 = std::min(639u, x0 + any(400));
        const bool depth = kind == 1;
        send(AdPacket()
                 .Ad(gs::GS_FRAME_1, into | uint64_t{10} << 16 | uint64_t{lay.psm} << 24 |
                                         (depth ? uint64_t{0xFFFFFFFF} << 32 : 0))
                 .Ad(gs::GS_ZBUF_1, depth ? into : into | uint64_t{1} << 32)
                 .Ad(gs::GS_XYOFFSET_1, 0)
                 .Ad(gs::GS_SCISSOR_1,
                     x0 | uint64_t{x1} << 16 | uint64_t{y0} << 32 | uint64_t{y1} << 48)
                 .Ad(gs::GS_TEST_1, depth ? (1 << 16) | (1 << 17) : 0)
                 .Ad(gs::GS_PRIM, gs::PRIM_SPRITE)
                 .Ad(gs::GS_RGBAQ, rng())
                 .Ad(gs::GS_XYZ2, uint64_t{rng()} << 32)
                 .Ad(gs::GS_XYZ2, (640 << 4) | uint64_t{448 << 4} << 16 | uint64_t{rng()} << 32));
      }
      else if (kind == 2)
      {
        const uint32_t w = 1 + any(40), h = 1 + any(40);
        std::vector<uint32_t> texels(w * h);
        for (auto& t : texels)
          t = rng();
        const size_t bytes = texels.size() * (lay.psm == gs::PSMCT32 ? 4 : 2);
        const uint32_t x = any(640 - w), y = any(448 - h);
        for (gs::Gs* t : {&g, &ref})
          Upload(*t, into * 32, 10, lay.psm, x, y, w, h, texels.data(), bytes);
      }
      else if (kind == 3)
      {
        // A rectangle of the other buffer copied into this one.
        const uint32_t w = 1 + any(64), h = 1 + any(64);
        gs::BitbltbufReg b;
        b.set_SBP((into == lay.buffer[0] ? lay.buffer[1] : lay.buffer[0]) * 32);
        b.set_SBW(10);
        b.set_SPSM(lay.psm);
        b.set_DBP(into * 32);
        b.set_DBW(10);
        b.set_DPSM(lay.psm);
        gs::TrxposReg p;
        p.set_SSAX(any(640 - w));
        p.set_SSAY(any(448 - h));
        p.set_DSAX(any(640 - w));
        p.set_DSAY(any(448 - h));
        gs::TrxregReg r;
        r.set_RRW(w);
        r.set_RRH(h);
        send(AdPacket()
                 .Ad(gs::GS_BITBLTBUF, b.hex)
                 .Ad(gs::GS_TRXPOS, p.hex)
                 .Ad(gs::GS_TRXREG, r.hex)
                 .Ad(gs::GS_TRXDIR, 2));
      }
      else if (kind == 4)
      {
        // Bytes poked straight into memory, which no write path sees.
        const size_t at = into * 8192 + any(140 * 8192 / 2);
        const uint8_t byte = static_cast<uint8_t>(rng());
        for (gs::Gs* t : {&g, &ref})
          t->Memory().Bytes()[at] = byte;
      }
      // Now and then the other buffer is shown, or the same one again.
      if (any(3) != 0)
        shown ^= 1;
      FrameCase f = lay.shown;
      f.c1.fbp = f.c2.fbp = lay.buffer[shown];
      Configure(g, f);
      Configure(ref, f);
      g.OnVBlank(static_cast<uint64_t>(step));
      gs::FrameImage want;
      ref.BuildFrame(want);
      ASSERT_EQ(FrameDifference(presented, want.pixels), "")
          << lay.name << " step " << step << " kind " << kind;
    }
  }
}
} // namespace
