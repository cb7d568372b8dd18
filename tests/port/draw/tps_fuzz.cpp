// tps_fuzz.cpp -- ".tps" files of any content loaded, bound and sent in a frame: a file either
// loads whole or leaves its texture missing, and nothing reads or uploads outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/sprite.h"
#include "port/texture.h"
#include "tests/port/draw/draw_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  if (!ready)
    drawtest::ResetScreen();
  ready = true;
  texInit();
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
  return 0;
}
