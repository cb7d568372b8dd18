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

#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSceneGen.h"
#include "voruzid/Tarnvelo_Unit/include/Adsp.h"
#include "voruzid/Tarnvelo_Unit/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/BoardDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  static std::vector<uint16_t> scene;
  if (!ready)
  {
    PlovzekAllocMemory();
    scene = plov_scene::Rom();
    ready = true;
  }
  if (size < 2)
    return 0;
  const uint8_t mode = data[0], romKind = data[1];
  data += 2;
  size -= 2;
  // Data RAM: the input repeated; the run word 0 unless the mode byte says otherwise.
  uint8_t* ram = BoardAdspDataRam();
  std::memset(ram, 0, BOARD_ADSP_DATA_RAM_SIZE);
  const size_t ramBytes = std::min<size_t>(size, BOARD_ADSP_DATA_RAM_SIZE);
  for (size_t at = 0; ramBytes > 0 && at < BOARD_ADSP_DATA_RAM_SIZE; at += ramBytes)
    std::memcpy(ram + at, data, std::min(ramBytes, BOARD_ADSP_DATA_RAM_SIZE - at));
  if (!(mode & 0x80))
    ram[2 * PLOVZEK_ADSP_RUN_WORD] = ram[2 * PLOVZEK_ADSP_RUN_WORD + 1] = 0;
  // ROM: the generated scene with the rest of the input over its models, or the rest alone.
  uint8_t* rom = PlovzekAdspDataRom();
  const uint8_t* rest = data + ramBytes;
  const size_t restBytes = size - ramBytes;
  if (romKind & 1)
  {
    for (size_t i = 0; i < scene.size(); i++)
    {
      rom[2 * i] = static_cast<uint8_t>(scene[i]);
      rom[2 * i + 1] = static_cast<uint8_t>(scene[i] >> 8);
    }
    std::memcpy(rom + 512, rest, std::min<size_t>(restBytes, PLOVZEK_ADSP_DATA_ROM_SIZE - 512));
  }
  else
  {
    std::memset(rom, 0, PLOVZEK_ADSP_DATA_ROM_SIZE);
    for (size_t at = 0; restBytes > 0 && at < PLOVZEK_ADSP_DATA_ROM_SIZE; at += restBytes)
      std::memcpy(rom + at, rest, std::min(restBytes, PLOVZEK_ADSP_DATA_ROM_SIZE - at));
  }
  g_adspPort.h = static_cast<uint16_t>(((mode & 1) ? 0x01 : 0) | ((mode & 2) ? 0x10 : 0));
  g_adsp.bank = (mode & 4) ? 2 : 1;
  PlovzekAdspStart();
  const PlovzekAdspState& a = g_plovzekAdsp;
  if (a.run.polygons > ADSP_MAX_POLYGONS || a.run.words > ADSP_BANK_WORDS ||
      a.nodes > PLOVZEK_DEPTH_NODES)
    std::abort();
  return 0;
}
