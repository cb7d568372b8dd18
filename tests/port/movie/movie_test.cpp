// movie_test.cpp -- PSS movies made with ffmpeg and mkpss played through movPlay from the
// stand-in server's disk image: pictures reach the screen, a released CROSS skips, truncated
// and damaged movies end cleanly; the loader's delivery past the file's end and the decoder's
// audio and video rings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs_memory.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/mpeg.h"
#include "console/ee/pad.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/hw/gs.h"
#include "port/d2d_main.h"
#include "port/di_rpc_ee.h"
#include "port/mov_decode.h"
#include "port/mov_loader.h"
#include "port/mov_player.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/scratch.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;
using Bytes = std::vector<uint8_t>;

fs::path Temp()
{
  static const fs::path dir = scratch::Path("port_movie");
  return dir;
}

Bytes ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes s_movie;
Bytes s_preview;
uint64_t s_fullFields = 0;

// Non-black pixels of the frame the read circuits show.
size_t LitPixels()
{
  console::hw::gs::FrameImage image;
  ee::GsDevice().BuildFrame(image);
  size_t lit = 0;
  for (uint32_t p : image.pixels)
    lit += (p & 0xFFFFFF) > 0x101010 ? 1 : 0;
  return lit;
}

class Movie : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fs::create_directories(Temp() / "frames");
    // CROSS is held from field 1000 to 1020: only the skip test's movie is playing then.
    std::ofstream(Temp() / "input.txt") << "1000 0 press CROSS\n1020 0 release CROSS\n";
    setenv("CONSOLE_INPUT_SCRIPT", (Temp() / "input.txt").c_str(), 1);
    setenv("CONSOLE_SCREENSHOTS", (Temp() / "frames").c_str(), 1);
    setenv("CONSOLE_HOST_ROOT", Temp().c_str(), 1);
    setenv("CONSOLE_WAV", (Temp() / "sound.wav").c_str(), 1);
    for (const char* module : {"LIBSD.IRX", "SDRDRV.IRX"})
      std::ofstream(Temp() / module) << "CONSOLE STAND-IN MODULE\n";
    if (std::system("command -v ffmpeg > /dev/null") == 0)
    {
      const std::string cmd = std::string("sh ") + MAKE_MOVIE + " " + MKPSS + " " +
                              (Temp() / "demo.pss").string() + " 640x448 2";
      if (std::system(cmd.c_str()) == 0)
        s_movie = ReadFile(Temp() / "demo.pss");
      const std::string preview = std::string("sh ") + MAKE_MOVIE + " " + MKPSS + " " +
                                  (Temp() / "preview.pss").string() + " 128x128 1";
      if (std::system(preview.c_str()) == 0)
        s_preview = ReadFile(Temp() / "preview.pss");
    }
    fake_server::Start();
    // The sound modules, as the start-up loads them, and the I/O-processor heap.
    for (const char* module : {"host0:LIBSD.IRX", "host0:SDRDRV.IRX"})
      ASSERT_GE(sceSifLoadModule(module, 0, nullptr), 0) << module;
    ASSERT_EQ(sceSdRemoteInit(), 0);
    sceSdRemote(1, console::ee::sdr::REMOTE_INIT, 0);
    sceSifInitIopHeap();
    eeRpcInit(0);
    diInit();
    fake_server::AddFile("movie\\demo.pss", s_movie.empty() ? Bytes(2048) : s_movie, false);
    Bytes truncated(s_movie.begin(), s_movie.begin() + static_cast<long>(s_movie.size() / 3));
    fake_server::AddFile("movie\\cut.pss", truncated, false);
    Bytes damaged = s_movie;
    for (size_t i = 40000; i < damaged.size() && i < 200000; i += 97)
      damaged[i] ^= 0x5A;
    fake_server::AddFile("movie\\damaged.pss", damaged, false);
    fake_server::AddFile("movie\\zeros.pss", Bytes(100000), false);
    fake_server::AddFile("movie\\empty.pss", Bytes(), false);
    fake_server::AddFile("movie\\preview.pss", s_preview.empty() ? Bytes(2048) : s_preview, false);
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
  void SetUp() override
  {
    if (s_movie.empty())
      GTEST_SKIP() << "ffmpeg is not installed: no movie to play";
  }
  // Plays a movie and returns what it printed and how many fields it took.
  static std::string Play(const char* name, int* result, uint64_t* fields)
  {
    testing::internal::CaptureStdout();
    const uint64_t start = ee::VBlankCount();
    *result = movPlay(name, 640, 448);
    *fields = ee::VBlankCount() - start;
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Movie, PlaysToItsEnd)
{
  const size_t frames_before = std::distance(fs::directory_iterator(Temp() / "frames"), {});
  int result = 0;
  uint64_t fields = 0;
  const std::string out = Play("movie\\demo.pss", &result, &fields);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out.find("failed"), std::string::npos) << out;
  EXPECT_NE(out.find("-------- audio information"), std::string::npos) << out;
  EXPECT_NE(out.find("[SShd]"), std::string::npos) << out;
  // 60 pictures, each shown for at least two fields.
  EXPECT_GE(fields, 110u) << out;
  s_fullFields = fields;
  const size_t frames = std::distance(fs::directory_iterator(Temp() / "frames"), {});
  EXPECT_GT(frames, frames_before + 3) << "PNG frames in " << (Temp() / "frames");
  // Back to the launcher's buffers, cleared.
  EXPECT_EQ(d2dGetDisplaySurface()->depth, 16);
  EXPECT_EQ(d2dGetDrawSurface()->depth, 32);
  EXPECT_EQ(LitPixels(), 0u);
  EXPECT_EQ(movLdrInfo()->_hAsync, -1);
  EXPECT_EQ(movIsEnd(), 1); // the decoder is released
}

