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

// A combine unit's nine bits (the colour path has two, a texture unit's mode two more): zero
// the other input, subtract the local one, the factor's select and its reversal, add the local
// colour or alpha, invert.
enum CombineFunction : uint32_t
{
  FN_ZERO = 0x001,
  FN_LOCAL = 0x041,
  FN_LOCAL_ALPHA = 0x081,
  FN_SCALE_OTHER = 0x000,
  FN_SCALE_OTHER_ADD_LOCAL = 0x040,
  FN_SCALE_OTHER_ADD_LOCAL_ALPHA = 0x080,
  FN_SCALE_OTHER_MINUS_LOCAL = 0x002,
  FN_BLEND = 0x042, // (other - local) x factor + local
  FN_BLEND_LOCAL_ALPHA = 0x082,
  FN_INVERT = 0x100,
};
// Factors as Glide numbers them: the select in bits 0-2, 8 for one minus it.
enum CombineFactor : uint32_t
{
  F_ZERO = 0,
  F_LOCAL = 1,
  F_OTHER_ALPHA = 2,
  F_LOCAL_ALPHA = 3,
  F_TEXTURE_ALPHA = 4,
  F_ONE = 8,
};
constexpr uint32_t Combine(uint32_t function, uint32_t factor)
{
  // The chip takes one minus the factor unless told to reverse that.
  return function | (factor & 7) << 2 | (factor & 8 ? 0 : 0x20);
}
// Colour path: the other colour (0 iterated, 1 texture, 2 constant) in 0-1, the other alpha in
// 2-3, the local colour (0 iterated, 1 constant) in 4, the local alpha in 5-6, the colour's
// combine from 8, the alpha's from 17, texturing on in 27.
constexpr uint32_t OTHER_ITERATED = 0, OTHER_TEXTURE = 1, OTHER_CONSTANT = 2;
constexpr uint32_t LOCAL_ITERATED = 0, LOCAL_CONSTANT = 1;
constexpr uint32_t PATH_COLOR_BITS = 0x3 | 0x10 | 0x80 | 0x1FFu << 8;
constexpr uint32_t PATH_ALPHA_BITS = 0xC | 0x60 | 0x1FFu << 17;
constexpr uint32_t PATH_TEXTURE = 1u << 27;
constexpr uint32_t TEXTURE_COLOR_SHIFT = 12, TEXTURE_ALPHA_SHIFT = 21;
constexpr uint32_t TEXTURE_COMBINE_BITS = 0x3FFFFu << 12;
constexpr uint32_t FOG_ON = 1, FOG_ADD = 2, FOG_MULT = 4, FOG_ITERATED_ALPHA = 8;
constexpr uint32_t FBZ_WBUFFER = 1u << 3, FBZ_DEPTH_ON = 1u << 4, FBZ_DEPTH_FUNC_SHIFT = 5;
constexpr uint32_t FBZ_DEPTH_FUNC_MASK = 0x7u << 5, FBZ_DEPTH_BIAS = 1u << 16;
constexpr uint32_t ALPHA_TEST_ON = 1, ALPHA_TEST_SHIFT = 1, ALPHA_TEST_MASK = 0x7u << 1;
constexpr uint32_t ALPHA_BLEND_ON = 1u << 4, ALPHA_BLEND_MASK = 0xFFFFu << 8;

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

uint32_t UnitSelect(int tmu)
{
  return tmu == GR_TMU1 ? SELECT_UNIT1 : SELECT_UNIT0;
}

// Texturing is on when either half of the path reads the texture.
uint32_t WithTexturing(uint32_t path)
{
  const uint32_t color_factor = path >> 10 & 7, alpha_factor = path >> 19 & 7;
  const bool uses = (path & 3) == OTHER_TEXTURE || (path >> 2 & 3) == OTHER_TEXTURE ||
                    color_factor == 4 || color_factor == 5 || alpha_factor == 4;
  return uses ? path | PATH_TEXTURE : path & ~PATH_TEXTURE;
}

// Drawing goes through the command FIFO.
void Send(uint32_t reg, float value)
{
  uint32_t word;
  __builtin_memcpy(&word, &value, sizeof word);
  GlideWrite(reg, word);
}

// A triangle's set-up: its vertices, and for each parameter given, its plane through the three
// vertices' values, sent to the units `select` names.
struct Setup
{
  float x[3], y[3];
  float dx1, dy1, dx2, dy2, inv_area;

