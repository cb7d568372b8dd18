// player_iop.cpp -- the music and voice-stream commands. Streamed playback is not part of
// this server yet: an open is looked up and then reported failed, so that clients waiting for
// the stream, or stopping it, always get an answer.
#include "iop/portserver/player_iop.h"

#include "console/iop/stdio.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "player_iop";

struct PlayerState
{
  bool open = false;
  bool failed = false;
  uint32_t volume = 0;
};
PlayerState s_player;
} // namespace

void playerReset()
{
  s_player = PlayerState{};
}

void playerSetVolume(uint32_t volume)
{
  s_player.volume = volume;
#if PORTSERVER_BUILD == PORTSERVER_ZELVO
  iop::Printf("**QT**:volume -> 0x%x \n", volume);
#endif
}

void musicPlayerKick()
{
}

bool playerRecvCommand(IopCommandRecord* rec)
{
  switch (rec->command)
  {
  case 0x8003000B:
  {
    const char* name = rpcArgString(rec);
    rpcArgWord(rec); // rate
    rpcArgWord(rec); // loop
    rpcArgWord(rec); // preload
    if (rec->fault)
      return true;
    IOP_ASSERT(MODULE, !s_player.open);
    iopLock();
    const int32_t file = diGetState() == DI_STATE_LOADED ? diSearchFile(name) : -1;
    IOP_ASSERT(MODULE, file >= 0);
    s_player.open = true;
    s_player.failed = true;
    iopUnlock();
    return true;
  }
  case 0x8003000C:
    rpcReplyWord(rec, 0, s_player.open && s_player.failed ? PLAYER_STATUS_FAILED : 1);
    return true;
  case 0x8003000D:
    s_player.volume = rpcArgWord(rec);
    return true;
  case 0x8003000E:
    s_player.open = false;
    s_player.failed = false;
    return true;
  case 0x8003000F:
  case 0x80030010:
    return true;
  case 0x80030012:
    rpcReplyWord(rec, 0, 1);
    return true;
#if PORTSERVER_BUILD != PORTSERVER_KESH
  case 0x80030011:
  {
    const uint32_t volume = rpcArgWord(rec);
    if (!rec->fault)
      playerSetVolume(volume);
    return true;
  }
  case 0x80030020:
    for (int i = 0; i < 4; ++i)
      rpcArgWord(rec);
    IOP_ASSERT(MODULE, false); // no voice stream in these builds
    return true;
  case 0x80030021:
    rpcReplyWord(rec, 0, 1);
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
