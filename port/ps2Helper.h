// ps2Helper.h -- launch settings and argument parser, vertical-blank time base, memory figure,
// allocation wrapper and the SELECT key-combination recogniser of the port layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/port_program.h"

// ---------------------------------------------------------------------------------------------
// Launch settings
// ---------------------------------------------------------------------------------------------
// The settings record, cleared and filled by ps2ParseArgs. It never leaves the program, so argv
// is the host's pointer; the other fields keep the record's order and widths.
struct GSettingsRecord
{
  int32_t argc;
  char** argv;
  uint8_t bCd;      // 1: runs from the disc ("cdrom0:" paths); 0: from the host ("host0:")
  uint8_t bNoSound; // sound switched off
  uint8_t bDi;      // files are read from the disk image
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  uint8_t bPal;        // PAL video mode (always 0 in the launcher)
  uint8_t bDiProf;     // disk-image access profiling
  uint8_t bLinearSave; // record the order of file reads
  uint8_t bLinearLoad; // replay file reads from the recorded data
  uint8_t bNoLogo;     // skip the logo (a program returning to the launcher passes it)
#else
  uint8_t bNoStream; // no streamed files (forced when the disk image is off)
  uint8_t bDiProf;
  // In the car racer these two bytes hold settings of its display code (32 and 1).
  uint8_t bLinearSave;
  uint8_t bLinearLoad;
  uint8_t bPal;
#endif
  int16_t width; // screen size in pixels: 640 x 448, or 512 x 512 in PAL mode
  int16_t height;
#if PORT_PROGRAM == PORT_PROGRAM_HUB || PORT_PROGRAM == PORT_PROGRAM_KESH
  float heapSize; // heap size in megabytes ("-heap=", default 28)
#endif
#if PORT_PROGRAM != PORT_PROGRAM_HUB
  int32_t bLoader; // started by the launcher ("-loader")
  int32_t bVrv;    // the hand-off block holds valid save data for this game ("-vrv")
#endif
};

// The program's settings; valid once ps2ParseArgs has run.
extern GSettingsRecord GSettings;

// Fills GSettings from the command line: the arguments after argv[0] joined with blanks, each
// option found by a substring search anywhere in that line. Called first by the start-up.
// With no arguments the launcher parses "-ll". The launcher stops with an assertion when both
// "-ll" and "-sle" are given.
void ps2ParseArgs(int argc, char** argv);

// The number behind key in line ("-heap=0x20" gives 32, "-heap=20" gives 20, "-heap=" gives 0),
// or def when the key or its "=" is absent. The value ends at the next blank; line is changed
// during the call and restored.
int32_t ps2ParseHeapSize(char* line, const char* key, int32_t def);

// 1 when the command line says another program of the family started this one: in the launcher
// "-nologo" (a port program returning) or "-clb" (a classic program returning), in the port
// programs "-loader". After power-on graphics memory holds no hand-off block, so the start-up
// takes options from it only then (handoffLoadOptions). Valid once ps2ParseArgs has run.
int ps2StartedByProgram();

// ---------------------------------------------------------------------------------------------
// Time base
// ---------------------------------------------------------------------------------------------
// The vertical-blank-start handler (INTC_VBLANK_START), installed by the start-up: adds the
// cycle counter to the cycle total, resets the counter, counts the frame and calls the
// loading-screen hook. Returns 0. The only writer of the time base.
int ps2VBlankHandler(int cause);

// Seconds since the time base started, from the cycle total and the running counter at the
// original's rate of 859/3,932,160 s per 65,536 cycles. Coarse: a read may straddle a blank.
float ps2GetSeconds();

// The 64-bit time base: the cycles the handler accumulated plus the live cycle counter.
uint64_t sys_GetTimeBase64();

// Vertical blanks counted by ps2VBlankHandler (the loading screen copies it).
uint64_t ps2GetFrameCount();

// The loading screen's vertical-blank hook, called by ps2VBlankHandler in interrupt context;
// the loading-screen module sets it when it starts (nullptr: none).
void ps2SetVBlankHook(void (*hook)());

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------
// Bytes in use: the system heap's allocated bytes, plus the address just past the program image,
// plus the program's reserve (launcher and car racer 1 MiB, boat racer 384 KiB, truck racer
// 512 KiB). Printed by the launcher's memory report.
int32_t ps2GetMemoryUsed();

// The port layer's allocation: the system heap in the launcher, the engine allocator in the
// boat racer, the main heap in the car racer, the system heap in the truck racer.
void* ps2Malloc(size_t size, const char* tag);

// ---------------------------------------------------------------------------------------------
// Stops on bad data
// ---------------------------------------------------------------------------------------------
// The data file the port layer opened last (a disk-image file, a texture, a movie, the image
// itself); the loaders name it here, a stop names it in its reason.
void ps2SetDataFile(const char* name);
const char* ps2DataFile(); // "" before the first

// Ends the program after the caller has printed the system's own message: the console ends the
// run with "what" and the last data file on its error stream and a non-zero status.
[[noreturn]] void ps2Stop(const char* what);

// The linker's symbol just past the program's static image.
extern "C" char _end[];

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// Services of the boat racer that its build of this module calls.
void llSetMode(int mode);       // linear load: 2 replay, 1 record
void* mem_Alloc(uint32_t size); // the engine allocator
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
void* heap_Alloc(void* heap, int size); // the car racer's game heaps (nullptr: its main heap)
void heap_Free(const void* block);
// Raised by the streamed files while they search the disk image's directory.
extern int32_t g_diStreamSearching;
#endif

// ---------------------------------------------------------------------------------------------
// Key combinations: two presses of TRIANGLE (u), CROSS (d), SQUARE (l) or CIRCLE (r) while
// SELECT is held call a registered function.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t PS2_BUTTON_SELECT = 0x0100;
constexpr uint32_t PS2_BUTTON_TRIANGLE = 0x0010;
constexpr uint32_t PS2_BUTTON_CIRCLE = 0x0020;
constexpr uint32_t PS2_BUTTON_CROSS = 0x0040;
constexpr uint32_t PS2_BUTTON_SQUARE = 0x0080;

using Ps2CheatCallback = void (*)();

// Empties the table of combinations. Called by the start-up.
void ps2CheatClear();

// Registers callback under code, whose first two characters are each 'u', 'd', 'l' or 'r'.
// Returns 2, the length of the code. Another letter is a precondition failure (the launcher
// stops; the port programs register nothing and return 0).
int ps2CheatRegister(const char* code, Ps2CheatCallback callback);

// Feeds one frame of port-1 buttons (held = 1 bits) of the previous and the current frame;
// returns 1 when a completed combination ran its callback. Called once per frame by the pads.
int ps2CheatUpdate(uint32_t previousButtons, uint32_t currentButtons);
