// glide.cpp -- the Glide-style layer: inert entry points (with the call log), download by
// name, the frame-buffer staging lock and the frame present.
#include "boat/engine/glide.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/tmu.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/texture.h"

// Accepts the engine's Glide-style calls, most of which only append a line to a call log when
// logging is on. A few have an effect: the depth mask sets a flag for the sprite writers, a
// download by name loads or defers a texture, and lock, unlock and swap share one staging buffer.
// grLfbLock allocates and clears that buffer, the caller paints it, grLfbUnlock raises this flag,
// and grBufferSwap uploads and releases it. The swap reads the flag without clearing it, so until
// it is cleared elsewhere each later frame is begun as one that keeps its picture.
uint32_t glide_PictureThisFrame;

namespace
{
bool s_logOn;
std::vector<std::string> s_log;
// Non-null from a successful lock until the swap that uploads it. grLfbLock takes null to mean
// that it must allocate, so the pointer has to be cleared whenever the mark is released.
uint32_t* s_staging;
ObjectMark s_stagingMark;
uint8_t s_alphaRef;

void Log(const char* name, std::initializer_list<double> args = {})
{
  if (!s_logOn)
    return;
  std::string line = name;
  for (double a : args)
  {
    // Below 9.0e15 a whole number has at most 16 digits, so with the space, a sign and the
    // terminator it fits. 0xFFFFFFFF is logged as 4294967295, where %g would give 4.29497e+09; an
    // infinity fails the size test and goes through %g.
    char buf[32];
    // Whole numbers (colours, addresses) in full; the rest short.
    if (a == std::floor(a) && std::fabs(a) < 9.0e15)
      std::snprintf(buf, sizeof buf, " %.0f", a);
    else
      std::snprintf(buf, sizeof buf, " %g", a);
    line += buf;
  }
  s_log.push_back(line);
}

uint32_t ScreenPixels()
{
  return static_cast<uint32_t>(GSettings.width) * static_cast<uint32_t>(GSettings.height);
}
} // namespace

void glide_LogOn(bool on)
{
  s_logOn = on;
}

void glide_LogCall(const char* name, std::initializer_list<double> args)
{
  Log(name, args);
}

// Hands out the live list, not a copy, so a caller can clear it between checks. Switching the log
// off keeps the lines gathered so far.
std::vector<std::string>& glide_Log()
{
  return s_log;
}

uint32_t* glide_StagingBuffer()
{
  return s_staging;
}

void grAlphaBlendFunction(int a, int b, int c, int d)
{
  Log("grAlphaBlendFunction", {double(a), double(b), double(c), double(d)});
}

void grAlphaCombine(int function, int factor, int local, int other, int invert)
{
  Log("grAlphaCombine",
      {double(function), double(factor), double(local), double(other), double(invert)});
  // An unsupported function is only reported; the call has no other result. Zero passes here but
  // is reported by grColorCombine, while the blend function (7) is reported by both.
  if (function != 0 && function != 1 && function != 3)
    std::printf("unknown alpha combine function:%d\n", function);
}

void grAlphaControlsITRGBLighting(int flag)
{
  Log("grAlphaControlsITRGBLighting", {double(flag)});
}

void grAlphaTestFunction(int function)
{
  Log("grAlphaTestFunction", {double(function)});
  if (function != GR_CMP_GEQUAL && function != GR_CMP_ALWAYS)
    std::printf("unknown alphatest function:%d\n", function);
}

void grAlphaTestReferenceValue(uint8_t value)
{
  Log("grAlphaTestReferenceValue", {double(value)});
  s_alphaRef = value;
}

void grBufferClear(uint32_t color, uint8_t alpha, uint16_t depth)
{
  Log("grBufferClear", {double(color), double(alpha), double(depth)});
}

void grChromakeyMode(int mode)
{
  Log("grChromakeyMode", {double(mode)});
}

void grChromakeyValue(uint32_t color)
{
  Log("grChromakeyValue", {double(color)});
}

