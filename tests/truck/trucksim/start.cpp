// start.cpp -- the truck racer's test programs' console start-up (see start.h).
#include "tests/truck/trucksim/start.h"

#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2init.h"
#include "port/ps2pad.h"
#include "port/texture.h"

namespace drive
{
namespace ee = console::ee;

// The order matters here: ps2ParseArgs runs before GSettings.bCd is read, and that one value then
// decides where the reboot image and every module come from and whether the disc's read mode is
// set.
void StartConsole(int argc, char** argv)
{
  ee::InitKernel();
  ps2ParseArgs(argc, argv);
  const int fromDisc = GSettings.bCd;
  ps2RebootIop("ioprp280.img", fromDisc);
  for (const char* module : {"sio2man.irx", "mtapman.irx", "padman.irx", "libsd.irx", "sdrdrv.irx",
                             "mcman.irx", "mcserv.irx", "klvrn.irx"})
    ps2LoadIrx(module, fromDisc);
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();
  // The handler is in place before its interrupt is enabled.
  ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  padInit();
  ps2FileInit();
  texInit();
}
} // namespace drive