  bool Begin(const float* xs, const float* ys)
  {
    for (int i = 0; i < 3; ++i)
    {
      x[i] = xs[i];
      y[i] = ys[i];
    }
    dx1 = x[1] - x[0];
    dy1 = y[1] - y[0];
    dx2 = x[2] - x[0];
    dy2 = y[2] - y[0];
    const float area = dx1 * dy2 - dx2 * dy1;
    if (area == 0.0f) // the chip drops one whose coordinates are not numbers
      return false;
    inv_area = 1.0f / area;
    return true;
  }
  void Plane(uint32_t select, uint32_t param, float v0, float v1, float v2) const
  {
    const float d1 = v1 - v0, d2 = v2 - v0;
    Send(select | (CHIP_START_R + 4 * param), v0);
    Send(select | (CHIP_D_DX + 4 * param), (d1 * dy2 - d2 * dy1) * inv_area);
    Send(select | (CHIP_D_DY + 4 * param), (d2 * dx1 - d1 * dx2) * inv_area);
  }
  void Draw() const
  {
    for (uint32_t i = 0; i < 3; ++i)
    {
      Send(SELECT_PIPELINE | (CHIP_VERTEX_AX + 8 * i), x[i]);
      Send(SELECT_PIPELINE | (CHIP_VERTEX_AX + 8 * i + 4), y[i]);
    }
    Send(SELECT_PIPELINE | CHIP_TRIANGLE, dx1 * dy2 - dx2 * dy1);
  }
};

float At(const void* vertex, uint32_t byte)
{
  float v;
  __builtin_memcpy(&v, static_cast<const char*>(vertex) + byte, sizeof v);
  return v;
}

// The engine's vertices: shade, 1/depth and each unit's s/w and t/w at their bytes.
void EngineTriangle(const void* a, const void* b, const void* c, uint32_t oow_at, bool unit1)
{
  const void* v[3] = {a, b, c};
  float xs[3], ys[3];
  for (int i = 0; i < 3; ++i)
  {
    xs[i] = At(v[i], 0);
    ys[i] = At(v[i], 4);
  }
  Setup s;
  if (!s.Begin(xs, ys))
    return;
  auto plane = [&](uint32_t select, uint32_t param, uint32_t byte)
  { s.Plane(select, param, At(a, byte), At(b, byte), At(c, byte)); };
  for (uint32_t p = PARAM_R; p <= PARAM_B; ++p)
    s.Plane(SELECT_PIPELINE, p, 255, 255, 255);
  s.Plane(SELECT_PIPELINE, PARAM_Z, 0, 0, 0);
  plane(SELECT_PIPELINE, PARAM_A, 32);
  plane(SELECT_PIPELINE | SELECT_UNIT0 | (unit1 ? SELECT_UNIT1 : 0), PARAM_W, oow_at);
  plane(SELECT_UNIT0, PARAM_S, 44);
  plane(SELECT_UNIT0, PARAM_T, 48);
  if (unit1)
  {
    plane(SELECT_UNIT1, PARAM_S, 20);
    plane(SELECT_UNIT1, PARAM_T, 24);
  }
  s.Draw();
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
  const bool read = type == GR_LFB_READ_ONLY;
  if (!s_open || !info || (!read && type != GR_LFB_WRITE_ONLY) ||
      (buffer != GR_BUFFER_BACKBUFFER && buffer != GR_BUFFER_FRONTBUFFER) ||
      (!read && writeMode != GR_LFBWRITEMODE_555 && writeMode != GR_LFBWRITEMODE_1555) ||
      origin != s_origin)
    return FXFALSE;
  // Either lock sends the mode through the chip, which draws what it holds first.
  if (read)
    Update(CHIP_LFB_MODE, 3u << LFB_READ_SHIFT, uint32_t(buffer) << LFB_READ_SHIFT);
  else
    Update(CHIP_LFB_MODE, 0x3F, uint32_t(writeMode) | uint32_t(buffer) << 4);
  info->size = sizeof *info;
  info->lfbPtr = GlideLfbAddress(buffer == GR_BUFFER_BACKBUFFER);
  info->strideInBytes = FB_STRIDE_BYTES;
  info->writeMode = writeMode;
  info->origin = origin;
  return FXTRUE;
}

FxBool grLfbUnlock(int type, int)
{
  return s_open && (type == GR_LFB_WRITE_ONLY || type == GR_LFB_READ_ONLY) ? FXTRUE : FXFALSE;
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
  // Both colour registers: the colour path's constant is the one its other input names.
  W(CHIP_COLOR0, color);
  W(CHIP_COLOR1, color);
}

