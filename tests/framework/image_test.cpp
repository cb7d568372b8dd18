// image_test.cpp -- ".ia" pictures (header values, refusals, decoding into layers, the PNG
// converter and an archive round trip), the blitters, the free-memory estimate and the bit
// unpacker.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/fwmem.h"
#include "framework/source/image.h"
#include "framework/source/platfile.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/resfile.h"
#include "tests/gs/gs_test_util.h"

namespace
{
namespace fs = std::filesystem;

PS2Framework& Fw()
{
  static PS2Framework* fw = []
  {
    console::ee::InitKernel();
    auto* f = new PS2Framework();
    gFramework = f;
    return f;
  }();
  return *fw;
}

std::vector<uint8_t> Picture(uint32_t w, uint32_t h, uint32_t n)
{
  std::vector<uint8_t> v = {'i', 'a'};
  for (uint32_t value : {w, h, n})
  {
    if (value >= 128)
      v.push_back(static_cast<uint8_t>(0x80 | (value >> 7)));
    v.push_back(static_cast<uint8_t>(value & 0x7F));
  }
  for (uint32_t i = 0; i < n; i++)
    v.insert(v.end(), {static_cast<uint8_t>(i), 0, 255, 255});
  for (uint32_t i = 0; i < w * h; i++)
    v.push_back(static_cast<uint8_t>(i % (n ? n : 1)));
  return v;
}

TEST(IAPicture, HeaderValuesAndRefusals)
{
  const std::vector<uint8_t> tiny = Picture(2, 2, 2);
  EXPECT_EQ(std::vector<uint8_t>(tiny.begin(), tiny.begin() + 5),
            (std::vector<uint8_t>{0x69, 0x61, 2, 2, 2}));
  EXPECT_EQ(tiny.size(), 5u + 8u + 4u);
  const std::vector<uint8_t> wide = Picture(300, 1, 1);
  EXPECT_EQ(wide[2], 0x82);
  EXPECT_EQ(wide[3], 0x2C);
  IAHeader h;
  ASSERT_TRUE(ParseIAHeader(wide.data(), wide.size(), &h));
  EXPECT_EQ(h.width, 300u);

  struct Case
  {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> many = Picture(1, 1, 0);
  many[4] = 0x82; // 257 colours
  many.insert(many.begin() + 5, 0x01);
  const Case refused[] = {
      {"not a picture", {'x', 'a', 1, 1, 0, 0}},
      {"value running off the end", {'i', 'a', 0x81}},
      {"value past 32 bits", {'i', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 1, 0}},
      {"more than 256 colours", many},
      {"palette cut short", std::vector<uint8_t>(tiny.begin(), tiny.begin() + 9)},
      {"pixels cut short", std::vector<uint8_t>(tiny.begin(), tiny.end() - 1)},
      {"empty", {}},
  };
  for (const Case& c : refused)
  {
    EXPECT_FALSE(ParseIAHeader(c.data.data(), c.data.size(), &h)) << c.what;
    int w = -7, hh = -7;
    GetIASize(c.data.data(), c.data.size(), &w, &hh);
    EXPECT_EQ(w, -7) << c.what;
  }
}

TEST(IAPicture, DecodeClipsToTheLayerAndClamps)
{
  Fw();
  PS2Layer layer(5, MakeDesc(0, 0, 640, 4), 0, 1);
  uint8_t* px = layer.GetBuffer();
  std::memset(px, 0xEE, static_cast<size_t>(layer.m_nPitch) * 4);
  const std::vector<uint8_t> big = Picture(700, 2, 3);
  ASSERT_TRUE(DecodeIAToLayer(big.data(), big.size(), &layer, 1));
  EXPECT_EQ(px[639], 639 % 3);
  EXPECT_EQ(px[640], 0xEE) << "the row's padding is left alone";
  EXPECT_EQ(px[layer.m_nPitch + 0], 700 % 3);
  EXPECT_EQ(px[2 * layer.m_nPitch], 0xEE) << "rows below the picture are left alone";
  EXPECT_EQ(layer.m_pPalette[0], 15);
  EXPECT_EQ(layer.m_pPalette[2], 235);
  EXPECT_EQ(layer.m_pPalette[3], 255) << "alpha is not clamped";
  PS2Layer direct(0, MakeDesc(0, 0, 8, 8), 0, 1);
  // (Reported on the error stream without a framework.)
  EXPECT_DEATH(
      {
        gFramework = nullptr;
        DecodeIAToLayer(big.data(), big.size(), &direct, 1);
      },
      "IA can only go on a paletted layer");
}

TEST(IAPicture, ConverterAndArchiveRoundTrip)
{
  Fw();
  const fs::path root = fs::temp_directory_path() / ("ia-test-" + std::to_string(getpid()));
  fs::create_directories(root / "in");
  fs::create_directories(root / "host/classic");
  std::vector<uint32_t> rgba(24 * 10);
  for (size_t i = 0; i < rgba.size(); i++)
    rgba[i] =
        0xFF000000u | static_cast<uint32_t>((i % 7) * 30) | static_cast<uint32_t>(i % 3 * 80) << 8;
  ASSERT_TRUE(gstest::WritePng((root / "pic.png").string(), 24, 10, rgba));
  const std::string cmd = std::string(PNG2IA_BIN) + " " + (root / "pic.png").string() + " " +
                          (root / "in/pic.ia").string() + " && " + MKSR_BIN + " " +
                          (root / "host/classic/pics.sr").string() + " " + (root / "in").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  console::SetSetting("CONSOLE_HOST_ROOT", (root / "host").string());
  SetMediaMode(MEDIA_HOST);
  ASSERT_EQ(LoadResFile("pics.sr"), 1);
  Layer* l = CreateLayerFromIA("pic.ia");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->m_bVisible, 0);
  EXPECT_EQ(l->m_desc.right, 24);
  EXPECT_EQ(l->m_desc.bottom, 10);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 24; x++)
    {
      const uint8_t* e = l->m_pPalette + 4 * l->m_pBuffer[y * l->m_nPitch + x];
      const uint32_t want = rgba[static_cast<size_t>(y) * 24 + x];
      const auto clamp = [](uint32_t v) { return v >= 236 ? 235u : v < 15 ? 15u : v; };
      ASSERT_EQ(e[0], clamp(want & 0xFF));
      ASSERT_EQ(e[1], clamp((want >> 8) & 0xFF));
    }
  Fw().RemoveLayer(l);
  delete l;
  UnloadResFile();
  fs::remove_all(root);
}

