// ram.cpp -- mapping the board's RAM over its reservations, and the battery RAM's memory.
#include "board/bus/ram.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/bus/board.h"
#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"

// Puts the board's RAM at its two fixed addresses and supplies the battery RAM as a byte array.
// Each memory comes from a descriptor named in a setting or, failing that, from one made or opened
// here, and its size is checked before it is mapped. The mappings are shared, so both RAM views
// show the same bytes and battery RAM writes reach the file or memory behind them. Two statics
// record finished mappings and make a repeated call return early.
extern "C" char board_ram_reserve[];
extern "C" char board_ram_uncached_reserve[];

namespace board
{
namespace
{
// Read as 64-bit data words (volatile, so the compiler keeps them data): the uncached view lies
// beyond the reach of the code's PC-relative references.
const volatile uintptr_t s_reserves[2] = {reinterpret_cast<uintptr_t>(board_ram_reserve),
                                          reinterpret_cast<uintptr_t>(board_ram_uncached_reserve)};
bool s_ram_mapped = false;
uint8_t* s_bram = nullptr;

// MAP_FIXED replaces whatever is mapped at `at`, which is why MapRam checks the linked
// reservations before coming here.
void MapAt(uintptr_t at, int fd, uint32_t size)
{
  void* p = mmap(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                 fd, 0);
  if (p == MAP_FAILED)
    console::Fatal("cannot map board memory at 0x%08lx", static_cast<unsigned long>(at));
}

// Gives -1 for a setting that is empty, negative or not wholly a number: "12" gives 12, "12x"
// gives -1.
int FdSetting(const char* name)
{
  const std::string v = console::GetSetting(name);
  if (v.empty())
    return -1;
  char* end = nullptr;
  const long fd = std::strtol(v.c_str(), &end, 10);
  return *end || fd < 0 ? -1 : int(fd);
}

int MemoryFd(const char* name, uint32_t size)
{
  // No close-on-exec flag is passed, so the descriptor survives exec. The ftruncate below then
  // grows the empty memory with zero bytes.
  const int fd = memfd_create(name, 0);
  if (fd < 0)
    return -1;
  if (ftruncate(fd, size) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}
} // namespace

int CreateRamFd()
{
  return MemoryFd("board-ram", RAM_SIZE);
}

void MapRam()
{
  if (s_ram_mapped)
    return;
  if (s_reserves[0] != RAM_BASE || s_reserves[1] != RAM_UNCACHED_BASE)
    console::Fatal("board RAM reservations are not linked at their addresses");
  int fd = FdSetting("BOARD_RAM_FD");
  const bool own = fd < 0;
  if (own)
    fd = CreateRamFd();
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size != RAM_SIZE)
    console::Fatal("no board RAM of %u bytes (BOARD_RAM_FD)", RAM_SIZE);
  MapAt(RAM_BASE, fd, RAM_SIZE);
  MapAt(RAM_UNCACHED_BASE, fd, RAM_SIZE);
  // The mappings stay valid after the close. A descriptor that came from the setting is left open
  // for images started later.
  if (own)
    close(fd);
  s_ram_mapped = true;
}

int OpenBramFd(std::string& error)
{
  const std::string path = console::GetSetting("BOARD_BRAM");
  if (path.empty())
  {
    const int fd = MemoryFd("board-bram", BRAM_LANES);
    if (fd < 0)
      error = "cannot make the battery RAM's memory";
    return fd;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
  {
    error = "BOARD_BRAM=\"" + path + "\": " + std::strerror(errno);
    if (fd >= 0)
      close(fd);
    return -1;
  }
  if (st.st_size == 0 && ftruncate(fd, BRAM_LANES) == 0)
    return fd; // a missing file: a blank battery RAM
  if (st.st_size != BRAM_LANES)
  {
    error = "BOARD_BRAM=\"" + path + "\" holds " + std::to_string(st.st_size) +
            " bytes, not a battery RAM's 32768";
    close(fd);
    return -1;
  }
  return fd;
}

uint8_t* MapBram()
{
  if (s_bram)
    return s_bram;
  int fd = FdSetting("BOARD_BRAM_FD");
  std::string error;
  const bool own = fd < 0;
  if (own && (fd = OpenBramFd(error)) < 0)
    console::StopProgram("%s", error.c_str());
  struct stat st;
  // Mapping a shorter file would succeed and then fault on the first touch of a page past its end,
  // so the size is checked first.
  if (fstat(fd, &st) != 0 || st.st_size != BRAM_LANES)
    console::StopProgram("the battery RAM (BOARD_BRAM_FD) is not 32768 bytes");
  void* p = mmap(nullptr, BRAM_LANES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED)
    console::Fatal("cannot map the battery RAM");
  if (own)
    close(fd);
  s_bram = static_cast<uint8_t*>(p);
  return s_bram;
}
} // namespace board
