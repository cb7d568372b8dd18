// tex_fuzz.cpp -- fuzz target over texture files: the input's first byte picks a set's pair
// (then a 4-byte length of the ".tdi", the ".tdi" and the ".tdd") or a ".tps" picture (the
// rest). What the loaders keep is made current with tex_Use into a frame that is sent through
// DMA and VIF1 to the GS stand-in; the heap blocks beside the loads carry a pattern and the
// chain must stay whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/tex.h"
#include "tests/car/core/frame_fixture.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t GUARD = 4096;
constexpr int SLOT = 3;

void Write(const fs::path& path, const uint8_t* data, size_t size)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Send()
{
  g_vblankTarget = 0; // no pacing between inputs
  cartest::PresentFrame();
}

const std::vector<carset::Texture> SEED_TEXTURES = {
    {"PLAIN", 32, 32},
    {"INDEXED", 64, 16, 27},
    {"TURNED", 16, 64, 0, true},
    {"GLOW", 16, 16, 27, false, true},
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const carset::TexturePair pair = carset::BuildTextures(SEED_TEXTURES);
        std::vector<uint8_t> head{0};
        const uint32_t length = static_cast<uint32_t>(pair.tdi.size());
        for (int i = 0; i < 4; ++i)
          head.push_back(static_cast<uint8_t>(length >> (8 * i)));
        std::vector<uint8_t> body = pair.tdi;
        body.insert(body.end(), pair.tdd.begin(), pair.tdd.end());
        fuzz_seeds::Write("pair", head, body.data(), body.size());
        for (const carset::Texture& t : SEED_TEXTURES)
        {
          const carset::Bytes tps = carset::BuildPicture(t);
          fuzz_seeds::Write("tps_" + t.name, {1}, tps.data(), tps.size());
        }
      });
  cartest::StartFrame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1u << 20))
    return 0;
  const fs::path root = cartest::HostRoot();
  void* below = heap_Alloc(nullptr, GUARD);
  std::memset(below, 0xA5, GUARD);
  TexRecord picture{};
  bool isPair = (data[0] & 1) == 0;
  if (isPair)
  {
    if (size < 5)
      isPair = false;
    else
    {
      uint32_t tdi = 0;
      std::memcpy(&tdi, data + 1, 4);
      tdi = std::min<uint32_t>(tdi, static_cast<uint32_t>(size - 5));
      Write(root / "ps2all" / "fuzz.tdi", data + 5, tdi);
      Write(root / "ps2all" / "fuzz.tdd", data + 5 + tdi, size - 5 - tdi);
      tex_LoadSet(SLOT, "fuzz");
    }
  }
  else
  {
    Write(root / "PS2TEX" / "pm" / "fuzz.tps", data + 1, size - 1);
    std::strcpy(picture.name, "fuzz");
    tex_LoadPicture(&picture);
  }
  void* above = heap_Alloc(nullptr, GUARD);
  std::memset(above, 0x5A, GUARD);

  if (isPair && g_texFileSets[SLOT].refCount)
  {
    const TexSet& set = *g_texFileSets[SLOT].set;
    for (int i = 0; i < set.count; ++i)
      tex_Use(&set.entries[i]);
    tex_Use(nullptr);
  }
  else if (picture.image)
  {
    tex_Use(&picture);
  }
  Send();
  car_test::AbortIfGuardChanged("tex fuzz", below, 0xA5, GUARD, "lower");
  car_test::AbortIfGuardChanged("tex fuzz", above, 0x5A, GUARD, "upper");
  if (isPair)
    tex_FreeSet(SLOT);
  else
    tex_FreePicture(&picture);
  Send(); // the frees that waited for the frame
  heap_Free(below);
  heap_Free(above);
  const std::string broken = car_test::CheckHeapChain(g_mainHeap);
  if (!broken.empty())
  {
    std::fprintf(stderr, "tex fuzz: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