void grFogMode(int mode)
{
  const int source = mode & 0xFF;
  uint32_t bits = source == GR_FOG_WITH_TABLE            ? FOG_ON
                  : source == GR_FOG_WITH_ITERATED_ALPHA ? FOG_ON | FOG_ITERATED_ALPHA
                                                         : 0;
  if (bits && mode & GR_FOG_MULT2)
    bits |= FOG_MULT;
  if (bits && mode & GR_FOG_ADD2)
    bits |= FOG_ADD;
  W(CHIP_FOG_MODE, bits);
}

void guColorCombineFunction(int function)
{
  // Each of Glide's functions as the colour half's combine, its other and its local colour.
  struct Row
  {
    uint32_t combine, other, local;
  };
  static constexpr Row ROWS[] = {
      {Combine(FN_ZERO, F_ZERO), OTHER_ITERATED, LOCAL_ITERATED},
      {Combine(FN_LOCAL, F_ZERO), OTHER_ITERATED, LOCAL_CONSTANT},
      {Combine(FN_LOCAL, F_ZERO), OTHER_ITERATED, LOCAL_ITERATED},
      {Combine(FN_LOCAL, F_ZERO), OTHER_ITERATED, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_ONE), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_LOCAL), OTHER_TEXTURE, LOCAL_CONSTANT},
      {Combine(FN_SCALE_OTHER, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER_ADD_LOCAL_ALPHA, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_LOCAL_ALPHA), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER_ADD_LOCAL, F_LOCAL_ALPHA), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER_ADD_LOCAL, F_ONE), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER_MINUS_LOCAL, F_ONE), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_BLEND, F_TEXTURE_ALPHA), OTHER_CONSTANT, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER_ADD_LOCAL_ALPHA, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_BLEND_LOCAL_ALPHA, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_ZERO | FN_INVERT, F_ZERO), OTHER_ITERATED, LOCAL_ITERATED},
  };
  if (function < 0 || function >= int(sizeof ROWS / sizeof ROWS[0]))
    return;
  // Rewrites the colour half of the register, whatever a direct write left there.
  const Row& row = ROWS[function];
  const uint32_t path =
      (R(CHIP_COLOR_PATH) & ~PATH_COLOR_BITS) | row.other | row.local << 4 | row.combine << 8;
  W(CHIP_COLOR_PATH, WithTexturing(path));
}

void guAlphaSource(int mode)
{
  struct Row
  {
    uint32_t combine, other, local;
  };
  static constexpr Row ROWS[] = {
      {Combine(FN_LOCAL, F_ZERO), OTHER_ITERATED, LOCAL_CONSTANT},
      {Combine(FN_LOCAL, F_ZERO), OTHER_ITERATED, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_ONE), OTHER_TEXTURE, LOCAL_ITERATED},
      {Combine(FN_SCALE_OTHER, F_LOCAL), OTHER_TEXTURE, LOCAL_ITERATED},
  };
  if (mode < 0 || mode > 3)
    return;
  const Row& row = ROWS[mode];
  const uint32_t path =
      (R(CHIP_COLOR_PATH) & ~PATH_ALPHA_BITS) | row.other << 2 | row.local << 5 | row.combine << 17;
  W(CHIP_COLOR_PATH, WithTexturing(path));
}

void grTexCombineFunction(int tmu, int function)
{
  uint32_t color, alpha;
  switch (function)
  {
  case GR_TEXTURECOMBINE_ZERO:
    color = alpha = Combine(FN_ZERO, F_ZERO);
    break;
  case GR_TEXTURECOMBINE_DECAL:
    color = alpha = Combine(FN_LOCAL, F_ZERO);
    break;
  case GR_TEXTURECOMBINE_OTHER:
    color = alpha = Combine(FN_SCALE_OTHER, F_ONE);
    break;
  case GR_TEXTURECOMBINE_ADD:
    color = alpha = Combine(FN_SCALE_OTHER_ADD_LOCAL, F_ONE);
    break;
  case GR_TEXTURECOMBINE_MULTIPLY:
    color = Combine(FN_SCALE_OTHER, F_LOCAL);
    alpha = Combine(FN_SCALE_OTHER, F_LOCAL_ALPHA);
    break;
  case GR_TEXTURECOMBINE_SUBTRACT:
    color = alpha = Combine(FN_SCALE_OTHER_MINUS_LOCAL, F_ONE);
    break;
  case GR_TEXTURECOMBINE_ONE:
    color = alpha = Combine(FN_ZERO | FN_INVERT, F_ZERO);
    break;
  default:
    return;
  }
  const uint32_t reg = UnitSelect(tmu) | CHIP_TEXTURE_MODE;
  W(reg,
    (R(reg) & ~TEXTURE_COMBINE_BITS) | color << TEXTURE_COLOR_SHIFT | alpha << TEXTURE_ALPHA_SHIFT);
}

