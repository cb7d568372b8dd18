// zelvo_start.cpp -- the boat racer's own console start-up over the port layer.
#include <cstdio>

#include "boat/engine/ps2draw.h"
#include "boat/engine/ps2mesh.h"
#include "boat/game/ps2disp.h"
#include "boat/game/zelvo_start.h"
#include "car/portglue/loadscr.h"
#include "console/ee/cdvd.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/ee/vu0.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/handoff.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2init.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "port/texture.h"

namespace
{
namespace ee = console::ee;

constexpr unsigned IOP_RESERVE_THRESHOLD = 2097152;
constexpr unsigned IOP_RESERVE_SIZE = 6291456;
constexpr int32_t DI_PROFILE_SIZE = 0x19000;
constexpr uint32_t CMD_STARTUP_DONE = 0x80000003;

int s_readBack;
} // namespace

int zelvo_HandoffReadBack()
{
  return s_readBack;
}

void zelvo_ConsoleStartup(int argc, char** argv)
{
  // 1. Arguments; then the hand-off block, before anything can be uploaded over it.
  ps2ParseArgs(argc, argv);
  const int fromDisc = GSettings.bCd;
  s_readBack = handoffLoadFromVram();

  // 2-3. Region (the card layer takes its title names from the PAL flag) and display mode.
  ps2view_SetVideoMode(GSettings.bPal);
  disp_SetRefreshRate(GSettings.bPal ? 50.0f : 60.0f);

  // 4. Priority, DMA, caches, vector units, key combinations, RPC.
  sceDmaReset(1);
  FlushCache(0);
  sceDevVif0Reset();
  sceDevVu0Reset();
  ps2CheatClear();

  // 5-6. Disc mode; the I/O processor rebooted (bounded retries, then a clean stop).
  ps2RebootIop("ioprp280.img", fromDisc);
  ee::ChangeThreadPriority(ee::GetThreadId(), 3);

  // 7. Modules; the display (with the loading effect and the packet buffers) and the
  // vertical-blank handler after the serial driver.
  ps2LoadIrx("sio2man.irx", fromDisc);
  ps2disp_Init();
  ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();
  for (const char* name : {"mtapman.irx", "padman.irx", "libsd.irx", "sdrdrv.irx", "mcman.irx",
                           "mcserv.irx", "zelvo_r.irx"})
    ps2LoadIrx(name, fromDisc);

  // 8. I/O-processor heap, pads, card, remote sound, the port server's clients.
  sceSifInitIopHeap();
  if (!GSettings.bDiProf && sceSifQueryMaxFreeMemSize() > IOP_RESERVE_THRESHOLD)
    sceSifAllocIopHeap(IOP_RESERVE_SIZE);
  padInit();
  mcInit();
  sceSdRemoteInit();
  sceSdRemote(1, 0x8000, 0);
  eeRpcInit(fromDisc);
  sndInit();
  diInit();

  // 9. The disk image (and its read profile).
  const char* image =
      GSettings.bDi ? (fromDisc ? "\\ZELVO.IMG;1" : "host:zelvo.img") : "host:abcdefgh.img";
  ps2SetDataFile(image);
  if (diOpenImage(image) < 0)
    std::printf("failed to open disk image %s\n", image);
  if (GSettings.bDi && GSettings.bDiProf)
  {
    diProfileSetSize(DI_PROFILE_SIZE);
    diProfileSetFile("host0:zelvo.diprofile");
    ps2CheatRegister("rr", ps2DumpDiProfile);
  }

  // 10. Loading screen, files, VU1 microcode and mesh path, textures, sound on.
  loadEffectStart();
  loadscr_Begin();
  ps2FileInit();
  musicInit();
  const int open = ps2IsDiImageOpen();
  if (!open)
    std::printf("zelvo: no disk image open\n");
  vu1_LoadMicrocode();
  ps2mesh_Init();
  texInit();
  sndUnmute();
  eeRpcSendCommand(CMD_STARTUP_DONE);
}
