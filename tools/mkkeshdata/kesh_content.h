// kesh_content.h -- the car racer's generated data: one file for every row of the game file
// table, deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesh_content
{
using Bytes = std::vector<uint8_t>;

// The bytes of the file of a table row.
Bytes FileBytes(int fileIndex);
// The track whose four sets (track, worlds, road, path) are the largest: its track index.
constexpr int LARGEST_TRACK = 5;
} // namespace kesh_content
