// text.h -- the five bitmap fonts, the glyph queue and the text formatting. Strings are laid out
// into quads (proportional or fixed pitch, left or right aligned, optionally centred), queued
// and drawn once a frame by text_Flush.
#pragma once

#include <cstdarg>
#include <cstdint>

struct TmuTexture;
struct ScreenVertex;

constexpr int TEXT_FONTS = 5;
constexpr int TEXT_GLYPHS = 51;
constexpr int TEXT_QUEUE = 300;
constexpr int TEXT_MAX_STRING = 80;
constexpr uint32_t TEXT_LINE_BYTES = 256;

// Layout flags.
constexpr uint32_t TEXT_PROPORTIONAL = 0x1;
constexpr uint32_t TEXT_RIGHT = 0x2;
constexpr uint32_t TEXT_CENTRE_X = 0x4;
constexpr uint32_t TEXT_CENTRE_Y = 0x8;
constexpr uint32_t TEXT_HEX = 0x10;
constexpr uint32_t TEXT_UNSIGNED = 0x20;
// Text flags: queue the glyphs (else they are drawn at once); the low 3 bits go with each quad.
constexpr uint32_t TEXT_QUEUED = 0x100;

// Glyph code: bits 0-7 column, 8-15 row, 16-31 texture index.
struct GlyphEntry
{
  uint32_t code;
  uint32_t width;
};

struct FontTexture
{
  char name[12];
  TmuTexture* texture;
};

struct FontTextureList
{
  uint32_t count;
  FontTexture textures[2];
};

struct TextFont
{
  uint32_t loaded;
  FontTextureList* textures;
  GlyphEntry* glyphs;
  const uint8_t* metrics; // [1] line height, [2] cell width
  uint32_t textureHeight;
};
extern TextFont text_Fonts[TEXT_FONTS];

struct GlyphQuad
{
  uint32_t flags;
  float x, y;
  float width1;  // glyph width - 1
  float height1; // line height - 1
  float scale;
  uint16_t code;
  TmuTexture* texture;
  float textureHeight;
  uint32_t color;
};

// Module state callers read and set directly.
extern float text_Scale;
extern uint32_t text_Color;
extern uint32_t text_LayoutFlags;
extern uint32_t text_Flags;
extern float text_PenX, text_PenY;
extern GlyphQuad text_Queue[TEXT_QUEUE];
extern uint16_t text_QueueCount;

int text_Init();
void text_Reset();
int text_LoadFont(int font);
void text_MarkFontUnloaded(int font);
int text_SetFont(int font);
void text_SetColor(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue);
void text_SetFlags(uint32_t flags);
void text_Print(const char* string, float x, float y);
void text_PrintChar(int character, float x, float y);
void text_PrintNumber(int32_t value, float x, float y);
void text_Printf(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The formatted line in a static buffer of TEXT_LINE_BYTES: what would pass its end is cut.
const char* text_Format(const char* format, va_list args);
const char* text_FormatInt(int32_t value, int unsignedFlag);
char* text_FormatHex(int32_t value, char* buffer);
float text_StringWidth(const char* string);
void text_Flush();
void text_DrawGlyphs(const GlyphQuad* first, int count);
// The glyph index of a character (50 blank), -1 for a character that ends a string.
int text_GlyphIndex(char c);
// The four corners of a quad as text_DrawGlyphs hands them over.
void text_GlyphVertices(const GlyphQuad& quad, ScreenVertex* out);
