// draw_bench.cpp -- the menu's drawing and the movie decoding: building a menu frame's packet
// chain (background sprites, textured buttons, a text line, flat rectangles), sending it to the
// GS, and decoding a 640 x 448 MPEG-2 movie into macroblocks, beside ffmpeg on the same stream.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/mpeg.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/sprite.h"
#include "port/texture.h"
#include "tools/mktps/picture_writer.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;

fs::path Temp()
{
  static const fs::path dir = []
  {
    const fs::path d = fs::temp_directory_path() / ("draw_bench_" + std::to_string(getpid()));
    fs::create_directories(d / "ps2data" / "textures");
    return d;
  }();
  return dir;
}

int s_textures[3];

void SetUpMenu()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  setenv("CONSOLE_HOST_ROOT", Temp().c_str(), 1);
  const char* names[3] = {"menuback", "buttons", "defaultfont"};
  const uint32_t sizes[3][2] = {{256, 256}, {128, 64}, {256, 128}};
  for (int i = 0; i < 3; i++)
  {
    pictools::Picture p{sizes[i][0], sizes[i][1], {}};
    p.pixels.resize(size_t{p.width} * p.height);
    for (size_t k = 0; k < p.pixels.size(); k++)
      p.pixels[k] = 0xFF000000u |
                    static_cast<uint32_t>((k * 2654435761u) >> 8 & (i == 0 ? 0xFFFFFF : 0x030303));
    std::vector<uint8_t> bytes;
    std::string error;
    pictools::MakeTps(p, i != 0, false, i == 2, &bytes, &error);
    std::ofstream(Temp() / "ps2data" / "textures" / (std::string(names[i]) + ".tps"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  GSettings.width = 640;
  GSettings.height = 448;
  ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
  d2dInitScreen(0);
  d2dInitBuffers16();
  d2dPresent(0);
  dmaPktInit();
  texInit();
  for (int i = 0; i < 3; i++)
    s_textures[i] = texLoad(names[i]);
}

SprVertex V(float x, float y, float s, float t, float a = 255)
{
  return SprVertex{x, y, 0, 255, 255, 255, a, s, t};
}

// A main-menu frame: the background as two triangles, eight buttons, a 40-glyph text line and
// four flat panels.
void BuildMenuFrame()
{
  gsPktBeginFrame(0);
  SprVertex a = V(0, 0, 0, 0), b = V(640, 0, 1, 0), c = V(0, 448, 0, 1), d = V(640, 448, 1, 1);
  sprDrawTexTriangle(s_textures[0], &a, &b, &c);
  sprDrawTexTriangle(s_textures[0], &b, &d, &c);
  for (int i = 0; i < 8; i++)
  {
    SprVertex from = V(200, 80 + 36.0f * i, 0, 0), to = V(440, 110 + 36.0f * i, 1, 1);
    sprDrawTexSprite(s_textures[1], &from, &to);
  }
  for (int i = 0; i < 40; i++)
  {
    const float s = static_cast<float>(i % 16) / 16;
    SprVertex from = V(80 + 12.0f * i, 400, s, 0),
              to = V(92 + 12.0f * i, 416, s + 1 / 16.0f, 0.125f);
    sprDrawTexSprite(s_textures[2], &from, &to);
  }
  for (int i = 0; i < 4; i++)
  {
    SprVertex from = V(40 + 150.0f * i, 20, 0, 0, 128), to = V(170 + 150.0f * i, 60, 0, 0);
    sprDrawRect(&from, &to);
  }
}

void BM_MenuFrameBuild(benchmark::State& state)
{
  SetUpMenu();
  uint32_t quadwords = 0;
  for (auto _ : state)
  {
    BuildMenuFrame();
    quadwords = dmaPktCount();
    dmaPktEnd();
    // Dropped unsent: only the build is measured.
    dmaPktBegin();
    dmaPktClearFlag();
  }
  state.counters["quadwords"] = quadwords;
}
BENCHMARK(BM_MenuFrameBuild)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameBuildAndKick(benchmark::State& state)
{
  SetUpMenu();
  for (auto _ : state)
  {
    BuildMenuFrame();
    dmaPktEnd();
    dmaPktKick(); // the chain runs through VIF1 into the GS, which draws it
    dmaPktBegin();
    dmaPktClearFlag();
  }
}
BENCHMARK(BM_MenuFrameBuildAndKick)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Movie decoding
// ---------------------------------------------------------------------------------------------
struct MovieFeed
{
  std::vector<uint8_t> video; // the demultiplexed video
  size_t sent = 0;
  uint8_t* block = nullptr;
};
MovieFeed s_feed;

int TakeVideo(const uint8_t* data, int length, void*)
{
  s_feed.video.insert(s_feed.video.end(), data, data + length);
  return 1;
}

// The IPU asks for data: the next 4 KB go by DMA, as the decoder module sends them.
int FeedIpu(sceMpeg*, const char*, void*)
{
  size_t n = s_feed.video.size() - s_feed.sent;
  if (n > 4096)
    n = 4096;
  n &= ~size_t{15};
  if (n == 0)
    return 1;
  std::memcpy(s_feed.block, s_feed.video.data() + s_feed.sent, n);
  ee::DmaSendNormal(ee::DMA_TO_IPU, s_feed.block, static_cast<uint32_t>(n / 16));
  ee::DmaWait(ee::DMA_TO_IPU);
  s_feed.sent += n;
  return 1;
}

// The bench movie, made once: 640 x 448, 4 seconds (120 pictures) with its audio.
const std::vector<uint8_t>* BenchMovie()
{
  static const std::vector<uint8_t> pss = []
  {
    const fs::path movie = Temp() / "bench.pss";
    const std::string cmd = std::string("sh ") + MAKE_MOVIE + " " + MKPSS + " " + movie.string() +
                            " 640x448 4 > /dev/null 2>&1";
    if (std::system("command -v ffmpeg > /dev/null") != 0 || std::system(cmd.c_str()) != 0)
      return std::vector<uint8_t>();
    std::ifstream in(movie, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }();
  return pss.empty() ? nullptr : &pss;
}

double WallSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Decodes the whole movie into macroblocks as the player does (demultiplexed, fed to the IPU
// 4 KB at a time): the pictures decoded.
int64_t DecodeMovie(const std::vector<uint8_t>& pss)
{
  constexpr int W = 640, H = 448;
  static auto* work = static_cast<uint8_t*>(ee::HeapAllocAligned(64, W * H * 9 / 2 + 10240));
  static auto* picture = static_cast<uint8_t*>(ee::HeapAllocAligned(64, W * H * 4));
  static uint8_t* staged = nullptr;
  static size_t staged_size = 0;
  if (staged_size != pss.size())
  {
    ee::HeapFree(staged);
    staged = static_cast<uint8_t*>(ee::HeapAllocAligned(64, pss.size()));
    staged_size = pss.size();
    std::memcpy(staged, pss.data(), pss.size());
  }
  if (!s_feed.block)
    s_feed.block = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 4096));
  int64_t pictures = 0;
  sceMpeg mp;
  sceMpegInit();
  sceMpegCreate(&mp, work, W * H * 9 / 2 + 10240);
  sceMpegAddStrCallback(&mp, sceMpegStrM2V, 0, TakeVideo, nullptr);
  sceMpegAddCallback(&mp, sceMpegCbNodata, FeedIpu, nullptr);
  s_feed.video.clear();
  s_feed.sent = 0;
  sceMpegDemuxPss(&mp, staged, static_cast<int>(pss.size()));
  while (!sceMpegIsEnd(&mp) && sceMpegGetPicture(&mp, picture, 1350) == 0)
    pictures++;
  sceMpegDelete(&mp);
  sceMpegEnd();
  return pictures;
}

void BM_MovieDecode640x448(benchmark::State& state)
{
  const std::vector<uint8_t>* pss = BenchMovie();
  if (!pss)
  {
    state.SkipWithError("ffmpeg is not installed: no movie");
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state)
    pictures += DecodeMovie(*pss);
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieDecode640x448)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same stream decoded by ffmpeg on one thread into RGBA, timed the same way (wall time of
// its decoding loop as ffmpeg reports it, so its start-up is not counted against it), runs
// alternating with ours so both see the same load. `ratio` is our rate over ffmpeg's.
void BM_MovieDecodeAgainstFfmpeg(benchmark::State& state)
{
  const std::vector<uint8_t>* pss = BenchMovie();
  if (!pss)
  {
    state.SkipWithError("ffmpeg is not installed: no movie");
    return;
  }
  const std::string cmd = "ffmpeg -nostdin -benchmark -threads 1 -i " +
                          (Temp() / "bench.pss").string() + " -an -pix_fmt rgba -f null - 2>&1";
  double ours = 0, theirs = 0;
  int64_t pictures = 0;
  for (auto _ : state)
  {
    const double t0 = WallSeconds();
    pictures = DecodeMovie(*pss);
    ours += WallSeconds() - t0;
    FILE* pipe = popen(cmd.c_str(), "r");
    double rtime = -1;
    char line[512];
    while (pipe && std::fgets(line, sizeof(line), pipe))
      if (const char* at = std::strstr(line, "rtime="))
        rtime = std::atof(at + 6);
    if (pipe)
      pclose(pipe);
    if (rtime <= 0)
    {
      state.SkipWithError("ffmpeg gave no benchmark line");
      return;
    }
    theirs += rtime;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_pictures/s"] = static_cast<double>(pictures) * n / ours;
  state.counters["ffmpeg_pictures/s"] = static_cast<double>(pictures) * n / theirs;
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_MovieDecodeAgainstFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
