// unzip_bench.cpp -- inflate throughput: unzipBuffer against zlib's inflate on the same streams.
//
// Mixed data (text, binary records, runs, some incompressible bytes) compressed by zlib at level
// 6, decoded as one stream and as the 16 KB blocks a packed disk-image file is made of. The
// "output" counter is decoded megabytes (10^6 bytes) per second.
#include "port/unzip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr size_t DATA_SIZE = 8 << 20;
constexpr size_t BLOCK_SIZE = 16384;

Bytes MakeMixedData()
{
  static const char* const words[] = {"the ",    "boat ",  "race ",   "track ", "water ",
                                      "engine ", "lap ",   "time ",   "score ", "sector ",
                                      "light ",  "spray ", "canyon ", "dock ",  "gate\n"};
  std::mt19937 rng(2024);
  Bytes out;
  out.reserve(DATA_SIZE);
  while (out.size() < DATA_SIZE)
  {
    const size_t end = std::min(DATA_SIZE, out.size() + 2000 + rng() % 30000);
    switch (rng() % 8)
    {
    case 0:
    case 1:
    case 2: // text
      while (out.size() < end)
      {
        const char* w = words[rng() % std::size(words)];
        out.insert(out.end(), w, w + std::strlen(w));
      }
      break;
    case 3:
    case 4:
    case 5: // little-endian records with slowly changing fields
      for (uint32_t id = rng() % 100; out.size() < end; id += 1 + rng() % 3)
      {
        const uint32_t fields[3] = {id, static_cast<uint32_t>(0x3f800000u + rng() % 512),
                                    static_cast<uint32_t>(rng() % 8 == 0 ? rng() : 0)};
        for (uint32_t f : fields)
          for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(f >> (8 * i)));
      }
      break;
    case 6: // runs
      while (out.size() < end)
        out.insert(out.end(), 1 + rng() % 300, static_cast<uint8_t>(rng() % 3 ? 0 : rng()));
      break;
    default: // incompressible
      for (size_t n = (end - out.size()) / 4; n > 0; n--)
        out.push_back(static_cast<uint8_t>(rng()));
      break;
    }
  }
  out.resize(DATA_SIZE);
  return out;
}

Bytes Compress(const uint8_t* data, size_t size)
{
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, size));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END)
    std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Corpus
{
  Bytes data;
  Bytes stream;              // the whole data as one stream
  std::vector<Bytes> blocks; // each 16 KB of the data as its own stream
};

const Corpus& GetCorpus()
{
  static const Corpus corpus = []
  {
    Corpus c;
    c.data = MakeMixedData();
    c.stream = Compress(c.data.data(), c.data.size());
    for (size_t at = 0; at < c.data.size(); at += BLOCK_SIZE)
      c.blocks.push_back(Compress(c.data.data() + at, std::min(BLOCK_SIZE, c.data.size() - at)));
    return c;
  }();
  return corpus;
}

// Decoded megabytes per second, and the compressed size as a fraction of the data.
void SetCounters(benchmark::State& state, size_t output, size_t compressed)
{
  state.counters["output"] =
      benchmark::Counter(static_cast<double>(output), benchmark::Counter::kIsIterationInvariantRate,
                         benchmark::Counter::OneK::kIs1000);
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(output);
}

size_t BlocksSize(const Corpus& c)
{
  size_t n = 0;
  for (const Bytes& block : c.blocks)
    n += block.size();
  return n;
}

// One inflate stream reused across calls, as a caller of zlib would keep it.
struct ZlibInflater
{
  z_stream z{};
  ZlibInflater() { inflateInit2(&z, -15); }
  ~ZlibInflater() { inflateEnd(&z); }
  size_t Run(const Bytes& in, uint8_t* out, size_t capacity)
  {
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out;
    z.avail_out = static_cast<uInt>(capacity);
    if (inflate(&z, Z_FINISH) != Z_STREAM_END)
      std::abort();
    return z.total_out;
  }
};

void BM_UnzipBufferStream(benchmark::State& state)
{
  const Corpus& c = GetCorpus();
  Bytes out(c.data.size());
  for (auto _ : state)
  {
    const int32_t n = unzipBuffer(c.stream.data(), static_cast<int32_t>(c.stream.size()),
                                  out.data(), static_cast<int32_t>(out.size()));
    if (n != static_cast<int32_t>(c.data.size()))
      std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c.data)
    std::abort();
  SetCounters(state, c.data.size(), c.stream.size());
}

void BM_ZlibInflateStream(benchmark::State& state)
{
  const Corpus& c = GetCorpus();
  Bytes out(c.data.size());
  ZlibInflater zlib;
  for (auto _ : state)
  {
    if (zlib.Run(c.stream, out.data(), out.size()) != c.data.size())
      std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, c.data.size(), c.stream.size());
}

void BM_UnzipBufferBlocks(benchmark::State& state)
{
  const Corpus& c = GetCorpus();
  Bytes out(BLOCK_SIZE);
  for (size_t i = 0; i < c.blocks.size(); i++)
  {
    const int32_t n = unzipBuffer(c.blocks[i].data(), static_cast<int32_t>(c.blocks[i].size()),
                                  out.data(), static_cast<int32_t>(out.size()));
    if (n != static_cast<int32_t>(std::min(BLOCK_SIZE, c.data.size() - i * BLOCK_SIZE)) ||
        std::memcmp(out.data(), c.data.data() + i * BLOCK_SIZE, static_cast<size_t>(n)) != 0)
      std::abort();
  }
  for (auto _ : state)
    for (const Bytes& block : c.blocks)
    {
      benchmark::DoNotOptimize(unzipBuffer(block.data(), static_cast<int32_t>(block.size()),
                                           out.data(), static_cast<int32_t>(out.size())));
      benchmark::ClobberMemory();
    }
  SetCounters(state, c.data.size(), BlocksSize(c));
}

void BM_ZlibInflateBlocks(benchmark::State& state)
{
  const Corpus& c = GetCorpus();
  Bytes out(BLOCK_SIZE);
  ZlibInflater zlib;
  for (auto _ : state)
    for (const Bytes& block : c.blocks)
    {
      benchmark::DoNotOptimize(zlib.Run(block, out.data(), out.size()));
      benchmark::ClobberMemory();
    }
  SetCounters(state, c.data.size(), BlocksSize(c));
}
} // namespace

BENCHMARK(BM_UnzipBufferStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipBufferBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateBlocks)->Unit(benchmark::kMillisecond);
