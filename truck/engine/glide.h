// glide.h -- the Glide-style layer the truck engine draws through: entry points that only name
// themselves to the diagnostic print, the two that work (grDrawTriangle, grTexDownloadMipMap),
// the frame-buffer lock over a staging buffer, and the immediate triangle, screen triangle,
// sprite and menu-picture drawers.
#pragma once

#include <cstdint>

struct TmuTexInfo;
struct TmuTexture;
struct TextureEntry;

// The 60-byte vertex of the two-unit Glide 2 layout; the immediate path reads x, y, z, the
// colour, alpha and unit 0's s and t.
struct GrVertex
{
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  float s0, t0, oow0;
  float s1, t1, oow1;
};
static_assert(sizeof(GrVertex) == 60);

// The frame-buffer lock's info record (size 20).
struct GrLfbInfo
{
  uint32_t size;
  uint32_t lfbPtr; // address of the staging buffer, 0 when there is none
  uint32_t strideInBytes;
  uint32_t writeMode;
  uint32_t origin;
};
static_assert(sizeof(GrLfbInfo) == 20);

// Screen scale factors of the immediate path (the start-up sets 1.0 / 1.28 for PAL).
extern float ps2draw_ScaleX, ps2draw_ScaleY;
// Set by the translucency renderer for coordinates already in 0-1.
extern int ps2draw_NoDivide;

// The menu-picture state the pause and menu screens set, and the pictures main loads.
struct Ps2MenuPicture
{
  int active;
  TextureEntry* entry;
  int square;
  int line;
  int padChoice; // 1 or 2
};
extern Ps2MenuPicture ps2draw_Menu;
struct Ps2Pictures
{
  TextureEntry* opbar;
  TextureEntry* pad[2];
  TextureEntry* panel;
};
extern Ps2Pictures ps2draw_Pictures;

void grHints(int type, uint32_t hints);
void grFogMode(int mode);
void grFogTable(const uint8_t* table);
void grFogColorValue(uint32_t colour);
void grDepthMask(int enable);
void grDrawLine(const GrVertex* a, const GrVertex* b);
void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
void grDepthBiasLevel(int16_t level);
void grDepthBufferFunction(int function);
void grBufferClear(uint32_t colour, uint8_t alpha, uint16_t depth);
void grClipWindow(uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY);
// 1 with info filled (a cleared 16-bit staging buffer of the screen), 0 when no buffer could be
// had; the unlock draws what was written into the frame.
int grLfbLock(int type, int buffer, int writeMode, int origin, int pixelPipeline, GrLfbInfo* info);
int grLfbUnlock(int type, int buffer);
void grDitherMode(int mode);
uint32_t grTexTextureMemRequired(uint32_t evenOdd, TmuTexInfo* info);
void grTexSource(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info);
void grTexClampMode(int unit, int sMode, int tMode);
void grTexDownloadTable(int unit, int type, void* data);
void grTexDownloadMipMap(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info,
                         TmuTexture* texture);
void grTexCombine(int unit, int colourFunction, int colourFactor, int alphaFunction,
                  int alphaFactor, int colourInvert, int alphaInvert);
void grTexMipMapMode(int unit, int mode, int lodBlend);
void grTexDetailControl(int unit, int lodBias, int scale, float max);
void grTexFilterMode(int unit, int minFilter, int magFilter);
void grTexLodBiasValue(int unit, float bias);
void grTexMultibase(int unit, int enable);
void grTexNCCTable(int unit, int table);

void ps2draw_Triangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
void ps2draw_ScreenTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
void ps2draw_ScreenSprite(const GrVertex* a, const GrVertex* b);
void ps2draw_MenuBar(int line);
void ps2draw_PadPicture();
void ps2draw_PanelPicture();
void vec4_Set(float* v, float a, float b, float c, float d);
float ps2draw_ToScreenX(float x);
float ps2draw_ToScreenY(float y);
