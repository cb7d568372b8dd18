// unzip_test.cpp -- the DEFLATE decoder on zlib's streams, hand-made streams and corrupt ones.
#include "port/unzip.h"

#include "tests/port/unzip/unzip_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using namespace unzip_test;

constexpr size_t GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;

struct Decoded
{
  int32_t result;
  Bytes out; // the destination's bytes up to the result (empty on failure)
  bool guardsIntact;
};

// Decodes from an exactly sized copy of the stream (so a read past it trips the address
// sanitizer) into a destination of `capacity` bytes between two guard zones.
Decoded Decode(const Bytes& stream, size_t capacity)
{
  std::unique_ptr<uint8_t[]> source(new uint8_t[std::max<size_t>(stream.size(), 1)]);
  if (!stream.empty())
    std::memcpy(source.get(), stream.data(), stream.size());
  Bytes buffer(GUARD + capacity + GUARD, GUARD_BYTE);
  uint8_t* destination = buffer.data() + GUARD;
  Decoded d;
  d.result =
      unzipBuffer(stream.empty() ? nullptr : source.get(), static_cast<int32_t>(stream.size()),
                  destination, static_cast<int32_t>(capacity));
  if (d.result > 0)
    d.out.assign(destination, destination + d.result);
  d.guardsIntact = true;
  for (size_t i = 0; i < GUARD; i++)
    if (buffer[i] != GUARD_BYTE || buffer[GUARD + capacity + i] != GUARD_BYTE)
      d.guardsIntact = false;
  return d;
}

// zlib's own raw inflate with the same bound: true when it reaches the end of the stream.
bool ZlibInflate(const Bytes& stream, size_t capacity, Bytes* out)
{
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    return false;
  out->assign(capacity + 1, 0);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(capacity);
  const int rc = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

void ExpectDecodes(const Bytes& stream, const Bytes& expected)
{
  const Decoded d = Decode(stream, expected.size());
  ASSERT_EQ(d.result, static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(d.out == expected) << "output differs";
  EXPECT_TRUE(d.guardsIntact);
}

void ExpectFails(const Bytes& stream, size_t capacity)
{
  const Decoded d = Decode(stream, capacity);
  EXPECT_EQ(d.result, UNZIP_FAILED);
  EXPECT_TRUE(d.guardsIntact);
}

Bytes Text(const std::string& s)
{
  return Bytes(s.begin(), s.end());
}

const DataKind KINDS[] = {DataKind::TEXT, DataKind::BINARY, DataKind::RANDOM, DataKind::RUNS,
                          DataKind::MIXED};
const char* KIND_NAMES[] = {"text", "binary", "random", "runs", "mixed"};
const int STRATEGIES[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
const char* STRATEGY_NAMES[] = {"default", "filtered", "huffman-only", "rle", "fixed"};

// ---- zlib's streams ----

TEST(UnzipZlibCorpus, EveryLevelStrategyAndKindDecodesExactly)
{
  const size_t sizes[] = {0, 1, 300, 70000};
  for (size_t k = 0; k < std::size(KINDS); k++)
    for (size_t size : sizes)
    {
      const Bytes data = MakeData(KINDS[k], size, static_cast<uint32_t>(k * 100 + size));
      for (int level = 0; level <= 9; level++)
        for (size_t s = 0; s < std::size(STRATEGIES); s++)
        {
          SCOPED_TRACE(std::string(KIND_NAMES[k]) + " size " + std::to_string(size) + " level " +
                       std::to_string(level) + " " + STRATEGY_NAMES[s]);
          ExpectDecodes(ZlibCompress(data, level, STRATEGIES[s]), data);
        }
    }
}

TEST(UnzipZlibCorpus, LargeMixedDataWithLongDistances)
{
  // Several megabytes: many dynamic blocks, stored blocks for the random chunks, and matches
  // reaching back across the whole 32 KiB window.
  Bytes data = MakeData(DataKind::MIXED, 3 << 20, 7);
  const Bytes echo = MakeData(DataKind::RANDOM, 20000, 8);
  for (size_t at = 100000; at + 32768 + echo.size() < data.size(); at += 400000)
  {
    std::copy(echo.begin(), echo.end(), data.begin() + static_cast<long>(at));
    std::copy(echo.begin(), echo.end(), data.begin() + static_cast<long>(at + 32500));
  }
  for (int level : {1, 6, 9})
  {
    SCOPED_TRACE("level " + std::to_string(level));
    ExpectDecodes(ZlibCompress(data, level, Z_DEFAULT_STRATEGY), data);
  }
}

TEST(UnzipZlibCorpus, FlushedStreamsWithEmptyStoredBlocksMidByte)
{
  // Sync and full flushes end blocks at odd bit positions and add empty stored blocks.
  const Bytes data = MakeData(DataKind::MIXED, 200000, 11);
  for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH})
  {
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 4096);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0; at < data.size();)
    {
      const size_t n = std::min<size_t>(data.size() - at, 1 + (at * 7919) % 5000);
      z.next_in = const_cast<Bytef*>(data.data() + at);
      z.avail_in = static_cast<uInt>(n);
      at += n;
      ASSERT_NE(deflate(&z, at == data.size() ? Z_FINISH : flush), Z_STREAM_ERROR);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    SCOPED_TRACE("flush " + std::to_string(flush));
    ExpectDecodes(out, data);
  }
}

