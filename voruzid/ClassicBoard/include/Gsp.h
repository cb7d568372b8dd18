// Gsp.h -- the board's graphics processor as the 68010 sees it: the two host ports, the
// processor's address map behind them, its I/O registers, B-file, latches and palette RAMs, and
// the native replacement of its program's frame control (state, flip, display interrupt).
// Addresses on the processor's side are bit addresses: consecutive 16-bit words lie 0x10 apart.
#pragma once

#include <cstdint>

// I/O register numbers (register n at 0xC0000000 + 0x10 n).
enum GspIoRegister : int
{
  GSP_HEBLNK = 1,
  GSP_HSBLNK = 2,
  GSP_DPYCTL = 8,
  GSP_DPYSTRT = 9,
  GSP_DPYINT = 10,
  GSP_CONTROL = 11,
  GSP_HSTCTLL = 15,
  GSP_INTPEND = 18,
  GSP_PSIZE = 21,
  GSP_PMASK = 22,
  GSP_DPYADR = 30,
};
constexpr int GSP_IO_REGISTERS = 32;

// B-file register numbers (BoardGspBFile()).
enum GspBRegister : int
{
  GSP_SADDR,
  GSP_SPTCH,
  GSP_DADDR,
  GSP_DPTCH,
  GSP_OFFSET,
  GSP_WSTART,
  GSP_WEND,
  GSP_DYDX,
  GSP_COLOR0,
  GSP_COLOR1,
  GSP_COUNT,
  GSP_INC1,
  GSP_INC2,
  GSP_PATTRN,
  GSP_TEMP,
};

// The four frame buffers by their OFFSET values; buffer n lies at frame byte 0x20000 n.
constexpr uint32_t GSP_BUFFER0 = 0x2000000;
constexpr uint32_t GSP_BUFFER1 = 0x2020000;
constexpr uint32_t GSP_BUFFER2 = 0x2040000;
constexpr uint32_t GSP_PANEL_BUFFER = 0x2060000;
constexpr uint32_t GSP_BUFFER_BYTES = 0x20000;
// The display-list areas.
constexpr uint32_t GSP_LIST_A = 0xFFF9FC00;
constexpr uint32_t GSP_LIST_B = 0xFFFEFC00;

// One host port: the processor address it points at and its control word (bit 11 advances the
// address after a data write, bit 12 after a data read, bit 15 halts the processor).
struct GspHostPort
{
  uint32_t address;
  uint16_t controlHigh;
  uint16_t controlLow;
  uint16_t control;
  uint16_t readLatch; // never filled: data reads give 0
};

// One region of the processor's address space as the host ports see it.
struct GspMapRecord
{
  uint32_t id;
  uint32_t start;
  uint32_t end;
  uint32_t mask;
  uint8_t (*read8)(uint32_t);
  void (*write8)(uint32_t, uint8_t);
  uint16_t (*read16)(uint32_t);
  void (*write16)(uint32_t, uint16_t);
  uint32_t (*read32)(uint32_t);
  void (*write32)(uint32_t, uint32_t);
};
constexpr int GSP_MAP_RECORDS = 7;
extern const GspMapRecord g_gspMap[GSP_MAP_RECORDS];
// The second port's own region (0x00700000-0x007FFFFF).
extern const GspMapRecord g_gspSecondPortRecord;

// The replaced program's state.
struct GspHleState
{
  uint16_t paletteChanged;
  uint16_t palette[512];
  uint16_t pendingPalette;
  int32_t panelOffset;
  uint16_t lineMark;
  uint32_t halted;
  int32_t phase;
  int32_t panelParam;
  int32_t displayStart;
  uint32_t frameCount;
  uint8_t frameTick;
  uint16_t polygonCount;
  uint32_t nextDrawBuffer;
};

// Object slot: a pixel block kept in the processor's RAM, copied into each new frame.
struct GspObjectSlot
{
  uint32_t address;   // 0: empty
  uint32_t heightRow; // (height << 16) OR y
};

// What the view parameters leave for the display interrupt and the display lists.
struct GspViewOutputs
{
  uint16_t
      flags; // bit 0: lower screen bank 1 and overlay work; bit 3 outlines; bit 5 no right edges
  uint16_t background;
  uint16_t panelOffsetSource;
  uint16_t panelParamSource;
  uint16_t listWords[2];
  int32_t horizonMiddle;
  int32_t height1;
  int32_t height2;
  int32_t angle;
  int32_t phase;
  int16_t horizonPending;
  int16_t horizonMiddleCopy;
  int32_t phaseCopy;
};

// Module state beside the B-file and the memories of the board.
struct GspModule
{
  uint16_t io[GSP_IO_REGISTERS];
  uint16_t colourLatch;
  uint8_t latch[6]; // L0..L5
  uint16_t fillColour;
  uint32_t savedOffset;
  GspObjectSlot slots[4];
  GspViewOutputs view;
  uint8_t viewBlock[196];
  uint8_t colourRows[4][512];
  uint16_t paletteBlock32[32];
  uint16_t paletteBlock48[32];
  uint8_t paletteBlock32Pending;
  uint8_t paletteBlock48Pending;
  uint8_t optionalOverlayPending;
  uint8_t simRunning;
};
extern GspModule g_gsp;
extern GspHostPort g_gspPort;
extern GspHostPort g_gspSecondPort;

// The processor-side address map (search order of g_gspMap); unmatched reads give 0xAAAA.
uint16_t GspRead16(uint32_t address);
void GspWrite16(uint32_t address, uint16_t value);
uint16_t GspReadIoReg(uint32_t address);
void GspWriteIoReg(uint32_t address, uint16_t value);
uint16_t GspFrameRead16(uint32_t address);
void GspFrameWrite16(uint32_t address, uint16_t value);
uint16_t GspRamRead16(uint32_t address);
void GspRamWrite16(uint32_t address, uint16_t value);
// Host pointer for frame-memory and processor-RAM addresses while the test switch is 1, else
// null.
uint8_t* GspAddrToHost(uint32_t address);
// The palette bank L2 and L3 select (0..3).
int GspPaletteBank();
// Palette RAM entry 0..1023 (red << 8 | green in RAM 1, blue in RAM 2's low byte).
uint16_t GspPaletteEntry(int ram, int index);

// The state, created on first use; GspDestroyHle (Coprocessors.h) deletes it.
GspHleState& GspHleInstance();
bool GspHleExists();
// The frame flip: 1 when the call is done (flipped or not), 0 while halted.
int GspFlipFrame(GspHleState& s);
// 1..4: which frame-memory area the display shows.
int GspDisplayIndex(const GspHleState& s);
// The display interrupt's work of the current phase; 0 while halted.
int GspDisplayInterrupt(GspHleState& s);
void GspClearFrame(GspHleState& s);
void GspBlitObjectSlots();

// The operations of the display-list side that creation and the flip rely on.
void GspFrameStart();
void GspSaveOffset();
void GspSetupDrawEnv();
// 0 when the list ends at 0xFFFF (a complete frame), else 1.
int GspRunDisplayList(uint32_t address);
void GspLoadPalette(const uint16_t* words);
void GspFillPalette(uint16_t ram2Value, uint16_t ram1Value);
void GspLoadPanelPaletteA(const uint16_t* words);
void GspLoadPanelPaletteB(const uint16_t* words);
void GspSetupPanelEnv();
void GspPanelUpdateGauges();
void GspPanelDrawMessages();
void GspPanelDrawModeImage();
void GspPanelDrawBezel();
void GspResetListState();
void GspPanelReset();
