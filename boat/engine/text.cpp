// text.cpp -- fonts, layout, the glyph queue and the formatters.
#include "boat/engine/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"

// Turns strings into textured quads and draws them. text_Print maps characters to glyph indices,
// reads the current font's table for their place and width, and writes one quad per glyph into the
// queue, which text_Flush draws and empties. With TEXT_QUEUED off, the quads are drawn at once
// instead. Layout reads shared state (font, scale, colour, flags), so callers set that before
// printing, and text_Init has to run first because the current glyph table is null until then. The
// formatters return static buffers that the next call overwrites.
TextFont text_Fonts[TEXT_FONTS];
float text_Scale = 1.0f;
uint32_t text_Color = 0x00FFFFFF;
uint32_t text_LayoutFlags = TEXT_PROPORTIONAL;
uint32_t text_Flags = TEXT_QUEUED | 0x4;
float text_PenX, text_PenY;
GlyphQuad text_Queue[TEXT_QUEUE];
uint16_t text_QueueCount;

namespace
{
// The tables are in the order text_GlyphIndex returns: A to Z, 1 to 9, 0, the punctuation, then
// the blank. Entry 19 here, 0x00144, is T: column 0x44, row 1, texture 0, 17 wide.
const GlyphEntry kFont0[TEXT_GLYPHS] = {
    {0x00000, 17}, {0x00011, 17}, {0x00022, 17}, {0x00033, 17}, {0x00044, 15}, {0x00053, 15},
    {0x00062, 18}, {0x00074, 17}, {0x00085, 8},  {0x0008D, 17}, {0x0009E, 18}, {0x000B0, 15},
    {0x000BF, 23}, {0x000D6, 20}, {0x000EA, 19}, {0x00100, 17}, {0x00111, 17}, {0x00122, 17},
    {0x00133, 17}, {0x00144, 17}, {0x00155, 17}, {0x00166, 17}, {0x00177, 21}, {0x0018C, 17},
    {0x0019D, 17}, {0x001AE, 17}, {0x001BF, 10}, {0x001C9, 17}, {0x001DA, 17}, {0x001EB, 19},
    {0x00200, 17}, {0x00211, 17}, {0x00222, 17}, {0x00233, 17}, {0x00244, 17}, {0x00255, 17},
    {0x00266, 9},  {0x0026F, 17}, {0x00280, 16}, {0x00290, 13}, {0x0029D, 7},  {0x002A4, 7},
    {0x002AB, 13}, {0x002B8, 7},  {0x002BF, 10}, {0x002C9, 17}, {0x002DA, 13}, {0x002E7, 15},
    {0x002F6, 10}, {0x002F6, 10}, {0x002F6, 10},
};
const GlyphEntry kFont1[TEXT_GLYPHS] = {
    {0x00000, 12}, {0x0000C, 12}, {0x00018, 12}, {0x00024, 12}, {0x00030, 10}, {0x0003A, 10},
    {0x00044, 12}, {0x00050, 12}, {0x0005C, 6},  {0x00062, 10}, {0x0006C, 11}, {0x00077, 10},
    {0x00081, 16}, {0x00091, 12}, {0x0009D, 12}, {0x000A9, 12}, {0x000B5, 12}, {0x000C1, 12},
    {0x000CD, 12}, {0x000D9, 12}, {0x000E5, 12}, {0x000F1, 12}, {0x00100, 16}, {0x00110, 12},
    {0x0011C, 12}, {0x00128, 12}, {0x00134, 8},  {0x0013C, 11}, {0x00147, 11}, {0x00152, 14},
    {0x00160, 12}, {0x0016C, 12}, {0x00178, 11}, {0x00183, 12}, {0x0018F, 12}, {0x0019B, 12},
    {0x001A7, 7},  {0x001AE, 11}, {0x001B9, 12}, {0x001C5, 8},  {0x001CD, 5},  {0x001D2, 5},
    {0x001D7, 9},  {0x001E0, 5},  {0x001E5, 12}, {0x001F1, 12}, {0x00204, 11}, {0x0020B, 10},
    {0x00215, 8},  {0x0021D, 8},  {0x00225, 8},
};
const GlyphEntry kFont2[TEXT_GLYPHS] = {
    {0x00000, 30}, {0x0001F, 28}, {0x0003C, 24}, {0x00055, 29}, {0x00073, 21}, {0x00089, 21},
    {0x0009F, 29}, {0x000BD, 27}, {0x000D9, 12}, {0x000E6, 19}, {0x00100, 29}, {0x0011E, 20},
    {0x00133, 37}, {0x00159, 30}, {0x00178, 32}, {0x00199, 27}, {0x001B5, 32}, {0x001D6, 28},
    {0x00200, 23}, {0x00218, 24}, {0x00231, 27}, {0x0024D, 30}, {0x0026C, 44}, {0x00299, 29},
    {0x002B7, 29}, {0x002D5, 25}, {0x00300, 21}, {0x00316, 28}, {0x00333, 29}, {0x00351, 30},
    {0x00370, 29}, {0x0038E, 29}, {0x003AC, 24}, {0x003C5, 29}, {0x003E3, 28}, {0x00400, 30},
    {0x0041F, 13}, {0x0042D, 21}, {0x00443, 30}, {0x00462, 22}, {0x00479, 13}, {0x00487, 9},
    {0x00491, 19}, {0x004A5, 10}, {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24},
    {0x004B0, 24}, {0x004B0, 24}, {0x004B0, 24},
};
// Not const, because text_LoadFont edits it. Entries from 0x10000 on, starting with the digit 2,
// lie in the font's second texture.
GlyphEntry s_font34[TEXT_GLYPHS] = {
    {0x00000, 40}, {0x00029, 41}, {0x00053, 36}, {0x00078, 37}, {0x0009E, 34}, {0x000C1, 37},
    {0x00100, 40}, {0x00129, 41}, {0x00153, 16}, {0x00164, 33}, {0x00186, 45}, {0x001B4, 33},
    {0x00200, 51}, {0x00234, 45}, {0x00262, 39}, {0x0028A, 39}, {0x002B2, 43}, {0x00300, 39},
    {0x00328, 37}, {0x0034E, 39}, {0x00376, 42}, {0x003A1, 45}, {0x00400, 62}, {0x0043F, 48},
    {0x00470, 47}, {0x004A0, 39}, {0x004C8, 21}, {0x10000, 41}, {0x1002A, 41}, {0x10054, 44},
    {0x10081, 42}, {0x100AC, 43}, {0x100D8, 39}, {0x10100, 41}, {0x1012A, 42}, {0x10155, 42},
    {0x10180, 16}, {0x10191, 41}, {0x101BB, 40}, {0x101E4, 19}, {0x10200, 16}, {0x10211, 10},
    {0x1021C, 22}, {0x10233, 16}, {0x10244, 22}, {0x10244, 22}, {0x10244, 22}, {0x10244, 22},
    {0x10244, 22}, {0x10244, 22}, {0x10244, 22},
};

// Fonts 3 and 4 share the last table; loading font 4 changes two of its entries.
const uint8_t kMetrics[TEXT_FONTS][4] = {
    {0, 26, 27, 0}, {0, 16, 15, 0}, {0, 50, 43, 0}, {0, 50, 43, 0}, {0, 50, 43, 0}};
FontTextureList s_lists[TEXT_FONTS] = {
    {1, {{"T_TFONTLG90", nullptr}, {"", nullptr}}},
    {1, {{"T_TFONTSM10", nullptr}, {"", nullptr}}},
    {1, {{"THWHUDTLA20", nullptr}, {"", nullptr}}},
    {2, {{"THWHUDTLA21", nullptr}, {"THWHUDTLA22", nullptr}}},
    {2, {{"THWHUDTLA51", nullptr}, {"THWHUDTLA52", nullptr}}},
};
GlyphEntry* const kTables[TEXT_FONTS] = {const_cast<GlyphEntry*>(kFont0),
                                         const_cast<GlyphEntry*>(kFont1),
                                         const_cast<GlyphEntry*>(kFont2), s_font34, s_font34};
// s and t extents by aspect-ratio code 0..6.
constexpr float kExtentS[7] = {256, 256, 256, 256, 128, 64, 32};
// Read together with kExtentS: code 3 is 256 by 256, code 0 is 256 wide and 32 high, code 6 is 32
// wide and 256 high.
constexpr float kExtentT[7] = {32, 64, 128, 256, 256, 256, 256};
// The order fixes the glyph indices from 36 on, so it has to match the tables above.
const char kPunctuation[] = "!?+-:'\".*/#$()";

int s_font;
const GlyphEntry* s_glyphs;
const uint8_t* s_metrics;
float s_lineHeight, s_cellWidth;
int s_indices[TEXT_MAX_STRING];
char s_small[12];
char s_digits[16];
char s_line[TEXT_LINE_BYTES];

// Caches the font's table and metrics for the layout code. It does not check the font number or
// whether the font is loaded; text_SetFont does both before calling.
void MakeCurrent(int font)
{
  s_font = font;
  s_glyphs = kTables[font];
  s_metrics = kMetrics[font];
  s_lineHeight = s_metrics[1];
  s_cellWidth = s_metrics[2];
}

// A missing texture or an unknown code is treated as 256 by 256, so the extent tables are never
// read out of bounds.
uint32_t Aspect(const TmuTexture* t)
{
  const uint32_t a = t ? static_cast<uint32_t>(t->info.aspect) : 3u;
  return a < 7 ? a : 3u;
}

// Appends to the line, never past its last byte (kept for the zero).
struct Line
{
  uint32_t n = 0;
  void Put(char c)
  {
    if (n + 1 < TEXT_LINE_BYTES)
      s_line[n++] = c;
  }
  void Put(const char* s)
  {
    while (*s)
      Put(*s++);
  }
  // Pads on the left only, and a string longer than the width goes in whole: "7" at width 3 with
  // '0' gives "007".
  void Padded(const char* s, uint32_t width, char pad)
  {
    const uint32_t len = static_cast<uint32_t>(std::strlen(s));
    for (uint32_t i = len; i < width; ++i)
      Put(pad);
    Put(s);
  }
};
} // namespace

