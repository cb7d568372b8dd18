// layers_probe.cpp -- the launcher's menu layers, cursor and preview drawn and presented for a
// fixed walk through the items (an extras frame and a release of the kept layers between), the
// still layers kept as pictures and only what changed put back and presented or, with the
// argument "one-by-one", all drawn one by one and presented whole every frame. After each frame
// it prints hashes of the whole 32-bit draw buffer and of the 16-bit display, so a test can
// compare the two ways pixel for pixel.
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

// A hash of a whole buffer: the 32-bit draw buffer or the 16-bit display at block 0.
uint64_t BufferHash(int block, int psm)
{
  const int w = GSettings.width, h = GSettings.height;
  const size_t bytes = static_cast<size_t>(w) * h * (psm == gs::PSMCT32 ? 4 : 2);
  // The read goes to main memory.
  static auto* pixels =
      static_cast<uint8_t*>(ee::HeapAllocAligned(64, static_cast<size_t>(w) * h * 4));
  ee::GsImageTransfer transfer;
  ee::GsSetDefStoreImage(&transfer, block, w / 64, psm, 0, 0, w, h);
  if (!pixels || sceGsExecStoreImage(&transfer, pixels) != 0)
    return 0;
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < bytes; i++)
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
      loaderDrawPreview(item);
    }
    dmaPktEnd();
    dmaPktKick();
    dmaPktBegin();
    dmaPktClearFlag();
    sceGsSyncPath(0, 0);
    const uint64_t drawn = BufferHash(gsPktDrawPage() * 32, gs::PSMCT32);
    // As the menu presents each frame: the 2D layer leaves its settings for the next.
    if (item == EXTRAS)
      d2dPresent(0);
    else
      loaderPresentMenu(1);
    std::printf("layers: frame %d item %d hash %016llx shown %016llx\n", frame++, item,
                static_cast<unsigned long long>(drawn),
                static_cast<unsigned long long>(BufferHash(0, gs::PSMCT16)));
  }
  std::printf("layers: done\n");
  std::fflush(stdout);
  return 0;
}
