// video.cpp -- layer output on the GS: display set-up, the buffer swap at vertical blank, one
// textured sprite per layer (one per character for text), CLUT arrangement and alpha.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/hw/gs.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"
#include "framework/source/ps2/PS2Framework.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;
constexpr const char* SOURCE = "framework/source/ps2/video";

int s_width = 640;
int s_height = 448;
ee::GsDBuff* s_dbuff = nullptr;
// Shared with the vertical-blank handler: word-sized counters, as on the console.
std::atomic<int> s_pending_swaps{0};
std::atomic<uint32_t> s_field{0};
std::atomic<int> s_frame_index{0};
// The next pending swap shows the picture already shown: the handler leaves the buffers be.
std::atomic<bool> s_swap_same{false};
bool s_vsync_installed = false;
uint32_t s_fps_calls = 0;
uint32_t s_fps_field = 0;
Layer* s_fps_layer = nullptr;
// Packets are built in two halves alternately (the console uses the scratchpad).
uint64_t* s_packets = nullptr;
int s_packet_half = 0;
constexpr int PACKET_QWORDS = 512; // 8 KB per half
uint32_t* s_clut_buffer = nullptr;
uint8_t* s_clear_texture = nullptr;

uint64_t DmaTag(uint32_t qwc, uint32_t id, uint32_t addr)
{
  return qwc | (uint64_t{id} << 28) | (uint64_t{addr} << 32);
}
constexpr uint32_t DMA_CNT = 1, DMA_REF = 3, DMA_END = 7;

uint64_t GifTag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg)
{
  return nloop | (uint64_t{eop} << 15) | (uint64_t{flg} << 58) | (uint64_t{nreg & 0xF} << 60);
}

// A chain under construction: qwords of tags and inline data in one packet half.
struct Chain
{
  uint64_t* q = nullptr;
  int n = 0;         // qwords used
  int open_cnt = -1; // index of the open cnt tag, or -1
  void Begin()
  {
    q = s_packets + 2 * PACKET_QWORDS * (s_packet_half++ & 1);
    n = 0;
    open_cnt = -1;
  }
  void Data(uint64_t lo, uint64_t hi)
  {
    if (open_cnt < 0)
    {
      open_cnt = n;
      q[2 * n] = 0;
      q[2 * n + 1] = 0;
      n++;
    }
    q[2 * n] = lo;
    q[2 * n + 1] = hi;
    n++;
    q[2 * open_cnt] = DmaTag(static_cast<uint32_t>(n - open_cnt - 1), DMA_CNT, 0);
  }
  void Ad(uint8_t reg, uint64_t value) { Data(value, reg); }
  void Ref(const void* data, uint32_t qwc)
  {
    q[2 * n] = DmaTag(qwc, DMA_REF, ee::DmaAddr(ee::AddrOf(data)));
    q[2 * n + 1] = 0;
    n++;
    open_cnt = -1;
  }
  void ImageTransfer(uint32_t block, uint32_t bw, uint32_t psm, uint32_t w, uint32_t h)
  {
    Data(GifTag(4, false, gs::GIF_PACKED, 1), gs::GIF_REG_AD);
    Ad(gs::GS_BITBLTBUF, (uint64_t{block} << 32) | (uint64_t{bw} << 48) | (uint64_t{psm} << 56));
    Ad(gs::GS_TRXPOS, 0);
    Ad(gs::GS_TRXREG, w | (uint64_t{h} << 32));
    Ad(gs::GS_TRXDIR, 0);
  }
  // The closing TEXFLUSH under an end tag, then the send and the wait for the path.
  void EndAndSend()
  {
    q[2 * n] = DmaTag(2, DMA_END, 0);
    q[2 * n + 1] = 0;
    n++;
    q[2 * n] = GifTag(1, true, gs::GIF_PACKED, 1);
    q[2 * n + 1] = gs::GIF_REG_AD;
    n++;
    q[2 * n] = 0;
    q[2 * n + 1] = gs::GS_TEXFLUSH;
    n++;
    ee::DmaSendChain(ee::DMA_GIF, q);
    ee::DmaWait(ee::DMA_GIF);
    sceGsSyncPath(0, 0);
  }
};

int VSyncHandler()
{
  if (s_pending_swaps.load() > 0)
  {
    if (!s_swap_same.exchange(false))
    {
      ee::GsSwapDBuff(s_dbuff, s_frame_index.load());
      s_frame_index.fetch_add(1);
    }
    s_pending_swaps.fetch_sub(1);
  }
  s_field.fetch_add(1);
  return 0;
}

