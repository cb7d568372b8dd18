// font.cpp -- fonts, the text state and the text queue (see font.h).
#include "car/visuals/font.h"

#include <cstdio>
#include <cstring>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "car/visuals/draw2d.h"
#include "console/ee/memory.h"

// Draws text from bitmap fonts, either at once or by recording it and replaying it later.
// font_Select finds or loads a font's two files, and font_Refresh checks them and derives the
// character map and page pointers in g_font. The setters change g_text; font_Print then either
// draws directly or appends the changed state and the string to g_textQueue. font_Flush resets
// g_text and runs the recorded commands through the same setters, ending in font_DrawQueued.
// Measuring and drawing both go through Header, which gives null unless the selected font is the
// derived, usable one. font_ResetState is what lets the next queued print start with an empty
// queue.
FontState g_font = {-1, false, false, -1, -1, 0, 0, {}, {}};
TextState g_text = {-1, 0, 0, {230, 230, 230, 255}, -1.0f, -1.0f, -1, -1, FONT_CARRIED};
TextQueue g_textQueue;
GameHeap* g_fontHeap = nullptr;

namespace
{
constexpr uint8_t DEFAULT_COLOR[4] = {230, 230, 230, 255};
constexpr uint16_t NO_GLYPH = 0xFFFF;
constexpr int NEWLINE = 10;

// The glyph file of the current font, through its handle at every use; null when none.
uint8_t* GlyphFile()
{
  if (g_font.glyphSlot < 0)
    return nullptr;
  return static_cast<uint8_t*>(res_Buffer(g_font.glyphSlot));
}

// The current font's header; none without a font or when its files do not hold together.
const GlyphFileHeader* Header()
{
  // g_font can still describe an earlier font after g_text.font changes, so the two ids must match
  // before the file is read.
  if (g_text.font < 0 || g_font.id != g_text.font || !g_font.usable)
    return nullptr;
  return reinterpret_cast<const GlyphFileHeader*>(GlyphFile());
}

const GlyphRecord* Glyphs()
{
  return reinterpret_cast<const GlyphRecord*>(GlyphFile() + sizeof(GlyphFileHeader));
}

const uint8_t* Kerning()
{
  // The header is used without a test, so a caller must already hold a non-null Header().
  const GlyphFileHeader* h = Header();
  return GlyphFile() + sizeof(GlyphFileHeader) + sizeof(GlyphRecord) * h->glyphCount;
}

bool Monospaced(const GlyphFileHeader* h)
{
  return h->monospace != 0;
}

bool Kerned(const GlyphFileHeader* h)
{
  return h->hasKerning && !Monospaced(h);
}

// The glyph index of a character, or NO_GLYPH (codes of 256 and above have none).
uint16_t GlyphOf(int character)
{
  // The map covers single-byte codes only; the range test keeps 16-bit characters from indexing
  // past its end.
  return character >= 0 && character < 256 ? g_font.charMap[character] : NO_GLYPH;
}

// Characters of either string form: plain bytes to 0, or 0xFF then 16-bit characters high byte
// first to a 0 character.
struct Reader
{
  const uint8_t* p;
  bool coded;
  // A null string can be wrapped, but Peek would read through it, so the functions that use a
  // Reader test for null before reading.
  explicit Reader(const uint8_t* s) : p(s), coded(s && s[0] == 0xFF)
  {
    if (coded)
      p++;
  }
  // In the coded form the bytes 0x01 0x41 give 0x141, while 0x00 0x41 gives the same character as
  // a plain 0x41.
  int Peek() const { return coded ? (p[0] << 8 | p[1]) : p[0]; }
  void Next() { p += coded ? 2 : 1; }
};

void Fail(int id, const char* why)
{
  std::printf("ERROR: font %d: %s\n", id, why);
  g_font.usable = false;
}

// Checks the glyph file against its bytes and its texture set's pages; the font is usable only
// when every glyph lies inside its page and every table inside the file.
bool Check(int id)
{
  // Reads the file directly, because Header answers null until the font has been marked usable.
  const uint8_t* file = GlyphFile();
  const uint32_t bytes = res_GetBytes(g_font.glyphSlot);
  if (!file || g_font.textureSlot < 0)
  {
    Fail(id, "its files are not loaded");
    return false;
  }
  if (bytes < sizeof(GlyphFileHeader))
  {
    Fail(id, "the glyph file has no header");
    return false;
  }
  const auto* h = reinterpret_cast<const GlyphFileHeader*>(file);
  const uint32_t n = h->glyphCount;
  if (h->pageCount > FONT_MAX_PAGES)
  {
    Fail(id, "more than 16 texture pages");
    return false;
  }
  // With 100 glyphs the records end at 16 + 1200 = 1216 bytes, and a kerning table brings that to
  // 11216.
  uint64_t end = sizeof(GlyphFileHeader) + uint64_t{sizeof(GlyphRecord)} * n;
  if (h->hasKerning)
    end += uint64_t{n} * n;
  if (end > bytes)
  {
    Fail(id, "its glyphs or kerning run past the end of the file");
    return false;
  }
  const SetList<PictureRecord>& pictures = g_pictureSets[g_font.textureSlot];
  if (!pictures.records || pictures.count < h->pageCount)
  {
    Fail(id, "its texture set has fewer pictures than pages");
    return false;
  }
  const auto* glyphs = reinterpret_cast<const GlyphRecord*>(file + sizeof(GlyphFileHeader));
  for (uint32_t i = 0; i < n; i++)
  {
    const GlyphRecord& g = glyphs[i];
    if (g.page >= h->pageCount)
    {
      Fail(id, "a glyph on a page the font does not have");
      return false;
    }
    // Drawing reads the box one texel in: columns x0 + 1 to x1 + 1, rows y0 + 1 to y1 + 1.
    const PictureRecord& page = pictures.records[g.page];
    // A box with x1 = 62 needs a page at least 64 wide, since its last column is read at 63.
    if (g.x0 > g.x1 || g.y0 > g.y1 || g.x1 + 1 >= page.width || g.y1 + 1 >= page.height)
    {
      Fail(id, "a glyph box outside its page picture");
      return false;
    }
  }
  return true;
}

void WriteByte(int value)
{
  g_textQueue.bytes[g_textQueue.length++] = static_cast<uint8_t>(value);
}

// High byte first, the order in which font_Flush puts the values together again.
void Write16(int value)
{
  WriteByte((value >> 8) & 0xFF);
  WriteByte(value & 0xFF);
}

uint32_t FloatBits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float BitsFloat(uint32_t u)
{
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// These values must equal those of ResetText. Only differences from them are queued, and
// font_Flush starts its replay from ResetText, so a default changed in one place alone would
// replay the wrong state.
void StartQueue()
{
  g_textQueue.started = 1;
  g_textQueue.length = 0;
  std::memcpy(g_textQueue.color, DEFAULT_COLOR, 4);
  g_textQueue.alpha = -1.0f;
  g_textQueue.x = g_textQueue.y = 0;
  g_textQueue.font = -1;
  g_textQueue.lineGap = g_textQueue.charGap = -1;
}

void ResetText()
{
  std::memcpy(g_text.color, DEFAULT_COLOR, 4);
  g_text.alpha = -1.0f;
  g_text.x = g_text.y = 0;
  g_text.font = -1;
  g_text.lineGap = g_text.charGap = -1;
  g_text.flags = FONT_CARRIED;
}
} // namespace

void font_Init()
{
  g_text.font = -1;
  // The heap is made once; a repeated call only deselects the font.
  if (!g_fontHeap)
    g_fontHeap = heap_CreateSub(nullptr, FONT_HEAP_SIZE, 0, 16);
}

// Returns the font selected before, so that a caller can put it back. An id outside 0 to 15
// selects no font, after which text measures 0 and draws nothing.
FontId font_Select(int id)
{
  const FontId previous = g_text.font;
  if (id < 0 || id >= FONT_COUNT)
  {
    g_text.font = -1;
    return previous;
  }
  g_text.font = static_cast<FontId>(id);
  // Font 3, for example, uses glyph file 27 and texture file 11. The texture set goes into
  // g_fontHeap, which font_Init creates, so font_Init has to come first.
  int glyphSlot = res_Find(FONT_FIRST_GLYPH_FILE + id);
  if (glyphSlot < 0)
    glyphSlot = res_Load(FONT_FIRST_GLYPH_FILE + id, 0, 0, 1, nullptr);
  int textureSlot = res_Find(FONT_FIRST_TEXTURE_FILE + id);
  if (textureSlot < 0)
    textureSlot = res_Load(FONT_FIRST_TEXTURE_FILE + id, 0, 0, 0, g_fontHeap);
  // The gaps are reloaded only when the font really changes; selecting the same font again keeps a
  // gap set with font_SetCharGap.
  const bool changed = previous != id;
  if (g_font.id != id || g_font.glyphSlot != glyphSlot || g_font.textureSlot != textureSlot)
  {
    g_font.id = static_cast<FontId>(id);
    g_font.glyphSlot = static_cast<int8_t>(glyphSlot);
    g_font.textureSlot = static_cast<int8_t>(textureSlot);
    g_font.derived = false;
    g_font.usable = false;
    if (textureSlot < 0)
      std::printf("ERROR: font %d: its texture set does not fit the text heap\n", id);
  }
  font_Refresh(changed);
  // Font 0 is made monospaced at each selection, which overrides an earlier font_SetMonospace(0).
  // The flag is written into the loaded file, hence the test that the font is usable.
  if (id == 0 && g_font.usable)
    reinterpret_cast<GlyphFileHeader*>(GlyphFile())->monospace = 1;
  return previous;
}

void font_Refresh(int force)
{
  if (g_font.id < 0 || g_font.id != g_text.font)
    return;
  // A file that was loaded again since (a new generation of its slot) has "moved".
  const uint32_t glyphGeneration = res_GetGeneration(g_font.glyphSlot);
  const uint32_t textureGeneration = res_GetGeneration(g_font.textureSlot);
  // A reload can put a different file in the same slot, leaving the character map and page
  // pointers out of date though the slot numbers match. The generations reveal that.
  const bool moved =
      glyphGeneration != g_font.glyphGeneration || textureGeneration != g_font.textureGeneration;
  if (moved || !g_font.derived)
  {
    g_font.derived = true;
    g_font.glyphGeneration = glyphGeneration;
    g_font.textureGeneration = textureGeneration;
    // Must be set before the Header and Glyphs calls below, which depend on it. When the check
    // fails, the old map and pages stay in place but are not reached, because Header answers null.
    g_font.usable = g_font.textureSlot >= 0 && Check(g_font.id);
    if (g_font.usable)
    {
      const GlyphFileHeader* h = Header();
      for (uint16_t& entry : g_font.charMap)
        entry = NO_GLYPH;
      for (uint16_t i = 0; i < h->glyphCount; i++)
        g_font.charMap[Glyphs()[i].code] = i; // later glyphs win
      for (int i = 0; i < FONT_MAX_PAGES; i++)
        g_font.pages[i] =
            i < h->pageCount ? &g_pictureSets[g_font.textureSlot].records[i] : nullptr;
    }
  }
  if (force)
  {
    const GlyphFileHeader* h = Header();
    g_text.lineGap = h ? h->lineGap : 0;
    g_text.charGap = h ? h->charGap : 0;
  }
}

void font_ReleaseAll()
{
  // g_font and g_text are left as they are; font_Select is where the files are looked up and
  // loaded again.
  for (int id = 0; id < FONT_COUNT; id++)
  {
    res_Release(res_Find(FONT_FIRST_TEXTURE_FILE + id));
    res_Release(res_Find(FONT_FIRST_GLYPH_FILE + id));
  }
}

void font_ResetState()
{
  ResetText();
  g_textQueue.started = 0;
}

void font_SetPos(int x, int y)
{
  // Layout units become screen pixels: x = 100 is stored as 200.
  if (x != -32768)
    g_text.x = 2 * x;
  if (y != -32768)
    g_text.y = 2 * y;
}

void font_SetColor(int red, int green, int blue, int alpha)
{
  const uint8_t c[4] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                        static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha)};
  if (std::memcmp(c, g_text.color, 4) != 0)
    std::memcpy(g_text.color, c, 4);
  draw2d_ResetColor();
}

