// gif_fuzz.cpp -- arbitrary bytes as GIF input on every path: no crash, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/hw/gs.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  namespace gs = console::hw::gs;
  // Bounded as the DMA target's GS: a damaged stream can kick thousands of screen-sized
  // primitives or copy 4095 x 4095 rectangles. The limit holds from each Reset on.
  static gs::Gs* g = []
  {
    auto* made = new gs::Gs();
    made->SetWorkLimit(32, 1u << 20);
    return made;
  }();
  g->Reset();
  if (size < 1)
    return 0;
  const auto path = static_cast<gs::Path>(data[0] % 3);
  std::vector<uint8_t> buf(data + 1, data + size);
  buf.resize((buf.size() + 15) & ~size_t{15});
  g->GifWrite(path, buf.data(), buf.size() / 16);
  // A read-back request must not read past anything either.
  uint8_t out[256];
  if (!g->PathIdle(path))
    g->ResetPath(path);
  g->WriteReg(gs::GS_TRXDIR, 1);
  g->ReadTransfer(out, sizeof out / 16);
  gs::FrameImage f;
  if (size > 2 && data[1] == 0xFF)
    g->BuildFrame(f);
  return 0;
}
