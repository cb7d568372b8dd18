// mpeg_picture.cpp -- decoded pictures to 32-bit macroblocks for sceMpegGetPicture.
#include "console/ee/mpeg_local.h"

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace console::ee::mpeg
{
namespace
{
uint8_t Clamp(int v)
{
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One macroblock row: 16 luma samples and the 8 chroma samples of each plane they share.
void RowScalar(const uint8_t* yl, const uint8_t* ul, const uint8_t* vl, uint32_t* out)
{
  for (int col = 0; col < 16; col++)
  {
    const int c = (yl[col] - 16) * 298;
    const int u = ul[col / 2] - 128;
    const int v = vl[col / 2] - 128;
    const uint8_t r = Clamp((c + 409 * v + 128) >> 8);
    const uint8_t g = Clamp((c - 100 * u - 208 * v + 128) >> 8);
    const uint8_t b = Clamp((c + 516 * u + 128) >> 8);
    out[col] = r | uint32_t{g} << 8 | uint32_t{b} << 16 | 0x80000000u;
  }
}

#ifdef __SSE2__
// Eight pixels in 16-bit lanes: y - 16 and their chroma - 128, each chroma sample repeated
// for its two pixels. Every product and sum is made exactly in 32 bits (pairs multiplied and
// added), shifted as the scalar path shifts, and saturated to 0..255 by the packs.
struct Channels
{
  __m128i r, g, b; // eight signed 16-bit results each
};

Channels Convert8(__m128i y, __m128i u, __m128i v)
{
  const __m128i round = _mm_set1_epi32(128);
  const __m128i k_yv = _mm_set_epi16(409, 298, 409, 298, 409, 298, 409, 298);
  const __m128i k_yu_g = _mm_set_epi16(-100, 298, -100, 298, -100, 298, -100, 298);
  const __m128i k_v1_g = _mm_set_epi16(128, -208, 128, -208, 128, -208, 128, -208);
  const __m128i k_yu_b = _mm_set_epi16(516, 298, 516, 298, 516, 298, 516, 298);
  const __m128i one = _mm_set1_epi16(1);
  __m128i r[2], g[2], b[2];
  for (int half = 0; half < 2; half++)
  {
    const __m128i yv = half ? _mm_unpackhi_epi16(y, v) : _mm_unpacklo_epi16(y, v);
    const __m128i yu = half ? _mm_unpackhi_epi16(y, u) : _mm_unpacklo_epi16(y, u);
    const __m128i v1 = half ? _mm_unpackhi_epi16(v, one) : _mm_unpacklo_epi16(v, one);
    r[half] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, k_yv), round), 8);
    g[half] =
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k_yu_g), _mm_madd_epi16(v1, k_v1_g)), 8);
    b[half] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k_yu_b), round), 8);
  }
  return {_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(g[0], g[1]), _mm_packs_epi32(b[0], b[1])};
}

void RowSse2(const uint8_t* yl, const uint8_t* ul, const uint8_t* vl, uint32_t* out)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yl));
  const __m128i u16 =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ul)), zero),
                    _mm_set1_epi16(128));
  const __m128i v16 =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vl)), zero),
                    _mm_set1_epi16(128));
  const __m128i y_bias = _mm_set1_epi16(16);
  const Channels lo = Convert8(_mm_sub_epi16(_mm_unpacklo_epi8(y8, zero), y_bias),
                               _mm_unpacklo_epi16(u16, u16), _mm_unpacklo_epi16(v16, v16));
  const Channels hi = Convert8(_mm_sub_epi16(_mm_unpackhi_epi8(y8, zero), y_bias),
                               _mm_unpackhi_epi16(u16, u16), _mm_unpackhi_epi16(v16, v16));
  const __m128i r = _mm_packus_epi16(lo.r, hi.r);
  const __m128i g = _mm_packus_epi16(lo.g, hi.g);
  const __m128i b = _mm_packus_epi16(lo.b, hi.b);
  const __m128i a = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i rg_lo = _mm_unpacklo_epi8(r, g), rg_hi = _mm_unpackhi_epi8(r, g);
  const __m128i ba_lo = _mm_unpacklo_epi8(b, a), ba_hi = _mm_unpackhi_epi8(b, a);
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(rg_lo, ba_lo));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rg_lo, ba_lo));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rg_hi, ba_hi));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rg_hi, ba_hi));
}
#endif

template <void (*ROW)(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*)>
void Write(const PlanarPicture& p, uint32_t* out)
{
  for (int mx = 0; mx < p.width / 16; mx++)
    for (int my = 0; my < p.height / 16; my++)
      for (int row = 0; row < 16; row++)
      {
        const int y = my * 16 + row;
        const uint8_t* yl = p.y + static_cast<size_t>(y) * p.y_stride + mx * 16;
        const uint8_t* ul = p.u + static_cast<size_t>(y / 2) * p.c_stride + mx * 8;
        const uint8_t* vl = p.v + static_cast<size_t>(y / 2) * p.c_stride + mx * 8;
        ROW(yl, ul, vl, out);
        out += 16;
      }
}
} // namespace

void WriteMacroblocksScalar(const PlanarPicture& picture, uint32_t* out)
{
  Write<RowScalar>(picture, out);
}

void WriteMacroblocks(const PlanarPicture& picture, uint32_t* out)
{
#ifdef __SSE2__
  Write<RowSse2>(picture, out);
#else
  Write<RowScalar>(picture, out);
#endif
}
} // namespace console::ee::mpeg
