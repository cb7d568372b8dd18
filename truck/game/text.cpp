// text.cpp -- TEXT: the font, the formatter, the glyph and sprite queues and their drawing.
#include "truck/game/text.h"

#include <cmath>
#include <cstring>

#include "port/texture.h"
#include "truck/engine/file.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/obsys.h"
#include "truck/engine/tmu.h"
#include "truck/game/gametext.h"

// Turns strings into glyph records and draws them, along with queued sprites, as textured quads.
// text_Print lays a string out from Text_State and gives each record its own position, scale,
// colours and texture, so the state may change before the drawing. Queued records wait in
// Text_aQueue for text_Flush; others are built in the free slots behind them and go straight to
// text_DrawGlyphs. Sprites still waiting are drawn before any glyphs, so text lands on top.
// text_ModuleReset has to run first, as it sets the state and loads the font.
TextState Text_State;
GlyphRecord Text_aQueue[TEXT_QUEUE];
uint16_t Text_nQueued = 0;
TextSprite Text_aSprites[TEXT_SPRITES];
int Text_nSprites = 0;

// Position and width in texels, in the order CHAR_MAP numbers the glyphs. The low 16 bits of a
// position are row * 256 + column and the high bits pick the font texture: 'U' is glyph 20, at
// 513, so row 2, column 1, 24 wide.
const GlyphMetric Text_aGlyphs[TEXT_GLYPHS] = {
    {2, 26},    {30, 24},   {56, 25},   {83, 24},   {109, 17},  {128, 18}, {148, 24},  {174, 25},
    {200, 10},  {212, 14},  {228, 25},  {258, 17},  {277, 32},  {311, 24}, {336, 24},  {362, 22},
    {386, 24},  {412, 23},  {437, 24},  {463, 22},  {513, 24},  {540, 27}, {569, 40},  {613, 25},
    {639, 25},  {666, 19},  {711, 16},  {728, 23},  {770, 24},  {795, 24}, {821, 25},  {847, 25},
    {873, 20},  {894, 23},  {919, 25},  {686, 23},  {990, 11},  {945, 23}, {1102, 23}, {1127, 19},
    {1160, 7},  {1284, 6},  {1290, 15}, {1148, 10}, {1076, 24}, {970, 18}, {1051, 23}, {1026, 23},
    {1500, 10}, {1500, 10}, {1500, 10}, {1500, 10}};

