// kesh_bench_disc.h -- the start the car racer's load benchmarks share: the console and the
// car racer's port server in process over the generated KESH.IMG (KESH_DATA_DIR), the game heap,
// and the front end's held sets and a car resident, as when a race is requested.
#pragma once

#include <cstdint>
#include <cstdio>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"

int rpcIopStart(int argc, char** argv);

namespace kesh_bench
{
// False when the image cannot be opened. `name` names the run's disc folder.
inline bool StartDisc(const char* name)
{
  console::SetSetting("CONSOLE_HOST_ROOT", KESH_DATA_DIR);
  iop_test::InitConsole();
  // The console gives a game its sound processor; without one every request's sound commit
  // prints a line, which the game's load never pays.
  console::iop::sd::Attach(new console::hw::spu2::Spu2);
  console::ee::InitHeap();
  iop_test::MakeDisc(name);
  iop_test::RunOnIop([] { rpcIopStart(0, nullptr); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  diInit();
  if (diOpenImage("host0:KESH.IMG") < 0)
    return false;
  heap_Init(500, 250);
  for (int held : {5, 40, 44, 45, RES_FIRST_CAR})
    res_Retain(res_Load(held, 0, 0, 0, nullptr));
  return true;
}

// Game file `index` on the image: its handle (negative when it is not there) and size.
inline int FindFile(int index, int32_t& size)
{
  char path[64];
  std::snprintf(path, sizeof path, "ps2all\\%s", g_gameFileTable.name[index]);
  return diSearchFile(path, &size, nullptr, nullptr, nullptr);
}
} // namespace kesh_bench
