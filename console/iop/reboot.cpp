// reboot.cpp -- resetting the I/O processor's state and booting an update image.
#include "console/iop/reboot.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/iop/iop_local.h"
#include "console/iop/ioman.h"
#include "console/iop/loadcore_local.h"
#include "console/iop/ram.h"
#include "console/iop/sysmem.h"

namespace console::iop
{
namespace
{
constexpr char UDNL_PREFIX[] = "rom0:UDNL ";
// Memory the update image's replacement modules hold.
constexpr uint32_t UPDATE_IMAGE_FOOTPRINT = 0x10000;

std::mutex& s_mutex = *new std::mutex;
auto& s_hooks = *new std::vector<std::pair<void (*)(void*), void*>>;
std::atomic<uint64_t> s_count{0};

bool ImagePresent(const std::string& path)
{
  const int fd = IoOpen(path.c_str(), IO_RDONLY);
  if (fd < 0)
    return false;
  char byte;
  const bool ok = IoRead(fd, &byte, 1) == 1;
  IoClose(fd);
  return ok;
}
} // namespace

bool RebootIop(const char* command)
{
  std::string image = command ? command : "";
  if (image.compare(0, sizeof(UDNL_PREFIX) - 1, UDNL_PREFIX) == 0)
    image.erase(0, sizeof(UDNL_PREFIX) - 1);
  else if (image.compare(0, 9, "rom0:UDNL") == 0)
    image.erase(0, 9);
  if (!image.empty() && !ImagePresent(image))
  {
    Log("iop: reboot image %s is missing", image.c_str());
    return false;
  }
  // The threads go first: the one running is waited for, so none of the old modules' code
  // can register a service or touch memory once the libraries have been reset below.
  sched::Iop().Reset();
  ResetRpc();
  ResetCdvd();
  ResetVblank();
  ResetIntr();
  ResetSemaphores();
  ResetModules();
  IoCloseAll();
  ResetSysMemory();
  ClearRam();
  if (!image.empty())
  {
    ModuleInfo info;
    info.name = ModuleNameOfPath(image);
    info.path = image;
    info.builtin = true;
    info.text_size = UPDATE_IMAGE_FOOTPRINT;
    info.text_addr = AllocSysMemoryAddr(ALLOC_FIRST, UPDATE_IMAGE_FOOTPRINT);
    AddModuleRecord(info);
  }
  s_count++;
  std::vector<std::pair<void (*)(void*), void*>> hooks;
  {
    std::lock_guard lock(s_mutex);
    hooks = s_hooks;
  }
  for (auto& [fn, context] : hooks)
    fn(context);
  return true;
}

uint64_t RebootCount()
{
  return s_count.load();
}

void AddRebootHook(void (*fn)(void* context), void* context)
{
  std::lock_guard lock(s_mutex);
  s_hooks.emplace_back(fn, context);
}
} // namespace console::iop
