// backend_fixture.cpp -- set-up of the render back end's tests.
#include "tests/boat/engine/backend_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/tmu.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mktps/picture_writer.h"

namespace backtest
{
namespace fs = std::filesystem;
namespace ee = console::ee;

namespace
{
// The process's host folder, made on first use and removed at exit (never destroyed, so the
// exit handler still finds it).
const std::string& HostRoot()
{
  static const std::string& root = *[]
  {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const fs::path dir = fs::temp_directory_path() / ("boat_backend_" + std::to_string(getpid()));
    fs::create_directories(dir / "ps2data" / "textures");
    // The 1 replaces a value inherited from the shell, so host files resolve under this folder.
    setenv("CONSOLE_HOST_ROOT", dir.c_str(), 1);
    auto* at = new std::string(dir.string());
    std::atexit(
        []
        {
          // By exit the static is already set, so HostRoot() here returns the same string without
          // running the set-up again. The error code overload reports a failed removal without
          // throwing.
          std::error_code ec;
          fs::remove_all(HostRoot(), ec);
        });
    return at;
  }();
  return root;
}
} // namespace

void Reset(bool pal)
{
  // Called for its side effect: the folder and the environment variable exist before the engine
  // set-up below.
  HostRoot();
  boat_fakes::Init(8u << 20);
  GSettings.width = static_cast<int16_t>(pal ? 512 : 640);
  GSettings.height = static_cast<int16_t>(pal ? 512 : 448);
  GSettings.bPal = pal ? 1 : 0;
  ee::GsResetGraph(ee::GS_INTERLACE, pal ? ee::GS_PAL : ee::GS_NTSC, ee::GS_FIELD);
  // Kept across calls, so the packet buffers are set up once per process however many tests call
  // Reset.
  static bool packets = false;
  if (!packets)
    dmaPktInit();
  packets = true;
  texInit();
  standins_Reset();
  obsys_Init();
  glide_Log().clear();
  glide_LogOn(false);
  glide_PictureThisFrame = 0;
  // A frame under way: its context begun.
  if (dmaPktBuilding() >= 0)
    dmaPktEnd();
  // What an earlier test left in its packet is sent and waited for before a new packet is begun.
  dmaPktKick();
  ee::DmaWait(ee::DMA_VIF1);
  dmaPktBegin();
  ps2disp_BeginFrame();
}

void NarrowWindow(uint32_t size)
{
  // The subtraction is unsigned, so size must not exceed either screen side or it wraps. With 640
  // x 448 and size 64, x is 288 and y is 192.
  const uint64_t x = static_cast<uint64_t>(GSettings.width - size) / 2;
  const uint64_t y = static_cast<uint64_t>(GSettings.height - size) / 2;
  gsPktOpen();
  gsPktOpenGifTag();
  // The scissor's bounds are inclusive, hence the - 1: size 64 at x 288 covers 288 to 351.
  gsPktWriteAD(g_gsPktPtr, console::hw::gs::GS_SCISSOR_1,
               x | (x + size - 1) << 16 | y << 32 | (y + size - 1) << 48);
  g_gsPktPtr += 16;
  gsPktCloseGifTag();
  gsPktClose();
}

std::vector<std::pair<uint64_t, uint64_t>> Quads(uint32_t from)
{
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const auto* base = static_cast<const uint8_t*>(dmaPktBuffer(dmaPktBuilding()));
  // Positions count quadwords of 16 bytes; a start at or past the packet's count gives an empty
  // list.
  for (uint32_t q = from; q < dmaPktCount(); ++q)
  {
    uint64_t lo, hi;
    std::memcpy(&lo, base + q * 16, 8);
    std::memcpy(&hi, base + q * 16 + 8, 8);
    out.emplace_back(lo, hi);
  }
  return out;
}

std::vector<std::pair<uint32_t, uint64_t>> AdWrites(uint32_t from)
{
  return gstest::ChainAdWrites(Quads(from));
}

void WriteTexture(const std::string& name, uint32_t w, uint32_t h,
                  uint32_t (*texel)(uint32_t x, uint32_t y), bool translucent)
{
  pictools::Picture p;
  p.width = w;
  p.height = h;
  // Rows go in top to bottom, so texel (3, 2) of a 64 wide picture lands at index 131.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      p.pixels.push_back(texel(x, y));
  std::vector<uint8_t> bytes;
  std::string error;
  // A picture that cannot be converted ends the whole test process, not just the current test.
  if (!pictools::MakeTps(p, false, false, translucent, &bytes, &error))
    std::abort();
  pictools::WriteFile((fs::path(HostRoot()) / "ps2data" / "textures" / (name + ".tps")).string(),
                      bytes);
}

std::vector<uint32_t> Frame(uint32_t* w, uint32_t* h)
{
  console::hw::gs::FrameImage image;
  ee::GsDevice().BuildFrame(image);
  *w = image.width;
  *h = image.height;
  return image.pixels;
}

std::string MatchGolden(const std::string& name, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& pixels)
{
  // Relative to the working directory the test is run from.
  const std::string path = "tests/boat/engine/golden/" + name + ".png";
  return gstest::MatchGoldenPng(path, w, h, pixels);
}
} // namespace backtest
