// PlovzekBoard.h -- the tube racer's board as its 68010 sees it: the memories, the sixteen 1 MB
// pages with their handlers, the sound-command port, the 3D pipeline's page, the switch, ADC,
// host and RAM pages, the input channels and the ROM hooks.
//
// The graphics processor's and the 3D pipeline's memories, registers and latches, the input
// channels, the switch and converter latches and the pipeline's port registers are the polygon
// driving board's (voruzid/Tarnvelo_Unit: Board.h, Gsp.h, BoardDevices.h, Adsp.h), whose shared
// routines work on them; this board owns its ROM image, main RAM, zero-power RAM, the pipeline's
// data ROM, its sound records, its hook table and its machine state.
#pragma once

#include <cstdint>

#include "voruzid/mc68000/m68k.h"

// Sizes of the tube racer's own memories in bytes.
constexpr uint32_t PLOVZEK_ROM_SIZE = 0x100000;
constexpr uint32_t PLOVZEK_ROM_FILE_SIZE = 0xC0000;
constexpr uint32_t PLOVZEK_MAIN_RAM_SIZE = 0x8000;
constexpr uint32_t PLOVZEK_ZPR_SIZE = 0x1000;
constexpr uint32_t PLOVZEK_ADSP_DATA_ROM_SIZE = 0x60000;
constexpr int PLOVZEK_INPUT_CHANNELS = 14;
constexpr int PLOVZEK_SOUND_COMMANDS = 256;
constexpr int PLOVZEK_ROM_HOOKS = 16;
// Cycles a pipeline start and a display-list trigger take from the 68010's budget.
constexpr int32_t PLOVZEK_COPROCESSOR_CYCLES = 24000;

uint8_t* PlovzekRom();         // "plov.rom", page 0 (read and written)
uint8_t* PlovzekMainRam();     // 0xFF8000-0xFFFFFF
uint8_t* PlovzekZpr();         // "plovzpr.dat", 0xFF4000-0xFF7FFF (the 4 KB repeated)
uint8_t* PlovzekAdspDataRom(); // "plovdsp.rom", not visible to the 68010

// One sound-command record: the command byte, the pending byte (1 pending, 0x11 pending after a
// command 0 of the same frame, 0 none) and two words (0 and 0x2000 after a reset).
struct PlovzekSoundCommand
{
  uint8_t command;
  uint8_t pending;
  uint16_t first;
  uint16_t second;
};
static_assert(sizeof(PlovzekSoundCommand) == 6);

// A ROM hook: type 0 ends the table, 1 replaces the call target `address` by `value` after the
// handler, 2 runs the handler when the JSR itself sits at `address`, 4 lets the handler (given
// the target) decide: nonzero continues at the current PC with bit 28 set.
struct PlovzekRomHook
{
  uint32_t address;
  uint32_t value;
  uint32_t (*handler)(uint32_t);
  uint32_t type;
};

// Machine state beside the memories.
struct PlovzekMachineState
{
  int8_t playersInGame;
  int8_t modeFlag;
  int8_t level;          // 0..85, 14 at start; handed over by hook 12
  int32_t counter;       // hooks 4 and 5; -1 stopped
  uint16_t adspBankFlag; // which program-RAM bank the window shows after the next start
  uint16_t adspBusy;     // 1 while the pipeline runs
  uint16_t gspBusy;      // 1 while a display list runs
  uint16_t romScale;     // 3 after a sound-port reset
  uint16_t spare;        // cleared with the bank flag at set-up
  uint8_t flagBytes[2];  // cleared by the input reset
  uint64_t unmapped;     // accesses no device claimed
  uint32_t adspStarts;   // pipeline runs since set-up
  int adspRunBank;       // the window's bank and the busy word the last run saw
  uint16_t adspRunBusy;
};
extern PlovzekMachineState g_plovzek;
extern PlovzekSoundCommand g_plovzekSound[PLOVZEK_SOUND_COMMANDS];
extern PlovzekRomHook g_plovzekHooks[PLOVZEK_ROM_HOOKS];
// The 14 channels' values after an input reset.
extern const uint16_t g_plovzekInputInitial[PLOVZEK_INPUT_CHANNELS];

// The page table (address bits 20-23); handlers take the 24-bit address.
extern const PageHandlers g_plovzekPages[16];

// Points and clears the memories, resets every small block, the inputs and the sound port and
// installs the ROM hooks; then clears the pipeline's bank flag and the word beside it.
void PlovzekAllocMemory();
// The channels to their initial values, the two mirror words, the graphics processor's access
// flag (channel 0 bits 4-7), the two flag bytes cleared.
void PlovzekResetInputs();
// Every record {0, 0, 0, 0x2000}; the mode flag cleared; the ROM scale word 3.
void PlovzekResetSoundPort();
void PlovzekInstallRomHooks();
// Where the JSR at callSite to target continues (the interpreter's JSR hook).
uint32_t PlovzekCheckRomHook(uint32_t callSite, uint32_t target);
uint8_t PlovzekInputRead8(int channel);
uint16_t PlovzekInputRead16(int channel);
// Counts the access; reads then give 0 and writes are dropped.
void PlovzekUnmappedAccess();

// The 3D pipeline's native run (inside the start write) and the completion service after it.
void PlovzekAdspStart();
void PlovzekAdspCompletion();
// The frame-end routine that hook 3 and every display list end run.
void PlovzekFrameEnd();