TEST(UnzipZlibCorpus, EmptyDataAndTrailingBytes)
{
  ExpectDecodes(ZlibCompress({}, 6, Z_DEFAULT_STRATEGY), {});
  // Bytes after the last block are not part of the stream.
  const Bytes data = MakeData(DataKind::TEXT, 5000, 3);
  Bytes stream = ZlibCompress(data, 6, Z_DEFAULT_STRATEGY);
  stream.insert(stream.end(), 37, 0xff);
  ExpectDecodes(stream, data);
  const Decoded roomy = Decode(stream, data.size() + 1000);
  EXPECT_EQ(roomy.result, static_cast<int32_t>(data.size()));
}

// ---- Hand-made streams ----

TEST(UnzipHandMade, StoredBlocks)
{
  // One empty stored block with the last-block flag.
  ExpectDecodes({0x01, 0x00, 0x00, 0xff, 0xff}, {});
  // A non-final fixed block ending mid-byte, then a stored block, then a fixed block that
  // copies out of the stored bytes.
  BitWriter w;
  w.Put(0, 1);
  w.Put(1, 2);
  PutFixedLiteral(w, 'x');
  PutFixedLiteral(w, 256);
  w.Put(0, 1);
  w.Put(0, 2);
  w.Align();
  w.Put(5, 16);
  w.Put(~5u & 0xffff, 16);
  for (char c : std::string("hello"))
    w.PutByte(static_cast<uint8_t>(c));
  w.Put(1, 1);
  w.Put(1, 2);
  PutFixedMatch(w, 4, 5);
  PutFixedLiteral(w, 256);
  ExpectDecodes(w.Finish(), Text("xhellohell"));
}

TEST(UnzipHandMade, FixedCodeMatches)
{
  // Distance 1, length 258 repeats the previous byte; distance 2 repeats a pair; the longest
  // distance reaches exactly back to the first byte.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  PutFixedLiteral(w, 'x');
  PutFixedMatch(w, 258, 1);
  PutFixedLiteral(w, 'a');
  PutFixedLiteral(w, 'b');
  PutFixedMatch(w, 5, 2);
  PutFixedLiteral(w, 256);
  Bytes expected(259, 'x');
  for (char c : std::string("abababa"))
    expected.push_back(static_cast<uint8_t>(c));
  ExpectDecodes(w.Finish(), expected);

  const Bytes history = MakeData(DataKind::RANDOM, 32768, 5);
  BitWriter far;
  far.Put(1, 1);
  far.Put(1, 2);
  for (uint8_t b : history)
    PutFixedLiteral(far, b);
  PutFixedMatch(far, 258, 32768);
  PutFixedMatch(far, 3, 32768);
  PutFixedLiteral(far, 256);
  Bytes farExpected = history;
  for (int i = 0; i < 258 + 3; i++)
    farExpected.push_back(farExpected[farExpected.size() - 32768]);
  ExpectDecodes(far.Finish(), farExpected);
}

TEST(UnzipHandMade, DynamicCodeSetsAcceptedAtTheirLimits)
{
  // A single 1-bit end-of-block code and no distance codes: an empty block.
  {
    std::vector<uint8_t> lit(257, 0);
    lit[256] = 1;
    BitWriter w;
    PutDynamicHeader(w, true, lit, {0});
    w.PutCode(0, 1);
    ExpectDecodes(w.Finish(), {});
  }
  // 286 literal/length and 30 distance codes, the most the header allows.
  {
    std::vector<uint8_t> lit(286, 9);
    std::fill(lit.begin(), lit.begin() + 226, 8); // 226/256 + 60/512 = 1
    std::vector<uint8_t> dist(30, 5);
    std::fill(dist.begin(), dist.begin() + 2, 4); // 2/16 + 28/32 = 1
    const auto litCodes = CanonicalCodes(lit);
    const auto distCodes = CanonicalCodes(dist);
    BitWriter w;
    PutDynamicHeader(w, true, lit, dist);
    w.PutCode(litCodes['q'], lit['q']);
    const CodedValue len = LengthCode(258);
    w.PutCode(litCodes[len.symbol], lit[len.symbol]);
    w.PutCode(distCodes[0], dist[0]);
    w.PutCode(litCodes[256], lit[256]);
    ExpectDecodes(w.Finish(), Bytes(259, 'q'));
  }
}

