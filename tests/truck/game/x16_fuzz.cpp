// x16_fuzz.cpp -- ".x16" pictures of any content through the truck racer's picture loader (the
// whole-file load from the host): a picture is taken only at its header's size and only when
// the header promises its width x height x 2 pixel bytes; one graphics memory cannot hold is
// refused, not a stop. The first byte picks the opaque marking; the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mktruckdata/truck_world.h"

namespace
{
namespace fs = std::filesystem;
constexpr const char* NAME = "ps2data\\loading\\fuzz.x16";
fs::path g_root;

void WriteSeeds()
{
  // The generated loading pictures, whole and cut short.
  for (const mkgdf::Input& p : truckworld::LoadingPictures())
  {
    const std::string name = p.name.substr(p.name.rfind('\\') + 1);
    fuzz_seeds::Write(name, {0x00}, p.bytes.data(), p.bytes.size());
    fuzz_seeds::Write(name + "_opaque_cut", {0x01}, p.bytes.data(), p.bytes.size() / 3);
  }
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
  g_root = fs::temp_directory_path() / ("klvrn_x16_fuzz_" + std::to_string(getpid()));
  fs::create_directories(g_root);
  console::SetSetting("CONSOLE_HOST_ROOT", g_root.string());
  GSettings.bCd = 0; // "host0:" and the name
  console::ee::GsResetGraph(console::ee::GS_INTERLACE, console::ee::GS_NTSC, console::ee::GS_FIELD);
  d2dInitScreen(0);
  d2dInitBuffers16();
  std::atexit(
      []
      {
        std::error_code ec;
        fs::remove_all(g_root, ec);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  {
    std::ofstream out(g_root / NAME, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  X16Header header{};
  if (size - 1 >= sizeof(header))
    std::memcpy(&header, data + 1, sizeof(header));
  D2dSurface surface{};
  d2dResetVram();
  if (loadEffectLoadPicture(NAME, &surface, data[0] & 1))
  {
    Check(size - 1 >= sizeof(header));
    Check(header.bytes >= static_cast<uint32_t>(header.width) * header.height * 2);
    Check(surface.width == header.width && surface.height == header.height);
  }
  return 0;
}
