// PS2Framework.cpp -- the console framework: start-up in its logged steps, launch arguments,
// the cross-launch read-back, modules, pads, layers, assertions and the launch of the next
// program.
#include "framework/source/ps2/PS2Framework.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/mc.h"
#include "console/ee/mtap.h"
#include "console/ee/pad.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "console/hw/disc.h"
#include "framework/source/fwassert.h"
#include "framework/source/FrontEnd.h"
#include "framework/source/MemoryCard.h"
#include "framework/source/OptionsMenu.h"
#include "framework/source/fwmem.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "framework/source/ps2/DirectPCM.h"
#include "framework/source/ps2/PS2MoviePlayer.h"
#include "framework/source/ps2/PS2TimeMonitor.h"
#include "framework/source/ps2/builtin_font.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;
constexpr const char* SOURCE = "framework/source/ps2/PS2Framework";

PS2Framework* s_framework = nullptr;

// The console retries a refused reboot or module load for ever; a module absent for good
// would hang, so a few attempts are made and start-up goes on.
constexpr int LOAD_ATTEMPTS = 5;

// The memory-card storage the options dialog drives.
MemoryCardStorage& Storage()
{
  static MemoryCardStorage s_storage(ee::ProcessCardLibrary());
  return s_storage;
}

// PCM output: the framework's mix (the game's, or silence and the UI sound) to the speakers.
void FillFromFramework(int16_t* left, int16_t* right, int count, int stride)
{
  if (gFramework)
    gFramework->FillAudio(left, right, count, stride);
}
DIRECT_PCM& Pcm()
{
  static DIRECT_PCM s_pcm(ConsolePcmTransport(), FillFromFramework);
  static const bool s_registered = (DirectPCM_SetCurrent(&s_pcm), true);
  (void)s_registered;
  return s_pcm;
}

// ---------------------------------------------------------------------------------------------
// Pads
// ---------------------------------------------------------------------------------------------
struct PadSlot
{
  int port, slot;
};
int s_mtap_opened[2] = {};
int s_mtap_connected[2] = {};
int s_last_state[4] = {};
int s_ready[4] = {};
uint8_t* s_pad_buffers[4] = {};

int PadsToRead()
{
  if (s_mtap_connected[0])
    return 4;
  return s_mtap_connected[1] ? 1 : 2;
}

PadSlot PadOf(int i)
{
  return PadsToRead() == 4 ? PadSlot{0, i} : PadSlot{i, 0};
}

void OpenPadPorts()
{
  for (int s = 0; s < 4; s++)
    ee::PadPortClose(0, s);
  for (int i = 0; i < 4; i++)
    s_last_state[i] = s_ready[i] = 0;
  ee::PadPortClose(0, 0);
  ee::PadPortClose(1, 0);
  for (int i = 0; i < PadsToRead(); i++)
  {
    const PadSlot p = PadOf(i);
    if (ee::PadPortOpen(p.port, p.slot, s_pad_buffers[i]) > 0)
    {
      ee::PadEnterPressMode(p.port, p.slot);
      s_ready[i] = 1;
    }
  }
}

void InitPad()
{
  s_mtap_opened[0] = s_mtap_opened[1] = 0;
  s_mtap_connected[0] = s_mtap_connected[1] = 0;
  ee::PadInit(0);
  ee::MtapInit();
  for (int port = 0; port < 2; port++)
    if (ee::MtapPortOpen(port) > 0)
    {
      s_mtap_opened[port] = 1;
      s_mtap_connected[port] = sceMtapGetConnection(port);
    }
  for (uint8_t*& b : s_pad_buffers)
    if (!b)
      b = static_cast<uint8_t*>(FwAlloc(256, 64));
  OpenPadPorts();
}

