// rpc_iop.cpp -- the port server's start, RPC service, batch walker, dispatch, status block,
// init command and tick.
#include "iop/portserver/rpc_iop.h"

#include <atomic>
#include <cstring>
#include <new>

#include "console/iop/kerror.h"
#include "console/iop/module.h"
#include "console/iop/sifman.h"
#include "console/iop/sifrpc.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "console/iop/vblank.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/asd_iop.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/di_rpc_iop.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/player_iop.h"
#include "iop/portserver/sound_rpc_iop.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "rpc_iop";

// What the RPC layer and the main processor see: in I/O-processor RAM.
struct RpcServerBlock
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
  alignas(16) uint8_t receive[RPC_IOP_BUFFER];
  alignas(16) uint8_t reply[RPC_IOP_BUFFER];
};

struct RpcState
{
  RpcServerBlock* block = nullptr;
  bool initialised = false;
  int tick_sema = -1;
  int tick_thread = -1;
  std::atomic<uint32_t> ticks{0};
};
RpcState s_rpc;

void Status(IopCommandRecord* rec)
{
  rpcReplyWord(rec, 0, iopTimeMillis());
  rpcReplyWord(rec, 1, iop::QueryTotalFreeMemSize());
  rpcReplyWord(rec, 2, iop::QueryMaxFreeMemSize());
  rpcReplyWord(rec, 3, sndIopGetStatusWord(0));
  rpcReplyWord(rec, 4, sndIopGetStatusWord(1));
  rec->replyLen = static_cast<int32_t>(RPC_STATUS_WORDS * 4);
}

int VblankTick(void*)
{
  ++s_rpc.ticks;
  const int rc = iop::iSignalSema(s_rpc.tick_sema);
  DI_ASSERT(MODULE, rc == iop::KE_OK || rc == iop::KE_SEMA_OVF);
  return 1;
}

void TickThread(void*)
{
  for (;;)
  {
    iop::WaitSema(s_rpc.tick_sema);
    iopLock();
    musicPlayerKick();
    adlWake();
    iopUnlock();
  }
}

void Init(uint32_t boot_from_disc)
{
  if (s_rpc.initialised)
    return; // the client sends it once; a second one changes nothing
  s_rpc.initialised = true;
  iopPrintMemory();
  sndIopInitSpu(1);
  iop::SemaParam sema;
  sema.initial = 0;
  sema.max = 1;
  s_rpc.tick_sema = iop::CreateSema(sema);
  s_rpc.ticks = 0;
  iop::ThreadParam param;
  param.entry = TickThread;
  param.priority = 19;
  param.stack_size = 2048;
  param.name = "tick";
  s_rpc.tick_thread = iop::CreateThread(param);
  IOP_ASSERT(MODULE, s_rpc.tick_thread > 0);
  iop::StartThread(s_rpc.tick_thread, nullptr);
  asdInit(1, 17);
  ADL_Init(17, static_cast<int>(boot_from_disc));
  iopLock();
  adlSetOrder(0);
  iopUnlock();
  diInitImageLayer(adlImageIo());
  playerReset();
  iopPrintMemory();
}

bool SystemCommand(IopCommandRecord* rec)
{
  switch (rec->command)
  {
  case RPC_CMD_INIT:
  {
    const uint32_t boot = rpcArgWord(rec);
    if (!rec->fault)
      Init(boot);
    return true;
  }
  case RPC_CMD_TICK_ON:
  {
    const int rc = iop::RegisterVblankHandler(iop::VB_START, 100, VblankTick, nullptr);
    DI_ASSERT(MODULE, rc == iop::KE_OK || rc == iop::KE_FOUND_HANDLER);
    (void)rc;
    return true;
  }
  case RPC_CMD_TICK_OFF:
  {
    const int rc = iop::ReleaseVblankHandler(iop::VB_START, VblankTick);
    DI_ASSERT(MODULE, rc == iop::KE_OK || rc == iop::KE_NOTFOUND_HANDLER);
    (void)rc;
    return true;
  }
  case RPC_CMD_STATUS:
    Status(rec);
    return true;
  case RPC_CMD_SEND_TO_EE:
  {
    const uint32_t ee_dst = rpcArgWord(rec);
    const uint32_t iop_src = rpcArgWord(rec);
    const uint32_t size = rpcArgWord(rec);
    if (rec->fault || size == 0)
      return true;
    iop::SifDmaTransfer transfer;
    transfer.src = iop_src;
    transfer.dest = ee_dst;
    transfer.size = static_cast<int32_t>(size);
    const unsigned id = iop::sceSifSetDma(&transfer, 1);
    if (id != 0)
      while (iop::sceSifDmaStat(id) >= 0)
      {
      }
    return true;
  }
  default:
    iop::Printf("process_cmd: unknown command cmd=0x%x\n", rec->command);
    return false;
  }
}

