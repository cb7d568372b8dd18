// sif.h -- the main processor's SIF library: RPC client (sceSifBindRpc, sceSifCallRpc,
// sceSifCheckStatRpc), SIF DMA to the I/O processor, the I/O-processor heap, reboot and module
// loading, and IopWrite-style copies.
//
// Every buffer handed over lies in main memory (or the program's static image) and every
// I/O-processor address in its 2 MiB RAM: both are 32-bit addresses, checked before anything
// moves. A bad address, a size beyond the server's 4,096-byte receive buffer or a service that
// is not registered gives a negative result with a message, never a crash. Calls block only
// the calling main-processor thread; the rest of the processor runs meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// RPC client
// ---------------------------------------------------------------------------------------------
enum SifRpcMode : unsigned
{
  SIF_RPC_M_NOWAIT = 0x01, // return at once; sceSifCheckStatRpc tells when the call is done
  SIF_RPC_M_NOWBDC = 0x02, // no data-cache write-back (no effect here)
};

enum SifRpcError : int
{
  SIF_RPCE_NOSERVER = -1, // not bound, or no server registered the service
  SIF_RPCE_BUSY = -2,     // the client's previous call has not finished
  SIF_RPCE_SIZE = -3,     // a size is negative or beyond the server's receive buffer
  SIF_RPCE_ADDRESS = -4,  // a buffer does not lie in main memory
  SIF_RPCE_STALE = -5,    // the service went with a reboot of the I/O processor
  SIF_RPCE_FAILED = -6,   // the server's reply could not be delivered
};

constexpr uint32_t SIF_RPC_MAX_SEND = 4096; // the server's receive buffer

// A client record. `server` is non-null once the service is bound to a registered server;
// the other fields are the library's.
struct sceSifClientData
{
  void* server = nullptr;
  uint32_t rpc_number = 0;
  uint64_t generation = 0;
  std::atomic<int> busy{0};
};

using SifEndFunc = void (*)(void* param);

extern "C"
{
  void sceSifInitRpc(int mode);
  void sceSifExitRpc();
  void sceSifInitCmd();
  void sceSifExitCmd();
  // Binds client to service rpc_number. Mode 0 waits (up to a console second) for a server to
  // register it; SIF_RPC_M_NOWAIT looks once. 0 on success, also when no server has registered
  // yet (then client->server stays null); negative for a null client.
  int sceSifBindRpc(sceSifClientData* client, unsigned rpc_number, unsigned mode);
  // Calls function of the bound service with ssize bytes of send and receives exactly rsize
  // bytes of the reply into recv (none when rsize is 0). Synchronous unless mode has
  // SIF_RPC_M_NOWAIT; end (if any) then runs in interrupt context when the call has finished.
  int sceSifCallRpc(sceSifClientData* client, int function, unsigned mode, void* send, int ssize,
                    void* recv, int rsize, SifEndFunc end, void* end_param);
  // 1 while the client's call is in progress, else 0. A poll: it lets the virtual clock move.
  int sceSifCheckStatRpc(sceSifClientData* client);
}

// ---------------------------------------------------------------------------------------------
// SIF DMA to the I/O processor
// ---------------------------------------------------------------------------------------------
struct sceSifDmaData
{
  uint32_t data = 0; // main-memory address of the source
  uint32_t addr = 0; // I/O-processor address of the destination
  int32_t size = 0;  // bytes, moved in whole 16-byte units
  int32_t mode = 0;
};
static_assert(sizeof(sceSifDmaData) == 16);

extern "C"
{
  // Queues count transfers; an id (> 0), or 0 when refused (a bad range, with a message).
  unsigned sceSifSetDma(const sceSifDmaData* transfers, int count);
  // Negative once the transfer has finished, >= 0 while it runs.
  int sceSifDmaStat(unsigned id);
}

// ---------------------------------------------------------------------------------------------
// I/O-processor heap, reboot, modules
// ---------------------------------------------------------------------------------------------
extern "C"
{
  int sceSifInitIopHeap();
  // The I/O-processor address of a new block (as a pointer value), nullptr when none fits.
  void* sceSifAllocIopHeap(unsigned size);
  // 0, or -1 for an address that is no block.
  int sceSifFreeIopHeap(void* iop_addr);
  unsigned sceSifQueryMaxFreeMemSize();
  unsigned sceSifQueryTotalFreeMemSize();

  // Reboots the I/O processor with the update image at path; the library puts "rom0:UDNL "
  // before it. 1 when the reboot was accepted, 0 when the image is missing.
  int sceSifRebootIop(const char* path);
  // 1 once the I/O processor has finished rebooting, 0 before.
  int sceSifSyncIop();
  // Loads and starts an I/O-processor module from path with arg_len bytes of arguments (zero-
  // terminated strings back to back). The module id when it stays resident, 0 when it ended,
  // negative when it could not be loaded.
  int sceSifLoadModule(const char* path, int arg_len, const char* args);
}

namespace console::ee
{
// Copies size bytes from main memory to an I/O-processor address by SIF DMA and waits for
// the transfer (sizes round up to 16 bytes). 0, or negative for a bad range.
int IopWrite(uint32_t iop_dst, const void* src, uint32_t size);
// The other way: from I/O-processor RAM to main memory.
int IopRead(void* dst, uint32_t iop_src, uint32_t size);
// Runs fn(context) after every reboot of the I/O processor, so a library can re-bind its
// services.
void AddIopRebootHook(void (*fn)(void* context), void* context);
} // namespace console::ee