// CLUT position of palette entry i: bits 3 and 4 exchanged (the GS's CLUT arrangement).
int ClutIndex(int i)
{
  return (i & ~0x18) | ((i & 0x10) >> 1) | ((i & 0x08) << 1);
}

uint32_t GsColour(const uint8_t* rgba)
{
  return rgba[0] | (uint32_t{rgba[1]} << 8) | (uint32_t{rgba[2]} << 16) |
         (uint32_t{static_cast<uint32_t>(rgba[3] * 128 / 255)} << 24);
}

void BuildClut(const uint8_t* palette, int entries)
{
  for (int i = 0; i < 256; i++)
    s_clut_buffer[ClutIndex(i)] = i < entries ? GsColour(palette + 4 * i) : 0;
}

// A layer drawn without blending, or through a palette whose every entry is opaque.
bool OpaqueLayer(const PS2Layer* l)
{
  if (!l->m_bAlpha)
    return true;
  if (!l->m_pPalette || l->m_nGsFormat != gs::PSMT8)
    return false;
  for (int i = 0; i < 256; i++)
    if (l->m_pPalette[4 * i + 3] != 255)
      return false;
  return true;
}

// An opaque palette's texels all carry alpha 128, which blends to the texel itself: such a layer
// goes without blending, the same pixels for less work (no frame read).
GsTextureDesc LayerTexture(const PS2Layer* l)
{
  return {l->m_nTexWidth,      l->m_nTexHeight, l->m_nTexWidthLog2,
          l->m_nTexHeightLog2, l->m_nGsFormat,  l->m_format.bufferBits / 8,
          !OpaqueLayer(l),     l->m_pBuffer,    l->m_pPalette ? s_clut_buffer : nullptr};
}

// Where a pixel layer's sprite lies on the screen.
GsRect PixelLayerRect(const PS2Layer* l)
{
  float sx, sy, px, py;
  l->GetScale(&sx, &sy);
  l->GetScreenOrigin(&px, &py);
  const int w = l->m_desc.right - l->m_desc.left, h = l->m_desc.bottom - l->m_desc.top;
  return {static_cast<int>(px), static_cast<int>(py),
          static_cast<int>(std::ceil(static_cast<float>(w) * sx + px)),
          static_cast<int>(std::ceil(static_cast<float>(h) * sy + py))};
}

void DrawPixelLayer(PS2Layer* l)
{
  if (l->m_bHidden == 1 || !l->m_pBuffer)
    return;
  if (l->m_pPalette)
    BuildClut(l->m_pPalette, 256);
  const int w = l->m_desc.right - l->m_desc.left, h = l->m_desc.bottom - l->m_desc.top;
  GsDrawTexture(LayerTexture(l), {0, 0, w, h}, PixelLayerRect(l), 0, 1);
}

void DrawTextLayer(PS2Layer* l, const Font* font)
{
  if (!l->m_pTextItems || !font || !font->m_pImage)
    return;
  if (gFramework && gFramework->m_pTimeMonitor)
    gFramework->m_pTimeMonitor->Mark("Text");
  GsTextureDesc tex{256, font->m_nRows, 8, 8, gs::PSMT8, 1, 1, font->m_pImage, s_clut_buffer};
  float sx, sy, ox, oy;
  l->GetScale(&sx, &sy);
  l->GetScreenOrigin(&ox, &oy);
  int last_range = -1;
  bool first = true;
  for (int i = l->m_nTextOldest; i != l->m_nTextNext; i = (i + 1) % l->m_nTextCapacity)
  {
    const TextItem& item = l->m_pTextItems[i];
    const FontGlyph& g = font->m_pGlyphs[item.ch];
    const GsRect src{g.x, g.y, g.x + g.width, g.y + g.height};
    const float px = ox + static_cast<float>(item.x - l->m_desc.left) * sx;
    const float py = oy + static_cast<float>(item.y - l->m_desc.top) * sy;
    if (l->m_bClipText == 1 && !l->IsInsideClip(static_cast<int>(px), static_cast<int>(py)))
      continue;
    const int left = static_cast<int>(static_cast<float>(l->m_desc.left) * sx + px);
    const int top = static_cast<int>(static_cast<float>(l->m_desc.top) * sy + py);
    const GsRect dst{left, top, static_cast<int>(static_cast<float>(left) + g.width * sx),
                     static_cast<int>(static_cast<float>(top) + g.height * sy)};
    bool load_clut = false;
    if (item.range != last_range)
    {
      const int offset = item.range * Layer::knRANGE_LENGTH;
      // Ranges 0 to 31 all fit the 256-entry palette.
      FW_CHECK(offset + Layer::knRANGE_LENGTH <= 256,
               "PS2Framework::DrawLayers() - The current colour range puts the palette entries out "
               "of bounds.",
               SOURCE, 1);
      if (offset < 0 || offset + Layer::knRANGE_LENGTH > 256)
        continue;
      if (item.range == 7)
        BuildClut(font->m_pPalette, font->m_nColours);
      else
      {
        const uint8_t* c = l->m_pPalette + 4 * (offset + 1);
        for (int e = 0; e < 256; e++)
          s_clut_buffer[ClutIndex(e)] =
              e < font->m_nColours
                  ? c[0] | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16) |
                        (uint32_t{static_cast<uint32_t>(font->m_pPalette[4 * e + 3] * 128 / 255)}
                         << 24)
                  : 0;
      }
      last_range = item.range;
      load_clut = true;
    }
    GsDrawTexture(tex, src, dst, first ? 0 : 1, first || load_clut ? 1 : 0);
    first = false;
  }
}

