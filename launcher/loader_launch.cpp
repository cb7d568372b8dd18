// loader_launch.cpp -- the launches: argument vectors per program family, options and save data
// into the hand-off block, the loading screen, the shutdown and the kernel's program load.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/base/elf_check.h"
#include "console/ee/stop_return.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "launcher/loader.h"
#include "port/audio_music.h"
#include "port/d2d_mem.h"
#include "port/handoff.h"
#include "port/mov_player.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

namespace ee = console::ee;

namespace
{
constexpr int INTC_VBLANK_START = 2;
const char EMPTY[] = "";

// The argument vector handed to the kernel outlives the call that builds it.
LaunchArguments s_args;
char s_path[LOADER_PATH_SIZE];

int FindItem(const char* name)
{
  for (int i = 0; i < LOADER_ITEMS; i++)
    if (std::strcmp(loaderGameNames[i], name) == 0)
      return i;
  return -1;
}

void FadeOut()
{
  sceGsSyncPath(0, 0);
  loaderWaitVSyncs(2);
  loadEffectShow(1.0f);
}

// Hands the machine over. Past the shutdown there is nothing to return to, so a program the
// kernel still refuses ends the run.
[[noreturn]] void Run(const char* path, const LaunchArguments& args)
{
  loaderWaitVSyncs(1);
  ee::DI();
  // A game that stops on damaged data comes back to this menu with its reason.
  ee::SetReturnProgram(loaderOwnPath());
  LoadExecPS2(path, args.argc, const_cast<char**>(args.argv));
  std::printf("launch: %s refused\n", path);
  ee::StopProgram("%s: the kernel refused to start the program", path);
}

// Reads size bytes at offset; false when the file holds fewer.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
  if (offset > INT32_MAX || size > INT32_MAX)
    return false;
  if (ee::FioLseek(fd, static_cast<int>(offset), ee::FIO_SEEK_SET) != static_cast<int>(offset))
    return false;
  return ee::FioRead(fd, buffer, static_cast<int>(size)) == static_cast<int>(size);
}

// The block goes to a classic game sealed only when its save passed the checks: a damaged one
// (set aside by the load) reaches the game unsealed, and the game says its settings and scores
// are lost and starts on its defaults.
void UploadClassicSave(int save)
{
  if (save == -2)
    handoffUploadUnsealed();
  else
    handoffUploadWithChecksum();
}
} // namespace