void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
  const float xs[3] = {a->x, b->x, c->x}, ys[3] = {a->y, b->y, c->y};
  Setup s;
  if (!s.Begin(xs, ys))
    return;
  s.Plane(SELECT_PIPELINE, PARAM_R, a->r, b->r, c->r);
  s.Plane(SELECT_PIPELINE, PARAM_G, a->g, b->g, c->g);
  s.Plane(SELECT_PIPELINE, PARAM_B, a->b, b->b, c->b);
  s.Plane(SELECT_PIPELINE, PARAM_A, a->a, b->a, c->a);
  s.Plane(SELECT_PIPELINE, PARAM_Z, a->ooz, b->ooz, c->ooz);
  s.Plane(SELECT_PIPELINE, PARAM_W, a->oow, b->oow, c->oow);
  for (int n = 0; n < 2; ++n)
  {
    const uint32_t unit = UnitSelect(n);
    s.Plane(unit, PARAM_S, a->tmuvtx[n].sow, b->tmuvtx[n].sow, c->tmuvtx[n].sow);
    s.Plane(unit, PARAM_T, a->tmuvtx[n].tow, b->tmuvtx[n].tow, c->tmuvtx[n].tow);
    s.Plane(unit, PARAM_W, a->tmuvtx[n].oow, b->tmuvtx[n].oow, c->tmuvtx[n].oow);
  }
  s.Draw();
}

void grDrawTriangleTmu0(const void* a, const void* b, const void* c)
{
  EngineTriangle(a, b, c, 40, false);
}

void grDrawTriangleTmu01(const void* a, const void* b, const void* c)
{
  EngineTriangle(a, b, c, 16, true);
}

void grClipWindow(int minx, int miny, int maxx, int maxy)
{
  auto fit = [](int v, int hi) { return uint32_t(v < 0 ? 0 : v > hi ? hi : v); };
  W(CHIP_CLIP_X, fit(minx, int(FB_WIDTH)) << 16 | fit(maxx, int(FB_WIDTH)));
  W(CHIP_CLIP_Y, fit(miny, int(FB_LINES)) << 16 | fit(maxy, int(FB_LINES)));
}

void grFogColorValue(uint32_t color)
{
  W(CHIP_FOG_COLOR, color & 0xFFFFFF);
}

void grFogTable(const uint8_t table[64])
{
  // Each entry holds its value over the step to the next one.
  for (uint32_t k = 0; k < 32; ++k)
  {
    uint32_t word = 0;
    for (uint32_t h = 0; h < 2; ++h)
    {
      const uint32_t i = 2 * k + h;
      const int next = i < 63 ? table[i + 1] : table[i];
      const int step = next - table[i];
      word |= (uint32_t(table[i]) << 8 | uint32_t(step < 0     ? 0
                                                  : step > 255 ? 255
                                                               : step))
              << (16 * h);
    }
    W(CHIP_FOG_TABLE + 4 * k, word);
  }
}