void font_SetAlpha(float alpha)
{
  g_text.alpha = alpha;
  // An alpha outside 0 up to 255, such as the default -1.0, turns the override off and leaves the
  // colour's own alpha in force.
  if (alpha >= 0.0f && alpha < 255.0f)
  {
    g_text.flags |= FONT_ALPHA;
    draw2d_SetAlpha(static_cast<int>(alpha));
  }
  else
    g_text.flags &= ~FONT_ALPHA;
}

void font_SetDepthLayer(float depth)
{
  g_text.depth = depth;
  // A depth between 0 and 1 sets the flag but truncates to layer 0, which draw2d_TexturedRect
  // draws at the standard depth.
  if (depth > 0.0f)
  {
    g_text.flags |= FONT_DEPTH_LAYER;
    draw2d_SetDepthLayer(static_cast<int>(depth));
  }
  else
    g_text.flags &= ~FONT_DEPTH_LAYER;
}

void font_SetDepthLayerAlt(float depth)
{
  font_SetDepthLayer(depth);
}

void font_SetCharGap(int n)
{
  // A negative n restores the font's own gap, already in pixels; other values are layout units and
  // are doubled.
  if (n < 0)
  {
    const GlyphFileHeader* h = Header();
    g_text.charGap = h ? h->charGap : 0;
  }
  else
    g_text.charGap = static_cast<int8_t>(2 * n);
}

