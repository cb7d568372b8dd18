// draw_fixture.cpp -- set-up shared by the drawing tests and fuzz targets.
#include "tests/port/draw/draw_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/gs/gs_test_util.h"

namespace drawtest
{
namespace fs = std::filesystem;
namespace ee = console::ee;

namespace
{
// The process id gives test programs running at the same time separate folders, and lets the exit
// handler build the same path again.
fs::path RootPath()
{
  return fs::temp_directory_path() / ("port_draw_" + std::to_string(getpid()));
}
} // namespace

const std::string& HostRoot()
{
  static const std::string root = []
  {
    const fs::path dir = RootPath();
    fs::create_directories(dir / "ps2data" / "textures");
    // Removed at exit (the name is made again there: `root` is destroyed before this runs).
    std::atexit(
        []
        {
          // With an error code the removal reports failure without throwing; an exception leaving
          // an exit handler would terminate the program.
          std::error_code ec;
          fs::remove_all(RootPath(), ec);
        });
    // The last argument replaces a value inherited from the environment.
    setenv("CONSOLE_HOST_ROOT", dir.c_str(), 1);
    return dir.string();
  }();
  return root;
}

void ResetScreen(bool pal)
{
  // Called for its side effect: the folder and the environment variable must exist before a
  // texture is loaded.
  HostRoot();
  GSettings.width = pal ? 512 : 640;
  GSettings.height = pal ? 512 : 448;
  ee::GsResetGraph(ee::GS_INTERLACE, pal ? ee::GS_PAL : ee::GS_NTSC, ee::GS_FIELD);
  d2dInitScreen(pal ? 1 : 0);
  d2dClearVram();
  d2dInitBuffers16();
  // The packet buffers are set up once per process, not at each reset, so tests compare packet
  // counters with a value read at their start.
  static bool packets = false;
  if (!packets)
    dmaPktInit();
  packets = true;
  texInit();
  // The launcher's frames follow a present, which leaves the window origin and scissor set.
  d2dPresent(0);
}

void WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
  // An existing file is replaced. The stream creates no folders, so the target folder must exist;
  // HostRoot makes ps2data/textures.
  std::ofstream out(fs::path(HostRoot()) / relative, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint32_t> Frame(uint32_t* width, uint32_t* height)
{
  console::hw::gs::FrameImage image;
  ee::GsDevice().BuildFrame(image);
  *width = image.width;
  *height = image.height;
  return image.pixels;
}

// The rectangle must lie inside the frame, since the pixels are indexed directly; ExpectGolden
// asserts this first.
std::vector<uint32_t> Crop(const std::vector<uint32_t>& frame, uint32_t frame_width, uint32_t x,
                           uint32_t y, uint32_t w, uint32_t h)
{
  std::vector<uint32_t> out;
  out.reserve(size_t{w} * h);
  for (uint32_t row = 0; row < h; row++)
    for (uint32_t col = 0; col < w; col++)
      out.push_back(frame[size_t{y + row} * frame_width + x + col]);
  return out;
}

std::string MatchGolden(const std::string& name, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& pixels)
{
  // The path is relative, so the tests must run from the folder that holds tests/.
  const std::string path = "tests/port/draw/golden/" + name + ".png";
  return gstest::MatchGoldenPng(path, w, h, pixels);
}
} // namespace drawtest