// Everything a composition's sprites read: the layers in order, their placement, texture
// descriptions, pixels, palettes and text, so that an unchanged composition is found by one
// comparison.
struct Composition
{
  // A pixel layer's pixels within `bytes` and the screen rows its texel rows land on.
  struct Rows
  {
    size_t at, pitch;
    int rows;        // rows drawn
    int top, bottom; // screen rows of the sprite
  };
  std::vector<uint8_t> bytes;
  std::vector<Rows> layers;
  // Each pixel it draws takes its first sprite's colour whatever lay below (a clear, or an
  // opaque layer under everything drawn later), and no text is drawn: drawing it again over
  // itself changes nothing, so rows whose inputs did not change may be left as they are.
  bool by_rows = true;
  bool any_drawn = false;
  GsRect covered{0, 0, 0, 0};
  uint64_t before = 0, after = 0; // the GS's pixel count before and after drawing it
  void Clear()
  {
    bytes.clear();
    layers.clear();
    by_rows = true;
    any_drawn = false;
    before = after = 0;
  }
  template <typename T> void Add(const T& v) { Add(&v, sizeof v); }
  void Add(const void* data, size_t n)
  {
    const size_t at = bytes.size();
    bytes.resize(at + n);
    std::memcpy(bytes.data() + at, data, n);
  }
  // The next sprite covers `r`, opaquely or not.
  void Cover(const GsRect& r, bool opaque)
  {
    if (!any_drawn)
    {
      any_drawn = true;
      if (opaque)
        covered = r;
      else
        by_rows = false;
    }
    else if (r.left < covered.left || r.top < covered.top || r.right > covered.right ||
             r.bottom > covered.bottom)
      by_rows = false;
  }
  void AddLayer(const PS2Layer* l, const Font* font)
  {
    float scale[4];
    l->GetScale(&scale[0], &scale[1]);
    l->GetScreenOrigin(&scale[2], &scale[3]);
    Add(l);
    Add(scale);
    Add(l->m_desc);
    Add(l->m_bHidden);
    Add(l->m_bIsText);
    if (l->m_bIsText)
    {
      Add(font);
      Add(l->m_bClipText);
      Add(l->m_clipRect);
      if (l->m_pTextItems)
        for (int i = l->m_nTextOldest; i != l->m_nTextNext; i = (i + 1) % l->m_nTextCapacity)
        {
          Add(l->m_pTextItems[i]);
          by_rows = false;
        }
    }
    else
    {
      const int32_t tex[] = {l->m_nTexWidth,        l->m_nTexHeight, l->m_nTexWidthLog2,
                             l->m_nTexHeightLog2,   l->m_nGsFormat,  l->m_bAlpha,
                             l->m_format.bufferBits};
      Add(tex);
      Add(l->m_pBuffer);
      if (l->m_pBuffer && l->m_bHidden != 1)
      {
        const size_t pitch =
            static_cast<size_t>(l->m_nTexWidth) * static_cast<size_t>(l->m_format.bufferBits / 8);
        const GsRect dst = PixelLayerRect(l);
        layers.push_back({bytes.size(), pitch, l->m_nTexHeight, dst.top, dst.bottom});
        Cover(dst, OpaqueLayer(l));
      }
      if (l->m_pBuffer)
        Add(l->m_pBuffer, static_cast<size_t>(l->m_nTexWidth) *
                              static_cast<size_t>(l->m_nTexHeight) *
                              static_cast<size_t>(l->m_format.bufferBits / 8));
    }
    Add(l->m_pPalette);
    if (l->m_pPalette)
      Add(l->m_pPalette, 256 * 4);
  }
};

