// unzip_support.h -- inflate test helpers: test data, zlib compression, a DEFLATE bit writer.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace unzip_test
{
using Bytes = std::vector<uint8_t>;

// Kinds of input data the decoder must handle.
enum class DataKind
{
  TEXT,   // words and punctuation: short matches, skewed literals
  BINARY, // little-endian records with slowly changing fields
  RANDOM, // incompressible: stored blocks and literal-only codes
  RUNS,   // long runs of few bytes: distance-1 and long matches
  MIXED   // all of the above, interleaved in chunks
};

Bytes MakeData(DataKind kind, size_t size, uint32_t seed);

// Raw DEFLATE (no wrapper) of data by zlib at the given level and strategy.
Bytes ZlibCompress(const Bytes& data, int level, int strategy);

// Writes a raw DEFLATE stream bit by bit, for streams zlib would never produce.
class BitWriter
{
public:
  // n bits of value, least significant first (header fields and extra bits).
  void Put(uint32_t value, unsigned n);
  // A Huffman code of `length` bits, most significant bit first as the format sends codes.
  void PutCode(uint32_t code, unsigned length);
  // Pads to a byte boundary with zero bits.
  void Align();
  void PutByte(uint8_t b) { Put(b, 8); }
  Bytes Finish();

private:
  Bytes m_bytes;
  uint32_t m_bits = 0;
  unsigned m_count = 0;
};

// Canonical codes for a list of code lengths (0 = no code).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// Symbol and extra bits of a match length (3-258) and distance (1-32768).
struct CodedValue
{
  unsigned symbol;
  uint32_t extra;
  unsigned extraBits;
};
CodedValue LengthCode(unsigned length);
CodedValue DistanceCode(unsigned distance);

// Writes fixed-code symbols: literals, matches and the end of block.
void PutFixedLiteral(BitWriter& w, unsigned symbol);
void PutFixedMatch(BitWriter& w, unsigned length, unsigned distance);

// A dynamic block header for the given literal/length and distance lengths, sent under a
// code-length code of sixteen 4-bit codes (symbols 0-15, no repeats). Returns nothing; the
// caller then writes codes from CanonicalCodes of the same lengths.
void PutDynamicHeader(BitWriter& w, bool last, const std::vector<uint8_t>& litLengths,
                      const std::vector<uint8_t>& distLengths);
} // namespace unzip_test
