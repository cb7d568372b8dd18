// glide.h -- the engine's Glide-style drawing interface on the GS. The engine's drawing code
// calls these entry points with Glide 2's names and values; on the console almost all of them
// are accepted and change nothing (the back end produces the GS state). What they do: report
// combine and alpha-test functions the back end cannot honour, load a downloaded texture by its
// name, lock a 32-bit staging frame for full-screen pictures, and present the frame.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct TmuTexture;
struct TmuTexInfo;

// Glide 2 values the engine passes.
enum : int
{
  GR_COMBINE_FUNCTION_ZERO = 0,
  GR_COMBINE_FUNCTION_LOCAL = 1,
  GR_COMBINE_FUNCTION_SCALE_OTHER = 3,
  GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4,
  GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 5,
  GR_COMBINE_FUNCTION_BLEND = 7,
  GR_CMP_LEQUAL = 3,
  GR_CMP_GEQUAL = 6,
  GR_CMP_ALWAYS = 7,
  GR_LFB_WRITE_ONLY = 1,
  GR_BUFFER_BACKBUFFER = 1,
  GR_LFBWRITEMODE_1555 = 2,
  GR_LFBWRITEMODE_8888 = 5,
  GR_MIPMAPLEVELMASK_EVEN = 1,
  GR_MIPMAPLEVELMASK_ODD = 2,
  GR_MIPMAPLEVELMASK_BOTH = 3,
};

// The vertex of this interface: position, colour (0-255), depth terms, and per texture unit
// s, t and one-over-w.
struct ScreenVertex
{
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  float s0, t0, oow0;
  float s1, t1, oow1;
};
static_assert(sizeof(ScreenVertex) == 60);

// What grLfbLock fills in.
struct GrLfbInfo
{
  uint32_t size;
  void* lfbPtr;
  uint32_t strideInBytes;
  int32_t writeMode;
  int32_t origin;
};

void grAlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst);
void grAlphaCombine(int function, int factor, int local, int other, int invert);
void grAlphaControlsITRGBLighting(int flag);
void grAlphaTestFunction(int function);
void grAlphaTestReferenceValue(uint8_t value);
void grBufferClear(uint32_t color, uint8_t alpha, uint16_t depth);
void grBufferSwap(int swapInterval);
void grChromakeyMode(int mode);
void grChromakeyValue(uint32_t color);
void grClipWindow(uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY);
void grColorCombine(int function, int factor, int local, int other, int invert);
void grColorMask(int rgb, int alpha);
void grCullMode(int mode);
void grDepthBiasLevel(int level);
void grDepthBufferFunction(int function);
void grDepthBufferMode(int mode);
void grDepthMask(int flag);
void grDitherMode(int mode);
void grDrawLine(const ScreenVertex* a, const ScreenVertex* b);
void grDrawTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
void grFogColorValue(uint32_t color);
void grFogMode(int mode);
void grFogTable(const uint8_t* table);
void grGammaCorrectionValue(float value);
void grHints(int type, uint32_t mask);
// Prepares the staging buffer; 1, or 0 when the level heap cannot hold it.
int grLfbLock(int type, int buffer, int writeMode, int origin, int pixelPipeline, GrLfbInfo* info);
void grLfbUnlock(int type, int buffer);
void grTexClampMode(int unit, int sClamp, int tClamp);
void grTexCombine(int unit, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                  int rgbInvert, int alphaInvert);
void grTexDetailControl(int unit, int lodBias, uint8_t detailScale, float detailMax);
void grTexDownloadByName(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info,
                         TmuTexture* texture);
void grTexDownloadMipMap(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info);
void grTexDownloadTable(int unit, int type, const void* palette);
void grTexFilterMode(int unit, int minFilter, int magFilter);
void grTexLodBiasValue(int unit, float bias);
uint32_t grTexMaxAddress(int unit);
uint32_t grTexMinAddress(int unit);
void grTexMipMapMode(int unit, int mode, int lodBlend);
void grTexMultibase(int unit, int flag);
void grTexNCCTable(int unit, int table);
void grTexSource(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info);
uint32_t grTexTextureMemRequired(uint32_t evenOdd, TmuTexInfo* info);

// Frame-buffer staging state.
extern uint32_t glide_PictureThisFrame; // set by grLfbUnlock; the game flow clears it per frame
// The staging buffer (null when none).
uint32_t* glide_StagingBuffer();

// The call log: with it on, every entry point appends "name arg arg ..." (tests of the
// render-state, fog and depth-mode callers, whose calls change no pixel here).
void glide_LogOn(bool on);
// Appends a call of the back end's own (the constant colour) to the same log.
void glide_LogCall(const char* name, std::initializer_list<double> args);
std::vector<std::string>& glide_Log();
