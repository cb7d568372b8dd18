// sdr.h -- the main processor's remote sound library: the sound library on the I/O processor
// called over the SDRDRV module's RPC service.
//
// A program loads LIBSD and SDRDRV, calls RemoteInit once (and again after every reboot of the
// I/O processor), then sends commands with Remote: the command number and its arguments as
// 32-bit words. Transfer sources and block-transfer buffers are I/O-processor addresses
// (sceSifAllocIopHeap), filled beforehand by SIF DMA (IopWrite). Results are the sound
// library's: 0 or a count or a position on success, negative on failure (a bad address or
// size is refused with a message and changes nothing). Programs written against the
// platform's call names use sceSdRemoteInit and sceSdRemote (count, command, arguments...).
#pragma once

#include <cstdint>

namespace console::ee::sdr
{
// Commands, with their arguments in order.
enum RemoteCommand : uint32_t
{
  REMOTE_INIT = 0x8000,        // (flag)
  REMOTE_SET_PARAM = 0x8010,   // (entry, value): voice or core parameter
  REMOTE_SET_SWITCH = 0x8020,  // (entry, 24-bit voice mask): key-on, key-off, mix switches
  REMOTE_SET_ADDR = 0x8030,    // (entry, sound-memory address): SSA, LSAX, IRQA ...
  REMOTE_VOICE_TRANS = 0x80D0, // (channel, mode, IOP source, sound-memory address, size)
  // (channel, mode, IOP buffer, size, IOP start address); mode 2 stops and returns the position.
  REMOTE_BLOCK_TRANS = 0x80E0,
  // (channel): the IOP address of the next 1,024 bytes taken in the low 24 bits, bit 24 set
  // while the second half of the buffer is being taken.
  REMOTE_BLOCK_TRANS_STATUS = 0x8100,
};

enum RemoteError : int32_t
{
  ERR_NOT_BOUND = -300, // RemoteInit has not found the service (SDRDRV not loaded)
  ERR_RPC = -301,       // the RPC failed (a reboot since RemoteInit, ...)
};

// Binds the SDRDRV service (waiting up to a console second for it) and starts the console's
// mixer clock. 0, or ERR_NOT_BOUND. From a main-processor thread.
int RemoteInit();

// Runs one command on the I/O processor and returns its result. Blocks the calling thread
// until the answer arrives; calls from several threads take turns.
int32_t Remote(uint32_t command, uint32_t arg0 = 0, uint32_t arg1 = 0, uint32_t arg2 = 0,
               uint32_t arg3 = 0, uint32_t arg4 = 0);
} // namespace console::ee::sdr

extern "C"
{
  // sdr::RemoteInit.
  int sceSdRemoteInit();
  // sdr::Remote with arg_count (0-5) 32-bit arguments after the command.
  int sceSdRemote(int arg_count, int command, ...);
}