// A random complete code over `symbols`: leaves split until there are enough, deepest leaves
// favoured so that codes reach 15 bits and the decoder needs its sub-tables.
std::vector<uint8_t> RandomLengths(size_t count, const std::vector<unsigned>& symbols,
                                   std::mt19937& rng)
{
  std::vector<uint8_t> leaves{0};
  while (leaves.size() < symbols.size())
  {
    size_t pick = rng() % leaves.size();
    if (rng() % 2 == 0)
      pick = static_cast<size_t>(std::max_element(leaves.begin(), leaves.end()) - leaves.begin());
    if (leaves[pick] >= 15)
      pick = static_cast<size_t>(std::min_element(leaves.begin(), leaves.end()) - leaves.begin());
    const uint8_t depth = static_cast<uint8_t>(leaves[pick] + 1);
    leaves[pick] = depth;
    leaves.push_back(depth);
  }
  std::shuffle(leaves.begin(), leaves.end(), rng);
  std::vector<uint8_t> lengths(count, 0);
  for (size_t i = 0; i < symbols.size(); i++)
    lengths[symbols[i]] = symbols.size() == 1 ? 1 : leaves[i];
  return lengths;
}

TEST(UnzipHandMade, RandomCodesUpToFifteenBits)
{
  std::mt19937 rng(1234);
  // Codes longer than the decoder's root tables (11 and 8 bits) need its sub-tables.
  bool longLitCode = false;
  bool longDistCode = false;
  for (int round = 0; round < 300; round++)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<unsigned> litSymbols{256};
    for (unsigned s = 0; s < 286; s++)
      if (s != 256 && (rng() % 3 != 0 || s == 'A' || s == 257))
        litSymbols.push_back(s);
    std::vector<unsigned> distSymbols;
    for (unsigned s = 0; s < 30; s++)
      if (s == 0 || rng() % 2 == 0)
        distSymbols.push_back(s);
    const std::vector<uint8_t> lit = RandomLengths(286, litSymbols, rng);
    const std::vector<uint8_t> dist = RandomLengths(30, distSymbols, rng);
    const auto litCodes = CanonicalCodes(lit);
    const auto distCodes = CanonicalCodes(dist);
    ASSERT_LE(*std::max_element(lit.begin(), lit.end()), 15);
    longLitCode |= *std::max_element(lit.begin(), lit.end()) > 11;
    longDistCode |= *std::max_element(dist.begin(), dist.end()) > 8;

    BitWriter w;
    PutDynamicHeader(w, true, lit, dist);
    Bytes expected;
    for (int n = 0; n < 2000; n++)
    {
      const unsigned symbol = litSymbols[rng() % litSymbols.size()];
      if (symbol < 256)
      {
        w.PutCode(litCodes[symbol], lit[symbol]);
        expected.push_back(static_cast<uint8_t>(symbol));
        continue;
      }
      if (symbol == 256)
        continue;
      // A match: a coded length symbol and a coded distance symbol that fits the output.
      const unsigned d = distSymbols[rng() % distSymbols.size()];
      static const unsigned DIST_BASE[30] = {
          1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
          193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
      if (DIST_BASE[d] > expected.size())
        continue;
      const unsigned extraBits = d < 4 ? 0 : d / 2 - 1;
      const unsigned span = std::min<size_t>(1u << extraBits, expected.size() - DIST_BASE[d] + 1);
      const unsigned distance = DIST_BASE[d] + static_cast<unsigned>(rng() % span);
      static const unsigned LEN_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
      const unsigned li = symbol - 257;
      const unsigned lExtraBits = li < 8 || li == 28 ? 0 : li / 4 - 1;
      const unsigned length = LEN_BASE[li] + static_cast<unsigned>(rng() % (1u << lExtraBits));
      w.PutCode(litCodes[symbol], lit[symbol]);
      w.Put(length - LEN_BASE[li], lExtraBits);
      w.PutCode(distCodes[d], dist[d]);
      w.Put(distance - DIST_BASE[d], extraBits);
      for (unsigned i = 0; i < length; i++)
        expected.push_back(expected[expected.size() - distance]);
    }
    w.PutCode(litCodes[256], lit[256]);
    ExpectDecodes(w.Finish(), expected);
  }
  EXPECT_TRUE(longLitCode && longDistCode);
}