void grClipWindow(uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY)
{
  Log("grClipWindow", {double(minX), double(minY), double(maxX), double(maxY)});
  std::printf("grClipWindow:%d %d %d %d!\n", static_cast<int>(minX), static_cast<int>(minY),
              static_cast<int>(maxX), static_cast<int>(maxY));
}

void grColorCombine(int function, int factor, int local, int other, int invert)
{
  Log("grColorCombine",
      {double(function), double(factor), double(local), double(other), double(invert)});
  if (function != 1 && function != 3 && function != 4 && function != 5)
    std::printf("unknown color combine:%d\n", function);
}

void grColorMask(int rgb, int alpha)
{
  Log("grColorMask", {double(rgb), double(alpha)});
}

void grCullMode(int mode)
{
  Log("grCullMode", {double(mode)});
}

void grDepthBiasLevel(int level)
{
  Log("grDepthBiasLevel", {double(level)});
}

void grDepthBufferFunction(int function)
{
  Log("grDepthBufferFunction", {double(function)});
}

void grDepthBufferMode(int mode)
{
  Log("grDepthBufferMode", {double(mode)});
}

void grDepthMask(int flag)
{
  Log("grDepthMask", {double(flag)});
  // The sprite writers keep the depth buffer as it is while writes are off, so a screen sprite
  // drawn over the scene (the lens flare's) does not hide what lies under it from a later depth
  // test.
  ps2draw_DepthWrites = flag ? 1 : 0;
}

void grDitherMode(int mode)
{
  Log("grDitherMode", {double(mode)});
}

void grDrawLine(const ScreenVertex* a, const ScreenVertex* b)
{
  Log("grDrawLine");
  // The line is printed, not drawn, and this happens with the log off too. Both vertices are read,
  // so neither may be null, whereas grDrawTriangle ignores its pointers.
  std::printf("grDrawLine: %f %f %f---%f %f %f\n", a->x, a->y, a->z, b->x, b->y, b->z);
}

void grDrawTriangle(const ScreenVertex*, const ScreenVertex*, const ScreenVertex*)
{
  Log("grDrawTriangle");
}

void grFogColorValue(uint32_t color)
{
  Log("grFogColorValue", {double(color)});
}

void grFogMode(int mode)
{
  Log("grFogMode", {double(mode)});
}

void grFogTable(const uint8_t*)
{
  Log("grFogTable");
}

void grGammaCorrectionValue(float value)
{
  Log("grGammaCorrectionValue", {double(value)});
}

void grHints(int type, uint32_t mask)
{
  Log("grHints", {double(type), double(mask)});
}

int grLfbLock(int type, int buffer, int writeMode, int origin, int pipeline, GrLfbInfo* info)
{
  Log("grLfbLock",
      {double(type), double(buffer), double(writeMode), double(origin), double(pipeline)});
  // Four bytes a pixel whatever the write mode: 640 x 480 needs 1228800 bytes. A 1555 picture
  // fills half of that.
  const uint32_t bytes = ScreenPixels() * 4;
  if (!s_staging)
  {
    // The level heap does not check its room: a lock it cannot hold fails.
    if (levelheap_BytesFree() < ((bytes + 31) & ~31u))
    {
      std::printf("WARNING: no room for the %u-byte picture buffer in the level heap.\n", bytes);
      return 0;
    }
    // The mark has to be taken before the allocation, so that releasing it at the swap gives the
    // buffer back as well.
    s_stagingMark = obsys_GetMark();
    s_staging = static_cast<uint32_t*>(obsys_AllocLow(bytes));
    if (!s_staging)
      return 0;
  }
  // Cleared on every lock, including one that finds the buffer already there: a second lock before
  // the swap starts again from an all-zero picture.
  std::memset(s_staging, 0, bytes);
  // Only the pointer and the stride are filled in, and only for these two modes; with another mode
  // info stays as the caller had it although the result is 1. At 640 wide the stride is 2560 bytes
  // for 8888 and 1280 for 1555.
  if (writeMode == GR_LFBWRITEMODE_8888)
  {
    info->lfbPtr = s_staging;
    info->strideInBytes = static_cast<uint32_t>(GSettings.width) * 4;
  }
  else if (writeMode == GR_LFBWRITEMODE_1555)
  {
    info->lfbPtr = s_staging;
    info->strideInBytes = static_cast<uint32_t>(GSettings.width) * 2;
  }
  return 1;
}

