// mtt_builder.h -- builds streamed music files (".mtt"): interleave records of one stereo
// channel, each a header {u16 channel count 1, u16 block size} followed by block size bytes
// of the left voice's ADPCM and as many of the right voice's.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mksndbank/sndbank_builder.h"

namespace mkmtt
{
constexpr uint16_t DEFAULT_BLOCK = 4096;

// Stereo (or mono, played on both voices) PCM to a music file; blockSize is a positive
// multiple of 16. The last record is padded with silent blocks.
mksndbank::Bytes BuildMusic(const mksndbank::Pcm& pcm, uint16_t blockSize = DEFAULT_BLOCK);
} // namespace mkmtt
