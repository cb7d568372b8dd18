// pss_muxer.h -- packs an MPEG-2 video elementary stream and 16-bit stereo PCM into a PSS
// program stream: 2,048-byte packs, one packet each, video on stream 0xE0 and the audio on
// private stream 1 (sub-stream 0xA0, a 4-byte prefix) led by its 40-byte audio header, with
// the samples in 512-byte left and right halves as the SPU2's sound-data input plays them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psstools
{
constexpr int PACK_SIZE = 2048;
constexpr int AUDIO_INTERLEAVE = 512;

// Interleaves 16-bit stereo samples (L R L R ...) into 512-byte left and right halves; a short
// last block is padded with silence.
std::vector<uint8_t> InterleavePcm(const std::vector<int16_t>& stereo);
// The 40-byte audio header for `data_bytes` of interleaved 48 kHz stereo PCM.
std::vector<uint8_t> AudioHeader(uint32_t data_bytes, uint32_t rate);
// The program stream: video and the audio stream (header and data, possibly empty).
std::vector<uint8_t> MuxPss(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio);

// 16-bit stereo (or mono, doubled) samples and rate of a PCM WAV file; false with a message.
bool ReadWav(const std::string& path, std::vector<int16_t>* stereo, uint32_t* rate,
             std::string* error);
} // namespace psstools
