// audiodrv_client.cpp -- the boat build's sound-client helpers: the disk image's file-id query,
// the voice stream's hold and continue, and the music track request.
#include <cstdio>
#include <cstring>

#include "boat/game/audiodrv.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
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

int musicPlayTrack(int track, int loop)
{
  int requested = 0;
  if (!GSettings.bNoStream)
  {
    char name[40];
    std::snprintf(name, sizeof(name), "ps2data\\music\\cdda%03d.mtt", track);
    if (diGetFileId(name) >= 0)
      requested = 1;
  }
  // musicPlay and musicRequestStop step the player themselves.
  if (requested)
    musicPlay(track, loop);
  else
    musicRequestStop();
  return requested;
}
