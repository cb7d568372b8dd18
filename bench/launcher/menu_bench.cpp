// menu_bench.cpp -- the launcher's menu on the main processor. Run from the shell it boots its
// bench disc (the port server, the launcher's data image) with the console and passes its
// arguments on; on the disc it starts the launcher up, reports the fields from boot to the
// first menu frame, runs that first frame (so drawing offsets, scissor and textures are as the
// running menu has them), and times the main menu's packet (background, banner, column,
// selection, cursor; with the still layers kept as one picture or drawn one by one), checking
// that it drew pixels, and whole menu frames (preview decode and the field wait included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs.h"
#include "launcher/loader.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

namespace
{
uint64_t s_readyField = 0;

// Pixels the GS drew since the last call: the packets are drawn as they are sent.
uint64_t PixelsSince()
{
  static uint64_t last = 0;
  const uint64_t now = console::ee::GsDevice().PixelsDrawn();
  const uint64_t drawn = now - last;
  last = now;
  return drawn;
}

void BM_MenuPacket(benchmark::State& state)
{
  PixelsSince();
  uint64_t pixels = 0;
  for (auto _ : state)
  {
    gsPktBeginFrame(0);
    loaderDrawPressStart();
    loaderDrawItemColumn();
    loaderDrawSelection(3);
    loaderDrawCursor(3);
    dmaPktEnd();
    dmaPktKick();
    dmaPktBegin();
    dmaPktClearFlag();
    pixels += PixelsSince();
  }
  if (pixels == 0)
    state.SkipWithError("the menu packet drew no pixels");
  state.counters["pixels/frame"] =
      static_cast<double>(pixels) / static_cast<double>(state.iterations());
  state.counters["boot_to_menu_fields"] = static_cast<double>(s_readyField);
  state.counters["boot_to_menu_ms"] = static_cast<double>(s_readyField) * 1001.0 / 60.0;
}
BENCHMARK(BM_MenuPacket)->Unit(benchmark::kMicrosecond);

// The same with the background picture copied into the draw buffer first, as the menu does:
// its still layers kept as one picture (range 1) or drawn one by one (range 0).
void BM_MenuPacketWithBackground(benchmark::State& state)
{
  loaderSetLayerCache(static_cast<int>(state.range(0)));
  PixelsSince();
  uint64_t pixels = 0;
  for (auto _ : state)
  {
    gsPktBeginFrame(0);
    loaderDrawMenuLayers(3);
    loaderDrawCursor(3);
    dmaPktEnd();
    dmaPktKick();
    dmaPktBegin();
    dmaPktClearFlag();
    pixels += PixelsSince();
  }
  loaderSetLayerCache(1);
  if (pixels == 0)
    state.SkipWithError("the menu packet drew no pixels");
  state.counters["pixels/frame"] =
      static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MenuPacketWithBackground)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_MenuFrame(benchmark::State& state)
{
  for (auto _ : state)
    loaderFrame();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->Iterations(120);
} // namespace

int main(int argc, char** argv)
{
  if (argc < 1 || std::strncmp(argv[0], "cdrom0:", 7) != 0)
  {
    std::string cmd = std::string("CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless "
                                  "CONSOLE_AUDIO=headless ") +
                      CONSOLE_BIN + " boot " + DISCS_DIR + "/hubbench";
    for (int i = 1; i < argc; i++)
      cmd += std::string(" '") + argv[i] + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
  }
  console::ee::InitKernel();
  loaderStartUp(1, argv);
  s_readyField = ps2GetFrameCount();
  // The first menu frame sets what the packets draw with: the 2D layer's present leaves the
  // drawing offsets and scissor of the screen, and the frame binds the menu's textures.
  loaderFrame();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
