// blit_fuzz.cpp -- fuzz target over the picture blit: the input gives the screen (NTSC or PAL),
// the screen mode, the picture's flags, size and place, and its pixels (repeated to fill). The
// staging frame lives in the level heap, whose guarded neighbours must stay untouched.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/ps2draw.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/hw/gs.h"
#include "port/ps2Helper.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
int16_t Get16(const uint8_t* p)
{
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint16_t* Pixels()
{
  static uint16_t* p = static_cast<uint16_t*>(console::ee::HeapAllocAligned(64, 1024 * 1024 * 4));
  return p;
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // Header: screen, mode, flags, then w, h, x, y (16-bit each), then pixels.
        const struct
        {
          const char* name;
          uint8_t pal, mode, flags;
          int16_t w, h, x, y;
        } seeds[] = {{"ntsc512x400", 0, 2, 2, 512, 400, 0, 0},
                     {"pal512x512", 1, 3, 2, 512, 512, 0, 0},
                     {"left32", 0, 2, 4, 64, 32, -10, 5},
                     {"bottom", 1, 3, 2, 100, 200, 400, 450}};
        for (const auto& s : seeds)
        {
          std::vector<uint8_t> b = {s.pal, s.mode, s.flags};
          for (int16_t v : {s.w, s.h, s.x, s.y})
          {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
          }
          for (int i = 0; i < 64; ++i)
            b.push_back(static_cast<uint8_t>(i * 37));
          fuzz_seeds::Write(s.name, b);
        }
      });
  // The console draws on the input's own thread and composes no frame at the blanks: nothing
  // looks at the display, and helper threads spinning for rows cost more processor time than
  // they save on a machine that has none to spare.
  console::ee::GsDevice().SetDrawThreads(1);
  console::ee::GsDevice().SetPresenter(nullptr);
  boat_fakes::SetFrameClear(false);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 11)
    return 0;
  static bool pal = false;
  static bool ready = false;
  const bool wantPal = data[0] & 1;
  if (!ready || wantPal != pal)
  {
    backtest::Reset(wantPal);
    gfx_InitScreenState();
    gfx_Init();
    pal = wantPal;
    ready = true;
  }
  gfx_OpenScreen(data[1] % 4);
  gfx_FullScreenClip();
  const uint32_t flags = data[2];
  const int32_t w = Get16(data + 3) % 1025, h = Get16(data + 5) % 1025;
  const int32_t x = Get16(data + 7), y = Get16(data + 9);
  const size_t n = size - 11;
  uint16_t* px = Pixels();
  const size_t words = static_cast<size_t>(w < 0 ? 0 : w) * static_cast<size_t>(h < 0 ? 0 : h) *
                       ((flags & PICTURE_32BIT) ? 2 : 1);
  // The pixels repeat the input's bytes: one round (n words: 2n bytes, two rounds of the input)
  // is worked out, then doubled.
  if (n == 0)
    std::memset(px, 0, words * sizeof *px);
  const size_t round = std::min(words, n);
  for (size_t i = 0; i < round; ++i)
    px[i] = static_cast<uint16_t>(data[11 + (2 * i) % n] | data[11 + (2 * i + 1) % n] << 8);
  for (size_t have = round; have > 0 && have < words; have *= 2)
    std::memcpy(px + have, px, std::min(have, words - have) * sizeof *px);
  gfx_BlitImage(px, flags, w, h, x, y);
  if (!boat_fakes::GuardsIntact())
  {
    std::fprintf(stderr, "blit wrote outside the level heap\n");
    std::abort();
  }
  grBufferSwap(1);
  glide_PictureThisFrame = 0;
  return 0;
}
