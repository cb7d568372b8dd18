// kesh_bench_disc.h -- the start the car racer's load benchmarks share: the console and the
// car racer's port server in process over the generated KESH.IMG (KESH_DATA_DIR), the game heap,
// and the front end's held sets and a car resident, as when a race is requested.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

struct DiscFile
{
  int32_t file = -1;
  int32_t size = 0;
};

// What loading game file `index` reads from the disc: the set and the companions of its base
// name that the disc carries (its texture and object pairs), as handles and sizes.
inline std::vector<DiscFile> FilesOfSet(int index)
{
  std::vector<DiscFile> files;
  DiscFile set;
  set.file = FindFile(index, set.size);
  if (set.file < 0)
    return files;
  files.push_back(set);
  char base[48];
  std::snprintf(base, sizeof base, "%s", g_gameFileTable.name[index]);
  if (char* dot = std::strchr(base, '.'))
    *dot = 0;
  for (const char* ext : {"tdd", "tdi", "odd", "odi"})
  {
    char path[64];
    std::snprintf(path, sizeof path, "ps2all\\%s.%s", base, ext);
    DiscFile f;
    f.file = diSearchFile(path, &f.size, nullptr, nullptr, nullptr);
    if (f.file >= 0)
      files.push_back(f);
  }
  return files;
}
} // namespace kesh_bench
