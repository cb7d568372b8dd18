// loadexec.cpp -- program loading: LoadExecPS2 replaces the running program with another.
//
// The named executable is found on the disc or under the host root and exec'd in place of this
// process, so nothing but graphics memory (a shared file mapping) and the CONSOLE_* settings
// carry over, as on the console.
#include "console/ee/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/hw/hostfs.h"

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