// ---- Corrupt streams ----

Bytes DynamicBlock(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& dist,
                   const std::vector<unsigned>& symbols)
{
  BitWriter w;
  PutDynamicHeader(w, true, lit, dist);
  const auto codes = CanonicalCodes(lit);
  for (unsigned s : symbols)
    w.PutCode(codes[s], lit[s]);
  return w.Finish();
}

Bytes FixedBlock(const std::vector<unsigned>& literals, unsigned matchLength, unsigned distance)
{
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  for (unsigned s : literals)
    PutFixedLiteral(w, s);
  if (matchLength != 0)
    PutFixedMatch(w, matchLength, distance);
  PutFixedLiteral(w, 256);
  return w.Finish();
}

TEST(UnzipCorrupt, BadStreamsAreRejected)
{
  std::vector<uint8_t> twoBit(258, 0);
  twoBit['a'] = 2;
  twoBit[256] = 2;
  twoBit[257] = 1; // complete: 'a', end of block, one length code
  std::vector<uint8_t> overSubscribed(257, 0);
  overSubscribed['a'] = overSubscribed['b'] = overSubscribed[256] = 1;
  std::vector<uint8_t> incomplete(257, 0);
  incomplete['a'] = incomplete[256] = 2;
  std::vector<uint8_t> noEnd(257, 0);
  noEnd['a'] = noEnd['b'] = 1;
  // Complete codes, but more of them than the header may announce.
  std::vector<uint8_t> lit287(287, 9);
  std::fill(lit287.begin(), lit287.begin() + 225, 8); // 225/256 + 62/512 = 1
  std::vector<uint8_t> dist31(31, 5);
  dist31[0] = 4; // 1/16 + 30/32 = 1

  // Repeat codes that run past the number of lengths: two 1-bit code-length codes (0 and 18),
  // then 138 zeros three times for 258 lengths.
  BitWriter repeat;
  repeat.Put(1, 1);
  repeat.Put(2, 2);
  repeat.Put(0, 5);
  repeat.Put(0, 5);
  repeat.Put(19 - 4, 4);
  const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (unsigned s : order)
    repeat.Put(s == 0 || s == 18 ? 1 : 0, 3);
  for (int i = 0; i < 3; i++)
  {
    repeat.PutCode(1, 1);
    repeat.Put(127, 7);
  }

  // Distance code 30 exists in the fixed code but is not a distance.
  BitWriter fixedDistance30;
  fixedDistance30.Put(1, 1);
  fixedDistance30.Put(1, 2);
  PutFixedLiteral(fixedDistance30, 'a');
  PutFixedLiteral(fixedDistance30, 257);
  fixedDistance30.PutCode(30, 5);
  PutFixedLiteral(fixedDistance30, 256);

  // A code-length code of nineteen 1-bit codes.
  BitWriter badPrecode;
  badPrecode.Put(1, 1);
  badPrecode.Put(2, 2);
  badPrecode.Put(0, 5);
  badPrecode.Put(0, 5);
  badPrecode.Put(19 - 4, 4);
  for (int i = 0; i < 19; i++)
    badPrecode.Put(1, 3);
  badPrecode.Put(0, 32);

  const struct
  {
    const char* name;
    Bytes stream;
    size_t capacity;
  } cases[] = {
      {"empty source", {}, 100},
      {"block type 3", {0x07, 0x00}, 100},
      {"stored length complement wrong",
       {0x01, 0x05, 0x00, 0xfa, 0xfe, 'h', 'e', 'l', 'l', 'o'},
       100},
      {"stored block longer than the source", {0x01, 0x10, 0x00, 0xef, 0xff, 'a', 'b'}, 100},
      {"stored block larger than the destination",
       {0x01, 0x03, 0x00, 0xfc, 0xff, 'a', 'b', 'c'},
       2},
      {"stored header cut short", {0x01, 0x03, 0x00}, 100},
      {"distance before the output start", FixedBlock({'a'}, 3, 2), 100},
      {"distance before the output start, long", FixedBlock({'a', 'b', 'c'}, 258, 32768), 1000},
      {"match larger than the destination", FixedBlock({'a'}, 10, 1), 5},
      {"literal larger than the destination", FixedBlock({'a', 'b', 'c'}, 0, 0), 2},
      {"fixed length code 286", FixedBlock({'a', 286}, 0, 0), 100},
      {"fixed distance code 30", fixedDistance30.Finish(), 100},
      {"over-subscribed code-length code", badPrecode.Finish(), 100},
      {"literal/length count above 286", DynamicBlock(lit287, {1}, {'a', 256}), 100},
      {"distance count above 30", DynamicBlock(twoBit, dist31, {'a', 256}), 100},
      {"over-subscribed code set", DynamicBlock(overSubscribed, {1}, {'a', 256}), 100},
      {"incomplete code set", DynamicBlock(incomplete, {1}, {'a', 256}), 100},
      {"no end-of-block code", DynamicBlock(noEnd, {1}, {'a', 'b'}), 100},
      {"length code without distance codes", DynamicBlock(twoBit, {0}, {'a', 257, 256}), 100},
      {"length repeat past the end", repeat.Finish(), 100},
      {"last block flag never set", {0x00, 0x00, 0x00, 0xff, 0xff}, 100},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ExpectFails(c.stream, c.capacity);
  }
}

