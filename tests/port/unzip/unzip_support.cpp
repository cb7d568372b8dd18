// unzip_support.cpp -- inflate test helpers: test data, zlib compression, a DEFLATE bit writer.
#include "tests/port/unzip/unzip_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace unzip_test
{
namespace
{
constexpr const char* WORDS[] = {"the",  "boat",  "truck", "race",   "track", "water",  "engine",
                                 "turn", "fast",  "slow",  "lap",    "time",  "score",  "menu",
                                 "disc", "load",  "sound", "bank",   "frame", "sector", "light",
                                 "wave", "spray", "river", "canyon", "dock",  "buoy",   "gate"};

void AppendText(Bytes& out, size_t size, std::mt19937& rng)
{
  const size_t end = out.size() + size;
  while (out.size() < end)
  {
    const char* word = WORDS[rng() % (sizeof(WORDS) / sizeof(WORDS[0]))];
    out.insert(out.end(), word, word + std::strlen(word));
    const unsigned r = rng() % 16;
    out.push_back(r == 0 ? '.' : r == 1 ? ',' : r == 2 ? '\n' : ' ');
  }
  out.resize(end);
}

void AppendBinary(Bytes& out, size_t size, std::mt19937& rng)
{
  const size_t end = out.size() + size;
  uint32_t id = rng() % 1000;
  int32_t x = 0;
  while (out.size() < end)
  {
    id += 1 + rng() % 3;
    x += static_cast<int32_t>(rng() % 64) - 32;
    const uint32_t fields[4] = {id, static_cast<uint32_t>(x),
                                static_cast<uint32_t>(0x3f800000u + rng() % 256),
                                static_cast<uint32_t>(rng() % 4 == 0 ? rng() : 0u)};
    for (uint32_t f : fields)
      for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(f >> (8 * i)));
  }
  out.resize(end);
}

void AppendRandom(Bytes& out, size_t size, std::mt19937& rng)
{
  for (size_t i = 0; i < size; i++)
    out.push_back(static_cast<uint8_t>(rng()));
}

void AppendRuns(Bytes& out, size_t size, std::mt19937& rng)
{
  const size_t end = out.size() + size;
  while (out.size() < end)
  {
    const size_t run = 1 + rng() % (rng() % 8 == 0 ? 2000 : 40);
    out.insert(out.end(), run, static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0));
  }
  out.resize(end);
}
} // namespace

Bytes MakeData(DataKind kind, size_t size, uint32_t seed)
{
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size);
  switch (kind)
  {
  case DataKind::TEXT:
    AppendText(out, size, rng);
    break;
  case DataKind::BINARY:
    AppendBinary(out, size, rng);
    break;
  case DataKind::RANDOM:
    AppendRandom(out, size, rng);
    break;
  case DataKind::RUNS:
    AppendRuns(out, size, rng);
    break;
  case DataKind::MIXED:
    while (out.size() < size)
    {
      const size_t chunk = std::min<size_t>(size - out.size(), 1000 + rng() % 20000);
      switch (rng() % 4)
      {
      case 0:
        AppendText(out, chunk, rng);
        break;
      case 1:
        AppendBinary(out, chunk, rng);
        break;
      case 2:
        AppendRandom(out, chunk / 4, rng);
        break;
      default:
        AppendRuns(out, chunk, rng);
        break;
      }
    }
    out.resize(size);
    break;
  }
  return out;
}

Bytes ZlibCompress(const Bytes& data, int level, int strategy)
{
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END)
    throw std::runtime_error("deflate");
  out.resize(z.total_out);
  return out;
}

void BitWriter::Put(uint32_t value, unsigned n)
{
  for (unsigned i = 0; i < n; i++)
  {
    m_bits |= ((value >> i) & 1u) << m_count;
    if (++m_count == 8)
    {
      m_bytes.push_back(static_cast<uint8_t>(m_bits));
      m_bits = 0;
      m_count = 0;
    }
  }
}

void BitWriter::PutCode(uint32_t code, unsigned length)
{
  for (unsigned i = length; i-- > 0;)
    Put((code >> i) & 1u, 1);
}

void BitWriter::Align()
{
  if (m_count != 0)
    Put(0, 8 - m_count);
}

Bytes BitWriter::Finish()
{
  Align();
  return m_bytes;
}

std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
  unsigned count[16] = {};
  for (uint8_t l : lengths)
    count[l]++;
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (unsigned len = 1; len < 16; len++)
  {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); s++)
    if (lengths[s] != 0)
      codes[s] = next[lengths[s]]++;
  return codes;
}

CodedValue LengthCode(unsigned length)
{
  static const unsigned base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const unsigned extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  unsigned i = 28;
  while (base[i] > length)
    i--;
  return {257 + i, length - base[i], extra[i]};
}

CodedValue DistanceCode(unsigned distance)
{
  static const unsigned base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  unsigned i = 29;
  while (base[i] > distance)
    i--;
  return {i, distance - base[i], i < 4 ? 0u : i / 2 - 1};
}

void PutFixedLiteral(BitWriter& w, unsigned symbol)
{
  if (symbol < 144)
    w.PutCode(0x30 + symbol, 8);
  else if (symbol < 256)
    w.PutCode(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    w.PutCode(symbol - 256, 7);
  else
    w.PutCode(0xc0 + symbol - 280, 8);
}

void PutFixedMatch(BitWriter& w, unsigned length, unsigned distance)
{
  const CodedValue l = LengthCode(length);
  PutFixedLiteral(w, l.symbol);
  w.Put(l.extra, l.extraBits);
  const CodedValue d = DistanceCode(distance);
  w.PutCode(d.symbol, 5);
  w.Put(d.extra, d.extraBits);
}

void PutDynamicHeader(BitWriter& w, bool last, const std::vector<uint8_t>& litLengths,
                      const std::vector<uint8_t>& distLengths)
{
  static const unsigned order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
  w.Put(last ? 1 : 0, 1);
  w.Put(2, 2);
  w.Put(static_cast<uint32_t>(litLengths.size() - 257), 5);
  w.Put(static_cast<uint32_t>(distLengths.size() - 1), 5);
  w.Put(19 - 4, 4);
  for (unsigned i = 0; i < 19; i++)
    w.Put(order[i] < 16 ? 4 : 0, 3);
  // Symbols 0-15 all have 4-bit codes, so symbol s is sent as the code s.
  for (uint8_t l : litLengths)
    w.PutCode(l, 4);
  for (uint8_t l : distLengths)
    w.PutCode(l, 4);
}
} // namespace unzip_test
