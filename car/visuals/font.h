// font.h -- the sixteen bitmap fonts and the text state: selecting and loading fonts (a texture
// set of page pictures and a glyph file each), measuring, printing at once or into the frame's
// 800-byte command queue, and flushing the queue after the 2D elements. Positions and answers
// are layout units (320 x 224); the state and the files work in screen pixels.
#pragma once

#include <cstdint>

struct GameHeap;
struct PictureRecord;

using FontId = int8_t;
constexpr int FONT_COUNT = 16;
constexpr int FONT_MAX_PAGES = 16;
constexpr int FONT_QUEUE_SIZE = 800;
constexpr uint32_t FONT_HEAP_SIZE = 200000;
constexpr int FONT_FIRST_TEXTURE_FILE = 8;
constexpr int FONT_FIRST_GLYPH_FILE = 24;
// Text flags.
constexpr uint32_t FONT_DEPTH_LAYER = 16;
constexpr uint32_t FONT_ALPHA = 32;
constexpr uint32_t FONT_CARRIED = 0x8000;

// The glyph file: a 16-byte header, N 12-byte glyph records, then N x N kerning bytes when the
// header says so (row: the glyph drawn, column: the glyph before it).
struct GlyphFileHeader
{
  uint8_t unused0[2];
  uint8_t ascent, descent;
  int8_t lineGap;
  uint8_t unused5;
  uint8_t cellWidth, spaceWidth;
  int8_t charGap;
  uint8_t monospace, hasKerning, pageCount, glyphCount;
  uint8_t unused13[3];
};
static_assert(sizeof(GlyphFileHeader) == 16);

struct GlyphRecord
{
  uint8_t kernRow[4]; // not read: the kerning row is found from the glyph's index
  uint8_t code, page;
  uint8_t x0, y0, x1, y1; // the box in its page, inclusive
  uint8_t unused[2];
};
static_assert(sizeof(GlyphRecord) == 12);

// The current font, derived from its two files; a font whose files do not hold together is
// empty: it measures 0 and draws nothing.
struct FontState
{
  FontId id;
  bool derived; // the state below was derived from the slots' current files
  bool usable;
  int8_t glyphSlot, textureSlot;
  uint32_t glyphGeneration, textureGeneration; // which load of each slot this was derived from
  uint16_t charMap[256];                       // glyph index, 0xFFFF none
  PictureRecord* pages[FONT_MAX_PAGES];
};

struct TextState
{
  FontId font;
  int32_t x, y; // screen pixels
  uint8_t color[4];
  float alpha; // -1.0: none
  float depth; // below 0: drawn at once; 0 or more: queued
  int8_t lineGap, charGap;
  uint32_t flags;
};

struct TextQueue
{
  uint8_t bytes[FONT_QUEUE_SIZE];
  int32_t length;
  uint8_t started; // something was queued this frame
  // The state last written into the queue.
  FontId font;
  int8_t lineGap, charGap;
  int32_t x, y;
  float alpha;
  uint8_t color[4];
};

extern FontState g_font;
extern TextState g_text;
extern TextQueue g_textQueue;
extern GameHeap* g_fontHeap;

void font_Init();
FontId font_Select(int id);
void font_Refresh(int force);
void font_ReleaseAll();
void font_ResetState();
void font_SetPos(int x, int y); // -32768 keeps that coordinate
void font_SetColor(int red, int green, int blue, int alpha);
void font_SetAlpha(float alpha);
void font_SetDepthLayer(float depth);
void font_SetDepthLayerAlt(float depth);
void font_SetCharGap(int n);
int font_SetMonospace(int flag);
int font_GetAscent();
int font_GetDescent();
int font_GetLineGap();
int font_GetCharGap();
int font_CharWidth(int character);
int font_StringWidth(const uint8_t* string, int maxChars);
int font_StringSize(const uint8_t* string, int maxChars);
void font_Print(const uint8_t* string, int maxChars);
void font_DrawQueued(const uint8_t* string, int size);
void font_Flush();

// The same for text literals.
inline const uint8_t* TextBytes(const char* s)
{
  return reinterpret_cast<const uint8_t*>(s);
}