// Changes the loaded file's header, so it applies to later uses of this font too. The queue has no
// command for it: queued text takes the setting that holds when font_Flush draws it. The old value
// is returned for restoring.
int font_SetMonospace(int flag)
{
  const GlyphFileHeader* h = Header();
  if (!h)
    return 0;
  const int previous = h->monospace;
  reinterpret_cast<GlyphFileHeader*>(GlyphFile())->monospace = static_cast<uint8_t>(flag);
  return previous;
}

int font_GetAscent()
{
  const GlyphFileHeader* h = Header();
  return h ? h->ascent / 2 : 0;
}

int font_GetDescent()
{
  const GlyphFileHeader* h = Header();
  return h ? h->descent / 2 : 0;
}

int font_GetLineGap()
{
  // With no font chosen after a reset the gap is -1, which integer division turns into 0.
  return g_text.lineGap / 2;
}

int font_GetCharGap()
{
  return g_text.charGap / 2;
}

int font_CharWidth(int character)
{
  const GlyphFileHeader* h = Header();
  if (!h)
    return 0;
  if (Monospaced(h))
    return h->cellWidth / 2;
  if (character == NEWLINE)
    return 0;
  const uint16_t g = GlyphOf(character);
  if (character == ' ' || g == NO_GLYPH)
    return h->spaceWidth / 2;
  const GlyphRecord& glyph = Glyphs()[g];
  return (glyph.x1 - glyph.x0 + 1) / 2;
}