void loaderProgramPath(char* out, const char* name, int fromDisc)
{
  if (!fromDisc)
  {
    std::snprintf(out, LOADER_PATH_SIZE, "host0:%s.elf", name);
    return;
  }
  std::snprintf(out, LOADER_PATH_SIZE, "cdrom0:\\%s.elf", name);
  for (char* p = out + 8; *p; p++)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

LaunchArguments loaderPortArguments(int item, int fromDisc, int diskImage, int pal, int saveLoaded)
{
  LaunchArguments a{LOADER_PORT_ARGS, {}};
  a.argv[0] = fromDisc ? EMPTY : "-hdd";
  a.argv[1] = item == 0 || item == 2 ? "-ll" : EMPTY;
  a.argv[2] = diskImage ? EMPTY : "-nodi";
  a.argv[3] = "-loader";
  a.argv[4] = saveLoaded ? "-vrv" : EMPTY;
  a.argv[5] = pal ? "-pal" : EMPTY;
  return a;
}

LaunchArguments loaderTwoGameArguments(const char* game, int fromDisc, int pal, int saveLoaded)
{
  LaunchArguments a{LOADER_TWO_GAME_ARGS, {}};
  a.argv[0] = fromDisc ? EMPTY : "-hdd";
  a.argv[1] = "-game";
  a.argv[2] = game;
  a.argv[3] = saveLoaded ? "-clb" : EMPTY;
  a.argv[4] = pal ? "-pal" : EMPTY;
  return a;
}

LaunchArguments loaderClassicArguments(int fromDisc, int pal, int saveLoaded)
{
  LaunchArguments a{LOADER_CLASSIC_ARGS, {}};
  a.argv[0] = fromDisc ? EMPTY : "-hdd";
  a.argv[1] = pal ? "-pal" : EMPTY;
  a.argv[2] = saveLoaded ? "-clb" : EMPTY;
  return a;
}

int loaderProgramExists(int item)
{
  if (item < 0 || item >= LOADER_EXTRAS_ITEM)
    return 0;
  char path[LOADER_PATH_SIZE];
  loaderProgramPath(path, loaderGameNames[item], GSettings.bCd);
  const int fd = ee::FioOpen(path, ee::FIO_RDONLY);
  if (fd < 0)
    return 0;
  ee::FioClose(fd);
  return 1;
}

int loaderProgramLoadable(const char* path, char* why, int why_size)
{
  const int fd = ee::FioOpen(path, ee::FIO_RDONLY);
  const char* fault = "it cannot be opened";
  if (fd >= 0)
  {
    // The kernel's own checks, made before anything shuts down: a file they refuse would be
    // refused only once there is no menu left to come back to.
    const int size = ee::FioLseek(fd, 0, ee::FIO_SEEK_END);
    fault = size < 0 ? "its size cannot be read"
                     : console::ElfImageFault(static_cast<uint64_t>(size),
                                              [fd](void* out, size_t n, uint64_t offset)
                                              { return ReadAt(fd, offset, out, n); });
    ee::FioClose(fd);
  }
  if (fault && why && why_size > 0)
    std::snprintf(why, static_cast<size_t>(why_size), "%s", fault);
  return fault ? 0 : 1;
}

void loaderLaunchItem(int item)
{
  if (item < 0 || item >= LOADER_EXTRAS_ITEM)
    return;
  // Once the pads and DMA are shut the launcher cannot come back, so a program that is not
  // there is found out while the menu still runs.
  char path[LOADER_PATH_SIZE];
  loaderProgramPath(path, loaderGameNames[item], GSettings.bCd);
  if (!loaderProgramExists(item))
  {
    std::printf("launch: %s not found\n", path);
    std::fflush(stdout);
    loaderShowNotice("This game is not on the disc.", 3.0f);
    return;
  }
  // A damaged program file is no better than a missing one: the kernel would refuse it only
  // after the shutdown, with nothing left to come back to.
  char why[96];
  if (!loaderProgramLoadable(path, why, sizeof why))
  {
    std::printf("launch: %s cannot be loaded: %s\n", path, why);
    std::fflush(stdout);
    loaderShowNotice("This game is not on the disc.", 3.0f);
    return;
  }
  movPreviewStop();
  loaderPlaySound(LOADER_SOUND_LAUNCH, 1);
  musicStopAndWait();
  const char* name = loaderGameNames[item];
  switch (loaderFamilies[item])
  {
  case LOADER_PORT:
    loaderLaunchPortProgram(name);
    break;
  case LOADER_TWO_GAME:
    loaderLaunchTwoGameProgram(name, item == 7 ? "kelvrin" : "kelvrint");
    break;
  case LOADER_CLASSIC:
    loaderLaunchClassicProgram(name);
    break;
  default:
    break;
  }
}

void loaderLaunchPortProgram(const char* name)
{
  // The item decides argument 1 and the save; they are set once the block is written.
  s_args = loaderPortArguments(-1, GSettings.bCd, GSettings.bDi, GSettings.bPal, 0);
  std::printf("launch: %s %s %s %s %s\n", name, s_args.argv[0], s_args.argv[1], s_args.argv[2],
              s_args.argv[3]);
  FadeOut();

  scePadEnd();
  sceDmaReset(0);
  ee::FioReset();
  sceGsSyncV(0);
  d2dClearVram();
  loadEffectStop();
  ee::DisableIntc(INTC_VBLANK_START);

  loaderProgramPath(s_path, name, GSettings.bCd);
  std::printf("launch: %s\n", s_path);

  const int item = FindItem(name);
  if (item >= 0 && item <= 3)
  {
    int saveLoaded = 0;
    if (loaderOptions[item].autosave)
      saveLoaded = handoffLoadSave(item + 1) == 1;
    s_args = loaderPortArguments(item, GSettings.bCd, GSettings.bDi, GSettings.bPal, saveLoaded);
  }
  handoffSaveToVram();
  std::fflush(stdout);
  Run(s_path, s_args);
}

void loaderLaunchTwoGameProgram(const char* name, const char* game)
{
  s_args = loaderTwoGameArguments(game, 1, GSettings.bPal, 0);
  std::printf("launch: %s %s %s\n", name, s_args.argv[0], s_args.argv[1]);
  FadeOut();

  loadEffectStop();
  scePadEnd();
  sceDmaReset(0);
  ee::FioReset();
  sceGsSyncV(0);
  ee::DisableIntc(INTC_VBLANK_START);

  loaderProgramPath(s_path, name, GSettings.bCd);
  std::printf("launch: %s\n", s_path);
  const int save = loaderOptions[4].autosave ? handoffLoadClassicSave() : -1;
  s_args = loaderTwoGameArguments(game, GSettings.bCd, GSettings.bPal, save != -1);
  UploadClassicSave(save);
  std::fflush(stdout);
  Run(s_path, s_args);
}

void loaderLaunchClassicProgram(const char* name)
{
  s_args = loaderClassicArguments(1, GSettings.bPal, 0);
  std::printf("launch: %s %s\n", name, s_args.argv[0]);
  FadeOut();

  scePadEnd();
  sceDmaReset(0);
  ee::FioReset();
  sceGsSyncV(0);
  loadEffectStop();
  ee::DisableIntc(INTC_VBLANK_START);

  loaderProgramPath(s_path, name, GSettings.bCd);
  std::printf("launch: %s\n", s_path);
  const int save = loaderOptions[4].autosave ? handoffLoadClassicSave() : -1;
  s_args = loaderClassicArguments(GSettings.bCd, GSettings.bPal, save != -1);
  UploadClassicSave(save);
  std::fflush(stdout);
  Run(s_path, s_args);
}
