// gs_transfer.cpp -- host-to-local spans and row bands, local-to-host spans, from the swizzle
// tables.
#include "console/hw/gs_transfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/hw/gs_pool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GS_HAVE_SHUFFLE 1
#endif

namespace console::hw::gs
{
unsigned TransferBits(uint32_t psm)
{
  switch (psm)
  {
  case PSMCT24:
  case PSMZ24:
    return 24;
  case PSMT8:
  case PSMT8H:
    return 8;
  case PSMT4:
  case PSMT4HL:
  case PSMT4HH:
    return 4;
  default:
    return GetPsmInfo(psm).bpp;
  }
}

namespace
{
// Where the pixels of one buffer row go: element index = base + (x >> page_shift) * page_elems
// + table[x & page_mask], wrapped by addr_mask (elements of the mode's size).
struct RowAddr
{
  const uint16_t* table;
  uint32_t base, page_shift, page_mask, page_elems, addr_mask;
  uint32_t At(uint32_t x) const
  {
    return (base + (x >> page_shift) * page_elems + table[x & page_mask]) & addr_mask;
  }
  // f(k, At(x0 + k)) for k from 0 to n - 1, a page's run of table entries at a time.
  template <class F> void ForEach(uint32_t x0, uint32_t n, F&& f) const
  {
    for (uint32_t k = 0; k < n;)
    {
      const uint32_t x = x0 + k;
      const uint32_t page = base + (x >> page_shift) * page_elems;
      const uint16_t* entry = table + (x & page_mask);
      const uint32_t run = std::min(n - k, page_mask + 1 - (x & page_mask));
      for (uint32_t j = 0; j < run; j++)
        f(k + j, (page + entry[j]) & addr_mask);
      k += run;
    }
  }
};

// Pages across a buffer row: 8- and 4-bit pages are 128 pixels wide, so odd widths round up.
uint32_t PagesAcross(uint32_t psm, uint32_t bw)
{
  return GetPsmInfo(psm).page_w == 128 ? (bw + 1) >> 1 : bw;
}

RowAddr RowOf(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t y)
{
  const SwizzleTables& t = Swizzle();
  const uint32_t across = PagesAcross(psm, bw);
  switch (psm)
  {
  case PSMCT32:
  case PSMCT24:
    return {t.ct32[y & 31], bp * 64 + (y >> 5) * across * 2048, 6, 63, 2048, 0xFFFFF};
  case PSMZ32:
  case PSMZ24:
    return {t.z32[y & 31], bp * 64 + (y >> 5) * across * 2048, 6, 63, 2048, 0xFFFFF};
  case PSMCT16:
  case PSMCT16S:
  case PSMZ16:
  case PSMZ16S:
  {
    const uint16_t(*table)[64] = psm == PSMCT16    ? t.ct16
                                 : psm == PSMCT16S ? t.ct16s
                                 : psm == PSMZ16   ? t.z16
                                                   : t.z16s;
    return {table[y & 63], bp * 128 + (y >> 6) * across * 4096, 6, 63, 4096, 0x1FFFFF};
  }
  case PSMT8:
    return {t.t8[y & 63], bp * 256 + (y >> 6) * across * 8192, 7, 127, 8192, 0x3FFFFF};
  default: // PSMT4
    return {t.t4[y & 127], bp * 512 + (y >> 7) * across * 16384, 7, 127, 16384, 0x7FFFFF};
  }
}

inline uint32_t Load32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

template <uint32_t PSM>
void SpanOf(GsMemory& m, const RowAddr& a, uint32_t x0, uint32_t n, const uint8_t* src)
{
  if constexpr (PSM == PSMCT32 || PSM == PSMZ32)
  {
    uint32_t* words = m.Words();
    a.ForEach(x0, n, [&](uint32_t k, uint32_t e) { words[e] = Load32(src + 4 * k); });
  }
  else if constexpr (PSM == PSMCT24 || PSM == PSMZ24)
  {
    uint32_t* words = m.Words();
    a.ForEach(x0, n,
              [&](uint32_t k, uint32_t e)
              {
                uint32_t& w = words[e];
                const uint8_t* p = src + 3 * k;
                w = (w & 0xFF000000u) | p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
              });
  }
  else if constexpr (PSM == PSMT8)
  {
    uint8_t* bytes = m.Bytes();
    a.ForEach(x0, n, [&](uint32_t k, uint32_t e) { bytes[e] = src[k]; });
  }
  else if constexpr (PSM == PSMT4)
  {
    uint8_t* bytes = m.Bytes();
    a.ForEach(x0, n,
              [&](uint32_t k, uint32_t e)
              {
                const unsigned shift = (e & 1) * 4;
                const uint32_t v = (src[k >> 1] >> ((k & 1) * 4)) & 0xF;
                bytes[e >> 1] =
                    static_cast<uint8_t>((bytes[e >> 1] & ~(0xF << shift)) | (v << shift));
              });
  }
  else // 16-bit modes
  {
    uint16_t* halves = m.Halves();
    a.ForEach(x0, n,
              [&](uint32_t k, uint32_t e)
              {
                uint16_t v;
                std::memcpy(&v, src + 2 * k, 2);
                halves[e] = v;
              });
  }
}

template <uint32_t PSM>
void ReadSpanOf(const GsMemory& m, const RowAddr& a, uint32_t x0, uint32_t n, uint8_t* dst)
{
  if constexpr (PSM == PSMCT32 || PSM == PSMZ32)
  {
    const uint32_t* words = m.Words();
    a.ForEach(x0, n, [&](uint32_t k, uint32_t e) { std::memcpy(dst + 4 * k, &words[e], 4); });
  }
  else if constexpr (PSM == PSMCT24 || PSM == PSMZ24)
  {
    const uint32_t* words = m.Words();
    a.ForEach(x0, n,
              [&](uint32_t k, uint32_t e)
              {
                const uint32_t w = words[e];
                uint8_t* p = dst + 3 * k;
                p[0] = static_cast<uint8_t>(w);
                p[1] = static_cast<uint8_t>(w >> 8);
                p[2] = static_cast<uint8_t>(w >> 16);
              });
  }
  else if constexpr (PSM == PSMT8)
  {
    const uint8_t* bytes = m.Bytes();
    a.ForEach(x0, n, [&](uint32_t k, uint32_t e) { dst[k] = bytes[e]; });
  }
  else if constexpr (PSM == PSMT4)
  {
    const uint8_t* bytes = m.Bytes();
    for (uint32_t k = 0; k < n; k += 2)
    {
      const uint32_t e0 = a.At(x0 + k), e1 = a.At(x0 + k + 1);
      const uint32_t lo = (bytes[e0 >> 1] >> ((e0 & 1) * 4)) & 0xF;
      const uint32_t hi = (bytes[e1 >> 1] >> ((e1 & 1) * 4)) & 0xF;
      dst[k >> 1] = static_cast<uint8_t>(lo | (hi << 4));
    }
  }
  else // 16-bit modes
  {
    const uint16_t* halves = m.Halves();
    a.ForEach(x0, n, [&](uint32_t k, uint32_t e) { std::memcpy(dst + 2 * k, &halves[e], 2); });
  }
}

void Span(GsMemory& m, uint32_t psm, const RowAddr& a, uint32_t x0, uint32_t n, const uint8_t* src)
{
  switch (psm)
  {
  case PSMCT32:
    SpanOf<PSMCT32>(m, a, x0, n, src);
    break;
  case PSMZ32:
    SpanOf<PSMZ32>(m, a, x0, n, src);
    break;
  case PSMCT24:
    SpanOf<PSMCT24>(m, a, x0, n, src);
    break;
  case PSMZ24:
    SpanOf<PSMZ24>(m, a, x0, n, src);
    break;
  case PSMT8:
    SpanOf<PSMT8>(m, a, x0, n, src);
    break;
  case PSMT4:
    SpanOf<PSMT4>(m, a, x0, n, src);
    break;
  default:
    SpanOf<PSMCT16>(m, a, x0, n, src);
    break;
  }
}

#ifdef GS_HAVE_SHUFFLE
// A block of the 32-, 16- and 8-bit modes is 256 bytes in four 64-byte columns; each column holds
// 64 bytes of a few consecutive source rows. For output quadword o of column c, shuffle masks
// pick its bytes out of the column's four source quadwords i (0x80: none from that one). Built
// from the swizzle tables, so the layout has one definition.
struct BlockShuffle
{
  uint32_t block_w, block_h, row_bytes;  // pixels, rows, source bytes per block row
  alignas(16) uint8_t mask[4][4][4][16]; // [column][output quadword][source quadword][byte]
};

BlockShuffle MakeShuffle(const uint16_t* table, uint32_t table_w, uint32_t block_w,
                         uint32_t block_h, uint32_t elem_bytes)
{
  BlockShuffle s{};
  s.block_w = block_w;
  s.block_h = block_h;
  s.row_bytes = block_w * elem_bytes;
  std::memset(s.mask, 0x80, sizeof s.mask);
  const uint32_t rows_per_column = block_h / 4;
  for (uint32_t y = 0; y < block_h; y++)
    for (uint32_t x = 0; x < block_w; x++)
      for (uint32_t b = 0; b < elem_bytes; b++)
      {
        const uint32_t out = table[y * table_w + x] * elem_bytes + b; // byte in the block
        const uint32_t column = out / 64, k = out % 64;
        const uint32_t in = (y - column * rows_per_column) * s.row_bytes + x * elem_bytes + b;
        s.mask[column][k / 16][in / 16][k % 16] = static_cast<uint8_t>(in % 16);
      }
  return s;
}

const BlockShuffle* ShuffleFor(uint32_t psm)
{
  static const BlockShuffle ct32 = MakeShuffle(&Swizzle().ct32[0][0], 64, 8, 8, 4);
  static const BlockShuffle ct16 = MakeShuffle(&Swizzle().ct16[0][0], 64, 16, 8, 2);
  static const BlockShuffle t8 = MakeShuffle(&Swizzle().t8[0][0], 128, 16, 16, 1);
  switch (psm)
  {
  case PSMCT32:
  case PSMZ32:
    return &ct32; // depth layouts differ only in block order
  case PSMCT16:
  case PSMCT16S:
  case PSMZ16:
  case PSMZ16S:
    return &ct16;
  case PSMT8:
    return &t8;
  default:
    return nullptr;
  }
}

bool HaveShuffle()
{
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}

// One block from `src` (its top-left source byte, rows `pitch` apart) to 256 bytes at `dst`.
__attribute__((target("ssse3"))) void ShuffleBlock(const BlockShuffle& s, const uint8_t* src,
                                                   size_t pitch, uint8_t* dst)
{
  const uint32_t rows_per_column = s.block_h / 4;
  const uint32_t per_row = s.row_bytes / 16;
  for (uint32_t c = 0; c < 4; c++)
  {
    __m128i in[4];
    for (uint32_t i = 0; i < 4; i++)
      in[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
          src + (c * rows_per_column + i / per_row) * pitch + (i % per_row) * 16));
    for (uint32_t o = 0; o < 4; o++)
    {
      __m128i v = _mm_shuffle_epi8(
          in[0], _mm_load_si128(reinterpret_cast<const __m128i*>(s.mask[c][o][0])));
      for (uint32_t i = 1; i < 4; i++)
        v = _mm_or_si128(v, _mm_shuffle_epi8(in[i], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                        s.mask[c][o][i]))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c * 64 + o * 16), v);
    }
  }
}

