// truck_disc.cpp -- the archive on a disc, served by klvrn in process.
#include "tests/support/truck/truck_disc.h"

#include "port/bgm_rpc_ee.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace truck_support
{
void InitConsole()
{
  musicdrv_test::InitEe();
}

void InitFrame()
{
  static bool started = false;
  if (started)
    return;
  started = true;
  InitConsole();
  GSettings.width = 640;
  GSettings.height = 448;
  dmaPktInit();
}

bool BootArchive(const std::string& name, const std::vector<mkgdf::Input>& files)
{
  static bool fileLayerStarted = false;
  InitConsole();
  const mkgdf::Bytes archive = mkgdf::Build(files);
  if (archive.empty())
    return false;
  musicdrv_test::MakeDriverDisc(name, KLVRN_IRX, "KLVRN", "VXGDF/KELVRIN.GDF", archive);
  if (!musicdrv_test::BootDriver("KLVRN"))
    return false;
  GSettings.bCd = 1;
  GSettings.bLinearLoad = 0;
  // The file layer mounts the archive at its first start only; a reboot needs it again.
  if (fileLayerStarted)
  {
    if (eeGdfInit(64, 64) != 1)
      return false;
    ps2FileInit();
  }
  else
  {
    ps2FileInit();
    fileLayerStarted = true;
  }
  return true;
}

bool StartReplay(const std::string& linerName)
{
  eeLinerEnable(0);
  if (eeLinerOpen(linerName.c_str(), 1) <= 0)
    return false;
  GSettings.bLinearLoad = 1;
  return true;
}

void StopReplay()
{
  GSettings.bLinearLoad = 0;
  eeLinerClose();
}
} // namespace truck_support
