// glide_regs.cpp -- the display calls over the video chip's registers: the same source for
// the host's board and the board's own image (it takes nothing but cab_io.h and the chip's
// register layout; glide_build.h names what each build gives).
#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/glide/glide_build.h"
#include "board/video/chip_regs.h"

namespace
{
using namespace board;

constexpr uint32_t CHIP = 0xA8000000;
constexpr uint32_t PCI_ADDRESS = 0xAC000CF8, PCI_DATA = 0xAC000CFC;
constexpr uint32_t PCI_ENABLE = 0x80000000, CHIP_VENDOR = 0x121A;
constexpr uint32_t CHIP_DEVICE_FIRST = 6, CHIP_DEVICE_LAST = 11;

// Colour path fields: the colour-combine function in 0-4, the alpha source in 16-17, texturing.
constexpr uint32_t PATH_COLOR_MASK = 0x1F, PATH_ALPHA_SHIFT = 16, PATH_ALPHA_MASK = 0x3u << 16;
constexpr uint32_t PATH_TEXTURE = 1u << 27;
constexpr uint32_t FBZ_WBUFFER = 1u << 3, FBZ_DEPTH_ON = 1u << 4, FBZ_DEPTH_FUNC_SHIFT = 5;
constexpr uint32_t FBZ_DEPTH_FUNC_MASK = 0x7u << 5, FBZ_DEPTH_BIAS = 1u << 16;
constexpr uint32_t ALPHA_TEST_ON = 1, ALPHA_TEST_SHIFT = 1, ALPHA_TEST_MASK = 0x7u << 1;
constexpr uint32_t ALPHA_BLEND_ON = 1u << 4, ALPHA_BLEND_MASK = 0xFFFFu << 8;
constexpr uint32_t TEXTURE_COMBINE_SHIFT = 12, TEXTURE_COMBINE_MASK = 0xFu << 12;

bool s_open = false;
int s_origin = GR_ORIGIN_LOWER_LEFT;

uint32_t R(uint32_t reg)
{
  return cab_io_r32(CHIP + reg);
}
void W(uint32_t reg, uint32_t value)
{
  cab_io_w32(CHIP + reg, value);
}
void Update(uint32_t reg, uint32_t mask, uint32_t bits)
{
  W(reg, (R(reg) & ~mask) | (bits & mask));
}

bool UsesTexture(int function)
{
  return function >= GR_COLORCOMBINE_DECAL_TEXTURE;
}
} // namespace

FxBool grSstQueryHardware(GrHwConfiguration* hw)
{
  // The chip is found on the PCI bus by its vendor, as the board's start-up does.
  for (uint32_t dev = CHIP_DEVICE_FIRST; dev <= CHIP_DEVICE_LAST; ++dev)
  {
    cab_io_w32(PCI_ADDRESS, PCI_ENABLE | dev << 11);
    if ((cab_io_r32(PCI_DATA) & 0xFFFF) == CHIP_VENDOR)
    {
      if (hw)
      {
        hw->num_sst = 1;
        hw->SSTs[0] = {0, 4, 1, 4};
      }
      return FXTRUE;
    }
  }
  return FXFALSE;
}

void grSstSelect(int) {}

FxBool grSstOpen(int resolution, int refresh, int colorFormat, int origin, int smoothing,
                 int numBuffers)
{
  if (resolution != GR_RESOLUTION_512x384 || refresh != GR_REFRESH_60Hz ||
      colorFormat != GR_COLORFORMAT_ARGB || numBuffers != 2 ||
      (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT) ||
      (smoothing != GR_SMOOTHING_DISABLE && smoothing != GR_SMOOTHING_ENABLE))
    return FXFALSE;
  s_origin = origin;
  W(CHIP_FBZ_MODE,
    FBZ_RGB_WRITES | FBZ_DEPTH_WRITES | (origin == GR_ORIGIN_LOWER_LEFT ? FBZ_LOWER_LEFT : 0));
  W(CHIP_CLIP_X, SCREEN_WIDTH);
  W(CHIP_CLIP_Y, SCREEN_HEIGHT);
  W(CHIP_ALPHA_MODE, 0);
  W(CHIP_FOG_MODE, 0);
  W(CHIP_COLOR_PATH, 0);
  grGammaCorrectionValue(1.0f);
  s_open = true;
  return FXTRUE;
}

void grGlideShutdown()
{
  s_open = false;
}

uint32_t grSstStatus()
{
  return R(0);
}

void grBufferClear(uint32_t color, uint8_t alpha, uint16_t depth)
{
  // The clear colour and depth registers also hold the constant depth bias: put it back.
  const uint32_t za = R(CHIP_ZA_COLOR), c1 = R(CHIP_COLOR1);
  W(CHIP_COLOR1, color);
  W(CHIP_ZA_COLOR, uint32_t(alpha) << 24 | depth);
  W(CHIP_FAST_FILL, 0);
  W(CHIP_ZA_COLOR, za);
  W(CHIP_COLOR1, c1);
}

void grBufferSwap(int swapInterval)
{
  const uint32_t n = uint32_t(swapInterval < 0 ? 0 : swapInterval > 255 ? 255 : swapInterval);
  W(CHIP_SWAP, n ? (n << 1 | SWAP_WAIT_RETRACE) : 0);
}

