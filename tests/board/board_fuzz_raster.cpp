// board_fuzz_raster.cpp -- random triangles and register words through the video chip's
// pipeline, over frame and texture memory fenced by pages nothing may touch: a read or write
// outside them stops the run. Then the same bytes as engine vertices and register writes
// through the library's calls on a board.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/video/chip_regs.h"
#include "board/video/raster.h"
#include "board/video/video_chip.h"
#include "tests/support/board_fresh.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace board;

constexpr size_t PAGE = 4096;

// `bytes` of memory between two pages that fault on any access.
uint8_t* Fenced(size_t bytes)
{
  const size_t inner = (bytes + PAGE - 1) / PAGE * PAGE;
  auto* base = static_cast<uint8_t*>(
      mmap(nullptr, inner + 2 * PAGE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (base == MAP_FAILED || mprotect(base + PAGE, inner, PROT_READ | PROT_WRITE) != 0)
    __builtin_trap();
  // The memory's end against the upper fence.
  return base + PAGE + (inner - bytes);
}

struct Memories
{
  uint16_t* color = reinterpret_cast<uint16_t*>(Fenced(size_t(FB_WIDTH) * FB_LINES * 2));
  uint16_t* depth = reinterpret_cast<uint16_t*>(Fenced(size_t(FB_WIDTH) * FB_LINES * 2));
  uint8_t* texels = Fenced(size_t(TEX_UNITS) * TEX_UNIT_BYTES);
};

// Reads the input from its start, zeros past its end.
struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint32_t Word()
  {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
      w |= uint32_t(at < size ? data[at++] : 0) << (8 * i);
    return w;
  }
  float Float()
  {
    const uint32_t w = Word();
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
  Plane Plane3() { return {Float(), Float(), Float()}; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // A textured, fogged, blended triangle across the screen, as the engine sends one.
        std::vector<uint32_t> w = {0x0C600C09,
                                   0x1,
                                   0x10 | 0x5 << 8 | 0x4 << 12 | 0x13,
                                   0x10 | 0x3 << 5 | 0x600 | 0x8 | 0x10000,
                                   512,
                                   384,
                                   0xC0C0C0,
                                   0xFFF8,
                                   0xFF000000,
                                   0xFF000000};
        for (float f : {10.0f, 10.0f, 500.0f, 30.0f, 200.0f, 370.0f})
        {
          uint32_t u;
          std::memcpy(&u, &f, 4);
          w.push_back(u);
        }
        fuzz_seeds::Write("engine", w.data(), w.size() * 4);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Memories mem;
  Reader in{data, size};
  RasterState st;
  st.color_path = in.Word();
  st.fog_mode = in.Word();
  st.alpha_mode = in.Word();
  st.fbz_mode = in.Word();
  st.clip_x = in.Word();
  st.clip_y = in.Word();
  st.fog_color = in.Word();
  st.za_color = in.Word();
  st.color0 = in.Word();
  st.color1 = in.Word();
  for (auto& f : st.fog)
    f = uint8_t(in.Word());
  for (TexUnitState& u : st.tmu)
  {
    u.mode = in.Word();
    u.lod = in.Word();
    u.detail = in.Word();
    u.base = in.Word();
    u.ncc[0].y[3] = int16_t(in.Word());
  }
  Triangle tri{};
  for (int i = 0; i < 3; ++i)
  {
    // Vertices anywhere in the set-up's range: what the chip takes after its guard band.
    tri.x[i] = int32_t(in.Word() % (2 * 2048 * 16)) - 2048 * 16;
    tri.y[i] = int32_t(in.Word() % (2 * 2048 * 16)) - 2048 * 16;
  }
  tri.ax = float(tri.x[0]) / 16;
  tri.ay = float(tri.y[0]) / 16;
  tri.r = in.Plane3();
  tri.g = in.Plane3();
  tri.b = in.Plane3();
  tri.a = in.Plane3();
  tri.z = in.Plane3();
  tri.w = in.Plane3();
  for (uint32_t n = 0; n < TEX_UNITS; ++n)
  {
    tri.s[n] = in.Plane3();
    tri.t[n] = in.Plane3();
    tri.tw[n] = in.Plane3();
  }
  const RasterMemory m{mem.color, mem.depth, mem.texels};
  const uint32_t band = in.Word() % FB_LINES;
  DrawTriangle(tri, st, m, 0, band);
  DrawTriangle(tri, st, m, band, FB_LINES);

  // The rest as the library sends it: register words at random offsets, engine triangles.
  static bool made = false;
  if (!made)
  {
    boardfresh::Make("virtual", [] { __builtin_trap(); });
    cab_cp0_w(CAB_CP0_STATUS, 0);
    made = true;
  }
  VideoChip& chip = Current().chip();
  float vertices[3][16];
  while (in.at < in.size)
  {
    const uint32_t op = in.Word();
    if (op & 1)
      chip.FifoWrite((op >> 1) % (CHIP_TEXTURE + TEXTURE_BYTES), in.Word());
    else
    {
      for (auto& v : vertices)
        for (float& f : v)
          f = in.Float();
      if (op & 2)
        grDrawTriangleTmu01(vertices[0], vertices[1], vertices[2]);
      else
        grDrawTriangleTmu0(vertices[0], vertices[1], vertices[2]);
    }
  }
  chip.Flush();
  return 0;
}
