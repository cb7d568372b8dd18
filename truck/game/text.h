// text.h -- TEXT: the one bitmap font (52 glyphs folded in rows of a 256 x 256 texture, the raw
// font image "NEWFONT.RAW" copied over its texels with four accent marks), the printf-like
// formatter, the glyph queue drawn once a frame and the background sprites drawn before it; the
// info grids built on it (infogrid.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

struct TmuTexture;

constexpr int TEXT_GLYPHS = 52;
constexpr int TEXT_LINE_CHARS = 80;
constexpr int TEXT_QUEUE = 1000;
constexpr int TEXT_SPRITES = 8;
constexpr int TEXT_FORMAT_BUFFER = 96;
constexpr uint32_t TEXT_RAW_FONT_BYTES = 262144;
constexpr int TEXT_GLYPH_BLANK = 50;
constexpr int TEXT_GLYPH_TAB = 51;

// Text flags.
constexpr uint32_t TEXT_QUEUED = 0x100;
constexpr uint32_t TEXT_VERTEX_COLOUR = 0x200;
constexpr uint32_t TEXT_SCALE_Y = 0x400;
constexpr uint32_t TEXT_SHADOW = 0x800;
// Layout flags.
constexpr uint32_t TEXT_PROPORTIONAL = 1;
constexpr uint32_t TEXT_RIGHT_TO_LEFT = 2;
constexpr uint32_t TEXT_CENTRE_X = 4;
constexpr uint32_t TEXT_CENTRE_Y = 8;
// The depth value's "unset" mark: the smallest normal float's bits (drawn at depth 1.0).
constexpr uint32_t TEXT_DEPTH_UNSET = 0x800000;

struct GlyphMetric
{
  uint32_t position; // low half the offset along the strip, high half the texture entry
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
  FontTexture* entries;
};

struct FontRecord
{
  uint32_t loaded;
  FontTextureList* textures;
  const GlyphMetric* glyphs; // null: a fixed-width font
  const uint8_t* metrics;    // 32, line height, fixed advance, 43
  uint32_t textureHeight;
};

struct GlyphRecord
{
  uint32_t flags;
  float x, y;
  uint8_t width;
  uint8_t lineHeight;
  uint16_t strip;
  float scaleX;
  TmuTexture* texture;
  uint32_t textureHeight;
  int32_t accent;
  float scaleY;
  uint32_t depth;
  uint32_t accentRoom;
  uint8_t source;
  uint8_t corner[4][4]; // r, g, b, a: left at y, right at y, left far, right far
};

struct TextSprite
{
  float x, y;
  TmuTexture* texture;
  float width, height;
  uint32_t sizeCode;
  float grey;
  float alpha;
  uint32_t centred;
  uint32_t angle;
};

// The module's state (module-level, as the renderer keeps it).
struct TextState
{
  float penX, penY;
  float scaleX, scaleY;
  float colour[4]; // blue, green, red, alpha
  uint32_t flags;
  uint32_t layout;
  uint8_t font;
  uint32_t tabUnit, tabMask;
  uint32_t depth;
  int rawFont;
  const GlyphMetric* glyphs;
  const uint8_t* metrics;
  uint32_t lineHeight;
  uint32_t fixedAdvance;
  // Set while a game text item draws: its per-vertex colours ({blue, green, red, alpha}, count
  // entries) give the glyphs' corners.
  int itemColours;
  const float (*vertexColours)[4];
  uint32_t vertexColourCount;
};
extern TextState Text_State;
extern FontRecord Text_aFonts[1];
extern const GlyphMetric Text_aGlyphs[TEXT_GLYPHS];
// Characters 0x20-0x7f to glyphs.
extern const uint8_t* const Text_pCharMap;
// The accent cells' first columns (umlaut, grave, circumflex, acute).
extern const uint8_t Text_aAccentColumn[4];
extern GlyphRecord Text_aQueue[TEXT_QUEUE];
extern uint16_t Text_nQueued;
extern TextSprite Text_aSprites[TEXT_SPRITES];
extern int Text_nSprites;

// One argument of text_Format: an 8-byte slot read as the conversion asks.
struct TextArg
{
  uint64_t bits = 0;
  TextArg() = default;
  TextArg(int32_t v) : bits(static_cast<uint32_t>(v)) {}
  TextArg(uint32_t v) : bits(v) {}
  TextArg(double v);
  TextArg(const char* s) : bits(reinterpret_cast<uintptr_t>(s)) {}
};

int text_ModuleInit();
void text_ModuleReset();
int text_LoadFontTextures(int n);
int text_LoadFont(const char* name, TmuTexture* texture);
// The raw font image of size bytes (a level-heap load) into the texture: 0 unless it is
// 262,144 bytes and the work image could be had; the caller releases the heap.
int text_TakeRawFont(const void* file, int32_t size, TmuTexture* texture);
int text_SetFont(int n);
int text_SetTabShift(int n);
void text_Print(const char* string, float x, float y);
// Formats with text_Format and prints the result.
void text_Printf(const char* format, float x, float y, std::initializer_list<TextArg> args = {});
// At most 95 characters in a static buffer, overwritten by the next call; a conversion past
// the given arguments reads an empty slot.
const char* text_Format(const char* format, const TextArg* args, int count);
const char* text_FormatInt(int32_t value, int isUnsigned);
char* text_FormatHex(uint32_t value, char* buffer);
float text_StringWidth(const char* string);
void text_DrawGlyphs(const GlyphRecord* records, int n);
void text_Flush();
void text_QueueSprite(TmuTexture* texture, uint32_t sizeCode, int centred, uint32_t angle, float x,
                      float y, float width, float height, float grey, float alpha);
void text_FlushSprites();
void text_DrawSprite(TmuTexture* texture, uint32_t sizeCode, int centred, uint32_t angle, float x,
                     float y, float width, float height, float grey, float alpha);
// The state's colour as the grids and items set it ({blue, green, red, alpha}).
void text_SetColour(const float colour[4]);
