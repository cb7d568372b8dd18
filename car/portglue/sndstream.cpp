// sndstream.cpp -- the port server's stream hold and continue commands.
#include "car/portglue/sndstream.h"

#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

void sndStreamPause()
{
  eeRpcSendCommand(SND_CMD_STREAM_HOLD);
}

void sndStreamResume()
{
  eeRpcSendCommand(SND_CMD_STREAM_CONTINUE);
}
