// text_page_test.cpp -- pages drawn over the headless GS with the fonts and messages the data
// tools generate: every font aligned three ways; wrapped, fitted, kerned and coded lines with
// queued text over sprites; rows of sprites (fill, custom-drawn, mirrored, clipped, layered);
// a pop-up box opening over two frames. Compared with golden PNGs (tests/car/visuals/golden).
// The message files are played by the program (the set-up page) and tested in msg_test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "car/core/inst.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/draw2d.h"
#include "car/visuals/font.h"
#include "car/visuals/popup.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"
#include "tests/car/core/frame_fixture.h"
#include "tests/gs/gs_test_util.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
namespace fs = std::filesystem;

void Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
  std::ofstream(fs::path(cartest::HostRoot()) / "ps2all" / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The generated fonts (texture sets with their texture pairs, glyph files) as host files.
void WriteContent()
{
  for (int f = 0; f < FONT_COUNT; f++)
  {
    const int tex = FONT_FIRST_TEXTURE_FILE + f, glyphs = FONT_FIRST_GLYPH_FILE + f;
    Write(g_gameFileTable.name[tex], kesh_content::FileBytes(tex));
    Write(g_gameFileTable.name[glyphs], kesh_content::FileBytes(glyphs));
    const carset::TexturePair pair = carset::BuildTextures(kesh_content::SetTextures(tex));
    std::string base = g_gameFileTable.name[tex];
    base = base.substr(0, base.find('.'));
    Write(base + ".tdd", pair.tdd);
    Write(base + ".tdi", pair.tdi);
  }
}

const uint8_t* T(const char* s)
{
  return TextBytes(s);
}

std::string Match(const std::string& name)
{
  cartest::PresentFrame();
  uint32_t w, h;
  const auto pixels = cartest::DrawBuffer(&w, &h);
  return gstest::MatchGoldenPng("tests/car/visuals/golden/" + name + ".png", w, h, pixels);
}

// The custom-drawn row: a framed square drawn through the 2D layer by its node.
void DrawFrame(SpriteNode* node)
{
  static const uint8_t white[4] = {240, 240, 240, 255}, red[4] = {200, 30, 30, 255};
  const int x = 2 * node->x, y = 2 * node->y;
  draw2d_SetClip(0, 0, 639, 447);
  draw2d_ClearState(D2D_ALPHA);
  draw2d_FillRect(x, y, x + 39, y + 39, white);
  draw2d_FillRect(x + 4, y + 4, x + 35, y + 35, red);
}

class TextPage : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    cartest::StartFrame();
    WriteContent();
    font_Init();
  }
  void SetUp() override
  {
    cartest::StartFrame();
    inst_ResetTables();
    ui_ResetSprites();
    popup_FreeAll(1);
    text_SetAlign(0, 3);
    font_SetDepthLayer(-1.0f);
  }
  void TearDown() override
  {
    popup_FreeAll(1);
    ui_ResetSprites();
  }
  static void DrawElements()
  {
    rend_Draw2DBackElements();
    rend_Draw2DElements();
    font_Flush();
  }
};

TEST_F(TextPage, EveryFontAlignedThreeWays)
{
  for (int half = 0; half < 2; half++)
  {
    SCOPED_TRACE(half);
    int y = 4;
    for (int f = 8 * half; f < 8 * half + 8; f++)
    {
      font_Select(f);
      text_SetColorPreset(1 + f % 14);
      char name[32];
      std::snprintf(name, sizeof name, "%d:%s", f, f >= 1 && f <= 4 ? "" : "Fox");
      text_SetAlign(0, 3);
      text_Print(4, y, T(f >= 1 && f <= 4 ? "12" : name));
      text_SetAlign(1, 3);
      text_Print(160, y, T(f >= 1 && f <= 4 ? "3.4" : "AVA Wavy"));
      text_SetAlign(2, 3);
      text_Print(316, y, T(f >= 1 && f <= 4 ? "5/6" : "Ty.7"));
      y += text_LineHeight() + 1;
    }
    EXPECT_EQ(Match(half ? "fonts_8_15" : "fonts_0_7"), "");
  }
}

