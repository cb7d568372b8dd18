// loop_run_host.cpp -- the loop's full-throttle run natively: the road file on standard input,
// the CSV on standard output, under the board's floating-point mode.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/arcade/sim/loop_run.h"

int main()
{
#if defined(__x86_64__)
  __builtin_ia32_ldmxcsr(0xFFC0); // toward zero, denormals flushed
#endif
  std::vector<char> bytes;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::vector<uint32_t> words(bytes.size() / 4 + 1);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  sim::Road road{};
  const char* why = "";
  if (!sim::road_prepare(road, words.data(), bytes.size(), &why))
  {
    std::printf("%s\n", why);
    return 1;
  }
  LoopRunCsv(
      road, [](const char* text, size_t n, void*) { std::fwrite(text, 1, n, stdout); }, nullptr);
  return 0;
}
