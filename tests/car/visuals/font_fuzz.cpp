// font_fuzz.cpp -- fuzz target over glyph files and the text layout: after a byte that picks
// the case, either a glyph file (read from the host root with a generated texture set beside
// it, selected, measured and printed: every code, kerned pairs, both string forms, wrapped and
// fitted), or a long mixed text handed to text_Printf, text_Append, text_FitLine and
// text_PrintWrapped. Nothing may be written outside the buffers: they carry guard bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "car/core/heap.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/font.h"
#include "car/visuals/text.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/car/car_fakes.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkkeshdata/kesh_content.h"

// The renderer's rectangles are not drawn (no GS here).
void rend_FillRect(int, int, int, int, int, int, int, int, float) {}
void rend_TexturedRect(PictureRecord*, int, const RectCorner*, uint32_t) {}

namespace
{
constexpr int FONT = 10;
std::filesystem::path g_folder;

void WriteRow(int row, const uint8_t* data, size_t size)
{
  std::ofstream(g_folder / "ps2all" / g_gameFileTable.name[row], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Abort(const char* what)
{
  std::fprintf(stderr, "font fuzz: %s\n", what);
  std::abort();
}

// A buffer with guard bytes on both sides.
struct Guarded
{
  static constexpr size_t GUARD = 64;
  uint8_t bytes[GUARD + 512 + GUARD];
  size_t size;
  explicit Guarded(size_t n) : size(n)
  {
    std::memset(bytes, 0xA5, sizeof bytes);
    std::memset(Data(), 0, n);
  }
  uint8_t* Data() { return bytes + GUARD; }
  void Check() const
  {
    for (size_t i = 0; i < GUARD; i++)
      if (bytes[i] != 0xA5 || bytes[GUARD + size + i] != 0xA5)
        Abort("a text buffer was overrun");
  }
};

void GlyphFile(const uint8_t* data, size_t size)
{
  WriteRow(FONT_FIRST_GLYPH_FILE + FONT, data, size);
  res_UnloadFile(FONT_FIRST_GLYPH_FILE + FONT);
  font_ResetState();
  font_Select(FONT);
  uint8_t all[257];
  for (int c = 1; c < 256; c++)
    all[c - 1] = static_cast<uint8_t>(c);
  all[255] = 0;
  font_StringWidth(all, -1);
  font_Print(all, -1);
  uint8_t coded[1 + 2 * 300 + 2];
  coded[0] = 0xFF;
  for (int k = 0; k < 300; k++)
  {
    coded[1 + 2 * k] = static_cast<uint8_t>(k >> 8);
    coded[2 + 2 * k] = static_cast<uint8_t>(k == 0 ? 1 : k);
  }
  coded[601] = coded[602] = 0;
  font_StringWidth(coded, -1);
  font_Print(coded, -1);
  font_SetDepthLayer(0.0f);
  font_Print(TextBytes("AVATAR WAVY To."), -1);
  font_Flush();
  font_SetDepthLayer(-1.0f);
  text_PrintWrapped(10, 10, 60, 100, -1, 0, all);
  uint8_t fitted[TEXT_FIT_BUFFER];
  text_FitLine(fitted, sizeof fitted, all, 40);
  for (int c = 0; c < 300; c++)
    font_CharWidth(c);
}

void Texts(const uint8_t* data, size_t size)
{
  // The input, cut in two: a plain half and a half made coded.
  std::string plain(reinterpret_cast<const char*>(data), size / 2);
  plain.erase(std::find(plain.begin(), plain.end(), '\0'), plain.end());
  Guarded coded(2 * (size - size / 2) + 3 > 512 ? 512 : 2 * (size - size / 2) + 3);
  uint8_t* c = coded.Data();
  c[0] = 0xFF;
  size_t at = 1;
  for (size_t k = size / 2; k + 1 < size && at + 4 <= coded.size; k += 2, at += 2)
  {
    c[at] = data[k];
    c[at + 1] = data[k + 1] ? data[k + 1] : 1;
  }
  c[at] = c[at + 1] = 0;
  font_ResetState();
  font_Select(FONT);
  // Formatted output may start with 0xFF and so read as coded; the plain half handed to the
  // string functions below must not (a leading 0xFF makes a string coded).
  text_Printf(4, 4, "%s|%s|%d", plain.c_str(), plain.c_str(), static_cast<int>(size));
  text_Printf(4, 4, "%s", reinterpret_cast<const char*>(c));
  while (!plain.empty() && static_cast<uint8_t>(plain[0]) == 0xFF)
    plain.erase(0, 1);
  for (size_t room : {size_t{3}, size_t{17}, size_t{128}, size_t{300}})
  {
    Guarded a(room), b(room);
    text_Copy(a.Data(), room, TextBytes(plain.c_str()));
    text_Append(a.Data(), room, c);
    text_Append(a.Data(), room, TextBytes(plain.c_str()));
    text_Copy(b.Data(), room, c);
    text_Append(b.Data(), room, TextBytes(plain.c_str()));
    text_Append(b.Data(), room, c);
    a.Check();
    b.Check();
    if (room >= 3)
    {
      Guarded f(room);
      text_FitLine(f.Data(), room, a.Data(), 50);
      text_FitLine(f.Data(), room, c, 30);
      f.Check();
    }
    text_PrintWrapped(0, 0, 80, 60, -1, 0, b.Data());
  }
  coded.Check();
  char formatted[TEXT_FORMAT_BUFFER];
  text_Format(formatted, sizeof formatted, "%s%s", plain.c_str(), plain.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        for (int f : {0, 5, FONT, 15})
        {
          const kesh_content::Bytes file = kesh_content::FontGlyphFile(f);
          fuzz_seeds::Write("glyphs" + std::to_string(f), {uint8_t(0)}, file.data(), file.size());
        }
        const std::string text = "A long text \xFF with MIXED bytes \x84 and \x82 .... " +
                                 std::string(300, 'W') + " AV AV To.";
        fuzz_seeds::Write("text", {uint8_t(1)}, text.data(), text.size());
      });
  g_folder = std::filesystem::temp_directory_path() / ("car_font_fuzz_" + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder / "ps2all");
  std::atexit(
      []
      {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
      });
  // The flow's neighbours are the stand-ins' (no modes, no loading screen).
  car_fakes::Reset();
  console::SetSetting("CONSOLE_HOST_ROOT", g_folder.string());
  console::ee::InitMemory();
  console::ee::InitHeap();
  heap_Init(500, 250);
  // The generated texture set of the font the glyph files are read for.
  const kesh_content::Bytes set = kesh_content::FileBytes(FONT_FIRST_TEXTURE_FILE + FONT);
  WriteRow(FONT_FIRST_TEXTURE_FILE + FONT, set.data(), set.size());
  const kesh_content::Bytes glyphs = kesh_content::FileBytes(FONT_FIRST_GLYPH_FILE + FONT);
  WriteRow(FONT_FIRST_GLYPH_FILE + FONT, glyphs.data(), glyphs.size());
  font_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 65536)
    return 0;
  if (data[0] % 2 == 0)
    GlyphFile(data + 1, size - 1);
  else
  {
    static const kesh_content::Bytes glyphs = kesh_content::FileBytes(FONT_FIRST_GLYPH_FILE + FONT);
    WriteRow(FONT_FIRST_GLYPH_FILE + FONT, glyphs.data(), glyphs.size());
    res_UnloadFile(FONT_FIRST_GLYPH_FILE + FONT);
    Texts(data + 1, size - 1);
  }
  const std::string broken = car_test::CheckHeapChain(g_mainHeap);
  if (!broken.empty())
    Abort(broken.c_str());
  return 0;
}
