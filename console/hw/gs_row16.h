// gs_row16.h -- a 16-bit block's row of 16 pixels loaded at once, as the read circuits and the
// texture reads of the rasteriser both take it.
#pragma once

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>

namespace console::hw::gs
{
// One row of a 16-bit block (16 pixels from a multiple of 16), from the halfword of its first
// pixel: pixels x and x + 8 share a word, and the words of pixels 0-1, 2-3, 4-5 and 6-7 are
// pairs four words apart. A column is aligned and holds the whole row, so the loads stay
// inside memory wherever the first pixel is.
// The row's two registers as loaded: [p0 p8 p1 p9 p2 p10 p3 p11] and [p4 p12 p5 p13 p6 p14 p7 p15].
inline void Row16Load(const uint16_t* h, __m128i& a, __m128i& b)
{
  a = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + 8)));
  b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + 16)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + 24)));
}

// Row16Load's registers in pixel order: [p0 .. p7] and [p8 .. p15].
inline void Row16Order(__m128i a, __m128i b, __m128i& left, __m128i& right)
{
  // To [p0 p1 p2 p3 p8 p9 p10 p11] and [p4 p5 p6 p7 p12 p13 p14 p15].
  a = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xD8), 0xD8), 0xD8);
  b = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0xD8), 0xD8), 0xD8);
  left = _mm_unpacklo_epi64(a, b);
  right = _mm_unpackhi_epi64(a, b);
}

// Four 16-bit pixels (one per 32-bit lane) as their RGB, each channel's five bits at its top.
inline __m128i Rgb16(__m128i x)
{
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x1F)), 3),
                                   _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x3E0)), 6)),
                      _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x7C00)), 9));
}

// Row16Load's 16 pixels in order through `expand` (four 32-bit lanes of halfwords in, RGBA
// out).
template <typename Expand> inline void Row16Put(__m128i a, __m128i b, uint32_t* out, Expand expand)
{
  __m128i left, right;
  Row16Order(a, b, left, right);
  const __m128i zero = _mm_setzero_si128();
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, expand(_mm_unpacklo_epi16(left, zero)));
  _mm_storeu_si128(o + 1, expand(_mm_unpackhi_epi16(left, zero)));
  _mm_storeu_si128(o + 2, expand(_mm_unpacklo_epi16(right, zero)));
  _mm_storeu_si128(o + 3, expand(_mm_unpackhi_epi16(right, zero)));
}

template <typename Expand> inline void Row16Expand(const uint16_t* h, uint32_t* out, Expand expand)
{
  __m128i a, b;
  Row16Load(h, a, b);
  Row16Put(a, b, out, expand);
}
} // namespace console::hw::gs
#endif
