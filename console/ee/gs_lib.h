// gs_lib.h -- the GS and DMA library calls programs make, the hardware-register access they
// use for the DMA controller, VIF1 and the GS privileged registers, and the console's one
// instance of each device.
//
// Serves: GS reset for NTSC/PAL interlaced field or frame mode, path reset, double-buffer
// set-up and swap, draw/display environments, vertical-blank wait and callback, path sync,
// load-image and store-image transfers, DMA reset and channel sends, microprogram
// registration, frame dumps and the packet trace.
#pragma once

#include <cstdint>
#include <string>

#include "console/hw/gs_regs.h"

namespace console::hw::gs
{
class Gs;
}

namespace console::ee
{
class Dmac;
class Vif1;
class Vu1;

// ---------------------------------------------------------------------------------------------
// The console's devices (created on first use, wired to the clock and the host backend).
// ---------------------------------------------------------------------------------------------
hw::gs::Gs& GsDevice();
Dmac& DmaController();
Vif1& Vif1Unit();

// ---------------------------------------------------------------------------------------------
// Hardware registers
// ---------------------------------------------------------------------------------------------
// DMA controller and VIF1 registers (32-bit) at their console addresses.
void WriteHwReg(uint32_t addr, uint32_t value);
uint32_t ReadHwReg(uint32_t addr); // a poll: lets the virtual clock move
// GS privileged registers at 0x12000000 + offset (see console::hw::gs::GsPrivReg).
void GsPrivWrite(uint32_t addr, uint64_t value);
uint64_t GsPrivRead(uint32_t addr); // CSR reads are polls

// ---------------------------------------------------------------------------------------------
// Packet records the library builds (laid out as the GS takes them)
// ---------------------------------------------------------------------------------------------
// One A+D register write.
struct alignas(8) GsAdReg
{
  uint64_t value;
  uint64_t addr;
};
static_assert(sizeof(GsAdReg) == 16);

// Drawing environment of context 1: eight A+D writes.
struct alignas(16) GsDrawEnv
{
  GsAdReg frame1, zbuf1, xyoffset1, scissor1, prmodecont, colclamp, dthe, test1;
};
static_assert(sizeof(GsDrawEnv) == 128);

// A clear: test off, sprite, colour, two corners, test back (six A+D writes).
struct alignas(16) GsClear
{
  GsAdReg testa, prim, rgbaq, xyz2a, xyz2b, testb;
};
static_assert(sizeof(GsClear) == 96);

// Display environment: the privileged registers one buffer is shown with.
struct alignas(16) GsDispEnv
{
  uint64_t pmode, smode2, dispfb, display, bgcolor;
};
static_assert(sizeof(GsDispEnv) == 40 + 8);

// Double buffer: for each buffer a display environment and an A+D packet of draw environment
// plus clear. The tags' NLOOP selects 8 (environment only) or 14 (with the clear) writes.
struct alignas(16) GsDBuff
{
  GsDispEnv disp[2];
  hw::gs::GifTag giftag0;
  GsDrawEnv draw0;
  GsClear clear0;
  hw::gs::GifTag giftag1;
  GsDrawEnv draw1;
  GsClear clear1;
};
static_assert(sizeof(GsDBuff) == 96 + 2 * (16 + 128 + 96));

// A host<->local transfer: A+D tag, BITBLTBUF, TRXPOS, TRXREG, TRXDIR, then the IMAGE tag.
struct alignas(16) GsImageTransfer
{
  hw::gs::GifTag giftag0;
  GsAdReg bitbltbuf, trxpos, trxreg, trxdir;
  hw::gs::GifTag giftag1;
  uint32_t width, height, psm, reserved;
};
static_assert(sizeof(GsImageTransfer) == 112);

// ---------------------------------------------------------------------------------------------
// GS library
// ---------------------------------------------------------------------------------------------
enum GsInterlace : int
{
  GS_NONINTERLACE = 0,
  GS_INTERLACE = 1,
};
enum GsVideoMode : int
{
  GS_NTSC = 2,
  GS_PAL = 3,
};
enum GsFieldMode : int
{
  GS_FIELD = 0, // every other line per field: buffers as high as the frame
  GS_FRAME = 1, // every line in each field: buffers half as high
};
enum GsZTest : int
{
  GS_ZNOUSE = 0,
  GS_ZALWAYS = 1,
  GS_ZGEQUAL = 2,
  GS_ZGREATER = 3,
};

// Resets the GS (not its memory) for the given output; the display shows nothing until a
// display environment is put.
void GsResetGraph(GsInterlace interlace, GsVideoMode mode, GsFieldMode field);
// Resets the transfer paths: VIF1, VU1 and the GIF (unfinished packets dropped).
void GsResetPath();
// Fills a draw environment for a w x h buffer at `fbp` (pages) with depth at `zbp`.
void GsSetDefDrawEnv(GsDrawEnv* env, int psm, int w, int h, int ztest, int zpsm, int fbp, int zbp);
// Fills a display environment showing a w x h buffer at `fbp` pages.
void GsSetDefDispEnv(GsDispEnv* env, int psm, int w, int h, int fbp);
// Fills a clear of the w x h rectangle at GS coordinates (x, y) (pixels) in a colour.
void GsSetDefClear(GsClear* clear, int ztest, int x, int y, int w, int h, int r, int g, int b,
                   int a, uint32_t z);
// A double buffer of two w x h buffers (the second after the first), depth after both; both
// drawn with origin (2048 - w/2, 2048 - h/2); `clear` makes the swaps clear the new buffer.
void GsSetDefDBuff(GsDBuff* db, int psm, int w, int h, int ztest, int zpsm, bool clear);
// Shows buffer `field & 1` and draws into the other (its environment is sent, with the clear
// when its tag says 14 writes). Returns the buffer now drawn.
int GsSwapDBuff(GsDBuff* db, int field);
// Sends an A+D packet that starts with a GIF tag (a draw environment) and waits for it.
void GsPutDrawEnv(const hw::gs::GifTag* packet);
// Programs the privileged registers from a display environment.
void GsPutDispEnv(const GsDispEnv* env);
// Installs a function the vertical-blank interrupt calls (nullptr removes it); returns the old.
using GsVSyncCallback = int (*)();
GsVSyncCallback GsSetVSyncCallback(GsVSyncCallback callback);
// Store-image set-up (local to host), the counterpart of sceGsSetDefLoadImage.
void GsSetDefStoreImage(GsImageTransfer* p, int sbp, int sbw, int spsm, int x, int y, int w, int h);

// A PNG of the frame the read circuits show now; false with a message on failure.
bool GsDumpFramePng(const std::string& path);
// Starts (or with an empty path stops) the text packet trace.
void GsTraceToFile(const std::string& path);

// ---------------------------------------------------------------------------------------------
// DMA library (our names) and microprograms
// ---------------------------------------------------------------------------------------------
// Starts a source chain at `tag` on a channel (VIF1 with tag transfer) and returns at once.
void DmaSendChain(int channel, const void* tag);
// Starts a normal transfer of qwc quadwords.
void DmaSendNormal(int channel, const void* data, uint32_t qwc);
// Waits for a channel; returns 0, or -1 after an error stopped it.
int DmaWait(int channel);
// Registers the C++ function that runs for a microprogram image uploaded with MPG.
uint64_t RegisterMicroprogram(const void* image, uint32_t bytes,
                              void (*fn)(Vu1& vu, uint32_t pc, void* context), void* context);
} // namespace console::ee

// ---------------------------------------------------------------------------------------------
// The platform's own names.
// ---------------------------------------------------------------------------------------------
// Waits for the next vertical-blank start (mode 0); returns the field now shown (0 or 1).
int sceGsSyncV(int mode);
// Mode 0 waits until DMA, VIF1 and the GIF paths are idle; mode 1 only checks. Returns 0 when
// idle, else a non-zero mask of what is still busy (1 VIF1 DMA, 2 GIF DMA, 4 VIF1, 8 GIF).
int sceGsSyncPath(int mode, uint16_t timeout);
// Load-image set-up: destination base (blocks), width (64 pixels), format, rectangle.
int sceGsSetDefLoadImage(console::ee::GsImageTransfer* p, short dbp, short dbw, short dpsm, short x,
                         short y, short w, short h);
// Sends the set-up and the image data at `src` (main memory) through the GIF channel.
int sceGsExecLoadImage(console::ee::GsImageTransfer* p, const void* src);
// Runs a store-image set-up and copies the rectangle into `dst` (main memory).
int sceGsExecStoreImage(console::ee::GsImageTransfer* p, void* dst);
// Resets the DMA controller; mode 1 leaves it enabled.
int sceDmaReset(int mode);
