// list_bench.cpp -- a frame-typical display list: the 3D pipeline's 490 polygons of about 400
// pixels (command 7), a line of text and a few rectangles, then the display interrupt's panel
// refresh redrawing two gauges. One iteration is one frame's list and refresh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
constexpr uint32_t IMAGE = 0xFFC80000;

void PutWords(uint32_t address, const std::vector<uint16_t>& words)
{
  for (size_t i = 0; i < words.size(); i++)
    GspRamWrite16(address + 0x10u * static_cast<uint32_t>(i), words[i]);
}

void PutBank(int polygons)
{
  uint8_t* bank = AdspCurrentBank();
  std::vector<uint16_t> w(2, 0), order;
  for (int i = 0; i < polygons; i++)
  {
    order.push_back(static_cast<uint16_t>(w.size() - 1));
    const uint16_t x = static_cast<uint16_t>(20 * (i % 24)),
                   y = static_cast<uint16_t>(128 + 10 * (i / 24 % 24));
    // 20 x 20 pixels: one segment of 20 rows; colour groups 0-3 (solid) and 4-7 (patterned).
    w.insert(w.end(), {static_cast<uint16_t>((i & 7) << 8 | (i & 0xFF)), x,
                       static_cast<uint16_t>(x + 20), y, 0, 0, 0, 0, 20, 0xFFFF, 0xFFFF, 0xFFFF});
  }
  w[1] = static_cast<uint16_t>(w.size() - 1);
  w.insert(w.end(), order.begin(), order.end());
  w.push_back(0xFFFF);
  for (size_t i = 0; i < w.size(); i++)
  {
    bank[2 * i] = static_cast<uint8_t>(w[i]);
    bank[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
  }
}

void Setup()
{
  BoardAllocate();
  GspHleState& s = GspHleInstance();
  s.halted = 0;
  PutBank(490);
  // Gauge background: 80 x 48 pixels.
  std::vector<uint16_t> image = {48, 80, 0, 0, 0, 0};
  image.resize(6 + 48 * 40, 0x2525);
  PutWords(IMAGE, image);
  std::vector<uint8_t> d(GSP_PANEL_DESCRIPTOR_BYTES, 0);
  const auto w = [&](size_t at, uint16_t v)
  {
    d[at] = static_cast<uint8_t>(v);
    d[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  for (int k = 0; k < 6; k++)
  {
    const size_t at = 44 + 26 * k;
    w(at, static_cast<uint16_t>(IMAGE));
    w(at + 2, static_cast<uint16_t>(IMAGE >> 16));
    w(at + 4, static_cast<uint16_t>(100 * k));
    w(at + 6, 10);
    const uint16_t nine[9] = {static_cast<uint16_t>(100 * k + 40), 40, 36, 6, 0, 256, 1, 2, 0xFC};
    for (int i = 0; i < 9; i++)
      w(at + 8 + 2 * i, nine[i]);
  }
  for (int i = 0; i < 5; i++)
    w(4 + 8 * i, 0xFFFF), w(6 + 8 * i, 0xFFFF);
  GspCursor c{d.data(), static_cast<uint32_t>(d.size()), 0};
  GspLoadPanelDescriptor(c);
  // The list: the pipeline's polygons, a line of text, three rectangles, the end.
  std::vector<uint16_t> list = {0x7000, 0x40FF, 0, 16, 136};
  const char text[] = "LAP 2  TIME 01:23.45";
  for (size_t i = 0; i < sizeof text; i += 2)
    list.push_back(static_cast<uint16_t>(text[i] | (i + 1 < sizeof text ? text[i + 1] << 8 : 0)));
  list.insert(list.end(), {0x3010, 8, 360, 100, 12, 0x3011, 120, 360, 100, 12, 0x3012, 240, 360,
                           100, 12, 0xFFFF});
  PutWords(GSP_LIST_A, list);
  g_gsp.view.flags = 1;
}

void FrameList(benchmark::State& state)
{
  Setup();
  GspHleState& s = GspHleInstance();
  int16_t input = 0;
  for (auto _ : state)
  {
    reinterpret_cast<int32_t*>(BoardGspBFile())[GSP_OFFSET] = static_cast<int32_t>(GSP_BUFFER1);
    GspSaveOffset();
    GspSetupDrawEnv();
    benchmark::DoNotOptimize(GspRunDisplayList(GSP_LIST_A));
    // Every input changes, so the refresh redraws its two gauges.
    input = static_cast<int16_t>((input + 7) % 400);
    for (int off = 0x12; off <= 0x20; off += 2)
    {
      g_gsp.viewBlock[off] = static_cast<uint8_t>(input + 130);
      g_gsp.viewBlock[off + 1] = static_cast<uint8_t>((input + 130) >> 8);
    }
    s.nextDrawBuffer = GSP_BUFFER0;
    s.phase = 1;
    GspDisplayInterrupt(s);
    benchmark::ClobberMemory();
  }
  state.counters["polygons"] = 490;
}
BENCHMARK(FrameList)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
