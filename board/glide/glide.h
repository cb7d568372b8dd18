// glide.h -- the graphics library's calls, with Glide 2's names and values: opening the board
// at its one mode, clears, swaps, the frame buffer's lock, triangles (Glide's own vertex, and
// the engine's 64-byte vertex for one and two texture units), the clip window, the depth,
// alpha, fog and combine state, texture memory, sources and colour tables, gamma, the status
// read and shutdown.
//
// Every call writes the video chip's registers through cab_io.h and reads back what it keeps
// there, so a direct register write by the image and a call see the same state.
#pragma once

#include <cstdint>

using FxBool = int;
constexpr FxBool FXFALSE = 0, FXTRUE = 1;

enum : int
{
  GR_RESOLUTION_512x384 = 3,
  GR_REFRESH_60Hz = 0,
  GR_COLORFORMAT_ARGB = 0,
  GR_ORIGIN_UPPER_LEFT = 0,
  GR_ORIGIN_LOWER_LEFT = 1,
  GR_SMOOTHING_DISABLE = 0,
  GR_SMOOTHING_ENABLE = 1,

  GR_BUFFER_FRONTBUFFER = 0,
  GR_BUFFER_BACKBUFFER = 1,
  GR_LFB_READ_ONLY = 0,
  GR_LFB_WRITE_ONLY = 1,
  GR_LFBWRITEMODE_555 = 1,
  GR_LFBWRITEMODE_1555 = 2,

  GR_DEPTHBUFFER_DISABLE = 0,
  GR_DEPTHBUFFER_ZBUFFER = 1,
  GR_DEPTHBUFFER_WBUFFER = 2,
  GR_CMP_NEVER = 0,
  GR_CMP_LESS = 1,
  GR_CMP_EQUAL = 2,
  GR_CMP_LEQUAL = 3,
  GR_CMP_GREATER = 4,
  GR_CMP_NOTEQUAL = 5,
  GR_CMP_GEQUAL = 6,
  GR_CMP_ALWAYS = 7,

  GR_BLEND_ZERO = 0,
  GR_BLEND_SRC_ALPHA = 1,
  GR_BLEND_SRC_COLOR = 2, // as the destination's factor
  GR_BLEND_DST_COLOR = 2, // as the source's
  GR_BLEND_DST_ALPHA = 3,
  GR_BLEND_ONE = 4,
  GR_BLEND_ONE_MINUS_SRC_ALPHA = 5,
  GR_BLEND_ONE_MINUS_SRC_COLOR = 6,
  GR_BLEND_ONE_MINUS_DST_COLOR = 6,
  GR_BLEND_ONE_MINUS_DST_ALPHA = 7,
  GR_BLEND_ALPHA_SATURATE = 15, // source
  GR_BLEND_PREFOG_COLOR = 15,   // destination

  GR_FOG_DISABLE = 0,
  GR_FOG_WITH_ITERATED_ALPHA = 1,
  GR_FOG_WITH_TABLE = 2,
  GR_FOG_MULT2 = 0x100,
  GR_FOG_ADD2 = 0x200,

  GR_COLORCOMBINE_ZERO = 0,
  GR_COLORCOMBINE_CCRGB = 1,
  GR_COLORCOMBINE_ITRGB = 2,
  GR_COLORCOMBINE_ITRGB_DELTA0 = 3,
  GR_COLORCOMBINE_DECAL_TEXTURE = 4,
  GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB = 5,
  GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB = 6,
  GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_DELTA0 = 7,
  GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_ADD_ALPHA = 8,
  GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA = 9,
  GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA_ADD_ITRGB = 10,
  GR_COLORCOMBINE_TEXTURE_ADD_ITRGB = 11,
  GR_COLORCOMBINE_TEXTURE_SUB_ITRGB = 12,
  GR_COLORCOMBINE_CCRGB_BLEND_ITRGB_ON_TEXALPHA = 13,
  GR_COLORCOMBINE_DIFF_SPEC_A = 14,
  GR_COLORCOMBINE_DIFF_SPEC_B = 15,
  GR_COLORCOMBINE_ONE = 16,
  GR_ALPHASOURCE_CC_ALPHA = 0,
  GR_ALPHASOURCE_ITERATED_ALPHA = 1,
  GR_ALPHASOURCE_TEXTURE_ALPHA = 2,
  GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA = 3,

