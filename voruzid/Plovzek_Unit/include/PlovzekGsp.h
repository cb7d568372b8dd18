// PlovzekGsp.h -- the tube racer's graphics processor as its 68010 sees it: the two host
// interfaces (page 12), the seven-record address map behind them with the two-bit VRAM expansion,
// the latches and the list trigger, and the replaced program's state, frame switching and
// clearing, start-up text and the video readout.
//
// The memories, the I/O registers, the B-file, the latches and the shared map handlers are the
// polygon driving board's graphics processor (voruzid/ClassicBoard/include/Gsp.h): frame memory,
// GSP RAM (the first 512 KB of the memory image, all the map reaches), the palette RAMs, g_gsp;
// host interface A's fields are g_gspPort and g_gspHostControl, B's g_gspSecondPort.
#pragma once

#include <cstdint>

#include "voruzid/Plovzek_Unit/include/PlovzekGspList.h"
#include "voruzid/ClassicBoard/include/Gsp.h"

// The two frames by their OFFSET values (two bits a pixel, a row of 1024 bits = 512 pixels) and
// their frame-memory bytes; 240 rows each.
constexpr uint32_t PLOVZEK_FRAME0 = 0x02000000;
constexpr uint32_t PLOVZEK_FRAME1 = 0x0203C000;
constexpr uint32_t PLOVZEK_FRAME1_BYTE = 0x1E000;
constexpr uint32_t PLOVZEK_FRAME_BYTES = 0x1E000;
constexpr int PLOVZEK_FRAME_ROWS = 240;
constexpr int PLOVZEK_FRAME_WIDTH = 512;
// The row of the display interrupt's frame start: frame row 0 is GSP row 40.
constexpr int PLOVZEK_FIRST_ROW = 40;
// The list triggers, and where each list's header and first command lie after them (bytes).
constexpr uint32_t PLOVZEK_LIST0 = 0xFFF9FC00;
constexpr uint32_t PLOVZEK_LIST1 = 0xFFFCFC00;
constexpr uint32_t PLOVZEK_LIST_HEADER_BYTES = 136;
constexpr uint32_t PLOVZEK_FIRST_COMMAND_BYTES = 138;
constexpr uint32_t PLOVZEK_DISPLAY_START0 = 0xFFE10FFC; // shows frame 0
constexpr uint32_t PLOVZEK_DISPLAY_START1 = 0xFFE10E1C; // shows frame 1

// The replaced program's state (one instance, created on first use).
struct PlovzekGspHleState
{
  uint16_t palettePending;
  uint16_t palette[512];
  uint16_t paletteChanged;
  uint32_t constant114;
  uint16_t lineMarker;
  uint32_t halted;
  uint32_t constant1;
  uint32_t displayStart;
  uint32_t frameCounter;
  uint8_t smallCounter;
  uint16_t polygonCount;
  uint32_t pendingClear;
};

// The list side's state beside the shared module: the header of the list that ran last, the
// values taken from it, and two drawing globals.
struct PlovzekGspListState
{
  uint8_t header[PLOVZEK_LIST_HEADER_BYTES];
  uint16_t drawFlags;
  uint16_t headerWord;
  uint16_t clearColour;
  int16_t globals[2];
  int16_t objectGlobals[6];
  uint32_t listsRun;
};
extern PlovzekGspListState g_plovzekGspList;

// The seven-record map; addresses outside every record are unmapped (reads 0).
extern const GspMapRecord g_plovzekGspMap[GSP_MAP_RECORDS];
uint16_t PlovzekGspRead16(uint32_t address);
void PlovzekGspWrite16(uint32_t address, uint16_t value);
// Word index (address >> 4) & 0x3FFF; each 2-bit field of the value, lowest first, one of the
// eight bytes from index x 8: the colour latch's low byte when nonzero, else 0.
void PlovzekGspVramWrite16(uint32_t address, uint16_t value);
void PlovzekGspLatchWrite16(uint32_t address, uint16_t value);
// GSP RAM store; a 0xFFFF at either trigger runs that list and takes 24000 cycles.
void PlovzekGspHighWrite16(uint32_t address, uint16_t value);

// Page 12: host interface A (up to 0xC03FFF) and B (above), and their long writes.
void PlovzekGspHostAWrite16(uint32_t address, uint16_t value);
void PlovzekGspHostWrite16(uint32_t address, uint16_t value);
void PlovzekGspHostWrite32(uint32_t address, uint32_t value);

PlovzekGspHleState& PlovzekGspHleInstance();
bool PlovzekGspHleExists();
// Drops the state, so a new board in the same process starts with a fresh program (tests).
void PlovzekGspResetHle();
// The list side's tables to their reset state (set-up and creation).
void PlovzekGspResetListTables();
// 1 when the list ran and the frames switched, 0 when halted or a clear is pending.
int PlovzekGspRunList(PlovzekGspHleState& s, int which);
void PlovzekGspSetupDrawEnv();
// 1 or 2: the frame the display shows (1 while halted).
int PlovzekGspDisplayedFrame(const PlovzekGspHleState& s);
uint32_t PlovzekFrameBase(int index);
// 0 while halted; otherwise the display service, then 1.
int PlovzekGspDisplayInterrupt(PlovzekGspHleState& s);
void PlovzekGspClearFrame(PlovzekGspHleState& s);
// The row-copy entries into the frame OFFSET names, 40 rows up.
void PlovzekGspBlitObjectSlots();
// The display's 240 rows into pixels (512 bytes each, pitch apart) with the display interrupt at
// its line, and bank 0's 256 colours into palette (red, green, blue, 255).
void PlovzekRenderFrame(uint8_t* pixels, int pitch, uint8_t* palette);
// Font 0 text at (x, y) in COLOR1's low byte.
void PlovzekGspDrawText(int x, int y, const char* text);
void PlovzekGspDrawTextFont(const char* text, int& x, int& y, uint16_t colour, int font);
// A w x h 1-bit glyph (bit b of row r at bit r x w + b, lowest bit first) at DADDR, clipped to
// the window, set bits in COLOR1's low byte.
void PlovzekGspDrawGlyph(const uint8_t* glyph, int width, int height);
