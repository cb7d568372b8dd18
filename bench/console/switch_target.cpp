// switch_target.cpp -- the program the program-switch benchmark starts: reports when main runs.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "console/ee/kernel.h"

int main()
{
  console::ee::InitKernel();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t now =
      static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  const char* fd = std::getenv("SWITCH_FD");
  if (fd && write(std::atoi(fd), &now, sizeof now) != sizeof now)
    return 1;
  return 0;
}