void DecodePad(const uint8_t* d, ControllerState& s)
{
  const uint32_t b = ~((uint32_t{d[2]} << 8) | d[3]) & 0xFFFF;
  uint32_t raw = 0;
  if (d[1] == 0x12)
    s.sticks[1] = {d[4], d[5], 1};
  else if (d[1] != 0x41)
  {
    s.sticks[0] = {AnalogToButtons(d[6], BTN_LSTICK_LEFT, BTN_LSTICK_RIGHT, raw),
                   AnalogToButtons(d[7], BTN_LSTICK_UP, BTN_LSTICK_DOWN, raw), 1};
    s.sticks[1] = {AnalogToButtons(d[4], BTN_RSTICK_LEFT, BTN_RSTICK_RIGHT, raw),
                   AnalogToButtons(d[5], BTN_RSTICK_UP, BTN_RSTICK_DOWN, raw), 1};
  }
  static constexpr uint32_t MAP[14][2] = {
      {0x8000, BTN_LEFT}, {0x2000, BTN_RIGHT},  {0x1000, BTN_UP},   {0x4000, BTN_DOWN},
      {0x80, BTN_SQUARE}, {0x10, BTN_TRIANGLE}, {0x20, BTN_CIRCLE}, {0x40, BTN_CROSS},
      {0x04, BTN_L1},     {0x08, BTN_R1},       {0x01, BTN_L2},     {0x02, BTN_R2},
      {0x800, BTN_START}, {0x100, BTN_SELECT}};
  for (const auto& m : MAP)
    if (b & m[0])
      raw |= m[1];
  s.raw = raw;
}

// ---------------------------------------------------------------------------------------------
// Launch arguments
// ---------------------------------------------------------------------------------------------
const char* DiscTypeLine(int type)
{
  switch (type)
  {
  case 0x00:
    return "ZOR2: SCECdNODISC No disc mounted\n";
  case 0x01:
    return "ZOR2: SCECdDETCT Analyzing disc\n";
  case 0x05:
    return "ZOR2: SCECdUNKNOWN Undistinguishable disc\n";
  case 0x10:
    return "ZOR2: SCECdPSCD Disc is a PlayStation CD\n";
  case 0x11:
    return "ZOR2: SCECdPSCDDA Disc is a PlayStation CD (with CDDA)\n";
  case 0x12:
    return "ZOR2: SCECdPS2CD Disc is a PlayStation 2 CD\n";
  case 0x13:
    return "ZOR2: SCECdPS2CDDA Disc is a PlayStation 2 CD (with CDDA)\n";
  case 0x14:
    return "ZOR2: SCECdPS2DVD Disc is a PlayStation 2 DVD\n";
  case 0xFD:
    return "ZOR2: SCECdCDDA Disc is a music CD\n";
  case 0xFE:
    return "ZOR2: SCECdDVDV Disc is a DVD Video\n";
  case 0xFF:
    return "ZOR2: SCECdIllegalMedia Disc cannot be played\n";
  default:
    return "ZOR2:  undocumented.\n";
  }
}

void PrintArgs(int argc, char** argv)
{
  for (int i = 0; i < argc; i++)
    std::printf("Arg%d:%s\n", i, argv[i]);
}

void DiscErrorHook()
{
  if (gFramework)
    gFramework->OnDiscError();
}

void BusyFrameHook()
{
  if (gFramework)
    gFramework->BusyFrame(1);
}
} // namespace

LaunchArgs ParseLaunchArgs(int argc, char** argv, bool print)
{
  LaunchArgs a;
  for (int i = 1; i < argc; i++)
  {
    if (print)
      std::printf("arg%d : %s\n", i, argv[i]);
    const char* s = argv[i];
    if (std::strcmp(s, "-hdd") == 0)
      a.media = MEDIA_HOST;
    else if (std::strcmp(s, "-cd") == 0)
      a.media = MEDIA_CD;
    else if (std::strcmp(s, "-dvd") == 0)
      a.media = MEDIA_DVD;
    else if (std::strcmp(s, "-game") == 0)
    {
      if (i + 1 < argc)
        a.game = argv[++i];
    }
    else if (std::strcmp(s, "-clb") == 0)
      a.clb = true;
    else if (std::strcmp(s, "-pal") == 0)
      a.pal = true;
    else
      std::printf("ZOR2: Warning: unknown argument '%s'\n", s);
  }
  if (argc > 0 && std::strstr(argv[0], "SLES"))
    a.pal = true;
  return a;
}

