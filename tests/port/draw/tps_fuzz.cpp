// tps_fuzz.cpp -- ".tps" files of any content loaded, bound and sent in a frame: a file either
// loads whole or leaves its texture missing, and nothing reads or uploads outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/hw/gs.h"
#include "port/sprite.h"
#include "port/texture.h"
#include "tests/port/draw/draw_fixture.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  if (!ready)
  {
    drawtest::ResetScreen();
    // Nothing looks at the display: no frame is composed at each vertical blank (composing one
    // holds the device while the input's frame waits to be drawn).
    console::ee::GsDevice().SetPresenter(nullptr);
  }
  ready = true;
  drawtest::WriteHostFile("ps2data/textures/fuzz.tps", std::vector<uint8_t>(data, data + size));
  const int index = texLoad("fuzz");
  gsPktBeginFrame(0);
  const SprVertex a{300, 200, 0, 255, 255, 255, 255, 0, 0};
  const SprVertex b{340, 240, 0, 255, 255, 255, 255, 1, 1};
  sprDrawTexSprite(index, &a, &b);
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  dmaPktClearFlag();
  // The texture's blocks are one allocation, starting with the palette when there is one:
  // freed before the table is cleared, so the heap is the same for every input.
  TextureEntry* entry = texGetEntry(index);
  if (void* block = entry->palette ? entry->palette : entry->image)
    console::ee::HeapFree(block);
  texInit();
  return 0;
}
