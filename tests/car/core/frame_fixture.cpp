// frame_fixture.cpp -- set-up of the car racer's frame tests.
#include "tests/car/core/frame_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/pkt.h"
#include "car/core/tex.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/hw/gs.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/car/car_fakes.h"

namespace cartest
{
namespace fs = std::filesystem;
namespace ee = console::ee;

// Prepares a headless frame for the tests and reads back what they draw. StartFrame brings the
// heap, the GS and the packet buffers to a known state and leaves a frame open. While it is open,
// Quads, Dump, AdWrites and LastWrite look at the quadwords written so far; after SendFrame or
// PresentFrame has waited for the drawing, DrawBuffer can fetch the picture. The state is shared
// through the program's own globals, so StartFrame has to run before the rest.
const std::string& HostRoot()
{
  // The string is allocated and never freed, so it is still valid when the exit handler asks for
  // it, whatever the order in which statics are destroyed.
  static const std::string& root = *[]
  {
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("car_frame_" + std::to_string(getpid()));
    fs::create_directories(dir / "ps2all");
    fs::create_directories(dir / "PS2TEX" / "pm");
    setenv("CONSOLE_HOST_ROOT", dir.c_str(), 1);
    auto* at = new std::string(dir.string());
    std::atexit(
        []
        {
          // With an error code, a failed removal is ignored instead of throwing during exit.
          std::error_code ec;
          fs::remove_all(HostRoot(), ec);
        });
    return at;
  }();
  return root;
}

void StartFrame(bool pal)
{
  // Called for its side effects: the folders and the environment variable are in place before the
  // file layer starts.
  HostRoot();
  static bool once = false;
  // These steps run once per process; everything after them is repeated at each call, so a case
  // can switch between the two screen sizes.
  if (!once)
  {
    ee::InitHeap();
    heap_Init(500, 250);
    ps2FileInit();
    car_fakes::StartVBlankCount();
    once = true;
  }
  GSettings.width = static_cast<int16_t>(pal ? 512 : 640);
  GSettings.height = static_cast<int16_t>(pal ? 512 : 448);
  GSettings.bPal = pal ? 1 : 0;
  GSettings.bLinearSave = 32; // the colour depth
  GSettings.bLinearLoad = 1;
  gs_Init();
  gs_StartFrameBuffers();
  tex_ResetTables();
  g_texLast = nullptr;
  g_texCurrentSet = -1;
  // No frame of an earlier case left behind.
  if (g_pktState[g_pktCurrent] == PKT_FILLING)
    pkt_Close();
  pkt_Kick();
  ee::DmaWait(ee::DMA_VIF1);
  pkt_Kick();
  g_vblankTarget = 0;
  gs_SetFrameRate(60);
  // The frame clear draws through the scissor and offset the last frame's set-up left: after a
  // start-up the first frame (as the program's start-up screens do) puts them in place.
  gs_StartFrame();
  gs_PresentFrame();
  ee::DmaWait(ee::DMA_VIF1);
  // Leaves a frame open, as PresentFrame does, so the caller can add packets at once.
  gs_StartFrame();
}

void SendFrame()
{
  gs_PresentFrame();
  ee::DmaWait(ee::DMA_VIF1);
  // The end of the transfer does not mean the end of the drawing, so this second wait is needed
  // before the picture is read.
  sceGsSyncPath(0, 0);
}

void PresentFrame()
{
  SendFrame();
  gs_StartFrame();
}

std::vector<std::pair<uint64_t, uint64_t>> Quads(uint64_t from)
{
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const uint8_t* base = g_pktBase.get();
  // g_pktUsed counts quadwords, not bytes: quadword 2 has its low half at byte 32 and its high
  // half at byte 40. A start at or past the end gives an empty list.
  for (uint64_t q = from; q < g_pktUsed; ++q)
  {
    uint64_t lo, hi;
    std::memcpy(&lo, base + q * 16, 8);
    std::memcpy(&hi, base + q * 16 + 8, 8);
    out.emplace_back(lo, hi);
  }
  return out;
}

std::string Dump(uint64_t from, uint64_t to)
{
  std::string text;
  const uint8_t* base = g_pktBase.get();
  // The end is exclusive and is not held to g_pktUsed; the caller must keep it within the buffer.
  for (uint64_t q = from; q < to; ++q)
  {
    uint64_t lo, hi;
    std::memcpy(&lo, base + q * 16, 8);
    std::memcpy(&hi, base + q * 16 + 8, 8);
    char line[48];
    std::snprintf(line, sizeof line, "%016llx %016llx\n", static_cast<unsigned long long>(lo),
                  static_cast<unsigned long long>(hi));
    text += line;
  }
  return text;
}

std::vector<std::pair<uint32_t, uint64_t>> AdWrites(uint64_t from)
{
  return gstest::ChainAdWrites(Quads(from));
}

int64_t LastWrite(uint32_t reg, uint64_t from)
{
  int64_t last = -1;
  // Goes through every write without stopping, so a later one replaces an earlier one: 5 and then
  // 9 to the same register gives 9.
  for (const auto& [r, v] : AdWrites(from))
    if (r == reg)
      last = static_cast<int64_t>(v);
  return last;
}

std::vector<uint32_t> DrawBuffer(uint32_t* w, uint32_t* h)
{
  *w = static_cast<uint32_t>(GSettings.width);
  *h = static_cast<uint32_t>(GSettings.height);
  // The page number becomes a block address at 32 blocks a page, so page 70 starts at block 2240.
  // The copy below takes four bytes a pixel, 1146880 for 640 x 448, and relies on the download
  // being at least that long.
  const auto bytes =
      gstest::Download(ee::GsDevice(), static_cast<uint32_t>(g_gsDrawEnv.page1) * 32,
                       static_cast<uint32_t>(g_gsDrawEnv.bufferWidth), 0, 0, 0, *w, *h);
  std::vector<uint32_t> pixels(size_t{*w} * *h);
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
  for (auto& p : pixels)
    p |= 0xFF000000; // the picture as shown: alpha is not displayed
  return pixels;
}

std::string MatchText(const std::string& name, const std::string& text)
{
  // The name is used as given, extension included, while MatchPng adds ".png" itself.
  return gstest::MatchGoldenText("tests/car/core/golden/" + name, text);
}

std::string MatchPng(const std::string& name, uint32_t w, uint32_t h,
                     const std::vector<uint32_t>& pixels)
{
  return gstest::MatchGoldenPng("tests/car/core/golden/" + name + ".png", w, h, pixels);
}
} // namespace cartest
