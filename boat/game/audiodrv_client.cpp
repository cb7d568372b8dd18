// audiodrv_client.cpp -- the boat build's synchronous sound-client helpers: the disk image's
// file-id query and the voice stream's hold and continue.
#include <cstring>

#include "boat/game/audiodrv.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

int32_t diGetFileId(const char* name)
{
  const void* reply = eeRpcSendCommand(DI_CMD_FIND, name);
  if (!reply)
    return -1;
  int32_t id = -1;
  std::memcpy(&id, reply, sizeof(id));
  return id;
}

void sndPauseVoiceStream()
{
  eeRpcSendCommand(SND_CMD_VOICE_STREAM_HOLD);
}

void sndResumeVoiceStream()
{
  eeRpcSendCommand(SND_CMD_VOICE_STREAM_CONTINUE);
}
