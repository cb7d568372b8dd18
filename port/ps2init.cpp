// ps2init.cpp -- the platform start-up and its reboot, module and disc-mode helpers.
#include "port/ps2init.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/cdvd.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/ee/vu0.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/audio_music.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/di_rpc_ee.h"
#include "port/dmaPkt.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "port/texture.h"

#if PORT_PROGRAM == PORT_PROGRAM_HUB
const Ps2ProgramNames ps2ProgramNames = {"hub_d.irx", "\\LOADER.IMG;1", "host:loader.img",
                                         "host0:zelvo.diprofile"};
#elif PORT_PROGRAM == PORT_PROGRAM_ZELVO
const Ps2ProgramNames ps2ProgramNames = {"zelvo_r.irx", "\\ZELVO.IMG;1", "host:zelvo.img",
                                         "host0:zelvo.diprofile"};
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
const Ps2ProgramNames ps2ProgramNames = {"kesh_r.irx", "\\KESH.IMG;1", "host:kesh.img",
                                         "host0:kesh000.diprofile"};
#else
// The truck racer opens its packed archive instead of a disk image.
const Ps2ProgramNames ps2ProgramNames = {"klvrn.irx", nullptr, nullptr, nullptr};
#endif

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

constexpr unsigned IOP_RESERVE_THRESHOLD = 2097152;
constexpr unsigned IOP_RESERVE_SIZE = 6291456;
constexpr uint32_t DI_PROFILE_SIZE = 102400;

char s_modulePath[128]; // reused by every reboot, load and profile call
int s_vblankHandlerId = 0;
int s_profileCounter = 1;
console::ee::GsDBuff s_dbuff;
void (*s_trace)(const char*) = nullptr;

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* fmt, ...)
{
  if (!s_trace)
    return;
  char line[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof(line), fmt, args);
  va_end(args);
  s_trace(line);
}

// A module or image that cannot be had after this many tries is missing or damaged, not late.
constexpr int LOAD_ATTEMPTS = 8;

[[noreturn]] void Stop(int line, const char* why)
{
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  std::printf("assert failed: %s, %s[%d]\n", "0", "ps2init", line);
#else
  (void)line;
#endif
  ee::StopProgram("%s", why);
}

// Black with the alpha and Q the library set.
void ClearColourBlack(console::ee::GsClear& clear)
{
  clear.rgbaq.value &= ~0x00FFFFFFull;
}
} // namespace

void ps2SetInitTrace(void (*trace)(const char* step))
{
  s_trace = trace;
}

