// fw_test_support.h -- pieces the framework tests share: the drawn frame buffer read back and
// compared exactly with a checked-in PNG.
//
// UPDATE_GOLDEN=1 rewrites the compared tests/framework/golden/*.png (run from the project
// root); look at the pictures before committing them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/mc.h"
#include "console/hw/gs.h"
#include "console/hw/memcard.h"
#include "framework/source/MemoryCard.h"
#include "framework/source/fw.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/builtin_font.h"
#include "tests/gs/gs_test_util.h"

namespace fwtest
{
// The built-in font, parsed once for the test program (the font is parsed in place).
inline PS2Font* BuiltinFont()
{
  static PS2Font* font = []
  {
    auto* f = new PS2Font();
    f->Init(g_builtinFontData, g_builtinFontSize);
    return f;
  }();
  return font;
}

// An ".ia" picture of w x h pixels in n colours, pixel i in colour i % n.
inline std::vector<char> Picture(uint32_t w, uint32_t h, uint32_t n)
{
  std::vector<char> v = {'i', 'a'};
  for (uint32_t value : {w, h, n})
  {
    if (value >= 128)
      v.push_back(static_cast<char>(0x80 | (value >> 7)));
    v.push_back(static_cast<char>(value & 0x7F));
  }
  for (uint32_t i = 0; i < n; i++)
    v.insert(v.end(), {static_cast<char>(40 * i), 60, 90, static_cast<char>(255)});
  for (uint32_t i = 0; i < w * h; i++)
    v.push_back(static_cast<char>(i % n));
  return v;
}

// A framework without a console: layers kept in memory, nothing drawn, printed or launched;
// reports collected in `reports`, "fatal:" before a fatal one. Tests override what they watch.
class FakeFramework : public Framework
{
public:
  std::string reports;

  void AfterDraw() override {}
  void SetScreenSize(int, int) override {}
  void UpdateSound() override {}
  Layer* CreateLayer(int type, LayerDesc desc, int depth, int flags) override
  {
    Layer* l = new PS2Layer(type, desc, depth, flags);
    AddLayer(l);
    return l;
  }
  Layer* CloneLayer(Layer* s) override
  {
    Layer* l = new PS2Layer(*static_cast<PS2Layer*>(s));
    AddLayer(l);
    return l;
  }
  void SimpleRun(const char*, ...) override {}
  void Assert(const char* d, int fatal, int*, const char*, int) override
  {
    reports += fatal ? "fatal:" : "";
    reports += d;
  }
  void ConsolePrintf(const char*, ...) override {}
  uint32_t GetVideoField() override { return 0; }
  void ClearScreen(uint32_t) override {}
  void ClearDisplayBuffers() override {}
};

// Memory cards in a folder of the test's own, the card library over them and the framework's
// card storage started on them; each wait of the library moves the cards one field on.
class CardFixture : public ::testing::Test
{
protected:
  void SetUpCards(const std::string& prefix)
  {
    m_root = std::filesystem::temp_directory_path() /
             (prefix + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_root);
    m_cards = std::make_unique<console::hw::MemoryCards>(m_root);
    m_lib = std::make_unique<console::ee::CardLibrary>(
        *m_cards, [this] { m_cards->Update(++m_field); }, [this] { m_cards->Update(++m_field); });
    m_storage = std::make_unique<MemoryCardStorage>(*m_lib);
    m_storage->SetOptionArea(m_options);
    m_storage->StorageInit(false);
    m_storage->SetIcon(std::vector<uint8_t>(1500, 0x11));
    Drain();
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  // Lets the status queries StorageInit started finish.
  void Drain()
  {
    int cmd, result;
    while (m_lib->Sync(0, &cmd, &result) != -1)
    {
    }
  }

  // The game's save folder on the card in port 0, slot 0.
  std::filesystem::path Dir() { return m_cards->SlotFolder(0, 0) / "BASLUS-37580"; }
  static std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& d)
  {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
  }

  std::filesystem::path m_root;
  uint64_t m_field = 0;
  uint8_t m_options[256] = {};
  std::unique_ptr<console::hw::MemoryCards> m_cards;
  std::unique_ptr<console::ee::CardLibrary> m_lib;
  std::unique_ptr<MemoryCardStorage> m_storage;
};

// The w x h corner of the buffer just drawn, opaque.
inline std::vector<uint32_t> ReadDrawBuffer(uint32_t w, uint32_t h)
{
  const uint32_t fbp = DrawBufferPage();
  std::vector<uint32_t> px(w * h);
  auto& mem = console::ee::GsDevice().Memory();
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      px[y * w + x] = mem.ReadPixel(console::hw::gs::PSMCT32, x, y, fbp * 32, 10) | 0xFF000000u;
  return px;
}

// One console framework for the test program, with the built-in font and a 640 x 448 screen.
inline PS2Framework& Fw()
{
  static PS2Framework* fw = []
  {
    console::ee::InitKernel();
    auto* f = new PS2Framework();
    gFramework = f;
    InitScreen(1, 0, 0);
    f->m_font.Init(g_builtinFontData, g_builtinFontSize);
    f->m_pFont = &f->m_font;
    gLayerFont = &f->m_font;
    gFullScreenRect = MakeDesc(0, 0, 640, 448);
    return f;
  }();
  return *fw;
}

// Draws Fw()'s layers once on black and returns the w x h corner of the drawn buffer.
inline std::vector<uint32_t> DrawAndRead(uint32_t w, uint32_t h)
{
  PS2Framework& fw = Fw();
  fw.m_bClearScreen = 1;
  fw.DrawLayers(nullptr);
  return ReadDrawBuffer(w, h);
}

// Every pixel equals tests/framework/golden/<name>.png's.
inline void ExpectGolden(const std::string& name, uint32_t w, uint32_t h,
                         const std::vector<uint32_t>& px)
{
  const std::string path = "tests/framework/golden/" + name + ".png";
  EXPECT_EQ(gstest::MatchGoldenPng(path, w, h, px, {.alpha = false}), "") << name;
}
} // namespace fwtest
