// car_fakes.cpp -- recorders for the services car_core calls; the preload is also passed on to
// the port server.
#include "tests/support/car/car_fakes.h"

#include <algorithm>

#include "car/core/file.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/rend2d.h"
#include "car/core/tex.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/ps2LoadEffect.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"

namespace car_fakes
{
std::vector<std::string>& Preloads()
{
  static std::vector<std::string> paths;
  return paths;
}

std::vector<std::string>& Calls()
{
  static std::vector<std::string> calls;
  return calls;
}

std::set<std::string>& MissingObjects()
{
  static std::set<std::string> names;
  return names;
}

size_t Count(const std::string& call)
{
  return static_cast<size_t>(std::count(Calls().begin(), Calls().end(), call));
}

void Reset()
{
  Preloads().clear();
  Calls().clear();
  MissingObjects().clear();
  draw2d_EndFrame(); // the 2D layer's state too
}
} // namespace car_fakes

namespace
{
void Log(const std::string& call)
{
  car_fakes::Calls().push_back(call);
}
} // namespace

void diPreloadFile(const char* path)
{
  car_fakes::Preloads().push_back(path);
  eeRpcSendCommand(DI_CMD_CACHE_FILE, path);
}

void msg_Init()
{
  Log("msg_Init");
}
void res_MarkSpecialTextures(void* picture)
{
  Log("res_MarkSpecialTextures");
  tex_BindTrackSpecials(g_lastBaseName, static_cast<PictureRecord*>(picture));
}
void padRead()
{
  Log("padRead");
}
int input_ScanPorts()
{
  Log("input_ScanPorts");
  return 1;
}
void game_FreePadPrompt()
{
  Log("game_FreePadPrompt");
}
int pak_SizeToKB(int bytes)
{
  Log("pak_SizeToKB:" + std::to_string(bytes));
  return (bytes + 1023) / 1024;
}
void mode_Request(uint32_t mode)
{
  Log("mode_Request:" + std::to_string(mode));
}
void input_SetPortInMenus(int port, int on)
{
  Log("input_SetPortInMenus:" + std::to_string(port) + ":" + std::to_string(on));
}
void input_SetPortFlag(int port, int on)
{
  Log("input_SetPortFlag:" + std::to_string(port) + ":" + std::to_string(on));
}

// The frame's neighbours: the vertical-blank count the port glue's handler keeps, the loading
// screen's query and the screen fade (a copy of the draw surface until the fade is built); the
// 2D layer and the text system are car/visuals' own.
uint64_t g_vblankCount = 0;

namespace car_fakes
{
namespace
{
int CountBlank(int)
{
  g_vblankCount++;
  return 0;
}
} // namespace

void StartVBlankCount()
{
  static int handler = 0;
  if (handler > 0)
    return;
  handler = console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, CountBlank, 0);
  console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
}
} // namespace car_fakes

int loadscr_IsIdle()
{
  return loadEffectThreadId() == -1 ? 1 : 0;
}
void screensize_Present(int wait)
{
  d2dPresent(wait);
}
void pause_DrawOverlay()
{
  Log("pause_DrawOverlay");
}
void cam_DebugPrint()
{
  Log("cam_DebugPrint");
}