  GR_TMU0 = 0,
  GR_TMU1 = 1,
  GR_TEXTURECOMBINE_ZERO = 0,
  GR_TEXTURECOMBINE_DECAL = 1,
  GR_TEXTURECOMBINE_OTHER = 2,
  GR_TEXTURECOMBINE_ADD = 3,
  GR_TEXTURECOMBINE_MULTIPLY = 4,
  GR_TEXTURECOMBINE_SUBTRACT = 5,
  GR_TEXTURECOMBINE_ONE = 10,
};

// Glide's own vertex: screen x and y, z and 1/z for a z-buffer, the iterated colour (0-255),
// 1/w, and each texture unit's s/w, t/w and 1/w.
struct GrTmuVertex
{
  float sow, tow, oow;
};
struct GrVertex
{
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  GrTmuVertex tmuvtx[2];
};

constexpr int GR_MAX_SST = 1;
struct GrHwConfiguration
{
  int num_sst;
  struct
  {
    int type;     // 0: the one chip this board carries
    int fbRam;    // frame memory in MB
    int nTexelfx; // texture units
    int tmuRam;   // texture memory per unit, MB
  } SSTs[GR_MAX_SST];
};

// What grLfbLock fills in.
struct GrLfbInfo
{
  int size;
  void* lfbPtr;
  uint32_t strideInBytes;
  int writeMode;
  int origin;
};

FxBool grSstQueryHardware(GrHwConfiguration* hw);
void grSstSelect(int which);
// Only 512 x 384 at 60 Hz, ARGB, two colour buffers: anything else is refused.
FxBool grSstOpen(int resolution, int refresh, int colorFormat, int origin, int smoothing,
                 int numBuffers);
void grGlideShutdown();
uint32_t grSstStatus();

void grBufferClear(uint32_t color, uint8_t alpha, uint16_t depth);
void grBufferSwap(int swapInterval);
// Access to a colour buffer, 16-bit pixels, strideInBytes a line: writes in the write mode
// given, or reads (the write mode ignored) of what the triangles before drew.
FxBool grLfbLock(int type, int buffer, int writeMode, int origin, FxBool pixelPipeline,
                 GrLfbInfo* info);
FxBool grLfbUnlock(int type, int buffer);

// A triangle of Glide's vertices (either winding; one of no area draws nothing).
void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// The engine's triangles, three pointers into its buffer of 64-byte vertices: screen x at
// byte 0, y at 4, the shade (0-255, the iterated alpha) at 32; with one texture unit 1/depth at
// 40 and unit 0's s/w and t/w at 44 and 48; with two, 1/depth at 16, unit 1's s/w and t/w at 20
// and 24 and unit 0's at 44 and 48. The iterated red, green and blue are 255.
void grDrawTriangleTmu0(const void* a, const void* b, const void* c);
void grDrawTriangleTmu01(const void* a, const void* b, const void* c);
// Pixels drawn: minx <= x < maxx, miny <= y < maxy.
void grClipWindow(int minx, int miny, int maxx, int maxy);

void grDepthBufferMode(int mode);
void grDepthMask(FxBool enable);
void grDepthBufferFunction(int function);
void grDepthBiasLevel(int level);
void grAlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst);
void grAlphaTestFunction(int function);
void grAlphaTestReferenceValue(uint8_t value);
void grConstantColorValue(uint32_t color);
void grFogMode(int mode);
void grFogColorValue(uint32_t color);
// 64 entries, entry i the fog (0-255) at w = guFogTableIndexToW(i).
void grFogTable(const uint8_t table[64]);
float guFogTableIndexToW(int i);
void guColorCombineFunction(int function);
void guAlphaSource(int mode);
void grTexCombineFunction(int tmu, int function);

// Texture memory and texture sources.
enum : int
{
  GR_LOD_256 = 0,
  GR_LOD_128 = 1,
  GR_LOD_64 = 2,
  GR_LOD_32 = 3,
  GR_LOD_16 = 4,
  GR_LOD_8 = 5,
  GR_LOD_4 = 6,
  GR_LOD_2 = 7,
  GR_LOD_1 = 8,