void grLfbUnlock(int type, int buffer)
{
  Log("grLfbUnlock", {double(type), double(buffer)});
  // Unlocking only raises the flag. The buffer must stay allocated, since its pixels are not read
  // until grBufferSwap.
  glide_PictureThisFrame = 1;
}

void grTexClampMode(int unit, int s, int t)
{
  Log("grTexClampMode", {double(unit), double(s), double(t)});
}

void grTexCombine(int unit, int rf, int rfa, int af, int afa, int ri, int ai)
{
  Log("grTexCombine",
      {double(unit), double(rf), double(rfa), double(af), double(afa), double(ri), double(ai)});
}

void grTexDetailControl(int unit, int lodBias, uint8_t scale, float max)
{
  Log("grTexDetailControl", {double(unit), double(lodBias), double(scale), double(max)});
}

void grTexDownloadByName(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo*,
                         TmuTexture* texture)
{
  Log("grTexDownloadByName", {double(unit), double(start), double(evenOdd)});
  // While either of these holds nothing is loaded here; the texture is marked TEX_PENDING, so
  // portIndex is not a usable texture until the load has been done.
  if (llIsPlaying() || llIsRecording())
  {
    texture->portIndex = TEX_PENDING;
    return;
  }
  texture->portIndex = texLoad(texture->name);
}

void grTexDownloadMipMap(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo*)
{
  Log("grTexDownloadMipMap", {double(unit), double(start), double(evenOdd)});
}

void grTexDownloadTable(int unit, int type, const void*)
{
  Log("grTexDownloadTable", {double(unit), double(type)});
}

void grTexFilterMode(int unit, int minFilter, int magFilter)
{
  Log("grTexFilterMode", {double(unit), double(minFilter), double(magFilter)});
}

void grTexLodBiasValue(int unit, float bias)
{
  Log("grTexLodBiasValue", {double(unit), double(bias)});
}

uint32_t grTexMaxAddress(int)
{
  return 0x100000;
}

uint32_t grTexMinAddress(int)
{
  return 0;
}

void grTexMipMapMode(int unit, int mode, int blend)
{
  Log("grTexMipMapMode", {double(unit), double(mode), double(blend)});
}

void grTexMultibase(int unit, int flag)
{
  Log("grTexMultibase", {double(unit), double(flag)});
}

void grTexNCCTable(int unit, int table)
{
  Log("grTexNCCTable", {double(unit), double(table)});
}

void grTexSource(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo*)
{
  Log("grTexSource", {double(unit), double(start), double(evenOdd)});
}

uint32_t grTexTextureMemRequired(uint32_t, TmuTexInfo*)
{
  // Not a size to do sums with: it lies far above the 0x100000 that grTexMaxAddress reports, and
  // adding it to a 32-bit address wraps, 0x100 becoming 0xFF.
  return 0xFFFFFFFF;
}

void grBufferSwap(int interval)
{
  Log("grBufferSwap", {double(interval)});
  // The order matters from here on: the viewer draws into the packet while it is still open, the
  // packet is ended before the flip, and it is kicked before the next one begins.
  texViewerDraw();
  dmaPktEnd();
  ps2disp_Flip();
  // Both tests are needed. The flag alone can be set with no buffer, after an earlier swap
  // released it, and a buffer that is locked but not yet unlocked has to survive this swap.
  if (glide_PictureThisFrame && s_staging)
  {
    ps2disp_UploadPicture(0, s_staging);
    obsys_Release(s_stagingMark);
    s_staging = nullptr;
  }
  dmaPktKick();
  dmaPktBegin();
  // Tests the flag alone, since the buffer pointer has just been cleared even when a picture was
  // uploaded.
  if (glide_PictureThisFrame)
    ps2disp_BeginFrameKeepPicture();
  else
    ps2disp_BeginFrame();
  dmaPktClearFlag();
  ps2draw_DepthCounter = 65035;
}
