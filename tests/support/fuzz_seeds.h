// fuzz_seeds.h -- fuzz targets that make their own seeds with the code they test. At build time
// (console_fuzz_seeds(NAME SELF)) the target runs with FUZZ_WRITE_SEEDS naming its seed folder:
// LLVMFuzzerInitialize then writes valid inputs there and the program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fuzz_target.h"

namespace fuzz_seeds
{
// The seed folder, or null when the target runs as a fuzzer.
inline const char* Folder()
{
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  return folder && *folder ? folder : nullptr;
}

inline void Write(const std::string& name, const void* bytes, size_t size)
{
  const std::string path = std::string(Folder()) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes, 1, size, f) != size || std::fclose(f) != 0)
  {
    std::fprintf(stderr, "fuzz seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

inline void Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
  Write(name, bytes.data(), bytes.size());
}

// The input that is `prefix` followed by `bytes`.
inline void Write(const std::string& name, std::vector<uint8_t> prefix, const void* bytes,
                  size_t size)
{
  const auto* p = static_cast<const uint8_t*>(bytes);
  prefix.insert(prefix.end(), p, p + size);
  Write(name, prefix);
}

[[noreturn]] inline void Done()
{
  std::fflush(nullptr);
  std::_Exit(0);
}

// At build time (a seed folder named) writes the seeds with `write` and ends the program;
// otherwise returns at once.
template <typename Fn> inline void WriteIfAsked(Fn write)
{
  if (Folder())
  {
    write();
    Done();
  }
}
} // namespace fuzz_seeds
