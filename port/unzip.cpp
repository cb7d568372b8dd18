// unzip.cpp -- raw DEFLATE decoder: table-driven, bounded by its source and destination.
#include "port/unzip.h"

#include "port/port_program.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
static_assert(std::endian::native == std::endian::little,
              "the bit buffer loads little-endian words");

// ---- Lookup-table entries ----
// A table of 2^k entries is indexed by the next k bits of input, least significant bit first.
// Each entry is one word:
//   bits 0-4   bits to drop: the code's length at this level plus its extra bits
//              (a sub-table link: the root size)
//   bits 8-11  the code's length at this level (a link: the sub-table's index bits)
//   bit 12     literal byte, or a code-length symbol
//   bit 13     exceptional: end of block, sub-table link or invalid code
//   bit 14     end of block
//   bit 15     sub-table link
//   bits 16-31 literal, length base, distance base, code-length symbol or sub-table start
constexpr uint32_t ENTRY_LITERAL = 1u << 12;
constexpr uint32_t ENTRY_EXCEPTIONAL = 1u << 13;
constexpr uint32_t ENTRY_END = 1u << 14;
constexpr uint32_t ENTRY_LINK = 1u << 15;
constexpr uint32_t ENTRY_INVALID = ENTRY_EXCEPTIONAL;

constexpr uint32_t MakeEntry(uint32_t value, uint32_t length, uint32_t extra, uint32_t flags)
{
  return value << 16 | length << 8 | flags | (length + extra);
}

// Root sizes. The literal/length root is wide so that nearly every code resolves in one lookup;
// the largest tables any code set can need at these roots (sub-tables included) are given
// beside them.
constexpr unsigned LITLEN_ROOT = 11;
constexpr unsigned LITLEN_ENOUGH = 2342;
constexpr unsigned DIST_ROOT = 8;
constexpr unsigned DIST_ENOUGH = 402;
constexpr unsigned PRECODE_ROOT = 7;
constexpr unsigned PRECODE_ENOUGH = 128;

constexpr unsigned MAX_LITLEN_CODES = 286;
constexpr unsigned MAX_DIST_CODES = 30;
constexpr unsigned FIXED_LITLEN_CODES = 288;
constexpr unsigned END_OF_BLOCK = 256;

// The fast loop runs while two bulk refills and a whole match (258 bytes plus the up to 15
// bytes a word-wise copy writes past it, after three literals) fit without checks.
constexpr ptrdiff_t FAST_INPUT_MARGIN = 16;
constexpr ptrdiff_t FAST_OUTPUT_MARGIN = 3 + 258 + 16;

// Tables of the format: code-length code order, length and distance bases and extra bits.
constexpr uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Size of the scratch block that every table and length array of a block is carved from. A
// dynamic block at its largest takes its 316 code lengths, both tables, and while a table is
// built the symbols sorted by code length, so the block never runs out.
constexpr int32_t UNZIP_SCRATCH_SIZE = 12000;
static_assert(320 + 4 * (LITLEN_ENOUGH + DIST_ENOUGH) + 2 * 288 <= UNZIP_SCRATCH_SIZE);

// Decoder state: one decode at a time.
struct UnzipState
{
  const uint8_t* inPos; // next source byte to take into the bit buffer
  const uint8_t* inEnd; // one past the last source byte
  uint8_t* outStart;    // the destination: the history that matches copy from
  uint8_t* outPos;      // next byte to write
  uint8_t* outEnd;      // one past the last byte the destination holds
  uint64_t bitBuffer;   // bits not yet used, least significant first; bits above bitCount
                        // are either zero or copies of the source bytes at inPos on
  uint32_t bitCount;    // valid bits in bitBuffer, at most 63
  uint32_t noInputBits; // zero bits appended past the end of the source, all still unused
                        // while noInputBits <= bitCount
  uint8_t* scratchBase;
  int32_t scratchSize;
  int32_t scratchUsed;
};

UnzipState s_unzip;
alignas(64) uint8_t s_scratch[UNZIP_SCRATCH_SIZE];

enum class CodeKind
{
  LITLEN,
  DIST,
  PRECODE
};

