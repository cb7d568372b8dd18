// framework_bench.cpp -- layer output: two full-screen 8-bit layers drawn through the GS (CLUT
// and texture uploads by DMA reference, one bilinear sprite each), as once per field: with
// pixels that change every field (a scrolling playfield: every layer row is drawn again), and
// unchanged (the composition is kept and only swapped).
#include <benchmark/benchmark.h>

#include <cstring>

#include "console/ee/kernel.h"
#include "framework/source/ps2/PS2Framework.h"

namespace
{
PS2Framework& Fw()
{
  static PS2Framework* fw = []
  {
    console::ee::InitKernel();
    auto* f = new PS2Framework();
    gFramework = f;
    InitScreen(1, 0, 0);
    gFullScreenRect = MakeDesc(0, 0, 640, 448);
    gScreenRect = gFullScreenRect;
    return f;
  }();
  return *fw;
}

// Argument: whether the layers' pixels change every field.
void BM_TwoFullScreenLayers(benchmark::State& state)
{
  const bool changing = state.range(0) != 0;
  PS2Framework& fw = Fw();
  Layer* made[2] = {};
  fw.DestroyLayers();
  for (int k = 0; k < 2; k++)
  {
    Layer* l = fw.CreateLayer(5, MakeDesc(0, 0, 640, 448), k, 1);
    made[k] = l;
    l->m_virtualRect = MakeDesc(0, 0, 640, 448);
    l->m_bFullScreen = 1;
    for (int i = 0; i < 256; i++)
    {
      uint8_t* e = l->m_pPalette + 4 * i;
      e[0] = static_cast<uint8_t>(i);
      e[1] = static_cast<uint8_t>(i * 3);
      e[2] = static_cast<uint8_t>(255 - i);
      e[3] = k ? static_cast<uint8_t>(i & 1 ? 255 : 0) : 255;
    }
    uint8_t* px = l->GetBuffer();
    for (int y = 0; y < 448; y++)
      for (int x = 0; x < 640; x++)
        px[y * l->m_nPitch + x] = static_cast<uint8_t>(x ^ y ^ k);
  }
  int field = 0;
  for (auto _ : state)
  {
    fw.DrawLayers(nullptr);
    state.PauseTiming();
    while (PendingSwaps())
      console::ee::WaitVBlankStart();
    if (changing)
    {
      // One texel a row, in a column that moves each field, as a playfield that scrolls.
      field++;
      for (Layer* l : made)
      {
        uint8_t* px = l->GetBuffer();
        for (int y = 0; y < 448; y++)
          px[y * l->m_nPitch + (field + y) % 640] ^= 1;
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.SetLabel(changing ? "pixels change every field" : "unchanged");
}
BENCHMARK(BM_TwoFullScreenLayers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