int text_GlyphIndex(char ch)
{
  // Unsigned, so that bytes above 127 end up as blanks instead of counting as negative and ending
  // the string.
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c < ' ')
    return -1;
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  // Both cases share one set of glyphs.
  if (c >= 'a' && c <= 'z')
    return c - 'a';
  if (c >= '1' && c <= '9')
    return 26 + (c - '1');
  // Zero comes after nine: '1' is 26, '9' is 34 and '0' is 35.
  if (c == '0')
    return 35;
  // c is at least a space here, so strchr cannot match the list's own terminator. ':' is at
  // position 4 and gives 40; a space is not listed and falls through to 50.
  if (c <= '~')
    if (const char* p = std::strchr(kPunctuation, c))
      return 36 + static_cast<int>(p - kPunctuation);
  return 50;
}

int text_Init()
{
  text_Reset();
  return 1;
}

// Forgets the textures without releasing them, so each font needs text_LoadFont again before
// text_SetFont accepts it. Font 0 becomes current at once, which gives the layout code a valid
// glyph table even before anything is loaded.
void text_Reset()
{
  for (int f = 0; f < TEXT_FONTS; ++f)
  {
    text_Fonts[f].loaded = 0;
    text_Fonts[f].textures = &s_lists[f];
    text_Fonts[f].glyphs = kTables[f];
    text_Fonts[f].metrics = kMetrics[f];
    text_Fonts[f].textureHeight = 0;
    for (FontTexture& t : s_lists[f].textures)
      t.texture = nullptr;
  }
  MakeCurrent(0);
  text_Flags = TEXT_QUEUED | 0x4;
  text_LayoutFlags = TEXT_PROPORTIONAL;
  text_PenX = text_PenY = 0.0f;
  text_Scale = 1.0f;
  text_Color = 0x00FFFFFF;
  text_QueueCount = 0;
}