// The last composition drawn, the one before it (in the buffer drawn next), how many draws in
// a row drew the last (two: both buffers hold it).
Composition s_composed, s_older, s_next;
int s_composed_runs = 0;

void ForgetComposition()
{
  s_composed.Clear();
  s_older.Clear();
  s_composed_runs = 0;
}

// Screen rows [first, last] of bands to draw again.
struct Band
{
  int first, last;
};
constexpr int MAX_BANDS = 4;

// The screen rows where `now` differs from `was`, the composition the buffer drawn next holds,
// as at most MAX_BANDS bands; false when the whole composition is to be drawn.
bool ChangedBands(const Composition& now, const Composition& was, std::vector<Band>& bands)
{
  if (!now.by_rows || !was.by_rows || now.bytes.size() != was.bytes.size() ||
      now.layers.size() != was.layers.size())
    return false;
  size_t from = 0;
  std::vector<Band> rows;
  for (size_t i = 0; i < now.layers.size(); i++)
  {
    const Composition::Rows& a = now.layers[i];
    const Composition::Rows& b = was.layers[i];
    if (a.at != b.at || a.pitch != b.pitch || a.rows != b.rows || a.top != b.top ||
        a.bottom != b.bottom)
      return false;
    if (std::memcmp(now.bytes.data() + from, was.bytes.data() + from, a.at - from) != 0)
      return false;
    from = a.at + a.pitch * static_cast<size_t>(a.rows);
    // A screen row samples the texel rows either side of its centre: each changed run of texel
    // rows widens by two texel rows and two screen rows either way.
    const double k = a.rows > 0 ? static_cast<double>(a.bottom - a.top) / a.rows : 0;
    auto band = [&](int t0, int t1)
    {
      rows.push_back({static_cast<int>(std::floor(a.top + (t0 - 2) * k)) - 2,
                      static_cast<int>(std::ceil(a.top + (t1 + 3) * k)) + 2});
    };
    const uint8_t* p = now.bytes.data() + a.at;
    const uint8_t* q = was.bytes.data() + a.at;
    for (int t = 0; t < a.rows;)
    {
      if (std::memcmp(p + a.pitch * t, q + a.pitch * t, a.pitch) == 0)
      {
        t++;
        continue;
      }
      int end = t + 1;
      while (end < a.rows && std::memcmp(p + a.pitch * end, q + a.pitch * end, a.pitch) != 0)
        end++;
      band(t, end - 1);
      t = end;
    }
  }
  if (std::memcmp(now.bytes.data() + from, was.bytes.data() + from, now.bytes.size() - from) != 0)
    return false;
  bands.clear();
  std::sort(rows.begin(), rows.end(),
            [](const Band& x, const Band& y) { return x.first < y.first; });
  for (Band r : rows)
  {
    r.first = std::max(r.first, 0);
    r.last = std::min(r.last, s_height - 1);
    if (r.first > r.last)
      continue;
    if (!bands.empty() && r.first <= bands.back().last + 1)
      bands.back().last = std::max(bands.back().last, r.last);
    else
      bands.push_back(r);
  }
  // Past MAX_BANDS, the two bands with the smallest gap between them join.
  while (bands.size() > MAX_BANDS)
  {
    size_t best = 0;
    for (size_t i = 1; i + 1 < bands.size(); i++)
      if (bands[i + 1].first - bands[i].last < bands[best + 1].first - bands[best].last)
        best = i;
    bands[best].last = bands[best + 1].last;
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  return true;
}

// SCISSOR_1 on its own.
void SendScissor(uint64_t value)
{
  uint64_t* q = s_packets + 2 * PACKET_QWORDS * (s_packet_half++ & 1);
  q[0] = GifTag(1, true, gs::GIF_PACKED, 1);
  q[1] = gs::GIF_REG_AD;
  q[2] = value;
  q[3] = gs::GS_SCISSOR_1;
  ee::DmaSendNormal(ee::DMA_GIF, q, 2);
  ee::DmaWait(ee::DMA_GIF);
}
} // namespace

