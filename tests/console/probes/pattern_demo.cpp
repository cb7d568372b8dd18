// pattern_demo.cpp -- the demo disc's test pattern: colour bars and a moving square on a
// double-buffered 640 x 448 screen, drawn through the GS library and the GIF DMA channel.
#include <cstdint>
#include <cstdio>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"

using namespace console::ee;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 448;
constexpr int GIF_CHANNEL = 2;
constexpr uint64_t REG_PRIM = 0x00, REG_RGBAQ = 0x01, REG_XYZ2 = 0x05;
constexpr uint64_t PRIM_SPRITE = 6;

struct Packet
{
  uint64_t* q;
  int n = 0; // 64-bit words written
  void Ad(uint64_t reg, uint64_t value)
  {
    q[n++] = value;
    q[n++] = reg;
  }
};

uint64_t Xyz(int x, int y)
{
  const uint64_t gx = static_cast<uint64_t>((2048 - WIDTH / 2 + x) * 16);
  const uint64_t gy = static_cast<uint64_t>((2048 - HEIGHT / 2 + y) * 16);
  return gx | (gy << 16);
}

uint64_t Rgba(uint32_t r, uint32_t g, uint32_t b)
{
  return r | (g << 8) | (static_cast<uint64_t>(b) << 16) | (0x80ull << 24) | (0x3F800000ull << 32);
}

void Rect(Packet& p, int x0, int y0, int x1, int y1, uint64_t colour)
{
  p.Ad(REG_PRIM, PRIM_SPRITE);
  p.Ad(REG_RGBAQ, colour);
  p.Ad(REG_XYZ2, Xyz(x0, y0));
  p.Ad(REG_XYZ2, Xyz(x1, y1));
}
} // namespace

int main()
{
  InitKernel();
  std::printf("pattern: colour bars on a double-buffered 640 x 448 screen\n");
  GsResetGraph(GS_INTERLACE, IsPal() ? GS_PAL : GS_NTSC, GS_FIELD);
  auto* db = static_cast<GsDBuff*>(HeapAllocAligned(64, sizeof(GsDBuff)));
  GsSetDefDBuff(db, console::hw::gs::PSMCT32, WIDTH, HEIGHT, GS_ZNOUSE, 0, true);
  auto* words = static_cast<uint64_t*>(HeapAllocAligned(64, 64 * 1024));
  static const uint32_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235},
                                      {16, 235, 16},   {235, 16, 235}, {235, 16, 16},
                                      {16, 16, 235},   {16, 16, 16}};
  for (int field = 0;; field++)
  {
    GsSwapDBuff(db, field);
    Packet p{words + 2};
    for (int i = 0; i < 8; i++)
      Rect(p, i * WIDTH / 8, 0, (i + 1) * WIDTH / 8, HEIGHT * 3 / 4,
           Rgba(bars[i][0], bars[i][1], bars[i][2]));
    for (int i = 0; i < 16; i++)
    {
      const uint32_t v = static_cast<uint32_t>(i * 17);
      Rect(p, i * WIDTH / 16, HEIGHT * 3 / 4, (i + 1) * WIDTH / 16, HEIGHT, Rgba(v, v, v));
    }
    const int x = (field * 4) % (WIDTH - 64);
    Rect(p, x, HEIGHT / 2 - 32, x + 64, HEIGHT / 2 + 32, Rgba(255, 128, 0));
    // GIF tag: PACKED, one A+D register per loop, end of packet.
    const auto nloop = static_cast<uint64_t>(p.n / 2);
    words[0] = nloop | (1ull << 15) | (1ull << 60);
    words[1] = 0xE;
    DmaSendNormal(GIF_CHANNEL, words, static_cast<uint32_t>(nloop + 1));
    DmaWait(GIF_CHANNEL);
    sceGsSyncV(0);
  }
}
