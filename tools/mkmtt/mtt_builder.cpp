// mtt_builder.cpp -- streamed music files.
#include "tools/mkmtt/mtt_builder.h"

#include <algorithm>

#include "tools/spu2adpcm/adpcm_encode.h"

namespace mkmtt
{
mksndbank::Bytes BuildMusic(const mksndbank::Pcm& pcm, uint16_t blockSize)
{
  mksndbank::Bytes side[2];
  const auto channels = static_cast<size_t>(std::max(pcm.channels, 1));
  for (size_t c = 0; c < 2; ++c)
  {
    std::vector<int16_t> mono;
    for (size_t i = std::min(c, channels - 1); i < pcm.samples.size(); i += channels)
      mono.push_back(pcm.samples[i]);
    side[c] = tools::adpcm::Encode(mono.data(), mono.size(), false);
  }
  const size_t size = std::max(side[0].size(), side[1].size());
  const size_t records = (size + blockSize - 1) / blockSize;
  for (mksndbank::Bytes& s : side)
  {
    // Silent ADPCM blocks: shift 0, filter 0, flag 0, zero nibbles.
    s.resize(records * blockSize, 0);
  }
  mksndbank::Bytes out;
  for (size_t r = 0; r < records; ++r)
  {
    out.insert(out.end(), {1, 0, static_cast<uint8_t>(blockSize), static_cast<uint8_t>(blockSize >> 8)});
    for (const mksndbank::Bytes& s : side)
      out.insert(out.end(), s.begin() + static_cast<long>(r * blockSize),
                 s.begin() + static_cast<long>((r + 1) * blockSize));
  }
  return out;
}
} // namespace mkmtt
