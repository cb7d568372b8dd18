// layers_probe.cpp -- the launcher's menu layers and cursor drawn for a fixed walk through the
// items (an extras frame and a release of the kept layers between), the still layers kept as
// pictures or, with the argument "one-by-one", drawn one by one every frame. After each frame it
// prints a hash of the whole 32-bit draw buffer, so a test can compare the two ways pixel for
// pixel.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "launcher/loader.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

constexpr int EXTRAS = -1; // an extras frame instead of the menu
constexpr int DROP = -2;   // the kept layers given back, as before a movie

uint64_t DrawBufferHash()
{
  const int w = GSettings.width, h = GSettings.height;
  const size_t count = static_cast<size_t>(w) * h;
  // The read goes to main memory.
  static auto* pixels = static_cast<uint32_t*>(ee::HeapAllocAligned(64, count * 4));
  ee::GsImageTransfer transfer;
  ee::GsSetDefStoreImage(&transfer, gsPktDrawPage() * 32, w / 64, gs::PSMCT32, 0, 0, w, h);
  if (!pixels || sceGsExecStoreImage(&transfer, pixels) != 0)
    return 0;
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < count; i++)
    hash = (hash ^ pixels[i]) * 1099511628211ull;
  return hash;
}
} // namespace

int main(int argc, char** argv)
{
  ee::InitKernel();
  // The start-up sees the launcher's usual arguments, whatever the probe was given.
  loaderStartUp(1, argv);
  bool oneByOne = false;
  for (int i = 1; i < argc; i++)
    oneByOne |= std::strcmp(argv[i], "one-by-one") == 0;
  // A whole frame first, so offsets, scissor and textures are as the running menu has them.
  loaderFrame();
  loaderSetLayerCache(oneByOne ? 0 : 1);
  // Item 0 long enough for the banner to come round to its first colours again.
  std::vector<int> walk(60, 0);
  for (int item : {1, 1, 2, 3, 3, 9, 0, 5, 5, EXTRAS, 5, 5, DROP, 5, 4, 8, 8, 6, 7, 7})
    walk.push_back(item);
  int frame = 0;
  for (int item : walk)
  {
    if (item == DROP)
    {
      loaderDropMenuLayers();
      continue;
    }
    gsPktBeginFrame(0);
    if (item == EXTRAS)
    {
      loaderDrawExtrasBackground();
      loaderDrawExtrasItems(0);
    }
    else
    {
      loaderDrawMenuLayers(item);
      loaderDrawCursor(item);
    }
    dmaPktEnd();
    dmaPktKick();
    dmaPktBegin();
    dmaPktClearFlag();
    sceGsSyncPath(0, 0);
    std::printf("layers: frame %d item %d hash %016llx\n", frame++, item,
                static_cast<unsigned long long>(DrawBufferHash()));
    // As the menu presents each frame: the 2D layer leaves its settings for the next.
    d2dPresent(0);
  }
  std::printf("layers: done\n");
  std::fflush(stdout);
  return 0;
}
