// truck_dump.h -- dumpr2's truck mode.
#pragma once

#include <string>
#include <vector>

// Lists the truck racer's world file at path and looks the names up; 0 when the file is taken
// and every name found.
int DumpTruckWorld(const char* path, const std::vector<std::string>& names);