// The 32-bit block by 64-bit interleaves: a column's output quadwords are the low and high
// halves of its two rows' quadwords (the table-built shuffle's bytes for both 32-bit layouts).
// With `Stream` (whole screens, not read again soon) the stores bypass the cache: `dst` is
// then 16-byte aligned and the caller fences before anyone may read it.
template <bool Stream>
__attribute__((target("sse2"))) void ShuffleBlock32(const uint8_t* src, size_t pitch, uint8_t* dst)
{
  const auto store = [](__m128i* at, __m128i v)
  {
    if constexpr (Stream)
      _mm_stream_si128(at, v);
    else
      _mm_storeu_si128(at, v);
  };
  for (uint32_t c = 0; c < 4; c++)
  {
    const uint8_t* row = src + 2 * c * pitch;
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + pitch));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + pitch + 16));
    __m128i* out = reinterpret_cast<__m128i*>(dst + c * 64);
    store(out + 0, _mm_unpacklo_epi64(a0, b0));
    store(out + 1, _mm_unpackhi_epi64(a0, b0));
    store(out + 2, _mm_unpacklo_epi64(a1, b1));
    store(out + 3, _mm_unpackhi_epi64(a1, b1));
  }
}

#endif

// Bytes of `n` pixels of data (whole bytes only where the caller asks for them).
inline size_t DataBytes(uint32_t psm, uint64_t n)
{
  return static_cast<size_t>(n * TransferBits(psm) / 8);
}