TEST(UnzipCorrupt, FailureIsReportedWithTheSourcePosition)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(unzipBuffer("\x07\x00", 2, nullptr, 0), UNZIP_FAILED);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("unzip failed at byte ", 0), 0u) << printed;
  EXPECT_EQ(printed.back(), '\n');
  // The next call starts afresh.
  const Bytes data = MakeData(DataKind::TEXT, 1000, 1);
  ExpectDecodes(ZlibCompress(data, 9, Z_DEFAULT_STRATEGY), data);
}

TEST(UnzipCorrupt, TruncatedStreamsFail)
{
  // Every prefix of a stream uses bits its source lacks, even where zero bits would decode.
  for (size_t k = 0; k < std::size(KINDS); k++)
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED})
      for (int level : {0, 6})
      {
        const Bytes data = MakeData(KINDS[k], 3000, static_cast<uint32_t>(k));
        const Bytes stream = ZlibCompress(data, level, strategy);
        for (size_t n = 0; n < stream.size(); n++)
        {
          SCOPED_TRACE(std::string(KIND_NAMES[k]) + " cut to " + std::to_string(n));
          ExpectFails(Bytes(stream.begin(), stream.begin() + static_cast<long>(n)), data.size());
        }
      }
}

TEST(UnzipCorrupt, OutputBoundedByTheDestination)
{
  for (size_t k = 0; k < std::size(KINDS); k++)
    for (int level : {0, 1, 9})
    {
      const Bytes data = MakeData(KINDS[k], 20000, static_cast<uint32_t>(k + 40));
      const Bytes stream = ZlibCompress(data, level, Z_DEFAULT_STRATEGY);
      for (size_t capacity :
           {size_t{0}, size_t{1}, size_t{255}, data.size() / 2, data.size() - 300, data.size() - 1})
      {
        SCOPED_TRACE(std::string(KIND_NAMES[k]) + " level " + std::to_string(level) + " capacity " +
                     std::to_string(capacity));
        ExpectFails(stream, capacity);
      }
    }
}

TEST(UnzipCorrupt, BitFlipsStayInsideTheDestinationAndAgreeWithZlib)
{
  // A flipped stream may still be valid; whenever zlib decodes it to its end, so must we, to
  // the same bytes. Either way nothing is written outside the destination.
  for (size_t k = 0; k < std::size(KINDS); k++)
  {
    const Bytes data = MakeData(KINDS[k], 4000, static_cast<uint32_t>(k + 90));
    const Bytes stream = ZlibCompress(data, 6, k % 2 ? Z_FIXED : Z_DEFAULT_STRATEGY);
    int rejected = 0;
    for (size_t bit = 0; bit < stream.size() * 8; bit += 3)
    {
      Bytes flipped = stream;
      flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      const Decoded d = Decode(flipped, data.size());
      SCOPED_TRACE(std::string(KIND_NAMES[k]) + " bit " + std::to_string(bit));
      ASSERT_TRUE(d.guardsIntact);
      ASSERT_LE(d.result, static_cast<int32_t>(data.size()));
      Bytes reference;
      if (ZlibInflate(flipped, data.size(), &reference))
      {
        ASSERT_EQ(d.result, static_cast<int32_t>(reference.size()));
        ASSERT_TRUE(d.out == reference);
      }
      rejected += d.result == UNZIP_FAILED;
    }
    EXPECT_GT(rejected, 0);
  }
}
} // namespace
