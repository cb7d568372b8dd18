// musicdrv_support.h -- shared pieces of the driver's tests: generated archive contents, a
// disc folder holding the driver module and its archive, and the console set up to load it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"

namespace musicdrv_test
{
using Bytes = std::vector<uint8_t>;

// size bytes of a repeatable pattern.
Bytes Noise(size_t size, uint32_t seed);

// A disc folder with the update image, MODULES2/<MODULE>.IRX and the archive at archivePath
// (e.g. "VXGDF/VTQUARN.GDF"), put in the drive. Removed at exit.
std::filesystem::path MakeDriverDisc(const std::string& name, const std::string& module_file,
                                     const std::string& module_disc_name,
                                     const std::string& archivePath, const Bytes& archive);

// Joins the test thread to the main processor, maps main memory and starts the heap.
void InitEe();
// Reboots the I/O processor and loads the driver module from the disc; false on failure.
bool BootDriver(const std::string& module_disc_name);
} // namespace musicdrv_test
