// portinit.cpp -- the car racer's console start-up over the port layer. Linked by the program
// alone: its tests start the console their own way.
#include "car/portglue/portinit.h"

#include <cstdio>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/obj.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "car/portglue/crash_screen.h"
#include "car/portglue/loadscr.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/ee/vu0.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/dmaPkt.h"
#include "port/handoff.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2init.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

namespace
{
namespace ee = console::ee;

constexpr unsigned IOP_RESERVE_THRESHOLD = 2097152;
constexpr unsigned IOP_RESERVE_SIZE = 6291456;
constexpr int32_t DI_PROFILE_SIZE = 102400;
constexpr uint32_t CMD_STARTUP_DONE = 0x80000003;

int s_vblankHandlerId = -1;

// The game's frame pacing counts blanks of its own; the port layer's handler keeps the time base.
int CountBlank(int)
{
  g_vblankCount++;
  return 0;
}

// The logo and the three fonts the first screens draw, read from I/O-processor memory after this.
constexpr const char* PRELOADS[] = {
    "ps2data\\vxlogo00.x16",
    "ps2all\\digitxlfontdat.lzs",
    "ps2all\\digitxlfonttex.lzs",
    "ps2all\\digitxlfonttex\\PS2TexData.bin",
    "ps2all\\digitxlfonttex\\PS2TexInfo.bin",
    "ps2all\\hudxlfontdat.lzs",
    "ps2all\\hudxlfonttex.lzs",
    "ps2all\\hudxlfonttex\\PS2TexData.bin",
    "ps2all\\hudxlfonttex\\PS2TexInfo.bin",
    "ps2all\\hudlgfontdat.lzs",
    "ps2all\\hudlgfonttex.lzs",
    "ps2all\\hudlgfonttex\\PS2TexData.bin",
    "ps2all\\hudlgfonttex\\PS2TexInfo.bin",
};
} // namespace

void portinit_Start()
{
  const int fromDisc = GSettings.bCd;
  // Graphics memory's top holds the launcher's hand-off block: read it back before the GS
  // start-up clears that memory.
  handoffLoadOptions(ps2StartedByProgram());
  ps2CheatClear();

  ee::ChangeThreadPriority(ee::GetThreadId(), 3);
  heap_Init(500, 250);
  sceDmaReset(1);
  sceDevVif0Reset();
  sceDevVu0Reset();
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();

  // The reboot and every module load give up after a bounded number of tries with a message
  // naming the file, rather than spinning on a missing one.
  ps2RebootIop("ioprp280.img", fromDisc);
  ps2LoadIrx("sio2man.irx", fromDisc);
  gs_Init();
  s_vblankHandlerId = ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  ee::AddIntcHandler(ee::INTC_VBLANK_START, CountBlank, 0);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  // A host run keeps the kernel's own handling of a fault.
  if (fromDisc)
    crash_Install();
  for (const char* name : {"mtapman.irx", "padman.irx", "libsd.irx", "sdrdrv.irx", "mcman.irx",
                           "mcserv.irx", "kesh_r.irx"})
    ps2LoadIrx(name, fromDisc);

  sceSifInitIopHeap();
  if (!GSettings.bDiProf && sceSifQueryMaxFreeMemSize() > IOP_RESERVE_THRESHOLD)
    sceSifAllocIopHeap(IOP_RESERVE_SIZE);
  padInit();
  mcInit();
  sceSdRemoteInit();
  sceSdRemote(1, 0x8000, 0);
  eeRpcInit(fromDisc);
  diInit();

  if (GSettings.bDi)
  {
    const char* image = fromDisc ? "\\KESH.IMG;1" : "host:kesh.img";
    ps2SetDataFile(image);
    // A closed image sends every later read to the host's files: say so once, or a missing
    // image looks like a run of missing files.
    if (diOpenImage(image) < 0)
      std::printf("kesh: disk image %s does not open; reading the host's files\n", image);
    if (GSettings.bDiProf)
    {
      diProfileSetSize(DI_PROFILE_SIZE);
      diProfileSetFile("host0:kesh000.diprofile");
      ps2CheatRegister("rr", ps2DumpDiProfile);
    }
  }

  loadEffectStart();
  loadscr_Begin();

  sndInit();
  ps2FileInit();
  // The port layer's music streams the game's sound runs on (its screens draw into the game's
  // own frame packet).
  musicInit();
  if (ps2IsDiImageOpen())
    for (const char* name : PRELOADS)
      diPreloadFile(name);

  vu1prog_Upload();
  rend_Init();
  tex_ResetTables();
  obj_ResetTables();
  sndUnmute();
  eeRpcSendCommand(CMD_STARTUP_DONE);
}