// The movie's sound, a 440 Hz tone (0.6 x 2,896 at the input's volume), is in the WAV: the
// samples written while it played hold about its two seconds of that tone.
TEST_F(Movie, ItsToneReachesTheWav)
{
  // The samples so far (the file may not be there yet: it starts with its 44-byte header).
  const size_t before = std::max<size_t>(ReadFile(Temp() / "sound.wav").size(), 44);
  int result = 0;
  uint64_t fields = 0;
  const std::string out = Play("movie\\demo.pss", &result, &fields);
  ASSERT_EQ(result, 1) << out;
  const Bytes wav = ReadFile(Temp() / "sound.wav");
  ASSERT_GT(wav.size(), before) << "no sound in " << (Temp() / "sound.wav");
  // Left channel of the frames written during the movie.
  std::vector<int16_t> left;
  for (size_t at = before; at + 4 <= wav.size(); at += 4)
  {
    int16_t l;
    std::memcpy(&l, wav.data() + at, 2);
    left.push_back(l);
  }
  const auto first = std::find_if(left.begin(), left.end(), [](int16_t v) { return v != 0; });
  ASSERT_NE(first, left.end()) << "silence only: " << left.size() << " frames";
  const auto last = std::find_if(left.rbegin(), left.rend(), [](int16_t v) { return v != 0; });
  const std::vector<int16_t> tone(first, last.base());
  const double seconds = static_cast<double>(tone.size()) / 48000.0;
  EXPECT_GT(seconds, 1.8);
  EXPECT_LT(seconds, 2.3);
  double energy = 0;
  int crossings = 0;
  for (size_t i = 0; i < tone.size(); i++)
  {
    energy += static_cast<double>(tone[i]) * tone[i];
    if (i > 0 && (tone[i - 1] < 0) != (tone[i] < 0))
      crossings++;
  }
  const double rms = std::sqrt(energy / static_cast<double>(tone.size()));
  EXPECT_GT(rms, 900.0);
  EXPECT_LT(rms, 1500.0);
  const double hertz = crossings / seconds / 2;
  EXPECT_NEAR(hertz, 440.0, 15.0);
}

TEST_F(Movie, ReleasingCrossSkips)
{
  // Wait until just before the script's CROSS press, then start the movie.
  while (ee::VBlankCount() < 980)
    sceGsSyncV(0);
  int result = 0;
  uint64_t fields = 0;
  const std::string out = Play("movie\\demo.pss", &result, &fields);
  EXPECT_EQ(result, 1);
  // Released 40 fields in: long before the movie's end.
  EXPECT_LT(fields, s_fullFields / 2) << "the movie ran on after CROSS was released";
  EXPECT_GT(fields, 30u);
  EXPECT_EQ(movLdrInfo()->_hAsync, -1);
}

TEST_F(Movie, TruncatedDamagedAndEmptyMoviesEndCleanly)
{
  struct Case
  {
    const char* name;
    int result;
  };
  for (const Case& c :
       {Case{"movie\\cut.pss", 1}, Case{"movie\\damaged.pss", 1}, Case{"movie\\zeros.pss", 1},
        Case{"movie\\empty.pss", 0}, Case{"movie\\missing.pss", 0}})
  {
    int result = -1;
    uint64_t fields = 0;
    const std::string out = Play(c.name, &result, &fields);
    EXPECT_EQ(result, c.result) << c.name << "\n" << out;
    EXPECT_LT(fields, 2 * s_fullFields + 100) << c.name << "\n" << out;
    EXPECT_EQ(movLdrInfo()->_hAsync, -1) << c.name;
    EXPECT_EQ(movIsEnd(), 1) << c.name;
    if (std::string(c.name) == "movie\\cut.pss")
    {
      EXPECT_NE(out.find("End of stream presumed\n"), std::string::npos) << out;
    }
  }
}

