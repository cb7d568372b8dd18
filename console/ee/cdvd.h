// cdvd.h -- the main processor's CD/DVD library as the start-up uses it: initialisation, the
// disc type, the media mode and the drive-ready wait.
//
// Serves sceCdInit, sceCdGetDiskType, sceCdMmode, sceCdDiskReady over the disc in the drive.
#pragma once

// sceCdInit modes.
constexpr int SCECdINIT = 0x00;
// sceCdDiskReady modes and results.
constexpr int SCECdComplete = 0x02;
constexpr int SCECdNotReady = 0x06;
// Disc types.
constexpr int SCECdNODISC = 0x00;
constexpr int SCECdPS2CD = 0x12;
constexpr int SCECdPS2DVD = 0x14;
// Media modes.
constexpr int SCECdCD = 1;
constexpr int SCECdDVD = 2;

extern "C"
{
  // Initialises the library; mode SCECdINIT waits until the drive answers. 1.
  int sceCdInit(int mode);
  // The disc type in the drive (SCECdPS2CD, SCECdPS2DVD, SCECdNODISC).
  int sceCdGetDiskType();
  // Sets the media mode the drive reads with (SCECdCD or SCECdDVD). 1.
  int sceCdMmode(int media);
  // Mode 0 waits until the drive is ready; mode 1 only asks. SCECdComplete or SCECdNotReady.
  int sceCdDiskReady(int mode);
}

namespace console::ee
{
// The media mode last set (0 before any), for tests.
int CdMediaMode();
} // namespace console::ee