void GsDrawTexture(const GsTextureDesc& desc, const GsRect& src, const GsRect& dst, int loaded,
                   int load_clut)
{
  const uint32_t start = TextureAreaBlock();
  const uint32_t clut_block = start;
  const uint32_t tex_block = start + 0x20;
  const uint32_t bw = desc.width / 64 ? static_cast<uint32_t>(desc.width / 64) : 1;
  Chain chain;
  bool open = false;
  if (load_clut)
  {
    chain.Begin();
    open = true;
    if (desc.clut)
    {
      ee::SyncDCache(desc.clut, desc.clut + 256);
      chain.ImageTransfer(clut_block, 1, gs::PSMCT32, 16, 16);
      chain.Data(GifTag(64, false, gs::GIF_IMAGE, 0), 0);
      chain.Ref(desc.clut, 64);
    }
    if (loaded)
    {
      chain.EndAndSend();
      open = false;
    }
  }
  if (!loaded)
  {
    const int row_bytes = desc.width * desc.bytesPerPixel;
    ee::SyncDCache(desc.pixels, static_cast<const uint8_t*>(desc.pixels) + row_bytes * desc.rows);
    if (!open)
      chain.Begin();
    const int rows_per_chunk = (262144 / row_bytes) / 32 * 32;
    uint32_t block = tex_block;
    const auto* p = static_cast<const uint8_t*>(desc.pixels);
    for (int row = 0; row < desc.rows && rows_per_chunk > 0; row += rows_per_chunk)
    {
      const int rows = desc.rows - row < rows_per_chunk ? desc.rows - row : rows_per_chunk;
      const uint32_t bytes = static_cast<uint32_t>(rows * row_bytes);
      chain.ImageTransfer(block, bw, static_cast<uint32_t>(desc.gsFormat),
                          static_cast<uint32_t>(desc.width), static_cast<uint32_t>(rows));
      chain.Data(GifTag((bytes + 15) / 16, false, gs::GIF_IMAGE, 0), 0);
      chain.Ref(p + static_cast<size_t>(row) * row_bytes, (bytes + 15) / 16);
      block += bytes / 256;
    }
    chain.EndAndSend();
  }
  // The sprite: PACKED register set-up, then PRIM, UV, XYZ2, UV, XYZ2, NOP as a REGLIST.
  uint64_t* q = s_packets + 2 * PACKET_QWORDS * (s_packet_half++ & 1);
  int n = 0;
  const int regs = desc.alpha ? 5 : 4;
  q[n++] = GifTag(static_cast<uint32_t>(regs), false, gs::GIF_PACKED, 1);
  q[n++] = gs::GIF_REG_AD;
  auto ad = [&](uint8_t reg, uint64_t v)
  {
    q[n++] = v;
    q[n++] = reg;
  };
  // Clamped both ways; a layer shorter than its texture clamps to the rows it sent, so the
  // filter of its last rows never reads the memory below them.
  const int tex_rows = 1 << desc.heightLog2;
  ad(gs::GS_CLAMP_1,
     desc.rows > 0 && desc.rows < tex_rows ? 1 | (2 << 2) | (uint64_t(desc.rows - 1) << 34) : 5);
  if (desc.alpha)
    ad(gs::GS_ALPHA_1, 0x44);
  ad(gs::GS_TEXA, desc.alpha ? (uint64_t{0x80} << 32) : (0x80 | (uint64_t{0x80} << 32)));
  ad(gs::GS_TEX0_1, tex_block | (uint64_t{bw} << 14) | (uint64_t(desc.gsFormat) << 20) |
                        (uint64_t(desc.widthLog2) << 26) | (uint64_t(desc.heightLog2) << 30) |
                        (uint64_t{1} << 34) | (uint64_t{1} << 35) | (uint64_t{clut_block} << 37) |
                        (uint64_t{1} << 61));
  ad(gs::GS_TEX1_1, 0x60);
  q[n++] = GifTag(1, true, gs::GIF_REGLIST, 6);
  q[n++] = 0x0 | (0x3 << 4) | (0x5 << 8) | (0x3 << 12) | (0x5 << 16) | (0xF << 20);
  const int ox = 2048 - s_width / 2, oy = 2048 - s_height / 2;
  auto xyz = [&](int x, int y)
  {
    return static_cast<uint64_t>((x + ox) * 16) | (static_cast<uint64_t>((y + oy) * 16) << 16) |
           (uint64_t{1} << 32);
  };
  auto uv = [](int u, int v)
  { return static_cast<uint64_t>(u * 16) | (static_cast<uint64_t>(v * 16) << 16); };
  q[n++] = 0x116 | (desc.alpha ? 0x40 : 0);
  q[n++] = uv(src.left, src.top);
  q[n++] = xyz(dst.left, dst.top);
  q[n++] = uv(src.right, src.bottom);
  q[n++] = xyz(dst.right, dst.bottom);
  q[n++] = 0;
  ee::DmaSendNormal(ee::DMA_GIF, q, static_cast<uint32_t>(n / 2));
  ee::DmaWait(ee::DMA_GIF);
}

