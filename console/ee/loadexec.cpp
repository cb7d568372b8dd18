// loadexec.cpp -- program loading: LoadExecPS2 replaces the running program with another.
//
// The named executable is found on the disc or under the host root and exec'd in place of this
// process, so nothing but graphics memory (a shared file mapping) and the CONSOLE_* settings
// carry over, as on the console.
#include "console/ee/kernel.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/base/lifecycle.h"
#include "console/base/log.h"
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
  Elf64_Ehdr h = {};
  const char* fault = nullptr;
  if (fstat(fd, &st) != 0 || pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h))
    fault = "shorter than a program header";
  else if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64)
    fault = "not a program of this machine (no ELF signature)";
  else if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > 64 ||
           h.e_phoff > uint64_t(st.st_size) ||
           uint64_t(h.e_phnum) * sizeof(Elf64_Phdr) > uint64_t(st.st_size) - h.e_phoff)
    fault = "its segment table is damaged or outside the file";
  for (int i = 0; !fault && i < h.e_phnum; i++)
  {
    Elf64_Phdr ph = {};
    if (pread(fd, &ph, sizeof ph, off_t(h.e_phoff + i * sizeof ph)) != ssize_t(sizeof ph))
      fault = "its segment table is damaged or outside the file";
    else if (ph.p_type == PT_LOAD &&
             (ph.p_offset > uint64_t(st.st_size) || ph.p_filesz > uint64_t(st.st_size) - ph.p_offset))
      fault = "a segment lies outside the file (the file is cut or damaged)";
  }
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