void ServerThread(void*)
{
  RpcServerBlock* b = s_rpc.block;
  iop::sceSifInitRpc(0);
  iop::sceSifSetRpcQueue(&b->queue, iop::GetThreadId());
  iop::sceSifRegisterRpc(&b->server, static_cast<int>(RPC_IOP_SID), rpcIopServe, b->receive,
                         nullptr, nullptr, &b->queue);
  iop::Printf("rpc server function registed\n");
  iopCreateLock();
  iop::sceSifRpcLoop(&b->queue);
}
} // namespace

uint32_t rpcArgWord(IopCommandRecord* rec)
{
  const uint32_t used = static_cast<uint32_t>(rec->argsUsed);
  if (rec->fault || used > rec->argsSize || rec->argsSize - used < 4)
  {
    rec->fault = true;
    return 0;
  }
  const uint32_t w = iopReadWord(rec->args + used);
  rec->argsUsed += 4;
  return w;
}

const char* rpcArgString(IopCommandRecord* rec)
{
  const uint32_t used = static_cast<uint32_t>(rec->argsUsed);
  if (rec->fault || used >= rec->argsSize)
  {
    rec->fault = true;
    return nullptr;
  }
  const void* end = std::memchr(rec->args + used, 0, rec->argsSize - used);
  if (!end)
  {
    rec->fault = true;
    return nullptr;
  }
  const char* s = reinterpret_cast<const char*>(rec->args + used);
  rec->argsUsed += static_cast<int32_t>(static_cast<const uint8_t*>(end) - (rec->args + used)) + 1;
  return s;
}

void rpcReplyWord(IopCommandRecord* rec, int n, uint32_t value)
{
  iopWriteWord(rec->reply + 4 * n, value);
  if (rec->replyLen < 4 * (n + 1))
    rec->replyLen = 4 * (n + 1);
}

bool process_cmd(IopCommandRecord* rec)
{
  const uint32_t group = rec->command & RPC_GROUP_MASK;
  if (group == RPC_GROUP_SOUND)
    return sndRpcRecvCommand(rec);
  if (group == RPC_GROUP_DI)
    return diRpcRecvCommand(rec);
  if (group != RPC_GROUP_SYSTEM)
  {
    iop::Printf("process_cmd: unknown command = %d\n", static_cast<int>(rec->command));
    RPC_ASSERT(MODULE, false);
    return false;
  }
  return SystemCommand(rec);
}

void* rpcIopServe(int function, void* data, int size)
{
  RPC_ASSERT(MODULE, size >= 0 && static_cast<uint32_t>(size) <= RPC_IOP_BUFFER);
  const uint32_t received =
      size < 0 ? 0
               : (static_cast<uint32_t>(size) > RPC_IOP_BUFFER ? RPC_IOP_BUFFER
                                                               : static_cast<uint32_t>(size));
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint8_t* reply = s_rpc.block->reply;
  int32_t reply_len = 0;
  if (static_cast<uint32_t>(function) == RPC_CMD_BATCH)
  {
    // The walk stays inside the received bytes whatever the words say; an unknown word or an
    // argument that runs past the end abandons the rest of the batch.
    uint32_t cursor = 0;
    while (received - cursor >= 4)
    {
      const uint32_t word = iopReadWord(bytes + cursor);
      if (word == RPC_BATCH_END)
        break;
      IopCommandRecord rec{word, bytes + cursor + 4, reply, 0, 0, received - cursor - 4, false};
      const bool known = process_cmd(&rec);
      RPC_ASSERT(MODULE, rec.replyLen == 0);
      if (!known || rec.fault)
        break;
      cursor += 4 + static_cast<uint32_t>(rec.argsUsed);
    }
  }
  else
  {
    IopCommandRecord rec{static_cast<uint32_t>(function), bytes, reply, 0, 0, received, false};
    process_cmd(&rec);
    reply_len = rec.replyLen;
  }
  sndIopCommit();
  RPC_ASSERT(MODULE, reply_len <= static_cast<int32_t>(RPC_IOP_BUFFER));
  return reply;
}

int rpcIopStart(int, char**)
{
  void* block = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(RpcServerBlock), nullptr);
  if (!block)
    return iop::NO_RESIDENT_END;
  s_rpc.block = nullptr;
  s_rpc.initialised = false;
  s_rpc.block = new (block) RpcServerBlock{};
  if (!iop::sceSifCheckInit())
    iop::sceSifInit();
  iop::sceSifInitRpc(0);
  iop::ThreadParam param;
  param.entry = ServerThread;
  param.priority = 19;
  param.stack_size = 4096;
  param.name = "rpc_iop";
  const int thread = iop::CreateThread(param);
  RPC_ASSERT(MODULE, thread > 0);
  if (thread <= 0 || iop::StartThread(thread, nullptr) < 0)
    return iop::NO_RESIDENT_END;
  return iop::RESIDENT_END;
}
