// text.cpp -- text layout and colour presets (see text.h).
#include "car/visuals/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "car/core/clock.h"
#include "car/visuals/font.h"

// Measures, breaks, shortens and prints strings through the font functions, and sets the font's
// colour from presets or a pulsing blend. Strings are either plain bytes ended by 0 or coded: a
// leading 0xFF, then two-byte characters, high byte first, ended by a zero pair. CharAt hides the
// difference from readers, while code that copies or cuts treats each form itself. Printing
// follows g_textAlign as text_SetAlign last left it. Wrapped printing and line counting share
// BreakLine, so they agree on where lines end.
TextAlign g_textAlign = {0, 3};
const uint8_t g_textPresets[TEXT_PRESET_COUNT][4] = {
    {0, 0, 0, 255},     {230, 230, 230, 255}, {160, 160, 160, 255}, {120, 120, 120, 255},
    {80, 80, 80, 255},  {230, 0, 0, 255},     {230, 0, 230, 255},   {64, 64, 230, 255},
    {0, 0, 175, 255},   {0, 0, 127, 255},     {0, 230, 230, 255},   {0, 230, 0, 255},
    {0, 175, 0, 255},   {0, 127, 0, 255},     {230, 230, 0, 255},   {127, 127, 0, 255},
    {255, 255, 0, 255}, {230, 230, 0, 255},   {230, 0, 0, 255},     {230, 0, 0, 255},
    {0, 230, 230, 255}, {0, 230, 230, 255}};
TextPulse g_textPulse = {{230, 230, 0, 255}, {0, 0, 0, 255}, 0.0f, 0.0f, 0};

namespace
{
bool Coded(const uint8_t* s)
{
  return s[0] == 0xFF;
}

// Character k of a string of either form.
int CharAt(const uint8_t* s, int k)
{
  // In FF 01 02 00 00, character 0 is 0x102 and character 1 is the 0 that ends the string. Callers
  // stop at that 0; nothing here checks the range.
  return Coded(s) ? (s[1 + 2 * k] << 8 | s[2 + 2 * k]) : s[k];
}

// Moves the anchor to where printing starts: horizontal 1 centres and 2 ends the text at x;
// vertical 1 and 4 lift it by half or all of the font height. Other values leave the coordinate as
// it is.
void Align(int& x, int& y, const uint8_t* string)
{
  const int w = font_StringWidth(string, -1);
  if (g_textAlign.horizontal == 1)
    x -= w / 2;
  else if (g_textAlign.horizontal == 2)
    x -= w;
  if (g_textAlign.vertical == 1)
    y -= (font_GetAscent() + font_GetDescent()) / 2;
  else if (g_textAlign.vertical == 4)
    y -= font_GetAscent() + font_GetDescent();
}

void PrintAligned(int x, int y, const uint8_t* string)
{
  Align(x, y, string);
  font_SetPos(x, y);
  font_Print(string, -1);
}

// The first use of the pulse preset hooks the update, and the registered mark keeps it from being
// added twice. The direct call gives this first use a computed p.
void UsePulse()
{
  if (g_textPulse.registered)
    return;
  g_textPulse.registered = 1;
  text_UpdatePulse();
  hook_Add(text_UpdatePulse);
}

// One line of the line breaking: [start, start + count) of the string's characters, and where
// the next line starts (-1 after the last).
struct Line
{
  int start, count, next;
};

// Breaks at the last usable space once the width is passed. With 10-wide characters, no gap and
// maxWidth 60, "aaaa bbbb" passes it at the second b and returns {0, 4, 5}. A word too wide for
// the line is not cut: without a space to break at, it runs on to the next space or line end.
Line BreakLine(const uint8_t* s, int start, int maxWidth)
{
  const int gap = font_GetCharGap();
  int width = 0, count = 0, breakAt = -1;
  int k = start;
  for (;; k++)
  {
    const int c = CharAt(s, k);
    // Leading spaces are skipped; spaces after characters that add no width (a one-pixel glyph
    // and no gap) are not leading: skipping them would cut those characters from the line.
    if (c == ' ' && count == 0)
    {
      start = k + 1;
      continue;
    }
    // Both 13 and 10 end a line, so the pair 13, 10 yields an empty line in between.
    if (c == 0 || c == 13 || c == 10)
      return {start, count, c == 0 ? -1 : k + 1};
    width += font_CharWidth(c) + (c != ' ' ? gap : 0);
    // In a double space the break stays at the first, which keeps the second off the line's end.
    if (c == ' ' && !(k > start && CharAt(s, k - 1) == ' ' && breakAt == k - 1))
      breakAt = k;
    if (width > maxWidth && breakAt >= 0)
      return {start, breakAt - start, breakAt + 1};
    count++;
  }
}
} // namespace