TEST_F(TextPage, LayoutSpritesAndAPopUpOpeningOverTwoFrames)
{
  // A row of sprites: a fill, a custom-drawn square, a picture, the same mirrored, a frame of it
  // clipped at the screen's right edge, and one on a far depth layer.
  static const uint8_t green[4] = {40, 160, 60, 255};
  const char* page = "menutitle_p00";
  SpriteDesc rows[6] = {};
  for (SpriteDesc& r : rows)
  {
    r = {page, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 255, nullptr, 0, nullptr};
  }
  rows[0].name = nullptr;
  rows[0].width = 40;
  rows[0].height = 20;
  rows[1].name = UI_CUSTOM_DRAWN;
  rows[1].dx = 30;
  rows[1].draw = DrawFrame;
  rows[2].dx = 60;
  rows[2].width = 80;
  rows[2].height = 40;
  rows[3].dx = 150;
  rows[3].width = 80;
  rows[3].height = 40;
  rows[4].dx = 270;
  rows[4].width = 80;
  rows[4].height = 40;
  rows[5].dx = 240;
  rows[5].dy = -20;
  rows[5].width = 60;
  rows[5].height = 60;
  rows[5].depthLayer = 65428;
  SpriteNode* group = ui_CreateGroup(4, 150, rows, 6);
  ASSERT_NE(group, nullptr);
  SpriteNode* nodes[6];
  SpriteNode* n = group;
  for (SpriteNode*& node : nodes)
  {
    node = n;
    n = n->next;
  }
  nodes[0]->drawData = green;
  sprite_EnableFill(nodes[0]->element);
  ui_SyncSprite(nodes[0]);
  ASSERT_NE(nodes[2]->picture, nullptr) << "the font page is a loaded picture";
  nodes[3]->flipX = 1;
  ui_SetSpriteFrame(nodes[3], 1, 80, 40);
  ui_SetSpriteFrame(nodes[4], 2, 80, 40);
  PopupBox* box = popup_Create(150, 60, 170, 80, 192, nullptr, 0, 0);
  ASSERT_NE(box, nullptr);
  const auto text = [&]
  {
    font_Select(12);
    text_SetColorPreset(1);
    text_SetAlign(0, 3);
    text_PrintWrapped(8, 8, 140, 60, -1, 0,
                      T("A wrapped paragraph of several words that runs over more than one line "
                        "in the small menu font."));
    uint8_t fitted[TEXT_FIT_BUFFER];
    text_SetColorPreset(14);
    text_Print(8, 70, text_FitLine(fitted, sizeof fitted, T("AnExtraordinarilyLongName"), 90));
    font_Select(15);
    text_SetColorPreset(10);
    text_Print(160, 8, T("AVATAR Wavy To."));
    font_Select(10);
    // A coded string with a character above 255 (a space), and the fonts' N with tilde and C
    // with cedilla.
    static const uint8_t coded[] = {0xFF, 0, 'C',  0, 'o', 0, 'd', 0, 'e', 0,
                                    'd',  1, 0x41, 0, 'A', 0, 'V', 0, 0};
    text_Print(160, 24, coded);
    text_Print(160, 44, T("ESPA\x84OL"));
    text_Print(160, 60,
               T("FRAN\x82"
                 "AIS"));
    // Queued: drawn after the sprites, over them.
    font_Select(8);
    font_SetDepthLayer(0.0f);
    text_SetColorPreset(16);
    text_SetAlign(1, 1);
    text_Print(110, 168, T("OVER THE SPRITES"));
    font_SetDepthLayer(-1.0f);
    text_SetAlign(0, 3);
  };
  text();
  DrawElements();
  EXPECT_EQ(Match("page_frame1"), "");
  popup_SetRect(box, 120, 40, 310, 110);
  text();
  DrawElements();
  EXPECT_EQ(Match("page_frame2"), "");
}
} // namespace
