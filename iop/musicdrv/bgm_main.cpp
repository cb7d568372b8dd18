// bgm_main.cpp -- module start, the RPC thread and the command table of service 0x12345.
#include "iop/musicdrv/bgm_main.h"

#include <cstring>
#include <new>

#include "console/iop/module.h"
#include "console/iop/ram.h"
#include "console/iop/sifrpc.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "iop/musicdrv/bgm_packet.h"
#include "iop/musicdrv/bgm_sound.h"
#include "iop/musicdrv/gdf_main.h"
#include "iop/musicdrv/musicdrv_build.h"

namespace musicdrv
{
namespace iop = console::iop;

namespace
{
// What the RPC layer refers to lives in I/O-processor RAM.
struct RpcState
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
  uint32_t reply;
};

RpcState* s_rpc = nullptr;
uint8_t* s_receive = nullptr;

// A string of the packet from byte `from`, bounded by the packet's end.
const char* PacketString(BgmPacket& p, uint32_t from)
{
  auto* bytes = reinterpret_cast<char*>(p.w);
  bytes[BGM_PACKET_SIZE - 1] = 0;
  return bytes + from;
}

int32_t I(uint32_t w)
{
  return static_cast<int32_t>(w);
}

// One command; false when it gives no reply.
bool Serve(int function, BgmPacket& p, int32_t* reply)
{
  const uint32_t* w = p.w;
  switch (function)
  {
  case BGM_ROW_RESET:
    bgmRowReset(w[0]);
    return false;
  case BGM_SAMPLE_CREATE:
    *reply = bgmSampleCreate(w[0], w[1], w[2], w[3], w[4], PacketString(p, 20));
    return true;
  case BGM_ROW_SETUP:
    *reply = bgmRowSetup(w[0], w[1]);
    return true;
  case BGM_ROW_START:
    bgmRowStart(w[0], I(w[1]));
    return false;
  case BGM_ROW_STOP:
    bgmRowStop(w[0]);
    return false;
  case BGM_ROW_DATA:
    bgmRowData(w[0], w[1]);
    return false;
  case BGM_ROW_ACTIVE:
    *reply = bgmRowActive(w[0]);
    return true;
  case BGM_RATE_VOLUME:
  case BGM_STREAM_RATE_VOLUME:
    bgmRateVolume(w[0], I(w[2]), I(w[3]));
    return false;
  case BGM_ROW_RELEASE:
    bgmRowRelease(w[0]);
    return false;
  case BGM_STREAM_REGISTER:
    *reply = bgmStreamRegister(w[0], w[1], w[2], w[3], w[4], PacketString(p, 20));
    return true;
  case BGM_STREAM_SETUP:
    *reply = bgmStreamSetup(w[0], w[1], w[2]);
    return true;
  case BGM_STREAM_START:
    bgmStreamStart(w[0], I(w[1]));
    return false;
  case BGM_STREAM_STOP:
    bgmStreamStop(w[0]);
    return false;
  case BGM_STREAM_PLAYING:
    *reply = bgmStreamPlaying(w[0]);
    return true;
  case BGM_BANK_LOAD:
    bgmBankLoad(w[0], w[1], PacketString(p, 8));
    return false;
  case BGM_BANK_UNLOAD:
    bgmBankUnload(w[0], PacketString(p, 4));
    return false;
  case BGM_START_SYSTEM:
    *reply = bgmStartSystem();
    return true;
  case BGM_SPU2_INIT:
    bgmSpu2Init();
    return false;
  case BGM_PAUSE:
  case BGM_RESUME:
  {
    // The kind travels in word 1; a client that puts it in word 0 is understood too.
    const auto known = [](uint32_t t) { return t == 1 || t == 2 || t == 3 || t == 5; };
    const uint32_t type = known(w[1]) ? w[1] : w[0];
    if (function == BGM_PAUSE)
      bgmPause(type);
    else
      bgmResume(type);
    return false;
  }
  case GDF_CMD_INIT:
    *reply = gdfInit(w[0], w[1]);
    return true;
  case GDF_CMD_OPEN:
    *reply = gdfOpen(PacketString(p, 4), "rb");
    return true;
  case GDF_CMD_READ:
    *reply = I(asyfread(w[1], w[2], w[3], gdfHandle(w[0]), w[4] | GDF_MODE_DMA));
    return true;
  case GDF_CMD_SEEK:
    *reply = gdfSeek(gdfHandle(w[0]), I(w[1]), I(w[2]));
    return true;
  case GDF_CMD_TELL:
    *reply = gdfTell(gdfHandle(w[0]));
    return true;
  case GDF_CMD_CLOSE:
    if (GdfHandle* h = gdfHandle(w[0]))
    {
      gdfClose(h);
      *reply = 1;
    }
    else
      *reply = -1;
    return true;
  case GDF_CMD_QUEUE_COUNT:
    *reply = I(gdfQueueCount());
    return true;
  case GDF_CMD_NOP:
    *reply = 0;
    return true;
  case GDF_CMD_SLOT_FREE:
    if (MUSICDRV_KLVRN)
      return false;
    *reply = gdfQueueSlotFree(w[0]);
    return true;
  case GDF_CMD_KICK:
    if (!MUSICDRV_KLVRN)
      gdfQueueKick();
    return false;
  case LINER_CMD_ENABLE:
    *reply = linerEnable();
    return true;
  case LINER_CMD_OPEN:
    *reply = linerOpen(PacketString(p, 4));
    return true;
  case LINER_CMD_READ:
    *reply = I(linerRead(w[0], w[1]));
    return true;
  case LINER_CMD_CLOSE:
    *reply = linerClose();
    return true;
  default:
    return false;
  }
}

void* Rpc(int function, void* data, int size)
{
  return bgmDispatch(function, data, size);
}

void RpcThread(void*)
{
  iop::sceSifInitRpc(0);
  iop::sceSifSetRpcQueue(&s_rpc->queue, iop::GetThreadId());
  iop::sceSifRegisterRpc(&s_rpc->server, static_cast<int>(BGM_SID), Rpc, s_receive, nullptr,
                         nullptr, &s_rpc->queue);
  iop::sceSifRpcLoop(&s_rpc->queue);
}
} // namespace

void* bgmDispatch(int function, const void* data, int size)
{
  // A short packet reads as zeros past its end; a long one is cut at 64 bytes.
  BgmPacket p{};
  if (data && size > 0)
    std::memcpy(p.w, data, size < static_cast<int>(BGM_PACKET_SIZE) ? size : BGM_PACKET_SIZE);
  int32_t reply = 0;
  if (Serve(function, p, &reply))
    s_rpc->reply = static_cast<uint32_t>(reply);
  return &s_rpc->reply;
}

uint32_t bgmLastReply()
{
  return s_rpc ? s_rpc->reply : 0;
}

int bgmStart(int, char**)
{
  iop::sceSifInitRpc(0);
  iop::Printf("Driver Version 1.2.1\n");
  void* rpc = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(RpcState), nullptr);
  s_receive =
      static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
  if (!rpc || !s_receive)
    return iop::NO_RESIDENT_END;
  s_rpc = new (rpc) RpcState{};
  gdfReset();
  SoundReset();
  iop::ThreadParam p;
  p.entry = RpcThread;
  p.priority = BGM_RPC_PRIORITY;
  p.stack_size = 2048;
  p.name = "bgmRpc";
  const int thread = iop::CreateThread(p);
  if (thread <= 0 || iop::StartThread(thread, nullptr) < 0)
    return iop::NO_RESIDENT_END;
  return iop::RESIDENT_END;
}
} // namespace musicdrv