// Loading a font twice is harmless: the second call returns 1 at once. If a texture fails, the
// font stays unloaded and a later call goes through its whole list again.
int text_LoadFont(int font)
{
  if (font < 0 || font >= TEXT_FONTS)
    return 0;
  TextFont& f = text_Fonts[font];
  if (f.loaded)
    return 1;
  for (uint32_t i = 0; i < f.textures->count; ++i)
  {
    FontTexture& t = f.textures->textures[i];
    t.texture = static_cast<TmuTexture*>(obsys_Load(t.name));
    if (!t.texture)
      return 0;
  }
  f.loaded = 1;
  // Taken from the first texture alone and used for glyphs from either one.
  f.textureHeight = static_cast<uint32_t>(kExtentT[Aspect(f.textures->textures[0].texture)]);
  if (font == 4)
  {
    // Only the column byte changes; row, texture and width stay. Both entries start at column 68
    // and are 22 wide, so 90 and 112 make them the next two cells along the same row.
    s_font34[49].code = (s_font34[49].code & ~0xFFu) | 90;
    s_font34[50].code = (s_font34[50].code & ~0xFFu) | 112;
  }
  return 1;
}

void text_MarkFontUnloaded(int font)
{
  if (font >= 0 && font < TEXT_FONTS)
    text_Fonts[font].loaded = 0;
}

