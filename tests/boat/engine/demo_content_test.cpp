// demo_content_test.cpp -- the demo image's effect and font textures: every texture the
// engine's effect and text tables name is there (as an entry and as a ".tps"), mkboatdata writes
// the same bytes twice, and each font's glyphs lie in the cells the text drawing samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "boat/engine/collpart.h"
#include "boat/engine/steam.h"
#include "boat/engine/text.h"
#include "tools/mkboatdata/boat_content.h"
#include "tools/mkboatdata/boat_demo.h"
#include "tools/mkr2/r2_builder.h"

namespace
{
namespace fs = std::filesystem;

uint32_t Get32(const r2build::Bytes& d, size_t at)
{
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

const std::vector<r2build::Entry>& Demo()
{
  static const std::vector<r2build::Entry> entries = boatdemo::Entries();
  return entries;
}

const r2build::Entry* Find(const std::string& name)
{
  for (const r2build::Entry& e : Demo())
    if (e.name == name)
      return &e;
  return nullptr;
}

std::set<std::string> EngineTextureNames()
{
  std::set<std::string> names;
  for (const SteamType& t : steam_Types)
    names.insert(t.texture);
  for (const CollKind& k : collpart_Kinds)
    names.insert(k.texture);
  names.insert("T_FSPLA_A20"); // spray
  names.insert("T_FSPLA_B20"); // splash
  text_Reset();
  for (const TextFont& f : text_Fonts)
    for (uint32_t i = 0; i < f.textures->count; ++i)
      names.insert(f.textures->textures[i].name);
  return names;
}

TEST(BoatDemoContent, HoldsEveryTextureTheEffectAndTextTablesName)
{
  const std::set<std::string> names = EngineTextureNames();
  std::string error;
  const std::map<std::string, r2build::Bytes> tps = r2build::TpsFiles(Demo(), &error);
  EXPECT_EQ(error, "");
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    const r2build::Entry* e = Find(name);
    ASSERT_NE(e, nullptr);
    ASSERT_GE(e->data.size(), 36u);
    EXPECT_GT(Get32(e->data, 16), 0u); // width
    EXPECT_TRUE(tps.count(name + ".tps"));
  }
}

TEST(BoatDemoContent, TheImageFolderIsTheSameOnEveryRun)
{
  const fs::path base =
      fs::temp_directory_path() / ("boat_demo_content." + std::to_string(getpid()));
  std::map<std::string, std::string> runs[2];
  for (int r = 0; r < 2; ++r)
  {
    const fs::path dir = base / std::to_string(r);
    ASSERT_EQ(std::system((std::string(MKBOATDATA) + " " + dir.string()).c_str()), 0);
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(dir))
      if (f.is_regular_file())
      {
        std::ifstream in(f.path(), std::ios::binary);
        runs[r][fs::relative(f.path(), dir).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
      }
  }
  fs::remove_all(base);
  EXPECT_TRUE(runs[0].count("zq.r2"));
  EXPECT_TRUE(runs[0].count("ps2data/textures/THWHUDTLA52.tps"));
  EXPECT_TRUE(runs[0] == runs[1]);
}

// One glyph of each font ('A', and for fonts 3 and 4 glyphs of the second texture, font 4's
// moved one among them): ink inside its cell, none in the spacing column and rows round it.
TEST(BoatDemoContent, EachFontsGlyphsLieInTheirTablesCells)
{
  text_Reset();
  struct Case
  {
    int font, glyph;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 29}, {4, 0}, {4, 22}, {4, 49}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("font " + std::to_string(c.font) + " glyph " + std::to_string(c.glyph));
    const TextFont& font = text_Fonts[c.font];
    const uint32_t code = font.glyphs[c.glyph].code;
    // The engine's tables: font 4 moves the last two glyphs when it loads.
    const uint32_t column = c.font == 4 && c.glyph == 49 ? 90 : (code & 0xFF);
    const boatdemo::GlyphCell cell = boatdemo::FontCell(c.font, c.glyph);
    EXPECT_EQ(cell.texture, static_cast<int>(code >> 16));
    EXPECT_EQ(cell.x, static_cast<int>(column));
    EXPECT_EQ(cell.w, static_cast<int>(font.glyphs[c.glyph].width) - 1);
    EXPECT_EQ(cell.h + 1, static_cast<int>(font.metrics[1]));
    const int rows = boatdemo::FontTextureRows(c.font);
    EXPECT_EQ(cell.y, rows - static_cast<int>(((code >> 8) & 0xFF) + 1) * (cell.h + 1) + 1);

    const r2build::Entry* e = Find(font.textures->textures[cell.texture].name);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(Get32(e->data, 12), static_cast<uint32_t>(boatdemo::FontTextureFormat(c.font)));
    ASSERT_EQ(Get32(e->data, 16), 256u);
    ASSERT_EQ(Get32(e->data, 20), static_cast<uint32_t>(rows));
    const size_t pixels = 36 + 4 * Get32(e->data, 4);
    int inside = 0, outside = 0;
    // The band between the neighbouring cells of the same row: from the cell's left edge
    // to the next glyph's column, and the spacing rows above and below.
    for (int y = cell.y - 1; y <= cell.y + cell.h; ++y)
      for (int x = std::max(0, cell.x - 1); x < std::min(256, cell.x + cell.w + 1); ++x)
      {
        if (y < 0 || y >= rows)
          continue;
        const uint8_t a =
            e->data[pixels + (static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4 + 3];
        const bool in = x >= cell.x && x < cell.x + cell.w && y >= cell.y && y < cell.y + cell.h;
        (in ? inside : outside) += a != 0;
      }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
  }
}
} // namespace
