// cdvd.cpp -- the main processor's CD/DVD library over the disc in the drive.
#include "console/ee/cdvd.h"

#include <atomic>

#include "console/ee/kernel.h"
#include "console/hw/disc.h"

namespace
{
std::atomic<int> s_media_mode{0};

bool DriveReady()
{
  const auto disc = console::hw::CurrentDisc();
  return disc && disc->IsReady();
}
} // namespace

extern "C" int sceCdInit(int mode)
{
  if (mode == SCECdINIT)
    sceCdDiskReady(0);
  return 1;
}

extern "C" int sceCdGetDiskType()
{
  const auto disc = console::hw::CurrentDisc();
  return disc ? disc->Type() : SCECdNODISC;
}

extern "C" int sceCdMmode(int media)
{
  s_media_mode = media;
  return 1;
}

extern "C" int sceCdDiskReady(int mode)
{
  if (mode == 0)
  {
    // No disc never becomes ready; the drive then answers as the console's does, not ready.
    for (int polls = 0; !DriveReady() && polls < 1000000; polls++)
      console::ee::PollHardware();
  }
  return DriveReady() ? SCECdComplete : SCECdNotReady;
}

namespace console::ee
{
int CdMediaMode()
{
  return s_media_mode;
}
} // namespace console::ee