  GR_ASPECT_8x1 = 0, // width over height
  GR_ASPECT_4x1 = 1,
  GR_ASPECT_2x1 = 2,
  GR_ASPECT_1x1 = 3,
  GR_ASPECT_1x2 = 4,
  GR_ASPECT_1x4 = 5,
  GR_ASPECT_1x8 = 6,

  GR_TEXFMT_RGB_332 = 0,
  GR_TEXFMT_YIQ_422 = 1,
  GR_TEXFMT_ALPHA_8 = 2,
  GR_TEXFMT_INTENSITY_8 = 3,
  GR_TEXFMT_ALPHA_INTENSITY_44 = 4,
  GR_TEXFMT_P_8 = 5,
  GR_TEXFMT_ARGB_8332 = 8,
  GR_TEXFMT_AYIQ_8422 = 9,
  GR_TEXFMT_RGB_565 = 10,
  GR_TEXFMT_ARGB_1555 = 11,
  GR_TEXFMT_ARGB_4444 = 12,
  GR_TEXFMT_ALPHA_INTENSITY_88 = 13,
  GR_TEXFMT_AP_88 = 14,

  GR_MIPMAPLEVELMASK_EVEN = 1,
  GR_MIPMAPLEVELMASK_ODD = 2,
  GR_MIPMAPLEVELMASK_BOTH = 3,

  GR_TEXTUREFILTER_POINT_SAMPLED = 0,
  GR_TEXTUREFILTER_BILINEAR = 1,
  GR_TEXTURECLAMP_WRAP = 0,
  GR_TEXTURECLAMP_CLAMP = 1,
  GR_MIPMAP_DISABLE = 0,
  GR_MIPMAP_NEAREST = 1,

  GR_NCCTABLE_NCC0 = 0,
  GR_NCCTABLE_NCC1 = 1,
  GR_TEXTABLE_NCC0 = 0,
  GR_TEXTABLE_NCC1 = 1,
  GR_TEXTABLE_PALETTE = 2,
};

// A texture's levels, largest first: largeLod (the larger, a smaller number) to smallLod; the
// longer side of level n is 256 >> n texels.
struct GrTexInfo
{
  int smallLod, largeLod, aspectRatio, format;
  const void* data;
};
// A colour table: 16 intensities and 4 + 4 signed colour offsets (red, green, blue).
struct GuNccTable
{
  uint8_t yRGB[16];
  int16_t iRGB[4][3];
  int16_t qRGB[4][3];
};

// A unit's texture memory (4 MB): addresses from grTexMinAddress, a texture starting at most
// at grTexMaxAddress.
uint32_t grTexMinAddress(int tmu);
uint32_t grTexMaxAddress(int tmu);
uint32_t grTexTextureMemRequired(int evenOdd, const GrTexInfo* info);
uint32_t grTexCalcMemRequired(int smallLod, int largeLod, int aspect, int format);
// The texture's levels to texture memory at startAddress, largest first and back to back.
void grTexDownloadMipMap(int tmu, uint32_t startAddress, int evenOdd, const GrTexInfo* info);
// One level of a texture whose largest level is largeLod, to its place.
void grTexDownloadMipMapLevel(int tmu, uint32_t startAddress, int thisLod, int largeLod,
                              int aspectRatio, int format, int evenOdd, const void* data);
// The unit draws the texture at startAddress: its format, levels and base address.
void grTexSource(int tmu, uint32_t startAddress, int evenOdd, const GrTexInfo* info);
void grTexFilterMode(int tmu, int minFilter, int magFilter);
void grTexClampMode(int tmu, int sClamp, int tClamp);
void grTexMipMapMode(int tmu, int mode, FxBool lodBlend);
void grTexLodBiasValue(int tmu, float bias);
// The detail factor: (lodBias - the level of detail) << detailScale, at most detailMax x 255.
void grTexDetailControl(int tmu, int lodBias, uint8_t detailScale, float detailMax);
// Which of the unit's two colour tables its compressed formats read.
void grTexNCCTable(int tmu, int table);
// A colour table to one of the unit's two slots (a palette is not drawn by this chip's model).
void grTexDownloadTable(int tmu, int type, const void* data);

// Gamma for all three channels, or per channel; applied as the picture is scanned out.
void grGammaCorrectionValue(float gamma);
void grGammaCorrectionRGB(float red, float green, float blue);
