// handoff.h -- per-game option records, the memory-card save-file table and the hand-off block
// that carries options and one save from program to program in graphics memory.
//
// Only graphics memory survives a program switch. A program parks the block at the top of it
// (byte 0x3EC000, an 8-bit 256 x 320 image) just before it starts the next program, and the
// next program reads it back at start-up. On a cold boot those bytes are whatever was there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "port/port_program.h"

static_assert(std::endian::native == std::endian::little,
              "the hand-off records are little-endian and used in place");

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------
// One game's options: seven little-endian words.
struct GameOptionInfo
{
  uint32_t reserved0;  // 0; no program of the family reads it
  uint32_t reserved1;  // 0
  uint32_t vibration;  // 1 = controller vibration on
  uint32_t pad_config; // the game's controller configuration (its own values)
  uint32_t reserved2;  // 0
  uint32_t autosave;   // 1 = the game saves automatically and the launcher passes its save
  uint32_t game;       // written by the port program before it returns; the launcher keeps it
};
static_assert(sizeof(GameOptionInfo) == 28);
static_assert(offsetof(GameOptionInfo, vibration) == 8);
static_assert(offsetof(GameOptionInfo, pad_config) == 12);
static_assert(offsetof(GameOptionInfo, autosave) == 20);
static_assert(offsetof(GameOptionInfo, game) == 24);

constexpr int HANDOFF_OPTION_RECORDS = 9; // one per menu item 0..8
constexpr int HANDOFF_OPTION_AREA = 256;  // the records and 4 bytes that stay 0
constexpr int HANDOFF_BLOCK_SIZE = 81920;
constexpr int HANDOFF_PAYLOAD_OFFSET = 264;
constexpr int HANDOFF_PAYLOAD_MAX = HANDOFF_BLOCK_SIZE - HANDOFF_PAYLOAD_OFFSET;

// The block as it lies in graphics memory and in the working copy.
struct alignas(16) HandoffBlock
{
  GameOptionInfo options[HANDOFF_OPTION_RECORDS];
  uint32_t optionEnd;                   // 0 (the classic programs leave it undefined)
  uint32_t size;                        // bytes of payload
  uint32_t checksum;                    // NOT of the 32-bit sum of the payload's bytes (unsigned)
  uint8_t payload[HANDOFF_PAYLOAD_MAX]; // a port game's save, or the classic games' save
};
static_assert(sizeof(HandoffBlock) == HANDOFF_BLOCK_SIZE);
static_assert(offsetof(HandoffBlock, options) + 4 * sizeof(GameOptionInfo) == 112);
static_assert(offsetof(HandoffBlock, optionEnd) == 252);
static_assert(offsetof(HandoffBlock, size) == HANDOFF_OPTION_AREA);
static_assert(offsetof(HandoffBlock, checksum) == 260);
static_assert(offsetof(HandoffBlock, payload) == HANDOFF_PAYLOAD_OFFSET);

// Placement in graphics memory: an 8-bit (PSMT8) image 256 pixels wide at (0, 0) of a buffer at
// the last 81,920 bytes of the 4 MiB, width 4 x 64 pixels.
constexpr int HANDOFF_IMAGE_WIDTH = 256;
constexpr int HANDOFF_IMAGE_HEIGHT = (HANDOFF_BLOCK_SIZE + 255) / 256; // 320 rows
constexpr uint32_t HANDOFF_VRAM_ADDR = (4u << 20) - HANDOFF_IMAGE_WIDTH * HANDOFF_IMAGE_HEIGHT;
constexpr int HANDOFF_VRAM_BASE = HANDOFF_VRAM_ADDR / 256; // in 256-byte blocks: 16,064
constexpr int HANDOFF_VRAM_WIDTH = HANDOFF_IMAGE_WIDTH / 64;
static_assert(HANDOFF_VRAM_ADDR == 0x3EC000 && HANDOFF_VRAM_BASE == 16064);

// One memory-card save file of the title directory.
struct SaveFileEntry
{
  char name[12]; // zero-padded
  uint32_t size; // bytes
};
static_assert(sizeof(SaveFileEntry) == 16);
static_assert(offsetof(SaveFileEntry, size) == 12);

// Save-table indices: the option file, then the port games by menu item + 1, then the classic
// games' file.
enum : int
{
  SAVE_OPTION = 0,
  SAVE_ZELVO = 1,
  SAVE_KESH = 2,
  SAVE_KLVRN = 3,
  SAVE_QUARN = 4,
  SAVE_QTGAMES = 5,
  SAVE_FILE_COUNT = 6,
};

// "option.sav" 256, "zelvo.sav" 5,120, "kesh.sav" 81,920, "klvrn.sav" 32,768, "quarn.sav" 5,120,
// "qtgames.sav" 23,564 in the launcher and 24,580 in the port programs.
extern const SaveFileEntry SaveFileTable[SAVE_FILE_COUNT];