float guFogTableIndexToW(int i)
{
  // Four entries an octave of w, from w = 1 at entry 0.
  float w = 8.0f;
  for (int e = 0; e < (i >> 2); ++e)
    w *= 2;
  return w / float(8 - (i & 3));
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

// ---- textures ----
namespace
{
constexpr uint32_t UNIT_BYTES = 4u << 20;
constexpr uint32_t MODE_PERSPECTIVE = 1, MODE_MIN_BILINEAR = 2, MODE_MAG_BILINEAR = 4;
constexpr uint32_t MODE_NCC1 = 0x20, MODE_CLAMP_S = 0x40, MODE_CLAMP_T = 0x80;
constexpr uint32_t MODE_FORMAT_SHIFT = 8, MODE_FORMAT = 0xFu << 8;
constexpr uint32_t LOD_MIN = 0x3F, LOD_MAX = 0x3Fu << 6, LOD_BIAS = 0x3Fu << 12;
constexpr uint32_t LOD_S_WIDER = 1u << 20, LOD_ASPECT_SHIFT = 21, LOD_ASPECT = 3u << 21;
// Per unit: whether mipmapping is off (only the largest level drawn).
bool s_mipmap_off[2] = {false, false};

uint32_t BytesPerTexel(int format)
{
  return format >= GR_TEXFMT_ARGB_8332 ? 2 : 1;
}
// Texels of level `lod` of a texture of that aspect.
uint32_t LevelTexels(int lod, int aspect)
{
  const uint32_t longer = lod >= 8 ? 1 : 256u >> lod;
  const int steps = aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - GR_ASPECT_1x1;
  const uint32_t shorter = longer >> steps ? longer >> steps : 1;
  return longer * shorter;
}
// Bytes from the 256-texel level's place to level `lod`'s.
uint32_t LevelOffset(int lod, int aspect, int format)
{
  uint32_t bytes = 0;
  for (int n = 0; n < lod; ++n)
    bytes += LevelTexels(n, aspect) * BytesPerTexel(format);
  return bytes;
}
uint32_t Reg(int tmu, uint32_t reg)
{
  return UnitSelect(tmu) | reg;
}
// Bytes to texture memory, a word at a time through the command FIFO.
void Download(int tmu, uint32_t address, const uint8_t* data, uint32_t bytes)
{
  const uint32_t base = CHIP_TEXTURE + (tmu == GR_TMU1 ? UNIT_BYTES : 0);
  for (uint32_t i = 0; i < bytes; i += 4)
  {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4 && i + b < bytes; ++b)
      word |= uint32_t(data[i + b]) << (8 * b);
    GlideWrite(base + ((address + i) & (UNIT_BYTES - 4)), word);
  }
}
} // namespace

uint32_t grTexMinAddress(int)
{
  return 0;
}

uint32_t grTexMaxAddress(int)
{
  return UNIT_BYTES - 8;
}

uint32_t grTexCalcMemRequired(int smallLod, int largeLod, int aspect, int format)
{
  uint32_t bytes = 0;
  for (int n = largeLod; n <= smallLod; ++n)
    bytes += LevelTexels(n, aspect) * BytesPerTexel(format);
  return (bytes + 7) & ~7u;
}

uint32_t grTexTextureMemRequired(int, const GrTexInfo* info)
{
  return grTexCalcMemRequired(info->smallLod, info->largeLod, info->aspectRatio, info->format);
}

void grTexDownloadMipMap(int tmu, uint32_t startAddress, int, const GrTexInfo* info)
{
  uint32_t bytes = 0;
  for (int n = info->largeLod; n <= info->smallLod; ++n)
    bytes += LevelTexels(n, info->aspectRatio) * BytesPerTexel(info->format);
  Download(tmu, startAddress, static_cast<const uint8_t*>(info->data), bytes);
}

void grTexDownloadMipMapLevel(int tmu, uint32_t startAddress, int thisLod, int largeLod,
                              int aspectRatio, int format, int, const void* data)
{
  const uint32_t at = startAddress + LevelOffset(thisLod, aspectRatio, format) -
                      LevelOffset(largeLod, aspectRatio, format);
  Download(tmu, at, static_cast<const uint8_t*>(data),
           LevelTexels(thisLod, aspectRatio) * BytesPerTexel(format));
}

void grTexSource(int tmu, uint32_t startAddress, int, const GrTexInfo* info)
{
  // The base register points where the 256-texel level would start, so each level's place
  // follows from its number alone (wrapping inside the unit's memory).
  const uint32_t base =
      (startAddress - LevelOffset(info->largeLod, info->aspectRatio, info->format)) &
      (UNIT_BYTES - 1);
  W(Reg(tmu, CHIP_TEXTURE_BASE), base >> 3);
  const uint32_t mode = Reg(tmu, CHIP_TEXTURE_MODE);
  W(mode, (R(mode) & ~MODE_FORMAT) | MODE_PERSPECTIVE |
              uint32_t(info->format & 0xF) << MODE_FORMAT_SHIFT);
  const int aspect = info->aspectRatio;
  const uint32_t steps =
      uint32_t(aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - GR_ASPECT_1x1);
  const uint32_t small =
      s_mipmap_off[tmu == GR_TMU1] ? uint32_t(info->largeLod) : uint32_t(info->smallLod);
  const uint32_t lod = Reg(tmu, CHIP_TEXTURE_LOD);
  W(lod, (R(lod) & LOD_BIAS) | uint32_t(info->largeLod) * 4 | small * 4 << 6 |
             (aspect <= GR_ASPECT_1x1 ? LOD_S_WIDER : 0) | steps << LOD_ASPECT_SHIFT);
}

