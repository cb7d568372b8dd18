// sdrdrv.h -- the remote sound service: the built-in SDRDRV module, an RPC server on the I/O
// processor that runs the main processor's remote sound calls on the sound library.
//
// A call is one RPC whose function number is the command and whose data is a SdrRequest (five
// 32-bit arguments); the reply is the library's result as one signed 32-bit word. Addresses in
// the arguments are I/O-processor addresses (sources of transfers) and sound-memory byte
// addresses; both are checked by the library. Loading SDRDRV needs LIBSD resident.
#pragma once

#include <cstdint>

namespace console::iop::sdr
{
constexpr uint32_t SDR_RPC_SID = 0x80000701; // the service number of this stand-in

// Commands (RPC function numbers) and their arguments.
enum Command : uint32_t
{
  CMD_INIT = 0x8000,               // (flag): the library's initialisation
  CMD_SET_PARAM = 0x8010,          // (entry, value)
  CMD_SET_SWITCH = 0x8020,         // (entry, mask)
  CMD_SET_ADDR = 0x8030,           // (entry, sound-memory address)
  CMD_VOICE_TRANS = 0x80D0,        // (channel, mode, IOP source, sound-memory address, size)
  CMD_BLOCK_TRANS = 0x80E0,        // (channel, mode, IOP buffer, size, IOP start address)
  CMD_BLOCK_TRANS_STATUS = 0x8100, // (channel, flag): position as the library reports it
};

constexpr int32_t ERR_UNKNOWN_COMMAND = -200;

// The request record, little-endian.
struct SdrRequest
{
  uint32_t args[5];
};
static_assert(sizeof(SdrRequest) == 20);

// Runs one command as the server does (in-process tests, fuzzing).
int32_t Serve(uint32_t command, const SdrRequest& request);
} // namespace console::iop::sdr