void text_SetAlign(int horizontal, int vertical)
{
  g_textAlign = {horizontal, vertical};
}

void text_Print(int x, int y, const uint8_t* string)
{
  PrintAligned(x, y, string);
}

void text_PrintAt(int x, int y, int preset, const uint8_t* string)
{
  text_SetColorPreset(preset);
  PrintAligned(x, y, string);
}

void text_Printf(int x, int y, const char* format, ...)
{
  // Two more zero bytes than the text can fill: output that starts with 0xFF reads as a coded
  // string, which then ends at a 0 character wherever the formatted bytes stop.
  char buffer[TEXT_FORMAT_BUFFER + 2] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, TEXT_FORMAT_BUFFER, format, args);
  va_end(args);
  PrintAligned(x, y, reinterpret_cast<const uint8_t*>(buffer));
}

int text_Format(char* buffer, size_t size, const char* format, ...)
{
  if (!buffer || size == 0)
    return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (n < 0)
    return 0;
  // vsnprintf answers the length the full text would have had; callers get what was stored. Twelve
  // characters into a buffer of 8 answer 7.
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

void text_PrintBlock(int x, int y, int width, const uint8_t* string)
{
  uint8_t fitted[TEXT_FIT_BUFFER];
  text_FitLine(fitted, sizeof fitted, string, width);
  PrintAligned(x, y, fitted);
}

int text_CountLines(int width, const uint8_t* string)
{
  if (!string)
    return 0;
  int lines = 0;
  // An empty string counts as one line. Each pass moves start forward, and -1 after the last line
  // ends the loop.
  for (int start = 0; start >= 0 && lines < 32767; lines++)
    start = BreakLine(string, start, width).next;
  return lines;
}

void text_PrintWrapped(int x, int y, int width, int height, int page, int skip,
                       const uint8_t* string)
{
  if (!string)
    return;
  const int h = text_LineHeight();
  int y0 = y;
  // The block is shifted as a whole, so its full line count is needed before the first line is
  // printed. Only the unpaged branch uses y0.
  if (g_textAlign.vertical != 3)
  {
    const int n = text_CountLines(width, string);
    y0 -= g_textAlign.vertical == 1 ? n * h / 2 : n * h;
  }
  const bool coded = Coded(string);
  const auto printLine = [&](const Line& line, int top)
  {
    if (line.count <= 0)
      return;
    // A line of a coded string is printed as a coded string of its own (copied, so that the
    // caller's text is never written).
    uint8_t own[1 + 2 * TEXT_APPEND_PLAIN + 2];
    const uint8_t* at = string + line.start;
    int count = line.count;
    if (coded)
    {
      // Characters beyond the local buffer's capacity are dropped from the line.
      count = count < TEXT_APPEND_PLAIN ? count : TEXT_APPEND_PLAIN;
      own[0] = 0xFF;
      std::memcpy(own + 1, string + 1 + 2 * line.start, 2 * static_cast<size_t>(count));
      own[1 + 2 * count] = own[2 + 2 * count] = 0;
      at = own;
    }
    // Each line is aligned by its own width, so centred lines of different lengths share the
    // middle x.
    int lx = x;
    const int w = font_StringWidth(at, count);
    if (g_textAlign.horizontal == 1)
      lx -= w / 2;
    else if (g_textAlign.horizontal == 2)
      lx -= w;
    font_SetPos(lx, top);
    font_Print(at, count);
  };
  int start = 0;
  if (page < 0)
  {
    // A line is printed if its top is within the height, so with height 50 and line height 20
    // three lines appear, at 0, 20 and 40. Empty lines still take up their height.
    for (int top = y0; start >= 0 && top <= y0 + height; top += h)
    {
      const Line line = BreakLine(string, start, width);
      printLine(line, top);
      start = line.next;
    }
    return;
  }
  // Pages hold one line less than the box and start again at y.
  const int perPage = h > 0 ? height / h : 0;
  // Earlier pages are broken into lines again just to find where the wanted one starts. With
  // height 50 and line height 20 a page holds two lines, so page 1 starts at the third.
  for (int p = 0; p <= page && start >= 0; p++)
  {
    int top = y, shown = 0;
    for (int n = 0; n < perPage && start >= 0; n++)
    {
      const Line line = BreakLine(string, start, width);
      start = line.next;
      // Skipped lines do not move top, so the rest of the page closes up to y; no lines of the
      // next page fill the space.
      if (p < page || shown++ < skip)
        continue;
      printLine(line, top);
      top += h;
    }
  }
}

int text_Length(const uint8_t* string)
{
  if (!string)
    return 0;
  int n = 0;
  while (CharAt(string, n) != 0)
    n++;
  return n;
}

uint8_t* text_Copy(uint8_t* destination, size_t size, const uint8_t* source)
{
  if (!destination || size == 0)
    return destination;
  // A null source gives an empty string; a plain text too long is cut to size - 1 bytes.
  if (!source || !Coded(source))
  {
    size_t n = 0;
    for (; source && source[n] && n + 1 < size; n++)
      destination[n] = source[n];
    destination[n] = 0;
    return destination;
  }
  if (size < 3)
  {
    destination[0] = 0;
    return destination;
  }
  destination[0] = 0xFF;
  size_t at = 1;
  // The 4 leaves room for this character and the ending pair. A size of 8 takes two characters,
  // ending at bytes 5 and 6.
  for (int k = 0; CharAt(source, k) != 0 && at + 4 <= size; k++, at += 2)
  {
    destination[at] = source[1 + 2 * k];
    destination[at + 1] = source[2 + 2 * k];
  }
  destination[at] = destination[at + 1] = 0;
  return destination;
}

// Two plain strings stay plain; if either is coded the result is coded, because plain bytes cannot
// hold two-byte characters. What does not fit is left off, and the result is still terminated.
uint8_t* text_Append(uint8_t* destination, size_t size, const uint8_t* source)
{
  if (!destination || size == 0 || !source)
    return destination;
  const bool destCoded = Coded(destination), sourceCoded = Coded(source);
  if (!destCoded && !sourceCoded)
  {
    size_t n = std::strlen(reinterpret_cast<const char*>(destination));
    for (size_t k = 0; source[k] && n + 1 < size; k++)
      destination[n++] = source[k];
    destination[n] = 0;
    return destination;
  }
  if (size < 3)
    return destination;
  if (!destCoded)
  {
    // A plain destination becomes 0xFF and (0, byte) characters, at most 255 of them.
    uint8_t plain[TEXT_APPEND_PLAIN + 1];
    // The copy is needed because widening in place would overwrite bytes not yet read: "AB"
    // becomes FF 00 41 00 42 00 00.
    text_Copy(plain, sizeof plain, destination);
    size_t at = 1;
    destination[0] = 0xFF;
    for (size_t k = 0; plain[k] && at + 4 <= size; k++, at += 2)
    {
      destination[at] = 0;
      destination[at + 1] = plain[k];
    }
    destination[at] = destination[at + 1] = 0;
  }
  // Character n starts at byte 1 + 2n, so this is the old terminator, which the first new
  // character replaces.
  size_t at = 1 + 2 * static_cast<size_t>(text_Length(destination));
  const int count = text_Length(source);
  for (int k = 0; k < count && at + 4 <= size; k++, at += 2)
  {
    const int c = CharAt(source, k);
    destination[at] = static_cast<uint8_t>(c >> 8);
    destination[at + 1] = static_cast<uint8_t>(c);
  }
  destination[at] = destination[at + 1] = 0;
  return destination;
}

// Shortens from the middle, keeping the last two characters. With 10-wide glyphs, no gap and width
// 100, "CHAMPIONSHIP" (120) becomes "CHAMP...IP". Text that fits, or has fewer than two
// characters, is returned as copied.
uint8_t* text_FitLine(uint8_t* destination, size_t size, const uint8_t* source, int width)
{
  text_Copy(destination, size, source);
  const int whole = font_StringWidth(source, -1);
  if (whole <= width)
    return destination;
  int n = text_Length(destination);
  if (n < 2)
    return destination;
  n -= 2;
  // The tail: "..." and the text's last two characters, in the text's own form.
  uint8_t tail[16];
  // The last two characters must be saved before cut overwrites them with the terminator.
  const bool coded = Coded(destination);
  if (coded)
  {
    const uint8_t t[] = {0xFF, 0, '.', 0, '.', 0, '.', 0, 0, 0, 0, 0, 0};
    std::memcpy(tail, t, sizeof t);
    std::memcpy(tail + 7, destination + 1 + 2 * n, 4);
  }
  else
  {
    const uint8_t t[] = {'.', '.', '.', destination[n], destination[n + 1], 0};
    std::memcpy(tail, t, sizeof t);
  }
  const auto cut = [&](int count)
  {
    if (coded)
      destination[1 + 2 * count] = destination[2 + 2 * count] = 0;
    else
      destination[count] = 0;
  };
  cut(n);
  const int tailWidth = font_StringWidth(tail, -1);
  const int gap = font_GetCharGap();
  int w = whole;
  // w starts as the uncut width, so characters go one by one until start, gap and tail fit. If
  // none is left, the tail stands alone, even when it is wider than width.
  while (n > 0 && width - tailWidth - gap < w)
  {
    n--;
    cut(n);
    if (n > 0)
      w = font_StringWidth(destination, -1);
  }
  if (n == 0)
    cut(0);
  return text_Append(destination, size, tail);
}

int text_LineHeight()
{
  return font_GetAscent() + font_GetDescent() + font_GetLineGap();
}

int text_FontHeight()
{
  return font_GetAscent() + font_GetDescent();
}

int text_RightX(const uint8_t* string, int x)
{
  return x - font_StringWidth(string, -1);
}

// Answers the x at which printing must start for the text to be centred on x; g_textAlign plays no
// part.
int text_CenterX(const uint8_t* string, int x)
{
  const int w = font_StringWidth(string, -1);
  return x - (w >> 1);
}

void text_SetColorPreset(int preset)
{
  if (preset == TEXT_PULSE)
  {
    UsePulse();
    const float p = g_textPulse.p;
    int c[4];
    // p = 1 gives colour a and p = 0 colour b. With the initial colours, p = 0.25 gives 57, 57, 0,
    // 255, as the cast drops the fraction.
    for (int i = 0; i < 4; i++)
      c[i] = static_cast<int>(g_textPulse.a[i] * p + g_textPulse.b[i] * (1.0f - p));
    font_SetColor(c[0], c[1], c[2], c[3]);
    return;
  }
  // An unknown preset leaves the font's current colour in place.
  if (preset < 0 || preset >= TEXT_PRESET_COUNT)
    return;
  const uint8_t* c = g_textPresets[preset];
  font_SetColor(c[0], c[1], c[2], c[3]);
}

void text_SetPulseColors(uint32_t a, uint32_t b)
{
  // The bytes are taken in memory order, so the lowest-addressed byte becomes component 0.
  std::memcpy(g_textPulse.a, &a, 4);
  std::memcpy(g_textPulse.b, &b, 4);
}

float text_GetPulse()
{
  return g_textPulse.p;
}

// Turns time into a triangle wave that rises from 0 to 1 and falls back every half second: phases
// of 0.1 and 0.4 both give 0.4, and 0.25 gives the peak.
void text_UpdatePulse()
{
  g_textPulse.phase += g_frameSeconds;
  const float twice = 2.0f * g_textPulse.phase;
  float p = twice - static_cast<float>(static_cast<int>(twice));
  if (p > 0.5f)
    p = 1.0f - p;
  g_textPulse.p = 2.0f * p;
}