// The preview runs to its end picture by picture; each picture's upload chain puts it at its
// place in graphics memory, where the sprite routine draws it from.
TEST_F(Movie, PreviewUploadsItsPictures)
{
  auto* packet = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 1 << 20));
  movPreviewSetPacket(packet);
  testing::internal::CaptureStdout();
  ASSERT_EQ(movPreviewStart("movie\\preview.pss", 128, 128), 1);
  int pictures = 0;
  while (movPreviewUpdate(128, 128) && pictures < 100)
  {
    ee::DmaSendChain(ee::DMA_GIF, packet);
    sceGsSyncPath(0, 0);
    pictures++;
  }
  EXPECT_EQ(movPreviewStop(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(pictures, 28) << out;
  EXPECT_LE(pictures, 31) << out;
  // The last picture's macroblocks are in place: compare a few pixels with the decoded ones.
  const uint8_t* picture = movPreviewPicture();
  auto& mem = ee::GsDevice().Memory();
  for (int mb : {0, 9, 63})
  {
    const int x = mb / 8 * 16 + 5, y = mb % 8 * 16 + 7;
    uint32_t want;
    std::memcpy(&want, picture + mb * 1024 + (7 * 16 + 5) * 4, 4);
    EXPECT_EQ(mem.ReadPixel(0, x, y, 0x1A40, 2), want) << "macroblock " << mb;
  }
  movPreviewSetPacket(nullptr);
  ee::HeapFree(packet);
  EXPECT_EQ(movLdrInfo()->_hAsync, -1);
}

TEST_F(Movie, LoaderDeliversZerosPastTheEnd)
{
  Bytes file(26384);
  for (size_t i = 0; i < file.size(); i++)
    file[i] = static_cast<uint8_t>(i % 251 + 1);
  fake_server::AddFile("movie\\short.bin", file, false);
  auto* ring = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 1 << 20));
  auto* buf = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 16384));
  ASSERT_EQ(movLdrOpen("movie\\short.bin", ring, 1 << 20), 1);
  int got = 0;
  for (int i = 0; i < 1000 && got == 0; i++)
    got = movLdrRead(buf, 16384);
  ASSERT_EQ(got, 16384);
  EXPECT_EQ(std::memcmp(buf, file.data(), 16384), 0);
  // 10,000 bytes remain: they come with 6,384 zeros.
  got = 0;
  for (int i = 0; i < 1000 && got == 0; i++)
    got = movLdrRead(buf, 16384);
  ASSERT_EQ(got, 16384);
  EXPECT_EQ(std::memcmp(buf, file.data() + 16384, 10000), 0);
  EXPECT_EQ(std::count(buf + 10000, buf + 16384, 0), 6384);
  EXPECT_EQ(movLdrInfo()->_nReadSize, 26384);
  movLdrClose();
  ee::HeapFree(ring);
  ee::HeapFree(buf);
}

TEST(MovieDecoder, CallsWithoutADecoder)
{
  EXPECT_EQ(movIsEnd(), 1);
  EXPECT_EQ(movDecoderDelete(), 0);
  EXPECT_EQ(movFeed(), 0);
  EXPECT_EQ(movGetPicture(nullptr), 0);
}

// Bytes between packets (zeros past a file's end, damage) are skipped up to the next start
// code, wherever it falls: packets right behind a zero, a 0x01 or a start code's cut prefix all
// reach their handler, and the whole offer counts as taken.
TEST(MovieDemux, ResynchronisesOnTheNextStartCode)
{
  auto packet = [](uint8_t id, std::initializer_list<uint8_t> payload)
  {
    Bytes p = {0x00, 0x00, 0x01, id, 0x00, static_cast<uint8_t>(3 + payload.size()),
               0x81, 0x00, 0x00};
    p.insert(p.end(), payload);
    return p;
  };
  struct Case
  {
    const char* name;
    Bytes between;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"zeros", Bytes(5000)},
      {"one zero", {0x00}},
      {"a 0x01 first", {0x01}},
      {"a cut prefix", {0x00, 0x01}},
      {"two cut prefixes", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00}},
      {"damage", {0x5A, 0x01, 0x01, 0xFF, 0x00, 0x01, 0x00}},
  };
  static std::vector<Bytes> seen;
  std::vector<uint8_t> work(20000);
  for (const Case& c : cases)
  {
    sceMpeg mp;
    ASSERT_EQ(sceMpegCreate(&mp, work.data(), static_cast<int>(work.size())), 0);
    sceMpegAddStrCallback(
        &mp, sceMpegStrM2V, 0,
        [](const uint8_t* data, int length, void*)
        {
          seen.emplace_back(data, data + length);
          return 1;
        },
        nullptr);
    seen.clear();
    Bytes stream = c.between;
    for (uint8_t n : {1, 2, 3})
    {
      const Bytes p = packet(0xE0, {n, 0x00, 0x01, n});
      stream.insert(stream.end(), p.begin(), p.end());
      stream.insert(stream.end(), c.between.begin(), c.between.end());
    }
    // Ends inside a start code: dropped with the offer.
    stream.insert(stream.end(), {0x00, 0x00, 0x01});
    EXPECT_EQ(sceMpegDemuxPss(&mp, stream.data(), static_cast<int>(stream.size())),
              static_cast<int>(stream.size()))
        << c.name;
    ASSERT_EQ(seen.size(), 3u) << c.name;
    for (uint8_t n : {1, 2, 3})
      EXPECT_EQ(seen[n - 1], (Bytes{n, 0x00, 0x01, n})) << c.name;
    sceMpegDelete(&mp);
  }
}
} // namespace