int font_StringWidth(const uint8_t* string, int maxChars)
{
  const GlyphFileHeader* h = Header();
  if (!h || !string)
    return 0;
  Reader r(string);
  if (r.Peek() == 0)
    return 0;
  const int gap = g_text.charGap;
  int total = 0;
  uint16_t previous = NO_GLYPH;
  for (int count = 0; r.Peek() != 0 && (maxChars < 0 || count < maxChars); r.Next(), count++)
  {
    const int c = r.Peek();
    if (Monospaced(h))
    {
      total += h->cellWidth + gap;
      continue;
    }
    if (c == NEWLINE)
      break;
    const uint16_t g = GlyphOf(c);
    // A space or unmapped character adds its width without a gap and breaks the kerning pair, just
    // as in font_DrawQueued; otherwise measured and drawn widths would drift apart.
    if (c == ' ' || g == NO_GLYPH)
    {
      total += h->spaceWidth;
      previous = NO_GLYPH;
      continue;
    }
    const GlyphRecord& glyph = Glyphs()[g];
    total += glyph.x1 - glyph.x0 + 1 + gap;
    // The row is the current glyph, the column the one before: glyph 3 after glyph 7 in a font of
    // 100 reads byte 307. A glyph of index 0 on the left gets no kerning.
    if (Kerned(h) && previous != NO_GLYPH && previous > 0)
      total -= Kerning()[g * h->glyphCount + previous];
    previous = g;
  }
  // Takes off the gap after the last glyph. Glyphs 10 and 12 wide with a gap of 2 total 26, less 2
  // is 24 pixels, or 12 layout units.
  return (total - gap) / 2;
}

