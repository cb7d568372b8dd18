// fuzz_files.h -- the port layer's file functions over files held in memory, for the fuzz
// targets: they replace port/ps2File's truck build in those programs only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_files
{
void Clear();
void Put(const std::string& name, std::vector<uint8_t> bytes);
} // namespace fuzz_files
