// driver_fuzz.cpp -- random host-port traffic to the graphics processor (with flips, display
// interrupts and renders between), then a random NVRAM image and random persistent scores and
// settings through the driver's settings-and-scores transfer both ways: no host crash, nothing
// outside the buffers (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

#include "framework/source/ps2/CrossLaunchBlock.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"
#include "voruzid/mc68000/m68k.h"
#include "tests/support/fuzz_target.h"

namespace
{
uint32_t Take(const uint8_t*& p, const uint8_t* end, int bytes)
{
  uint32_t v = 0;
  for (int i = 0; i < bytes && p < end; i++)
    v = v << 8 | *p++;
  return v;
}

std::vector<uint8_t> s_upper(512 * 256), s_lower(512 * 128), s_palettes(2048);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  BoardAllocate();
  // The board's reset leaves the processor and the graphics module's own blocks alone, and this
  // target never runs the processor (which would give each slice its cycles back): every input
  // starts from the first one's.
  static const M68kState cpu = g_m68k;
  static const GspModule gsp = g_gsp;
  g_m68k = cpu;
  g_gsp = gsp;
  Tarnvelo_Unit unit;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  // Half the input: port operations {kind, address, value}.
  const uint8_t* half = data + size / 2;
  while (p + 8 <= half)
  {
    const uint32_t kind = Take(p, end, 1);
    const uint32_t address = 0xC00000 | (Take(p, end, 3) & 0xFFFFF);
    const uint32_t value = Take(p, end, 4);
    switch (kind & 7)
    {
    case 0:
    case 1:
      GspHostWrite16(address & 0xFFFFFE, static_cast<uint16_t>(value));
      break;
    case 2:
      GspHostWrite32(address & 0xFFFFFE, value);
      break;
    case 3:
      (void)GspHostRead16(address & 0xFFFFFE);
      (void)GspHostRead32(address & 0xFFFFFE);
      break;
    case 4:
      GspFlipFrame();
      break;
    case 5:
      GspDisplayInterrupt(GspHleInstance());
      break;
    case 6:
      GspHleInstance().panelOffset = static_cast<int32_t>(value);
      g_gsp.slots[value & 3] = {value, value * 2654435761u};
      break;
    default:
      TarnveloRender(unit, s_upper.data(), 512, s_palettes.data(), s_lower.data(), 512,
                     s_palettes.data() + 1024);
      break;
    }
  }
  // The rest: the NVRAM image, then the settings record and the score tables.
  CrossLaunchBlock clb(PD_BLOCK_SIZE);
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(clb.GetPayload());
  const size_t nv = std::min<size_t>(static_cast<size_t>(end - p), BOARD_NVRAM_SIZE);
  if (nv > 0)
    std::memcpy(BoardNvram(), p, nv);
  p += nv;
  if (uint8_t* s = pd.GetGameSettings(TARNVELO_GAME_ID))
  {
    const size_t n = std::min<size_t>(static_cast<size_t>(end - p), 180);
    if (n > 0)
      std::memcpy(s, p, n);
    p += n;
  }
  char name[32];
  for (int b = 0; b < 4 && p < end; b++)
    for (int k = 0; k < 10 && p < end; k++)
    {
      const size_t n = std::min<size_t>(static_cast<size_t>(end - p), sizeof name);
      std::memcpy(name, p, n);
      std::memset(name + n, 'Z', sizeof name - n);
      name[sizeof name - 1] = 0;
      p += n;
      pd.SetScoreEntry(TARNVELO_GAME_ID, b, name, k, Take(p, end, 4), 0);
    }
  TarnveloInjectPersistentData(pd);
  TarnveloSaveScores(unit, pd);
  return 0;
}
