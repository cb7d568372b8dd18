// cabvol_bench.cpp -- mkcabvol's work for a 64 MB volume of 500 files (goal: under 2 s): the
// manifest read with its host files, the layout and the sparse image written, on the real
// clock. The files, 40 KB each in 100 folders, fill a third of the disk three times over.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/cabvol/cabvol_build.h"

namespace
{
namespace fs = std::filesystem;

constexpr int FILES = 500;
constexpr size_t FILE_BYTES = 40 * 1024;
constexpr uint64_t SECTORS = 64 * 2048; // 64 MB

void BM_MakeVolume64MB(benchmark::State& state)
{
  const fs::path dir = fs::temp_directory_path() / ("cabvol_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream manifest(dir / "bench.manifest");
    std::vector<char> bytes(FILE_BYTES);
    for (int i = 0; i < FILES; i++)
    {
      for (size_t k = 0; k < bytes.size(); k++)
        bytes[k] = char(i * 31 + k * 7 + (k >> 9));
      const std::string name = "f" + std::to_string(i) + ".bin";
      std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(FILE_BYTES));
      manifest << "/dir" << i % 100 << "/" << name << " " << name << "\n";
    }
  }
  const std::string out = (dir / "bench.img").string();
  for (auto _ : state)
  {
    std::vector<cabvol::ManifestEntry> entries;
    std::string error;
    cabvol::BuildOptions options;
    options.sectors = SECTORS;
    if (!cabvol::ReadManifest((dir / "bench.manifest").string(), entries, error) ||
        !cabvol::BuildVolume(entries, options, out, error))
    {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_MakeVolume64MB)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