void SetVSyncHandler(bool enable)
{
  if (enable == s_vsync_installed)
    return;
  ee::GsSetVSyncCallback(enable ? VSyncHandler : nullptr);
  s_vsync_installed = enable;
}

void InitVideo() {}

int NewVideoMode()
{
  return 1;
}

void InitScreen(int interlace, int clear, int pal)
{
  s_width = 640;
  s_height = pal ? 512 : 448;
  ee::GsResetGraph(interlace ? ee::GS_INTERLACE : ee::GS_NONINTERLACE,
                   pal ? ee::GS_PAL : ee::GS_NTSC, s_height > 256 ? ee::GS_FIELD : ee::GS_FRAME);
  if (!s_dbuff)
  {
    s_dbuff = static_cast<ee::GsDBuff*>(FwAlloc(sizeof(ee::GsDBuff), 64));
    s_packets = static_cast<uint64_t*>(FwAlloc(2 * PACKET_QWORDS * 16, 64));
    s_clut_buffer = static_cast<uint32_t*>(FwAlloc(1024, 64));
    s_clear_texture = static_cast<uint8_t*>(FwAlloc(64 * 64 * 4, 128));
    std::memset(s_clear_texture, 0, 64 * 64 * 4);
  }
  // A full-height screen clears both buffers once whatever the flag: graphics memory still
  // holds the previous program's pictures, which would show until the first frame is drawn.
  const bool clear_once = clear != 0 || s_height > 256;
  ee::GsSetDefDBuff(s_dbuff, gs::PSMCT32, s_width, s_height, ee::GS_ZNOUSE, gs::PSMZ16, clear_once);
  ee::GsSwapDBuff(s_dbuff, 0);
  ee::GsSwapDBuff(s_dbuff, 1);
  if (clear_once && clear == 0)
    ee::GsSetDefDBuff(s_dbuff, gs::PSMCT32, s_width, s_height, ee::GS_ZNOUSE, gs::PSMZ16, false);
  s_frame_index = 0;
  s_pending_swaps = 0;
  s_swap_same = false;
  ForgetComposition();
  SetVSyncHandler(true);
}

int DisplayWidth()
{
  return s_width;
}

int DisplayHeight()
{
  return s_height;
}

uint32_t TextureAreaBlock()
{
  return s_height > 448 ? 0x2800 : 0x2300;
}

uint32_t DrawBufferPage()
{
  return static_cast<uint32_t>(ee::GsDevice().Ctx(0).frame.FBP());
}

int PendingSwaps()
{
  return s_pending_swaps.load();
}

