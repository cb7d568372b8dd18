// loadexec.cpp -- program loading: LoadExecPS2 replaces the running program with another.
//
// The named executable is found on the disc or under the host root and exec'd in place of this
// process, so nothing but graphics memory (a shared file mapping) and the CONSOLE_* settings
// carry over, as on the console.
#include "console/ee/kernel.h"
#include "console/ee/stop_return.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/base/elf_check.h"
#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/hw/hostfs.h"

namespace
{
// Why the host program file cannot run, or null: the kernel reads a program's header before it
// gives up the running one, so a damaged or cut file is refused while there is still a program
// to return to (the host's exec would take it and fault later).
const char* ProgramFault(const std::string& file)
{
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "it cannot be opened";
  struct stat st = {};
  const char* fault =
      fstat(fd, &st) != 0
          ? "it cannot be opened"
          : console::ElfImageFault(uint64_t(st.st_size), [fd](void* out, size_t n, uint64_t offset)
                                   { return pread(fd, out, n, off_t(offset)) == ssize_t(n); });
  close(fd);
  return fault;
}
} // namespace

extern "C" int LoadExecPS2(const char* path, int argc, char** argv)
{
  if (!path || argc < 0 || (argc > 0 && !argv))
    return -1;
  std::string host_file, error;
  if (!console::hw::DevicePathToHostFile(path, &host_file, &error))
  {
    console::Log("LoadExecPS2: cannot load \"%s\": %s", path, error.c_str());
    return -1;
  }
  if (access(host_file.c_str(), X_OK) != 0)
  {
    console::Log("LoadExecPS2: \"%s\" is not a program", path);
    return -1;
  }
  if (const char* fault = ProgramFault(host_file))
  {
    console::Log("LoadExecPS2: \"%s\" cannot be loaded: %s", path, fault);
    return -1;
  }
  std::vector<char*> args;
  args.push_back(const_cast<char*>(path));
  for (int i = 0; i < argc; i++)
    args.push_back(argv[i] ? argv[i] : const_cast<char*>(""));
  args.push_back(nullptr);

  console::RunShutdownHooks();
  std::fflush(nullptr);
  execv(host_file.c_str(), args.data());
  console::Log("LoadExecPS2: exec of \"%s\" failed: %s", path, std::strerror(errno));
  return -1;
}

namespace console::ee
{
void SetReturnProgram(const char* path)
{
  SetSetting("CONSOLE_RETURN_PROGRAM", path ? path : "");
}

std::string TakeStopNotice()
{
  const std::string notice = GetSetting("CONSOLE_STOP_NOTICE");
  SetSetting("CONSOLE_STOP_NOTICE", "");
  return notice;
}

void ReturnAfterStop(const char* reason)
{
  const std::string back = GetSetting("CONSOLE_RETURN_PROGRAM");
  if (back.empty())
    return;
  // Once: a menu that itself stops ends the run.
  SetSetting("CONSOLE_RETURN_PROGRAM", "");
  std::string host_file, error;
  struct stat there = {}, self = {};
  if (!console::hw::DevicePathToHostFile(back.c_str(), &host_file, &error) ||
      stat(host_file.c_str(), &there) != 0 || stat("/proc/self/exe", &self) != 0 ||
      (there.st_dev == self.st_dev && there.st_ino == self.st_ino))
    return;
  console::Log("going back to %s", back.c_str());
  SetSetting("CONSOLE_STOP_NOTICE", reason);
  LoadExecPS2(back.c_str(), 0, nullptr);
  SetSetting("CONSOLE_STOP_NOTICE", "");
}
} // namespace console::ee
