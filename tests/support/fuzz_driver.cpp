// fuzz_driver.cpp -- a small stand-alone driver for LLVMFuzzerTestOneInput targets.
//
// Runs the corpus files given on the command line, then random and mutated inputs until
// -max_total_time=SECONDS passes. Deterministic for a given -seed=N. Used by ctest where the
// compiler has no libFuzzer; a crash or sanitizer report fails the test as libFuzzer would, and
// leaves the input that did it as crash-seedN-inputM in the working directory.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

#include "tests/support/fuzz_target.h"

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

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

// The input running now, for the crash handlers (which may only make system calls).
const Bytes* g_input = nullptr;
char g_crash_name[64];

void WriteCrashInput()
{
  const Bytes* input = g_input;
  g_input = nullptr;
  if (!input)
    return;
  const int fd = ::open(g_crash_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  const ssize_t put = ::write(fd, input->data(), input->size());
  ::close(fd);
  static const char said[] = "fuzz: the input that crashed: ";
  if (put == static_cast<ssize_t>(input->size()) && ::write(2, said, sizeof said - 1) > 0 &&
      ::write(2, g_crash_name, std::strlen(g_crash_name)) > 0)
    (void)!::write(2, "\n", 1);
}

void OnCrashSignal(int sig)
{
  WriteCrashInput();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

} // namespace

// Undefined-behaviour reports: gcc's runtime has a death callback of its own, but calls this
// for every report, fatal or not.
extern "C" void __ubsan_on_report();
extern "C" void __ubsan_on_report()
{
  WriteCrashInput();
}

namespace
{
// Sanitizer reports come through their death callback; aborts and traps (the targets' own
// checks) through signals, and faults too where no sanitizer reports them.
void CatchCrashes()
{
  if (__sanitizer_set_death_callback)
    __sanitizer_set_death_callback(WriteCrashInput);
  for (int sig : {SIGABRT, SIGILL, SIGTRAP})
    ::signal(sig, OnCrashSignal);
  if (!__sanitizer_set_death_callback)
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE})
      ::signal(sig, OnCrashSignal);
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
        static const uint32_t values[] = {0,          1,       0x7fffffff, 0x80000000,
                                          0xffffffff, 0x10000, 0xffff};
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
  CatchCrashes();
  std::snprintf(g_crash_name, sizeof g_crash_name, "crash-seed%u-corpus", seed);
  for (const Bytes& b : corpus)
  {
    g_input = &b;
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }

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
    std::snprintf(g_crash_name, sizeof g_crash_name, "crash-seed%u-input%ld", seed, n);
    g_input = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  g_input = nullptr;
  std::fprintf(stderr, "fuzz: %ld inputs in %.1f s, %zu corpus files, no crash\n", n,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               corpus.size());
  return 0;
}
