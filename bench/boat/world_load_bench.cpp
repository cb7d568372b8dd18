// world_load_bench.cpp -- a 20 MB world set of 2,000 objects loaded by the object loader from
// a disk image through the port server in process (real clock), against plain 64 KB
// diReadSync reads of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "console/ee/heap.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/ee/sif.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mkr2/r2_builder.h"

// Has to stand outside the unnamed namespace: inside it, the same line would declare a different
// function, local to this file, and the link would fail.
int rpcIopStart(int argc, char** argv);

namespace
{
namespace fs = std::filesystem;
constexpr int MESHES = 1500;
constexpr int TEXTURES = 500;

struct World
{
  std::vector<std::string> names;
  uint32_t recordsFrom = 0; // file offset of the first record
  uint32_t fileSize = 0;
  uint64_t recordBytes = 0; // bytes of all records
  int32_t file = -1;        // disk-image file id
  // The object system with nothing loaded yet; LoadWorld releases back to it before each pass.
  ObjectMark mark = 0;
  uint8_t* plain = nullptr; // 64 KB destination of the plain reads
};
World g_world;

// A kind letter, WORLD_ and four digits make 11 characters, which with the final zero fill the
// buffer exactly: Name('G', 7) is GWORLD_0007. An index above 9999 would lose its last digit.
std::string Name(char kind, int i)
{
  char name[12];
  std::snprintf(name, sizeof(name), "%cWORLD_%04d", kind, i);
  return name;
}

// Runs once: done is set before the work starts, so a failed set-up is not tried again and later
// calls get the same false. ok turns true only after the last step.
bool Setup()
{
  static bool done = false;
  static bool ok = false;
  if (done)
    return ok;
  done = true;
  // Static so that the exit handler can use it without a capture. It is constructed before the
  // handler is registered, so it is destroyed after the handler has run.
  static const fs::path host =
      fs::temp_directory_path() / ("boat_bench_" + std::to_string(getpid()));
  fs::create_directories(host);
  // The 20 MB image goes with the run.
  std::atexit(
      []
      {
        std::error_code ec;
        fs::remove_all(host, ec);
      });
  setenv("CONSOLE_HOST_ROOT", host.c_str(), 1);
  setenv("CONSOLE_EE_RAM_MB", "128", 1);
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("boat_bench");
  // Static because its address is attached and it has to outlive Setup.
  static console::hw::spu2::Spu2 spu;
  console::iop::sd::Attach(&spu);
  iop_test::RunOnIop([] { rpcIopStart(0, nullptr); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  diInit();
  ps2FileInit();

  // 1,500 meshes of 12 KB (an internal pointer, a texture, the next mesh) and 500 textures of
  // 32 x 32 32-bit texels: 20 MB of records.
  std::vector<r2build::Entry> entries;
  for (int i = 0; i < MESHES; ++i)
  {
    r2build::Entry e;
    e.name = Name('G', i);
    e.data.resize(12000);
    for (size_t k = 0; k < e.data.size(); ++k)
      e.data[k] = static_cast<uint8_t>(k * 13 + i);
    // Texture i % 500 is shared by three meshes, and the mesh chain closes: 1499 points back to 0.
    // Every other mesh names one that comes later in the file, so the references cannot be
    // resolved by file order alone.
    e.refs = {{"", 0}, {Name('T', i % TEXTURES), 16}, {Name('G', (i + 1) % MESHES), 32}};
    entries.push_back(e);
  }
  for (int i = 0; i < TEXTURES; ++i)
  {
    r2build::Entry e;
    e.name = Name('T', i);
    e.data = r2build::TextureData(r2build::PatternTexture(32, 32, 4, 0, static_cast<uint32_t>(i)));
    entries.push_back(e);
  }
  r2build::Bytes file;
  std::string error;
  if (!r2build::Build(entries, {}, &file, &error))
    return false;
  const std::vector<uint32_t> offsets = r2build::RecordOffsets(entries, {});
  g_world.recordsFrom = offsets[0];
  g_world.fileSize = static_cast<uint32_t>(file.size());
  g_world.recordBytes = file.size() - offsets[0];
  for (const auto& e : entries)
    g_world.names.push_back(e.name);
  std::ostringstream image;
  if (!mkimg::BuildImage({{"world.r2", false, "", file}}, {}, image, &error))
    return false;
  // The unnamed stream closes at the end of this statement, so the image is written out before
  // diOpenImage opens it.
  std::ofstream(host / "WORLD.IMG", std::ios::binary) << image.str();
  if (diOpenImage("host:WORLD.IMG") < 0)
    return false;
  g_world.file = diSearchFile("world.r2", nullptr, nullptr, nullptr, nullptr);
  g_world.plain = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 0x10000));

  boat_fakes::Init(40u << 20);
  standins_Reset();
  file_Init();
  r2_Init();
  if (r2_Open("world.r2") != 1 || r2_EntryCount() != MESHES + TEXTURES)
    return false;
  obsys_Init();
  g_world.mark = obsys_GetMark();
  ok = true;
  return true;
}

// The whole set through the loader; false when something did not load.
bool LoadWorld()
{
  // Drops what the pass before loaded, so that every pass loads the set anew.
  obsys_Release(g_world.mark);
  standins_Reset();
  // Sized before the loop takes the addresses and not resized after, so they stay valid; the name
  // pointers borrow from g_world.names.
  std::vector<void*> results(g_world.names.size());
  std::vector<ObsysLoadPair> pairs;
  for (size_t i = 0; i < g_world.names.size(); ++i)
    pairs.push_back({&results[i], g_world.names[i].c_str()});
  pairs.push_back({nullptr, nullptr});
  return obsys_LoadList(pairs.data()) == -1;
}

// The same bytes in plain 64 KB synchronous reads.
bool PlainReads()
{
  // Starts on the 64 KB boundary at or below the first record: 0x12340 becomes 0x10000. The plain
  // side can therefore read a little more than recordBytes. The last read is cut to the file's
  // end, and a short read counts as a failure.
  for (uint32_t at = g_world.recordsFrom & ~0xFFFFu; at < g_world.fileSize; at += 0x10000)
  {
    const auto size = static_cast<int32_t>(std::min<uint32_t>(0x10000, g_world.fileSize - at));
    if (diReadSync(g_world.file, g_world.plain, static_cast<int32_t>(at), size) != size)
      return false;
  }
  return true;
}

void BM_WorldLoadAgainstPlainReads(benchmark::State& state)
{
  if (!Setup())
  {
    state.SkipWithError("world set-up failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double loadSeconds = 0, plainSeconds = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    if (!LoadWorld())
    {
      state.SkipWithError("the world did not load");
      return;
    }
    const auto t1 = Clock::now();
    if (!PlainReads())
    {
      state.SkipWithError("a plain read failed");
      return;
    }
    const auto t2 = Clock::now();
    loadSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(g_world.recordBytes) / (1024.0 * 1024.0);
  // Both rates use the same byte count, so the ratio is load rate over plain rate: 1 means the
  // loader keeps up with plain reads, 0.5 that it takes twice as long.
  state.counters["load_MBps"] = mb * n / loadSeconds;
  state.counters["plain_MBps"] = mb * n / plainSeconds;
  state.counters["ratio"] = plainSeconds / loadSeconds;
  state.counters["objects"] = static_cast<double>(g_world.names.size());
}
BENCHMARK(BM_WorldLoadAgainstPlainReads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
} // namespace
