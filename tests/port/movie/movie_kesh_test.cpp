// movie_kesh_test.cpp -- the car racer's build of the full-screen movie player: a generated
// movie played from the stand-in server's disk image out of the game's heap, every picture
// presented (the first one at once), START let go skipping it, and the game's buffers (a 16-bit
// display, the settings' draw depth) rebuilt at the end; a missing movie leaves the display as
// it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "car/core/heap.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "port/d2d_main.h"
#include "port/di_rpc_ee.h"
#include "port/mov_loader.h"
#include "port/mov_player.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/scratch.h"
#include "tests/support/shown_pixel.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;
using Bytes = std::vector<uint8_t>;

fs::path Temp()
{
  static const fs::path dir = scratch::Path("port_movie_kesh");
  return dir;
}

Bytes s_movie;

class KeshMovie : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fs::create_directories(Temp());
    // START is held from field 600 to 610: only the skip test's movie is playing then.
    std::ofstream(Temp() / "input.txt") << "600 0 press START\n610 0 release START\n";
    setenv("CONSOLE_INPUT_SCRIPT", (Temp() / "input.txt").c_str(), 1);
    setenv("CONSOLE_HOST_ROOT", Temp().c_str(), 1);
    unsetenv("CONSOLE_WAV");
    for (const char* module : {"LIBSD.IRX", "SDRDRV.IRX"})
      std::ofstream(Temp() / module) << "CONSOLE STAND-IN MODULE\n";
    if (std::system("command -v ffmpeg > /dev/null") == 0)
    {
      const std::string cmd = std::string("sh ") + MAKE_MOVIE + " " + MKPSS + " " +
                              (Temp() / "intro.pss").string() + " 640x448 2";
      if (std::system(cmd.c_str()) == 0)
      {
        std::ifstream in(Temp() / "intro.pss", std::ios::binary);
        s_movie.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    fake_server::Start();
    for (const char* module : {"host0:LIBSD.IRX", "host0:SDRDRV.IRX"})
      ASSERT_GE(sceSifLoadModule(module, 0, nullptr), 0) << module;
    ASSERT_EQ(sceSdRemoteInit(), 0);
    sceSdRemote(1, console::ee::sdr::REMOTE_INIT, 0);
    sceSifInitIopHeap();
    eeRpcInit(0);
    diInit();
    fake_server::AddFile("movie\\intro.pss", s_movie.empty() ? Bytes(2048) : s_movie, false);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
    heap_Init(500, 250);
    GSettings.width = 640;
    GSettings.height = 448;
    GSettings.bLinearSave = 32; // the car racer's draw depth
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    d2dInitScreen(0);
    d2dInitBuffers16(32);
    static uint8_t pad_area[256] __attribute__((aligned(64)));
    ee::PadInit(0);
    ee::PadPortOpen(0, 0, pad_area);
  }
  void SetUp() override
  {
    if (s_movie.empty())
      GTEST_SKIP() << "ffmpeg is not installed: no movie to play";
  }
  static int Play(const char* name, uint64_t* fields)
  {
    const uint64_t start = ee::VBlankCount();
    const uint32_t free = heap_LargestFree(nullptr);
    testing::internal::CaptureStdout();
    const int result = movPlay(name, 640, 448);
    testing::internal::GetCapturedStdout();
    *fields = ee::VBlankCount() - start;
    EXPECT_EQ(heap_LargestFree(nullptr), free) << "the game's heap is given back";
    return result;
  }
};

TEST_F(KeshMovie, PlaysToItsEndAndRebuildsTheGamesBuffers)
{
  uint64_t fields = 0;
  EXPECT_EQ(Play("movie\\intro.pss", &fields), 1);
  EXPECT_GE(fields, 110u) << "60 pictures, two fields each";
  EXPECT_EQ(d2dGetDisplaySurface()->depth, 16);
  EXPECT_EQ(d2dGetDrawSurface()->depth, 32);
  EXPECT_EQ(shown_pixel::Shown(320, 224).Sum(), 0) << "cleared";
  EXPECT_EQ(movLdrInfo()->_hAsync, -1);
}

TEST_F(KeshMovie, ReleasingStartSkips)
{
  while (ee::VBlankCount() < 580)
    sceGsSyncV(0);
  uint64_t fields = 0;
  EXPECT_EQ(Play("movie\\intro.pss", &fields), 1);
  EXPECT_LT(fields, 80u) << "the movie ran on after START was let go";
  EXPECT_GT(fields, 20u);
}

TEST_F(KeshMovie, AMissingMovieLeavesTheDisplayAlone)
{
  const D2dSurface before = *d2dGetDisplaySurface();
  const D2dDrawParams red{255, 0, 0, 128, 0, 0, 0, 1};
  d2dDrawSprite(d2dGetDisplaySurface(), 0, 0, 640, 448, nullptr, 0, 0, 0, 0, &red);
  uint64_t fields = 0;
  EXPECT_EQ(Play("movie\\none.pss", &fields), 0);
  EXPECT_EQ(d2dGetDisplaySurface()->base, before.base);
  EXPECT_EQ(d2dGetDisplaySurface()->depth, before.depth);
  EXPECT_GT(shown_pixel::Shown(320, 224).r, 200)
      << "the file is opened before the display is touched";
}
} // namespace