// Rows [r0, r1) of the rectangle, each row's data `pitch` bytes after the previous one.
void RowsSerial(GsMemory& m, const TransferRect& r, uint32_t r0, uint32_t r1, const uint8_t* src,
                size_t pitch)
{
  for (uint32_t row = r0; row < r1; row++, src += pitch)
    Span(m, r.psm, RowOf(r.psm, r.bp, r.bw, r.y + row), r.x, r.w, src);
}

// Rows [r0, r1) with the block-aligned columns of block-aligned rows a block at a time.
void RowsByBlocks(GsMemory& m, const TransferRect& r, uint32_t r0, uint32_t r1, const uint8_t* src,
                  size_t pitch)
{
#ifdef GS_HAVE_SHUFFLE
  const BlockShuffle* s = HaveShuffle() ? ShuffleFor(r.psm) : nullptr;
  if (s)
  {
    const uint32_t bh = s->block_h, bw = s->block_w;
    const uint32_t elem_bytes = GetPsmInfo(r.psm).bpp / 8;
    const bool interleave32 = elem_bytes == 4;
    // Screen-sized uploads (the whole rectangle, not this band) are written past the cache.
    const bool stream = uint64_t{r.w} * r.h * 4 >= (512u << 10);
    const uint32_t ya = std::min(r1, r0 + (bh - (r.y + r0) % bh) % bh); // first block-aligned row
    const uint32_t yb = ya + (r1 - ya) / bh * bh;
    const uint32_t xa = std::min(r.w, (bw - r.x % bw) % bw); // first block-aligned column
    const uint32_t xb = xa + (r.w - xa) / bw * bw;
    RowsSerial(m, r, r0, ya, src, pitch);
    const uint8_t* p = src + (ya - r0) * pitch;
    for (uint32_t row = ya; row < yb; row += bh, p += bh * pitch)
    {
      const uint32_t by = r.y + row;
      for (uint32_t k = 0; k < bh; k++)
      {
        // The unaligned edges of each row.
        const RowAddr a = RowOf(r.psm, r.bp, r.bw, by + k);
        Span(m, r.psm, a, r.x, xa, p + k * pitch);
        Span(m, r.psm, a, r.x + xb, r.w - xb, p + k * pitch + DataBytes(r.psm, xb));
      }
      const RowAddr a = RowOf(r.psm, r.bp, r.bw, by);
      // The element at a block's top-left corner starts the block (256-byte aligned).
      if (interleave32 && stream)
      {
        for (uint32_t col = xa; col < xb; col += bw)
          ShuffleBlock32<true>(p + col * 4, pitch,
                               m.Bytes() + static_cast<size_t>(a.At(r.x + col)) * 4);
        _mm_sfence();
      }
      else if (interleave32)
        for (uint32_t col = xa; col < xb; col += bw)
          ShuffleBlock32<false>(p + col * 4, pitch,
                                m.Bytes() + static_cast<size_t>(a.At(r.x + col)) * 4);
      else
        for (uint32_t col = xa; col < xb; col += bw)
          ShuffleBlock(*s, p + col * elem_bytes, pitch,
                       m.Bytes() + static_cast<size_t>(a.At(r.x + col)) * elem_bytes);
    }
    RowsSerial(m, r, yb, r1, src + (yb - r0) * pitch, pitch);
    return;
  }
#endif
  RowsSerial(m, r, r0, r1, src, pitch);
}

