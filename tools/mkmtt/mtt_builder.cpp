// mtt_builder.cpp -- interleave records of a streamed music file.
#include "tools/mkmtt/mtt_builder.h"

#include "tools/spu2adpcm/adpcm_encode.h"

namespace mkmtt
{
Bytes BuildMtt(const Bytes& left, const Bytes& right, uint32_t block)
{
  if (left.size() != right.size() || left.size() % 16 != 0 || block == 0 || block % 16 != 0 ||
      block > 0xFFFF)
    return {};
  Bytes out;
  for (size_t at = 0; at < left.size(); at += block)
  {
    const size_t n = left.size() - at < block ? left.size() - at : block;
    out.push_back(1);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), left.begin() + static_cast<std::ptrdiff_t>(at),
               left.begin() + static_cast<std::ptrdiff_t>(at + n));
    out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(at),
               right.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return out;
}

Bytes BuildMttFromPcm(const int16_t* pcm, size_t frames, uint32_t block)
{
  std::vector<int16_t> l(frames), r(frames);
  for (size_t i = 0; i < frames; ++i)
  {
    l[i] = pcm[2 * i];
    r[i] = pcm[2 * i + 1];
  }
  return BuildMtt(tools::adpcm::Encode(l.data(), frames, false),
                  tools::adpcm::Encode(r.data(), frames, false), block);
}
} // namespace mkmtt