inline uint64_t Load64(const uint8_t* p)
{
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Copy16(uint8_t* dst, const uint8_t* src)
{
  uint8_t v[16];
  std::memcpy(v, src, sizeof v);
  std::memcpy(dst, v, sizeof v);
}

inline void Copy8(uint8_t* dst, const uint8_t* src)
{
  uint64_t v;
  std::memcpy(&v, src, sizeof v);
  std::memcpy(dst, &v, sizeof v);
}

// Copies a match of `length` bytes from `distance` back, the pattern repeating where the two
// overlap. May write up to 15 bytes past the match; the fast loop leaves room for that.
inline void CopyMatch(uint8_t* out, uint32_t distance, uint32_t length)
{
  const uint8_t* src = out - distance;
  uint8_t* const end = out + length;
  if (distance >= 16)
  {
    // Each 16-byte read lies wholly in bytes already written.
    do
    {
      Copy16(out, src);
      out += 16;
      src += 16;
    } while (out < end);
  }
  else if (distance >= 8)
  {
    do
    {
      Copy8(out, src);
      Copy8(out + 8, src + 8);
      out += 16;
      src += 16;
    } while (out < end);
  }
  else if (distance == 1)
  {
    const uint64_t v = src[0] * 0x0101010101010101ull;
    do
    {
      std::memcpy(out, &v, sizeof v);
      std::memcpy(out + 8, &v, sizeof v);
      out += 16;
    } while (out < end);
  }
  else
  {
    // Short periods: each word's first `distance` bytes are final, so step by the period.
    do
    {
      Copy8(out, src);
      out += distance;
      src += distance;
    } while (out < end);
  }
}

// ---- Scratch allocator ----

// Resets the allocator over a block.
void unzipInitHeap(uint8_t* base, int32_t size)
{
  s_unzip.scratchBase = base;
  s_unzip.scratchSize = size;
  s_unzip.scratchUsed = 0;
}

// Hands out the next `size` bytes of the scratch block (8-byte aligned), or null when the block
// is used up; there is no free, resetting scratchUsed releases everything above it.
void* unzipAlloc(int32_t size)
{
  const int32_t start = s_unzip.scratchUsed;
  const int32_t used = start + ((size + 7) & ~7);
  if (used > s_unzip.scratchSize)
  {
    std::printf("Out of memory while unzipping!");
    return nullptr;
  }
  s_unzip.scratchUsed = used;
  return s_unzip.scratchBase + start;
}

template <typename T> T* unzipAllocArray(unsigned count)
{
  return static_cast<T*>(unzipAlloc(static_cast<int32_t>(count * sizeof(T))));
}

// ---- Bit input ----

// The input hook once the source is used up: supplies a zero byte and counts it, so that a
// stream which goes on to use those bits can be told from one whose lookahead merely reaches
// past its end.
inline uint32_t unzipNoInput()
{
  s_unzip.noInputBits += 8;
  return 0;
}

// Tops a bit buffer up to at least 56 bits: a whole word while eight source bytes remain, then
// byte by byte, then zero bytes.
inline void unzipRefillBits(uint64_t& bitBuffer, uint32_t& bitCount, const uint8_t*& in,
                            const uint8_t* inEnd)
{
  if (inEnd - in >= 8)
  {
    bitBuffer |= Load64(in) << bitCount;
    in += (63 - bitCount) >> 3;
    bitCount |= 56;
    return;
  }
  while (bitCount <= 55)
  {
    const uint32_t byte = in != inEnd ? *in++ : unzipNoInput();
    bitBuffer |= static_cast<uint64_t>(byte) << bitCount;
    bitCount += 8;
  }
}

// Tops the decoder's bit buffer up.
void unzipRefill()
{
  UnzipState& s = s_unzip;
  unzipRefillBits(s.bitBuffer, s.bitCount, s.inPos, s.inEnd);
}

// Takes the next n bits (n <= 16).
uint32_t unzipGetBits(unsigned n)
{
  UnzipState& s = s_unzip;
  if (s.bitCount < n)
    unzipRefill();
  const uint32_t v = static_cast<uint32_t>(s.bitBuffer) & ((1u << n) - 1);
  s.bitBuffer >>= n;
  s.bitCount -= n;
  return v;
}

// True once the decode has used bits beyond the end of the source.
inline bool unzipPastEnd()
{
  return s_unzip.noInputBits > s_unzip.bitCount;
}

// ---- Table building ----

template <CodeKind KIND> uint32_t unzipSymbolEntry(unsigned symbol, unsigned length)
{
  switch (KIND)
  {
  case CodeKind::PRECODE:
    return MakeEntry(symbol, length, 0, ENTRY_LITERAL);
  case CodeKind::LITLEN:
    if (symbol < END_OF_BLOCK)
      return MakeEntry(symbol, length, 0, ENTRY_LITERAL);
    if (symbol == END_OF_BLOCK)
      return MakeEntry(0, length, 0, ENTRY_EXCEPTIONAL | ENTRY_END);
    if (symbol < MAX_LITLEN_CODES)
      return MakeEntry(LENGTH_BASE[symbol - 257], length, LENGTH_EXTRA[symbol - 257], 0);
    break;
  case CodeKind::DIST:
    if (symbol < MAX_DIST_CODES)
      return MakeEntry(DIST_BASE[symbol], length, DIST_EXTRA[symbol], 0);
    break;
  }
  // Codes 286-287 and distances 30-31 exist in the fixed code but never occur in valid data.
  return MakeEntry(0, length, 0, ENTRY_INVALID);
}

// Builds the lookup table of `count` code lengths (0-15) into `table` (room for tableSize
// entries) with a root of `root` bits. Returns 0; 1 when the code set is incomplete, unless it
// is a single 1-bit code; 2 when it over-subscribes the code space; 3 when the tables do not
// fit. A set with no codes gives a root that only holds invalid entries. The root size is fixed
// per kind of code so that the decoder's masks are constants.
template <CodeKind KIND>
int unzipBuildTable(const uint8_t* lengths, unsigned count, unsigned root, uint32_t* table,
                    unsigned tableSize)
{
  unsigned lengthCount[16] = {};
  for (unsigned i = 0; i < count; i++)
    lengthCount[lengths[i]]++;
  lengthCount[0] = 0;
  unsigned maxLength = 15;
  while (maxLength > 0 && lengthCount[maxLength] == 0)
    maxLength--;
  const unsigned rootSize = 1u << root;
  if (maxLength == 0)
  {
    std::fill(table, table + rootSize, ENTRY_INVALID);
    return 0;
  }

  int left = 1;
  for (unsigned len = 1; len <= 15; len++)
  {
    left = (left << 1) - static_cast<int>(lengthCount[len]);
    if (left < 0)
      return 2;
  }
  const int result = left > 0 && maxLength != 1 ? 1 : 0;

  // Symbols sorted by code length, then by value: the canonical code order.
  const int32_t mark = s_unzip.scratchUsed;
  uint16_t* sorted = unzipAllocArray<uint16_t>(count);
  if (!sorted)
    return 3;
  unsigned offset[16];
  offset[1] = 0;
  for (unsigned len = 1; len < 15; len++)
    offset[len + 1] = offset[len] + lengthCount[len];
  unsigned total = 0;
  for (unsigned symbol = 0; symbol < count; symbol++)
    if (lengths[symbol] != 0)
    {
      sorted[offset[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
      total++;
    }

  const unsigned rootMask = rootSize - 1;
  unsigned remaining[16];
  std::copy(lengthCount, lengthCount + 16, remaining);
  // Next canonical code after `code` of `len` bits, both in bit-reversed form; the result is
  // also the right start for the codes one bit longer.
  auto nextCode = [](unsigned code, unsigned len)
  {
    unsigned step = 1u << (len - 1);
    while (code & step)
      step >>= 1;
    return step != 0 ? (code & (step - 1)) + step : 0;
  };

  // Codes up to the root size, shortest first, into a table that doubles with each length: the
  // copy repeats every shorter code's entry for the new index bit, and a gap of an incomplete
  // set stays invalid. `code` is the current code bit-reversed, as the input delivers it.
  unsigned code = 0;
  unsigned k = 0;
  table[0] = ENTRY_INVALID;
  for (unsigned len = 1; len <= root; len++)
  {
    std::memcpy(table + (1u << (len - 1)), table, (1u << (len - 1)) * sizeof(uint32_t));
    for (; remaining[len] != 0; remaining[len]--, k++)
    {
      table[code] = unzipSymbolEntry<KIND>(sorted[k], len);
      code = nextCode(code, len);
    }
  }

  // Longer codes go into a sub-table for their first root bits, made just large enough for the
  // codes that share that prefix.
  unsigned used = rootSize;
  unsigned prefix = ~0u;
  unsigned subStart = 0;
  unsigned subBits = 0;
  int status = result;
  for (; k < total; k++)
  {
    const unsigned symbol = sorted[k];
    const unsigned len = lengths[symbol];
    if ((code & rootMask) != prefix)
    {
      prefix = code & rootMask;
      subBits = len - root;
      int room = 1 << subBits;
      while (subBits + root < maxLength)
      {
        room -= static_cast<int>(remaining[subBits + root]);
        if (room <= 0)
          break;
        subBits++;
        room <<= 1;
      }
      if (used + (1u << subBits) > tableSize)
      {
        status = 3;
        break;
      }
      subStart = used;
      used += 1u << subBits;
      if (left > 0)
        std::fill(table + subStart, table + used, ENTRY_INVALID);
      table[prefix] = subStart << 16 | subBits << 8 | ENTRY_EXCEPTIONAL | ENTRY_LINK | root;
    }
    const uint32_t entry = unzipSymbolEntry<KIND>(symbol, len - root);
    for (unsigned i = code >> root; i < (1u << subBits); i += 1u << (len - root))
      table[subStart + i] = entry;
    remaining[len]--;
    code = nextCode(code, len);
  }
  s_unzip.scratchUsed = mark;
  return status;
}

// ---- Decoding ----

// Decodes one block's codes up to its end-of-block code. Returns 0, or 1 on bad data: an invalid
// code, a distance before the start of the output, output beyond the destination, or bits used
// past the end of the source.
int unzipInflateCodes(const uint32_t* tables)
{
  const uint32_t* const litTable = tables;
  const uint32_t* const distTable = tables + LITLEN_ENOUGH;
  UnzipState& s = s_unzip;
  const uint8_t* in = s.inPos;
  const uint8_t* const inEnd = s.inEnd;
  uint8_t* out = s.outPos;
  uint8_t* const outStart = s.outStart;
  uint8_t* const outEnd = s.outEnd;
  uint64_t bitBuffer = s.bitBuffer;
  uint32_t bitCount = s.bitCount;
  constexpr uint32_t LIT_MASK = (1u << LITLEN_ROOT) - 1;
  constexpr uint32_t DIST_MASK = (1u << DIST_ROOT) - 1;
  int result = 1;

  // Every entry's low byte is the number of bits it uses. The fast loop subtracts whole entries
  // from bitCount and trusts only its low byte, which saves a mask per code.
  auto dropFast = [&](uint32_t entry)
  {
    bitBuffer >>= entry & 63;
    bitCount -= entry;
  };
  auto drop = [&](uint32_t entry)
  {
    bitBuffer >>= entry & 63;
    bitCount -= entry & 63;
  };
  // The base plus the extra bits that follow the code.
  auto value = [&](uint32_t entry)
  {
    const uint32_t extra =
        (static_cast<uint32_t>(bitBuffer) & ((1u << (entry & 31)) - 1)) >> ((entry >> 8) & 15);
    return (entry >> 16) + extra;
  };
  auto subEntry = [&](const uint32_t* table, uint32_t link)
  {
    bitBuffer >>= link & 63;
    bitCount -= link;
    return table[(link >> 16) +
                 (static_cast<uint32_t>(bitBuffer) & ((1u << ((link >> 8) & 15)) - 1))];
  };
  auto refillFast = [&]
  {
    bitBuffer |= Load64(in) << (bitCount & 63);
    in += 7 - ((bitCount >> 3) & 7);
    bitCount |= 56;
  };

  // Fast loop, no bounds checks inside an iteration. Each iteration starts right after a refill
  // (at least 56 bits on hand: enough for three literals of up to 15 bits, or two and a length
  // code with its extra bits, up to 20; the distance comes after another refill) with its first
  // entry looked up, FAST_INPUT_MARGIN source bytes still unread (enough for the two refills
  // the iteration makes) and room for three literals and a whole match in the destination. The
  // next entry is looked up before a match is copied, so that the table load overlaps the copy.
  if (inEnd - in >= FAST_INPUT_MARGIN + 8 && outEnd - out >= FAST_OUTPUT_MARGIN)
  {
    const uint8_t* const inLimit = inEnd - FAST_INPUT_MARGIN;
    uint8_t* const outLimit = outEnd - FAST_OUTPUT_MARGIN;
    refillFast();
    uint32_t entry = litTable[bitBuffer & LIT_MASK];
    for (;;)
    {
      if (entry & ENTRY_LITERAL)
      {
        dropFast(entry);
        *out++ = static_cast<uint8_t>(entry >> 16);
        entry = litTable[bitBuffer & LIT_MASK];
        if (entry & ENTRY_LITERAL)
        {
          dropFast(entry);
          *out++ = static_cast<uint8_t>(entry >> 16);
          entry = litTable[bitBuffer & LIT_MASK];
        }
        if (entry & ENTRY_LITERAL)
        {
        literal:
          dropFast(entry);
          *out++ = static_cast<uint8_t>(entry >> 16);
          refillFast();
          entry = litTable[bitBuffer & LIT_MASK];
          if (in > inLimit || out > outLimit)
            break;
          continue;
        }
      }
      if (entry & ENTRY_EXCEPTIONAL)
      {
        if (entry & ENTRY_LINK)
        {
          entry = subEntry(litTable, entry);
          if (entry & ENTRY_LITERAL)
            goto literal;
        }
        if (entry & ENTRY_EXCEPTIONAL)
        {
          if (entry & ENTRY_END)
          {
            dropFast(entry);
            result = 0;
          }
          goto done;
        }
      }
      const uint32_t length = value(entry);
      dropFast(entry);
      refillFast();
      entry = distTable[bitBuffer & DIST_MASK];
      if (entry & ENTRY_EXCEPTIONAL)
      {
        if (!(entry & ENTRY_LINK))
          goto done;
        entry = subEntry(distTable, entry);
        if (entry & ENTRY_EXCEPTIONAL)
          goto done;
      }
      const uint32_t distance = value(entry);
      dropFast(entry);
      if (distance > static_cast<size_t>(out - outStart))
        goto done;
      refillFast();
      entry = litTable[bitBuffer & LIT_MASK];
      CopyMatch(out, distance, length);
      out += length;
      if (in > inLimit || out > outLimit)
        break;
    }
    bitCount &= 0xff;
  }

  // Careful loop for the last bytes of the source or the destination: one code at a time, the
  // bit buffer filled byte by byte near the end of the source and every write checked.
  for (;;)
  {
    if (bitCount <= 55 && inEnd - in >= 8)
      refillFast();
    while (bitCount <= 55)
    {
      uint32_t byte;
      if (in != inEnd)
        byte = *in++;
      else
      {
        if (s.noInputBits > bitCount)
          goto done;
        byte = unzipNoInput();
      }
      bitBuffer |= static_cast<uint64_t>(byte) << bitCount;
      bitCount += 8;
    }
    uint32_t entry = litTable[bitBuffer & LIT_MASK];
    if (entry & ENTRY_LINK)
    {
      entry = subEntry(litTable, entry);
      bitCount &= 0xff;
    }
    if (entry & ENTRY_LITERAL)
    {
      if (out == outEnd)
        goto done;
      drop(entry);
      *out++ = static_cast<uint8_t>(entry >> 16);
      continue;
    }
    if (entry & ENTRY_EXCEPTIONAL)
    {
      if (entry & ENTRY_END)
      {
        drop(entry);
        result = 0;
      }
      goto done;
    }
    const uint32_t length = value(entry);
    drop(entry);
    entry = distTable[bitBuffer & DIST_MASK];
    if (entry & ENTRY_LINK)
    {
      entry = subEntry(distTable, entry);
      bitCount &= 0xff;
    }
    if (entry & ENTRY_EXCEPTIONAL)
      goto done;
    const uint32_t distance = value(entry);
    drop(entry);
    if (distance > static_cast<size_t>(out - outStart) ||
        length > static_cast<size_t>(outEnd - out))
      goto done;
    if (static_cast<size_t>(outEnd - out) - length >= 16)
      CopyMatch(out, distance, length);
    else
    {
      const uint8_t* src = out - distance;
      for (uint32_t i = 0; i < length; i++)
        out[i] = src[i];
    }
    out += length;
  }

done:
  s.inPos = in;
  s.outPos = out;
  s.bitBuffer = bitBuffer;
  s.bitCount = bitCount & 0xff;
  return result;
}

// Stored block: LEN bytes copied as they are, after LEN and its complement on a byte boundary.
int unzipInflateStored()
{
  UnzipState& s = s_unzip;
  const unsigned partial = s.bitCount & 7;
  s.bitBuffer >>= partial;
  s.bitCount -= partial;
  const uint32_t len = unzipGetBits(16);
  const uint32_t nlen = unzipGetBits(16);
  if (nlen != (~len & 0xffff) || unzipPastEnd())
    return 1;
  if (len > static_cast<size_t>(s.outEnd - s.outPos))
    return 1;

  // Whole source bytes still in the bit buffer come first, then the source itself.
  const uint32_t buffered = (s.bitCount - s.noInputBits) >> 3;
  const uint32_t fromBuffer = std::min(len, buffered);
  for (uint32_t i = 0; i < fromBuffer; i++)
  {
    *s.outPos++ = static_cast<uint8_t>(s.bitBuffer);
    s.bitBuffer >>= 8;
    s.bitCount -= 8;
  }
  const uint32_t fromSource = len - fromBuffer;
  if (fromSource == 0)
    return 0;
  if (fromSource > static_cast<size_t>(s.inEnd - s.inPos))
    return 1;
  std::memcpy(s.outPos, s.inPos, fromSource);
  s.outPos += fromSource;
  s.inPos += fromSource;
  // The buffer held only source bytes from before inPos (and lookahead copies): start afresh.
  s.bitBuffer = 0;
  s.bitCount = 0;
  s.noInputBits = 0;
  return 0;
}

// Block with the fixed codes.
int unzipInflateFixed()
{
  uint8_t* lengths = unzipAllocArray<uint8_t>(FIXED_LITLEN_CODES);
  uint32_t* tables = unzipAllocArray<uint32_t>(LITLEN_ENOUGH + (1u << DIST_ROOT));
  int result = 1;
  if (lengths && tables)
  {
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    result = unzipBuildTable<CodeKind::LITLEN>(lengths, FIXED_LITLEN_CODES, LITLEN_ROOT, tables,
                                               LITLEN_ENOUGH);
    if (result == 0)
    {
      // 30 codes of 5 bits leave two unused: an incomplete set, accepted here.
      std::fill(lengths, lengths + MAX_DIST_CODES, 5);
      result = unzipBuildTable<CodeKind::DIST>(lengths, MAX_DIST_CODES, DIST_ROOT,
                                               tables + LITLEN_ENOUGH, 1u << DIST_ROOT);
      if (result == 1)
        result = 0;
    }
    if (result == 0)
      result = unzipInflateCodes(tables);
  }
  s_unzip.scratchUsed = 0;
  return result;
}

// Block with codes of its own, sent as code lengths under a code-length code.
int unzipInflateDynamic()
{
  UnzipState& s = s_unzip;
  int result = 1;
  uint8_t* lengths = unzipAllocArray<uint8_t>(MAX_LITLEN_CODES + MAX_DIST_CODES);
  const int32_t afterLengths = s.scratchUsed;
  const unsigned hlit = unzipGetBits(5) + 257;
  const unsigned hdist = unzipGetBits(5) + 1;
  const unsigned hclen = unzipGetBits(4) + 4;
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < hclen; i++)
    codeLengths[CODE_LENGTH_ORDER[i]] = static_cast<uint8_t>(unzipGetBits(3));
  uint32_t* preTable = unzipAllocArray<uint32_t>(PRECODE_ENOUGH);
  const bool usable = lengths && preTable && hlit <= MAX_LITLEN_CODES && hdist <= MAX_DIST_CODES &&
                      unzipBuildTable<CodeKind::PRECODE>(codeLengths, 19, PRECODE_ROOT, preTable,
                                                         PRECODE_ENOUGH) == 0;
  if (!usable)
  {
    s.scratchUsed = 0;
    return 1;
  }

  // The literal/length and distance lengths, run-length coded: at most 7 bits of code and 7 of
  // repeat count each, taken from a local copy of the bit buffer.
  const unsigned n = hlit + hdist;
  unsigned previous = 0;
  uint64_t bitBuffer = s.bitBuffer;
  uint32_t bitCount = s.bitCount;
  const uint8_t* in = s.inPos;
  auto take = [&](unsigned bits)
  {
    const uint32_t v = static_cast<uint32_t>(bitBuffer) & ((1u << bits) - 1);
    bitBuffer >>= bits;
    bitCount -= bits;
    return v;
  };
  bool bad = false;
  for (unsigned i = 0; i < n;)
  {
    if (bitCount < 14)
      unzipRefillBits(bitBuffer, bitCount, in, s.inEnd);
    const uint32_t entry = preTable[bitBuffer & ((1u << PRECODE_ROOT) - 1)];
    if (entry & ENTRY_EXCEPTIONAL)
    {
      bad = true;
      break;
    }
    take(entry & 31);
    const unsigned symbol = entry >> 16;
    if (symbol < 16)
    {
      lengths[i++] = static_cast<uint8_t>(symbol);
      previous = symbol;
      continue;
    }
    unsigned repeat;
    unsigned repeated = 0;
    if (symbol == 16)
    {
      repeat = 3 + take(2);
      repeated = previous;
    }
    else if (symbol == 17)
      repeat = 3 + take(3);
    else
      repeat = 11 + take(7);
    if (repeat > n - i)
    {
      bad = true;
      break;
    }
    std::memset(lengths + i, static_cast<int>(repeated), repeat);
    i += repeat;
    previous = repeated;
  }
  s.bitBuffer = bitBuffer;
  s.bitCount = bitCount;
  s.inPos = in;
  if (bad)
  {
    s.scratchUsed = 0;
    return 1;
  }
  s.scratchUsed = afterLengths;

  // Without an end-of-block code the block could never end.
  uint32_t* tables = unzipAllocArray<uint32_t>(LITLEN_ENOUGH + DIST_ENOUGH);
  if (lengths[END_OF_BLOCK] != 0 && tables && !unzipPastEnd())
  {
    result = unzipBuildTable<CodeKind::LITLEN>(lengths, hlit, LITLEN_ROOT, tables, LITLEN_ENOUGH);
    if (result == 0)
      result = unzipBuildTable<CodeKind::DIST>(lengths + hlit, hdist, DIST_ROOT,
                                               tables + LITLEN_ENOUGH, DIST_ENOUGH);
    if (result == 0)
      result = unzipInflateCodes(tables);
  }
  s.scratchUsed = 0;
  return result;
}

// Reads a block header and decodes the block; `last` receives its last-block flag.
int unzipInflateBlock(bool* last)
{
  *last = unzipGetBits(1) != 0;
  switch (unzipGetBits(2))
  {
  case 0:
    return unzipInflateStored();
  case 1:
    return unzipInflateFixed();
  case 2:
    return unzipInflateDynamic();
  default:
    return 1;
  }
}

// Decodes blocks up to and including the one with the last-block flag.
int unzipInflate()
{
  s_unzip.bitBuffer = 0;
  s_unzip.bitCount = 0;
  s_unzip.noInputBits = 0;
  for (;;)
  {
    bool last = false;
    const int result = unzipInflateBlock(&last);
    if (result != 0)
      return result;
    if (unzipPastEnd())
      return 1;
    if (last)
      return 0;
  }
}
} // namespace

int32_t unzipBuffer(const void* source, int32_t sourceLength, void* destination,
                    int32_t destinationCapacity)
{
  UnzipState& s = s_unzip;
  const uint8_t* const src = static_cast<const uint8_t*>(source);
  uint8_t* const dst = static_cast<uint8_t*>(destination);
  if (sourceLength < 0 || destinationCapacity < 0 || (!src && sourceLength != 0) ||
      (!dst && destinationCapacity != 0))
  {
    if (PORT_PROGRAM != PORT_PROGRAM_KESH)
      std::printf("unzip failed at byte %d\n", 0);
    return UNZIP_FAILED;
  }
  s.inPos = src;
  s.inEnd = src + sourceLength;
  s.outStart = dst;
  s.outPos = dst;
  s.outEnd = dst + destinationCapacity;
  unzipInitHeap(s_scratch, UNZIP_SCRATCH_SIZE);
  const int result = unzipInflate();
  s.scratchUsed = 0;
  if (result != 0)
  {
    // The car racer's build fails silently.
    if (PORT_PROGRAM != PORT_PROGRAM_KESH)
      std::printf("unzip failed at byte %d\n", static_cast<int>(s.inPos - src));
    return UNZIP_FAILED;
  }
  return static_cast<int32_t>(s.outPos - dst);
}
