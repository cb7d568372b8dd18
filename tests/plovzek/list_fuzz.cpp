// list_fuzz.cpp -- random tube racer display lists over GSP RAM: the input's first bytes pick the
// frame drawn, the draw flags, the line marker and an image slot, the rest is the list (and is
// repeated over GSP RAM, so images read random data too). The list ends after the input's bytes:
// 0xFF words from there to the end of GSP RAM end the command stream and every record, offset
// table and end-mark search that reads past it (run on through the repeats, a short list was
// drawn a few thousand times an input). With bit 7 of the slot byte the list is laid at the end
// of GSP RAM instead, so its last command is cut where RAM ends. No host crash and nothing
// outside the memories (the sanitizers watch).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/support/classic_archive.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 8)
    return 0;
  static bool ready = false;
  if (!ready)
  {
    PlovzekAllocMemory();
    ready = true;
  }
  PlovzekGspResetHle();
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  s.halted = 0;
  s.lineMarker = static_cast<uint16_t>(data[0] << 8 | data[1]);
  int32_t* b = reinterpret_cast<int32_t*>(BoardGspBFile());
  const uint32_t offset = (data[2] & 1) ? PLOVZEK_FRAME1 : PLOVZEK_FRAME0;
  b[GSP_OFFSET] = static_cast<int32_t>(offset);
  g_gsp.savedOffset = offset;
  g_gspList.imageSlots[data[3] & 63] =
      0xFFC00000u + (static_cast<uint32_t>(data[4] << 8 | data[5]) << 7);
  const uint8_t* list = data + 8;
  const size_t n = size - 8;
  const uint32_t first = ((PLOVZEK_LIST0 + 0x400000u) >> 3) + PLOVZEK_FIRST_COMMAND_BYTES;
  uint8_t* ram = BoardGspRam();
  // One round of the list, then doubled: a copy per round cost a fifth of an input's time.
  if (n > 0)
    test_support::RepeatInput(ram, BOARD_GSP_RAM_SIZE, list, n, 1, 0);
  const bool atRamEnd = (data[3] & 0x80) != 0;
  const uint32_t start =
      atRamEnd ? BOARD_GSP_RAM_SIZE - static_cast<uint32_t>(std::min<size_t>(n, BOARD_GSP_RAM_SIZE))
               : first;
  const size_t length = std::min<size_t>(n, BOARD_GSP_RAM_SIZE - start);
  std::memcpy(ram + start, list, length);
  std::memset(ram + start + length, 0xFF, BOARD_GSP_RAM_SIZE - start - length);
  PlovzekGspSetupDrawEnv();
  g_plovzekGspList.drawFlags = static_cast<uint16_t>(data[6] << 8 | data[7]);
  PlovzekGspRunDisplayList(start);
  return 0;
}