int font_StringSize(const uint8_t* string, int maxChars)
{
  if (!string)
    return 0;
  Reader r(string);
  int count = 0;
  // maxChars characters at most, and the terminator's room.
  while (r.Peek() != 0 && (maxChars < 0 || count < maxChars))
  {
    r.Next();
    count++;
  }
  // Three plain characters take 4 bytes; three coded ones take 1 + 6 + 2 = 9, counting the leading
  // 0xFF.
  return r.coded ? 1 + 2 * count + 2 : count + 1;
}

void font_Print(const uint8_t* string, int maxChars)
{
  const int size = font_StringSize(string, maxChars);
  if (g_text.depth < 0.0f)
  {
    font_DrawQueued(string, size);
    return;
  }
  if (!g_textQueue.started)
    StartQueue();
  // A queued string's length is one byte: longer ones are the caller's to split.
  if (size > 255)
    return;
  TextQueue& q = g_textQueue;
  const bool font = g_text.font != q.font, lineGap = g_text.lineGap != q.lineGap,
             charGap = g_text.charGap != q.charGap;
  const bool position = g_text.x != q.x || g_text.y != q.y;
  const bool alpha = FloatBits(g_text.alpha) != FloatBits(q.alpha);
  const bool color = std::memcmp(g_text.color, q.color, 4) != 0;
  // Two bytes for each font or gap command, five for each position, alpha or colour, then the
  // string with its own two. A 3-byte string with a new font, both gaps and a position needs 6 + 5
  // + 3 + 2 = 16. Without room nothing at all is written, so the recorded state still matches the
  // queue.
  const int room = 2 * (font + lineGap + charGap) + 5 * (position + alpha + color) + size + 2;
  if (q.length + room >= FONT_QUEUE_SIZE)
    return;
  // The font goes first because replaying it loads that font's own gaps, which would overwrite
  // gaps replayed earlier.
  if (font)
  {
    WriteByte(0);
    WriteByte(g_text.font);
    q.font = g_text.font;
  }
  if (lineGap)
  {
    WriteByte(1);
    WriteByte(g_text.lineGap);
    q.lineGap = g_text.lineGap;
  }
  if (charGap)
  {
    WriteByte(2);
    // Halved because the replay goes through font_SetCharGap, which doubles it: 6 pixels travel as
    // 3. The line gap is replayed without scaling and so is written in pixels.
    WriteByte(g_text.charGap / 2);
    q.charGap = g_text.charGap;
  }
  if (position)
  {
    WriteByte(3);
    Write16(g_text.x / 2);
    Write16(g_text.y / 2);
    q.x = g_text.x;
    q.y = g_text.y;
  }
  if (alpha)
  {
    const uint32_t bits = FloatBits(g_text.alpha);
    WriteByte(4);
    Write16(static_cast<int>(bits >> 16));
    Write16(static_cast<int>(bits & 0xFFFF));
    q.alpha = g_text.alpha;
  }
  if (color)
  {
    WriteByte(5);
    for (uint8_t c : g_text.color)
      WriteByte(c);
    std::memcpy(q.color, g_text.color, 4);
  }
  WriteByte(6);
  WriteByte(size);
  std::memcpy(q.bytes + q.length, string, static_cast<size_t>(size));
  q.length += size;
}

