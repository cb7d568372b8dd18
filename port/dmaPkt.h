// dmaPkt.h -- the double-buffered GS packet chains of the menus: two 256 KB buffers sent in
// chain mode through VIF1, the writer of DMA tags, GIF tags and A+D settings, the frame
// prologue and the mapping of the 640 x 448 layout screen to the real one.
#pragma once

#include <cstdint>

#include "port/port_program.h"

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// The boat racer sends a whole world pass in one chain: at the content limits (10,000 call
// packets of 29 quadwords, view blocks, a selection per texture and the 2D pieces) it needs
// about 300,000 quadwords.
constexpr uint32_t DMA_PKT_BUFFER_SIZE = 5 * 1024 * 1024;
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's two frame packets of 57,344 quadwords.
constexpr uint32_t DMA_PKT_BUFFER_SIZE = 0xE0000;
#else
constexpr uint32_t DMA_PKT_BUFFER_SIZE = 256 * 1024;
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's frame packet, which its build writes into (car/portglue/portglue_kesh.cpp checks
// the size).
constexpr uint64_t DMA_PKT_GAME_QWC = 114688;
#endif
constexpr uint32_t DMA_PKT_BUFFER_QWC = DMA_PKT_BUFFER_SIZE / 16;

// Buffer states.
enum DmaPktState : int
{
  DMA_PKT_FREE = 0,
  DMA_PKT_BUILDING = 1,
  DMA_PKT_SENT = 2,
  DMA_PKT_READY = 3,
};

// ---------------------------------------------------------------------------------------------
// Packet buffers (not in the car racer's build: its port screens write into the game's own
// frame packet, car/core/pkt.h, after what the game put there)
// ---------------------------------------------------------------------------------------------
// Allocates the two buffers and begins the first chain. Called once by the start-up.
void dmaPktInit();
// Resets the count and takes a buffer for the next frame (a free one, else the first ready
// one, whose frame is dropped).
void dmaPktBegin();
// The next n quadwords of the building buffer; nullptr (and the frame marked dropped) when
// they would not leave room for the end tag.
void* dmaPktAlloc(uint32_t n);
// Appends one quadword: `tag` in the low half, `data` in the high half.
void dmaPktAddTag(uint64_t data, uint64_t tag);
// Appends the end tag and marks the building buffer ready (a dropped frame goes back to free
// with a message instead).
void dmaPktEnd();
// Frees every sent buffer whose transfer has finished, then starts the first ready buffer
// when the VIF1 channel is idle. The boat racer's build sends nothing while the loading-screen
// thread exists: the ready buffer is marked sent without a transfer.
void dmaPktKick();
// Forgets the texture bound last, so the next frame's first bind sends its texture again.
void dmaPktClearFlag();

// The buffer being built (0 or 1), its quadword count, a buffer's state and start (tests and
// the start-up).
int dmaPktBuilding();
uint32_t dmaPktCount();
int dmaPktState(int index);
const void* dmaPktBuffer(int index);
// Frames dropped because they would have overrun their buffer.
uint32_t dmaPktDropped();

// ---------------------------------------------------------------------------------------------
// Packet writer: callers store quadwords at g_gsPktPtr through the helpers and advance it by
// 16 per quadword between gsPktOpen and gsPktClose.
// ---------------------------------------------------------------------------------------------
extern uint8_t* g_gsPktPtr;

// Sets the write position past the counted quadwords and reserves the DMA tag there.
void gsPktOpen();
void gsPktOpenDmaTag();
// Reserves a quadword for a GIF tag at the write position.
void gsPktOpenGifTag();
// One A+D quadword at `address`: value in the low half, register in the high half.
void gsPktWriteAD(uint8_t* address, uint64_t reg, uint64_t value);
// Four 32-bit words as one quadword at `address`.
void gsPktWrite4(uint8_t* address, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// Fills in the open GIF tag (A+D, end of packet), or takes it back when nothing follows it.
void gsPktCloseGifTag();
// Fills in the open DMA tag (cnt with DIRECTHL; DIRECT in the boat racer's build), or takes it
// back when nothing follows it.
void gsPktWriteDmaTag();
// Closes the DMA tag and counts the piece into the buffer.
void gsPktClose();
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// True when something other than the port's pieces was written to the game's frame packet since
// the port's last piece, or another frame began: what the port bound last may be gone.
bool gsPktOthersWrote();
#endif
// The frame prologue: draw buffer, depth settings and, with `clear`, the whole screen filled
// in dark slate.
void gsPktBeginFrame(int clear);
// Frame prologues written so far: a caller can tell that no other frame came between two of its
// own.
unsigned gsPktFrameCount();
// True when [address, address + 16) lies inside the building buffer, before the end tag's
// reserved quadword; writes that would not are dropped and the frame marked dropped.
bool gsPktFits(const uint8_t* address);

// The frame's draw-buffer and depth-buffer base pages (kept by gsPktBeginFrame).
int gsPktDrawPage();
int gsPktDepthPage();

// ---------------------------------------------------------------------------------------------
// Screen scaling from the 640 x 448 layout screen
// ---------------------------------------------------------------------------------------------
int ps2ScaleX(int x);
int ps2ScaleY(int y);
