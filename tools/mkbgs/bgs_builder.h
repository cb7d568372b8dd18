// bgs_builder.h -- builds ".bgs" sample banks: samples as sound-processor ADPCM back to back,
// then the 128-byte table whose records 0 and 1 give the sizes of the bank's two parts; and
// streamed banks, raw ADPCM in 8,192-byte pieces (a stereo piece: 4,096 bytes of the left
// channel, then 4,096 of the right).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkbgs
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t TABLE_SIZE = 128;
constexpr uint32_t STREAM_PIECE = 8192;

// A sample's data as the driver uploads it: mono, or the left channel's blocks followed by
// the right channel's (same length). frames of interleaved 16-bit PCM.
Bytes EncodeSample(const int16_t* pcm, size_t frames, int channels);
// A stream's data, padded with silence to whole pieces.
Bytes EncodeStream(const int16_t* pcm, size_t frames, int channels);

// A sample bank of two parts (the second one may be empty): each part's samples back to back.
Bytes BuildSampleBank(const std::vector<Bytes>& part0, const std::vector<Bytes>& part1 = {});
// A streamed bank: the streams back to back, in the order the client registers them.
Bytes BuildStreamBank(const std::vector<Bytes>& streams);

// 16-bit PCM of a WAV file; false when it is not one.
bool ReadWav(const std::string& path, std::vector<int16_t>* pcm, int* channels, int* rate);
} // namespace mkbgs
