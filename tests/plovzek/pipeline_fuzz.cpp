// pipeline_fuzz.cpp -- the tube racer's 3D pipeline on random data RAM (view, object records, the
// run word) over either a random pipeline ROM or the generated one with random words laid over
// its models, in a random start mode: no host crash, and the caps, the depth list's size and the
// output bank's bounds hold (the sanitizers watch the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/classic_archive.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSceneGen.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The generated scene as ROM bytes, worked out once: a word-by-word copy per input was most
  // of an input's time.
  static const std::vector<uint8_t> scene = []
  {
    PlovzekAllocMemory();
    const std::vector<uint16_t> words = plov_scene::Rom();
    std::vector<uint8_t> bytes(2 * words.size());
    for (size_t i = 0; i < words.size(); i++)
    {
      bytes[2 * i] = static_cast<uint8_t>(words[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    return bytes;
  }();
  if (size < 2)
    return 0;
  const uint8_t mode = data[0], romKind = data[1];
  data += 2;
  size -= 2;
  // Data RAM: the input repeated; the run word 0 unless the mode byte says otherwise.
  uint8_t* ram = BoardAdspDataRam();
  const size_t ramBytes = std::min<size_t>(size, BOARD_ADSP_DATA_RAM_SIZE);
  test_support::RepeatInput(ram, BOARD_ADSP_DATA_RAM_SIZE, data, ramBytes, 1, 0);
  if (!(mode & 0x80))
    ram[2 * PLOVZEK_ADSP_RUN_WORD] = ram[2 * PLOVZEK_ADSP_RUN_WORD + 1] = 0;
  // ROM: the generated scene with the rest of the input over its models, or the rest alone.
  uint8_t* rom = PlovzekAdspDataRom();
  const uint8_t* rest = data + ramBytes;
  const size_t restBytes = size - ramBytes;
  if (romKind & 1)
  {
    std::memcpy(rom, scene.data(), std::min<size_t>(scene.size(), PLOVZEK_ADSP_DATA_ROM_SIZE));
    std::memcpy(rom + 512, rest, std::min<size_t>(restBytes, PLOVZEK_ADSP_DATA_ROM_SIZE - 512));
  }
  else
    test_support::RepeatInput(rom, PLOVZEK_ADSP_DATA_ROM_SIZE, rest, restBytes, 1, 0);
  g_adspPort.h = static_cast<uint16_t>(((mode & 1) ? 0x01 : 0) | ((mode & 2) ? 0x10 : 0));
  g_adsp.bank = (mode & 4) ? 2 : 1;
  PlovzekAdspStart();
  const PlovzekAdspState& a = g_plovzekAdsp;
  if (a.run.polygons > ADSP_MAX_POLYGONS || a.run.words > ADSP_BANK_WORDS ||
      a.nodes > PLOVZEK_DEPTH_NODES)
    std::abort();
  return 0;
}