// True when every pixel of the rectangle has its own address: inside the buffer's width and
// below the top of memory, so rows and blocks may be written in any order.
bool PixelsDistinct(const TransferRect& r)
{
  const PsmInfo info = GetPsmInfo(r.psm);
  const uint32_t across = PagesAcross(r.psm, r.bw);
  if (across == 0 || r.x + r.w > across * info.page_w)
    return false;
  const uint64_t page_rows = (r.y + r.h + info.page_h - 1) / info.page_h;
  return uint64_t{r.bp} * BLOCK_BYTES + page_rows * across * PAGE_BYTES <= LOCAL_MEMORY_SIZE;
}
} // namespace

bool CanTransferSpans(const TransferRect& r)
{
  switch (r.psm)
  {
  case PSMCT32:
  case PSMCT24:
  case PSMCT16:
  case PSMCT16S:
  case PSMT8:
  case PSMT4:
  case PSMZ32:
  case PSMZ24:
  case PSMZ16:
  case PSMZ16S:
    return r.x + r.w <= 2048 && r.y + r.h <= 2048;
  default:
    return false;
  }
}

void WriteSpan(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t col, uint32_t n,
               const uint8_t* src)
{
  Span(m, r.psm, RowOf(r.psm, r.bp, r.bw, r.y + row), r.x + col, n, src);
}