FxBool grLfbLock(int type, int buffer, int writeMode, int origin, FxBool, GrLfbInfo* info)
{
  if (!s_open || !info || type != GR_LFB_WRITE_ONLY ||
      (buffer != GR_BUFFER_BACKBUFFER && buffer != GR_BUFFER_FRONTBUFFER) ||
      (writeMode != GR_LFBWRITEMODE_555 && writeMode != GR_LFBWRITEMODE_1555) || origin != s_origin)
    return FXFALSE;
  W(CHIP_LFB_MODE, uint32_t(writeMode) | uint32_t(buffer) << 4);
  info->size = sizeof *info;
  info->lfbPtr = GlideLfbAddress(buffer == GR_BUFFER_BACKBUFFER);
  info->strideInBytes = FB_STRIDE_BYTES;
  info->writeMode = writeMode;
  info->origin = origin;
  return FXTRUE;
}

FxBool grLfbUnlock(int type, int)
{
  return s_open && type == GR_LFB_WRITE_ONLY ? FXTRUE : FXFALSE;
}

void grDepthBufferMode(int mode)
{
  const uint32_t bits = mode == GR_DEPTHBUFFER_DISABLE   ? 0
                        : mode == GR_DEPTHBUFFER_WBUFFER ? FBZ_DEPTH_ON | FBZ_WBUFFER
                                                         : FBZ_DEPTH_ON;
  Update(CHIP_FBZ_MODE, FBZ_DEPTH_ON | FBZ_WBUFFER, bits);
}

void grDepthMask(FxBool enable)
{
  Update(CHIP_FBZ_MODE, FBZ_DEPTH_WRITES, enable ? FBZ_DEPTH_WRITES : 0);
}

void grDepthBufferFunction(int function)
{
  Update(CHIP_FBZ_MODE, FBZ_DEPTH_FUNC_MASK, uint32_t(function & 7) << FBZ_DEPTH_FUNC_SHIFT);
}

void grDepthBiasLevel(int level)
{
  Update(CHIP_ZA_COLOR, 0xFFFF, uint32_t(level));
  Update(CHIP_FBZ_MODE, FBZ_DEPTH_BIAS, FBZ_DEPTH_BIAS);
}

void grAlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst)
{
  const bool off = rgbSrc == GR_BLEND_ONE && rgbDst == GR_BLEND_ZERO && alphaSrc == GR_BLEND_ONE &&
                   alphaDst == GR_BLEND_ZERO;
  const uint32_t factors = uint32_t(rgbSrc & 0xF) << 8 | uint32_t(rgbDst & 0xF) << 12 |
                           uint32_t(alphaSrc & 0xF) << 16 | uint32_t(alphaDst & 0xF) << 20;
  Update(CHIP_ALPHA_MODE, ALPHA_BLEND_ON | ALPHA_BLEND_MASK, (off ? 0 : ALPHA_BLEND_ON) | factors);
}

void grAlphaTestFunction(int function)
{
  Update(CHIP_ALPHA_MODE, ALPHA_TEST_ON | ALPHA_TEST_MASK,
         uint32_t(function & 7) << ALPHA_TEST_SHIFT |
             (function == GR_CMP_ALWAYS ? 0 : ALPHA_TEST_ON));
}

void grAlphaTestReferenceValue(uint8_t value)
{
  Update(CHIP_ALPHA_MODE, 0xFFu << 24, uint32_t(value) << 24);
}

void grConstantColorValue(uint32_t color)
{
  W(CHIP_COLOR0, color);
}

void grFogMode(int mode)
{
  W(CHIP_FOG_MODE, uint32_t(mode & 3));
}

void guColorCombineFunction(int function)
{
  // Rewrites the colour part of the register, whatever a direct write left there.
  const uint32_t path = R(CHIP_COLOR_PATH) & ~(PATH_COLOR_MASK | PATH_TEXTURE);
  W(CHIP_COLOR_PATH,
    path | (uint32_t(function) & PATH_COLOR_MASK) | (UsesTexture(function) ? PATH_TEXTURE : 0));
}

void guAlphaSource(int mode)
{
  Update(CHIP_COLOR_PATH, PATH_ALPHA_MASK, uint32_t(mode & 3) << PATH_ALPHA_SHIFT);
}

void grTexCombineFunction(int, int function)
{
  Update(CHIP_TEXTURE_MODE, TEXTURE_COMBINE_MASK,
         uint32_t(function & 0xF) << TEXTURE_COMBINE_SHIFT);
}

void grGammaCorrectionValue(float gamma)
{
  grGammaCorrectionRGB(gamma, gamma, gamma);
}

void grGammaCorrectionRGB(float red, float green, float blue)
{
  const float gammas[3] = {red, green, blue};
  for (uint32_t i = 0; i < GAMMA_ENTRIES; ++i)
  {
    const double in = (i * 8 < 255 ? i * 8 : 255) / 255.0;
    uint32_t word = i << 24;
    for (int ch = 0; ch < 3; ++ch)
    {
      const double g = gammas[ch] > 0 ? gammas[ch] : 1.0;
      word |= uint32_t(GlideRound(255 * GlidePow(in, 1 / g))) << (16 - 8 * ch);
    }
    W(CHIP_GAMMA, word);
  }
}
