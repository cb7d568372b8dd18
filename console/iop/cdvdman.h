// cdvdman.h -- the I/O processor's CD/DVD driver: drive state, disc type, file search,
// asynchronous sector reads with a completion callback, error codes and the streaming reads
// of cdvdstm.
//
// The drive is the disc in console::hw::CurrentDisc(). A read is accepted at once and
// finishes on the clock after the disc's latency; then the callback runs on the interrupt
// thread with SCECdFuncRead and sceCdGetError tells how it went (0, or the drive's code:
// 0x30 read error, 0x31 tray opened, 0x12 no disc, 0x13 not ready, 0x32 past the end).
#pragma once

#include <cstdint>

namespace console::iop
{
// sceCdInit modes.
enum CdInitMode : int
{
  SCECdINIT = 0x00,
  SCECdINoD = 0x01,
  SCECdEXIT = 0x05,
};

// sceCdDiskReady results.
constexpr int SCECdComplete = 0x02;
constexpr int SCECdNotReady = 0x06;

// Disc types of sceCdGetDiskType.
constexpr int SCECdNODISC = 0x00;
constexpr int SCECdPS2CD = 0x12;
constexpr int SCECdPS2DVD = 0x14;

// Media modes of sceCdMmode.
constexpr int SCECdMmodeCd = 1;
constexpr int SCECdMmodeDvd = 2;

// Callback reasons.
constexpr int SCECdFuncRead = 1;

// sceCdGetError codes (the drive's).
constexpr int SCECdErNO = 0x00;
constexpr int SCECdErABRT = 0x01; // the command was broken off
constexpr int SCECdErNODISC = 0x12;
constexpr int SCECdErNORDY = 0x13;
constexpr int SCECdErREAD = 0x30;
constexpr int SCECdErTRAY = 0x31;
constexpr int SCECdErRANGE = 0x32;
constexpr int SCECdErBUFFER = 0xF0; // the buffer does not lie in I/O-processor RAM

constexpr uint32_t CD_SECTOR_SIZE = 2048;

struct sceCdlFILE
{
  uint32_t lsn = 0;  // first sector
  uint32_t size = 0; // bytes
  char name[16] = {};
  uint8_t date[8] = {};
};
static_assert(sizeof(sceCdlFILE) == 32);

struct sceCdRMode
{
  uint8_t trycount = 0;
  uint8_t spindlctrl = 0;
  uint8_t datapattern = 0; // 0: 2,048-byte sectors
  uint8_t pad = 0;
};
static_assert(sizeof(sceCdRMode) == 4);

using sceCdCBFunc = void (*)(int reason);

int sceCdInit(int mode);   // 1
int sceCdMmode(int media); // 1
// mode 0 blocks until the drive is ready; mode 1 answers at once.
int sceCdDiskReady(int mode);
int sceCdGetDiskType();
// 1 with the file's sector and size, 0 when not found (sceCdGetError then tells why).
int sceCdSearchFile(sceCdlFILE* file, const char* name);
// Starts reading sectors into buf (I/O-processor RAM). 1 accepted, 0 refused (a read is
// running, no disc, bad buffer).
int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, const sceCdRMode* mode);
// mode 0 waits for the running command; mode 1 answers 1 while it runs, 0 when done.
int sceCdSync(int mode);
int sceCdGetError();
// Installs the completion callback; returns the previous one.
sceCdCBFunc sceCdCallback(sceCdCBFunc func);
// Breaks off the running read (its callback does not run; error SCECdErABRT). 1, or 0 idle.
int sceCdBreak();

// Streaming (cdvdstm): reads continue from a sector position set by start or seek.
int sceCdStInit(uint32_t bufmax, uint32_t bankmax, void* buffer); // 1
int sceCdStStart(uint32_t lsn, const sceCdRMode* mode);           // 1, 0 without a disc
int sceCdStSeek(uint32_t lsn);                                    // 1, 0 when stopped
// Reads sectors from the stream position into buf; returns the sectors read, *error the
// drive's code. mode is ignored: the read always completes before returning.
int sceCdStRead(uint32_t sectors, void* buf, uint32_t mode, uint32_t* error);
int sceCdStStop(); // 1
int sceCdStStat(); // sectors ready: 0
} // namespace console::iop
