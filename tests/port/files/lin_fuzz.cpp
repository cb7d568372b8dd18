// lin_fuzz.cpp -- a loading phase's ".lin" file of any content replayed: the texture loader
// takes every header and block from it in read order, with no file size to check them
// against. The first byte says whether the phase file lies packed in the image and how many
// textures the phase loads; the rest is the file. A texture either gets whole blocks or none,
// and the replay never reads past the phase file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "port/texture.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mktps/picture_writer.h"

namespace
{
const char* const NAMES[] = {"ll_a", "ll_b", "M_XZELVBO11", "SKYLINE"};

std::vector<uint8_t> Tps(uint32_t w, uint32_t h, bool p8)
{
  pictools::Picture picture{w, h, std::vector<uint32_t>(w * h)};
  for (size_t i = 0; i < picture.pixels.size(); i++)
    picture.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u % 7 * 0x203040);
  std::vector<uint8_t> file;
  std::string error;
  if (!pictools::MakeTps(picture, p8, false, false, &file, &error))
    __builtin_trap();
  return file;
}

void WriteSeeds()
{
  // What a recording run writes: each texture's whole file, in load order.
  std::vector<uint8_t> lin = Tps(32, 16, true);
  const std::vector<uint8_t> b = Tps(16, 16, false);
  lin.insert(lin.end(), b.begin(), b.end());
  fuzz_seeds::Write("two_textures", {0x02}, lin.data(), lin.size());
  fuzz_seeds::Write("two_textures_packed", {0x03}, lin.data(), lin.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  ps2FileInit();
  diOpenImage("host0:FUZZ.IMG");
  texInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  fake_server::AddFile("lins\\fuzz.lin", fake_server::Bytes(data + 1, data + size), data[0] & 1);
  s_ll.mode = 2;
  s_ll.suspended = 0;
  s_ll._fd = ps2FileOpen("lins\\fuzz.lin", 1);
  if (s_ll._fd >= 0)
  {
    const int textures = 1 + (data[0] >> 1) % 4;
    int index[4] = {};
    for (int i = 0; i < textures; i++)
      index[i] = texLoad(NAMES[i]);
    ps2FileClose(s_ll._fd);
    // The blocks are one allocation each, starting with the palette when there is one.
    for (int i = 0; i < textures; i++)
    {
      TextureEntry* e = texGetEntry(index[i]);
      if (void* block = e->palette ? e->palette : e->image)
        console::ee::HeapFree(block);
    }
  }
  s_ll = {0, -1, 0};
  texInit();
  fake_server::ClearLog();
  fake_server::Get().reads.clear();
  return 0;
}
