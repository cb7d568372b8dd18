// race_sound.h -- the car racer's sound system started for the sound benchmarks: the stand-in
// port server with the game's image and banks, the pools as a race sizes them.
#pragma once

#include "car/core/heap.h"
#include "car/sound/sound.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/sound_banks.h"

namespace race_sound
{
inline void Start()
{
  fake_server::Start();
  heap_Init(500, 250);
  eeRpcInit(0);
  diInit();
  diOpenImage("host0:KESH.IMG");
  sound_banks::Serve();
  ps2FileInit();
  sndInit();
  sound_Init(64, 1, 5, 64, 1.0f, 200.0f, 1);
}
} // namespace race_sound
