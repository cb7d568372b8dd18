// portglue_kesh.cpp -- the car racer's console glue the game calls besides the start-up: the
// display hook, the disk-image preload and the game's vertical-blank count.
#include <cstdint>

#include "car/core/pkt.h"
#include "car/portglue/portinit.h"
#include "port/dmaPkt.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"

// The port's screens write into the game's frame packet up to its size.
static_assert(DMA_PKT_GAME_QWC == PKT_BUFFER_QWC);

uint64_t g_vblankCount = 0; // counted by the start-up's vertical-blank handler

void portinit_DisplayHook() {}

void diPreloadFile(const char* path)
{
  eeRpcSendCommand(DI_CMD_CACHE_FILE, path);
}