namespace
{
// Entry 1 becomes the line height and entry 2 the fixed advance.
constexpr uint8_t METRICS[4] = {32, 42, 31, 43};

// Built at compile time, one glyph number per character from 0x20 to 0x7f. Both letter cases share
// a glyph, so 'b' and 'B' give 1; '7' gives 26 + 6 = 32, and '0' follows '9' at 35. Characters not
// named here, such as a comma, stay blank.
constexpr auto MakeCharMap()
{
  struct Map
  {
    uint8_t m[96];
  } map{};
  for (int c = 0x20; c < 0x80; ++c)
    map.m[c - 0x20] = TEXT_GLYPH_BLANK;
  for (int c = 'A'; c <= 'Z'; ++c)
    map.m[c - 0x20] = map.m[c - 'A' + 'a' - 0x20] = static_cast<uint8_t>(c - 'A');
  for (int c = '1'; c <= '9'; ++c)
    map.m[c - 0x20] = static_cast<uint8_t>(26 + c - '1');
  map.m['0' - 0x20] = 35;
  // The order has to match Text_aGlyphs from entry 36 on: '-' is fourth here, so it is glyph 39.
  const char punct[] = "!?+-:'\".*/#$()";
  for (int i = 0; punct[i]; ++i)
    map.m[punct[i] - 0x20] = static_cast<uint8_t>(36 + i);
  map.m['~' - 0x20] = TEXT_GLYPH_TAB;
  return map;
}
constexpr auto CHAR_MAP = MakeCharMap();

FontTexture s_fontTextures[1] = {{"TGWFONTAI40", nullptr}};
FontTextureList s_fontTextureList = {1, s_fontTextures};

// Texel heights and widths of the size codes 0-6.
constexpr uint32_t CODE_TEXELS_W[7] = {256, 256, 256, 256, 128, 64, 32};
constexpr uint32_t CODE_TEXELS_H[7] = {32, 64, 128, 256, 256, 256, 256};

// Code 3 is square, lower codes are wide and higher ones tall, one step for each doubling of the
// ratio. A 64 by 32 texture gives 2 and a 64 by 256 one gives 5. The tables above then stretch the
// longer side to 256 whatever the real size. A null or empty texture counts as square.
uint32_t SizeCode(const TmuTexture* t)
{
  if (!t || t->width == 0 || t->height == 0)
    return 3;
  uint32_t code = 3;
  for (uint32_t w = t->width, h = t->height; w > h && code > 0; h *= 2)
    --code;
  for (uint32_t w = t->width, h = t->height; h > w && code < 6; w *= 2)
    ++code;
  return code;
}

uint8_t ToByte(float v)
{
  // Written as a negated test so that a value that is not a number also gives 0; 127.9 is cut to
  // 127.
  if (!(v > 0.0f))
    return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

// Reverses the first three components: DrawQuad takes out[0] as r, so r comes from c[2] and b from
// c[0].
void CornerFrom(const float c[4], uint8_t out[4])
{
  out[0] = ToByte(c[2]);
  out[1] = ToByte(c[1]);
  out[2] = ToByte(c[0]);
  out[3] = ToByte(c[3]);
}

float DepthOf(uint32_t depth)
{
  if (depth == TEXT_DEPTH_UNSET)
    return 1.0f;
  // The record keeps the float's bits in an integer, so they are copied over, not converted.
  float f;
  std::memcpy(&f, &depth, 4);
  return f;
}

// One textured quad: corners left at y0, right at y0, left at y1, right at y1.
void DrawQuad(float x0, float x1, float y0, float y1, float s0, float s1, float t0, float t1,
              float z, const uint8_t (*colours)[4], bool black)
{
  GrVertex v[6]{};
  const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  const float ss[4] = {s0, s1, s0, s1}, ts[4] = {t0, t0, t1, t1};
  GrVertex corner[4]{};
  for (int i = 0; i < 4; ++i)
  {
    GrVertex& c = corner[i];
    c.x = xs[i], c.y = ys[i], c.z = z;
    // Black still takes the corner's alpha, so a shadow fades with its glyph.
    c.r = black ? 0.0f : colours[i][0];
    c.g = black ? 0.0f : colours[i][1];
    c.b = black ? 0.0f : colours[i][2];
    c.a = colours[i][3];
    c.ooz = z;
    c.oow = 1.0f;
    c.s0 = ss[i], c.t0 = ts[i], c.oow0 = 1.0f;
  }
  // Both triangles share the diagonal from corner 1 to corner 2 and wind the same way.
  v[0] = corner[0], v[1] = corner[1], v[2] = corner[2];
  v[3] = corner[1], v[4] = corner[3], v[5] = corner[2];
  gfx_DrawTriangleList(v, 3);
  gfx_DrawTriangleList(v + 3, 3);
}

// The raw font's texels into the port layer's copy of the texture: its image block holds
// 32-bit pixels behind the upload header.
void UploadTexels(TmuTexture* texture, const uint16_t* texels)
{
  if (!texture || texture->info.portIndex < 0 || texture->info.portIndex >= TEX_ENTRIES)
    return;
  TextureEntry* e = texGetEntry(texture->info.portIndex);
  // The loop below writes 256 * 256 pixels of four bytes from offset 128, so any entry of another
  // shape is left untouched.
  if (!e || !e->image || e->format != 0 || e->width != 256 || e->height != 256 ||
      (e->flags & TEX_SWAPPED))
    return;
  uint8_t* px = e->image + 128;
  for (uint32_t i = 0; i < 256 * 256; ++i)
  {
    // Five bits per component, lowest first, each shifted up to eight: 31 becomes 248. The top bit
    // alone decides the fourth byte.
    const uint16_t v = texels[i];
    px[4 * i + 0] = static_cast<uint8_t>((v & 31u) << 3);
    px[4 * i + 1] = static_cast<uint8_t>(((v >> 5) & 31u) << 3);
    px[4 * i + 2] = static_cast<uint8_t>(((v >> 10) & 31u) << 3);
    px[4 * i + 3] = (v & 0x8000u) ? 0x80 : 0;
  }
}

char s_formatBuffer[TEXT_FORMAT_BUFFER];
// Twelve bytes hold "-2147483648" and its null. The three formatters have a buffer each, and a
// result lasts until the next call that writes the same buffer.
char s_intBuffer[12];
char s_hexBuffer[11];

// Digits of v least significant first, reversed into out; the count.
int Decimal(uint32_t v, char* out)
{
  // Ten digits are enough for 4294967295; the loop runs at least once, so 0 gives "0".
  char rev[10];
  int n = 0;
  do
  {
    rev[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = 0; i < n; ++i)
    out[i] = rev[n - 1 - i];
  return n;
}

struct Output
{
  char* buffer;
  int at = 0;
  void Put(char c)
  {
    // Text past the end is dropped, and the last byte stays free for the null text_Format adds.
    if (at < TEXT_FORMAT_BUFFER - 1)
      buffer[at++] = c;
  }
  void Put(const char* s, int n)
  {
    for (int i = 0; i < n; ++i)
      Put(s[i]);
  }
  // The text filled on the left to the width; a fill that would not leave the text room is cut.
  void Filled(const char* s, int n, char fill, int width)
  {
    // The fill goes before the whole text, sign included: 42 at width 5 with '0' gives "00042",
    // and -7 at width 4 gives "00-7". A text longer than the width gets no fill and is not cut to
    // it.
    int pad = width - n;
    if (pad > TEXT_FORMAT_BUFFER - 1 - at - n)
      pad = TEXT_FORMAT_BUFFER - 1 - at - n;
    for (int i = 0; i < pad; ++i)
      Put(fill);
    Put(s, n);
  }
};

int SignedText(int32_t v, char* out)
{
  if (v < 0)
  {
    out[0] = '-';
    // Negating as unsigned keeps the lowest value right: -2147483648 becomes 2147483648 without
    // overflow.
    return 1 + Decimal(0u - static_cast<uint32_t>(v), out + 1);
  }
  return Decimal(static_cast<uint32_t>(v), out);
}
} // namespace

// The first entry belongs to character 0x20, so subtract that before indexing.
const uint8_t* const Text_pCharMap = CHAR_MAP.m;
// Texture columns of the accent marks, indexed by the numbers text_Print gives the escapes u, a, c
// and e.
const uint8_t Text_aAccentColumn[4] = {150, 84, 116, 55};
FontRecord Text_aFonts[1] = {{0, &s_fontTextureList, Text_aGlyphs, METRICS, 2}};

TextArg::TextArg(double v)
{
  // Keeps the double's bit pattern; the 'f' case of text_Format copies it back.
  std::memcpy(&bits, &v, 8);
}

int text_ModuleInit()
{
  text_ModuleReset();
  return 1;
}

void text_ModuleReset()
{
  TextState& s = Text_State;
  s.font = 0;
  s.penX = 0.0f;
  s.flags = 0x104;
  s.layout = TEXT_PROPORTIONAL;
  s.scaleX = s.scaleY = 1.0f;
  s.depth = TEXT_DEPTH_UNSET;
  s.penY = 0.0f;
  s.colour[0] = s.colour[1] = s.colour[2] = 128.0f;
  s.colour[3] = 255.0f;
  s.itemColours = 0;
  s.vertexColours = nullptr;
  s.vertexColourCount = 0;
  FontRecord& f = Text_aFonts[0];
  // Clearing loaded together with the texture pointers makes text_LoadFontTextures fetch them
  // again rather than return early.
  f.loaded = 0;
  for (uint32_t i = 0; i < f.textures->count; ++i)
    f.textures->entries[i].texture = nullptr;
  gametext_ResetPools();
  s.glyphs = f.glyphs;
  s.metrics = f.metrics;
  s.lineHeight = f.metrics[1];
  s.fixedAdvance = f.metrics[2];
  Text_nSprites = 0;
  Text_nQueued = 0;
  // A shift of 6 puts the tab stops 64 apart.
  text_SetTabShift(6);
  gametext_ResetTemplate();
  // The textures come first because the raw font is written into entry 0. When that entry stays
  // null, text_LoadFont returns 0, and with rawFont 0 no accents are drawn.
  text_LoadFontTextures(0);
  s.rawFont = text_LoadFont("NEWFONT.RAW", f.textures->entries[0].texture);
}

int text_LoadFontTextures(int n)
{
  if (n != 0)
    return 0;
  FontRecord& f = Text_aFonts[0];
  if (f.loaded)
    return 1;
  for (uint32_t i = 0; i < f.textures->count; ++i)
  {
    FontTexture& t = f.textures->entries[i];
    t.texture = obsys_Exists(t.name) ? static_cast<TmuTexture*>(obsys_Load(t.name)) : nullptr;
    // loaded is still 0 here, so a later call tries every texture again.
    if (!t.texture)
      return 0;
  }
  f.loaded = 1;
  f.textureHeight = CODE_TEXELS_H[SizeCode(f.textures->entries[0].texture)];
  return 1;
}

int text_LoadFont(const char* name, TmuTexture* texture)
{
  if (!name || !texture)
    return 0;
  void* mark = level_GetMark();
  if (!mark)
  {
    debug_Print("Error creating frame to load new font");
    return 0;
  }
  void* file = nullptr;
  const int32_t size = file_LoadWhole(name, &file);
  const int taken = text_TakeRawFont(file, size, texture);
  // Reached whether or not the font was taken, so the mark is given back on both paths.
  level_Release(mark);
  return taken;
}

int text_TakeRawFont(const void* file, int32_t size, TmuTexture* texture)
{
  // The size has to match exactly, since the loop below reads four bytes for each of 256 * 256
  // pixels with no further check.
  if (size != static_cast<int32_t>(TEXT_RAW_FONT_BYTES) || !file)
  {
    debug_Print("Error loading raw font data");
    return 0;
  }
  auto* work = static_cast<uint16_t*>(level_Alloc(131072));
  if (!work)
  {
    debug_Print("Unable to alloc workspace to process font");
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(file);
  for (uint32_t r = 0; r < 256; ++r)
    for (uint32_t c = 0; c < 256; ++c)
    {
      // Keeps the low two of each pixel's four bytes and turns the rows upside down: row 0, column
      // 5 is read at byte 20 and stored at 255 * 256 + 5 = 65285.
      const uint8_t* p = bytes + (r * 256 + c) * 4;
      work[(255 - r) * 256 + c] = static_cast<uint16_t>(p[0] | p[1] << 8);
    }
  if (texture)
  {
    tex_SetSource(texture, work);
    UploadTexels(texture, work);
  }
  return 1;
}

int text_SetFont(int n)
{
  if (n != 0 || !Text_aFonts[0].loaded)
    return 0;
  const FontRecord& f = Text_aFonts[0];
  TextState& s = Text_State;
  s.metrics = f.metrics;
  s.glyphs = f.glyphs;
  s.lineHeight = f.metrics[1];
  s.fixedAdvance = f.metrics[2];
  s.flags = 0x304;
  s.layout = f.glyphs ? TEXT_PROPORTIONAL : 0;
  s.font = 0;
  // Only the horizontal scale goes back to 1; scaleY, the colour and the depth keep their values.
  s.scaleX = 1.0f;
  return 1;
}

// Sets the tab unit to a power of two, which lets a mask round the pen to a stop, and returns the
// earlier shift. That shift is searched for from the unit, and 31 is returned when no lower one
// matches. n is taken modulo 32, so 37 acts as 5.
int text_SetTabShift(int n)
{
  uint32_t previous = 0;
  while (previous < 31 && (1u << previous) != Text_State.tabUnit)
    ++previous;
  const uint32_t shift = static_cast<uint32_t>(n) & 31u;
  Text_State.tabUnit = 1u << shift;
  Text_State.tabMask = ~(Text_State.tabUnit - 1);
  return static_cast<int>(previous);
}

void text_SetColour(const float colour[4])
{
  for (int i = 0; i < 4; ++i)
    Text_State.colour[i] = colour[i];
}

void text_Print(const char* string, float x, float y)
{
  TextState& s = Text_State;
  s.penX = x;
  s.penY = y;
  if (!string)
    return;
  uint8_t glyph[TEXT_LINE_CHARS];
  uint8_t source[TEXT_LINE_CHARS];
  int n = 0;
  bool sawEscape = false;
  // Collects the printable run first; the null, a line break or a byte above 0x7f ends it, as does
  // the TEXT_LINE_CHARS limit.
  for (; n < TEXT_LINE_CHARS; ++n)
  {
    const auto c = static_cast<uint8_t>(string[n]);
    if (c < 0x20 || c > 0x7f)
      break;
    source[n] = c;
    glyph[n] = CHAR_MAP.m[c - 0x20];
    sawEscape = sawEscape || c == '^';
  }
  // A string that does not fit is dropped whole. The test counts escape characters too, and it
  // holds for unqueued text, which borrows slots behind the queued records.
  if (Text_nQueued + n >= TEXT_QUEUE)
    return;
  const bool queued = (s.flags & TEXT_QUEUED) != 0;
  const int start = Text_nQueued;
  if (queued)
    Text_nQueued = static_cast<uint16_t>(Text_nQueued + n);
  const bool proportional = (s.layout & TEXT_PROPORTIONAL) && s.glyphs;
  const float S = s.scaleX;
  if (s.layout & TEXT_CENTRE_X)
  {
    if (proportional)
    {
      float sum = 0.0f;
      bool small = false;
      for (int i = 0; i < n; ++i)
      {
        // Follows the escape rules of the drawing loop so that codes add no width. "AB" at scale 1
        // sums 27 + 25 = 52, and the pen moves back 26.
        if (source[i] == '^')
        {
          if (i + 1 < n && (source[i + 1] == 's' || source[i + 1] == 'S'))
            small = !small;
          ++i;
          continue;
        }
        const auto w = static_cast<float>(s.glyphs[glyph[i]].width);
        sum += 1.0f + (small ? 0.6f * w : w);
      }
      s.penX -= 0.5f * S * sum;
    }
    else
      s.penX -= 0.5f * static_cast<float>(s.fixedAdvance) * S * static_cast<float>(n);
  }
  if (s.layout & TEXT_CENTRE_Y)
    s.penY -= 0.5f * static_cast<float>(s.lineHeight) * S;
  const bool backwards = (s.layout & TEXT_RIGHT_TO_LEFT) != 0;
  // One escape anywhere sets the accent room for the whole string, so all its letters are lowered
  // and shortened alike.
  const bool room = sawEscape && s.rawFont;
  const auto L = static_cast<uint32_t>(std::strlen(string));
  bool pending = false, small = false;
  int32_t accent = -1;
  int written = 0;
  for (int k = 0; k < n; ++k)
  {
    const int i = backwards ? n - 1 - k : k;
    const uint8_t c = source[i];
    if (pending)
    {
      pending = false;
      // Both marks are dropped and the escape ends here, so "^^A" prints a plain A.
      if (c == '^')
      {
        debug_Print("Double '^' escape sequence in string. Ignoring");
        continue;
      }
      switch (c)
      {
      case 's':
      case 'S':
        small = !small;
        break;
      case 'u':
      case 'U':
        accent = 0;
        break;
      case 'a':
      case 'A':
        accent = 1;
        break;
      case 'c':
      case 'C':
        accent = 2;
        break;
      case 'e':
      case 'E':
        accent = 3;
        break;
      default:
        debug_Print("Unrecognized accent escape sequence");
        accent = -1;
        break;
      }
      continue;
    }
    if (c == '^')
    {
      pending = true;
      continue;
    }
    const uint8_t g = glyph[i];
    if (g == TEXT_GLYPH_TAB)
    {
      const auto unit = static_cast<float>(s.tabUnit);
      // Steps one unit on and then cuts down to a multiple of it: from 70 with unit 64, 134
      // becomes 128. A tab writes no record.
      s.penX += backwards ? -unit : unit;
      s.penX = static_cast<float>(static_cast<int32_t>(s.penX) & static_cast<int32_t>(s.tabMask));
      continue;
    }
    const GlyphMetric& m = s.glyphs ? s.glyphs[g] : Text_aGlyphs[g];
    const auto w = static_cast<float>(m.width);
    const float glyphScale = small ? 0.6f * S : S;
    const float a = proportional ? w : static_cast<float>(s.fixedAdvance);
    const float d = proportional ? 0.0f : a - w;
    float at;
    if (!backwards)
    {
      s.penX += d * S / 2.0f;
      at = s.penX;
      // In proportional layout d is 0, so 'A' at scale 1 moves the pen 1 + 26 = 27, and in small
      // text 1 + 15.6 = 16.6.
      s.penX += 1.0f + glyphScale * (a + d / 2.0f);
    }
    else
    {
      s.penX -= S * (a - d / 2.0f);
      at = s.penX;
      s.penX -= 1.0f + glyphScale * d / 2.0f;
    }
    // Indexed by written, not by i, so escapes and tabs leave no gaps between records.
    GlyphRecord& r = Text_aQueue[start + written++];
    r.flags = s.flags & 0xe07;
    r.x = at;
    r.y = s.penY;
    r.width = static_cast<uint8_t>(m.width);
    r.lineHeight = static_cast<uint8_t>(s.lineHeight);
    r.strip = static_cast<uint16_t>(m.position & 0xFFFF);
    r.scaleX = glyphScale;
    r.scaleY = small ? 0.6f * s.scaleY : s.scaleY;
    const uint32_t entry = m.position >> 16;
    const FontRecord& f = Text_aFonts[0];
    // An entry number beyond the list gives a null texture, and text_DrawGlyphs skips such a
    // record.
    r.texture = entry < f.textures->count ? f.textures->entries[entry].texture : nullptr;
    r.textureHeight = f.textureHeight;
    r.accent = accent;
    // An accent holds for one glyph, the next one written after its escape.
    accent = -1;
    r.depth = s.depth;
    r.accentRoom = room ? 1 : 0;
    r.source = c;
    if (s.itemColours && s.vertexColours)
    {
      // The colours run along the y0 edge and come back along the y1 edge, 2 * (L + 1) in all.
      // With L = 3, character 0 takes 0, 1, 7 and 6, and character 1 takes 1, 2, 6 and 5, so
      // neighbours share their common edge. An index past the count falls back to the state's
      // colour.
      const uint32_t idx[4] = {static_cast<uint32_t>(i), static_cast<uint32_t>(i) + 1,
                               2 * L + 1 - static_cast<uint32_t>(i),
                               2 * L - static_cast<uint32_t>(i)};
      for (int q = 0; q < 4; ++q)
        CornerFrom(idx[q] < s.vertexColourCount ? s.vertexColours[idx[q]] : s.colour, r.corner[q]);
    }
    else
      for (auto& corner : r.corner)
        CornerFrom(s.colour, corner);
  }
  // Gives back the slots reserved for characters that made no record.
  if (queued)
    Text_nQueued = static_cast<uint16_t>(start + written);
  else
    text_DrawGlyphs(Text_aQueue + start, written);
}

void text_Printf(const char* format, float x, float y, std::initializer_list<TextArg> args)
{
  text_Print(text_Format(format, args.begin(), static_cast<int>(args.size())), x, y);
}

// Understands %d, %u, %x, %s and %f, with an optional '0' fill and a width. Any other letter after
// '%' prints nothing and takes no argument, so "%%" vanishes and "%.2f" prints "2f". The result is
// the shared buffer, which the next call overwrites.
const char* text_Format(const char* format, const TextArg* args, int count)
{
  Output out{s_formatBuffer};
  int next = 0;
  // Arguments that run out read as 0, which prints as zero for numbers and as nothing for %s.
  const auto take = [&]() -> uint64_t { return next < count && args ? args[next++].bits : 0; };
  for (const char* p = format ? format : ""; *p; ++p)
  {
    if (*p != '%')
    {
      out.Put(*p);
      continue;
    }
    ++p;
    char fill = ' ';
    if (*p == '0')
    {
      fill = '0';
      ++p;
    }
    int width = 0;
    if (*p >= '1' && *p <= '9')
      while (*p >= '0' && *p <= '9')
      {
        // Stops growing at four digits, so a long width cannot overflow; the remaining digits are
        // still consumed.
        width = width < 1000 ? width * 10 + (*p - '0') : width;
        ++p;
      }
    if (!*p)
      break;
    char text[24];
    switch (*p)
    {
    case 'd':
    {
      const int n = SignedText(static_cast<int32_t>(take()), text);
      out.Filled(text, n, fill, width);
      break;
    }
    case 'u':
    {
      const int n = Decimal(static_cast<uint32_t>(take()), text);
      out.Filled(text, n, fill, width);
      break;
    }
    case 'x':
      // Hexadecimal always comes out as ten characters; fill and width do not apply.
      out.Put(text_FormatHex(static_cast<uint32_t>(take()), text), 10);
      break;
    case 's':
    {
      const char* s = reinterpret_cast<const char*>(static_cast<uintptr_t>(take()));
      for (; s && *s && out.at < TEXT_FORMAT_BUFFER - 1; ++s)
        out.Put(*s);
      break;
    }
    case 'f':
    {
      const uint64_t bits = take();
      double dv;
      std::memcpy(&dv, &bits, 8);
      const auto f = static_cast<float>(dv);
      // Out of the 32-bit range the integer part saturates; not a number reads as 0.
      int32_t whole = 0;
      if (f >= 2147483520.0f)
        whole = 2147483647;
      else if (f <= -2147483648.0f)
        whole = -2147483647 - 1;
      else if (f == f)
        whole = static_cast<int32_t>(f);
      int n = SignedText(whole, text);
      // The decimals are cut, not rounded: 3.756 gives 75. For a saturated value or one that is
      // not a number they are 00.
      const float frac = (f == f && std::fabs(f) < 2147483520.0f)
                             ? std::fabs(f - static_cast<float>(whole)) * 100.0f
                             : 0.0f;
      auto hundredths = static_cast<uint32_t>(frac);
      if (hundredths > 99)
        hundredths = 99;
      // The width covers the integer part alone: 2.5 at width 5 gives four spaces and "2.50".
      out.Filled(text, n, fill, width);
      out.Put('.');
      // Keeps two decimals: 7.0625 has 6 hundredths and prints "7.06".
      if (hundredths < 10)
        out.Put('0');
      n = Decimal(hundredths, text);
      out.Put(text, n);
      break;
    }
    default:
      break;
    }
  }
  s_formatBuffer[out.at] = '\0';
  return s_formatBuffer;
}

const char* text_FormatInt(int32_t value, int isUnsigned)
{
  const int n = isUnsigned ? Decimal(static_cast<uint32_t>(value), s_intBuffer)
                           : SignedText(value, s_intBuffer);
  s_intBuffer[n] = '\0';
  return s_intBuffer;
}

// Writes eleven bytes, null included, so a caller's buffer needs that much; 255 gives
// "0X000000FF". A null buffer selects the shared one.
char* text_FormatHex(uint32_t value, char* buffer)
{
  if (!buffer)
    buffer = s_hexBuffer;
  static const char digits[] = "0123456789ABCDEF";
  buffer[0] = '0';
  buffer[1] = 'X';
  for (int i = 0; i < 8; ++i)
    buffer[2 + i] = digits[(value >> (28 - 4 * i)) & 15];
  buffer[10] = '\0';
  return buffer;
}

// Each glyph adds its scaled width and an unscaled 1.5, so "AB" at scale 1 measures 27.5 + 25.5 =
// 53. An escape and its code add nothing. The whole string is measured, and characters outside the
// map count as blanks.
float text_StringWidth(const char* string)
{
  const TextState& s = Text_State;
  float sum = 0.0f;
  bool small = false;
  for (const char* p = string ? string : ""; *p; ++p)
  {
    if (*p == '^')
    {
      if (!p[1])
        break;
      ++p;
      if (*p == 's' || *p == 'S')
        small = !small;
      continue;
    }
    const auto c = static_cast<uint8_t>(*p);
    const uint8_t g = c >= 0x20 && c < 0x80 ? CHAR_MAP.m[c - 0x20] : TEXT_GLYPH_BLANK;
    const auto w = static_cast<float>((s.glyphs ? s.glyphs : Text_aGlyphs)[g].width);
    sum += 1.5f + (small ? 0.6f * s.scaleX * w : s.scaleX * w);
  }
  return sum;
}

void text_DrawGlyphs(const GlyphRecord* records, int n)
{
  // Comes before the early return, so waiting sprites are drawn even when there are no glyphs.
  text_FlushSprites();
  if (!records || n <= 0)
    return;
  const TextState& s = Text_State;
  for (int i = 0; i < n; ++i)
  {
    const GlyphRecord& r = records[i];
    if (!r.texture)
      continue;
    tex_Bind(r.texture);
    tex_SetClamp(r.texture, 0, 0);
    const float c = static_cast<float>(r.strip % 256);
    const float row = static_cast<float>(r.strip / 256);
    const auto lh = static_cast<float>(r.lineHeight);
    // Rows are counted down from the texture's top: with height 256 and line height 42, row 2
    // starts at 256 - 84 = 172.
    const float top = static_cast<float>(r.textureHeight) - row * lh;
    const auto w = static_cast<float>(r.width);
    const float x0 = r.x, x1 = r.x + r.scaleX * w;
    float h = lh * r.scaleX;
    // The height follows scaleX; scaleY joins in only with its flag set and no accent room.
    if ((r.flags & TEXT_SCALE_Y) && !r.accentRoom)
      h *= r.scaleY;
    float y0 = r.y;
    const float y1 = r.y - h;
    // Takes 15% off the y0 edge while y1 stays, which shortens the letter and frees a band for the
    // accent.
    if (r.accentRoom)
      y0 = r.y - 0.15f * h;
    const float z = DepthOf(r.depth);
    if (r.flags & TEXT_SHADOW)
    {
      // The shadow is drawn first, offset by 15% of the width and 13% of the height, so the glyph
      // covers it.
      const float dx = 0.15f * r.scaleX * w, dy = 0.13f * (y0 - y1);
      DrawQuad(x0 + dx, x1 + dx, y0 + dy, y1 + dy, c + 0.5f, c + w - 0.5f, top - 0.5f,
               top - lh + 0.5f, z, r.corner, true);
    }
    // The half-texel inset keeps filtering from picking up the neighbouring glyphs.
    DrawQuad(x0, x1, y0, y1, c + 0.5f, c + w - 0.5f, top - 0.5f, top - lh + 0.5f, z, r.corner,
             false);
    if (r.accent != -1 && s.rawFont)
    {
      int a = r.accent;
      if (a < 0 || a > 3)
      {
        debug_Print("Rendering unknown accent mark!");
        a = 0;
      }
      const auto first = static_cast<float>(Text_aAccentColumn[a]);
      // Starts at r.y and not y0, so the mark reaches into the band left free over the letter. It
      // takes 23 texels from the accent's column.
      DrawQuad(x0, x1, r.y, r.y - lh * r.scaleX, first + 0.5f, first + 23.5f, 42.5f,
               43.0f - lh + 0.5f, z, r.corner, false);
    }
  }
}

void text_Flush()
{
  if ((Text_State.flags & TEXT_QUEUED) && Text_nQueued)
    text_DrawGlyphs(Text_aQueue, Text_nQueued);
  else
    text_FlushSprites();
  // Emptied in either case, so records queued before TEXT_QUEUED was cleared are dropped undrawn.
  Text_nQueued = 0;
}

void text_QueueSprite(TmuTexture* texture, uint32_t sizeCode, int centred, uint32_t angle, float x,
                      float y, float width, float height, float grey, float alpha)
{
  // One frame's sprites beyond the queue's eight are dropped.
  if (Text_nSprites >= TEXT_SPRITES)
    return;
  // Only the pointer is stored, so the texture has to stay loaded until the flush.
  Text_aSprites[Text_nSprites++] = {
      x, y, texture, width, height, sizeCode, grey, alpha, static_cast<uint32_t>(centred), angle};
}

void text_FlushSprites()
{
  for (int i = 0; i < Text_nSprites; ++i)
  {
    const TextSprite& s = Text_aSprites[i];
    text_DrawSprite(s.texture, s.sizeCode, static_cast<int>(s.centred), s.angle, s.x, s.y, s.width,
                    s.height, s.grey, s.alpha);
  }
  Text_nSprites = 0;
}

void text_DrawSprite(TmuTexture* texture, uint32_t sizeCode, int centred, uint32_t, float x,
                     float y, float width, float height, float grey, float alpha)
{
  if (!texture)
    return;
  // Codes outside the tables' 0 to 6 are treated as square.
  const uint32_t code = sizeCode < 7 ? sizeCode : 3;
  tex_Bind(texture);
  tex_SetClamp(texture, 0, 0);
  if (centred)
  {
    // The quad runs from y to y - height, so half the height is added: a 20 by 10 sprite centred
    // on (100, 50) covers x 90 to 110 and y 55 to 45.
    x -= width / 2.0f;
    y += height / 2.0f;
  }
  const uint8_t g = ToByte(grey), a = ToByte(alpha);
  const uint8_t colours[4][4] = {{g, g, g, a}, {g, g, g, a}, {g, g, g, a}, {g, g, g, a}};
  DrawQuad(x, x + width, y, y - height, 0.0f, static_cast<float>(CODE_TEXELS_W[code]),
           static_cast<float>(CODE_TEXELS_H[code]), 0.0f, 1.0f, colours, false);
}
