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
    // No disc never becomes ready; after a second of console time the drive answers as the
    // console's does, not ready.
    const uint64_t until = console::ee::ConsoleTimeMicros() + 1000000;
    while (!DriveReady() && console::ee::ConsoleTimeMicros() < until)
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