void ReadSpan(const GsMemory& m, const TransferRect& r, uint32_t row, uint32_t col, uint32_t n,
              uint8_t* dst)
{
  const RowAddr a = RowOf(r.psm, r.bp, r.bw, r.y + row);
  const uint32_t x0 = r.x + col;
  switch (r.psm)
  {
  case PSMCT32:
    ReadSpanOf<PSMCT32>(m, a, x0, n, dst);
    break;
  case PSMZ32:
    ReadSpanOf<PSMZ32>(m, a, x0, n, dst);
    break;
  case PSMCT24:
    ReadSpanOf<PSMCT24>(m, a, x0, n, dst);
    break;
  case PSMZ24:
    ReadSpanOf<PSMZ24>(m, a, x0, n, dst);
    break;
  case PSMT8:
    ReadSpanOf<PSMT8>(m, a, x0, n, dst);
    break;
  case PSMT4:
    ReadSpanOf<PSMT4>(m, a, x0, n, dst);
    break;
  default:
    ReadSpanOf<PSMCT16>(m, a, x0, n, dst);
    break;
  }
}

void WriteRows(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t rows, const uint8_t* src,
               RowPool* pool)
{
  const size_t pitch = DataBytes(r.psm, r.w);
  if (!PixelsDistinct(r))
  {
    RowsSerial(m, r, row, row + rows, src, pitch);
    return;
  }
  // Bands of a quarter page row: whole blocks of every mode, so a band's blocks are its own.
  const uint32_t unit = GetPsmInfo(r.psm).page_h / 4;
  const uint32_t first = row + std::min(rows, (unit - (r.y + row) % unit) % unit);
  const uint32_t units = (row + rows - first) / unit;
  if (!pool || !pool->RunsBeside() || units < pool->Bands() || pitch * rows < 65536)
  {
    RowsByBlocks(m, r, row, row + rows, src, pitch);
    return;
  }
  RowsByBlocks(m, r, row, first, src, pitch);
  const uint32_t last = first + units * unit;
  pool->Run(0, static_cast<int>(units),
            [&](int u0, int u1, unsigned)
            {
              const uint32_t r0 = first + static_cast<uint32_t>(u0) * unit,
                             r1 = first + static_cast<uint32_t>(u1) * unit;
              RowsByBlocks(m, r, r0, r1, src + (r0 - row) * pitch, pitch);
            });
  RowsByBlocks(m, r, last, row + rows, src + (last - row) * pitch, pitch);
}
void CopyRect(GsMemory& m, const TransferRect& from, const TransferRect& to)
{
  const uint32_t w = from.w, h = from.h;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      pixels[y * w + x] =
          m.ReadPixel(from.psm, (from.x + x) & 2047, (from.y + y) & 2047, from.bp, from.bw);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      m.WritePixel(to.psm, (to.x + x) & 2047, (to.y + y) & 2047, to.bp, to.bw, pixels[y * w + x]);
}
} // namespace console::hw::gs
