// movie_test.cpp -- the data image's movies through the port layer's players, served from the
// stand-in server's image under their own names: the previews run picture by picture with
// their sound started, and the attract, ending and credits movies play full screen to
// their ends. A movie whose sound overran the player's audio ring would stall and end early.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "port/d2d_main.h"
#include "port/di_rpc_ee.h"
#include "port/mov_decode.h"
#include "port/mov_loader.h"
#include "port/mov_player.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/loaderdata/image_files.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;

fs::path Temp()
{
  static const fs::path dir =
      fs::temp_directory_path() / ("loaderdata_movie_" + std::to_string(getpid()));
  return dir;
}

class LoaderMovies : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fs::create_directories(Temp());
    setenv("CONSOLE_HOST_ROOT", Temp().c_str(), 1);
    for (const char* module : {"LIBSD.IRX", "SDRDRV.IRX"})
      std::ofstream(Temp() / module) << "CONSOLE STAND-IN MODULE\n";
    int status = -1;
    const auto files = loaderdata_test::ReadImageFiles(LOADER_IMAGE, &status);
    ASSERT_EQ(status, 0);
    fake_server::Start();
    for (const char* module : {"host0:LIBSD.IRX", "host0:SDRDRV.IRX"})
      ASSERT_GE(sceSifLoadModule(module, 0, nullptr), 0) << module;
    ASSERT_EQ(sceSdRemoteInit(), 0);
    sceSdRemote(1, console::ee::sdr::REMOTE_INIT, 0);
    sceSifInitIopHeap();
    eeRpcInit(0);
    diInit();
    for (const auto& [name, file] : files)
      if (name.ends_with(".PSS"))
        fake_server::AddFile(name.substr(1), file.bytes, file.packed);
    ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
    GSettings.width = 640;
    GSettings.height = 448;
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    d2dInitScreen(0);
    d2dInitBuffers16();
    static uint8_t pad_area[256] __attribute__((aligned(64)));
    ee::PadInit(0);
    ee::PadPortOpen(0, 0, pad_area);
  }
  static void TearDownTestSuite() { fs::remove_all(Temp()); }
};

// Two seconds at 29.97 pictures a second. The previews are made alike, and a preview picture
// takes long on the virtual clock, so two run to their ends and the others show their first
// pictures with their sound started.
TEST_F(LoaderMovies, PreviewsRunWithSound)
{
  struct Case
  {
    const char* name;
    bool whole;
  };
  auto* packet = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 1 << 20));
  movPreviewSetPacket(packet);
  for (const Case& c :
       {Case{"zelvo", true}, Case{"kesh", false}, Case{"kelvrinvx", false}, Case{"vtq", false},
        Case{"plovzekker", false}, Case{"scorvale", false}, Case{"tarnvelon", false},
        Case{"brimkelvo", false}, Case{"kelvrin", false}, Case{"credtis_small", true}})
  {
    const std::string path = std::string("loader\\") + c.name + ".pss";
    testing::internal::CaptureStdout();
    ASSERT_EQ(movPreviewStart(path.c_str(), 128, 128), 1) << path;
    const int limit = c.whole ? 200 : 12;
    int pictures = 0;
    int sent = 0;
    while (pictures < limit && movPreviewUpdate(128, 128))
    {
      ee::DmaSendChain(ee::DMA_GIF, packet);
      sceGsSyncPath(0, 0);
      sent = movGetAudio()->sent;
      pictures++;
    }
    EXPECT_EQ(movPreviewStop(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.whole)
    {
      EXPECT_GE(pictures, 58) << path << "\n" << out;
      EXPECT_LE(pictures, 61) << path << "\n" << out;
    }
    else
      EXPECT_EQ(pictures, limit) << path << "\n" << out;
    EXPECT_GT(sent, 0) << path << ": no sound reached the play buffer\n" << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << path << "\n" << out;
    EXPECT_EQ(movLdrInfo()->_hAsync, -1);
  }
  movPreviewSetPacket(nullptr);
  ee::HeapFree(packet);
}

TEST_F(LoaderMovies, FullScreenMoviesPlayToTheirEnds)
{
  struct Case
  {
    const char* name;
    int pictures;
  };
  for (const Case& c :
       {Case{"loader\\demo.pss", 120}, Case{"loader\\ed.pss", 90}, Case{"loader\\credtis.pss", 90}})
  {
    testing::internal::CaptureStdout();
    const uint64_t start = ee::VBlankCount();
    const int result = movPlay(c.name, 640, 448);
    const uint64_t fields = ee::VBlankCount() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1) << c.name << "\n" << out;
    EXPECT_NE(out.find("[SShd]"), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << c.name << "\n" << out;
    // Each picture is shown for two fields; an early end means a stalled stream.
    EXPECT_GE(fields, static_cast<uint64_t>(2 * c.pictures - 10)) << c.name << "\n" << out;
    EXPECT_EQ(movLdrInfo()->_hAsync, -1) << c.name;
  }
}
} // namespace
