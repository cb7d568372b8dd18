// modload.cpp -- reading a module file, starting it on an I/O-processor thread, recording it.
#include "console/iop/modload.h"

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "console/base/elf_check.h"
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
// Memory a host module's code holds: a typical server module's size on the console.
constexpr uint32_t HOST_MODULE_FOOTPRINT = 0xC000;
// The loader's thread runs above every module thread, as the console's loader does.
constexpr int LOADER_PRIORITY = 8;
constexpr size_t MAX_MODULE_FILE = 64u << 20;

using HostEntry = int (*)(int api_version, int argc, char** argv);

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes)
{
  const int fd = IoOpen(path, IO_RDONLY);
  if (fd < 0)
    return false;
  const int size = IoLseek(fd, 0, IO_SEEK_END);
  bool ok =
      size > 0 && static_cast<size_t>(size) <= MAX_MODULE_FILE && IoLseek(fd, 0, IO_SEEK_SET) == 0;
  if (ok)
  {
    bytes->resize(static_cast<size_t>(size));
    ok = IoRead(fd, bytes->data(), size) == size;
  }
  IoClose(fd);
  return ok;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* prefix)
{
  const size_t n = std::strlen(prefix);
  return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

// dlopens a private copy of the image, so static data starts fresh at every load and a
// reboot never has to unmap code that a dropped thread may still be unwinding through.
HostEntry OpenHostModule(const std::string& path, const std::vector<uint8_t>& bytes)
{
  const int fd = memfd_create("iop-module", MFD_CLOEXEC);
  if (fd < 0)
  {
    Log("iop: module %s: no memory file for its image", path.c_str());
    return nullptr;
  }
  size_t done = 0;
  while (done < bytes.size())
  {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  void* handle = nullptr;
  if (done == bytes.size())
  {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    handle = dlopen(proc.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      Log("iop: module %s cannot be loaded: %s", path.c_str(), dlerror());
  }
  close(fd);
  if (!handle)
    return nullptr;
  auto entry = reinterpret_cast<HostEntry>(dlsym(handle, CONSOLE_IOP_MODULE_ENTRY_NAME));
  if (!entry)
    Log("iop: module %s has no entry point %s", path.c_str(), CONSOLE_IOP_MODULE_ENTRY_NAME);
  return entry;
}

struct StartJob
{
  HostEntry host_entry = nullptr;
  ModuleStart builtin_start = nullptr;
  bool builtin = false;
  std::vector<char*> argv;
  int result = NO_RESIDENT_END;
};

void RunJob(StartJob& job)
{
  const int argc = static_cast<int>(job.argv.size()) - 1;
  if (job.builtin)
    job.result = job.builtin_start ? job.builtin_start(argc, job.argv.data()) : RESIDENT_END;
  else
    job.result = job.host_entry(MODULE_API_VERSION, argc, job.argv.data());
}

// Runs the entry on an I/O-processor thread and waits for it; inline when the caller already
// is one.
bool RunOnIop(StartJob& job, const std::string& name)
{
  sched::Cpu& iop = sched::Iop();
  if (iop.CurrentThread() != 0)
  {
    RunJob(job);
    return true;
  }
  CrossWait done;
  const int id = iop.CreateThread(
      [&job, &done](void*)
      {
        RunJob(job);
        done.Signal();
      },
      LOADER_PRIORITY, ("modload " + name).c_str());
  if (id <= 0 || iop.StartThread(id, nullptr) < 0)
    return false;
  done.Wait();
  // The thread signals just before it returns; its record goes once it is dormant.
  iop.DeleteWhenDormant(id);
  return true;
}
} // namespace

int LoadStartModule(const char* path, int argc, const char* const* args, int* result)
{
  if (result)
    *result = 0;
  if (!path || argc < 0 || (argc > 0 && !args))
    return LOAD_ERROR_NO_FILE;
  const std::string spath = path;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes))
  {
    Log("iop: cannot load module %s: no such file", path);
    return LOAD_ERROR_NO_FILE;
  }
  ModuleInfo info;
  info.name = ModuleNameOfPath(spath);
  info.path = spath;
  StartJob job;
  uint32_t footprint = HOST_MODULE_FOOTPRINT;
  BuiltinModule builtin;
  const bool is_elf = StartsWith(bytes, "\x7f"
                                        "ELF");
  if (is_elf)
  {
    // The host's loader maps segments without looking: a cut image would fault on first touch.
    if (const char* fault = ElfImageFault(bytes.data(), bytes.size()))
    {
      Log("iop: module %s cannot be loaded: %s", path, fault);
      return LOAD_ERROR_BAD_FILE;
    }
    job.host_entry = OpenHostModule(spath, bytes);
    if (!job.host_entry)
      return LOAD_ERROR_BAD_FILE;
  }
  else if (FindBuiltinModule(info.name.c_str(), &builtin))
  {
    job.builtin = true;
    job.builtin_start = builtin.start;
    footprint = builtin.footprint;
    info.builtin = true;
  }
  else if (StartsWith(bytes, STANDIN_MARKER))
  {
    Log("iop: module %s: no built-in service named %s", path, info.name.c_str());
    return LOAD_ERROR_BAD_FILE;
  }
  else
  {
    Log("iop: module %s is damaged: neither a module image nor a stand-in", path);
    return LOAD_ERROR_BAD_FILE;
  }
  info.text_size = footprint;
  info.text_addr = AllocSysMemoryAddr(ALLOC_FIRST, footprint);
  if (info.text_addr == BAD_ADDR)
  {
    Log("iop: module %s: no room for its %u bytes of code", path, footprint);
    return LOAD_ERROR_NO_MEMORY;
  }
  std::vector<std::string> strings{spath};
  for (int i = 0; i < argc; ++i)
    strings.emplace_back(args[i] ? args[i] : "");
  for (std::string& s : strings)
    job.argv.push_back(s.data());
  job.argv.push_back(nullptr);
  if (!RunOnIop(job, info.name))
  {
    FreeSysMemoryAddr(info.text_addr);
    Log("iop: module %s: no I/O-processor thread to start it", path);
    return LOAD_ERROR_NO_CPU;
  }
  if (job.result == MODULE_WRONG_VERSION)
  {
    FreeSysMemoryAddr(info.text_addr);
    Log("iop: module %s was built for another module interface (this loader: version %d)", path,
        MODULE_API_VERSION);
    return LOAD_ERROR_BAD_VERSION;
  }
  if (job.result != RESIDENT_END && job.result != REMOVABLE_RESIDENT_END)
  {
    FreeSysMemoryAddr(info.text_addr);
    Log("iop: module %s ended without staying resident (result %d)", path, job.result);
    if (result)
      *result = job.result;
    return 0;
  }
  if (result)
    *result = job.result;
  return AddModuleRecord(std::move(info));
}
} // namespace console::iop
