// di_search_bench.cpp -- file search in a 10,000-entry disk image (100 folders of 99 files):
// hits in the spelling programs use (lower case, '/'), misses, and the header load itself.
// Two name sets: numbered names of one extension ("data07/level_0700.dat"), which the name
// hash spreads over few buckets, and mixed words and extensions
// ("ps2data/canyon/buoy1234.tps").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "iop/portserver/di_main.h"
#include "tests/portserver/di_support.h"

namespace
{
constexpr int FOLDERS = 100;
constexpr int FILES = 99;
constexpr const char* PATH = "host:bench.img";

std::string Numbered(int folder, int file)
{
  char name[64];
  std::snprintf(name, sizeof(name), "data%02d/level_%04d.dat", folder, folder * FILES + file);
  return name;
}

std::string Mixed(int folder, int file)
{
  static const char* const areas[] = {"lake", "canyon", "harbour", "river", "arctic"};
  static const char* const words[] = {"track", "boat", "wave", "sector", "light", "sky",
                                      "menu",  "font", "buoy", "ramp",   "cliff", "dock"};
  static const char* const exts[] = {"tps", "x16", "sh", "sb", "mtt", "r2", "bin", "pss"};
  const int i = folder * FILES + file;
  char name[64];
  std::snprintf(name, sizeof(name), "ps2data/%s%d/%s%d.%s", areas[folder % 5], folder / 5,
                words[i % 12], i, exts[(i / 12) % 8]);
  return name;
}

struct Loaded
{
  explicit Loaded(std::string (*name)(int, int))
  {
    std::vector<mkimg::Input> inputs;
    for (int d = 0; d < FOLDERS; ++d)
      for (int f = 0; f < FILES; ++f)
      {
        names.push_back(name(d, f));
        inputs.push_back(di_test::File(names.back(), {}));
      }
    images.Put(PATH, di_test::BuildImage(inputs));
  }
  // Makes this image the loaded one.
  void Use()
  {
    diInitImageLayer(images.Io());
    size = diLoadImage(PATH, 0, 0);
    buffer = std::make_unique<di_test::GuardedBuffer>(size);
    if (diLoadImage(PATH, buffer->Address(), size) != size || diGetEntryCount() < 10000)
      std::abort();
  }
  di_test::MemoryImages images;
  uint32_t size = 0;
  std::unique_ptr<di_test::GuardedBuffer> buffer;
  std::vector<std::string> names;
};

Loaded& Image(bool mixed)
{
  static Loaded numbered(Numbered);
  static Loaded mixed_names(Mixed);
  static Loaded* in_use = nullptr;
  Loaded& image = mixed ? mixed_names : numbered;
  if (in_use != &image)
  {
    if (in_use != nullptr)
    {
      diUnloadImage();
      in_use->buffer.reset();
    }
    image.Use();
    in_use = &image;
  }
  return image;
}

void BM_SearchHit(benchmark::State& state)
{
  Loaded& image = Image(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(diSearchFile(image.names[i].c_str()));
    i = i + 1 == image.names.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchHit)->ArgName("mixed")->Arg(0)->Arg(1);

void BM_SearchMiss(benchmark::State& state)
{
  Loaded& image = Image(state.range(0) != 0);
  std::vector<std::string> misses;
  for (const std::string& n : image.names)
    misses.push_back(n + "x");
  size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(diSearchFile(misses[i].c_str()));
    i = i + 1 == misses.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchMiss)->ArgName("mixed")->Arg(0)->Arg(1);

// Reading, checking and relocating the whole 10,000-entry header.
void BM_LoadHeader(benchmark::State& state)
{
  Loaded& image = Image(false);
  for (auto _ : state)
  {
    diUnloadImage();
    diLoadImage(PATH, 0, 0);
    benchmark::DoNotOptimize(diLoadImage(PATH, image.buffer->Address(), image.size));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image.size);
}
BENCHMARK(BM_LoadHeader)->Unit(benchmark::kMicrosecond);
} // namespace
