// x16_fuzz.cpp -- ".x16" pictures of any content checked and, when they pass, uploaded into a
// surface and drawn: the pixel bytes read never pass the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "port/d2d_main.h"
#include "tests/port/draw/draw_fixture.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  if (!ready)
    drawtest::ResetScreen();
  ready = true;
  if (size < sizeof(X16Header))
    return 0;
  X16Header header;
  std::memcpy(&header, data, sizeof(header));
  if (!d2dX16Valid(header, static_cast<uint32_t>(size)))
    return 0;
  d2dResetVram();
  D2dSurface surface;
  if (!d2dAllocSurface(&surface, header.width, header.height, 16, header.flags & 1))
    return 0;
  void* pixels = d2dMalloc(header.bytes);
  if (!pixels)
    return 0;
  std::memcpy(pixels, data + X16_HEADER_SIZE, header.bytes);
  d2dLoadSurface(&surface, pixels);
  d2dFree(pixels);
  d2dDrawAlpha(&surface, 0, 0, header.width, header.height, 1.0f);
  return 0;
}