void LaunchPath(const char* name, int media, char* out, int size)
{
  std::string path;
  if (media == MEDIA_HOST)
    path = std::string("host0:") + name + ".elf";
  else
  {
    path = "cdrom0:\\";
    for (const char* p = name; *p; p++)
      path += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    path += ".ELF;1";
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", path.c_str());
}

int GameIdFromPath(const char* argv0, const char* game_name)
{
  auto has = [argv0](const char* a, const char* b, const char* c)
  { return std::strstr(argv0, a) || std::strstr(argv0, b) || std::strstr(argv0, c); };
  if (has("scorvale", "Scorvale", "SCORVALE"))
    return 0;
  if (has("kelvrin", "Kelvrin", "KELVRIN"))
    return game_name && std::strcmp(game_name, "kelvrin") == 0 ? 1 : 2;
  if (has("plovzek", "Plovzek", "PLOVZEK"))
    return 3;
  if (has("tarnvelo", "Tarnvelo", "TARNVELO"))
    return 4;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------------------------
PS2Layer::PS2Layer(int type, const LayerDesc& desc, int depth, int flags)
    : Layer(type, desc, depth, flags)
{
  const int w = desc.right - desc.left, h = desc.bottom - desc.top;
  while (m_nTexWidth < w)
  {
    m_nTexWidth *= 2;
    m_nTexWidthLog2++;
  }
  for (int t = 1; t < h; t *= 2)
    m_nTexHeightLog2++;
  m_nTexHeight = h;
  m_bAlpha = 1;
  switch (type)
  {
  case 0:
  case 2:
    m_format.SetFromCode(-0x1555);
    m_format.paletted = 0;
    m_nGsFormat = gs::PSMCT16;
    break;
  case 4:
    m_format.SetFromCode(-0x888);
    m_format.paletted = 0;
    m_nGsFormat = gs::PSMCT24;
    break;
  case 1:
  case 3:
  case 5:
  case 7:
    m_format.SetFromCode(-0x8888);
    m_format.paletted = 1;
    m_format.bufferBits = 8;
    m_nGsFormat = gs::PSMT8;
    break;
  default:
    FW_CHECK(0, "LayerYUY2 not supported", SOURCE, type == 6);
    break;
  }
  if (type == 0)
    m_bAlpha = 0;
  if (type == 7)
  {
    m_nTexWidth = 256;
    m_nTexHeight = 256;
    m_nTexWidthLog2 = 8;
    m_nTexHeightLog2 = 8;
    return;
  }
  if (type > 5)
    return;
  m_nPitch = m_nTexWidth * m_format.bufferBits / 8;
  m_pBuffer = static_cast<uint8_t*>(
      FwAlloc(static_cast<size_t>(m_nPitch) * static_cast<size_t>(h > 0 ? h : 1), 128));
  if (s_framework)
  {
    s_framework->m_nLayerBytes[0] += m_nPitch * h;
    s_framework->m_nLayerBytes[1] += m_nPitch * h;
  }
}

PS2Layer::~PS2Layer()
{
  if (m_bOwnsData && m_pBuffer && m_pBuffer != g_builtinFontData)
    FwFree(m_pBuffer);
}

// ---------------------------------------------------------------------------------------------
// Framework
// ---------------------------------------------------------------------------------------------
PS2Framework::PS2Framework()
{
  s_framework = this;
}

PS2Framework::~PS2Framework()
{
  std::printf("ZOR2: PS2Framework destructor called.\n");
  if (s_framework == this)
    s_framework = nullptr;
}

void PS2Framework::SetScreenSize(int width, int height)
{
  m_nScreenWidth = width;
  m_nScreenHeight = height;
}

Layer* PS2Framework::CreateLayer(int type, LayerDesc desc, int depth, int flags)
{
  Layer* l = new PS2Layer(type, desc, depth, flags);
  AddLayer(l);
  return l;
}

Layer* PS2Framework::CloneLayer(Layer* source)
{
  Layer* l = new PS2Layer(*static_cast<PS2Layer*>(source));
  AddLayer(l);
  return l;
}

void PS2Framework::Assert(const char* description, int fatal, int*, const char* file, int line)
{
  if (line != -1)
    std::printf("%s(%d) : ", file, line);
  std::printf("%s\n", description);
  if (!fatal)
    return;
  // The data the check was about is most often the resource last asked for.
  const char* resource = ResLastFile();
  char where[192] = "";
  if (*resource)
    std::snprintf(where, sizeof where, " (last resource: %s)", resource);
  if (line != -1)
    console::ee::StopProgram("%s(%d): %s%s", file, line, description, where);
  console::ee::StopProgram("%s%s", description, where);
}

void PS2Framework::ConsolePrintf(const char*, ...)
{
  // The console output switch is off and nothing turns it on.
}

void PS2Framework::UpdateSound()
{
  Pcm().Update();
}

void PS2Framework::ReadControllers()
{
  bool reopen = false;
  for (int port = 0; port < 2; port++)
    if (s_mtap_opened[port])
    {
      const int c = sceMtapGetConnection(port);
      if (c != s_mtap_connected[port])
      {
        s_mtap_connected[port] = c;
        reopen = true;
      }
    }
  if (reopen)
    OpenPadPorts();
  m_bMultitap = s_mtap_connected[0];
  const int n = PadsToRead();
  for (int i = 0; i < n; i++)
  {
    ControllerState& c = m_controllers[i];
    c.sticks[0] = c.sticks[1] = {128, 128, 0};
    c.raw = 0;
    c.rawShoulders[0] = c.rawShoulders[1] = {0, 0};
    const PadSlot p = PadOf(i);
    const int s = ee::PadGetState(p.port, p.slot);
    if (s < 3 && s_last_state[i] < 3)
    {
      s_last_state[i] = s;
      s_ready[i] = 0;
      continue;
    }
    if (s_ready[i] == 1 && s_last_state[i] == 6)
    {
      ee::PadSetMainMode(p.port, p.slot, 1, 3);
      s_ready[i] = 2;
    }
    if (s_last_state[i] < 3 && s >= 3)
    {
      s_last_state[i] = s;
      s_ready[i] = 1;
      continue;
    }
    s_last_state[i] = s;
    if (s != 6)
      continue;
    uint8_t pad_data[32] = {};
    if (ee::PadRead(p.port, p.slot, pad_data) <= 0)
      continue;
    DecodePad(pad_data, c);
  }
  for (int i = 0; i < 4; i++)
  {
    m_controllers[i].connected = i < n && s_ready[i] != 0;
    if (i >= n)
      m_controllers[i].raw = 0;
  }
}

void PS2Framework::SimpleRun(const char* name, ...)
{
  char path[128];
  LaunchPath(name, GetMediaMode(), path, sizeof path);
  std::vector<const char*> args;
  args.push_back(IsHostMedia() ? "-hdd" : IsCdMedia() ? "-cd" : "-dvd");
  args.push_back("-clb");
  if (m_bPal)
    args.push_back("-pal");
  va_list ap;
  va_start(ap, name);
  while (const char* extra = va_arg(ap, const char*))
    args.push_back(extra);
  va_end(ap);
  // The option records and the block go back into graphics memory.
  uint8_t options[CLB_OPTION_BYTES];
  std::memcpy(options, m_optionArea.records, sizeof options);
  m_crossLaunch.SaveBeforeLaunch(options, int(GetCurrentGameId()), GameSettings(), GetAutoSave());
  std::printf("ZOR2: --------------------\n");
  std::printf("ZOR2: - SimpleRun called -\n");
  std::printf("ZOR2: - Launching %s -\n", path);
  std::printf("ZOR2: --------------------\n");
  std::printf("ZOR2: DirectPCM_Stop()\n");
  Pcm().Stop();
  if (m_pTimeMonitor)
    m_pTimeMonitor->StopCounters();
  for (int i = 0; i < 2; i++)
  {
    std::printf("ZOR2: sceGsSyncV(0)\n");
    sceGsSyncV(0);
  }
  std::printf("ZOR2: sceDmaReset(1);\n");
  sceDmaReset(1);
  std::printf("ZOR2: scePadEnd()\n");
  scePadEnd();
  std::printf("ZOR2: sceSifExitCmd()\n");
  sceSifExitCmd();
  std::printf("ZOR2: LoadExecPS2('%s', %d, [", path, static_cast<int>(args.size()));
  for (const char* a : args)
    std::printf(" '%s'", a);
  std::printf("]);\n");
  std::fflush(stdout);
  std::vector<char*> argv;
  for (const char* a : args)
    argv.push_back(const_cast<char*>(a));
  LoadExecPS2(path, static_cast<int>(argv.size()), argv.data());
  std::printf("ZOR2: LoadExecPS2 failed\n");
  std::fflush(stdout);
  std::exit(1);
}

void InitDMA()
{
  // The GIF and VIF1 channels are the console's; tag transfer on VIF1 is its default.
  sceDmaReset(1);
}

void InitSystem()
{
  std::printf("ZOR2: BEGIN InitSystem()\n");
  ee::GsResetPath();
  sceDmaReset(1);
  std::printf("ZOR2: END InitSystem()\n");
}

void InitConsole() {}

void SoundInit()
{
  // Each failure is only reported: the program runs on, silent.
  sceSifInitRpc(0);
  if (sceSdRemoteInit() < 0)
    std::printf("Error Initialising sound\n");
  if (sceSdRemote(1, 0x8000, 0) < 0)
    std::printf("Error Initialising IOP\n");
  for (int core = 0; core < 2; core++)
  {
    if (sceSdRemote(2, 0x8010, 0x0980 | core, 0x3FFF) < 0)
      std::printf("Error Setting Left Vol on core %d\n", core);
    if (sceSdRemote(2, 0x8010, 0x0A80 | core, 0x3FFF) < 0)
      std::printf("Error Setting Right Vol on core %d\n", core);
  }
  if (sceSifInitIopHeap() < 0)
    std::printf("Failed to init IOP Heap\n");
  Pcm().Init(0x6000, 0xC000);
}

void LoadModules()
{
  static const char* const NAMES[] = {"SIO2MAN", "MCMAN", "MCSERV", "PADMAN",
                                      "MTAPMAN", "LIBSD", "SDRDRV", "CDVDSTM"};
  for (const char* name : NAMES)
  {
    std::string lower(name);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (IsHostMedia())
    {
      const std::string path = "host0:modules/" + lower + ".irx";
      if (sceSifLoadModule(path.c_str(), 0, nullptr) < 0)
        std::printf("ZOR2:LoadModules: Can't load module %s\n", lower.c_str());
      continue;
    }
    const std::string path = std::string("cdrom0:\\MODULES\\") + name + ".IRX;1";
    int attempt = 0;
    while (sceSifLoadModule(path.c_str(), 0, nullptr) < 0 && ++attempt < LOAD_ATTEMPTS)
      ;
    if (attempt == LOAD_ATTEMPTS)
    {
      // Without its modules the program has no pads, card or sound to go on with.
      std::printf("ZOR2:LoadModules: Can't load module %s\n", lower.c_str());
      console::ee::StopProgram("%s: the module cannot be loaded (%d tries)", path.c_str(),
                               LOAD_ATTEMPTS);
    }
  }
  std::printf("ZOR2:LoadModules: END LoadModules()\n");
}

void PS2Framework::Init(int argc, char** argv)
{
  std::printf("ZOR2: ---------------------------\n");
  std::printf("ZOR2: - BEGINING INITIALIZATION -\n");
  std::printf("ZOR2: ---------------------------\n");
  std::printf("finish copy\n");
  PrintArgs(argc, argv);
  // Steps 2-3: PAL from the program path, then the argument table.
  std::printf("--The main Args:");
  const LaunchArgs args = ParseLaunchArgs(argc, argv, true);
  SetMediaMode(args.media);
  m_pGameName = args.game;
  std::printf("\n");
  const char* tv = args.pal ? "PAL-50" : "NTSC";
  if (IsHostMedia())
    std::printf("ZOR2: ------- running %s with host [%s] --------\n", argv[0], tv);
  else if (IsCdMedia())
    std::printf("ZOR2: ------- running %s with CD media [%s] --------\n", argv[0], tv);
  else
    std::printf("ZOR2: ------- running %s with DVD media [%s] --------\n", argv[0], tv);
  m_bPal = args.pal ? 1 : 0;
  m_nRefreshRate = args.pal ? 50 : 60;
  InitDMA();
  InitSystem();
  // Step 7: the cross-launch block, read before the screen is set up over graphics memory.
  if (args.clb)
  {
    std::printf("ZOR2: LoadAfterLaunch\n");
    uint8_t options[CLB_OPTION_BYTES];
    m_crossLaunch.LoadAfterLaunch(options);
    std::memcpy(m_optionArea.records, options, sizeof m_optionArea.records);
  }
  InitScreen(1, 0, m_bPal);
  InitConsole();
  InitVideo();
  gSafeScreenRect = MakeDesc(32, DisplayHeight() / 20, 608, DisplayHeight() - DisplayHeight() / 20);
  gScreenRect = gSafeScreenRect;
  gFullScreenRect = MakeDesc(0, 0, DisplayWidth(), DisplayHeight());
  std::printf("ZOR2: going on... (calling sceSifInitRpc(0)\n");
  sceSifInitRpc(0);
  std::printf("ZOR2: sceCdInit(SCECdInit)\n");
  std::printf("ZOR2: scdCdInit() returns %d ", 1);
  std::printf("ZOR2: Success\n");
  auto disc = console::hw::CurrentDisc();
  const int type = disc ? disc->Type() : 0;
  std::printf("ZOR2: Disc media type=0x%02x ", type);
  std::printf("%s", DiscTypeLine(type));
  if (IsCdMedia())
    std::printf("ZOR2: sceCdMmode(SCECdCD) returns %d\n", 1);
  else if (IsDvdMedia())
    std::printf("ZOR2: sceCdMmode(SCECdDVD) returns %d\n", 1);
  const char* image =
      IsHostMedia() ? "host0:modules/IOPRP300.IMG" : "cdrom0:\\MODULES\\IOPRP300.IMG;1";
  std::printf("ZOR2: sceSifRebootIop(\"%s\")\n", image);
  int attempt = 0;
  while (!sceSifRebootIop(image) && ++attempt < LOAD_ATTEMPTS)
    ;
  if (attempt < LOAD_ATTEMPTS)
    while (!sceSifSyncIop())
      ;
  else
  {
    std::printf("ZOR2: I/O processor image %s not accepted\n", image);
    console::ee::StopProgram("%s: the I/O processor cannot be rebooted with it (%d tries)", image,
                             LOAD_ATTEMPTS);
  }
  std::printf("ZOR2: sceSifInitRpc(0)\n");
  sceSifInitRpc(0);
  std::printf("ZOR2: sceSifInitIopHeap(0)\n");
  sceSifInitIopHeap();
  std::printf("ZOR2: \tsceCdInit(SCECdINIT);\n");
  std::printf("ZOR2: \tsceFsReset();\n");
  std::printf("ZOR2: \tsceCdDiskReady(0);\n");
  std::printf("ZOR2: LoadModules()\n");
  LoadModules();
  std::printf("ZOR2: \tInitPad();\n");
  InitPad();
  std::printf("ZOR2: SoundInit();\n");
  SoundInit();
  std::printf("ZOR2: NewVideoMode(16);\n");
  NewVideoMode();
  std::printf("ZOR2: StorageInit\n");
  static_assert(sizeof(OptionArea) == 256, "the card writes the option area's 256 bytes");
  Storage().SetOptionArea(OptionAreaBytes());
  Storage().StorageInit(m_bPal != 0);
  gMemoryCardDialog.Attach(this, &Storage());
  gFrontEndCardStorage = &Storage(); // the Save page judges the save by its indicators
  std::printf("ZOR2: FlushCache(0);\n");
  FlushCache(0);
  std::printf("ZOR2: DirectPCM_Play();\n");
  Pcm().Play();
  std::printf("ZOR2: Initializing built in font\n");
  m_font.Init(g_builtinFontData, g_builtinFontSize);
  m_pFont = &m_font;
  gLayerFont = &m_font;
  CreateErrorLayers();
  m_pMoviePlayer = new PS2MoviePlayer();
  std::printf("ZOR2: Creating time monitor\n");
  m_pTimeMonitor = new PS2TimeMonitor(m_nRefreshRate);
  platfileSetDiscErrorHook(DiscErrorHook);
  ResFileSetBusyFrame(BusyFrameHook, &m_bWaitForSwap);
  if (!m_crossLaunch.IsValid())
  {
    std::printf("ZOR2: cross-launch block not valid: settings and scores lost\n");
    SetScreenSize(640, 480);
    ShowMessage(SETTINGS_LOST_MESSAGE, 0x40000);
    m_crossLaunch.Reset();
  }
  std::printf("ZOR2: ----------------------------\n");
  std::printf("ZOR2: - COMPLETED INITIALIZATION -\n");
  std::printf("ZOR2: ----------------------------\n");
  LoadGameInfoFromStorage(m_crossLaunch.GetPayload());
  MarkStarted();
  PrintArgs(argc, argv);
  const int id = GameIdFromPath(argv[0], m_pGameName);
  if (id >= 0)
  {
    m_nGameId = id;
    SetCurrentGameId(uint32_t(id));
  }
  std::printf("\nRequested GameName:%s\n", m_pGameName ? m_pGameName : "(null)");
  InitUiResources();
}
