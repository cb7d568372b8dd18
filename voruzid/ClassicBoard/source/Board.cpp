// Board.cpp -- the memories of the two polygon boards and the count of what a board refuses.
#include "voruzid/ClassicBoard/include/Board.h"

#include <cstdio>
#include <cstring>

#include "console/base/zero_pages.h"

namespace
{
// Buffers a flat block reaches carry 4 guard bytes: a word or long at a memory's last byte is
// served whole from the buffer (a long written at main RAM's last word keeps its low half there).
constexpr uint32_t GUARD = 4;

// The zero-filled memories (about 3 MB) are blocks whose clear drops the pages written since
// the last one: a reset costs what the run wrote, not every byte.
uint8_t* s_programRom = nullptr;
uint8_t* s_workRam = nullptr;
uint8_t* s_dataRom = nullptr;
uint8_t* s_mainRam = nullptr;
uint8_t* s_dspBank0 = nullptr;
uint8_t* s_simRam = nullptr;
uint8_t* s_adspDataRam = nullptr;
uint8_t* s_adspProgramRam = nullptr; // both banks, one after the other
uint8_t* s_adspDataRom = nullptr;
uint8_t* s_gspRam = nullptr;
uint8_t* s_frameMemory = nullptr;

struct ZeroMemory
{
  uint8_t** block;
  size_t bytes;
};
constexpr ZeroMemory ZERO_MEMORIES[] = {
    {&s_programRom, BOARD_PROGRAM_ROM_SIZE + GUARD},
    {&s_workRam, BOARD_WORK_RAM_SIZE + GUARD},
    {&s_dataRom, BOARD_DATA_ROM_SIZE + GUARD},
    {&s_mainRam, BOARD_MAIN_RAM_SIZE + GUARD},
    {&s_dspBank0, BOARD_DSP_BANK0_SIZE},
    {&s_simRam, BOARD_SIM_RAM_SIZE},
    {&s_adspDataRam, BOARD_ADSP_DATA_RAM_SIZE},
    {&s_adspProgramRam, 2 * BOARD_ADSP_PROGRAM_RAM_SIZE},
    {&s_adspDataRom, BOARD_ADSP_DATA_ROM_SIZE},
    {&s_gspRam, BOARD_GSP_RAM_SIZE},
    {&s_frameMemory, BOARD_FRAME_MEMORY_SIZE},
};

// Maps them at start-up, or at the first accessor or reset that runs before that.
bool MapZeroMemories()
{
  if (s_programRom == nullptr)
    for (const ZeroMemory& m : ZERO_MEMORIES)
      *m.block = console::MapZeroPages(m.bytes);
  return true;
}
[[maybe_unused]] const bool s_zeroMemoriesMapped = MapZeroMemories();
uint8_t* Mapped(uint8_t** block)
{
  // They are mapped all at once: a mapped block needs no look at the others (the pipeline reads
  // its ROM through here word by word).
  if (*block == nullptr)
    MapZeroMemories();
  return *block;
}

uint8_t s_nvram[BOARD_NVRAM_SIZE];
uint8_t s_paletteRam1[BOARD_PALETTE_RAM_SIZE];
uint8_t s_paletteRam2[BOARD_PALETTE_RAM_SIZE];
uint32_t s_gspBFile[BOARD_GSP_BFILE_WORDS];
uint8_t s_secondHostStore[4];

uint64_t s_unmapped = 0;
uint64_t s_refusals = 0;
const char* s_lastRefusal = "";
// The kinds already logged on this board; past the last slot every refusal is logged.
const char* s_loggedKinds[16] = {};

} // namespace

uint8_t* BoardProgramRom()
{
  return Mapped(&s_programRom);
}
uint8_t* BoardMainRam()
{
  return Mapped(&s_mainRam);
}
uint8_t* BoardNvram()
{
  return s_nvram;
}
uint8_t* BoardWorkRam()
{
  return Mapped(&s_workRam);
}
uint8_t* BoardDataRom()
{
  return Mapped(&s_dataRom);
}
uint8_t* BoardDspBank0()
{
  return Mapped(&s_dspBank0);
}
uint8_t* BoardSimRam()
{
  return Mapped(&s_simRam);
}
uint8_t* BoardAdspDataRam()
{
  return Mapped(&s_adspDataRam);
}
uint8_t* BoardAdspProgramRam(int bank)
{
  return Mapped(&s_adspProgramRam) + (bank & 1) * BOARD_ADSP_PROGRAM_RAM_SIZE;
}
uint8_t* BoardAdspDataRom()
{
  return Mapped(&s_adspDataRom);
}
uint8_t* BoardGspRam()
{
  return Mapped(&s_gspRam);
}
uint8_t* BoardFrameMemory()
{
  return Mapped(&s_frameMemory);
}
uint8_t* BoardPaletteRam1()
{
  return s_paletteRam1;
}
uint8_t* BoardPaletteRam2()
{
  return s_paletteRam2;
}
uint32_t* BoardGspBFile()
{
  return s_gspBFile;
}
uint8_t* BoardSecondHostStore()
{
  return s_secondHostStore;
}

void BoardClearMemories()
{
  MapZeroMemories();
  for (const ZeroMemory& m : ZERO_MEMORIES)
    console::ClearZeroPages(*m.block, m.bytes);
  std::memset(s_nvram, 0xFF, sizeof s_nvram);
  std::memset(s_paletteRam1, 0, sizeof s_paletteRam1);
  std::memset(s_paletteRam2, 0, sizeof s_paletteRam2);
  std::memset(s_gspBFile, 0, sizeof s_gspBFile);
  std::memset(s_secondHostStore, 0, sizeof s_secondHostStore);
}

void BoardResetRefusals()
{
  s_refusals = 0;
  s_lastRefusal = "";
  for (const char*& kind : s_loggedKinds)
    kind = nullptr;
}

void BoardUnmappedAccess()
{
  s_unmapped++;
  BoardRefuse("an access to an address no device serves");
}

void BoardRefuse(const char* what)
{
  s_refusals++;
  s_lastRefusal = what;
  for (const char*& kind : s_loggedKinds)
  {
    if (kind == what)
      return;
    if (!kind)
    {
      kind = what;
      break;
    }
  }
  std::printf("ZOR2: board refused %s\n", what);
}
uint64_t BoardRefusalCount()
{
  return s_refusals;
}
const char* BoardLastRefusal()
{
  return s_lastRefusal;
}
uint64_t BoardUnmappedCount()
{
  return s_unmapped;
}
