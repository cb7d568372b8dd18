// Board.h -- the memories of the polygon driving board, which the tube racer's board shares for
// its graphics processor and 3D pipeline, and the count of the paths a board refuses.
#pragma once

#include <cstdint>

#include "voruzid/common/ByteOrder.h"

// Sizes of the board's memories in bytes.
constexpr uint32_t BOARD_PROGRAM_ROM_SIZE = 0x100000;
constexpr uint32_t BOARD_MAIN_RAM_SIZE = 0x8000;
constexpr uint32_t BOARD_NVRAM_SIZE = 0x1000;
constexpr uint32_t BOARD_WORK_RAM_SIZE = 0x20000;
constexpr uint32_t BOARD_DATA_ROM_SIZE = 0x20000;
constexpr uint32_t BOARD_DSP_BANK0_SIZE = 0x20000;
constexpr uint32_t BOARD_SIM_RAM_SIZE = 0x40000;
constexpr uint32_t BOARD_ADSP_DATA_RAM_SIZE = 0x4000;
constexpr uint32_t BOARD_ADSP_PROGRAM_RAM_SIZE = 0x4000; // each of the two banks
constexpr uint32_t BOARD_ADSP_DATA_ROM_SIZE = 0x40000;
constexpr uint32_t BOARD_GSP_RAM_SIZE = 0x80000;
constexpr uint32_t BOARD_FRAME_MEMORY_SIZE = 0x80000;
constexpr uint32_t BOARD_PALETTE_RAM_SIZE = 0x800;
constexpr uint32_t BOARD_GSP_BFILE_WORDS = 15;

// The board's memories: fixed buffers that live as long as the program. The 68010 memories hold
// big-endian words, the ADSP and graphics-processor memories little-endian 16-bit words.
uint8_t* BoardProgramRom();  // "tarn.rom", page 0
uint8_t* BoardMainRam();     // 0xFF8000-0xFFFFFF
uint8_t* BoardNvram();       // "tarnzpr.dat", 0xFF4000-0xFF4FFF
uint8_t* BoardWorkRam();     // 0x900000-0x910FFF shows its first 69,632 bytes
uint8_t* BoardDataRom();     // "tarndsk.rom", 0x940000-0x95FFFF (mirrored up to 0x9FFFFF)
uint8_t* BoardDspBank0();    // DSP port bank 0
uint8_t* BoardSimRam();      // DSP port banks 0x60-0x63
uint8_t* BoardAdspDataRam(); // 0x808000-0x80FFFF
uint8_t* BoardAdspProgramRam(int bank); // 0x810000-0x817FFF, bank 0 or 1
uint8_t* BoardAdspDataRom();            // "tarndsp.rom", not mapped
uint8_t* BoardGspRam();                 // through the graphics processor's host port
uint8_t* BoardFrameMemory();            // four 128 KB buffers of 8-bit pixels
uint8_t* BoardPaletteRam1();
uint8_t* BoardPaletteRam2();
uint32_t* BoardGspBFile();       // 15 registers
uint8_t* BoardSecondHostStore(); // 4 bytes

// The work RAM at a 68010 address (0x900000 up): its byte, and words and longs high byte first.
inline uint8_t* BoardWork(uint32_t address)
{
  return BoardWorkRam() + (address - 0x900000);
}
inline uint16_t BoardWork16(uint32_t address)
{
  return Be16(BoardWork(address));
}
inline uint32_t BoardWork32(uint32_t address)
{
  return Be32(BoardWork(address));
}
inline void BoardPutWork16(uint32_t address, uint16_t v)
{
  PutBe16(BoardWork(address), v);
}
inline void BoardPutWork32(uint32_t address, uint32_t v)
{
  PutBe32(BoardWork(address), v);
}

// Clears every memory to its fill value: the zero-filled ones by giving their pages back to the
// host, or in place when a quarter or more of their pages were touched.
void BoardClearMemories();

// Called by every handler for an address it does not serve; it only counts them (for tests
// and debugging) and changes nothing.
void BoardUnmappedAccess();
uint64_t BoardUnmappedCount();
// A path the board refuses for its program (an address no device serves, an index past a
// table, a list past its memory): every refusal is counted and the first of each kind on this
// board goes to the log as "ZOR2: board refused <what>". `what` is a constant text; its
// address is the kind.
void BoardRefuse(const char* what);
uint64_t BoardRefusalCount();
const char* BoardLastRefusal();
// Forgets the refusals and the kinds already logged.
void BoardResetRefusals();
