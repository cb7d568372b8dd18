// car_fakes.cpp -- recorders for the services car_core calls; the preload is also passed on to
// the port server.
#include "tests/support/car/car_fakes.h"

#include <algorithm>

#include "car/core/services.h"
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

void tex_LoadSet(int slot, const char* baseName)
{
  Log("tex_LoadSet:" + std::to_string(slot) + ":" + baseName);
}
void tex_FreeSet(int slot)
{
  Log("tex_FreeSet:" + std::to_string(slot));
}
int obj_LoadSet(int slot, const char* baseName, int /*fileIndex*/)
{
  Log("obj_LoadSet:" + std::to_string(slot) + ":" + baseName);
  return 1;
}
void obj_FreeSet(int slot)
{
  Log("obj_FreeSet:" + std::to_string(slot));
}
ObjectRecord* obj_Link(const char* name, void* owner)
{
  Log(std::string("obj_Link:") + name);
  if (car_fakes::MissingObjects().count(name))
    return nullptr;
  return static_cast<ObjectRecord*>(owner);
}
void obj_CheckLinked()
{
  Log("obj_CheckLinked");
}
void obj_ResolveMaterials()
{
  Log("obj_ResolveMaterials");
}
void obj_Inflate(ObjectRecord*)
{
  Log("obj_Inflate");
}
void obj_InflateRound(ObjectRecord*)
{
  Log("obj_InflateRound");
}
void inst_ResetTablesForRace()
{
  Log("inst_ResetTablesForRace");
}
void ui_ResetSprites()
{
  Log("ui_ResetSprites");
}
void msg_Init()
{
  Log("msg_Init");
}
void res_MarkSpecialTextures(void*)
{
  Log("res_MarkSpecialTextures");
}
void gs_SyncPath()
{
  Log("gs_SyncPath");
}
void padRead()
{
  Log("padRead");
}
void input_ScanPorts()
{
  Log("input_ScanPorts");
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
void mode_Request(int mode)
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
