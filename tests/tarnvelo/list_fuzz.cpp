// list_fuzz.cpp -- random display lists and panel descriptors in processor RAM through the
// interpreter, then the display interrupt's panel refresh: no host crash, nothing outside
// processor RAM and frame memory (the sanitizers watch), every list ends.
//
// Input: a flags byte (bit 0: the rest of the list area holds operand-free commands, so the list
// runs to the end of the RAM; bit 1: size limits of scaled images lifted; bit 2: panel on), an
// image-slot byte, four bytes of frame parameters' gauge inputs, then up to 1 KB of list
// (longer lists only repeat what dissolves and images already cost).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
constexpr size_t MAX_LIST = 1024;
constexpr uint32_t LIST_BYTE = (GSP_LIST_A - 0xFFC00000u) >> 3;

void Words(std::vector<uint8_t>& out, std::initializer_list<uint16_t> words)
{
  for (uint16_t w : words)
  {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
}

void WriteSeeds()
{
  // Every command once, with an image in slot 0 and a descriptor.
  std::vector<uint8_t> all = {6, 0, 0x10, 0x20, 0x30, 0x40};
  Words(all, {0xE000, 0, 1, 0xFFFA, 0x0000});
  Words(all, {0x3011, 10, 140, 50, 20, 0x2022, 10, 150, 90, 170, 0x5000, 0, 128, 511, 383});
  Words(all, {0x4033, 0, 20, 160, 0x4241, 0x1B43, 0x0046, 0x1B02, 0x0059, 0x7F00});
  Words(all, {0x6044, 100, 200, 140, 220, 90, 240, 0xFFFF});
  Words(all, {0x1000, 20, 200, 80, 200, 0, 260, 80, 260, 20, 260, 0xFFFF, 0xFFFF});
  Words(all, {0x8000, 200, 200, 0x0020, 0xFFFA, 0x0000, 0x9000, 3, 1, 2, 3, 4, 5});
  Words(all, {0xA000, 0x1234, 0xB000, 0xC001, 0, 2, 5, 6, 0xD001, 0, 0xFFD0, 0x80, 2});
  all.insert(all.end(), {0x04, 0xE0});
  all.resize(all.size() + GSP_PANEL_DESCRIPTOR_BYTES, 0);
  Words(all, {0xE005, 3, 12, 9, 10, 0, 0, 0, 0, 0xE003, 0x7000, 0xE002, 0xE001});
  all.resize(all.size() + 196, 0x01);
  Words(all, {0xFFFF});
  fuzz_seeds::Write("commands", all);
  // A list without an end, and a bare end mark.
  std::vector<uint8_t> endless = {1, 0, 0, 0, 0, 0};
  Words(endless, {0x3005, 0, 128, 8, 8});
  fuzz_seeds::Write("endless", endless);
  std::vector<uint8_t> stop = {0, 0, 0, 0, 0, 0};
  Words(stop, {0xF000});
  fuzz_seeds::Write("stop", stop);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 6)
    return 0;
  BoardAllocate();
  GspHleState& s = GspHleInstance();
  s.halted = 0;
  const uint8_t flags = data[0];
  // Image slots and an image at the top of processor RAM that the input's bytes also fill.
  for (int i = 0; i < GSP_IMAGE_SLOTS; i++)
    g_gspList.imageSlots[i] = 0xFFFA0000u + static_cast<uint32_t>(data[1] ^ i) * 0x8000u;
  s.lineMark = (flags & 2) ? 0xFFFF : 0;
  for (int i = 0; i < 4; i++)
    g_gsp.viewBlock[0x12 + 2 * i] = data[2 + i];
  const size_t n = std::min(size - 6, MAX_LIST);
  // The board's reset left processor RAM zero.
  uint8_t* ram = BoardGspRam();
  std::memcpy(ram + LIST_BYTE, data + 6, n);
  if (flags & 1)
  {
    // The rest of RAM words 0xE003: one pair laid, then doubled.
    uint8_t* rest = ram + LIST_BYTE + ((n + 1) & ~size_t{1});
    const size_t bytes = (BOARD_GSP_RAM_SIZE - static_cast<size_t>(rest - ram)) & ~size_t{1};
    if (bytes > 0)
    {
      rest[0] = 0x03;
      rest[1] = 0xE0;
      for (size_t have = 2; have < bytes; have *= 2)
        std::memcpy(rest + have, rest, std::min(have, bytes - have));
    }
  }
  // Images below the list: the input again (each copy followed by a 0), read through every
  // slot. One copy is laid, then doubled.
  if (n > 0)
  {
    uint8_t* images = ram + 0x50000;
    const size_t area = LIST_BYTE - 0x50000, period = std::min(n + 1, area);
    std::memcpy(images, data + 6, std::min(n, area));
    if (period > n)
      images[n] = 0;
    for (size_t have = period; have < area; have *= 2)
      std::memcpy(images + have, images, std::min(have, area - have));
  }
  // The pipeline's drawing order in its bank: one polygon (an empty one, whose first segment
  // has no lines), then the end. A bank left zero is 8,191 such polygons for every list command
  // that draws it, each formatting its error message.
  uint8_t* bank = AdspCurrentBank();
  bank[4] = bank[5] = 0xFF;
  reinterpret_cast<int32_t*>(BoardGspBFile())[GSP_OFFSET] =
      static_cast<int32_t>(GSP_BUFFER0 + 0x20000u * (data[1] % 3));
  GspSaveOffset();
  GspSetupDrawEnv();
  GspRunDisplayList(GSP_LIST_A);
  g_gsp.view.flags = static_cast<uint16_t>(g_gsp.view.flags | ((flags >> 2) & 1));
  s.nextDrawBuffer = GSP_BUFFER0;
  s.phase = 1;
  GspDisplayInterrupt(s);
  return 0;
}