// Also puts scale, colour and flags back to their defaults, so callers set those after choosing
// the font. On failure the current font and all settings stay as they were.
int text_SetFont(int font)
{
  if (font < 0 || font >= TEXT_FONTS || !text_Fonts[font].loaded)
    return 0;
  MakeCurrent(font);
  text_Flags = TEXT_QUEUED | 0x4;
  text_LayoutFlags = text_Fonts[font].glyphs ? TEXT_PROPORTIONAL : 0;
  text_Scale = 1.0f;
  text_Color = 0x00FFFFFF;
  return 1;
}

void text_SetColor(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
  text_Color = (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

void text_SetFlags(uint32_t flags)
{
  text_LayoutFlags = flags;
}

// Lays out at most TEXT_MAX_STRING characters, stopping early at the terminator or at a control
// character such as a newline. Afterwards text_PenX is where the next glyph would go, while
// text_PenY remains the y passed in, since vertical centring works on a copy.
void text_Print(const char* string, float x, float y)
{
  text_PenX = x;
  text_PenY = y;
  int n = 0;
  for (; n < TEXT_MAX_STRING && string[n]; ++n)
  {
    const int g = text_GlyphIndex(string[n]);
    if (g < 0)
      break;
    s_indices[n] = g;
  }
  // A string that does not fit is dropped whole, not cut. The test also refuses an exact fit, so
  // the queue holds at most 299 quads.
  if (text_QueueCount + n >= TEXT_QUEUE)
    return;
  // When not queueing, the count stays put and the free entries past it serve as scratch space for
  // the immediate draw below.
  GlyphQuad* out = &text_Queue[text_QueueCount];
  if (text_Flags & TEXT_QUEUED)
    text_QueueCount = static_cast<uint16_t>(text_QueueCount + n);
  const TextFont& font = text_Fonts[s_font];
  const float scale = text_Scale;
  const bool proportional = text_LayoutFlags & TEXT_PROPORTIONAL;
  const bool right = text_LayoutFlags & TEXT_RIGHT;
  if (text_LayoutFlags & TEXT_CENTRE_X)
  {
    if (proportional)
    {
      // Moves the pen back by half the text's width, one unit of spacing per glyph included. At
      // scale 1, widths 17 and 8 sum to 27, so the pen moves left by 13.5.
      float sum = 0.0f;
      for (int i = 0; i < n; ++i)
        sum += 1.0f + static_cast<float>(s_glyphs[s_indices[i]].width);
      text_PenX -= 0.5f * scale * sum;
    }
    else
      text_PenX -= static_cast<float>(n) * 0.5f * scale * s_cellWidth;
  }
  float py = text_PenY;
  if (text_LayoutFlags & TEXT_CENTRE_Y)
    py -= 0.5f * s_lineHeight * scale;
  for (int k = 0; k < n; ++k)
  {
    // Right-aligned text is placed from its last character to its first, with the pen moving left,
    // so its quads are stored in reverse order.
    const int i = right ? n - 1 - k : k;
    const GlyphEntry& g = s_glyphs[s_indices[i]];
    const float width = static_cast<float>(g.width);
    const float advance = proportional ? width : s_cellWidth;
    const float gap = proportional ? 0.0f : s_cellWidth - width;
    // The pen has to reach the glyph's left edge before x is stored. In a 27-wide cell a 17-wide
    // glyph has a gap of 10: at scale 1 the pen goes back 22 here and 6 more after the quad, 28 in
    // all.
    if (right)
      text_PenX -= scale * (advance - gap / 2.0f);
    else
      text_PenX += scale * gap / 2.0f;
    GlyphQuad& q = out[k];
    q.flags = text_Flags & 7;
    q.x = text_PenX;
    q.y = py;
    q.width1 = width - 1.0f;
    q.height1 = s_lineHeight - 1.0f;
    q.scale = scale;
    q.code = static_cast<uint16_t>(g.code & 0xFFFF);
    const uint32_t tex = g.code >> 16;
    // A texture index beyond the font's list gives null, and text_DrawGlyphs skips such quads.
    q.texture = (font.textures && tex < font.textures->count) ? font.textures->textures[tex].texture
                                                              : nullptr;
    q.textureHeight = static_cast<float>(font.textureHeight);
    q.color = text_Color;
    if (right)
      text_PenX -= 1.0f + scale * gap / 2.0f;
    else
      text_PenX += 1.0f + scale * (advance + gap / 2.0f);
  }
  if (!(text_Flags & TEXT_QUEUED))
    text_DrawGlyphs(out, n);
}

void text_PrintChar(int character, float x, float y)
{
  s_small[0] = static_cast<char>(character);
  s_small[1] = 0;
  text_Print(s_small, x, y);
}

// TEXT_HEX wins over TEXT_UNSIGNED when both are set.
void text_PrintNumber(int32_t value, float x, float y)
{
  if (text_LayoutFlags & TEXT_HEX)
    text_Print(text_FormatHex(value, s_small), x, y);
  else
    text_Print(text_FormatInt(value, (text_LayoutFlags & TEXT_UNSIGNED) != 0), x, y);
}

// The static line can be reused as soon as this returns, because text_Print stores glyphs and not
// the string. Up to 255 characters are formatted, but text_Print takes only the first 80.
void text_Printf(float x, float y, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const char* line = text_Format(format, args);
  va_end(args);
  text_Print(line, x, y);
}

// Writes the digits backwards from the end of s_digits and returns a pointer to the first one, so
// the text has to be used or copied before the next call. With the unsigned flag, -1 gives
// "4294967295". The longest result, "-2147483648", needs 11 of the 15 places.
const char* text_FormatInt(int32_t value, int unsignedFlag)
{
  char* end = s_digits + sizeof(s_digits) - 1;
  *end = 0;
  char* p = end;
  const bool negative = !unsignedFlag && value < 0;
  // Negated in 64 bits, so the smallest value is exact too.
  uint64_t v = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                        : static_cast<uint64_t>(static_cast<uint32_t>(value));
  // Runs at least once, so 0 gives "0" and not an empty string.
  do
  {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative)
    *--p = '-';
  return p;
}

// Always writes ten characters and a zero, so the buffer needs at least 11 bytes: 255 gives
// "0X000000FF".
char* text_FormatHex(int32_t value, char* buffer)
{
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t v = static_cast<uint32_t>(value);
  buffer[0] = '0';
  buffer[1] = 'X';
  for (int i = 0; i < 8; ++i)
    buffer[2 + i] = kHex[(v >> (28 - 4 * i)) & 0xF];
  buffer[10] = 0;
  return buffer;
}

// A small printf that knows d, u, x, s and f. A leading 0 selects zero padding and the width is
// held to 8; x and s ignore both. Floats always get two decimals, cut rather than rounded.
const char* text_Format(const char* format, va_list args)
{
  Line line;
  for (const char* f = format; *f; ++f)
  {
    if (*f != '%')
    {
      line.Put(*f);
      continue;
    }
    ++f;
    char pad = ' ';
    if (*f == '0')
    {
      pad = '0';
      ++f;
    }
    uint32_t width = 0;
    while (*f >= '0' && *f <= '9')
    {
      width = width * 10 + static_cast<uint32_t>(*f - '0');
      // Capped inside the loop, so a long run of digits cannot overflow the width.
      if (width > TEXT_LINE_BYTES)
        width = TEXT_LINE_BYTES;
      ++f;
    }
    if (width > 8)
      width = 8;
    switch (*f)
    {
    case 'd':
      line.Padded(text_FormatInt(va_arg(args, int32_t), 0), width, pad);
      break;
    case 'u':
      line.Padded(text_FormatInt(va_arg(args, int32_t), 1), width, pad);
      break;
    case 'x':
    {
      char hex[12];
      line.Put(text_FormatHex(va_arg(args, int32_t), hex));
      break;
    }
    case 's':
    {
      const char* s = va_arg(args, const char*);
      // A null string prints as nothing.
      line.Put(s ? s : "");
      break;
    }
    case 'f':
    {
      const float value = static_cast<float>(va_arg(args, double));
      const float i = std::trunc(value);
      // Out of the 32-bit range (or not a number) there are no digits to give: 0.
      const int32_t whole = (i > -2147483648.0f && i < 2147483648.0f) ? static_cast<int32_t>(i) : 0;
      // The width covers the whole part only: 2.5 at width 3 gives "  2.50". This text is copied
      // into the line before the second text_FormatInt call below reuses the digit buffer.
      line.Padded(text_FormatInt(whole, 0), width, pad);
      line.Put('.');
      float frac = std::trunc(100.0f * (std::fabs(value) - std::fabs(i)));
      // Written as a negated test so that not-a-number, which an infinite value produces in the
      // subtraction, also becomes 0.
      if (!(frac >= 0.0f && frac < 100.0f))
        frac = 0.0f;
      const int32_t hundredths = static_cast<int32_t>(frac);
      // Keeps two places: 2.0625 has 6 hundredths and prints as "2.06".
      if (hundredths < 10)
        line.Put('0');
      line.Put(text_FormatInt(hundredths, 0));
      break;
    }
    case 0:
      // Steps back so that the loop's own increment lands on the terminator and not beyond it.
      --f; // the format ends after the "%"
      break;
    default:
      break;
    }
  }
  s_line[line.n] = 0;
  return s_line;
}

// Adds 1.5 plus the scaled glyph width per character, from the current font's table whatever the
// layout flags say: a 17-wide glyph at scale 1 counts 18.5. A control character counts as a blank
// here and does not end the string.
float text_StringWidth(const char* string)
{
  float w = 0.0f;
  for (const char* p = string; *p; ++p)
  {
    const int g = text_GlyphIndex(*p);
    w += 1.5f + text_Scale * static_cast<float>(s_glyphs[g < 0 ? 50 : g].width);
  }
  return w;
}

void text_GlyphVertices(const GlyphQuad& q, ScreenVertex* v)
{
  // Clears the vertex fields that are not set below.
  std::memset(v, 0, 4 * sizeof(ScreenVertex));
  const uint32_t aspect = Aspect(q.texture);
  const float se = kExtentS[aspect], te = kExtentT[aspect];
  const float column = static_cast<float>(q.code & 0xFF);
  const float row = static_cast<float>(q.code >> 8);
  // The y coordinate is counted in a 480-line space and shifted by the difference to the
  // projection height. The factor of about 0.933 then brings 480 down to about 448; it applies to
  // the position, not to the glyph's height.
  const float Y0 = 480.0f - static_cast<float>(gfx_Projection.height) + q.y;
  const float left = q.x, right = q.x + q.scale * q.width1;
  const float top = 0.9333f * Y0, bottom = 0.933f * Y0 + q.scale * q.height1;
  const float sl = column / se, sr = (column + q.width1) / se;
  const float lineHeight = q.height1 + 1.0f;
  // Rows are counted from the top of the texture while t grows upwards. With a line height of 26
  // and a texture 256 high, row 1 runs from t = 230/256 at its top to 205/256 at its bottom.
  const float tt = (q.textureHeight - row * lineHeight) / te;
  const float tb = tt - q.height1 / te;
  const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  const float ss[4] = {sl, sr, sl, sr}, ts[4] = {tt, tt, tb, tb};
  for (int i = 0; i < 4; ++i)
  {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].s0 = v[i].s1 = ss[i];
    v[i].t0 = v[i].t1 = ts[i];
    v[i].oow = v[i].oow0 = v[i].oow1 = 1.0f;
  }
}

// Combine modes and colour are sent only when they change from one quad to the next. The render
// state is pushed before and popped after, so callers keep theirs.
void text_DrawGlyphs(const GlyphQuad* first, int count)
{
  if (count <= 0)
    return;
  rstate_Push();
  rstate_SetConstantColor(text_Color);
  uint32_t colour = text_Color;
  // No format has been set up yet, so the first textured quad sets its modes.
  int32_t format = -1;
  for (int i = 0; i < count; ++i)
  {
    const GlyphQuad& q = first[i];
    if (!q.texture)
      continue;
    tex_Bind(q.texture);
    tex_SetClamp(q.texture, 1, 1);
    const int32_t f = q.texture->info.format;
    if (f != format)
    {
      switch (f)
      {
      case 13:
      case 4:
        rstate_SetColorCombine(5, 1, 1, 1, 0);
        rstate_SetAlphaCombine(3, 8, 1, 1, 0);
        break;
      case 12:
      case 11:
        rstate_Reset();
        rstate_SetColorCombine(3, 8, 1, 1, 0);
        rstate_SetAlphaCombine(3, 8, 1, 1, 0);
        break;
      case 5:
        rstate_Reset();
        rstate_SetColorCombine(3, 8, 1, 1, 0);
        rstate_SetAlphaTestRef(1);
        rstate_SetChromakeyMode(1);
        break;
      default:
        std::printf("TEXT: Unhandled font texture format\n");
        // Leaves the switch and the rest of this glyph's turn; format keeps its old value, which
        // still describes the modes in force.
        continue;
      }
      format = f;
    }
    if (q.color != colour)
    {
      colour = q.color;
      rstate_SetConstantColor(colour);
    }
    ScreenVertex v[4];
    text_GlyphVertices(q, v);
    ps2draw_TextGlyphs(q.texture, 4, v, q.color);
  }
  rstate_Pop(1);
}

// The count goes back to 0 whether or not anything was drawn, so the next frame starts with an
// empty queue.
void text_Flush()
{
  if (text_Flags & TEXT_QUEUED)
    text_DrawGlyphs(text_Queue, text_QueueCount);
  text_QueueCount = 0;
}
