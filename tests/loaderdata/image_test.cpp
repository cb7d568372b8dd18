// image_test.cpp -- the launcher's data image as the build makes it: every file the menu, its
// font, sounds, music and movies read is there and unpacked; every texture passes the texture
// manager's checks; the font texture has its glyphs inside the printer's rectangles; the
// background, sound bank and music have the sizes and layouts their readers expect; and the
// generator gives the same sources on every run.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "port/font.h"
#include "port/texture.h"
#include "tests/loaderdata/image_files.h"

namespace
{
namespace fs = std::filesystem;
using loaderdata_test::Bytes;
using loaderdata_test::ImageFile;

const std::map<std::string, ImageFile>& Files()
{
  static int status = -1;
  static const auto files = loaderdata_test::ReadImageFiles(LOADER_IMAGE, &status);
  EXPECT_EQ(status, 0) << "dumpimg refused " << LOADER_IMAGE;
  return files;
}

std::string Upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// "prefix" + value in `digits` digits (0: as it is).
std::string Numbered(const std::string& prefix, int value, int digits)
{
  std::string n = std::to_string(value);
  while (static_cast<int>(n.size()) < digits)
    n = "0" + n;
  return prefix + n;
}

// Every texture name the launcher loads: menu textures, menu pictures, extras and the font.
std::vector<std::string> TextureNames()
{
  std::vector<std::string> names = {"defaultfont", "pausemenu", "pressstart", "extra_back",
                                    "ed_blue",     "credblue",  "edred",      "credred",
                                    "extra",       "backline"};
  for (int i = 0; i <= 9; ++i)
    for (const char* f : {"subgames", "subsel", "subtitl"})
      names.push_back(Numbered(f, i, 0));
  for (int i = 0; i <= 30; ++i)
    for (const char* f : {"0100", "s0100", "optionback\\back00"})
      names.push_back(Numbered(f, i, 2));
  return names;
}

std::string TexturePath(const std::string& name)
{
  return Upper("\\ps2data\\textures\\" + name + ".tps");
}

const char* const MOVIES[] = {"zelvo",    "kesh",      "kelvrinvx", "vtq",     "plovzekker",
                              "scorvale", "tarnvelon", "brimkelvo", "kelvrin", "credtis_small",
                              "demo",     "ed",        "credtis"};

uint32_t Word(const Bytes& b, size_t index)
{
  uint32_t v = 0;
  if (b.size() >= (index + 1) * 4)
    std::memcpy(&v, b.data() + index * 4, 4);
  return v;
}

TEST(LoaderData, ImageHoldsEveryFileTheLauncherReadsUnpacked)
{
  std::vector<std::string> wanted = {"\\PS2DATA\\TEXTURES\\BACKGROUND.RAW", "\\LOADER\\BNK_00.SH",
                                     "\\LOADER\\BNK_00.SB", "\\LOADER\\NOON.MTT"};
  for (const char* movie : MOVIES)
    wanted.push_back(Upper(std::string("\\loader\\") + movie + ".pss"));
  for (const std::string& name : TextureNames())
    wanted.push_back(TexturePath(name));
  const auto& files = Files();
  for (const std::string& name : wanted)
  {
    const auto it = files.find(name);
    ASSERT_NE(it, files.end()) << name << " is missing";
    EXPECT_GT(it->second.size, 0u) << name;
    // Movies are read raw by the asynchronous reader; nothing is packed.
    EXPECT_FALSE(it->second.packed) << name;
    EXPECT_EQ(it->second.bytes.size(), it->second.size) << name;
  }
  EXPECT_EQ(files.size(), wanted.size()) << "files no reader asks for";
  // A preview is played from the player's 1 MB prefetch ring; it fits there whole.
  for (int i = 0; i < 10; ++i)
    EXPECT_LE(files.at(Upper(std::string("\\loader\\") + MOVIES[i] + ".pss")).size, 1u << 20)
        << MOVIES[i];
}

TEST(LoaderData, EveryTexturePassesTheTextureManagersChecks)
{
  const auto& files = Files();
  for (const std::string& name : TextureNames())
  {
    const auto it = files.find(TexturePath(name));
    ASSERT_NE(it, files.end()) << name;
    const Bytes& file = it->second.bytes;
    ASSERT_GE(file.size(), sizeof(TpsHeader)) << name;
    TpsHeader h;
    std::memcpy(&h, file.data(), sizeof h);
    EXPECT_TRUE(
        texCheckBlocks(h, file.data() + sizeof h, static_cast<uint32_t>(file.size() - sizeof h)))
        << name << " " << h.width << "x" << h.height;
    EXPECT_EQ(h.swap, 0u) << name;
    EXPECT_EQ(sizeof h + h.paletteBytes + h.imageBytes, file.size()) << name;
  }
}

TEST(LoaderData, BlendedBoxAndFontAreTranslucent)
{
  // Both are drawn over the screen with normal blending, which only a translucent texture gets.
  for (const char* name : {"defaultfont", "pausemenu"})
  {
    const Bytes& file = Files().at(TexturePath(name)).bytes;
    EXPECT_NE(Word(file, 6), 0u) << name;
  }
}

// The font texture: 256 x 256 32-bit, every glyph of the table inked inside its rectangle, and
// no ink outside the rectangles (a bilinear sample at a glyph's edge stays clean).
TEST(LoaderData, FontGlyphsLieInThePrintersRectangles)
{
  const Bytes& file = Files().at(TexturePath("defaultfont")).bytes;
  ASSERT_EQ(Word(file, 0), 256u);
  ASSERT_EQ(Word(file, 1), 256u);
  ASSERT_EQ(Word(file, 2), 0u) << "32-bit colour";
  ASSERT_EQ(Word(file, 4), 0u) << "no palette";
  // Image block: two part headers, the transfer set-up and the image GIF tag come first.
  const size_t pixels = 28 + 128;
  ASSERT_GE(file.size(), pixels + 256 * 256 * 4);
  const auto alpha = [&](int x, int y) { return file[pixels + (y * 256 + x) * 4 + 3]; };
  std::vector<int> owner(256 * 256, -1);
  for (int code = 0; code < 256; ++code)
  {
    const FontGlyph& g = g_fontGlyphs[code];
    // The last row (v = 223) reaches three texels past the texture's end.
    for (int y = g.v; y < std::min(g.v + g.height, 256); ++y)
      for (int x = g.u; x < std::min(g.u + g.width, 256); ++x)
        owner[y * 256 + x] = code;
  }
  std::vector<int> ink(256, 0);
  int stray = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
    {
      if (alpha(x, y) < 16)
        continue;
      if (owner[y * 256 + x] < 0)
        ++stray;
      else
        ++ink[owner[y * 256 + x]];
    }
  EXPECT_EQ(stray, 0) << "ink outside every glyph rectangle";
  EXPECT_EQ(ink[32], 0) << "the blank draws nothing";
  for (int code = 33; code <= 140; ++code)
    EXPECT_GE(ink[code], 8) << "glyph " << code << " is empty";
}

TEST(LoaderData, BackgroundIsAFullScreenPicture)
{
  const Bytes& raw = Files().at("\\PS2DATA\\TEXTURES\\BACKGROUND.RAW").bytes;
  ASSERT_EQ(raw.size(), 640u * 448u * 4u);
  // A picture, not a fill: top and bottom rows differ.
  EXPECT_NE(Word(raw, 0), Word(raw, 640 * 447));
}

// The ".sh" header as the sound client reads it: bank 0, the five menu sounds as single sounds
// with a rate and a duration, their samples inside the ".sb", no stream part.
TEST(LoaderData, SoundBankZeroHoldsTheFiveMenuSounds)
{
  const Bytes& sh = Files().at("\\LOADER\\BNK_00.SH").bytes;
  const Bytes& sb = Files().at("\\LOADER\\BNK_00.SB").bytes;
  ASSERT_GE(sh.size(), 12u);
  EXPECT_EQ(Word(sh, 1), 0u) << "bank number";
  const uint32_t sounds = Word(sh, 2);
  ASSERT_GE(sounds, 5u);
  const size_t records_at = 3 + sounds * 10;
  const uint32_t records = Word(sh, records_at);
  const size_t sizes_at = records_at + 1 + records * 2;
  ASSERT_EQ(sh.size(), (sizes_at + 2) * 4) << "header layout";
  const uint32_t sample_size = Word(sh, sizes_at);
  EXPECT_EQ(sample_size, sb.size());
  EXPECT_EQ(Word(sh, sizes_at + 1), 0u) << "no stream part";
  EXPECT_LT(0x9100u + sample_size, 0x1FF800u) << "fits the sound memory";
  for (uint32_t i = 0; i < 5; ++i)
  {
    const size_t e = 3 + i * 10;
    EXPECT_EQ(Word(sh, e), 0u) << "sound " << i << " is a single sound";
    EXPECT_EQ(Word(sh, e + 1) & (1u << 18), 0u) << "sound " << i;
    EXPECT_GT(Word(sh, e + 2), 0u) << "sound " << i << " rate";
    EXPECT_GT(Word(sh, e + 3), 0u) << "sound " << i << " duration";
    EXPECT_LT(Word(sh, e + 6), sample_size) << "sound " << i << " sample offset";
  }
}

// Interleave records {channels, block} with a left and a right block each, to the file's end;
// the ADPCM (28 samples per 16 bytes) holds the eight seconds of music at 44.1 kHz.
TEST(LoaderData, MenuMusicIsAWholeStream)
{
  const Bytes& mtt = Files().at("\\LOADER\\NOON.MTT").bytes;
  size_t at = 0, per_side = 0;
  while (at + 4 <= mtt.size())
  {
    const uint32_t block = mtt[at + 2] | mtt[at + 3] << 8;
    ASSERT_GT(block, 0u) << "record at " << at;
    ASSERT_EQ(block % 16, 0u) << "record at " << at;
    at += 4 + 2 * block;
    per_side += block;
  }
  EXPECT_EQ(at, mtt.size());
  const double seconds = static_cast<double>(per_side) / 16 * 28 / 44100;
  EXPECT_NEAR(seconds, 8.0, 0.1);
}

// The generator draws and computes everything: two runs give the same bytes.
TEST(LoaderData, GeneratorIsDeterministic)
{
  const fs::path base = fs::temp_directory_path() / ("loaderdata_" + std::to_string(getpid()));
  for (const char* run : {"a", "b"})
  {
    const std::string cmd = std::string(MKLOADERDATA) + " sources " + FONT_REGULAR + " " +
                            FONT_BOLD + " " + (base / run).string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(base / "a"))
  {
    if (!entry.is_regular_file())
      continue;
    const fs::path other = base / "b" / fs::relative(entry.path(), base / "a");
    std::ifstream a(entry.path(), std::ios::binary), b(other, std::ios::binary);
    const Bytes x((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const Bytes y((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(x == y) << entry.path() << " differs between runs";
    ++compared;
  }
  EXPECT_GT(compared, 0u);
  fs::remove_all(base);
}
} // namespace