TEST(Blitters, CopyTransparentPriority)
{
  alignas(16) uint8_t dst[64 * 3];
  alignas(16) uint8_t src[64 * 3];
  for (int i = 0; i < 64 * 3; i++)
    src[i] = static_cast<uint8_t>(i + 1);
  std::memset(dst, 0xAA, sizeof dst);
  BlitCopy(dst + 1, 64, src + 5, 64, 1, 3);
  for (int i = 0; i < 64 * 3; i++)
    EXPECT_EQ(dst[i], (i % 64 == 1) ? src[i - 1 + 5] : 0xAA) << i;
  std::memset(dst, 0xAA, sizeof dst);
  BlitCopy(dst, 64, src, 64, 0, 3);
  EXPECT_EQ(dst[0], 0xAA);
  uint8_t d3[3] = {1, 1, 1};
  const uint8_t s3[3] = {0, 5, 0};
  BlitTransparent(d3, 16, s3, 16, 3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d3, d3 + 3), (std::vector<uint8_t>{1, 5, 1}));
  uint8_t row[4] = {9, 9, 9, 9};
  const uint8_t prio[4] = {0, 0x40, 0, 0};
  const uint8_t s4[4] = {254, 7, 0, 3};
  BlitPriorityRow(row, prio, s4, 0x40, 4, 2);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{255, 9, 9, 5}));
}

TEST(FreeMemory, EstimateUsesTheHeapFigures)
{
  Fw();
  const size_t before = FwHeapFreeTotal();
  const float mb = EstimateFreeMemory();
  EXPECT_EQ(FwHeapFreeTotal(), before) << "nothing is allocated to measure";
  const float blocks = static_cast<float>(before / 262144) * 0.25f;
  EXPECT_FLOAT_EQ(mb, blocks > 32.0f ? blocks - 96.0f : blocks);
}

TEST(UnpackBitsTest, LittleEndianBitStream)
{
  const uint8_t src[4] = {0xB4, 0x0F, 0xFF, 0x01}; // bits from bit 0 of byte 0
  uint8_t out[5] = {};
  UnpackBits(2, src, 3, out, 5);
  // 0xB4 holds, from bit 2 up, 1 0 1 and 1 0 1 (least significant first); then 0x0F's 1 1 1.
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[2], 7);
  UnpackBits(0, src, 0, out, 5);
  EXPECT_EQ(out[0], 5) << "no bits per value: nothing written";
}
} // namespace