void ps2MakeModulePath(char* buffer, const char* name, int fromDisc)
{
  if (!fromDisc)
  {
    std::snprintf(buffer, 128, "host0:modules2\\%s", name);
    return;
  }
  std::snprintf(buffer, 128, "cdrom0:\\modules2\\%s;1", name);
  for (char* p = buffer + 6; *p; p++)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

void ps2InitCdMode()
{
  sceCdInit(SCECdINIT);
  const int type = sceCdGetDiskType();
  if (type == SCECdPS2CD)
    sceCdMmode(SCECdCD);
  else if (type == SCECdPS2DVD)
    sceCdMmode(SCECdDVD);
  else
    std::printf("Unknown disc type\n");
  Trace("disc type 0x%02x, media mode %d", type, ee::CdMediaMode());
}

void ps2RebootIop(const char* imageName, int fromDisc)
{
  ps2MakeModulePath(s_modulePath, imageName, fromDisc);
  Trace("reboot the I/O processor with %s", s_modulePath);
  for (int attempt = 1; !sceSifRebootIop(s_modulePath); attempt++)
  {
    std::printf("Can't load %s\n", s_modulePath);
    if (attempt == LOAD_ATTEMPTS)
    {
      char why[192];
      std::snprintf(why, sizeof why, "%s: the I/O processor cannot be rebooted with it (%d tries)",
                    s_modulePath, attempt);
      ee::StopProgram("%s", why);
    }
  }
  while (!sceSifSyncIop())
  {
  }
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();
  ee::FioReset();
  if (fromDisc)
    sceCdDiskReady(0);
}

int ps2LoadIrx(const char* name, int fromDisc)
{
  ps2MakeModulePath(s_modulePath, name, fromDisc);
  Trace("load module %s", s_modulePath);
  int result;
  for (int attempt = 1; (result = sceSifLoadModule(s_modulePath, 0, nullptr)) < 0; attempt++)
  {
    std::printf("Can't load irx: %s\n", s_modulePath);
    if (attempt == LOAD_ATTEMPTS)
      ee::StopProgram("%s: the module cannot be loaded (%d tries, result %d)", s_modulePath,
                      attempt, result);
  }
  return result;
}

int ps2IsDiImageOpen()
{
  return diIsImageOpen();
}

void ps2DumpDiProfile()
{
  const int number = s_profileCounter++;
  std::snprintf(s_modulePath, sizeof(s_modulePath), "host0:kesh%03d.diprofile", number);
  diProfileDump();
  diProfileSetFile(s_modulePath);
}

void ps2Init(int argc, char** argv)
{
  // 1. Arguments. Graphics memory's top holds the hand-off block, and the texture manager's
  // palette area lies inside it: the block is read back now, before anything can draw there.
  ps2ParseArgs(argc, argv);
  const int fromDisc = GSettings.bCd;
  Trace("1 arguments parsed: %s", fromDisc ? "from the disc" : "from the host");
  const int taken = handoffLoadOptions(ps2StartedByProgram());
  Trace("1 hand-off block read back: %s", taken ? "options taken" : "defaults");

  // 2. DMA, VIF0 and VU0.
  sceDmaReset(1);
  sceDevVif0Reset();
  sceDevVu0Reset();
  Trace("2 DMA, VIF0 and VU0 reset");

  // 3-5. Output off, the I/O processor rebooted, the serial driver.
  d2dSetOutput(0);
  Trace("3 video output off");
  ps2RebootIop("ioprp280.img", fromDisc);
  Trace("4 I/O processor rebooted");
  ps2LoadIrx("sio2man.irx", fromDisc);
  Trace("5 serial driver loaded");

  // 6-9. GS paths, memory, mode and double buffer.
  ee::GsResetPath();
  sceGsSyncV(0);
  d2dClearVram();
  sceGsSyncV(0);
  Trace("6 GS path reset, graphics memory cleared");
  ee::GsResetGraph(ee::GS_INTERLACE, GSettings.bPal ? ee::GS_PAL : ee::GS_NTSC, ee::GS_FIELD);
  Trace("7 GS reset: interlaced field mode, %s", GSettings.bPal ? "PAL" : "NTSC");
  d2dSetOutput(0);
  Trace("8 video output off");
  ee::GsSetDefDBuff(&s_dbuff, gs::PSMCT32, GSettings.width, GSettings.height, ee::GS_ZGEQUAL,
                    gs::PSMZ24, true);
  s_dbuff.disp[0].smode2 = 1;
  s_dbuff.disp[1].smode2 = 1;
  ClearColourBlack(s_dbuff.clear0);
  ClearColourBlack(s_dbuff.clear1);
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_SMODE2, 1);
  Trace("9 double buffer %d x %d set up", GSettings.width, GSettings.height);

  // 10-13. Priority, memory, loading screen, time base.
  ee::ChangeThreadPriority(ee::GetThreadId(), 3);
  Trace("10 main thread priority %d", ee::ReferThreadPriority(0));
  d2dClearVram();
  Trace("11 graphics memory cleared");
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // The car racer's GS start-up sets the loading screen up itself (once, with its own thread
  // settings).
  Trace("12 loading screen left to the game's GS start-up");
#else
  loadEffectInit(fromDisc, 2, 10240, GSettings.bPal);
  Trace("12 loading screen initialised");
#endif
  s_vblankHandlerId = ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  Trace("13 vertical-blank handler installed");

  // 14-15. RPC and the modules.
  sceSifInitRpc(0);
  if (fromDisc)
    ps2InitCdMode();
  Trace("14 SIF RPC initialised");
  static const char* const modules[] = {"mtapman.irx", "padman.irx", "libsd.irx",
                                        "sdrdrv.irx",  "mcman.irx",  "mcserv.irx"};
  for (const char* name : modules)
    ps2LoadIrx(name, fromDisc);
  ps2LoadIrx(ps2ProgramNames.serverModule, fromDisc);
  Trace("15 modules loaded");

  // 16-17. Output on; the I/O-processor heap.
  sceGsSyncV(0);
  d2dSetOutput(1);
  Trace("16 video output on");
  sceSifInitIopHeap();
  if (!GSettings.bDiProf && sceSifQueryMaxFreeMemSize() > IOP_RESERVE_THRESHOLD)
  {
    sceSifAllocIopHeap(IOP_RESERVE_SIZE);
    Trace("17 I/O-processor heap: %u bytes reserved", IOP_RESERVE_SIZE);
  }
  else
    Trace("17 I/O-processor heap: nothing reserved");

  // 18-20. Pads, combinations, card; remote sound; the port server's clients.
  padInit();
  ps2CheatClear();
  mcInit();
  Trace("18 pads, key combinations and memory card started");
  sceSdRemoteInit();
  sceSdRemote(1, 0x8000, 0);
  Trace("19 remote sound initialised");
  eeRpcInit(fromDisc);
  diInit();
  Trace("20 RPC client and disk-image client started");

  // 21. The disk image (and its read profile).
  if (GSettings.bDi && ps2ProgramNames.imageDisc)
  {
    const char* image = fromDisc ? ps2ProgramNames.imageDisc : ps2ProgramNames.imageHost;
    ps2SetDataFile(image);
    if (diOpenImage(image) < 0)
    {
      std::printf("failed to load loader.img, try with \"-nodi\" in command line");
      char why[160];
      std::snprintf(why, sizeof why, "%s: the disk image is missing or damaged", image);
      Stop(180, why);
    }
    Trace("21 disk image %s open", image);
    if (GSettings.bDiProf && ps2ProgramNames.firstProfile)
    {
      diProfileSetSize(static_cast<int32_t>(DI_PROFILE_SIZE));
      diProfileSetFile(ps2ProgramNames.firstProfile);
      ps2CheatRegister("rr", ps2DumpDiProfile);
      Trace("21 read profile to %s", ps2ProgramNames.firstProfile);
    }
  }
  else
    Trace("21 no disk image");

  // 22-24. The services that read from the image; the server told the start-up is done.
  sndInit();
  musicInit();
  dmaPktInit();
  texInit();
  ps2FileInit();
  Trace("22 sound, music, packets, textures and files started");
  const int open = ps2IsDiImageOpen();
  Trace("23 disk image open: %d", open);
  sndUnmute();
  eeRpcSendCommand(0x80000003);
  Trace("24 sound volume restored, start-up done");
}
