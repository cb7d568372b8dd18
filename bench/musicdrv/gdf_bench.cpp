// gdf_bench.cpp -- the driver's archive layer: opening a file by name in a 20,000-entry
// archive (hashed lookup) and the name hash alone, and sequential reads of a 16 MB file from
// an archive on a folder disc through the sector cache and the block buffers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/hw/disc.h"
#include "iop/musicdrv/gdf_local.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace
{
using namespace musicdrv;
namespace fs = std::filesystem;

void Init()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  console::ee::InitMemory();
  console::sched::Iop().AdoptCurrentThread(1, "bench");
  gdfReset();
}

std::string Name(int i)
{
  char name[64];
  std::snprintf(name, sizeof(name), "tracks\\t%03d\\object_%05d.bin", i % 97, i);
  return name;
}

void BM_OpenIn20000EntryArchive(benchmark::State& state)
{
  Init();
  static musicdrv_test::Bytes* archive = nullptr;
  if (!archive)
  {
    std::vector<mkgdf::Input> inputs;
    for (int i = 0; i < 20000; ++i)
      inputs.push_back({Name(i), musicdrv_test::Bytes(16, static_cast<uint8_t>(i))});
    archive = new musicdrv_test::Bytes(mkgdf::Build(inputs));
  }
  gdfDropArchives();
  if (!gdfMountMemory("cdrom0:", archive->data(), static_cast<uint32_t>(archive->size())))
  {
    state.SkipWithError("mount failed");
    return;
  }
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; i += 37)
    paths.push_back("cdrom0:" + Name(state.range(0) ? i : i + 20000));
  size_t k = 0;
  for (auto _ : state)
  {
    const int32_t h = gdfOpen(paths[k].c_str(), "rb");
    benchmark::DoNotOptimize(h);
    if (h != -1)
      gdfClose(gdfHandle(static_cast<uint32_t>(h)));
    if (++k == paths.size())
      k = 0;
  }
  state.SetLabel(state.range(0) ? "hits" : "misses");
}
BENCHMARK(BM_OpenIn20000EntryArchive)->Arg(1)->Arg(0);

void BM_SequentialReadFromFolderDisc(benchmark::State& state)
{
  Init();
  constexpr uint32_t SIZE = 16u << 20;
  static fs::path folder;
  if (folder.empty())
  {
    folder = fs::temp_directory_path() / ("musicdrv_bench_" + std::to_string(getpid()));
    fs::create_directories(folder / "VXGDF");
    const musicdrv_test::Bytes archive = mkgdf::Build({{"big.bin", musicdrv_test::Noise(SIZE, 7)}});
    std::ofstream(folder / "VXGDF" / "VTQUARN.GDF", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    std::string error;
    console::hw::SetCurrentDisc(console::hw::Disc::Open(folder.string(), &error));
  }
  gdfDropArchives();
  gdfRegister("cdrom0:", "\\VXGDF\\VTQUARN.GDF");
  if (!gdfMountAll())
  {
    state.SkipWithError("mount failed");
    return;
  }
  GdfHandle* h = gdfHandle(static_cast<uint32_t>(gdfOpen("cdrom0:big.bin", "rb")));
  std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
  uint64_t bytes = 0;
  for (auto _ : state)
  {
    const uint32_t n = gdfRead(buffer.data(), 1, static_cast<uint32_t>(buffer.size()), h);
    bytes += n;
    if (n < buffer.size())
      gdfSeek(h, 0, GDF_SEEK_SET);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  gdfClose(h);
}
BENCHMARK(BM_SequentialReadFromFolderDisc)->Arg(16384)->Arg(65536)->Arg(1 << 20)->UseRealTime();
} // namespace
namespace
{
// The part of an open spent before the lookup: normalising the path and hashing its name.
void BM_HashName(benchmark::State& state)
{
  const std::string name = "cdrom0:" + Name(12345);
  char buf[200];
  for (auto _ : state)
  {
    std::memcpy(buf, name.c_str(), name.size() + 1);
    cdfNormalizePath(buf);
    benchmark::DoNotOptimize(gdfHashName(buf + 7));
  }
}
BENCHMARK(BM_HashName);
} // namespace
