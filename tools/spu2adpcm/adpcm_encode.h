// adpcm_encode.h -- a minimal encoder of 16-bit PCM into the sound processor's ADPCM blocks,
// for tests and benchmarks (tries every filter and shift per block, keeps the closest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools::adpcm
{
// Encodes count samples (padded with silence to whole 28-sample blocks). A one-shot ends with
// a loop end block without repeat (the voice stops there); a loop marks the first block as
// the loop start and the last as a repeating loop end, so the voice plays it for ever.
std::vector<uint8_t> Encode(const int16_t* pcm, size_t count, bool loop);

// Decodes blocks the way the sound processor does, without interpolation (for checks).
std::vector<int16_t> Decode(const uint8_t* blocks, size_t bytes);
} // namespace tools::adpcm
