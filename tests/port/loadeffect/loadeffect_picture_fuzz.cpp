// loadeffect_picture_fuzz.cpp -- ".x16" pictures of any content through the boat racer's
// picture loader, streamed from the disk image (stored or packed) and from the plain file: both
// paths agree, and a picture is taken only when its header's width x height x 2 is its byte
// count and the file holds them, at the header's size. The first byte picks packing and the
// opaque marking; the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/fuzz_cpu.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkloadpics/loading_pictures.h"

void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return console::ee::HeapAllocAligned(64, size);
}

namespace
{
namespace fs = std::filesystem;
constexpr const char* NAME = "ps2data\\loading\\fuzz.x16";
fs::path g_file;

// The first rows of a generated picture, at most about `bytes` of pixels: a whole picture with its
// header saying so.
std::vector<uint8_t> TopRows(const std::vector<uint8_t>& x16, uint32_t bytes)
{
  X16Header header{};
  std::memcpy(&header, x16.data(), sizeof(header));
  const int rows =
      std::max(1, std::min<int>(header.height, static_cast<int>(bytes / (2u * header.width))));
  std::vector<uint16_t> pixels(static_cast<size_t>(header.width) * rows);
  std::memcpy(pixels.data(), x16.data() + X16_HEADER_SIZE, pixels.size() * 2);
  return loadpics::X16(header.width, rows, header.flags, pixels);
}

void WriteSeeds()
{
  // The generated pictures, the large ones cut to their top rows (the work of an input follows
  // its bytes, and a whole strip was a tenth of a second): two packed blocks, and one stored
  // past the 64 KB a stored stream reads at once, so that the stream refills.
  for (const char* name : {"vxlogo00", "pressstart", "track_3", "boat_12", "finish_easy"})
  {
    const std::vector<uint8_t> bytes = TopRows(loadpics::LoadingPicture(name).bytes, 24000);
    fuzz_seeds::Write(std::string(name) + "_stored", {0x00}, bytes.data(), bytes.size());
    fuzz_seeds::Write(std::string(name) + "_packed_opaque", {0x03}, bytes.data(), bytes.size());
  }
  const std::vector<uint8_t> tall = TopRows(loadpics::LoadingPicture("boat_12").bytes, 72000);
  fuzz_seeds::Write("boat_12_tall_stored", {0x00}, tall.data(), tall.size());
  const std::vector<uint8_t> boot = loadpics::LoadingPicture("zelvo_default").bytes;
  fuzz_seeds::Write("zelvo_default_cut", {0x01}, boot.data(), 4096);
  std::vector<uint16_t> tiny(4 * 2, loadpics::Pixel(255, 0, 0));
  const std::vector<uint8_t> small = loadpics::X16(4, 2, 1, tiny);
  fuzz_seeds::Write("tiny", {0x02}, small.data(), small.size());
}

void Check(bool ok)
{
  if (!ok)
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  // Each read is a call to the stand-in server's thread: before it starts.
  fuzz_cpu::StayOnThisCpu();
  const fs::path root = fs::temp_directory_path() / ("x16_fuzz_" + std::to_string(getpid()));
  fs::create_directories(root / "ps2data" / "loading");
  console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  g_file = root / "ps2data" / "loading" / "fuzz.x16";
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  ps2FileInit();
  diOpenImage("host0:FUZZ.IMG");
  console::ee::GsResetGraph(console::ee::GS_INTERLACE, console::ee::GS_NTSC, console::ee::GS_FIELD);
  d2dInitScreen(0);
  d2dInitBuffers16();
  std::atexit(
      []
      {
        std::error_code ec;
        fs::remove_all(g_file.parent_path().parent_path().parent_path(), ec);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const fake_server::Bytes file(data + 1, data + size);
  fake_server::AddFile(NAME, file, (data[0] & 1) != 0);
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  const int opaque = (data[0] >> 1) & 1;
  X16Header header{};
  if (file.size() >= sizeof(header))
    std::memcpy(&header, file.data(), sizeof(header));
  const bool valid =
      file.size() >= sizeof(header) && d2dX16Valid(header, static_cast<uint32_t>(file.size()));

  D2dSurface streamed{}, plain{};
  d2dResetVram();
  const int fromImage = loadEffectLoadPicture(NAME, &streamed, opaque, 1);
  d2dResetVram();
  const int fromFile = loadEffectLoadPicture(NAME, &plain, opaque, 0);
  Check(fromImage == fromFile);
  if (fromImage)
  {
    Check(valid);
    Check(streamed.width == header.width && streamed.height == header.height);
    Check(plain.width == header.width && plain.height == header.height);
    Check(streamed.alpha == plain.alpha);
  }
  // Graphics memory has room for every picture the header check lets through.
  Check(!valid || fromImage);
  return 0;
}