void grTexFilterMode(int tmu, int minFilter, int magFilter)
{
  const uint32_t reg = Reg(tmu, CHIP_TEXTURE_MODE);
  W(reg, (R(reg) & ~(MODE_MIN_BILINEAR | MODE_MAG_BILINEAR)) |
             (minFilter == GR_TEXTUREFILTER_BILINEAR ? MODE_MIN_BILINEAR : 0) |
             (magFilter == GR_TEXTUREFILTER_BILINEAR ? MODE_MAG_BILINEAR : 0));
}

void grTexClampMode(int tmu, int sClamp, int tClamp)
{
  const uint32_t reg = Reg(tmu, CHIP_TEXTURE_MODE);
  W(reg, (R(reg) & ~(MODE_CLAMP_S | MODE_CLAMP_T)) |
             (sClamp == GR_TEXTURECLAMP_CLAMP ? MODE_CLAMP_S : 0) |
             (tClamp == GR_TEXTURECLAMP_CLAMP ? MODE_CLAMP_T : 0));
}

void grTexMipMapMode(int tmu, int mode, FxBool)
{
  s_mipmap_off[tmu == GR_TMU1] = mode == GR_MIPMAP_DISABLE;
  if (mode == GR_MIPMAP_DISABLE)
  {
    // Only the largest level from now on.
    const uint32_t reg = Reg(tmu, CHIP_TEXTURE_LOD);
    const uint32_t v = R(reg);
    W(reg, (v & ~LOD_MAX) | (v & LOD_MIN) << 6);
  }
}

void grTexLodBiasValue(int tmu, float bias)
{
  const long quarters = GlideRound(double(bias) * 4);
  const uint32_t field = uint32_t(quarters < -32 ? -32 : quarters > 31 ? 31 : quarters) & 0x3F;
  const uint32_t reg = Reg(tmu, CHIP_TEXTURE_LOD);
  W(reg, (R(reg) & ~LOD_BIAS) | field << 12);
}

void grTexDetailControl(int tmu, int lodBias, uint8_t detailScale, float detailMax)
{
  const long max = GlideRound(double(detailMax) * 255);
  const uint32_t bias = uint32_t(lodBias < -32 ? -32 : lodBias > 31 ? 31 : lodBias) & 0x3F;
  W(Reg(tmu, CHIP_TEXTURE_DETAIL), uint32_t(max < 0     ? 0
                                            : max > 255 ? 255
                                                        : max) |
                                       bias << 8 | uint32_t(detailScale & 7) << 14);
}

void grTexNCCTable(int tmu, int table)
{
  const uint32_t reg = Reg(tmu, CHIP_TEXTURE_MODE);
  W(reg, (R(reg) & ~MODE_NCC1) | (table == GR_NCCTABLE_NCC1 ? MODE_NCC1 : 0));
}

void grTexDownloadTable(int tmu, int type, const void* data)
{
  if (type != GR_TEXTABLE_NCC0 && type != GR_TEXTABLE_NCC1)
    return;
  const auto* t = static_cast<const GuNccTable*>(data);
  const uint32_t at = Reg(tmu, type == GR_TEXTABLE_NCC1 ? CHIP_NCC_TABLE1 : CHIP_NCC_TABLE0);
  for (uint32_t k = 0; k < 4; ++k)
    W(at + 4 * k, uint32_t(t->yRGB[4 * k]) | uint32_t(t->yRGB[4 * k + 1]) << 8 |
                      uint32_t(t->yRGB[4 * k + 2]) << 16 | uint32_t(t->yRGB[4 * k + 3]) << 24);
  auto packed = [](const int16_t rgb[3])
  {
    return (uint32_t(rgb[0]) & 0x1FF) << 18 | (uint32_t(rgb[1]) & 0x1FF) << 9 |
           (uint32_t(rgb[2]) & 0x1FF);
  };
  for (uint32_t k = 0; k < 4; ++k)
  {
    W(at + 16 + 4 * k, packed(t->iRGB[k]));
    W(at + 32 + 4 * k, packed(t->qRGB[k]));
  }
}
