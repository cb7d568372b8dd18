// ia_fuzz.cpp -- ".ia" pictures from arbitrary bytes: the header is checked against the data
// and a picture that passes decodes into a small layer without reading past the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ee/kernel.h"
#include "framework/source/image.h"
#include "framework/source/ps2/PS2Framework.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  console::ee::InitKernel();
  static PS2Layer* layer = new PS2Layer(5, MakeDesc(0, 0, 40, 30), 0, 1);
  // An exact-size host copy, so that an over-read is caught.
  std::vector<uint8_t> copy(data, data + size);
  IAHeader h;
  const bool ok = ParseIAHeader(copy.data(), copy.size(), &h);
  if (ok && (h.pixel_offset + uint64_t{h.width} * h.height > size || h.colours > 256))
    __builtin_trap();
  if (DecodeIAToLayer(copy.data(), copy.size(), layer, 1) != ok)
    __builtin_trap();
  return 0;
}
