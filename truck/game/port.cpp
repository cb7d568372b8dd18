// port.cpp -- the truck racer's own start-up sequence: the port layer's services in this
// program's order, the racer's eight I/O-processor modules and its archive through klvrn.
#include "truck/game/port.h"

#include <cstdio>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/ee/vu0.h"
#include "port/ps2File.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2Helper.h"
#include "port/ps2init.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/texture.h"
#include "truck/engine/glide.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/vu1prog.h"
#include "truck/game/liner.h"

namespace
{
namespace ee = console::ee;

// The I/O-processor memory a development unit gives up for good (only with more than 2 MB free).
constexpr unsigned IOP_RESERVE_THRESHOLD = 0x200000;
constexpr unsigned IOP_RESERVE_SIZE = 0x600000;

int s_wrapperFlag = 0;
float s_scaleX = 1.25f, s_scaleY = 1.12f;
} // namespace

void port_Boot(int argc, char** argv)
{
  ps2ParseArgs(argc, argv);
  const int fromDisc = GSettings.bCd;
  // The card's title directory follows the same flag (the card start below picks it).
  s_scaleX = GSettings.bPal ? 1.0f : 1.25f;
  s_scaleY = GSettings.bPal ? 1.28f : 1.12f;
  ps2draw_ScaleX = s_scaleX;
  ps2draw_ScaleY = s_scaleY;
  ee::ChangeThreadPriority(ee::GetThreadId(), 3);
  sceDmaReset(1);
  sceDevVif0Reset();
  sceDevVu0Reset();
  ps2CheatClear();
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();
  // The reboot and the module loads give up after a few tries with a message (port layer).
  ps2RebootIop("ioprp280.img", fromDisc);
  ps2LoadIrx("sio2man.irx", fromDisc);
  ps2disp_Init();
  ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  for (const char* module : {"mtapman.irx", "padman.irx", "libsd.irx", "sdrdrv.irx", "mcman.irx",
                             "mcserv.irx", "klvrn.irx"})
    ps2LoadIrx(module, fromDisc);
  sceSifInitIopHeap();
  if (!GSettings.bDiProf && sceSifQueryMaxFreeMemSize() > IOP_RESERVE_THRESHOLD)
    sceSifAllocIopHeap(IOP_RESERVE_SIZE);
  mcInit();
  sceSdRemoteInit();
  sceSdRemote(1, 0x8000, 0);
  ps2FileInit();
  padInit();
  const char* batches = GSettings.bLinearSave && !fromDisc ? "recorded"
                        : GSettings.bLinearLoad            ? "replayed"
                                                           : "read directly";
  std::printf("klvrn: %s edition, card title %s, screen %d x %d, loading batches %s\n",
              GSettings.bPal ? "European" : "American", mcGetTitle(), GSettings.width,
              GSettings.height, batches);
  liner_Open("l0_logo.lin");
  loadEffectStart();
  loadEffectBeginBoot();
  vu1_LoadMicrocode();
  ps2mesh_Init();
  texInit();
}

void port_SetWrapperFlag()
{
  s_wrapperFlag = 1;
}

void port_ClearWrapperFlag()
{
  s_wrapperFlag = 0;
}

int port_WrapperFlag()
{
  return s_wrapperFlag;
}

float port_ScaleX()
{
  return s_scaleX;
}

float port_ScaleY()
{
  return s_scaleY;
}
