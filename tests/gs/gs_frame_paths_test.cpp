// gs_frame_paths_test.cpp -- the read circuits' frame with the fast row fetch and mixing on and
// off over the same graphics memory must be identical.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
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

std::vector<uint32_t> Frame(const FrameCase& f, const std::vector<uint8_t>& image, bool fast)
{
  auto g = std::make_unique<gs::Gs>();
  g->SetFastFrame(fast);
  g->SetVideoMode(f.pal);
  std::memcpy(g->Memory().Bytes(), image.data(), image.size());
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
    g->WritePriv(i == 0 ? gs::GS_DISPFB1 : gs::GS_DISPFB2, fb.hex);
    g->WritePriv(i == 0 ? gs::GS_DISPLAY1 : gs::GS_DISPLAY2, d.hex);
  }
  g->WritePriv(gs::GS_PMODE, f.pmode);
  g->WritePriv(gs::GS_SMODE2, 1);
  g->WritePriv(gs::GS_BGCOLOR, 0x203040);
  gs::FrameImage out;
  g->BuildFrame(out);
  return out.pixels;
}

TEST(GsFramePaths, FastFrameMatchesThePixelPath)
{
  std::vector<uint8_t> image(gs::LOCAL_MEMORY_SIZE);
  std::mt19937 rng(7);
  for (auto& b : image)
    b = static_cast<uint8_t>(rng());
  // PMODE: EN1 1, EN2 2, MMOD 0x20 (fixed alpha), SLBG 0x80, ALP << 8.
  // clang-format off
  const FrameCase cases[] = {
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
      {"circuit2_only", false, 0x02, {gs::PSMCT32, 0, 10, 0, 0, 636, 50, 3, 0, 2559, 447},
                                     {gs::PSMCT32, 0, 10, 1, 0, 640, 50, 3, 0, 2500, 447}},
  };
  // clang-format on
  for (const FrameCase& f : cases)
  {
    const std::vector<uint32_t> fast = Frame(f, image, true);
    const std::vector<uint32_t> slow = Frame(f, image, false);
    ASSERT_EQ(fast.size(), slow.size()) << f.name;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < fast.size(); i++)
      if (fast[i] != slow[i] && differing++ == 0)
        first = i;
    EXPECT_EQ(differing, 0u) << f.name << ": first at (" << first % 640 << ", " << first / 640 << ") fast 0x"
                             << std::hex << fast[first] << " general 0x" << slow[first];
  }
}
} // namespace
