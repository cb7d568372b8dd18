// adpcm_encode.cpp -- the minimal ADPCM encoder and reference decoder.
#include "tools/spu2adpcm/adpcm_encode.h"

#include <algorithm>
#include <cstring>

namespace tools::adpcm
{
namespace
{
constexpr int SAMPLES = 28;
constexpr int32_t FILTER_POS[5] = {0, 60, 115, 98, 122};
constexpr int32_t FILTER_NEG[5] = {0, 0, -52, -55, -60};

int32_t Clamp16(int32_t v)
{
  return std::clamp(v, -32768, 32767);
}

int32_t Expand(int nibble, int shift)
{
  return static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
}

struct Trial
{
  int64_t error = 0;
  uint8_t nibbles[SAMPLES] = {};
  int32_t p1 = 0, p2 = 0;
};

Trial Try(const int16_t* x, int filter, int shift, int32_t p1, int32_t p2)
{
  Trial t;
  const int32_t fp = FILTER_POS[filter], fn = FILTER_NEG[filter];
  const int32_t unit = 1 << (12 - shift);
  for (int i = 0; i < SAMPLES; ++i)
  {
    const int32_t pred = (p1 * fp + p2 * fn + 32) >> 6;
    const int32_t residual = x[i] - pred;
    const int32_t q =
        residual >= 0 ? (residual + unit / 2) / unit : -((-residual + unit / 2) / unit);
    const int nibble = std::clamp(q, -8, 7);
    const int32_t s = Clamp16(Expand(nibble & 0xF, shift) + pred);
    const int64_t d = x[i] - s;
    t.error += d * d;
    t.nibbles[i] = static_cast<uint8_t>(nibble & 0xF);
    p2 = p1;
    p1 = s;
  }
  t.p1 = p1;
  t.p2 = p2;
  return t;
}
} // namespace

std::vector<uint8_t> Encode(const int16_t* pcm, size_t count, bool loop)
{
  const size_t blocks = std::max<size_t>(1, (count + SAMPLES - 1) / SAMPLES);
  std::vector<uint8_t> out(blocks * 16);
  int32_t p1 = 0, p2 = 0;
  for (size_t b = 0; b < blocks; ++b)
  {
    int16_t x[SAMPLES] = {};
    for (int i = 0; i < SAMPLES; ++i)
      if (b * SAMPLES + i < count)
        x[i] = pcm[b * SAMPLES + i];
    // The first block does not predict: the voice reaches it with other history when looping.
    const int filters = b == 0 ? 1 : 5;
    Trial best;
    int best_filter = 0, best_shift = 0;
    bool first = true;
    for (int f = 0; f < filters; ++f)
      for (int shift = 0; shift <= 12; ++shift)
      {
        const Trial t = Try(x, f, shift, p1, p2);
        if (first || t.error < best.error)
        {
          best = t;
          best_filter = f;
          best_shift = shift;
          first = false;
        }
      }
    uint8_t* block = &out[b * 16];
    block[0] = static_cast<uint8_t>(best_filter << 4 | best_shift);
    uint8_t flags = 0;
    if (loop && b == 0)
      flags |= 0x04;
    if (b + 1 == blocks)
      flags |= loop ? 0x03 : 0x01;
    block[1] = flags;
    for (int i = 0; i < SAMPLES; i += 2)
      block[2 + i / 2] = static_cast<uint8_t>(best.nibbles[i] | best.nibbles[i + 1] << 4);
    p1 = best.p1;
    p2 = best.p2;
  }
  return out;
}

std::vector<int16_t> Decode(const uint8_t* blocks, size_t bytes)
{
  std::vector<int16_t> out;
  int32_t p1 = 0, p2 = 0;
  for (size_t b = 0; b + 16 <= bytes; b += 16)
  {
    int shift = blocks[b] & 0xF;
    if (shift > 12)
      shift = 9;
    int filter = (blocks[b] >> 4) & 7;
    if (filter > 4)
      filter = 0;
    for (int i = 0; i < SAMPLES; ++i)
    {
      const int nibble = (blocks[b + 2 + i / 2] >> ((i & 1) * 4)) & 0xF;
      const int32_t pred = (p1 * FILTER_POS[filter] + p2 * FILTER_NEG[filter] + 32) >> 6;
      const int32_t s = Clamp16(Expand(nibble, shift) + pred);
      out.push_back(static_cast<int16_t>(s));
      p2 = p1;
      p1 = s;
    }
  }
  return out;
}
} // namespace tools::adpcm
