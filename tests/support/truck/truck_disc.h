// truck_disc.h -- the truck racer's files served as the program meets them: a disc with the
// music and archive driver's truck build (klvrn) and an archive at "VXGDF/KELVRIN.GDF", the
// driver booted in process and the port layer's file layer mounting it.
#pragma once

#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"

namespace truck_support
{
// Main memory and the heap, once per process.
void InitConsole();
// InitConsole, then a 640 x 448 frame and its packet buffers; once per process.
void InitFrame();
// Puts the archive of these files in the drive, reboots the I/O processor with klvrn and
// mounts the archive; reads come from the disc with replay off. False when the driver does not
// load or mount.
bool BootArchive(const std::string& name, const std::vector<mkgdf::Input>& files);
// Linear-load replay: reads of the file layer come from the liner file "cddata\name" of the
// archive, in order (on), or from the files themselves (off).
bool StartReplay(const std::string& linerName);
void StopReplay();
} // namespace truck_support
