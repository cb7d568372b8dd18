// gdf_builder.h -- builds packed archives (".GDF") in memory and from a folder, for mkgdf,
// the demo disc and the driver's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkgdf
{
using Bytes = std::vector<uint8_t>;

struct Input
{
  std::string name; // path inside the archive; normalised (lower case, '\\') by the builder
  Bytes bytes;
};

// Packs the files back to back into 32,768-byte blocks, then the block table, the directory
// (in input order) and the trailer. Empty when a name does not fit the 128-byte field.
Bytes Build(const std::vector<Input>& inputs);

// Every regular file under folder, named by its path relative to it, in sorted order.
std::vector<Input> ReadFolder(const std::string& folder);

// The name as the archive stores it: lower case, '\\' separators, no leading separator.
std::string ArchiveName(const std::string& path);
} // namespace mkgdf
