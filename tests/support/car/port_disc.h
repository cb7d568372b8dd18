// port_disc.h -- the car tests' start of a disc read through the stand-in port server: the
// server, the console's heap, the game's main heap (once a process), the RPC client and the
// disc client. The test adds its files to the server, then opens the image.
#pragma once

#include "car/core/heap.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace car_test
{
inline void StartPortDisc()
{
  fake_server::Start();
  console::ee::InitHeap();
  if (!g_mainHeap)
    heap_Init(500, 250);
  eeRpcInit(0);
  diInit();
}
} // namespace car_test
