// fuzz_driver.cpp -- a small stand-alone driver for LLVMFuzzerTestOneInput targets.
//
// Runs the corpus files given on the command line, then random and mutated inputs until
// -max_total_time=SECONDS passes. Deterministic for a given -seed=N. Used by ctest where the
// compiler has no libFuzzer; a crash or sanitizer report fails the test as libFuzzer would.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
using Bytes = std::vector<uint8_t>;

void LoadCorpus(const std::filesystem::path& path, std::vector<Bytes>& corpus)
{
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
  {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
      if (entry.is_regular_file())
        LoadCorpus(entry.path(), corpus);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return;
  corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Mutate(Bytes& b, std::mt19937& rng)
{
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; i++)
  {
    switch (rng() % 6)
    {
    case 0: // flip a bit
      if (!b.empty())
        b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      break;
    case 1: // random byte
      if (!b.empty())
        b[rng() % b.size()] = static_cast<uint8_t>(rng());
      break;
    case 2: // interesting 32-bit value
      if (b.size() >= 4)
      {
        static const uint32_t values[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x10000, 0xffff};
        const uint32_t v = values[rng() % (sizeof(values) / sizeof(values[0]))];
        std::memcpy(&b[rng() % (b.size() - 3)], &v, 4);
      }
      break;
    case 3: // truncate
      if (!b.empty())
        b.resize(rng() % b.size());
      break;
    case 4: // insert bytes
      b.insert(b.begin() + static_cast<long>(b.empty() ? 0 : rng() % b.size()), 1 + rng() % 16,
               static_cast<uint8_t>(rng()));
      break;
    default: // duplicate a chunk
      if (b.size() > 2)
      {
        size_t at = rng() % b.size(), len = 1 + rng() % (b.size() - at);
        Bytes chunk(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
        b.insert(b.end(), chunk.begin(), chunk.end());
      }
      break;
    }
  }
  if (b.size() > (1u << 20))
    b.resize(1u << 20);
}
} // namespace

int main(int argc, char** argv)
{
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  double seconds = 10;
  unsigned seed = 1;
  long runs = -1;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; i++)
  {
    if (std::strncmp(argv[i], "-max_total_time=", 16) == 0)
      seconds = std::atof(argv[i] + 16);
    else if (std::strncmp(argv[i], "-seed=", 6) == 0)
      seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
    else if (std::strncmp(argv[i], "-runs=", 6) == 0)
      runs = std::atol(argv[i] + 6);
    else if (argv[i][0] != '-')
      LoadCorpus(argv[i], corpus);
  }
  for (const Bytes& b : corpus)
    LLVMFuzzerTestOneInput(b.data(), b.size());

  std::mt19937 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  long n = 0;
  for (;; n++)
  {
    if (runs >= 0 && n >= runs)
      break;
    if ((n & 63) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      break;
    Bytes input;
    if (!corpus.empty() && (rng() % 4) != 0)
    {
      input = corpus[rng() % corpus.size()];
      Mutate(input, rng);
      if (rng() % 16 == 0)
        corpus.push_back(input);
    }
    else
    {
      input.resize(rng() % 4096);
      for (auto& byte : input)
        byte = static_cast<uint8_t>(rng());
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::fprintf(stderr, "fuzz: %ld inputs in %.1f s, %zu corpus files, no crash\n", n,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              corpus.size());
  return 0;
}
