// sndbank_builder.h -- builds the port programs' sound banks from PCM: the ".sh" header (sound
// entries, records, sizes), the ".sb" sample data for SPU2 memory and the ".ss" stream data,
// with the sound processor's ADPCM; and reads 16-bit PCM WAV files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mksndbank
{
using Bytes = std::vector<uint8_t>;

struct Pcm
{
  uint32_t rate = 48000;
  int channels = 1;
  std::vector<int16_t> samples; // interleaved
};

// An entry flag of the boat build: the sound loops; its samples are encoded as a loop.
constexpr uint32_t kLoops = 0x20000;
// The kinds of a bank's entries (word 0): a sample, a stereo pair (the two sample entries before
// it), a multi-part sound (up to five sounds played one after another on one voice) and an alias
// (another sound's entry, in this bank or another).
constexpr uint32_t kSample = 0, kPair = 1, kMultiPart = 2, kAlias = 4;
constexpr uint32_t kNoPart = 0xFFFFFFFFu;
constexpr int kParts = 5;
using Parts = std::array<uint32_t, kParts>;

// A sound of the bank. A sample: mono gives one entry, stereo a left and a right entry followed
// by the pair entry that names them. A multi-part sound or an alias holds no samples: its entry
// names sound ids (bank * 65,536 + index; kNoPart for none).
struct SoundInput
{
  Pcm pcm;
  uint32_t flags = 0; // 0x100: effect (prefer core 1, send to the effect); kLoops: loops
  uint32_t kind = kSample;
  Parts parts{kNoPart, kNoPart, kNoPart, kNoPart, kNoPart}; // kMultiPart's parts; kAlias: [0]
};
SoundInput MultiPart(const Parts& parts);
SoundInput Alias(uint32_t target);

struct Bank
{
  Bytes sh, sb, ss;
};

// The bank's files. Entries are numbered in input order (a stereo input takes three, the others
// one), so sound id = bank * 65,536 + index. stream (may be empty) becomes the ".ss" as ADPCM.
Bank BuildBank(int bank, const std::vector<SoundInput>& sounds, const Pcm& stream);

// Reads a RIFF WAV of 16-bit PCM, mono or stereo; false with *error otherwise.
bool ReadWav(const Bytes& file, Pcm* out, std::string* error);
// Writes one (tests and demo content).
Bytes WriteWav(const Pcm& pcm);
} // namespace mksndbank