// The program's working copy of the block (static, so its address is a main-memory address the
// GS transfer accepts).
extern HandoffBlock g_handoffBlock;

// ---------------------------------------------------------------------------------------------
// Options, size and checksum
// ---------------------------------------------------------------------------------------------
// NOT of the sum of the first n payload bytes (n is clamped to 0..HANDOFF_PAYLOAD_MAX): an
// empty payload gives 0xFFFFFFFF.
uint32_t handoffChecksum(int n);
// Stores n as the size and handoffChecksum(n) as the checksum.
void handoffSetChecksum(int n);
// Clears the option area and stores vibration and autosave in records 0..8 (the truck racer's
// build: in records 0..5).
void handoffSetDefaults(int vibration, int autosave);
// Copy n bytes (at most the block) into / out of the start of the block; both print
// "Set the GameOptionInfo!\n" (the boat racer's GetGameOptionInfo prints "Get ...").
void SetGameOptionInfo(const void* source, int n);
void GetGameOptionInfo(void* destination, int n);

// 1 when the size word fits the payload and the checksum word matches it: the save data came
// through intact. A damaged byte of the payload, size or checksum gives 0.
int handoffIsValid();
// 1 when the option area reads as options (autosave 0 or 1 in every record, vibration 0 or 1 in
// the port games' records 0..3); what is left in graphics memory after power-on does not.
int handoffOptionsValid();
// The classic programs' view: from byte 256 the block is their cross-launch buffer {size,
// checksum, payload}, valid when the size word equals their payload size and the checksum
// matches. 1 when valid.
int handoffClassicIsValid(int payloadSize);

// ---------------------------------------------------------------------------------------------
// Graphics memory
// ---------------------------------------------------------------------------------------------
// Prints "**QT**:Save VRAMAddr:0x%x\n", uploads the whole block and prints
// "**QT**:data[%d] = %d\n" for its first 50 words. Returns 1.
int handoffSaveToVram();
// Reads the whole block back from graphics memory into the working copy. Returns 1.
int handoffLoadFromVram();
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's save image: handoffSaveToVram runs pack first, so the block it parks
// carries the image's files (the game binds it at start-up; null packs nothing).
using HandoffPack = void (*)();
void handoffBindPack(HandoffPack pack);
#endif
// Stores the size and checksum for the classic games' table size, prints
// "***QT***:loader VRAMAddr:%d\n" and uploads the whole block. Returns 1.
int handoffUploadWithChecksum();

// Start-up: reads the block back and keeps its options only when the program was started by
// another program (startedByProgram, ps2StartedByProgram) and the option area is valid;
// otherwise sets the defaults (vibration and autosave on) and an empty, sealed save, so that
// power-on garbage never becomes options or a save. Returns 1 when the options were taken.
int handoffLoadOptions(int startedByProgram);

// ---------------------------------------------------------------------------------------------
// Memory card
// ---------------------------------------------------------------------------------------------
// The memory-card calls the save loads make: whether a card is ready in a slot index (slot 1 is
// index 0) and a read of a file of the title directory (1 read, 0 failed). The start-up binds
// the memory-card module's; until then no card is ready.
using HandoffCardReady = int (*)(int index);
using HandoffCardRead = int (*)(const char* name, void* buffer, int size);
// Renames a file of the title directory (an existing one of the new name is replaced): 1 or 0.
using HandoffCardRename = int (*)(const char* name, const char* new_name);
void handoffBindCard(HandoffCardReady ready, HandoffCardRead read,
                     HandoffCardRename rename = nullptr);

// Index 0 reads "option.sav" into the option area ("Loaded the GameOptionInfo data form MC\n");
// 1..4 read the table's file, less 256 bytes, to offset 256, so that its first two words become
// the size and checksum ("Loaded the Savedata from MC\n"). 1 on success; -1 when no card is
// ready in slot 1 (the card is not touched), the file cannot be read or the index is not 0..4.
// The boat racer's build takes its own save only when its size and checksum words hold for
// it; otherwise (or when it cannot be read) the block is left as an empty, sealed save.
int handoffLoadSave(int index);
// Reads "qtgames.sav" and, when its word checksum, version and saved size hold, puts the
// table's size of it at offset 260 (over the checksum word): 1. -1 after "Read the Quintar's
// game MC data Failed!\n"; -2 when it is damaged: the block is left alone and the file is
// renamed "qtgames.bad" (kept for a look, out of the games' way).
int handoffLoadClassicSave();
// Uploads the block with a seal that does not hold for the classic payload: the classic game
// told to take it finds it damaged, says so and starts on its defaults.
int handoffUploadUnsealed();