void PS2Framework::DrawLayers(Layer* only)
{
  Layer** layers = GetVisibleLayers();
  if (m_bWaitForSwap)
  {
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("VSync");
    // The swap happens in the vertical-blank handler; sleeping to the next blank instead of
    // spinning lets the console's clock run.
    while (s_pending_swaps.load() != 0)
      ee::WaitVBlankStart();
  }
  if (m_pTimeMonitor)
    m_pTimeMonitor->Mark("Draw");
  const uint32_t field = s_field.load();
  if (field - s_fps_field >= 60)
  {
    if (!s_fps_layer)
    {
      s_fps_layer = CreateLayer(7, MakeDesc(0, 0, 640, 480), 1000000, 1);
      s_fps_layer->m_virtualRect = MakeDesc(0, 0, 640, 480);
      s_fps_layer->SetTextBufferSize(300);
      s_fps_layer->m_destRect.Move(50 - s_fps_layer->m_destRect.left,
                                   50 - s_fps_layer->m_destRect.top);
    }
    s_fps_layer->m_bVisible = m_bShowFps;
    s_fps_layer->ClearText();
    s_fps_layer->Printf("FPS: %d\n", static_cast<int>(s_fps_calls));
    s_fps_calls = 0;
    s_fps_field = field;
  }
  s_fps_calls++;
  if (s_pending_swaps.load() != 0)
    return;
  // A composition both buffers hold already, with nothing else drawn since, is not drawn
  // again: the swap keeps the picture shown, and the GS has no new picture to build.
  s_next.Clear();
  s_next.Add(only);
  s_next.Add(m_bClearScreen);
  s_next.Add(s_height);
  if (m_bClearScreen)
    s_next.Cover({0, 0, s_width, s_height}, true);
  for (Layer** p = layers; *p; p++)
    if (!only || *p == only)
      s_next.AddLayer(static_cast<PS2Layer*>(*p), m_pFont);
  gs::Gs& device = ee::GsDevice();
  const uint64_t pixels = device.PixelsDrawn();
  const bool same = s_next.bytes == s_composed.bytes && pixels == s_composed.after;
  if (same && s_composed_runs >= 2)
  {
    s_swap_same = true;
    s_pending_swaps.fetch_add(1);
    return;
  }
  // The buffer drawn next holds the composition before the last, when nothing else has drawn
  // since: only the rows whose layer pixels changed since then are drawn again, each band
  // under a scissor over its rows.
  std::vector<Band> bands;
  const bool by_rows = !s_older.bytes.empty() && s_older.after == s_composed.before &&
                       pixels == s_composed.after && ChangedBands(s_next, s_older, bands);
  if (!by_rows)
    bands.assign(1, {0, s_height - 1});
  const uint64_t scissor = device.Ctx(0).scissor.hex;
  s_next.before = pixels;
  for (const Band& band : bands)
  {
    if (by_rows)
    {
      gs::ScissorReg sc;
      sc.hex = scissor;
      sc.set_SCAY0(static_cast<uint64_t>(band.first));
      sc.set_SCAY1(static_cast<uint64_t>(band.last));
      SendScissor(sc.hex);
    }
    if (m_bClearScreen)
      ClearScreen(0);
    for (Layer** p = layers; *p; p++)
    {
      if (only && *p != only)
        continue;
      auto* l = static_cast<PS2Layer*>(*p);
      if (l->m_bIsText)
        DrawTextLayer(l, m_pFont);
      else
        DrawPixelLayer(l);
    }
  }
  if (by_rows && !bands.empty())
    SendScissor(scissor);
  s_next.after = device.PixelsDrawn();
  s_composed_runs = same ? s_composed_runs + 1 : 1;
  std::swap(s_older, s_composed);
  std::swap(s_composed, s_next);
  s_pending_swaps.fetch_add(1);
}

uint32_t PS2Framework::GetVideoField()
{
  return s_field.load();
}

void PS2Framework::ClearScreen(uint32_t)
{
  const GsTextureDesc tex{64, 64, 8, 8, gs::PSMCT32, 4, 0, s_clear_texture, nullptr};
  GsDrawTexture(tex, {0, 0, 63, 63}, {0, 0, s_width, s_height}, 0, 1);
}

void PS2Framework::ClearDisplayBuffers()
{
  ForgetComposition();
  const int x = 2048 - s_width / 2, y = 2048 - s_height / 2;
  ee::GsSetDefClear(&s_dbuff->clear0, ee::GS_ZNOUSE, x, y, s_width, s_height, 0, 0, 0, 0, 0);
  ee::GsSetDefClear(&s_dbuff->clear1, ee::GS_ZNOUSE, x, y, s_width, s_height, 0, 0, 0, 0, 0);
  s_dbuff->giftag0.lo.set_NLOOP(14);
  s_dbuff->giftag1.lo.set_NLOOP(14);
  sceGsSyncV(0);
  ee::GsPutDrawEnv(&s_dbuff->giftag0);
  ee::GsPutDrawEnv(&s_dbuff->giftag1);
  s_dbuff->giftag0.lo.set_NLOOP(8);
  s_dbuff->giftag1.lo.set_NLOOP(8);
  // The buffer drawn next gets its own environment back.
  ee::GsPutDrawEnv(s_frame_index.load() & 1 ? &s_dbuff->giftag1 : &s_dbuff->giftag0);
}
