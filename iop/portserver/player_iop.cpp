// player_iop.cpp -- the music and voice-stream commands.
#include "iop/portserver/player_iop.h"

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/music_iop.h"
#include "iop/portserver/sound_rpc_iop.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "player_iop";

struct PlayerState
{
  bool failed = false; // the last open did not give a stream
  uint32_t preload = iop::BAD_ADDR;
};
PlayerState s_player;

void FreePreload()
{
  if (s_player.preload != iop::BAD_ADDR)
    iop::FreeSysMemoryAddr(s_player.preload);
  s_player.preload = iop::BAD_ADDR;
}

// 0x8003000B. Any failure leaves no stream and a "failed" status, never a stream that would
// prime for ever.
bool Open(const char* name, uint32_t rate, uint32_t loop, uint32_t preload)
{
  IOP_ASSERT(MODULE, !musicIopIsOpen());
  if (musicIopIsOpen())
    return false;
  const int32_t file = diGetState() == DI_STATE_LOADED ? diSearchFile(name) : -1;
  IOP_ASSERT(MODULE, file >= 0);
  if (file < 0)
    return false;
  const uint32_t size = diGetFileSize(file);
  if (preload)
  {
    IOP_ASSERT(MODULE, s_player.preload == iop::BAD_ADDR);
    FreePreload();
    s_player.preload =
        size ? iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, (size + 63) & ~63u) : iop::BAD_ADDR;
    if (s_player.preload == iop::BAD_ADDR)
      return false;
    const int r = adlPrepare(s_player.preload, diGetFileOffset(file), static_cast<int32_t>(size),
                             nullptr, nullptr, ADL_MODE_COPY, 0, nullptr, 0);
    adlSubmit(r, 0);
    adlWait(r);
    adlRelease(r);
  }
  if (!musicIopOpen(diGetFileOffset(file), size, rate, loop != 0, preload ? s_player.preload : 0))
  {
    FreePreload();
    return false;
  }
  return true;
}
} // namespace

void playerReset()
{
  musicIopReset();
  s_player = PlayerState{};
}

void playerSetVolume(uint32_t volume)
{
  musicIopSetVolume(volume);
#if PORTSERVER_BUILD == PORTSERVER_ZELVO
  iop::Printf("**QT**:volume -> 0x%x \n", volume);
#endif
}

bool playerRecvCommand(IopCommandRecord* rec)
{
  switch (rec->command)
  {
  case 0x8003000B:
  {
    const char* name = rpcArgString(rec);
    const uint32_t rate = rpcArgWord(rec);
    const uint32_t loop = rpcArgWord(rec);
    const uint32_t preload = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    s_player.failed = !Open(name, rate, loop, preload);
    iopUnlock();
    return true;
  }
  case 0x8003000C:
  {
    iopLock();
    const uint32_t status =
        s_player.failed ? PLAYER_STATUS_FAILED : static_cast<uint32_t>(musicIopStatus());
    iopUnlock();
    rpcReplyWord(rec, 0, status);
    return true;
  }
  case 0x8003000D:
  {
    const uint32_t volume = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    musicIopStart(volume);
    sndIopCommit();
    iopUnlock();
    return true;
  }
  case 0x8003000E:
    iopLock();
    musicIopStop();
    sndIopCommit();
    musicIopClose();
    FreePreload();
    s_player.failed = false;
    iopUnlock();
    return true;
  case 0x8003000F:
    musicIopHold(true);
    return true;
  case 0x80030010:
    musicIopHold(false);
    return true;
  case 0x80030012:
    iopLock();
    rpcReplyWord(rec, 0, musicIopEnded() ? 1 : 0);
    iopUnlock();
    return true;
#if PORTSERVER_BUILD != PORTSERVER_KESH
  case 0x80030011:
  {
    const uint32_t volume = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    playerSetVolume(volume);
    iopUnlock();
    return true;
  }
  case 0x80030020:
    for (int i = 0; i < 4; ++i)
      rpcArgWord(rec);
    IOP_ASSERT(MODULE, false); // no voice stream in these builds
    return true;
  case 0x80030021:
    rpcReplyWord(rec, 0, 1); // finished: none is open
    return true;
  case 0x80030022:
    rpcArgWord(rec);
    return true;
  case 0x80030023:
  case 0x80030024:
  case 0x80030025:
    return true;
#endif
  default:
    return false;
  }
}