void font_DrawQueued(const uint8_t* string, int size)
{
  // The files may have been reloaded since the font was selected, so the derived state is brought
  // up to date before use.
  font_Refresh(0);
  const GlyphFileHeader* h = Header();
  if (!h || !string)
    return;
  draw2d_SetClip(0, 0, 639, 447);
  // Clears mirroring or other bits left by earlier drawing. The text flags for alpha and depth
  // layer have the same values as the draw layer's bits, so they can be passed straight on.
  draw2d_ClearState(~0);
  draw2d_SetState(static_cast<int>(g_text.flags));
  draw2d_ResetColor();
  if (g_text.flags & FONT_ALPHA)
    g_text.color[3] = static_cast<uint8_t>(static_cast<int>(g_text.alpha));
  draw2d_SetColor(g_text.color);
  Reader r(string);
  const int limit = r.coded ? size - 2 : size - 1; // bytes, counted after the 0xFF byte
  const uint8_t* start = r.p;
  int penX = g_text.x, penY = g_text.y;
  const int lineStart = g_text.x;
  uint16_t previous = NO_GLYPH;
  const int gap = g_text.charGap;
  const bool mono = Monospaced(h);
  for (; r.p - start < limit && r.Peek() != 0; r.Next())
  {
    const int c = r.Peek();
    if (c == NEWLINE)
    {
      // A new line returns to the x where the string began, not to the screen's edge, and starts
      // without a kerning neighbour.
      penY += h->ascent + h->descent + g_text.lineGap;
      penX = lineStart;
      previous = NO_GLYPH;
      continue;
    }
    const uint16_t g = GlyphOf(c);
    if (c == ' ' || g == NO_GLYPH)
    {
      penX += mono ? h->cellWidth + gap : h->spaceWidth;
      previous = NO_GLYPH;
      continue;
    }
    const GlyphRecord& glyph = Glyphs()[g];
    const int w = glyph.x1 - glyph.x0 + 1, gh = glyph.y1 - glyph.y0 + 1;
    if (Kerned(h) && previous != NO_GLYPH && previous > 0)
      penX -= Kerning()[g * h->glyphCount + previous];
    // Centres the glyph in its cell: 12 pixels wide in a cell of 20 starts 4 in, while the pen
    // still advances by the full 20 plus the gap.
    const int x = penX + (mono ? (h->cellWidth - w) / 2 : 0);
    draw2d_TexturedRect(g_font.pages[glyph.page], x, penY, x + w, penY + gh, glyph.x0 + 1,
                        glyph.y0 + 1);
    penX += gap + (mono ? h->cellWidth : w);
    previous = g;
  }
}

void font_Flush()
{
  TextQueue& q = g_textQueue;
  if (!q.started)
    return;
  // Puts g_text into the state the recorded differences start from. The queue itself is left
  // intact, so a second flush would draw it again unless font_ResetState came between.
  ResetText();
  for (int i = 0; i < q.length;)
  {
    const uint8_t* p = q.bytes + i;
    // The command numbers and lengths mirror what font_Print writes; a change to either side needs
    // the same change in the other, or the walk loses its place.
    switch (p[0])
    {
    case 0:
      font_Select(static_cast<int8_t>(p[1]));
      i += 2;
      break;
    case 1:
      g_text.lineGap = static_cast<int8_t>(p[1]);
      i += 2;
      break;
    case 2:
      font_SetCharGap(static_cast<int8_t>(p[1]));
      i += 2;
      break;
    case 3:
      // The signed casts bring back negative positions: -5 is stored as 0xFF 0xFB and would
      // otherwise read as 65531.
      font_SetPos(static_cast<int16_t>(p[1] << 8 | p[2]), static_cast<int16_t>(p[3] << 8 | p[4]));
      i += 5;
      break;
    case 4:
      font_SetAlpha(
          BitsFloat(uint32_t{p[1]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 8 | p[4]));
      i += 5;
      break;
    case 5:
      font_SetColor(p[1], p[2], p[3], p[4]);
      i += 5;
      break;
    case 6:
      font_DrawQueued(p + 2, p[1]);
      i += 2 + p[1];
      break;
    default:
      i++;
      break;
    }
  }
}
