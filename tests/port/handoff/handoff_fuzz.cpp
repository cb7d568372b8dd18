// handoff_fuzz.cpp -- the hand-off block as a program finds it in graphics memory, and the save
// files the card loads put into it: the first byte chooses the way in (bit 7: a card file, else
// graphics memory), whether another program started this one, which save is loaded and the
// classic payload size checked; the rest is the block or the file. Whatever arrives, the checks
// read inside the block, and options taken at start-up are options.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "console/hw/gs_memory.h"
#include "port/handoff.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace gs = console::hw::gs;

const uint8_t* s_file = nullptr;
size_t s_file_size = 0;

int CardReady(int index)
{
  return index == 0;
}

int CardRead(const char*, void* buffer, int size)
{
  if (s_file_size == 0)
    return 0; // an empty input stands for a missing file
  std::memcpy(buffer, s_file, std::min<size_t>(s_file_size, static_cast<size_t>(size)));
  return 1;
}

// Puts bytes [0, n) of the block into graphics memory, the rest zero (only the bytes the last
// input set are cleared again, so each input costs what it holds).
void SetVram(const uint8_t* bytes, size_t n)
{
  static size_t s_dirty = 0;
  uint8_t* vram = console::ee::GsDevice().Memory().Bytes();
  auto at = [](size_t i)
  {
    return gs::GsMemory::Addr8(static_cast<uint32_t>(i % 256), static_cast<uint32_t>(i / 256),
                               HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH);
  };
  for (size_t i = n; i < s_dirty; i++)
    vram[at(i)] = 0;
  for (size_t i = 0; i < n; i++)
    vram[at(i)] = bytes[i];
  s_dirty = n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // A block as a program parks it: options of every record, a sealed save of 600 bytes.
        std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
        handoffSetDefaults(1, 1);
        g_handoffBlock.options[1].pad_config = 2;
        g_handoffBlock.options[3].vibration = 0;
        for (int i = 0; i < 600; i++)
          g_handoffBlock.payload[i] = static_cast<uint8_t>(i * 13 + 5);
        handoffSetChecksum(600);
        const auto* block = reinterpret_cast<const uint8_t*>(&g_handoffBlock);
        fuzz_seeds::Write("vram_started", {0x01}, block, HANDOFF_OPTION_AREA + 8 + 600);
        fuzz_seeds::Write("vram_cold", {0x00}, block, HANDOFF_OPTION_AREA + 8 + 600);
        // Card files: the option file, a port game's save (size, checksum, payload), the classic
        // one.
        fuzz_seeds::Write("card_option", {0x80}, block, HANDOFF_OPTION_AREA);
        fuzz_seeds::Write("card_save", {0x81}, block + HANDOFF_OPTION_AREA, 8 + 600);
        handoffSetChecksum(SaveFileTable[SAVE_QTGAMES].size);
        fuzz_seeds::Write("card_classic", {0x85 | (3 << 3)}, block + HANDOFF_OPTION_AREA + 4,
                          4 + 600);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  static const bool ready = (handoffBindCard(CardReady, CardRead), true);
  (void)ready;
  const uint8_t mode = data[0];
  const uint8_t* body = data + 1;
  const size_t n = std::min<size_t>(size - 1, HANDOFF_BLOCK_SIZE);
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
  if (mode & 0x80)
  {
    // A card file into a sealed default block.
    handoffSetDefaults(1, 1);
    handoffSetChecksum(0);
    s_file = body;
    s_file_size = n;
    if ((mode & 7) == 5)
      (void)handoffLoadClassicSave();
    else
      (void)handoffLoadSave(mode & 7); // 5..7 are refused
  }
  else
  {
    SetVram(body, n);
    const int taken = handoffLoadOptions(mode & 1);
    if (taken && !handoffOptionsValid())
      __builtin_trap();
  }
  const int valid = handoffIsValid();
  if (valid && g_handoffBlock.size > HANDOFF_PAYLOAD_MAX)
    __builtin_trap();
  (void)handoffOptionsValid();
  static const int classic_sizes[] = {
      0, 1, 5120, 23564, 24580, HANDOFF_PAYLOAD_MAX, HANDOFF_PAYLOAD_MAX + 1, -1};
  (void)handoffClassicIsValid(classic_sizes[(mode >> 3) & 7]);
  GameOptionInfo options[HANDOFF_OPTION_RECORDS];
  GetGameOptionInfo(options, sizeof options);
  return 0;
}
