// mtt_builder.h -- builds streamed music files (".mtt"): interleave records of a 4-byte header
// {u16 channel count, u16 block size} followed by block size bytes of the left voice's ADPCM
// and block size bytes of the right voice's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkmtt
{
using Bytes = std::vector<uint8_t>;

// One stereo channel: left and right ADPCM of the same length (a multiple of 16), cut into
// records of block bytes per side (a positive multiple of 16); the last record holds the
// rest. Empty when the inputs do not fit that.
Bytes BuildMtt(const Bytes& left, const Bytes& right, uint32_t block);

// Encodes interleaved 16-bit stereo PCM (frames of left, right) and builds the file.
Bytes BuildMttFromPcm(const int16_t* pcm, size_t frames, uint32_t block);
} // namespace mkmtt
