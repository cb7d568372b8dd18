// bgm_rpc_ee.h -- the truck racer's client of the music and archive driver (RPC service
// 0x12345): binding, single packets, files of the packed archive, the liner file and the
// direct-access switch of the file layer.
//
// Every call blocks the calling thread until the driver answers; callers use it from the main
// thread. Reads go through padded bounce buffers in main memory: the driver moves data in
// whole 64-byte units, so nothing past the caller's own buffer ever changes.
#pragma once

#include <cstdint>

#include "iop/musicdrv/bgm_packet.h"

// Binds the driver's service once; 1 when it bound now, 0 when already bound or binding failed
// ("error: sceSifBindRpc \n").
int eeBgmBind();
// Sends one packet (64 bytes) as `command` and returns the reply word; without a packet sends
// 64 bytes the driver does not look at and returns the reply an earlier call left. 0 when not
// bound.
int32_t eeBgmCall(int command, const musicdrv::BgmPacket* packet);

// Binds, then command 0x440 (the driver starts the sound library) and 0x430 (its transfer
// thread and master volume); 1.
int32_t eeBgmStartSystem();
// Sound rows: a bank sample's record (0x20) or a streamed one (0x120) for a buffer number, a
// voice taking a buffer's sample (0x40), starting for a number of plays (0x50), stopping (0x60),
// sounding (0x80, non-zero while it does), its rate and volume word (0x90: left << 16 | right).
// A name that does not fit its packet is refused: nothing is sent and the result is 0.
int32_t eeBgmRowCreate(int32_t buffer, const char* name, int32_t dataSize, int32_t flags,
                       int32_t rate, int32_t durationUs);
int32_t eeBgmStreamRegister(int32_t buffer, const char* name, int32_t dataSize, int32_t flags,
                            int32_t rate, int32_t durationUs);
int32_t eeBgmRowPlay(int32_t buffer, int32_t voice);
int32_t eeBgmRowStart(int32_t voice, int32_t plays);
int32_t eeBgmRowStop(int32_t voice);
int32_t eeBgmRowIsActive(int32_t voice);
int32_t eeBgmRowSetRateVolume(int32_t voice, int32_t ignored, int32_t rate, uint32_t volumeWord);
// Banks: row 1000 a resident bank, 2000 the streamed one ("PS2AUD\" name ".bgs").
int32_t eeBgmLoadBank(int32_t row, int32_t kind, const char* name);
int32_t eeBgmUnloadBank(int32_t row, const char* name);
// Pause and resume the voices of a kind (5: every voice that is playing).
int32_t eeBgmPauseAll(int32_t kind, int32_t ignored);
int32_t eeBgmResumeAll(int32_t kind, int32_t ignored);

// Binds, then command 0x501: the driver sets up its read queue and mounts its archive.
int32_t eeGdfInit(uint32_t flags, uint32_t entries);
// Handle of a file ("cdrom0:" or "host0:" and the name inside the archive); negative when it
// is not in the archive.
int32_t eeGdfOpen(const char* path, uint32_t mode);
// Command 0x503 for count bytes (at most 16,384) into the client's bounce buffer; the reply
// (bytes for a synchronous read, the queue slot for a queued one). mode 0x20 synchronous,
// 0x10 queued.
int32_t eeGdfReadCmd(int32_t count, int32_t handle, uint32_t mode);
// Reads count bytes into buffer in pieces of at most 16,384 bytes; the bytes really read
// (short at the file's end, with the warning "**Warnning** : Read less data ...").
int32_t eeGdfRead(int32_t handle, void* buffer, int32_t count, uint32_t mode);
// Queued read: starts reading up to 16,384 bytes into the client's asynchronous bounce
// buffer; the queue slot, or -1. eeGdfAsyncDone polls it; eeGdfAsyncTake copies it out.
int32_t eeGdfReadAsync(int32_t handle, int32_t count);
int32_t eeGdfAsyncDone(int32_t slot);
void eeGdfAsyncTake(void* buffer, int32_t count);
// The new position (origin 0 start, 1 current, 2 end: the bytes from the old position to the
// end).
int32_t eeGdfSeek(int32_t handle, int32_t offset, int32_t origin);
int32_t eeGdfTell(int32_t handle);
int32_t eeGdfClose(int32_t handle);

// Liner files: the recorded loading order kept inside the archive.
int32_t eeLinerEnable(uint32_t value);
int32_t eeLinerOpen(const char* name, uint32_t mode);
int32_t eeLinerRead(void* buffer, int32_t count);
int32_t eeLinerClose();

// The file layer's direct-access phase: the archive is read even during linear-load replay.
void sysfile_BeginDirect();
void sysfile_EndDirect();
bool sysfile_IsDirect();
